#include "Runtime/ios/DeviceInfo.h"

#include "Platform/uikit/UIKit.h"
#include "core/utility/StringUtility.h"
#include "Runtime/ios/PlayerEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace
{
bool g_GyroscopeFeature = false;
bool g_StylusFeature = false;

char* g_AdvertisingIdentifier = nullptr;
// Earlier identifiers stay allocated: callers may still hold them. The list
// itself is never destroyed, so the copies stay reachable until the process
// ends (a plain global vector would free its buffer during exit first).
std::vector<char*>& RetiredAdvertisingIdentifiers()
{
    static std::vector<char*>* const list = new std::vector<char*>();
    return *list;
}

char* g_VendorIdentifier = nullptr;
const char* g_DeviceIdentifier = nullptr;
char* g_SystemName = nullptr;
char* g_SystemVersion = nullptr;
char* g_DeviceModel = nullptr;
int g_ProcessorCount = 0;
char* g_PreferredLanguage = nullptr;
int g_DeviceGeneration = 0;
float g_ScreenDPI = -1.0f;
int g_PhysicalMemoryMB = 0;

char* CopyOrNull(const char* text)
{
    return text != nullptr && text[0] != '\0' ? strdup(text) : nullptr;
}

// uname field by index: 0 system name, 1 release, 2 machine.
char* UnameField(int which)
{
    struct utsname names;
    if (uname(&names) != 0)
        return nullptr;
    const char* value = which == 0 ? names.sysname : which == 1 ? names.release : names.machine;
    return CopyOrNull(value);
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// 8-4-4-4-12 upper-case hexadecimal digits.
bool IsIdentifierText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::string NewRandomIdentifier()
{
    std::random_device random;
    uint8_t bytes[16];
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The user's config folder for the player: $XDG_CONFIG_HOME or ~/.config.
std::string UserConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/velto3d";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/.config/velto3d";
}
} // namespace

void ShellResetFeatureFlags()
{
    g_GyroscopeFeature = false;
    g_StylusFeature = false;
}

bool ShellIsGyroscopeFeatureEnabled()
{
    return g_GyroscopeFeature;
}

bool ShellIsStylusFeatureEnabled()
{
    return g_StylusFeature;
}

const char* ShellGetAdvertisingIdentifier()
{
    const AdvertisingIdentifierSource* source = Service<const AdvertisingIdentifierSource>::Get();
    if (source == nullptr)
        return g_AdvertisingIdentifier;
    bool tracking = false;
    const char* current = source->identifier(&tracking);
    if (current == nullptr)
        return g_AdvertisingIdentifier;
    if (g_AdvertisingIdentifier == nullptr || std::strcmp(current, g_AdvertisingIdentifier) != 0)
    {
        if (g_AdvertisingIdentifier != nullptr)
            RetiredAdvertisingIdentifiers().push_back(g_AdvertisingIdentifier);
        g_AdvertisingIdentifier = strdup(current);
    }
    return g_AdvertisingIdentifier;
}

bool ShellIsAdvertisingTrackingEnabled()
{
    const AdvertisingIdentifierSource* source = Service<const AdvertisingIdentifierSource>::Get();
    if (source == nullptr)
        return false;
    bool tracking = false;
    source->identifier(&tracking);
    return tracking;
}

// A per-vendor identifier: the machine's identifier hashed with the vendor
// name, so the machine's own identifier is never handed out.
std::string VendorIdentifierFromFile(const std::string& path)
{
    const std::string stored = ReadFirstLine(path);
    if (IsIdentifierText(stored))
        return stored;
    // Missing or damaged: a new random identifier, written whole or not at all.
    const std::string identifier = NewRandomIdentifier();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << identifier << "\n";
        if (!out)
            return std::string();
    }
    std::filesystem::rename(temporary, path, ignored);
    return ignored ? std::string() : identifier;
}

const char* ShellGetVendorIdentifier()
{
    if (g_VendorIdentifier != nullptr)
        return g_VendorIdentifier;
    // A random identifier kept in the user's config folder: stable for this
    // user, unrelated to any hardware or machine serial.
    const std::string folder = UserConfigFolder();
    if (folder.empty())
        return nullptr;
    const std::string identifier = VendorIdentifierFromFile(folder + "/VendorIdentifier.txt");
    if (identifier.empty())
        return nullptr;
    g_VendorIdentifier = strdup(identifier.c_str());
    return g_VendorIdentifier;
}

