// The platform stand-in: run loop turns, timers and the display link on a
// manual clock, blocks from other threads, notifications and bundle keys.
#include "Platform/uikit/UIKit.h"
#include "core/log/CommandLine.h"
#include "tests/ios/InputTestSupport.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace uikit;

namespace
{
// Each test gets a fresh loop whose time moves through AdvanceClock, so due times are met without
// sleeping. One RunOnce call is one turn of the loop.
class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop.UseManualClock(true);
    }
    RunLoop loop;
};
} // namespace

// A turn runs the blocks that were waiting when it began. The block pushing 3 is posted during the
// first turn, so it is left for the second, and a block that posts itself again cannot keep one
// turn going forever.
TEST_F(RunLoopTest, BlocksRunInPostingOrderAndNestedOnesWaitForTheNextTurn)
{
    std::vector<int> order;
    loop.DispatchAsync([&] {
        order.push_back(1);
        loop.DispatchAsync([&] { order.push_back(3); });
    });
    loop.DispatchAsync([&] { order.push_back(2); });
    EXPECT_TRUE(loop.RunOnce(false));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.RunOnce(false);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, DelayedBlocksAndTimersFireWhenDue)
{
    int delayed = 0, ticks = 0;
    loop.PerformAfterDelay(0.0, [&] { ++delayed; });
    const RunLoop::TimerId timer = loop.AddTimer(0.5, [&] { ++ticks; });
    loop.RunOnce(false);
    EXPECT_EQ(delayed, 1) << "a zero delay runs on the next turn";
    EXPECT_EQ(ticks, 0);
    // The clock now stands exactly at the timer's due time, which is enough for it to fire.
    loop.AdvanceClock(0.5);
    loop.RunOnce(false);
    EXPECT_EQ(ticks, 1);
    // The clock goes from 0.5 to 2.5, past four periods of 0.5, but the missed ones are merged
    // into a single call.
    loop.AdvanceClock(2.0);
    loop.RunOnce(false);
    EXPECT_EQ(ticks, 2) << "a late timer fires once";
    loop.RemoveTimer(timer);
    loop.AdvanceClock(1.0);
    loop.RunOnce(false);
    EXPECT_EQ(ticks, 2);
}

// With an interval of 2 the link fires on every second refresh, so six refreshes give three calls.
// Pausing and invalidating are then each tested with a whole second passing, long enough for a
// live link to fire.
TEST_F(RunLoopTest, DisplayLinkFollowsItsFrameIntervalAndPause)
{
    UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
    int fired = 0;
    CADisplayLink link([&](CADisplayLink&) { ++fired; });
    link.SetFrameInterval(2);
    link.AddToRunLoop(loop);
    for (int i = 0; i < 6; ++i)
    {
        // The extra nanosecond keeps rounding in the summed clock from leaving a turn just short
        // of its refresh.
        loop.AdvanceClock(1.0 / 60.0 + 1e-9);
        loop.RunOnce(false);
    }
    EXPECT_EQ(fired, 3);
    link.SetPaused(true);
    loop.AdvanceClock(1.0);
    loop.RunOnce(false);
    EXPECT_EQ(fired, 3);
    link.SetPaused(false);
    // An interval below 1 is raised to 1.
    link.SetFrameInterval(0);
    EXPECT_EQ(link.GetFrameInterval(), 1);
    // The link is running again with interval 1 here, so its silence afterwards comes from
    // Invalidate and not from the earlier pause.
    link.Invalidate();
    loop.AdvanceClock(1.0);
    loop.RunOnce(false);
    EXPECT_EQ(fired, 3);
}

