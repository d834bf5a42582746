/*
 * Drives a TimeManager from a clock moved by hand and checks its frame time, fixed steps, scaling,
 * limits and stored settings. Each test owns a Clocks object, which creates and resets a fresh
 * manager. Its Frame method advances the clock, calls Update and then drains the fixed steps, in
 * that order. The first frames after a reset follow rules of their own, so several tests spend one
 * or two of them before measuring.
 */
#include <gtest/gtest.h>
#include <limits>

#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

using player_test::ManualClock;

namespace
{
struct Clocks
{
    // As a member it is constructed before the constructor body runs, so the resets there already
    // see the manual clock.
    ManualClock clock;
    TimeManager* time;
    Clocks()
    {
        objects_test::EnsureObjectModel();
        time = NewObject<TimeManager>();
        time->Reset();
        time->ResetTime(true);
    }
    ~Clocks() { DestroySingleObject(time); }
    // One frame after dt real seconds; returns the fixed steps it runs.
    int Frame(double dt)
    {
        clock.Advance(dt);
        time->Update();
        int steps = 0;
        // StepFixedTime returns true once for each step due. The final false call matters too,
        // since it switches readers back to the frame clock.
        while (time->StepFixedTime())
            ++steps;
        return steps;
    }
};
} // namespace

TEST(TimeManager, FirstFramesAfterResetAndPause)
{
    Clocks c;
    // The first frame only counts; the fixed clock still takes one step.
    EXPECT_EQ(c.Frame(5.0), 1);
    EXPECT_EQ(c.time->GetFrameCount(), 1);
    EXPECT_DOUBLE_EQ(c.time->GetCurTime(), 0.0);
    EXPECT_DOUBLE_EQ(c.time->GetRealtime(), 5.0);
    // The first counted frame advances 0.02 s whatever the real time.
    c.Frame(1.0);
    EXPECT_NEAR(c.time->GetFrameTime(), 0.02, 1e-7);
    // Then the clock follows real time at scale 1.
    c.Frame(0.01);
    EXPECT_NEAR(c.time->GetFrameTime(), 0.03, 1e-7);
    EXPECT_NEAR(c.time->GetDeltaTime(), 0.01, 1e-6);

    c.time->SetTimeScale(2.0f);
    c.time->DidChangePauseState();
    c.Frame(3.0);
    // The 3 real seconds are ignored after the pause change: the frame advances the fixed 0.02 s
    // times scale 2, which is 0.04.
    EXPECT_NEAR(c.time->GetFrameTime(), 0.03 + 0.04, 1e-6);
}

TEST(TimeManager, HitchIsCappedAndFixedStepsCarryTheRemainder)
{
    Clocks c;
    c.Frame(0.0);
    c.Frame(0.02);
    const double before = c.time->GetFrameTime();
    const double fixedBefore = c.time->GetFixedTime();
    const int steps = c.Frame(2.0);
    EXPECT_NEAR(c.time->GetFrameTime() - before, 0.33333334, 1e-6);
    // The cap of about 0.333 s holds some 16.7 steps of 0.02, hence at least 16. The 1e-9 keeps a
    // quotient just under a whole number from being cut down by one.
    EXPECT_EQ(steps, static_cast<int>((c.time->GetFrameTime() - fixedBefore) / 0.02 + 1e-9));
    EXPECT_GE(steps, 16);
    EXPECT_LE(c.time->GetFixedTime(), c.time->GetFrameTime());
    // Together with the line above: the fixed clock is never ahead of the frame clock and lags it
    // by less than one step.
    EXPECT_GT(c.time->GetFixedTime() + 0.02, c.time->GetFrameTime());
    // The debt is not kept: the next short frame is short.
    c.Frame(0.01);
    EXPECT_NEAR(c.time->GetDeltaTime(), 0.01, 1e-5);
}

TEST(TimeManager, TimeScaleZeroAndTinyFrames)
{
    Clocks c;
    c.Frame(0.0);
    c.Frame(0.02);
    c.time->SetTimeScale(0.0f);
    const double at = c.time->GetFrameTime();
    EXPECT_EQ(c.Frame(0.5), 0);
    EXPECT_DOUBLE_EQ(c.time->GetFrameTime(), at);
    EXPECT_EQ(c.time->GetDeltaTime(), 0.0f);
    // With a delta of 0 the inverse is reported as 1, not as a division by zero.
    EXPECT_EQ(c.time->GetInvDeltaTime(), 1.0f);

    c.time->SetTimeScale(1.0f);
    c.Frame(0.0);
    const double t = c.time->GetFrameTime();
    c.Frame(0.000001);
    // A frame of one microsecond is raised to a minimum advance of 0.00001 s.
    EXPECT_NEAR(c.time->GetFrameTime() - t, 0.00001, 1e-9);
}

