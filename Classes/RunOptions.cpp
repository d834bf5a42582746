/*
 * Turns the command line into the options of a run and, when asked, gives that run a fixed clock
 * and a log of what its frames cost. ParseRunOptions walks the arguments once: its own options are
 * stored, those with other readers are looked up in two tables and stepped over, and the first bad
 * one ends the walk with a message. InstallRunClock swaps the engine's time source for a counter
 * that AdvanceRunClock moves. BeginFrameTime and EndFrameTime bracket a frame and do nothing while
 * no log is open. Options, clock and log are process-wide and take no locks.
 */
#include "Classes/RunOptions.h"

#include "Platform/uikit/Foundation.h"
#include "core/math/Random.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace
{
// Writes out only on success, so a refused value leaves the option as it was. "30" gives 30;
// "30x", "1.5", "0" and an empty text are refused.
bool ParsePositive(const char* text, int& out)
{
    // strtol reports overflow through errno and does not clear it on success; an error left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The upper bound also keeps the cast to int below from losing anything where long is wider.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The fixed clock's time and what one frame adds to it, both in seconds.
double gRunClockNow = 0.0;
double gRunClockStep = 0.0;

double RunClockNow()
{
    return gRunClockNow;
}
} // namespace

RunOptions& GetRunOptions()
{
    static RunOptions s_Options;
    return s_Options;
}

namespace
{
// The options that others read from the command line: the shell's folders
// and input script, and the engine's own (single dash, any case). Those that
// take values take every argument up to the next option.
struct KnownOption
{
    const char* name;
    bool takesValues;
};
constexpr KnownOption kShellOptions[] = {
    {"--bundle", true}, {"--data", true}, {"--input", true}, {"--help", false}, {"-h", false},
};
constexpr KnownOption kEngineOptions[] = {
    {"-batchmode", false},        {"-automated", false},     {"-runUnitTests", false},
    {"-stackTraceLogType", true}, {"-fmoddebuglevel", true}, {"-fmodprofiler", false},
    {"-no-extensions", false},    {"-force-clamped", false}, {"-force-desktop-glcontext", false},
    {"-force-metal", false},
    {"-screenWidth", true},       {"-screenHeight", true},   {"-screenScale", true},
    {"-screenDPI", true},         {"-systemVersion", true},  {"-deviceIdiom", true},
    {"-bundlePath", true},        {"-cachesPath", true},     {"-documentsPath", true},
    {"-libraryPath", true},
};

// The shell's names must match exactly, the engine's in any case: "-BATCHMODE" is found, "--Help"
// is not. Null means the argument is in neither table.
const KnownOption* FindKnownOption(const char* argument)
{
    for (const KnownOption& option : kShellOptions)
        if (std::strcmp(argument, option.name) == 0)
            return &option;
    for (const KnownOption& option : kEngineOptions)
        if (strcasecmp(argument, option.name) == 0)
            return &option;
    return nullptr;
}

// A version as the device reports it: one to four parts of at most six
// digits ("9.1", "10.0.2").
bool IsVersionText(const char* text)
{
    // For "9.1" the dot closes part one and the terminating zero closes part two, which returns
    // true. "9..1" and "9." fail because a part ends with no digits.
    int parts = 0, digits = 0;
    for (const char* c = text;; ++c)
    {
        // A seventh digit fails this test and falls through to the next one, which refuses it as
        // neither a dot nor the end.
        if (*c >= '0' && *c <= '9' && ++digits <= 6)
            continue;
        if ((*c != '.' && *c != '\0') || digits == 0 || digits > 6 || ++parts > 4)
            return false;
        if (*c == '\0')
            return true;
        digits = 0;
    }
}

// The oldest system the player renders on: below it no device the shell
// selects can draw the engine's shaders.
constexpr const char* kOldestSystemVersion = "7.0";

// The first value of an engine option that takes one, checked where its
// reader would otherwise fall back without a word: empty when it is fine.
std::string CheckEngineValue(const char* option, const char* value)
{
    const std::string quoted = std::string(" not \"") + value + "\"";
    if (strcasecmp(option, "-systemVersion") == 0)
    {
        // The shape is checked first, so the comparison below gets nothing but well-formed
        // versions.
        if (!IsVersionText(value))
            return std::string(option) + " takes a version such as 9.1," + quoted;
        if (uikit::CompareVersionStrings(value, kOldestSystemVersion) < 0)
            return std::string(option) + " " + value + " is older than " + kOldestSystemVersion +
                   ", the oldest system the player runs on";
        return {};
    }
    if (strcasecmp(option, "-deviceIdiom") == 0)
        return std::strcmp(value, "phone") == 0 || std::strcmp(value, "pad") == 0
                   ? std::string()
                   : std::string(option) + " takes phone or pad," + quoted;
    for (const char* screen : {"-screenWidth", "-screenHeight", "-screenScale", "-screenDPI"})
    {
        if (strcasecmp(option, screen) != 0)
            continue;
        // The range is the screen's to check (it warns and keeps its default).
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        // The whole text must be used up: "640px" stops at the p. strtod also reads "nan", which
        // is refused here because it compares false with both ends of a range.
        if (end == value || *end != '\0' || std::isnan(number))
            return std::string(option) + " takes a number," + quoted;
    }
    return {};
}

// Stores the value of one option from kValueOptions. Text options are matched first; of the rest,
// whatever is not --frames or --capture-every lands in fixedFps, so a new option needs its own
// case here besides its place in that list.
bool ReadValue(const char* option, const char* value, RunOptions& options, std::string* error)
{
    struct TextOption
    {
        const char* name;
        // The member to set, so that one loop serves the three string options.
        std::string RunOptions::*target;
        const char* needs;
    };
    static constexpr TextOption kTextOptions[] = {
        {"--capture", &RunOptions::captureFolder, "a folder"},
        {"--audio-out", &RunOptions::audioOutFile, "a file"},
        {"--frame-times", &RunOptions::frameTimesFile, "a file"},
    };
    for (const TextOption& text : kTextOptions)
    {
        if (std::strcmp(option, text.name) != 0)
            continue;
        if (*value == '\0')
        {
            *error = std::string(text.name) + " needs " + text.needs;
            return false;
        }
        options.*text.target = value;
        return true;
    }
    int& target = std::strcmp(option, "--frames") == 0          ? options.frameLimit
                  : std::strcmp(option, "--capture-every") == 0 ? options.captureEvery
                                                                : options.fixedFps;
    if (ParsePositive(value, target))
        return true;
    *error = std::string(option) + " takes a whole number of at least 1, not \"" + value + "\"";
    return false;
}
} // namespace

// Stops at the first error. Options stored before it keep their new values, so after false the
// result is a partly filled set.
bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string* error)
{
    static const char* const kValueOptions[] = {"--frames",    "--capture",   "--capture-every",
                                                "--fixed-fps", "--audio-out", "--frame-times"};
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        // Both are flags without a value; the third character, 'w' or 'v', tells them apart below.
        if (std::strcmp(argument, "--window") == 0 || std::strcmp(argument, "--verbose") == 0)
        {
            (argument[2] == 'w' ? options.window : options.verbose) = true;
            continue;
        }
        bool ours = false;
        for (const char* name : kValueOptions)
            ours = ours || std::strcmp(argument, name) == 0;
        if (ours)
        {
            if (i + 1 >= argc)
            {
                *error = std::string(argument) + " needs a value";
                return false;
            }
            // The next argument is the value whatever it starts with. Stepping i past it keeps the
            // loop from reading it as an option.
            if (!ReadValue(argument, argv[++i], options, error))
                return false;
            continue;
        }
        const KnownOption* known = argument[0] == '-' ? FindKnownOption(argument) : nullptr;
        if (known == nullptr)
        {
            *error = argument[0] == '-' ? std::string("unknown option ") + argument
                                        : std::string("unexpected argument \"") + argument + "\"";
            return false;
        }
        if (!known->takesValues)
            continue;
        // For these options a leading dash starts the next option, so "-screenWidth -batchmode"
        // lacks its value, and a negative number cannot be passed.
        if (i + 1 >= argc || argv[i + 1][0] == '-')
        {
            *error = std::string(argument) + " needs a value";
            return false;
        }
        if (std::string bad = CheckEngineValue(argument, argv[i + 1]); !bad.empty())
        {
            *error = std::move(bad);
            return false;
        }
        // The first value was checked above, the others are passed over unread. With "--input a b
        // --verbose" i ends on b and the loop goes on at --verbose.
        while (i + 1 < argc && argv[i + 1][0] != '-')
            ++i;
    }
    return true;
}

