#pragma once
// The fonts installed on the system, for the text renderer's fallback and
// its list of installed font names.
#include <string>
#include <vector>

struct OSFont
{
    std::string name;
    std::string family;
    std::string style;
    std::string path; // at most 256 bytes; empty when the font has no file
    bool bold = false;
    bool italic = false;
};

// The installed font of that family that best matches the style; a record
// with empty strings when the family is not installed.
OSFont FindSystemFont(const char* family, bool bold, bool italic);
// Every installed font, by family and then by name.
std::vector<OSFont> ListSystemFonts();
// The font the system would use for the family: FindSystemFont's answer, or
// for a family that is not installed the one the system substitutes (its
// own family name then differs from the one asked for).
OSFont MatchSystemFont(const char* family, bool bold, bool italic);
// Makes the text renderer find installed fonts through the functions above.
void RegisterSystemFontSource();
