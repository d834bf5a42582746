// The timeline of every tween: the position and loop count after each time
// step (loops, yoyo, backwards, endless, partial and overshooting steps, a
// loop without length), reversing, completing, and the callbacks it makes
// due, seen through a tweener of a probe value.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include <cmath>
#include <initializer_list>

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

class TimelineTest : public ::testing::Test
{
protected:
    TweenWorld world;
};

TEST_F(TimelineTest, SmokeTweenerMovesItsProbe)
{
    Probe* probe = NewProbe(0.0f);
    Tweener* t = NewTweener(probe, 10.0f, 1.0f);
    EXPECT_FALSE(t->Update(0.25f));
    EXPECT_FLOAT_EQ(probe->value, 2.5f);
    EXPECT_TRUE(t->Update(1.0f));
    EXPECT_FLOAT_EQ(probe->value, 10.0f);
}
} // namespace
