// The player entry points that need no running engine: the rendering-API
// list, resolution requests, remote-notification payloads, received
// notifications, the failed graphics stage and a script's quit.
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "tests/ios/InputTestSupport.h"
#include "tests/ios/IosTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using uikit::PropertyValue;

namespace
{
// Global because the exit hook is a plain function pointer and cannot carry state.
std::vector<int> g_ExitCodes;
// Returns instead of ending the process, so the code that asked for the exit goes on and the test
// can look at the result.
void RecordExit(int code)
{
    g_ExitCodes.push_back(code);
}
// The service is given this object's address, so it must outlive every test that installs it.
const ProcessExit kRecordExit{&RecordExit};

// The buffer has eight places, so capacity must not be above 8. The returned count decides how
// many codes are copied out.
std::vector<int> PreferredAPIs(int capacity)
{
    int codes[8] = {};
    const int n = GetPreferredRenderingAPIs(capacity, codes);
    return std::vector<int>(codes, codes + n);
}
} // namespace

TEST(PlayerEntryPoints, PreferredRenderingAPIsMapTheBuildsRenderers)
{
    ios_test::StartEngineForTests();
    EXPECT_EQ(PreferredAPIs(3), (std::vector<int>{2})) << "no build settings";
    BuildSettings* build = NewObject<BuildSettings>();
    SetManagerSlot(kBuildSettingsSlot, build);
    // Unknown renderers are skipped. With none left, the answer is the same single code 2 as
    // without any build settings.
    build->m_GraphicsAPIs = {5, 99};
    EXPECT_EQ(PreferredAPIs(3), (std::vector<int>{2})) << "only unknown renderers";
    build->m_GraphicsAPIs = {16, 7, 11, 8};
    // Capacity 3 reads 16, 7 and 11, which give only two codes. With capacity 4 the entry 8 is
    // read as well and adds the 2. So a capacity equal to the number of codes wanted can return
    // fewer.
    EXPECT_EQ(PreferredAPIs(3), (std::vector<int>{4, 3})) << "at most capacity entries are read";
    EXPECT_EQ(PreferredAPIs(4), (std::vector<int>{4, 3, 2}));
    // The slot is emptied before the object is destroyed, so no lookup can find a dead manager.
    SetManagerSlot(kBuildSettingsSlot, nullptr);
    DestroyObjectImmediate(build, false);
}

TEST(PlayerEntryPoints, SampleCountsAreClamped)
{
    // The accepted range is 0 to 4, so 8 becomes 4 and -3 becomes 0.
    EXPECT_EQ(GetSampleCount(8), 4);
    EXPECT_EQ(GetSampleCount(-3), 0);
    EXPECT_EQ(GetSampleCount(2), 2);
}

TEST(PlayerEntryPoints, ResolutionRequestsGoToTheScreenManager)
{
    ResetScreenState();
    InitializeScreenManager();
    ios_test::ConsoleCapture console;
    RequestResolution(1024, 768);
    // One zero side is enough to make it a native request, but the height of 768 is still stored.
    RequestResolution(0, 768);
    EXPECT_EQ(console.ConsoleTexts(),
              (std::vector<std::string>{"Requesting Resolution: 1024x768\n", "Requesting Native Resolution\n"}));
    EXPECT_EQ(GetScreenState().requestedWidth, 0) << "the native request still passes its values on";
    EXPECT_EQ(GetScreenState().requestedHeight, 768);
    DestroyScreenManager();
}

TEST(PlayerEntryPoints, RemoteNotificationPayloads)
{
    using Dict = uikit::PropertyDictionary;
    // The alert may be a plain string or a dictionary; a string is itself the body. "aps" is the
    // only key here, so there is no user info.
    const RemoteNotification plain =
        ParseRemoteNotification(Dict{{"aps", PropertyValue::Dict({{"alert", PropertyValue::String("Level ready")},
                                                                  {"badge", PropertyValue::Number(3)},
                                                                  {"sound", PropertyValue::String("ping.caf")}})}});
    EXPECT_EQ(plain.alertBody, "Level ready");
    EXPECT_TRUE(plain.hasAction);
    EXPECT_EQ(plain.applicationIconBadgeNumber, 3);
    EXPECT_EQ(plain.soundName, "ping.caf");
    EXPECT_FALSE(plain.hasUserInfo);

    // Keys beside "aps" become the user info, here "level" with 12.
    const RemoteNotification dict = ParseRemoteNotification(
        Dict{{"aps", PropertyValue::Dict({{"alert", PropertyValue::Dict({{"body", PropertyValue::String("b")}})}})},
             {"level", PropertyValue::Number(12)}});
    EXPECT_EQ(dict.alertBody, "b");
    EXPECT_TRUE(dict.hasAction) << "no show-view keeps the action";
    ASSERT_TRUE(dict.hasUserInfo);
    EXPECT_EQ(dict.userInfo.at("level").IntValue(), 12);

    // Only a "show-view" of 0 takes the action away.
    const RemoteNotification hidden = ParseRemoteNotification(Dict{
        {"aps", PropertyValue::Dict({{"alert", PropertyValue::Dict({{"show-view", PropertyValue::Number(0)}})}})}});
    EXPECT_FALSE(hidden.hasAction);

    AddRemoteNotification(Dict{});
    EXPECT_EQ(GetReceivedRemoteNotifications().size(), 1u);
    // An empty error text is replaced, so a failed registration never looks like one without an
    // error.
    SetRemoteNotificationRegistrationError("");
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
    SetRemoteNotificationDeviceToken({9, 8});
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{9, 8}));
}

