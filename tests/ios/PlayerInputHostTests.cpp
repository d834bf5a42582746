// The running player's input host: scripted touches and keys reach the input
// manager and the GUI queue within one frame, the content orientation is
// readable from another thread, and preferences are synced at shutdown.
#include "Platform/uikit/InputScript.h"
#include "Platform/uikit/InputTouch.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/ios/IosTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
// The defaults are values the test does not expect, so a recorder that never ran makes the checks
// fail.
struct FrameSeen
{
    size_t guiEvents = 0;
    bool space = false;
    bool mouse0 = false;
    float mouseX = -1.0f;
    float mouseY = -1.0f;
};
FrameSeen g_Seen;

// Stands in for the GUI dispatch in the input stage. The values must be taken here, in the middle
// of the frame, because the queue is empty again once the frame has ended.
void RecordAtGUIDispatch()
{
    InputManager* input = GetInputManagerPtr();
    g_Seen.guiEvents = GetGUIEventManager().GetEventCount();
    g_Seen.space = input->GetKey(StringToKey("space"));
    g_Seen.mouse0 = input->GetKey(StringToKey("mouse 0"));
    g_Seen.mouseX = input->mousePositionX;
    g_Seen.mouseY = input->mousePositionY;
}
// In a child process: the whole runtime starts and shuts down.
void StartAndStopWithPreferences(const std::string& store)
{
    // The path is set before the runtime starts, so everything below works on the temporary store.
    PlayerPrefs::SetStorePath(store);
    char arg0[] = "velto";
    char* argv[] = {arg0, nullptr};
    EngineInitRuntime(1, argv);
    SetSettingBool("StatsDone", true);
    // Settings and preferences share one store, in which a true setting is the text "yes".
    bool ok = PlayerPrefs::GetString("StatsDone", "") == "yes";
    PlayerPrefs::SetInt("level", 7);
    // Changes stay in memory until the cleanup below; a file at this point would mean an early
    // write.
    ok = ok && !std::filesystem::exists(store);
    EngineCleanup();
    std::ifstream in(store);
    std::stringstream text;
    text << in.rdbuf();
    ok = ok && text.str().find("level") != std::string::npos;
    // In the "threadsafe" style the child runs the test body again with its own process id, and so
    // with a store name of its own. It has to remove that file itself, as the parent only knows
    // the name made from its own id.
    std::filesystem::remove(store);
    std::_Exit(ok ? 0 : 1);
}
} // namespace

TEST(PlayerInputHost, ScriptedTouchesAndKeysReachTheInputManagerInOneFrame)
{
    ios_test::StartEngineForTests();
    ResetScreenState();
    InitializeScreenManager();
    // A 640 x 960 surface over the 320 x 480 view below gives two pixels per point.
    UpdateSurfaceSizeAndOrientation(640, 960, 1);
    InputManager* input = NewObject<InputManager>();
    SetManagerSlot(kInputManagerSlot, input);
    InstallPlayerInputHost();
    InputView view;
    view.width = 320.0f;
    view.height = 480.0f;
    GetInputHost().SetMainView(&view);
    EXPECT_EQ(GetInputHost().GetScreenWidth(), 640) << "the screen manager's size";
    EXPECT_EQ(GetInputHost().KeyCodeFromName("joystick 2 button 3"), StringToKey("joystick 2 button 3"));

    std::string errors;
    ASSERT_TRUE(StartInputReplay("0 key down space\n0 down 0 80 120\n", errors)) << errors;
    // The previous callback is returned and put back after the frame. While it is replaced,
    // nothing takes events from the queue before they are counted.
    const PlayerLoopCallback dispatch = ReplacePlayerLoopCallback(kStageInputEvents, kOrderIMGUI, &RecordAtGUIDispatch);
    // This call belongs before the loop: the frame checked below is the two calls together.
    EngineBeforeFrame();
    PlayerLoop();
    ReplacePlayerLoopCallback(kStageInputEvents, kOrderIMGUI, dispatch);

    EXPECT_TRUE(g_Seen.space);
    EXPECT_TRUE(g_Seen.mouse0) << "the touch simulates the mouse";
    // The touch at (80, 120) becomes x = 160 and y = 960 - 240 = 720, counted from the bottom.
    EXPECT_FLOAT_EQ(g_Seen.mouseX, 160.0f);
    EXPECT_FLOAT_EQ(g_Seen.mouseY, 960.0f - 240.0f);
    EXPECT_GE(g_Seen.guiEvents, 1u) << "the mouse down is queued for the GUI";
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0u) << "the frame end empties the queue";

    StopInputReplay();
    // The view is a local variable, so the host must let go of it before the test returns.
    GetInputHost().SetMainView(nullptr);
    UninstallPlayerInputHost();
    SetManagerSlot(kInputManagerSlot, nullptr);
    DestroyObjectImmediate(input, false);
    DestroyScreenManager();
}

