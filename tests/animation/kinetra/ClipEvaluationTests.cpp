// Clip time mapping and the Motion, Root and goal readers.
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;
using databuild::CurveKey;

TEST(KinetraClipEvaluation, ClipTimesFollowLoopCycleOffsetAndSpeed)
{
    const struct
    {
        bool loop;
        float t, offset, speed, time, wrapped, cycles;
    } cases[] = {
        {false, 0.25f, 0, 1, 1.5f, 0.25f, 0},   {false, 1.5f, 0, 1, 3.0f, 1.0f, 1},
        {false, -0.5f, 0, 1, 1.0f, 0.0f, -0},  {false, 0.25f, 0.5f, 1, 1.5f, 0.25f, 0},
        {true, 1.25f, 0, 1, 1.5f, 0.25f, 1},    {true, -0.25f, 0, 1, 2.5f, 0.75f, -0},
        {true, 0.25f, 0, -1, 2.5f, 0.75f, 0},   {true, 0.25f, 0, -0.0f, 2.5f, 0.75f, 0},
        {true, -0.3f, 0.5f, 1, 3.4f, 1.2f, 0},
    };
    for (const auto& c : cases)
    {
        float wrapped = -9, cycles = -9;
        const float time = ComputeClipTime(c.loop, c.t < 0, c.t, 1, 3, c.offset, c.speed, wrapped, cycles);
        SCOPED_TRACE(::testing::Message() << "loop " << c.loop << " t " << c.t << " offset " << c.offset);
        EXPECT_NEAR(time, c.time, 1e-5f);
        EXPECT_NEAR(wrapped, c.wrapped, 1e-5f);
        EXPECT_EQ(cycles, c.cycles);
    }
}

TEST(KinetraClipEvaluation, GroupsReadTheirCurvesAndDefaultTheMissingOnes)
{
    memory::ChainedAllocator arena(4096);
    // Streamed 0: a ramp 0 -> 2 over [0, 1]; constants 1 ... 4.
    const std::vector<std::vector<CurveKey>> curves = {{{0, 0, 2, 2}, {1, 2, 2, 2}}};
    Clip* clip = databuild::BuildClip(curves, {}, {0.5f, 3, 4, 0.6f}, arena);
    ClipMuscleConstant* c = databuild::BuildClipMuscleConstant(clip, 0, 1, arena);
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, ClipCurveCount(*clip), arena);

    EXPECT_FALSE(HasMotionCurves(*c));
    EXPECT_FALSE(HasRootCurves(*c));
    const xform none = SampleMotionX(*c, *cache, 0.5f);
    EXPECT_TRUE(Near4(none.t, float4(0, 0, 0, 0)));
    EXPECT_TRUE(Near4(none.q, QuatIdentity()));

    // A group holds seven indices, T.xyz then Q.xyzw, so offset 4 is Q.y and offset 6 is Q.w.
    // Goals follow each other in steps of seven. The values index the clip's curves: 0 is the
    // ramp, 1 to 4 the constants.
    c->m_IndexArray[kMuscleCurveRoot + 0] = 0; // RootT.x: the ramp
    c->m_IndexArray[kMuscleCurveRoot + 2] = 2; // RootT.z = 3
    c->m_IndexArray[kMuscleCurveRoot + 4] = 4; // RootQ.y = 0.6, w missing -> 1
    c->m_IndexArray[kMuscleCurveGoals + 7 + 1] = 3; // right foot T.y = 4
    c->m_IndexArray[kMuscleCurveMotion + 6] = 1;    // MotionQ.w = 0.5 alone
    ASSERT_TRUE(CheckConstant(*c));
    EXPECT_TRUE(HasMotionCurves(*c));
    EXPECT_TRUE(HasRootCurves(*c));
    const xform root = SampleRootX(*c, *cache, 0.5f);
    EXPECT_TRUE(Near4(root.t, float4(1, 0, 3, 0), 1e-4f));
    EXPECT_TRUE(Near4(root.q, QuatNormalize(float4(0, 0.6f, 0, 1))));
    EXPECT_TRUE(Near4(root.s, float4(1, 1, 1, 1)));
    EXPECT_TRUE(Near4(SampleGoalX(*c, *cache, 1, 0.5f).t, float4(0, 4, 0, 0)));
    EXPECT_TRUE(Near4(SampleGoalX(*c, *cache, 0, 0.5f).t, float4(0, 0, 0, 0)));
    // A lone w of 0.5 still gives the identity, because the rotation is normalised after its
    // missing x, y and z read 0.
    EXPECT_TRUE(Near4(SampleMotionX(*c, *cache, 0.5f).q, QuatIdentity()));
    // The clip runs from 0 to 1, so the ramp gives 0 at the start and 2 at the stop, while the
    // constant z is 3 at both.
    EXPECT_TRUE(Near4(RootStartX(*c).t, float4(0, 0, 3, 0), 1e-5f));
    EXPECT_TRUE(Near4(RootStopX(*c).t, float4(2, 0, 3, 0), 1e-5f));
    EXPECT_TRUE(Near4(MotionStopX(*c).q, QuatIdentity()));
}

TEST(KinetraClipEvaluation, ThePreviousTimeTakesTheCurrentTimesNegativeFlag)
{
    memory::ChainedAllocator arena(4096);
    // RootT.x = clip time (a ramp of slope 1 from 0 to 10).
    const std::vector<std::vector<CurveKey>> curves = {{{0, 0, 1, 1}, {10, 10, 1, 1}}};
    Clip* clip = databuild::BuildClip(curves, {}, {}, arena);
    ClipMuscleConstant* c = databuild::BuildClipMuscleConstant(clip, 1, 3, arena);
    // Root and left foot share the ramp, so their T.x shows directly which clip time was sampled.
    // The ramp runs on to 10, which keeps times past the stop at 3 distinguishable.
    c->m_IndexArray[kMuscleCurveRoot] = 0;
    c->m_IndexArray[kMuscleCurveGoals] = 0;
    c->m_LoopTime = true;
    StreamedClipCache* cache = CreateStreamedClipCache(*clip, ClipCurveCount(*clip), arena);
    ClipEvalInput input;
    // The previous time 0.2 is positive and would by itself map to 1 + 0.2 * 2 = 1.4. Under the
    // current time's negative flag it becomes 1.2 cycles, and 1 + 1.2 * 2 = 3.4.
    input.m_Time = -0.1f;
    input.m_PreviousTime = 0.2f;
    ClipMotionResult result;
    SamplePreviousMotion(*c, input, result, *cache);
    EXPECT_NEAR(result.m_PrevRootX.t.x, 3.4f, 1e-4f) << "wrapped 1.2: the negative flag comes from the current time";
    EXPECT_NEAR(result.m_PrevLeftFootX.t.x, 3.4f, 1e-4f);
    EXPECT_TRUE(Near4(result.m_PrevRightFootX.t, float4(0, 0, 0, 0)));
}
