/*
 * Feeds the time manager seconds from one static variable shared by all clocks: constructing
 * another resets it to zero, and destroying either removes the source.
 */
#include "tools/playworld/ManualClock.h"

#include "Runtime/player/TimeManager.h"

namespace playworld
{
namespace
{
double gNow = 0.0;
double Now()
{
    return gNow;
}
} // namespace

ManualClock::ManualClock()
{
    gNow = 0.0;
    SetTimeSinceStartupSourceForTests(&Now);
}

ManualClock::~ManualClock()
{
    SetTimeSinceStartupSourceForTests(nullptr);
}

void ManualClock::Set(double seconds)
{
    gNow = seconds;
}

void ManualClock::Advance(double seconds)
{
    gNow += seconds;
}
} // namespace playworld
