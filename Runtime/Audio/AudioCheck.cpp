/*
 * Reports failed sound system calls, calls off the main thread and endless loops to the error log.
 * A failed sound system call only yields false, while the other two checks end the process. The
 * loop check subtracts its caller's start time from LoopGuardClock, so that start must be read
 * from the same clock.
 */
#include "Runtime/Audio/internal/AudioCheck.h"

#include "core/base/CurrentThread.h"
#include "core/log/LogAssert.h"
#include "core/threads/TimeBase.h"
#include "core/utility/StringUtility.h"

#include <atomic>
#include <cstdlib>

namespace audio
{
namespace
{
std::atomic<LoopGuardClockSource> gLoopClock{nullptr};

constexpr double kStuckLoopSeconds = 15.0;
} // namespace

const char* FMODErrorText(FMOD_RESULT result)
{
    // The unsigned cast turns a negative code into a large value, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(result) >= static_cast<unsigned>(FMOD_RESULT_COUNT))
        return "Unknown error.";
    return FMOD_ErrorString(result);
}

bool CheckFMODResult(FMOD_RESULT result, const char* file, int line, const char* call)
{
    if (result == FMOD_OK)
        return true;
    const EngineString message =
        FormatString("%s(%d) : Error executing %s (%s)", file, line, call, FMODErrorText(result));
    WriteLogEntry(message.c_str(), 0, "", line, kLogModeError, 0, 0, 0);
    return false;
}

void AssertIsMainThread(const char* signature)
{
    if (IsMainThread())
        return;
    const EngineString message = FormatString("Function %s may only be called from main thread!", signature);
    WriteLogEntry(message.c_str(), 0, "", 0, kLogModeError, 0, 0, 0);
    std::abort();
}

double LoopGuardClock()
{
    // A source set for tests replaces the monotonic clock, and null brings the real one back. The
    // acquire load pairs with the release store in SetLoopGuardClockForTests.
    if (LoopGuardClockSource source = gLoopClock.load(std::memory_order_acquire))
        return source();
    return static_cast<double>(TicksToNanoseconds(GetMonotonicTicks())) * 1e-9;
}

void SetLoopGuardClockForTests(LoopGuardClockSource source)
{
    gLoopClock.store(source, std::memory_order_release);
}

void CheckStuckInLoop(double start, const char* file, int line)
{
    if (LoopGuardClock() - start <= kStuckLoopSeconds)
        return;
    ConsoleProblemPrintf("Stuck in loop at %s line %d\n", file, line);
    const EngineString message = FormatString("Stuck in loop at %s line %d", file, line);
    WriteLogEntry(message.c_str(), 0, "", line, kLogModeError, 0, 0, 0);
    std::exit(1);
}
} // namespace audio
