// The player's run-length and capture options.
#include "Classes/RunOptions.h"
#include "core/math/Random.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
bool Parse(std::vector<const char*> args, RunOptions& options, std::string& error)
{
    args.insert(args.begin(), "velto");
    return ParseRunOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, &error);
}
} // namespace

TEST(RunOptionsTest, ReadsTheOptionsAndLeavesTheRest)
{
    RunOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--data", "D", "--frames", "240", "-batchmode", "--capture", "frames", "--capture-every", "10",
                       "--fixed-fps", "60", "--window", "--audio-out", "run.wav", "--frame-times", "times.txt"},
                      options, error))
        << error;
    EXPECT_EQ(options.frameLimit, 240);
    EXPECT_TRUE(options.window);
    EXPECT_EQ(options.captureFolder, "frames");
    EXPECT_EQ(options.captureEvery, 10);
    EXPECT_EQ(options.fixedFps, 60);
    EXPECT_EQ(options.audioOutFile, "run.wav");
    EXPECT_EQ(options.frameTimesFile, "times.txt");

    RunOptions defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(defaults.frameLimit, 0);
    EXPECT_TRUE(defaults.captureFolder.empty());
    EXPECT_EQ(defaults.captureEvery, 1);
    EXPECT_EQ(defaults.fixedFps, 0);
    EXPECT_TRUE(defaults.audioOutFile.empty());
    EXPECT_FALSE(defaults.window);
}

TEST(RunOptionsTest, BadValuesAreRefusedWithTheirReason)
{
    const std::vector<std::vector<const char*>> cases = {
        {"--frames"}, {"--frames", "0"}, {"--frames", "-3"}, {"--frames", "12x"},
        {"--frames", ""}, {"--capture-every", "0"}, {"--capture", ""}, {"--frames", "99999999999"},
        {"--fixed-fps", "0"}, {"--fixed-fps", "2.5"}, {"--audio-out"}, {"--audio-out", ""},
        {"--frame-times"}, {"--frame-times", ""},
    };
    for (const auto& c : cases)
    {
        RunOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c, options, error)) << c[0];
        EXPECT_FALSE(error.empty());
    }
}

// Every argument is an option someone reads, or one of its values: the
// engine's options (any case) take every value up to the next option.
TEST(RunOptionsTest, OnlyKnownOptionsAndTheirValuesPass)
{
    const std::vector<std::vector<const char*>> accepted = {
        {"--bundle", "B", "--input", "touches.txt", "--verbose"},
        {"-BATCHMODE", "-stackTraceLogType", "Full", "-screenScale", "2", "-no-extensions"},
        {"-systemVersion", "9.1", "-deviceIdiom", "pad", "-documentsPath", "docs", "-fmoddebuglevel", "3"},
        // Out of the screen's range is the screen's warning, not a refusal.
        {"-systemVersion", "7.0", "-screenWidth", "99999", "-screenHeight", "640.5", "-screenDPI", "inf"},
        {"-systemVersion", "10.0.2", "-deviceIdiom", "phone"},
    };
    for (const auto& c : accepted)
    {
        RunOptions options;
        std::string error;
        EXPECT_TRUE(Parse(c, options, error)) << c[0] << ": " << error;
    }
    RunOptions verbose;
    std::string error;
    ASSERT_TRUE(Parse({"--verbose"}, verbose, error));
    EXPECT_TRUE(verbose.verbose);

    struct Refused
    {
        std::vector<const char*> args;
        const char* error;
    };
    const std::vector<Refused> refused = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--frames", "3", "-batchmod"}, "unknown option -batchmod"},
        {{"--VERBOSE"}, "unknown option --VERBOSE"},
        {{"--window", "extra"}, "unexpected argument \"extra\""},
        {{"--frames", "3", "4"}, "unexpected argument \"4\""},
        // An option that takes a value, given none (last, or before the next
        // option), and values the engine would otherwise drop without a word.
        {{"--data"}, "--data needs a value"},
        {{"--input", "--window"}, "--input needs a value"},
        {{"-screenWidth"}, "-screenWidth needs a value"},
        {{"-screenWidth", "-batchmode"}, "-screenWidth needs a value"},
        {{"-screenWidth", "abc"}, "-screenWidth takes a number, not \"abc\""},
        {{"-SCREENSCALE", "nan"}, "-SCREENSCALE takes a number, not \"nan\""},
        {{"-screenDPI", "326dpi"}, "-screenDPI takes a number, not \"326dpi\""},
        {{"-systemVersion", "abc"}, "-systemVersion takes a version such as 9.1, not \"abc\""},
        {{"-systemVersion", "9..1"}, "-systemVersion takes a version such as 9.1, not \"9..1\""},
        {{"-systemVersion", "99999999999999999999"},
         "-systemVersion takes a version such as 9.1, not \"99999999999999999999\""},
        {{"-systemVersion", "6.1"}, "-systemVersion 6.1 is older than 7.0, the oldest system the player runs on"},
        {{"-deviceIdiom", "watch"}, "-deviceIdiom takes phone or pad, not \"watch\""},
    };
    for (const Refused& c : refused)
    {
        RunOptions options;
        std::string reason;
        EXPECT_FALSE(Parse(c.args, options, reason)) << c.error;
        EXPECT_EQ(reason, c.error);
    }
}

// The fixed clock moves by whole frames only, from 0, and leaves the wall
// clock's source once it is installed.
TEST(RunOptionsTest, AFixedFrameRateDrivesTheEngineClockByFrames)
{
    RunOptions options;
    options.fixedFps = 50;
    InstallRunClock(options);
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    EXPECT_EQ(GetTimeSinceStartup(), 0.0) << "reading does not move it";
    for (int i = 0; i < 5; ++i)
        AdvanceRunClock();
    EXPECT_NEAR(GetTimeSinceStartup(), 0.1, 1e-12);
    SetTimeSinceStartupSourceForTests(nullptr);
    PreloadOperationQueue::SetLoadsCompleteInTheirFrame(false);
}

// With a fixed frame rate the random numbers start from the run's seed, so
// two runs draw the same; without one they are left as they are.
TEST(RunOptionsTest, AFixedFrameRateStartsTheRandomNumbersFromOneSeed)
{
    RunOptions options;
    options.fixedFps = 60;
    InstallRunClock(options);
    const uint32_t first = RandomNext(*GetGlobalRandom());
    RandomNext(*GetGlobalRandom());
    InstallRunClock(options);
    EXPECT_EQ(RandomNext(*GetGlobalRandom()), first);
    SetTimeSinceStartupSourceForTests(nullptr);

    InstallRunClock(RunOptions());
    EXPECT_NE(RandomNext(*GetGlobalRandom()), first) << "a run on the wall clock keeps its own numbers";
    PreloadOperationQueue::SetLoadsCompleteInTheirFrame(false);
}