TEST(PlayerInputHost, BothHostsKeepTheSameTwentyJoystickAxes)
{
    // The plain host, before the player's is installed.
    InputHost plain;
    // Axes 0 and 19 are the ends of the valid range, 20 is the first one past it and 27 lies well
    // beyond. Writes past the range are dropped and reads there give 0.
    for (int axis : {0, 19, 20, 27})
        plain.SetJoystickPosition(3, axis, 0.5f);
    EXPECT_EQ(plain.GetJoystickPosition(3, 0), 0.5f);
    EXPECT_EQ(plain.GetJoystickPosition(3, 19), 0.5f);
    EXPECT_EQ(plain.GetJoystickPosition(3, 20), 0.0f) << "the input manager has no axis 20";
    EXPECT_EQ(plain.GetJoystickPosition(3, 27), 0.0f);

    // The player's host hands the same axes to the input manager.
    ios_test::StartEngineForTests();
    InputManager* input = NewObject<InputManager>();
    SetManagerSlot(kInputManagerSlot, input);
    InstallPlayerInputHost();
    GetInputHost().SetJoystickPosition(3, 19, 0.75f);
    EXPECT_EQ(input->GetJoystickPosition(3, 19), 0.75f);
    // The host goes first, then the slot is emptied and last the manager is destroyed, so the
    // installed host never outlives the manager it forwards to.
    UninstallPlayerInputHost();
    SetManagerSlot(kInputManagerSlot, nullptr);
    DestroyObjectImmediate(input, false);
}

// Runs under the thread sanitizer: the accelerometer reads the orientation
// while the main thread updates the surface and swaps hosts.
TEST(PlayerInputHost, ContentOrientationIsReadableFromAnotherThread)
{
    ResetScreenState();
    InstallPlayerInputHost();
    UpdateSurfaceSizeAndOrientation(960, 640, 3);
    EXPECT_EQ(GetInputHost().GetContentOrientation(), 3);
    std::atomic<bool> done{false};
    // Failures are counted here and checked after the join, which keeps the reader's loop free of
    // test macros.
    std::atomic<int> bad{0};
    std::thread sensor(
        [&]
        {
            while (!done.load())
            {
                const int o = GetInputHost().GetContentOrientation();
                // Valid orientations are 1 to 4. A value in between two updates may be old or new,
                // but it must be one of these.
                if (o < 1 || o > 4)
                    bad.fetch_add(1);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        // Even passes set 960 x 640 with orientation 4, odd ones 640 x 960 with 1, so every pass
        // changes the value.
        UpdateSurfaceSizeAndOrientation(i % 2 ? 640 : 960, i % 2 ? 960 : 640, i % 2 ? 1 : 4);
        if (i % 100 == 0)
        {
            // Twenty of the 2000 passes swap the host. Between the two calls the reader meets
            // whichever host is then in place, and that one has to answer in range too.
            UninstallPlayerInputHost();
            InstallPlayerInputHost();
        }
    }
    // The reader loops until this is set, so the join would never return without it.
    done.store(true);
    sensor.join();
    EXPECT_EQ(bad.load(), 0);
    UninstallPlayerInputHost();
    ResetScreenState();
}

TEST(PlayerInputHost, PreferencesAreTheSettingStoreAndSyncedAtShutdown)
{
    // The process id keeps test programs that run at the same time from sharing a store.
    const std::string store =
        (std::filesystem::temp_directory_path() / ("velto-prefs-" + std::to_string(::getpid()) + ".txt")).string();
    // A file left from an earlier run with the same id would break the check that nothing is
    // written before shutdown.
    std::filesystem::remove(store);
    // A fresh run of the program: a fork would inherit an engine whose
    // threads it lacks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndStopWithPreferences(store), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove(store);
}