TEST(PlayerEntryPoints, NoGraphicsDeviceEndsTheStartWithItsText)
{
    // With the recorder in place the requested exit comes back as the value 1 and the test program
    // lives on. The service is set back to null at the end.
    Service<const ProcessExit>::Set(&kRecordExit);
    g_ExitCodes.clear();
    testing::internal::CaptureStdout();
    EngineInitGraphics();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   gfx device intialization failed\n");
    EXPECT_EQ(g_ExitCodes, (std::vector<int>{1}));
    Service<const ProcessExit>::Set(nullptr);
}

// The quit shuts the engine down, so it runs in a child process of its own.
bool QuitAfterTheFrame()
{
    ios_test::StartEngineForTests();
    Service<const ProcessExit>::Set(&kRecordExit);
    g_ExitCodes.clear();
    InputManager* input = NewObject<InputManager>();
    SetManagerSlot(kInputManagerSlot, input);
    // A first frame without a quit request must not exit. This shows that the 0 recorded later
    // comes from the request and not from running a frame.
    EngineFrame();
    bool ok = g_ExitCodes.empty();
    input->SetShouldQuit(true);
    EngineFrame();
    ok = ok && g_ExitCodes == std::vector<int>{0};
    // The shutdown before the exit released every manager, this one too.
    return ok && GetInputManagerPtr() == nullptr;
}

TEST(PlayerEntryPoints, AScriptsQuitEndsTheProcessWithZeroAfterTheFrame)
{
    // A fresh run of the program: a fork would inherit an engine whose
    // threads it lacks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The condition is evaluated in the child, so the engine is started and shut down there and
    // only the exit code reaches this process.
    EXPECT_EXIT(std::_Exit(QuitAfterTheFrame() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(PlayerEntryPoints, InputIsForwardedToTheTouchModuleAndTheInputState)
{
    iostest::RecordingHost host;
    InitTouchInput();
    SetAcceleration(1.0f, 2.0f, 3.0f, 0.0); // timestamp 0 leaves no reference time behind
    AccelerationEvent events[2];
    // One sample was set, so one event is returned although the array has room for two.
    ASSERT_EQ(GetAccelerationEvents(events, 2), 1u);
    EXPECT_EQ(events[0].x, 1.0f);
    EXPECT_EQ(events[0].z, 3.0f);
    SetGyroRotationRate(1, 2, 3);
    SetDeviceMotionRotationRate(4, 5, 6);
    SetGravity(7, 8, 9);
    SetUserAcceleration(10, 11, 12);
    SetAttitude(0.5f, 0.5f, 0.5f, 0.5f);
    const SensorReadings& r = GetSensorReadings();
    EXPECT_EQ(r.gyroRotationRate[2], 3.0f);
    EXPECT_EQ(r.deviceMotionRotationRate[0], 4.0f);
    EXPECT_EQ(r.gravity[1], 8.0f);
    EXPECT_EQ(r.userAcceleration[2], 12.0f);
    EXPECT_EQ(r.attitude[3], 0.5f);

    // A one-letter name gives its character code. Zero means an unknown name, so it can't be told
    // from a real key with code 0.
    const int a = KeyCodeFromName("a");
    EXPECT_EQ(a, 'a');
    EXPECT_EQ(KeyCodeFromName("no such key"), 0);
    SetKeyState(a, true);
    EXPECT_TRUE(host.GetKey(a));
    SetKeyState(a, false);
    EXPECT_FALSE(host.GetKey(a));
    SetJoystickAxis(1, 2, 0.25f);
    EXPECT_EQ(host.GetJoystickPosition(1, 2), 0.25f);
    ShutdownTouchInput();
}

TEST(PlayerEntryPoints, DefaultResolutionAndColorSpaceFollowThePlayerSettings)
{
    ios_test::StartEngineForTests();
    uikit::UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
    // Starting from -1 shows that the call really writes the zeros.
    int w = -1, h = -1;
    ShellGetDefaultResolution(&w, &h);
    EXPECT_EQ(w, 0); // no settings: the native resolution
    EXPECT_EQ(h, 0);
    PlayerSettings* settings = NewObject<PlayerSettings>();
    SetManagerSlot(kPlayerSettingsSlot, settings);
    const struct
    {
        // Target 3 keeps the screen's shape with a long side of 1000: 750 x 1000 / 1334 = 562.2,
        // cut to 562. Targets 5 and 7 give fixed sizes whatever the screen's shape, and 4 and 0
        // give 0 x 0, the native resolution.
        int target, w, h;
    } cases[] = {{3, 562, 1000}, {4, 0, 0}, {5, 320, 480}, {7, 768, 1024}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        settings->targetResolution = c.target;
        ShellGetDefaultResolution(&w, &h);
        EXPECT_EQ(w, c.w) << c.target;
        EXPECT_EQ(h, c.h) << c.target;
    }
    settings->m_ActiveColorSpace = kLinearColorSpace;
    EXPECT_FALSE(IsLinearColorSpace()); // gamma unless the device can do linear
    // The service receives the address, so the object is static. A lambda without captures
    // converts to the plain function pointer it needs.
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{[] { return true; }};
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    EXPECT_TRUE(IsLinearColorSpace());
    // The capability source and the settings slot are both cleared, so later tests start from the
    // defaults again.
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
    SetManagerSlot(kPlayerSettingsSlot, nullptr);
    DestroySingleObject(settings);
}