void InstallRunClock(const RunOptions& options)
{
    // Without a fixed rate the engine keeps its own clock, seed and loading.
    if (options.fixedFps <= 0)
        return;
    gRunClockNow = 0.0;
    // 50 frames a second give a step of 0.02, so the third AdvanceRunClock brings the clock to
    // 0.06.
    gRunClockStep = 1.0 / options.fixedFps;
    SetTimeSinceStartupSourceForTests(&RunClockNow);
    // Scripts' random numbers start from one seed too (not the start time):
    // the run plays the same every time.
    InitRandomState(*GetGlobalRandom(), kFixedRunRandomSeed);
    // And a load takes the same frames however fast the machine reads.
    PreloadOperationQueue::SetLoadsCompleteInTheirFrame(true);
}

void AdvanceRunClock()
{
    // The step is 0 until InstallRunClock sets it, so in a run without a fixed rate this changes
    // nothing.
    gRunClockNow += gRunClockStep;
}

namespace
{
// The three times are the readings taken when the current frame began, in milliseconds;
// EndFrameTime subtracts them from new ones.
struct FrameTimeLog
{
    FILE* file = nullptr;
    uint64_t frame = 0;
    double wall = 0.0, process = 0.0, thread = 0.0;
};

FrameTimeLog& TheFrameTimeLog()
{
    static FrameTimeLog s_Log;
    return s_Log;
}

// Seconds and nanoseconds joined as milliseconds: 2 s and 500000000 ns give 2500.
double ClockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}
} // namespace

