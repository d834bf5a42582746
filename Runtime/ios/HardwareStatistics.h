#pragma once
// Once per installation, after graphics start-up, the player may post a
// description of the device to the hardware statistics endpoint. Nothing is
// sent unless the player settings allow it; the endpoint's host and the
// digest's shared text are build settings (VELTO_HWSTATS_HOST and
// VELTO_HWSTATS_DIGEST_TEXT), empty by default, and nothing is sent while
// either is empty.
#include <string>

struct PlayerState;

// What the graphics device reports of itself.
struct HardwareStatisticsGraphics
{
    std::string renderer;
    std::string vendor;
    std::string version;
    std::string driver;
    int vramMB = 0;
    bool depthTextures = false;
    bool nativeShadowMaps = false;
};
// Replaces what the device's capability record says (tests).
void SetHardwareStatisticsGraphics(const HardwareStatisticsGraphics& graphics);
struct GfxCaps;
HardwareStatisticsGraphics HardwareStatisticsGraphicsOf(const GfxCaps& caps);

// The form fields and the digest, for a given set of facts.
struct HardwareStatisticsFacts
{
    std::string os, cpu;
    HardwareStatisticsGraphics graphics;
    int cpuCount = 0, ramMB = 0;
    int screenWidth = 0, screenHeight = 0;
    std::string appId, uuid, model, build, projectId;
};
std::string BuildHardwareStatisticsForm(const HardwareStatisticsFacts& facts, const std::string& digestText);
// The version text with the driver text (and the character in front of it)
// taken out when it occurs at position 2 or later.
std::string TrimGraphicsVersion(const std::string& version, const std::string& driver);
std::string EscapeFormValue(const std::string& value);

void SendHardwareStatistics(PlayerState& state);
// Overrides the build settings (tests); empty texts restore them.
void SetHardwareStatisticsEndpointForTests(const std::string& url, const std::string& digestText);
