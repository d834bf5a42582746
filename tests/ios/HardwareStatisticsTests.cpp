// The hardware statistics form: its escaping, the trimmed version text, the
// digest and the rules on when anything is sent.
#include "Platform/curl/URLConnection.h"
#include "Platform/uikit/Foundation.h"
#include "core/log/CommandLine.h"
#include "core/base/Service.h"
#include "Runtime/ios/HardwareStatistics.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/online/WWW.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/ios/IosTestSupport.h"
#include "tests/online/TestHttpServer.h"

#include <chrono>
#include "Runtime/gfx/GfxCaps.h"

#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace
{
// Stands behind the preference store in memory, so the test can see which keys were written.
std::map<std::string, std::string> gSettings;
// Looks the key up without inserting it, so a query never makes a setting appear present.
std::string GetSetting(const std::string& key, const std::string& fallback)
{
    auto it = gSettings.find(key);
    return it == gSettings.end() ? fallback : it->second;
}
void SetSetting(const std::string& key, const std::string& value)
{
    gSettings[key] = value;
}

// Gives the digest as 32 lower-case hex digits. Each snprintf writes two digits and a terminator,
// and the next pair overwrites that terminator; the last one lands in hex[32], which is why the
// buffer holds 33.
std::string Md5Hex(const std::string& text)
{
    uint8_t digest[16];
    ComputeMD5(text.data(), text.size(), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}
} // namespace

TEST(HardwareStatistics, FormValuesAreEscapedByteByByte)
{
    struct Case
    {
        std::string in, out;
    };
    // A space becomes '+', so a literal '+' must become "%2b" to stay distinct. Escapes use
    // lower-case hex and work on bytes: the two-byte UTF-8 character gives two escapes. Hyphens,
    // dots, underscores, tildes and parentheses pass through.
    const Case cases[] = {
        {"Mesa Intel", "Mesa+Intel"},
        {"a&b", "a%26b"},
        {"\xC3\xA9", "%c3%a9"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {"plain-text_1.0~()", "plain-text_1.0~()"},
        {std::string("\x01\x7f", 2), "%01%7f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeFormValue(c.in), c.out) << c.in;
}

TEST(HardwareStatistics, TheDriverTextIsTakenOutOfTheVersionFromPositionTwo)
{
    // The driver text starts at index 14 and the result is 13 characters long, so the space in
    // front of it goes as well.
    EXPECT_EQ(TrimGraphicsVersion("OpenGL ES 3.2 Mesa 22.3", "Mesa 22.3"), "OpenGL ES 3.2");
    EXPECT_EQ(TrimGraphicsVersion("Mesa 22.3 rest", "Mesa 22.3"), "Mesa 22.3 rest") << "at position 0";
    EXPECT_EQ(TrimGraphicsVersion("xMesa", "Mesa"), "xMesa") << "at position 1";
    // An empty driver text, or one longer than the version, leaves the version as it is.
    EXPECT_EQ(TrimGraphicsVersion("ES 3", ""), "ES 3");
    EXPECT_EQ(TrimGraphicsVersion("ES", "longer text"), "ES");
}

TEST(HardwareStatistics, TheFormHasItsFieldsInOrderAndEveryValueEscaped)
{
    HardwareStatisticsFacts facts;
    facts.os = "iPhone OS 9.3";
    facts.cpu = "ARM64";
    facts.graphics = {"Mesa & Co", "Vendor", "ES 3.2 d1", "d1", 512, true, false};
    facts.cpuCount = 4;
    facts.ramMB = 2048;
    facts.screenWidth = 640;
    facts.screenHeight = 1136;
    facts.appId = "com.velto.sample";
    // The '&' and '=' are deliberate: unescaped, this value would split and add a field of its own
    // to the form.
    facts.uuid = "1234&evil=1";
    facts.model = "iPhone8,1";
    facts.build = "1.0&x";
    const std::string form = BuildHardwareStatisticsForm(facts, "digest-text");
    // The hash covers the raw values, not the escaped ones, joined without separators: the shared
    // text, uuid, system, processor, renderer, vendor and version. The version is hashed after
    // trimming, so "ES 3.2 d1" with driver "d1" counts as "ES 3.2".
    const std::string hash = Md5Hex("digest-text1234&evil=1iPhone OS 9.3ARM64Mesa & CoVendorES 3.2");
    const std::string expected = "os=iPhone+OS+9.3&cpu=ARM64&gfxname=Mesa+%26+Co&gfxvendor=Vendor&gfxversion=ES+3.2"
                                 "&gfxdriver=d1&cpucount=4&ram=2048&vram=512&screen=640+x+1136&platform=8"
                                 "&flags=-1056962496&hash=" +
                                 hash +
                                 "&appId=com.velto.sample&uuid=1234%26evil%3d1&model=iPhone8,1&velto=5.2.3p1"
                                 "&build=1.0%26x";
    EXPECT_EQ(form, expected);
    // An empty project id leaves its field out altogether. When set, it is appended last, and the
    // hash stays the same because it doesn't cover this value.
    facts.projectId = "p/1";
    EXPECT_EQ(BuildHardwareStatisticsForm(facts, "digest-text"), expected + "&projectId=p%2f1");
}

TEST(HardwareStatistics, TheGraphicsFieldsComeFromTheDevicesCapabilities)
{
    GfxCaps caps;
    caps.rendererString = "llvmpipe (LLVM 15.0.6, 256 bits)";
    caps.vendorString = "Mesa";
    caps.versionString = "OpenGL ES 3.2 Mesa 22.3.6";
    caps.driverVersionString = "Mesa 22.3.6";
    // A fraction this close to 512 tells truncation from rounding.
    caps.videoMemoryMB = 511.9f;
    // The two capabilities get opposite values, so a mix-up between the resulting flags would
    // show.
    caps.supportsRenderTextureFormat[1] = true;
    caps.hasNativeShadowMap = false;
    const HardwareStatisticsGraphics graphics = HardwareStatisticsGraphicsOf(caps);
    EXPECT_EQ(graphics.renderer, caps.rendererString);
    EXPECT_EQ(graphics.vendor, "Mesa");
    // The version is copied whole here, driver text included; trimming happens later, when the
    // form is built.
    EXPECT_EQ(graphics.version, caps.versionString);
    EXPECT_EQ(graphics.driver, caps.driverVersionString);
    EXPECT_EQ(graphics.vramMB, 511) << "truncated";
    EXPECT_TRUE(graphics.depthTextures);
    EXPECT_FALSE(graphics.nativeShadowMaps);
    HardwareStatisticsFacts facts;
    facts.graphics = graphics;
    const std::string form = BuildHardwareStatisticsForm(facts, "shared-text");
    EXPECT_NE(form.find("&gfxname=llvmpipe+(LLVM+15.0.6,+256+bits)"), std::string::npos) << form;
    EXPECT_NE(form.find("&vram=511"), std::string::npos) << form;
}

// The steps depend on their order. Both refusals come first, because a successful send stores
// "StatsDone" and blocks later ones.
TEST(HardwareStatistics, SentOnceWhenAllowedAndConfiguredNeverOtherwise)
{
    ios_test::StartEngineForTests();
    // The store stays registered after the test ends, so it must outlive this function.
    static const PreferenceStore kPreferences{&GetSetting, &SetSetting};
    Service<const PreferenceStore>::Set(&kPreferences);
    webtest::TestHttpServer server;
    server.Set("/HWStats.cgi", webtest::HttpResponse{});
    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->Reset();
    // SendHardwareStatistics receives just the player state; the submitAnalytics setting reaches
    // it through this manager slot.
    SetManagerSlot(kPlayerSettingsSlot, settings);
    PlayerState state;

    settings->submitAnalytics = false;
    SetHardwareStatisticsEndpointForTests(server.Url("/HWStats.cgi"), "shared-text");
    SendHardwareStatistics(state);
    EXPECT_EQ(state.hardwareStatisticsRequest, nullptr) << "the player setting forbids it";
    // A refused send must not leave the mark, or the permitted one below would be skipped. Using
    // count avoids creating the key, which operator[] would do.
    EXPECT_EQ(gSettings.count("StatsDone"), 0u);

    settings->submitAnalytics = true;
    SetHardwareStatisticsEndpointForTests("", "");
    SendHardwareStatistics(state);
    EXPECT_EQ(state.hardwareStatisticsRequest, nullptr) << "no endpoint and shared text: nothing to send to";

    SetHardwareStatisticsEndpointForTests(server.Url("/HWStats.cgi"), "shared-text");
    SendHardwareStatistics(state);
    ASSERT_NE(state.hardwareStatisticsRequest, nullptr);
    // The mark is already stored at this point, before the request has finished.
    EXPECT_EQ(gSettings["StatsDone"], "yes");
    // The main run loop is pumped by hand until the request is done. The 20-second limit turns a
    // stalled request into a failed expectation instead of a hang, and the short sleep keeps the
    // loop from spinning.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!state.hardwareStatisticsRequest->IsDone() && std::chrono::steady_clock::now() < until)
    {
        uikit::RunLoop::Main().RunOnce(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<webtest::HttpRequestRecord> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    // Searching backwards from position 0 can match nowhere but at the start, so this is a prefix
    // test.
    EXPECT_EQ(std::string(requests[0].body.begin(), requests[0].body.end()).rfind("os=", 0), 0u);

    WWW* first = state.hardwareStatisticsRequest;
    SendHardwareStatistics(state);
    EXPECT_EQ(state.hardwareStatisticsRequest, first) << "the second start sends nothing";
    // The test gives up the request itself and clears the pointer, so the state doesn't keep a
    // released object. The remaining connections are then drained while the local server still
    // exists.
    first->Release();
    state.hardwareStatisticsRequest = nullptr;
    while (curlnet::GetRunningConnectionCount() > 0)
        uikit::RunLoop::Main().RunOnce(false);
    // The endpoint is shared by the process, so it is emptied again for whatever test runs next.
    SetHardwareStatisticsEndpointForTests("", "");
    // The slot is cleared before the settings object is destroyed, so it never refers to a dead
    // object.
    SetManagerSlot(kPlayerSettingsSlot, nullptr);
    DestroySingleObject(settings);
}