const char* ShellGetDeviceIdentifier()
{
    if (g_DeviceIdentifier == nullptr)
        g_DeviceIdentifier = ShellGetVendorIdentifier();
    return g_DeviceIdentifier;
}

const char* ShellGetSystemName()
{
    if (g_SystemName == nullptr)
        g_SystemName = UnameField(0);
    return g_SystemName;
}

const char* ShellGetSystemVersion()
{
    if (g_SystemVersion == nullptr)
        g_SystemVersion = UnameField(1);
    return g_SystemVersion;
}

const char* ShellGetDeviceModel()
{
    if (g_DeviceModel == nullptr)
        g_DeviceModel = UnameField(2);
    return g_DeviceModel != nullptr ? g_DeviceModel : "";
}

int ShellGetProcessorCount()
{
    if (g_ProcessorCount <= 0)
    {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        g_ProcessorCount = n > 0 && n < 1 << 20 ? static_cast<int>(n) : 0;
    }
    return g_ProcessorCount;
}

std::string LanguageCodeFromLocale(const char* locale)
{
    if (locale == nullptr)
        return std::string();
    std::string code(locale);
    const size_t colon = code.find(':');
    if (colon != std::string::npos)
        code.resize(colon);
    const size_t cut = code.find_first_of(".@");
    if (cut != std::string::npos)
        code.resize(cut);
    if (code == "C" || code == "POSIX")
        return std::string();
    for (char& c : code)
        if (c == '_')
            c = '-';
    return code;
}

const char* ShellGetPreferredLanguage()
{
    if (g_PreferredLanguage != nullptr)
        return g_PreferredLanguage;
    static const char* const kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kVariables)
    {
        const std::string code = LanguageCodeFromLocale(std::getenv(name));
        if (!code.empty())
        {
            g_PreferredLanguage = strdup(code.c_str());
            break;
        }
    }
    return g_PreferredLanguage;
}

