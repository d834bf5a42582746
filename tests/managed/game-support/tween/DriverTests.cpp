// The driver in a playing world: the player loop's fixed-update, update and
// late-update messages each advance the tweens of their kind by that
// message's delta, and the real-time routine advances the time-scale-
// independent ones by real time, also while the game is paused, with one
// routine however many such tweens are added, ending when the list empties.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include "Runtime/player/TimeManager.h"

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock's first frames are its own.
        for (int i = 0; i < 4; ++i)
            world.Frame(0.02);
        ASSERT_FLOAT_EQ(world.Time().GetDeltaTime(), 0.02f);
        Journal().clear();
    }

    static Tweener* Add(const char* label, TweenUpdateKind kind, float duration = 100.0f)
    {
        Tweener* t = NewTweener(NewProbe(), 1.0f, duration,
                                NewParameters()->SetUpdateKind(kind)->SetOnUpdate(NoteCallback(label)));
        TweenEngine::Add(t);
        return t;
    }

    TweenWorld world;
};

TEST_F(DriverTest, EachEngineUpdateAdvancesTheTweensOfItsKindByItsOwnDelta)
{
    Tweener* update = Add("update", TweenUpdateKind::Update);
    Tweener* late = Add("late", TweenUpdateKind::LateUpdate);
    Tweener* fixed = Add("fixed", TweenUpdateKind::FixedUpdate);
    double frameTime = 0.0;
    int fixedSteps = 0;
    for (int frame = 0; frame < 5; ++frame)
    {
        Journal().clear();
        world.Frame(0.02);
        frameTime += world.Time().GetDeltaTime();
        // Fixed steps come first, then the update, then the late update.
        ASSERT_GE(Journal().size(), 2u);
        const size_t fixedHere = Journal().size() - 2;
        for (size_t i = 0; i < fixedHere; ++i)
            EXPECT_EQ(Journal()[i], "fixed");
        EXPECT_EQ(Journal()[fixedHere], "update");
        EXPECT_EQ(Journal()[fixedHere + 1], "late");
        fixedSteps += static_cast<int>(fixedHere);
    }
    EXPECT_GT(fixedSteps, 0);
    EXPECT_NEAR(update->fullElapsed, frameTime, 1e-5);
    EXPECT_NEAR(late->fullElapsed, frameTime, 1e-5);
    EXPECT_NEAR(fixed->fullElapsed, fixedSteps * world.Time().GetFixedDeltaTime(), 1e-5);
}

TEST_F(DriverTest, RealTimeTweensRunWhileTheGameIsPausedOnOneRoutine)
{
    world.Time().SetTimeScale(0.0f);
    Tweener* game = Add("game", TweenUpdateKind::Update);
    Tweener* first = Add("real", TweenUpdateKind::TimeScaleIndependent);
    EXPECT_TRUE(TweenEngine::driver->realtimeLoopRunning);
    EXPECT_FLOAT_EQ(first->fullElapsed, 0.0f) << "the routine's first step, inside Add, has no time";
    for (int frame = 0; frame < 3; ++frame)
        world.Frame(0.05);
    Tweener* second = Add("real", TweenUpdateKind::TimeScaleIndependent);
    for (int frame = 0; frame < 2; ++frame)
        world.Frame(0.05);
    EXPECT_FLOAT_EQ(game->fullElapsed, 0.0f);
    EXPECT_NEAR(first->fullElapsed, 5 * 0.05, 1e-4);
    EXPECT_NEAR(second->fullElapsed, 2 * 0.05, 1e-4) << "one routine: one real-time update a frame";
}

TEST_F(DriverTest, TheRoutineEndsWhenTheListEmptiesAndALaterRealTimeTweenStartsAnother)
{
    Tweener* brief = Add("brief", TweenUpdateKind::TimeScaleIndependent, 0.05f);
    TweenEngine* driver = TweenEngine::driver;
    for (int frame = 0; frame < 3; ++frame)
        world.Frame(0.05);
    EXPECT_EQ(brief->state, TweenState::Killed);
    EXPECT_EQ(TweenEngine::RunningCount(), 0);
    EXPECT_FALSE(driver->get_enabled());
    EXPECT_FALSE(driver->realtimeLoopRunning);

    Tweener* next = Add("next", TweenUpdateKind::TimeScaleIndependent);
    EXPECT_TRUE(driver->get_enabled());
    EXPECT_TRUE(driver->realtimeLoopRunning);
    world.Frame(0.05);
    EXPECT_NEAR(next->fullElapsed, 0.05, 1e-4);
}
} // namespace
