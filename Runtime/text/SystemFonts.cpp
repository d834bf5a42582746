// The installed-font source the glyph search asks.
#include "Runtime/text/SystemFonts.h"

SystemFontInfo GetSystemFontInfo(const char* family, bool bold, bool italic)
{
    const SystemFontSource* source = Service<const SystemFontSource>::Get();
    // A missing source and an unset find pointer both give a default record, whose empty path is
    // how a caller recognises a miss.
    return source != nullptr && source->find != nullptr ? source->find(family, bold, italic) : SystemFontInfo();
}

std::vector<SystemFontInfo> EnumerateSystemFonts()
{
    const SystemFontSource* source = Service<const SystemFontSource>::Get();
    return source != nullptr && source->enumerate != nullptr ? source->enumerate() : std::vector<SystemFontInfo>();
}

const std::vector<std::string>& GetPlatformFallbackFontNames()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<std::string> names = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    return names;
}
