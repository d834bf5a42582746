/*
 * Drives scripted touches and keys through the touch table and the host's key state, then checks
 * what can be read back. An injected point is given in points of the upright device; it is turned
 * with the content, scaled to pixels and flipped so that y grows upwards. A touch change shows in
 * the table after AdvanceTouches, so a test injects or replays first, then advances, then reads.
 * Script text is parsed into commands ordered by frame, and a replay plays one frame of them per
 * call. Table, replay and command line are shared between tests and have to be reset.
 */
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputScript.h"
#include "Platform/uikit/Keyboard.h"
#include "core/log/CommandLine.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/TouchInput.h"
#include "tests/ios/InputTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using iostest::LogRecorder;
using iostest::RecordingHost;

namespace
{
// The host is a member, so it exists before SetUp runs and until after TearDown, while the global
// input state is started and shut down inside that span.
class InjectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTouchInput();
        ResetMouseEmulation();
        StopInputReplay();
    }
    void TearDown() override
    {
        // Comes before the shutdown because a test may end with a finger still held, as the
        // command line test does after playing just the first frame of a tap.
        CancelInjectedTouches(0.0);
        StopInputReplay();
        ShutdownTouchInput();
    }
    // Expects exactly one touch in the table. The checks do not stop the test, so on an empty
    // table the caller goes on with whatever t holds, zeroed at the start.
    Touch Only()
    {
        Touch t{};
        EXPECT_EQ(GetTouchCount(), 1u);
        EXPECT_TRUE(GetTouch(0, t));
        return t;
    }
    RecordingHost host;
};

// Orientation 2 maps (x, y) to (320 - x, 480 - y), 3 to (y, 320 - x) and 4 to (480 - y, x); 0 and
// 5 leave the point alone, as 1 does. For example (320, 0) in orientation 4 becomes (480, 320).
TEST(OrientationTransformTest, DevicePointsTurnWithTheContent)
{
    // A 320 x 480 upright device; points at its four corners and centre.
    const struct
    {
        int orientation;
        float x, y, viewX, viewY;
    } cases[] = {
        {1, 0, 0, 0, 0},       {1, 320, 480, 320, 480}, {0, 10, 20, 10, 20},     {5, 10, 20, 10, 20},
        {2, 0, 0, 320, 480},   {2, 320, 0, 0, 480},     {2, 160, 240, 160, 240}, {3, 0, 0, 0, 320},
        {3, 320, 0, 0, 0},     {3, 0, 480, 480, 320},   {3, 160, 240, 240, 160}, {4, 0, 0, 480, 0},
        {4, 320, 0, 480, 320}, {4, 0, 480, 0, 0},       {4, 160, 240, 240, 160},
    };
    for (const auto& c : cases)
    {
        float x, y;
        DevicePointToViewPoint(c.orientation, 320, 480, c.x, c.y, x, y);
        EXPECT_EQ(x, c.viewX) << "orientation " << c.orientation << " at " << c.x << "," << c.y;
        EXPECT_EQ(y, c.viewY) << "orientation " << c.orientation << " at " << c.x << "," << c.y;
    }
}

TEST_F(InjectionTest, InjectedTouchesReachTheTableInEveryOrientation)
{
    // The device's top left corner, seen in each orientation: the rendering
    // view turns with the content, its bounds follow, the screen is 2x.
    const struct
    {
        int orientation;
        float viewW, viewH;
        int screenW, screenH;
        float px, py; // screen pixels, origin bottom left
    } cases[] = {
        {1, 320, 480, 640, 960, 0, 960},
        {2, 320, 480, 640, 960, 640, 0},
        {3, 480, 320, 960, 640, 0, 0},
        {4, 480, 320, 960, 640, 960, 640},
    };
    uint64_t finger = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        host.SetContentOrientation(c.orientation);
        host.mainView.width = c.viewW;
        host.mainView.height = c.viewH;
        host.SetScreenSize(c.screenW, c.screenH);
        ASSERT_TRUE(InjectTouch(static_cast<int>(finger), kTouchBegan, 0, 0, 1.0));
        AdvanceTouches();
        const Touch t = Only();
        // In orientation 3 the device's (0, 0) is (0, 320) in the view, doubled to (0, 640);
        // flipped against the screen height of 640 it ends at (0, 0).
        EXPECT_EQ(t.pos.x, c.px);
        EXPECT_EQ(t.pos.y, c.py);
        ASSERT_TRUE(InjectTouch(static_cast<int>(finger), kTouchEnded, 0, 0, 1.1));
        // The first advance shows the ended touch and the second drops it, so the next orientation
        // starts from an empty table and Only finds a single touch.
        AdvanceTouches();
        AdvanceTouches();
        ++finger;
    }
}

