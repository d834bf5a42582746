#include "Classes/RunOptions.h"

#include "Runtime/core/math/Random.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
bool ParsePositive(const char* text, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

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

bool ReadValue(const char* option, const char* value, RunOptions& options, std::string* error)
{
    if (std::strcmp(option, "--capture") == 0 || std::strcmp(option, "--audio-out") == 0)
    {
        const bool capture = option[2] == 'c';
        if (*value == '\0')
        {
            *error = capture ? "--capture needs a folder" : "--audio-out needs a file";
            return false;
        }
        (capture ? options.captureFolder : options.audioOutFile) = value;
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

bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string* error)
{
    static const char* const kValueOptions[] = {"--frames", "--capture", "--capture-every", "--fixed-fps",
                                                "--audio-out"};
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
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
        if (known->takesValues)
            while (i + 1 < argc && argv[i + 1][0] != '-')
                ++i;
    }
    return true;
}

void InstallRunClock(const RunOptions& options)
{
    if (options.fixedFps <= 0)
        return;
    gRunClockNow = 0.0;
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
    gRunClockNow += gRunClockStep;
}