// The two steps stop just before and just after one refresh: 0.98 of the duration gives no call,
// 1.02 gives one. At 50 Hz the duration is 20 ms, so the turns fall at 19.6 ms and 20.4 ms.
TEST_F(RunLoopTest, DisplayLinkFollowsTheScreensRefreshRate)
{
    // A window's display says its rate; none (0) leaves 60.
    const struct
    {
        double given, used;
    } rates[] = {{144.0, 144.0}, {50.0, 50.0}, {0.0, 60.0}};
    for (const auto& r : rates)
    {
        SCOPED_TRACE(r.given);
        UIScreen::MainScreen().SetRefreshRate(r.given);
        int fired = 0;
        CADisplayLink link([&](CADisplayLink&) { ++fired; });
        // The rate is set before the link is made and added, so the link is checked with the rate
        // it starts under.
        link.AddToRunLoop(loop);
        EXPECT_DOUBLE_EQ(link.GetDuration(), 1.0 / r.used);
        loop.AdvanceClock(0.98 / r.used);
        loop.RunOnce(false);
        EXPECT_EQ(fired, 0);
        loop.AdvanceClock(0.04 / r.used);
        loop.RunOnce(false);
        EXPECT_EQ(fired, 1);
    }
    // The main screen is shared by the tests, and others here count on 60 refreshes a second.
    UIScreen::MainScreen().SetRefreshRate(60.0);
}

TEST_F(RunLoopTest, AnUnpacedDisplayLinkFiresOnEveryTurnWithoutTheClockMoving)
{
    UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
    int fired = 0;
    CADisplayLink link([&](CADisplayLink&) { ++fired; });
    // Unpaced, the link ignores the clock and fires once per turn, so five turns at a standing
    // clock give five calls.
    link.SetPaced(false);
    link.AddToRunLoop(loop);
    for (int i = 0; i < 5; ++i)
        loop.RunOnce(false);
    EXPECT_EQ(fired, 5);
    // Paced again: back on the screen's refresh.
    link.SetPaced(true);
    // The clock has not moved, so a paced link has no refresh due; the step after it brings one.
    loop.RunOnce(false);
    EXPECT_EQ(fired, 5);
    loop.AdvanceClock(1.0 / 60.0 + 1e-9);
    loop.RunOnce(false);
    EXPECT_EQ(fired, 6);
    link.Invalidate();
}

// Other threads post while the main thread turns the loop.
TEST(RunLoop, BlocksFromOtherThreadsAllRun)
{
    RunLoop loop;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                loop.DispatchAsync([&] { ++count; });
        });
    // The main thread is busy inside Run and cannot join the posters, so a further thread does it.
    std::thread stopper([&] {
        for (std::thread& t : threads)
            t.join();
        // Stop is posted as a block after the joins, which puts it behind all 4 x 500 counting
        // blocks. Stopping from this thread directly could end the loop while some of them were
        // still waiting.
        loop.DispatchAsync([&] { loop.Stop(); });
    });
    loop.Run();
    stopper.join();
    EXPECT_EQ(count.load(), 2000);
    EXPECT_TRUE(loop.IsStopped());
}

// The second observer reads "k" with at, which throws when the key is missing, so both posts to
// "A" carry it. After the first observer is removed the other still hears the next post, and the
// "B" observer hears neither.
TEST(NotificationCenter, ObserversHearTheirNameInRegistrationOrder)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    const auto a = center.AddObserver("A", [&](const Notification& n) { heard.push_back("1" + n.name); });
    center.AddObserver("A", [&](const Notification& n) { heard.push_back("2" + n.name + n.userInfo.at("k")); });
    center.AddObserver("B", [&](const Notification&) { heard.push_back("B"); });
    center.Post(Notification{"A", nullptr, {{"k", "v"}}, nullptr});
    center.RemoveObserver(a);
    center.Post(Notification{"A", nullptr, {{"k", "w"}}, nullptr});
    EXPECT_EQ(heard, (std::vector<std::string>{"1A", "2Av", "2Aw"}));
    EXPECT_EQ(center.GetObserverCount("A"), 1u);
}