TEST_F(InjectionTest, FingersAndKeys)
{
    EXPECT_FALSE(InjectTouch(1, kTouchMoved, 0, 0, 0.0)); // not down
    ASSERT_TRUE(InjectTouch(1, kTouchBegan, 10, 10, 0.0));
    EXPECT_FALSE(InjectTouch(1, kTouchBegan, 10, 10, 0.0)); // already down
    ASSERT_TRUE(InjectTouch(2, kTouchBegan, 20, 20, 0.0));
    EXPECT_EQ(GetInjectedFingerCount(), 2);
    AdvanceTouches();
    ASSERT_TRUE(InjectTouch(1, kTouchMoved, 15, 10, 0.1));
    // No point is passed: finger 2 ends where it last was, at 20 points, which the table shows as
    // 40 pixels.
    ASSERT_TRUE(InjectTouchInPlace(2, kTouchEnded, 0.1));
    AdvanceTouches();
    Touch a, b;
    ASSERT_TRUE(GetTouch(0, a));
    ASSERT_TRUE(GetTouch(1, b));
    EXPECT_EQ(a.phase, kTouchMoved);
    // From 10 to 15 is 5 points, or 10 pixels on the 2x screen.
    EXPECT_EQ(a.deltaPos.x, 10.0f);
    EXPECT_EQ(b.phase, kTouchEnded);
    EXPECT_EQ(b.pos.x, 40.0f);
    // Finger 2 has already ended, so finger 1 is the one left to cancel.
    CancelInjectedTouches(0.2);
    AdvanceTouches();
    ASSERT_TRUE(GetTouch(0, a));
    EXPECT_EQ(a.phase, kTouchCanceled);

    // Keys reach the host at once, without AdvanceTouches; an unknown name is reported by the
    // return value.
    EXPECT_TRUE(InjectKey("space", true));
    EXPECT_TRUE(host.GetKey(32));
    EXPECT_TRUE(InjectKey("space", false));
    EXPECT_FALSE(host.GetKey(32));
    EXPECT_FALSE(InjectKey("no such key", true));
}

// Eight commands in the text become ten, because tap and press each expand into a down in their
// own frame and an up in the next. The up of frame 2 is written first but lands at index 3.
TEST(InputScriptTest, ParsesCommandsInFrameOrder)
{
    const std::string text = "# a throw\n"
                             "2 up 1\n"
                             "0 down 1 100 200 2   # a double tap\n"
                             "1 move 1 110.5 190\n"
                             "1 key down joystick 1 button 0\n"
                             "3 tap 4 5 6\n"
                             "3 press return\n"
                             "5 text a # b\\n\n"
                             "6 keyboard-done\n"
                             "\n";
    std::vector<InputScriptCommand> c;
    std::string errors;
    ASSERT_TRUE(ParseInputScript(text, c, errors)) << errors;
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[0].frame, 0);
    EXPECT_EQ(c[0].phase, kTouchBegan);
    EXPECT_EQ(c[0].taps, 2);
    EXPECT_EQ(c[0].y, 200.0f);
    EXPECT_EQ(c[1].x, 110.5f);
    EXPECT_EQ(c[2].kind, InputScriptCommand::kKey);
    EXPECT_EQ(c[2].text, "joystick 1 button 0");
    EXPECT_TRUE(c[2].down);
    EXPECT_EQ(c[3].phase, kTouchEnded);
    // An up may leave out its coordinates; hasPoint tells that apart from a point at 0, 0.
    EXPECT_FALSE(c[3].hasPoint);
    EXPECT_EQ(c[4].frame, 3); // tap: down now ...
    EXPECT_EQ(c[5].frame, 3); // press: key down now ...
    EXPECT_EQ(c[6].frame, 4); // ... up next frame (file order within a frame)
    EXPECT_EQ(c[6].phase, kTouchEnded);
    EXPECT_EQ(c[7].frame, 4);
    EXPECT_FALSE(c[7].down);
    // Inside text a # is part of the string and opens no comment, and a backslash followed by n
    // becomes a newline.
    EXPECT_EQ(c[8].text, "a # b\n");
    EXPECT_EQ(c[9].kind, InputScriptCommand::kKeyboardDone);
}