TEST(TimeManager, InsideAFixedStepReadersSeeTheFixedClock)
{
    Clocks c;
    c.Frame(0.0);
    // Frame is written out by hand here because it would drain all the steps, leaving no chance to
    // look inside one.
    c.clock.Advance(0.05);
    c.time->Update();
    ASSERT_TRUE(c.time->StepFixedTime());
    EXPECT_TRUE(c.time->IsInsideFixedStep());
    EXPECT_DOUBLE_EQ(c.time->GetCurTime(), c.time->GetFixedTime());
    EXPECT_FLOAT_EQ(c.time->GetDeltaTime(), 0.02f);
    while (c.time->StepFixedTime())
    {
    }
    EXPECT_FALSE(c.time->IsInsideFixedStep());
    EXPECT_DOUBLE_EQ(c.time->GetCurTime(), c.time->GetFrameTime());
}

TEST(TimeManager, LevelLoadOffsetAndRealtime)
{
    Clocks c;
    c.Frame(0.0);
    c.Frame(0.5);
    c.Frame(0.1);
    c.time->ResetAfterLevelLoad();
    EXPECT_NEAR(c.time->GetTimeSinceLevelLoad(), 0.0, 1e-9);
    c.Frame(1.0); // first frame after the load only counts
    c.Frame(1.0); // then a fixed 0.02 s
    EXPECT_NEAR(c.time->GetTimeSinceLevelLoad(), 0.02, 1e-6);
    // Real time keeps the full sum, 0 + 0.5 + 0.1 + 1 + 1 = 2.6, while the time since the load
    // advanced by only 0.02.
    EXPECT_NEAR(c.time->GetRealtimeSinceStartup(), 2.6, 1e-9);
}

TEST(TimeManager, ConsistencyClampsAndSettingsRoundTrip)
{
    Clocks c;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN or huge time scale owes a frame fixed steps without end.
    const struct
    {
        // Three inputs, then the three values expected after CheckConsistency. In the third row a
        // maximum of 0.01 lies below the fixed step of 0.05 and is raised to it; a scale of -4
        // becomes 0 and 1e30 becomes 100.
        float fixed, maximum, scale, wantFixed, wantMaximum, wantScale;
    } cases[] = {{0.0f, 0.3f, 1.0f, 0.0001f, 0.3f, 1.0f},    {50.0f, 100.0f, 2.0f, 10.0f, 100.0f, 2.0f},
                 {0.05f, 0.01f, 0.5f, 0.05f, 0.05f, 0.5f},   {nan, 0.3f, nan, 0.0001f, 0.3f, 1.0f},
                 {0.02f, 0.3f, 1e30f, 0.02f, 0.3f, 100.0f}, {0.02f, 0.3f, -4.0f, 0.02f, 0.3f, 0.0f}};
    for (const auto& k : cases)
    {
        c.time->SetFixedDeltaTime(k.fixed);
        c.time->SetMaximumAllowedTimestep(k.maximum);
        c.time->SetTimeScale(k.scale);
        c.time->CheckConsistency();
        EXPECT_FLOAT_EQ(c.time->GetFixedDeltaTime(), k.wantFixed);
        EXPECT_FLOAT_EQ(c.time->GetMaximumAllowedTimestep(), k.wantMaximum);
        EXPECT_FLOAT_EQ(c.time->GetTimeScale(), k.wantScale);
    }

    c.time->SetFixedDeltaTime(0.025f);
    c.time->SetMaximumAllowedTimestep(0.5f);
    c.time->SetTimeScale(0.75f);
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            TimeManager* back = NewObject<TimeManager>();
            ASSERT_TRUE(player_test::RoundTrip(*c.time, *back, big, trees));
            back->PostLoad(3);
            EXPECT_FLOAT_EQ(back->GetFixedDeltaTime(), 0.025f);
            EXPECT_FLOAT_EQ(back->GetMaximumAllowedTimestep(), 0.5f);
            EXPECT_FLOAT_EQ(back->GetTimeScale(), 0.75f);
            // 1 / 0.025 = 40, so the inverse has to agree with the loaded step and not with a
            // default one.
            EXPECT_FLOAT_EQ(back->GetFixedTimeHolder().invDeltaTime, 40.0f);
            DestroySingleObject(back);
        }
}
