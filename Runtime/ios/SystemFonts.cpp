#include "Runtime/ios/SystemFonts.h"

#include "Runtime/core/utility/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>

namespace
{
constexpr size_t kMaxFontPath = 256;

std::string GetString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

OSFont GetSystemFontInfo(FcPattern* pattern)
{
    OSFont font;
    font.name = GetString(pattern, FC_POSTSCRIPT_NAME);
    if (font.name.empty())
        font.name = GetString(pattern, FC_FULLNAME);
    font.family = GetString(pattern, FC_FAMILY);
    font.style = GetString(pattern, FC_STYLE);
    const std::string path = GetString(pattern, FC_FILE);
    // A path that does not fit is no path: a cut one would name another file.
    if (path.size() < kMaxFontPath)
        font.path = path;
    int weight = 0;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        font.bold = weight >= FC_WEIGHT_BOLD;
    int slant = 0;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
        font.italic = slant != FC_SLANT_ROMAN;
    return font;
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && CompareCaseInsensitive(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace

OSFont FindSystemFont(const char* family, bool bold, bool italic)
{
    if (family == nullptr || family[0] == '\0' || !FcInit())
        return OSFont();
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return OSFont();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return OSFont();
    // fontconfig always answers some font; only one of the family counts.
    OSFont font = HasFamily(match, family) ? GetSystemFontInfo(match) : OSFont();
    FcPatternDestroy(match);
    return font;
}

std::vector<OSFont> ListSystemFonts()
{
    std::vector<OSFont> fonts;
    if (!FcInit())
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT,
                                            FC_SLANT, static_cast<char*>(nullptr));
    FcFontSet* set = pattern != nullptr && objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set != nullptr)
    {
        for (int i = 0; i < set->nfont; ++i)
            fonts.push_back(GetSystemFontInfo(set->fonts[i]));
        FcFontSetDestroy(set);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    std::sort(fonts.begin(), fonts.end(), [](const OSFont& a, const OSFont& b) {
        return a.family != b.family ? a.family < b.family : a.name < b.name;
    });
    return fonts;
}
