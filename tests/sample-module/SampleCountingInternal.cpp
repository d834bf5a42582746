/*
 * Holds the module's counts and its list of raw counter pointers in file-level variables, which
 * nothing here locks or owns.
 */
#include "tests/sample-module/SampleCountingInternal.h"

#include "core/log/Assert.h"
#include "tests/sample-module/SampleModule.h"

#include <algorithm>
#include <vector>

namespace sample_internal
{
namespace
{
int gSteps = 0;
int gLastClockFrame = -1;
std::vector<SampleFrameCounter*> gCounters;
} // namespace

void CountStep(int clockFrame)
{
    ++gSteps;
    gLastClockFrame = clockFrame;
}

int Steps()
{
    return gSteps;
}

int LastClockFrame()
{
    return gLastClockFrame;
}

void AddCounter(SampleFrameCounter* counter)
{
    // A counter listed twice would gain two increments a step, and one RemoveCounter would leave a
    // stale pointer behind.
    VELTO_ASSERT(std::find(gCounters.begin(), gCounters.end(), counter) == gCounters.end());
    gCounters.push_back(counter);
}

void RemoveCounter(SampleFrameCounter* counter)
{
    auto at = std::find(gCounters.begin(), gCounters.end(), counter);
    VELTO_ASSERT(at != gCounters.end());
    // Erasing end() is undefined, so the counter must be listed.
    gCounters.erase(at);
}

void AdvanceCounters()
{
    for (SampleFrameCounter* counter : gCounters)
        counter->AddFrame();
}

int CounterCount()
{
    return static_cast<int>(gCounters.size());
}
} // namespace sample_internal
