#include "Classes/RunOptions.h"

#include "Runtime/core/math/Random.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string* error)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--window") == 0)
        {
            options.window = true;
            continue;
        }
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool capture = std::strcmp(argv[i], "--capture") == 0;
        const bool every = std::strcmp(argv[i], "--capture-every") == 0;
        const bool fixedFps = std::strcmp(argv[i], "--fixed-fps") == 0;
        const bool audioOut = std::strcmp(argv[i], "--audio-out") == 0;
        if (!frames && !capture && !every && !fixedFps && !audioOut)
            continue;
        if (i + 1 >= argc)
        {
            *error = std::string(argv[i]) + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        if (capture)
        {
            if (*value == '\0')
            {
                *error = "--capture needs a folder";
                return false;
            }
            options.captureFolder = value;
        }
        else if (audioOut)
        {
            if (*value == '\0')
            {
                *error = "--audio-out needs a file";
                return false;
            }
            options.audioOutFile = value;
        }
        else if (!ParsePositive(value, frames     ? options.frameLimit
                                       : every ? options.captureEvery
                                               : options.fixedFps))
        {
            *error = std::string(argv[i - 1]) + " takes a whole number of at least 1, not \"" + value + "\"";
            return false;
        }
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
