/*
 * Finds installed fonts through fontconfig: the closest face within a family, the whole list, or a
 * substitute when the family is not installed. Each lookup first makes sure fontconfig is
 * initialised, then turns the patterns it gets into OSFont values that own their strings, so the
 * fontconfig objects can be destroyed before returning. MatchSystemFont tries FindSystemFont first
 * and turns to fontconfig's substitution only when that finds nothing.
 */
#include "Runtime/ios/SystemFonts.h"

#include "core/utility/StringUtility.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fontconfig/fontconfig.h>

namespace
{
// A path of 255 bytes is kept; one of 256 leaves the font's path empty.
constexpr size_t kMaxFontPath = 256;

std::string GetString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    // The text belongs to the pattern, so it is copied here, before a caller destroys the pattern.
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
    // A missing weight leaves the default of OSFont. Semi-bold faces lie below FC_WEIGHT_BOLD and
    // do not count as bold.
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) == FcResultMatch)
        font.bold = weight >= FC_WEIGHT_BOLD;
    int slant = 0;
    // Oblique faces count as italic too.
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) == FcResultMatch)
        font.italic = slant != FC_SLANT_ROMAN;
    return font;
}

// fontconfig keeps its configuration and caches until FcFini; give them
// back at exit so nothing is left allocated.
bool InitFontconfig()
{
    // Runs once, on first use, and its result is kept: a failed start is not tried again.
    static const bool ready = []
    {
        if (!FcInit())
            return false;
        std::atexit(&FcFini);
        return true;
    }();
    return ready;
}

// A font can carry several family names, for example in different languages, so each is compared
// until the index runs past the last.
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
    // An OSFont with an empty family is the "not found" answer that MatchSystemFont tests for.
    if (family == nullptr || family[0] == '\0' || !InitFontconfig())
        return OSFont();
    // The fonts of the family only (fontconfig compares family names without
    // case); of those, the nearest weight and slant.
    FcPattern* pattern = FcPatternCreate();
    // The listed fonts carry only the properties named here. A property newly read in
    // GetSystemFontInfo must be added here and in ListSystemFonts.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT,
                                            FC_SLANT, static_cast<char*>(nullptr));
    OSFont best;
    if (pattern != nullptr && objects != nullptr)
    {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects))
        {
            const int wantedWeight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
            // Real scores are never negative, so -1 means that no font has been chosen yet.
            int bestScore = -1;
            for (int i = 0; i < set->nfont; ++i)
            {
                FcPattern* font = set->fonts[i];
                if (!HasFamily(font, family))
                    continue;
                // These values stand when the font does not state its weight or slant.
                int weight = FC_WEIGHT_REGULAR;
                int slant = FC_SLANT_ROMAN;
                FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
                FcPatternGetInteger(font, FC_SLANT, 0, &slant);
                const bool isItalic = slant != FC_SLANT_ROMAN;
                int score = weight > wantedWeight ? weight - wantedWeight : wantedWeight - weight;
                // The penalty exceeds any weight difference, so the right slant wins over the
                // right weight. Asking for bold upright, a regular upright face scores 200 - 80 =
                // 120 and a bold italic one 1000, so the regular face is taken.
                score += isItalic != italic ? 1000 : 0;
                score += slant == FC_SLANT_OBLIQUE ? 1 : 0; // a true italic before an oblique
                OSFont candidate = GetSystemFontInfo(font);
                // Equal scores go to the smaller name, so the choice does not depend on the order
                // in which fontconfig lists the fonts.
                if (bestScore < 0 || score < bestScore || (score == bestScore && candidate.name < best.name))
                {
                    bestScore = score;
                    best = std::move(candidate);
                }
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    return best;
}

std::vector<OSFont> ListSystemFonts()
{
    std::vector<OSFont> fonts;
    if (!InitFontconfig())
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT,
                                            FC_SLANT, static_cast<char*>(nullptr));
    // Stays null if either object could not be made; the list is then empty, and whichever object
    // exists is still destroyed below.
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
    // Sorted by family and then name, comparing bytes, so upper case comes before lower case.
    std::sort(fonts.begin(), fonts.end(),
              [](const OSFont& a, const OSFont& b)
              { return a.family != b.family ? a.family < b.family : a.name < b.name; });
    return fonts;
}

OSFont MatchSystemFont(const char* family, bool bold, bool italic)
{
    OSFont exact = FindSystemFont(family, bold, italic);
    // The null and empty checks also keep such a family from reaching FcPatternAddString below.
    if (!exact.family.empty() || family == nullptr || family[0] == '\0' || !InitFontconfig())
        return exact;
    OSFont best;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return best;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied first: the configuration's
    // rules, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
    {
        // The match may belong to another family than the one asked for; best.family tells which.
        // The matched pattern is owned here and destroyed once its values are copied.
        best = GetSystemFontInfo(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return best;
}