int DeviceGenerationFromModel(const char* m)
{
    if (m == nullptr)
        return kDeviceGenerationUnknown;
    auto number = [m](size_t prefixLength) { return std::atoi(m + prefixLength); };
    if (std::strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (StartsWith(m, "iPhone3,"))
        return 8;
    if (StartsWith(m, "iPhone4,"))
        return 11;
    if (StartsWith(m, "iPhone5,"))
        return number(8) < 3 ? 13 : 17;
    if (StartsWith(m, "iPhone6,"))
        return 18;
    if (StartsWith(m, "iPhone7,2"))
        return 21;
    if (StartsWith(m, "iPhone7,1"))
        return 22;
    if (StartsWith(m, "iPhone8,1"))
        return 25;
    if (StartsWith(m, "iPhone8,2"))
        return 26;
    if (std::strcmp(m, "iPod4,1") == 0)
        return 9;
    if (StartsWith(m, "iPod5,"))
        return 14;
    if (StartsWith(m, "iPad2,"))
        return number(6) < 5 ? 10 : 15;
    if (StartsWith(m, "iPad3,"))
        return number(6) < 4 ? 12 : 16;
    if (StartsWith(m, "iPad4,"))
    {
        const int n = number(6);
        return n < 4 ? 19 : n <= 6 ? 20 : 23;
    }
    if (StartsWith(m, "iPad5,") && number(6) >= 3)
        return 24;
    if (StartsWith(m, "iPad6,"))
    {
        const int n = number(6);
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 28;
    }
    if (StartsWith(m, "iPhone"))
        return kDeviceGenerationUnknownIPhone;
    if (StartsWith(m, "iPad"))
        return kDeviceGenerationUnknownIPad;
    if (StartsWith(m, "iPod"))
        return kDeviceGenerationUnknownIPod;
    return kDeviceGenerationUnknown;
}

int ShellGetDeviceGeneration()
{
    if (g_DeviceGeneration == 0)
        g_DeviceGeneration = DeviceGenerationFromModel(ShellGetDeviceModel());
    return g_DeviceGeneration;
}

float ScreenDPIForGeneration(int g)
{
    switch (g)
    {
        case 3:
        case 15:
            return 163.0f;
        case 10:
            return 132.0f;
        case 12:
        case 16:
        case 19:
        case 24:
        case 27:
        case kDeviceGenerationUnknownIPad:
            return 264.0f;
        case 8:
        case 9:
        case 11:
        case 13:
        case 14:
        case 17:
        case 18:
        case 20:
        case 21:
        case 23:
        case 25:
        case 28:
        case kDeviceGenerationUnknownIPhone:
        case kDeviceGenerationUnknownIPod:
            return 326.0f;
        case 22:
        case 26:
            return 401.0f;
        default:
            return -1.0f;
    }
}

float ShellGetScreenDPI()
{
    if (g_ScreenDPI < 0.0f)
        g_ScreenDPI = ScreenDPIForGeneration(ShellGetDeviceGeneration());
    return g_ScreenDPI;
}

void DefaultResolutionFor(int targetResolution, int generation, float screenWidth, float screenHeight, int* width,
                          int* height)
{
    const int w = static_cast<int>(screenWidth);
    const int h = static_cast<int>(screenHeight);
    int outW = 0;
    int outH = 0;
    switch (targetResolution)
    {
        case 3:
        {
            const float factor = generation == 8 ? 0.6f : 0.75f;
            outW = static_cast<int>(static_cast<float>(w) * factor);
            outH = static_cast<int>(static_cast<float>(h) * factor);
            break;
        }
        case 4:
            if (generation == 8)
            {
                outW = static_cast<int>(static_cast<float>(w) * 0.8f);
                outH = static_cast<int>(static_cast<float>(h) * 0.8f);
            }
            break;
        case 5:
            outW = 320;
            outH = 480;
            break;
        case 6:
            outW = 640;
            outH = 960;
            break;
        case 7:
            outW = 768;
            outH = 1024;
            break;
        default:
            break;
    }
    if (width != nullptr)
        *width = outW;
    if (height != nullptr)
        *height = outH;
}

void ShellGetDefaultResolution(int* width, int* height)
{
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    int target = 0;
    if (const DefaultResolutionSource* source = Service<const DefaultResolutionSource>::Get())
        source->resolution(&screenWidth, &screenHeight, &target);
    else
    {
        // The main screen's pixel size and the player settings' choice.
        const uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
        screenWidth = static_cast<float>(screen.GetPixelWidth());
        screenHeight = static_cast<float>(screen.GetPixelHeight());
        target = GetTargetResolutionSetting();
    }
    DefaultResolutionFor(target, ShellGetDeviceGeneration(), screenWidth, screenHeight, width, height);
}

EngineString GetOperatingSystemString()
{
    const char* name = ShellGetSystemName();
    const char* version = ShellGetSystemVersion();
    return FormatString("%s %s", name != nullptr ? name : "(null)", version != nullptr ? version : "(null)");
}

EngineString ProcessorTypeFromArchitecture(const char* architecture)
{
    if (architecture == nullptr || architecture[0] == '\0')
        return EngineString("UNKNOWN");
    return EngineString(architecture);
}

EngineString GetProcessorTypeString()
{
    struct utsname names;
    return ProcessorTypeFromArchitecture(uname(&names) == 0 ? names.machine : nullptr);
}

int GetPhysicalMemoryMB()
{
    if (g_PhysicalMemoryMB != 0)
        return g_PhysicalMemoryMB;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        g_PhysicalMemoryMB = static_cast<int>(static_cast<unsigned long long>(pages) *
                                              static_cast<unsigned long long>(pageSize) / 1048576ull);
    else
    {
        std::ifstream in("/proc/meminfo");
        std::string key;
        unsigned long long kib = 0;
        while (in >> key)
        {
            if (key == "MemTotal:" && (in >> kib))
                break;
            in.ignore(1 << 12, '\n');
        }
        g_PhysicalMemoryMB = static_cast<int>(kib / 1024ull);
    }
    return g_PhysicalMemoryMB;
}

void ShellAdsInit(const char*, bool, bool, const char*) {}

bool ShellAdsShow(const char*, const char*, const char*)
{
    return false;
}

bool ShellAdsCanShowAds(const char*)
{
    return false;
}

void ShellAdsSetLogLevel(int) {}

void ShellAdsSetCampaignDataURL(const char*) {}