bool OpenFrameTimes(const std::string& path)
{
    FrameTimeLog& log = TheFrameTimeLog();
    log.file = std::fopen(path.c_str(), "w");
    if (log.file == nullptr)
        return false;
    std::fputs("frame wall_ms process_cpu_ms main_cpu_ms\n", log.file);
    // atexit takes a function without arguments, so the lambda captures nothing and finds the log
    // through its accessor. It is registered after the open has succeeded, so a run without a log
    // gets no handler.
    std::atexit([] { std::fclose(TheFrameTimeLog().file); });
    return true;
}

void BeginFrameTime()
{
    FrameTimeLog& log = TheFrameTimeLog();
    if (log.file == nullptr)
        return;
    log.wall = ClockMs(CLOCK_MONOTONIC);
    log.process = ClockMs(CLOCK_PROCESS_CPUTIME_ID);
    log.thread = ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

void EndFrameTime()
{
    FrameTimeLog& log = TheFrameTimeLog();
    if (log.file == nullptr)
        return;
    // The count is raised before it is printed, so the first line is frame 1. The clocks are read
    // while the arguments are built, which leaves the cost of writing the line out of the frame's
    // figures.
    std::fprintf(log.file, "%llu %.3f %.3f %.3f\n", static_cast<unsigned long long>(++log.frame),
                 ClockMs(CLOCK_MONOTONIC) - log.wall, ClockMs(CLOCK_PROCESS_CPUTIME_ID) - log.process,
                 ClockMs(CLOCK_THREAD_CPUTIME_ID) - log.thread);
}