TEST(Bundle, KeysComeFromTheInfoFile)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velto-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Info.txt") << "# comment\n"
                                       "UILaunchStoryboardName = LaunchScreen-iPhone\n"
                                       "UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, "
                                       "UIInterfaceOrientationLandscapeLeft\n"
                                       "broken line\n";
    // The content is no real image: finding a resource depends on the file being there, not on
    // what it holds.
    std::ofstream(dir / "LaunchImage.png") << "x";
    std::unique_ptr<Bundle> bundle = Bundle::WithPath(dir.string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetInfoString("UILaunchStoryboardName"), "LaunchScreen-iPhone");
    // The value is split at the comma and the space after it is trimmed, giving two clean names.
    EXPECT_EQ(bundle->GetInfoArray("UISupportedInterfaceOrientations"),
              (std::vector<std::string>{"UIInterfaceOrientationPortrait", "UIInterfaceOrientationLandscapeLeft"}));
    // A line without an equals sign defines no key, and it does not stop the rest of the file from
    // loading.
    EXPECT_FALSE(bundle->HasInfoKey("broken line"));
    EXPECT_EQ(bundle->PathForResource("LaunchImage", "png"), (dir / "LaunchImage.png").string());
    EXPECT_EQ(bundle->PathForResource("Missing", "png"), "");
    EXPECT_EQ(bundle->PathForResource("../etc/passwd", ""), "");
    EXPECT_EQ(Bundle::WithPath((dir / "nope").string()), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(Geometry, RotationsInvertAndCompose)
{
    // A rotation followed by its inverse must give the identity. The comparison allows a tiny
    // error because the cosine of M_PI_2 is not exactly zero in floating point.
    const CGAffineTransform r = CGAffineTransformMakeRotation(M_PI_2);
    const CGAffineTransform back = CGAffineTransformConcat(r, CGAffineTransformInvert(r));
    EXPECT_NEAR(back.a, 1.0, 1e-12);
    EXPECT_NEAR(back.b, 0.0, 1e-12);
    EXPECT_NEAR(back.d, 1.0, 1e-12);
    // Versions are compared number by number: as plain text "9.1" would sort after "10.0". A
    // missing part counts as zero, so "8.0" equals "8", while "8.1.2" is above "8.1".
    EXPECT_EQ(CompareVersionStrings("9.1", "10.0"), -1);
    EXPECT_EQ(CompareVersionStrings("8.0", "8"), 0);
    EXPECT_EQ(CompareVersionStrings("8.1.2", "8.1"), 1);
}

// Screen sizes from the command line: a value that is no pixel count (inf,
// 1e30, below one pixel, no number at all) falls back to the default with a
// warning instead of converting to int beyond its range.
TEST(UIScreen, CommandLineSizesOutsideThePixelRangeFallBackWithAWarning)
{
    struct Case
    {
        const char* width;
        const char* height;
        int expectedWidth;
        int expectedHeight;
        size_t warnings;
    };
    // Width and height are judged apart, each bad one falling back and warning by itself: "inf" x
    // "768" gives 750 x 768 and one warning. The range is 1 to 16384 inclusive, a fraction is cut
    // off (640.7 becomes 640), and trailing letters as in "12x" refuse the whole value.
    const Case cases[] = {
        {"1024", "768", 1024, 768, 0},  {"inf", "768", 750, 768, 1},    {"1e30", "inf", 750, 1334, 2},
        {"16384", "1", 16384, 1, 0},    {"16385", "0.5", 750, 1334, 2}, {"nan", "0", 750, 1334, 2},
        {"640.7", "1e9", 640, 1334, 1}, {"abc", "0x", 750, 1334, 2},  {"12x", "960", 750, 960, 1},
    };
    for (const Case& c : cases)
    {
        const char* argv[] = {"velto", "-screenWidth", c.width, "-screenHeight", c.height};
        ParseCommandLine(5, argv);
        // Made anew for each case, so the count covers the warnings of this one configuration.
        iostest::LogRecorder log;
        UIScreen::MainScreen().ConfigureFromCommandLine();
        EXPECT_EQ(UIScreen::MainScreen().GetPixelWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(UIScreen::MainScreen().GetPixelHeight(), c.expectedHeight) << c.height;
        EXPECT_EQ(log.Messages().size(), c.warnings) << c.width << " x " << c.height;
    }
    // Command line and main screen outlast the test, so both are put back for the tests that
    // follow.
    const char* none[] = {"velto"};
    ParseCommandLine(1, none);
    UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
}
