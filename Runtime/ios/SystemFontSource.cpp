// The text renderer's installed-font source on this platform: fontconfig
// through the lookups of SystemFonts.cpp.
#include "Runtime/ios/SystemFonts.h"
#include "Runtime/text/SystemFonts.h"

namespace
{
// An OSFont with empty strings, the result of a failed lookup, passes through as empty strings
// rather than as an error.
SystemFontInfo ToInfo(const OSFont& font)
{
    SystemFontInfo info;
    info.postScriptName = font.name;
    info.family = font.family;
    info.style = font.style;
    info.path = font.path;
    info.bold = font.bold;
    info.italic = font.italic;
    return info;
}

SystemFontInfo Find(const char* family, bool bold, bool italic)
{
    return ToInfo(MatchSystemFont(family, bold, italic));
}

std::vector<SystemFontInfo> Enumerate()
{
    // Keeps the order of ListSystemFonts: by family, then by name.
    std::vector<SystemFontInfo> out;
    for (const OSFont& font : ListSystemFonts())
        out.push_back(ToInfo(font));
    return out;
}
} // namespace

void RegisterSystemFontSource()
{
    // Static because the service is handed its address, which must outlive this call.
    static const SystemFontSource kSource{&Find, &Enumerate};
    Service<const SystemFontSource>::Set(&kSource);
}
