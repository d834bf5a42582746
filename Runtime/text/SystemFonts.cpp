// The installed-font source the glyph search asks.
#include "Runtime/text/SystemFonts.h"

namespace
{
SystemFontSource gSource;
}

SystemFontSource SetSystemFontSource(const SystemFontSource& source)
{
    SystemFontSource previous = gSource;
    gSource = source;
    return previous;
}

const SystemFontSource& GetSystemFontSource()
{
    return gSource;
}

SystemFontInfo GetSystemFontInfo(const char* family, bool bold, bool italic)
{
    return gSource.find != nullptr ? gSource.find(family, bold, italic) : SystemFontInfo();
}

std::vector<SystemFontInfo> EnumerateSystemFonts()
{
    return gSource.enumerate != nullptr ? gSource.enumerate() : std::vector<SystemFontInfo>();
}

const std::vector<std::string>& GetPlatformFallbackFontNames()
{
    static const std::vector<std::string> names = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    return names;
}
