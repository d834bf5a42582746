// What the web request's base computes itself: the time left of a transfer
// and the size a streamed file announces.
#include "Runtime/online/WWW.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(WWWBase, TimeLeftFollowsTheSpeedSoFar)
{
    struct Case
    {
        int32_t received, expected;
        double start, now, seconds;
    };
    const Case cases[] = {
        {100, 300, 10.0, 12.0, 4.0}, // 50 bytes/s, 200 to go
        {300, 300, 10.0, 12.0, 0.0}, // nothing remains
        {400, 300, 10.0, 12.0, 0.0}, // more than expected counts as nothing left
        {10, 20, 10.0, 10.0, 0.1},   // elapsed at least 0.1 s
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WWW::EstimateTimeLeft(c.received, c.expected, c.start, c.now), c.seconds)
            << c.received << "/" << c.expected;
    EXPECT_TRUE(std::isinf(WWW::EstimateTimeLeft(0, 100, 0.0, 1.0))) << "nothing received yet";
    EXPECT_TRUE(std::isnan(WWW::EstimateTimeLeft(0, 0, 0.0, 1.0))) << "nothing received and nothing to come";
}