TEST(InputScriptTest, ReportsEveryBadLine)
{
    const std::string text = "x down 1 2 3\n"
                             "-1 down 1 2 3\n"
                             "0 jump 1\n"
                             "0 down 1 2\n"
                             "0 down 1 2 3 0\n"
                             "0 move one 2 3\n"
                             "0 key sideways a\n"
                             "0 press\n"
                             "0 text bad\\q\n"
                             "0 stay 1 extra\n"
                             "0 move 1 nan 3\n"
                             "0 down 1 2 3\n";
    std::vector<InputScriptCommand> c;
    std::string errors;
    EXPECT_FALSE(ParseInputScript(text, c, errors));
    EXPECT_TRUE(c.empty());
    for (int line = 1; line <= 11; ++line)
        EXPECT_NE(errors.find("line " + std::to_string(line) + ":"), std::string::npos) << line << "\n" << errors;
    EXPECT_EQ(errors.find("line 12:"), std::string::npos);
    EXPECT_NE(errors.find("unknown command 'jump'"), std::string::npos);
}

TEST_F(InjectionTest, ReplayPlaysFrameByFrame)
{
    std::string errors;
    // The press in frame 2 releases its key in frame 3, so this script takes four replay calls
    // although its text names frames 0 to 2.
    ASSERT_TRUE(StartInputReplay("0 down 1 100 100\n1 move 1 100 50\n2 up 1\n2 press space\n", errors)) << errors;
    ReplayInputForFrame();
    AdvanceTouches();
    EXPECT_EQ(Only().phase, kTouchBegan);
    EXPECT_TRUE(host.GetKey(323)); // the emulated mouse follows
    ReplayInputForFrame();
    AdvanceTouches();
    Touch t = Only();
    EXPECT_EQ(t.phase, kTouchMoved);
    EXPECT_EQ(t.deltaPos.y, 100.0f); // up the device is up the screen
    // Replayed touches are timed by script frames of 1/60 second, not by how fast the test runs.
    EXPECT_NEAR(t.deltaTime, 1.0f / 60.0f, 1e-6f);
    ReplayInputForFrame();
    // Read before AdvanceTouches, since the key changes as soon as its frame is replayed; the
    // ended touch below needs the advance.
    EXPECT_TRUE(host.GetKey(32));
    AdvanceTouches();
    EXPECT_EQ(Only().phase, kTouchEnded);
    EXPECT_FALSE(IsInputReplayFinished());
    ReplayInputForFrame();
    EXPECT_FALSE(host.GetKey(32));
    EXPECT_TRUE(IsInputReplayFinished());
    AdvanceTouches();
    EXPECT_EQ(GetTouchCount(), 0u);
}

TEST_F(InjectionTest, ReplayFromTheCommandLine)
{
    char path[] = "/tmp/velto-input-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // replay opens it.
    std::ofstream(path) << "0 tap 1 10 10\n";
    const char* argv[] = {"velto", "--input", path};
    ParseCommandLine(3, argv);
    EXPECT_TRUE(StartInputReplayFromCommandLine());
    ReplayInputForFrame();
    AdvanceTouches();
    EXPECT_EQ(GetTouchCount(), 1u);

    std::ofstream(path) << "0 tap 1 10\n";
    {
        LogRecorder log;
        // The command line still names the same path and the file is read anew at each start, so
        // rewriting it is enough to change the outcome.
        EXPECT_FALSE(StartInputReplayFromCommandLine());
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("line 1"), std::string::npos);
    }
    unlink(path);
    {
        LogRecorder log;
        EXPECT_FALSE(StartInputReplayFromCommandLine());
    }
    // A folder opens but cannot be read: refused like a missing file, not
    // played as an empty script.
    ASSERT_EQ(mkdir(path, 0700), 0);
    {
        LogRecorder log;
        EXPECT_FALSE(StartInputReplayFromCommandLine());
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("could not be read"), std::string::npos) << log.Messages()[0];
    }
    rmdir(path);
    const char* none[] = {"velto"};
    // Without --input there is nothing to play, which counts as success. It also takes the path
    // back out of the command line for later tests.
    ParseCommandLine(1, none);
    EXPECT_TRUE(StartInputReplayFromCommandLine());
    EXPECT_TRUE(IsInputReplayFinished());
}
} // namespace
