#pragma once
// Where the text renderer finds the fonts installed on the device: a source,
// Service<const SystemFontSource>, the platform layer fills (fontconfig on
// Linux) and tests replace with a fixed list. Without a source no system
// font is found.
#include "core/base/Service.h"

#include <string>
#include <vector>

struct SystemFontInfo
{
    std::string postScriptName;
    std::string family;
    std::string style;
    std::string path; // empty when nothing matched
    bool bold = false;
    bool italic = false;
};

struct SystemFontSource
{
    // The installed font of the family nearest to the traits; the system may
    // answer another family (it substituted one), or all empty.
    SystemFontInfo (*find)(const char* family, bool bold, bool italic) = nullptr;
    // One record per installed font.
    std::vector<SystemFontInfo> (*enumerate)() = nullptr;
};

SystemFontInfo GetSystemFontInfo(const char* family, bool bold, bool italic);
std::vector<SystemFontInfo> EnumerateSystemFonts();
// The platform's families tried after the font's own names.
const std::vector<std::string>& GetPlatformFallbackFontNames();

// The glyph search's global state (the installed-font map, the scanned files,
// the fallback names) forgotten, as at engine clean-up; tests call it
// between cases.
void ResetSystemFontState();
