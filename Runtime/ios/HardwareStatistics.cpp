/*
 * Builds the url-encoded description of the device and posts it once, when the session is
 * interactive, the settings permit it and an endpoint is configured. The sender collects the
 * facts, the form builder computes the digest and joins the escaped fields, and the resulting
 * request is kept in the player state. The file-level variables hold overrides for the graphics
 * record, the address and the digest text, and they have to be set before the send to have an
 * effect. Graphics start-up has to be over by then as well, because the capability record is read
 * during the send.
 */
#include "Runtime/ios/HardwareStatistics.h"

#include "Runtime/camera/ScreenManager.h"
#include "core/log/CommandLine.h"
#include "Runtime/gfx/GfxCaps.h"
#include "core/threads/ProcessorCount.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/online/WWW.h"
#include "Runtime/player/ApplicationState.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"

#include <cstdio>

#ifndef VELTO_HWSTATS_HOST
#define VELTO_HWSTATS_HOST ""
#endif
#ifndef VELTO_HWSTATS_DIGEST_TEXT
#define VELTO_HWSTATS_DIGEST_TEXT ""
#endif

namespace
{
HardwareStatisticsGraphics gGraphics;
// Kept apart from the record itself, because a default-constructed record is a legitimate override
// and could not be told from none.
bool gGraphicsGiven = false;
// Each text overrides its own build setting independently; an empty one means the build setting
// applies.
std::string gTestURL, gTestDigestText;

// Turns null into an empty string, since constructing a std::string from a null pointer is
// undefined. Other text passes through unchanged.
std::string Trimmed(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

void SetHardwareStatisticsGraphics(const HardwareStatisticsGraphics& graphics)
{
    gGraphics = graphics;
    gGraphicsGiven = true;
}

void SetHardwareStatisticsEndpointForTests(const std::string& url, const std::string& digestText)
{
    gTestURL = url;
    gTestDigestText = digestText;
}

// Spaces become '+', while control characters, bytes above 0x7E and the listed punctuation become
// a percent sign and two lowercase hex digits. '&' gives "%26", and a two-byte UTF-8 character
// such as C3 A9 gives "%c3%a9".
std::string EscapeFormValue(const std::string& value)
{
    // '%' and '+' have to be in this list: both carry meaning in the encoded text, so a literal
    // one would be decoded as something else.
    static const char kEscaped[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(value.size());
    // Read as unsigned: a plain char may be signed, and bytes from 0x80 up would then be negative
    // and print as more than two hex digits.
    for (const unsigned char c : value)
    {
        if (c == ' ')
            out += '+';
        else if (c < 0x20 || c > 0x7E ||
                 std::string_view(kEscaped).find(static_cast<char>(c)) != std::string_view::npos)
        {
            // Room for the percent sign, two digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02x", c);
            out += hex;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string TrimGraphicsVersion(const std::string& version, const std::string& driver)
{
    if (driver.empty() || driver.size() > version.size())
        return version;
    const size_t at = version.find(driver);
    // Position 1 or 0 leaves no text ahead of the separator, so the version is kept whole.
    if (at == std::string::npos || at < 2)
        return version;
    // With version "ES 3 drv7 x" and driver "drv7" the match is at 5: the first four characters
    // "ES 3" are kept, the space at 4 is dropped, and " x" is appended, giving "ES 3 x".
    return version.substr(0, at - 1) + version.substr(at + driver.size());
}

std::string BuildHardwareStatisticsForm(const HardwareStatisticsFacts& f, const std::string& digestText)
{
    const std::string version = TrimGraphicsVersion(f.graphics.version, f.graphics.driver);
    // Bits set for every device; the two capabilities below add theirs.
    int32_t flags = 0x40 | 0x800;
    if (f.graphics.depthTextures)
        flags |= 0x1000000;
    if (f.graphics.nativeShadowMaps)
        flags |= 0x2000000;
    // This sets the sign bit, so the number is sent as a negative decimal. Without the two
    // capability bits the value is 0xC0000840, printed as -1073739712.
    flags |= static_cast<int32_t>(0xC0000000u);
    // The digest is taken over the raw values, before escaping, and over the trimmed version. A
    // receiver recomputing it needs the same order and the same shared text, which enters the
    // digest but is not a field of the form.
    const std::string digestInput =
        digestText + f.uuid + f.os + f.cpu + f.graphics.renderer + f.graphics.vendor + version;
    uint8_t digest[16];
    ComputeMD5(digestInput.data(), digestInput.size(), digest);
    // Sixteen bytes make 32 hex digits plus a terminator. Each snprintf writes two digits and a
    // terminator that the next round overwrites, so the last one ends at index 32.
    char hash[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hash + 2 * i, 3, "%02x", digest[i]);
    char screen[64];
    // A screen of 1170 by 2532 gives "1170 x 2532", which escaping turns into "1170+x+2532".
    std::snprintf(screen, sizeof(screen), "%u x %u", unsigned(f.screenWidth), unsigned(f.screenHeight));
    char flagsText[16];
    std::snprintf(flagsText, sizeof(flagsText), "%i", flags);
    // Every value is escaped: none of them may add fields of its own.
    std::string form = "os=" + EscapeFormValue(f.os);
    form += "&cpu=" + EscapeFormValue(f.cpu);
    form += "&gfxname=" + EscapeFormValue(f.graphics.renderer);
    form += "&gfxvendor=" + EscapeFormValue(f.graphics.vendor);
    form += "&gfxversion=" + EscapeFormValue(version);
    form += "&gfxdriver=" + EscapeFormValue(f.graphics.driver);
    form += "&cpucount=" + std::to_string(f.cpuCount);
    form += "&ram=" + std::to_string(f.ramMB);
    form += "&vram=" + std::to_string(f.graphics.vramMB);
    form += "&screen=" + EscapeFormValue(screen);
    form += "&platform=" + std::to_string(8);
    form += std::string("&flags=") + flagsText;
    form += std::string("&hash=") + hash;
    form += "&appId=" + EscapeFormValue(f.appId);
    form += "&uuid=" + EscapeFormValue(f.uuid);
    form += "&model=" + EscapeFormValue(f.model);
    form += "&velto=" + EscapeFormValue(kVeltoVersion);
    form += "&build=" + EscapeFormValue(f.build);
    // Left out altogether when empty, unlike the other text fields, which are then sent with an
    // empty value.
    if (!f.projectId.empty())
        form += "&projectId=" + EscapeFormValue(f.projectId);
    return form;
}

HardwareStatisticsGraphics HardwareStatisticsGraphicsOf(const GfxCaps& caps)
{
    constexpr int kDepthRenderTexture = 1;
    HardwareStatisticsGraphics graphics;
    graphics.renderer = caps.rendererString;
    graphics.vendor = caps.vendorString;
    graphics.version = caps.versionString;
    graphics.driver = caps.driverVersionString;
    graphics.vramMB = static_cast<int>(caps.videoMemoryMB);
    graphics.depthTextures = caps.supportsRenderTextureFormat[kDepthRenderTexture];
    graphics.nativeShadowMaps = caps.hasNativeShadowMap;
    return graphics;
}

void SendHardwareStatistics(PlayerState& state)
{
    // The settings pointer is tested before it is used in the same condition; the later reads
    // through it rely on this return.
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!IsInteractiveSession() || settings == nullptr || !settings->GetSubmitAnalytics() ||
        GetSettingBool("StatsDone", false))
        return;
    const std::string host = gTestURL.empty() ? VELTO_HWSTATS_HOST : "";
    // A test address is used as it stands, whereas a build host gets the scheme and path added. An
    // empty host has to stay an empty address, or the check below would not stop the send.
    const std::string url = !gTestURL.empty() ? gTestURL : host.empty() ? "" : "https://" + host + "/HWStats.cgi";
    const std::string digestText = !gTestDigestText.empty() ? gTestDigestText : VELTO_HWSTATS_DIGEST_TEXT;
    // Without an endpoint and its shared text there is nothing to send to.
    if (url.empty() || digestText.empty())
        return;
    // Set after the endpoint check, so a run without an endpoint does not use up the one post, and
    // before the request is created, so a post that fails is not repeated while the setting stays
    // true.
    SetSettingBool("StatsDone", true);

    HardwareStatisticsFacts facts;
    facts.os = Trimmed(ShellGetSystemName()) + " " + Trimmed(ShellGetSystemVersion());
    facts.cpu = GetProcessorTypeString().c_str();
    if (facts.cpu.empty())
        facts.cpu = "UNKNOWN";
    facts.graphics = gGraphicsGiven ? gGraphics : HardwareStatisticsGraphicsOf(GetGfxCaps());
    facts.cpuCount = GetProcessorCount();
    facts.ramMB = GetPhysicalMemoryMB();
    // Without a screen manager both sizes keep their default of 0 and the form says "0 x 0".
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        facts.screenWidth = screen->GetWidth();
        facts.screenHeight = screen->GetHeight();
    }
    facts.appId = settings->bundleIdentifier.c_str();
    facts.uuid = Trimmed(ShellGetVendorIdentifier());
    facts.model = Trimmed(ShellGetDeviceModel());
    if (BuildSettings* build = GetBuildSettingsPtr())
        facts.build = build->m_Version.c_str();
    facts.projectId = settings->cloudProjectId.c_str();
    const std::string form = BuildHardwareStatisticsForm(facts, digestText);
    WWWHeaders headers;
    // Matches the encoding used by EscapeFormValue, in which '+' stands for a space.
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    WWW* request = WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(form.data()),
                               static_cast<int64_t>(form.size()), headers, false, 0, 0, 0);
    // The former request is released before its pointer is overwritten; afterwards this state
    // could no longer reach it.
    if (state.hardwareStatisticsRequest != nullptr)
        state.hardwareStatisticsRequest->Release();
    state.hardwareStatisticsRequest = request;
}
