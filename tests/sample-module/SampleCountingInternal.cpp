#include "tests/sample-module/SampleCountingInternal.h"

namespace sample_internal
{
namespace
{
int gSteps = 0;
int gLastClockFrame = -1;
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
} // namespace sample_internal
