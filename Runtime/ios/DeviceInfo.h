#pragma once
// Facts about the device, for the engine and the shell. On this platform they
// come from uname, sysconf and /proc; a model the generation table does not
// know gives generation 0 and no DPI. Facts that cannot change while the
// process runs are computed on first use and kept; an empty answer is asked
// again next time. Strings returned stay valid for the whole process.
#include "core/base/Service.h"
#include "core/memory/EngineString.h"

#include <string>

enum DeviceGeneration : int
{
    kDeviceGenerationUnknown = 0,
    kDeviceGenerationUnknownIPhone = 10001,
    kDeviceGenerationUnknownIPad = 10002,
    kDeviceGenerationUnknownIPod = 10003,
};

void ShellResetFeatureFlags();
bool ShellIsGyroscopeFeatureEnabled();
bool ShellIsStylusFeatureEnabled();

// Null without an advertising identifier (always, unless a source is set).
const char* ShellGetAdvertisingIdentifier();
bool ShellIsAdvertisingTrackingEnabled();
// A random identifier kept in the user's config folder ("velto3d/VendorIdentifier.txt");
// null when there is no such folder.
const char* ShellGetVendorIdentifier();
const char* ShellGetDeviceIdentifier();
const char* ShellGetSystemName();
const char* ShellGetSystemVersion();
const char* ShellGetDeviceModel();
int ShellGetProcessorCount();
// A language code such as "en-GB"; null when the environment names none.
const char* ShellGetPreferredLanguage();
int ShellGetDeviceGeneration();
float ShellGetScreenDPI();
// 0 x 0 means the native resolution.
void ShellGetDefaultResolution(int* width, int* height);

EngineString GetOperatingSystemString();
EngineString GetProcessorTypeString();
int GetPhysicalMemoryMB();

// The rules behind the cached answers.
int DeviceGenerationFromModel(const char* model);
// -1 for a generation without a known screen.
float ScreenDPIForGeneration(int generation);
void DefaultResolutionFor(int targetResolution, int generation, float screenWidth, float screenHeight, int* width,
                          int* height);
// The identifier stored in the file; a missing or damaged one is replaced by
// a new random identifier (empty when it cannot be written).
std::string VendorIdentifierFromFile(const std::string& path);
// Null architecture information gives "UNKNOWN".
EngineString ProcessorTypeFromArchitecture(const char* architecture);
// "en_GB.UTF-8" -> "en-GB"; empty for "C", "POSIX" or nothing.
std::string LanguageCodeFromLocale(const char* locale);

// Where the answers come from, for the shell and tests. An advertising source,
// Service<const AdvertisingIdentifierSource>, answers the current identifier
// (null: none) and whether tracking is on.
struct AdvertisingIdentifierSource
{
    const char* (*identifier)(bool* trackingEnabled);
};
// The main display's size in pixels and the player settings'
// "targetResolution", Service<const DefaultResolutionSource>; without a
// source, the main screen and the loaded player settings.
struct DefaultResolutionSource
{
    void (*resolution)(float* screenWidth, float* screenHeight, int* targetResolution);
};

// Engine ad service: there is none on this platform.
void ShellAdsInit(const char* applicationId, bool testMode, bool debugMode, const char* receiver);
bool ShellAdsShow(const char* zone, const char* rewardItem, const char* options);
bool ShellAdsCanShowAds(const char* zone);
void ShellAdsSetLogLevel(int level);
void ShellAdsSetCampaignDataURL(const char* url);
