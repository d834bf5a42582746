// Generic root motion: deltas across loop boundaries, delta times and the
// clip's root settings.
#include "Runtime/animation/kinetra/RootMotion.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinetra;
using namespace kinetra_test;
using databuild::CurveKey;

namespace
{
// One streamed curve x(t) = 2t over [0, 1] and a constant 0.3, bound to the
// given names.
struct RampClip
{
    // The clip, its constant and the cache are all allocated here and nothing frees them singly,
    // so the plain pointers below are good only as long as this struct lives.
    memory::ChainedAllocator arena{4096};
    ClipMuscleConstant* constant = nullptr;
    StreamedClipCache* cache = nullptr;

    explicit RampClip(int32_t rampName, int32_t constantName = -1)
    {
        // Two keys, value 0 at time 0 and value 2 at time 1, with all slopes 2, make the curve a
        // straight line. Any distance is then twice the time covered.
        const std::vector<std::vector<CurveKey>> curves = {{{0, 0, 2, 2}, {1, 2, 2, 2}}};
        Clip* clip = databuild::BuildClip(curves, {}, {0.3f}, arena);
        constant = databuild::BuildClipMuscleConstant(clip, 0, 1, arena);
        // The index array leads from a named curve slot to the number of a curve in the clip. The
        // streamed ramp is curve 0 and the constant comes after it as curve 1.
        constant->m_IndexArray[rampName] = 0;
        if (constantName >= 0)
            constant->m_IndexArray[constantName] = 1;
        cache = CreateStreamedClipCache(*clip, ClipCurveCount(*clip), arena);
    }
    // Input and result are new for each call, so the cache is all that carries over from one
    // evaluation to the next.
    ClipMotionResult Evaluate(float previous, float current, float speed = 1)
    {
        ClipEvalInput input;
        input.m_PreviousTime = previous;
        input.m_Time = current;
        input.m_Speed = speed;
        ClipMotionResult result;
        EvaluateGenericRootMotion(*constant, input, result, *cache);
        return result;
    }
};
} // namespace

TEST(KinetraRootMotion, LoopCrossingsAddOneWholeCycleEach)
{
    RampClip clip(kMuscleCurveMotion); // MotionT.x
    clip.constant->m_LoopTime = true;
    const struct
    {
        // From 0.5 to 2.5 the curve gives 1 up to the end of the first cycle, 2 for the whole
        // cycle between and 1 for the start of the last, 4 in all. Without the whole cycles the
        // distance would depend on the wrapped times alone.
        float previous, current, distance;
    } cases[] = {{0.2f, 0.7f, 1}, {0.5f, 1.5f, 2}, {0.5f, 2.5f, 4}, {0.5f, 3.5f, 6}, {0.25f, 5.25f, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.previous << " -> " << c.current);
        const ClipMotionResult r = clip.Evaluate(c.previous, c.current);
        EXPECT_NEAR(r.m_DeltaTime, c.current - c.previous, 1e-5f);
        EXPECT_NEAR(ClipMotionResultDeltaPosition(r).x, c.distance, 1e-3f) << "motion stays continuous";
    }
}

TEST(KinetraRootMotion, DeltaTimesFollowSpeedAndTheClipEnd)
{
    RampClip clip(kMuscleCurveMotion);
    // The clip doesn't loop here. The curve stops at 2 when time reaches 1, so the distance is 2 -
    // 1.8 = 0.2, while the delta time still covers the full 0.3.
    ClipMotionResult r = clip.Evaluate(0.9f, 1.2f);
    EXPECT_NEAR(r.m_DeltaTime, 0.3f, 1e-6f);
    EXPECT_NEAR(ClipMotionResultDeltaPosition(r).x, 0.2f, 1e-4f) << "the delta stops at the clip's end";
    r = clip.Evaluate(0.4f, 0.4f);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(Near4(r.m_Velocity, float4(0, 0, 0, 0)));
    // At speed 0 the clip times differ but no real time passes, so the velocity has to be zero and
    // not a division by zero.
    r = clip.Evaluate(0.2f, 0.6f, 0);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_TRUE(Near4(r.m_Velocity, float4(0, 0, 0, 0)));
    // The delta time is the clip time divided by the speed, 0.4 / 2 = 0.2. The distance of 0.8
    // over 0.2 gives the velocity of 4.
    r = clip.Evaluate(0.2f, 0.6f, 2);
    EXPECT_NEAR(r.m_DeltaTime, 0.2f, 1e-6f);
    EXPECT_NEAR(r.m_Velocity.x, 4.0f, 1e-3f);

    RampClip none(kMuscleCurveMuscles);
    r = none.Evaluate(0.2f, 0.6f);
    EXPECT_EQ(r.m_DeltaTime, 0.0f) << "no motion or root curves: nothing is written";
}

TEST(KinetraRootMotion, RootSettingsShapeTheBodyDerivedMotion)
{
    // Offsets outside a half turn are brought back by whole turns: 200 - 360 = -160 and 400 - 360
    // = 40.
    for (const auto& [degrees, expected] : {std::pair{200.0f, -160.0f}, std::pair{400.0f, 40.0f}})
    {
        RampClip clip(kMuscleCurveRoot); // RootT.x
        clip.constant->m_OrientationOffsetY = degrees;
        const ClipMotionResult r = clip.Evaluate(0.1f, 0.5f);
        // Degrees become radians and are halved, since a quaternion holds the sine and cosine of
        // half the angle.
        const float half = expected * 0.017453292f * 0.5f;
        EXPECT_TRUE(NearRotation(r.m_MotionX.q, float4(0, std::sin(half), 0, std::cos(half)), 1e-5f)) << degrees;
    }
    RampClip blended(kMuscleCurveRoot);
    blended.constant->m_LoopBlendPositionXZ = true;
    ClipMotionResult r = blended.Evaluate(0.1f, 0.5f);
    // The ramp moves by 0.8 between these times. With the XZ position blended into the pose, none
    // of it may appear as root motion.
    EXPECT_NEAR(ClipMotionResultDeltaPosition(r).x, 0.0f, 1e-6f);

    // Motion curves with a tilt about x and a Root curve: only the vertical
    // part of the delta rotation stays.
    RampClip tilted(kMuscleCurveMotion + 3, kMuscleCurveRoot); // MotionQ.x ramps
    r = tilted.Evaluate(0.0f, 0.2f);
    EXPECT_TRUE(Near4(ClipMotionResultDeltaRotation(r), QuatIdentity(), 1e-5f));
    // The same ramp without a Root curve keeps its tilt, which shows that the curve's presence is
    // what removes it above.
    RampClip motionOnly(kMuscleCurveMotion + 3);
    r = motionOnly.Evaluate(0.0f, 0.2f);
    EXPECT_GT(std::fabs(ClipMotionResultDeltaRotation(r).x), 0.1f);
}

TEST(KinetraRootMotion, DeltaRotationsAndAngularVelocitiesRoundTrip)
{
    ClipMotionResult r;
    r.m_DeltaTime = 0.5f;
    const float4 q = QuatNormalize(float4(0.1f, 0.4f, -0.2f, 0.9f));
    // The rotation is stored as a rate, so m_DeltaTime must be set first and stay the same until
    // it is read back.
    ClipMotionResultSetAngularVelocity(r, q);
    EXPECT_TRUE(NearRotation(ClipMotionResultDeltaRotation(r), q, 1e-5f));
    xform x;
    x.t = float4(1, 2, 3, 0);
    x.q = q;
    ClipMotionResultSetDeltaX(r, x);
    EXPECT_TRUE(Near4(ClipMotionResultDeltaX(r).t, x.t, 1e-5f));
    EXPECT_TRUE(Near4(XformRepeat(x, 0).t, float4(0, 0, 0, 0)));
    // Repeating means composing, not scaling: each further copy's translation is turned by the
    // rotations before it, so the result isn't simply 3 * t.
    const xform three = XformRepeat(x, 3);
    const xform byHand = XformMul(XformMul(x, x), x);
    EXPECT_TRUE(Near4(three.t, byHand.t, 1e-4f));
    EXPECT_TRUE(NearRotation(three.q, byHand.q, 1e-5f));
}

namespace
{
// A human clip of constants only: left foot T.x 0.2, right foot T.x 0.7,
// muscle 3 at 0.5.
struct HumanClip
{
    memory::ChainedAllocator arena{4096};
    ClipMuscleConstant* constant = nullptr;
    StreamedClipCache* cache = nullptr;
    ClipValues* values = nullptr;

    HumanClip()
    {
        Clip* clip = databuild::BuildClip({}, {}, {0.2f, 0.7f, 0.5f}, arena);
        constant = databuild::BuildClipMuscleConstant(clip, 0, 1, arena);
        // The left foot's T.x is the first goal slot and the right foot's comes seven slots later.
        // The numbers on the right are positions in the constant list above: 0.2, 0.7, 0.5.
        constant->m_IndexArray[kMuscleCurveGoals] = 0;
        constant->m_IndexArray[kMuscleCurveGoals + 7] = 1;
        constant->m_IndexArray[kMuscleCurveMuscles + 3] = 2;
        cache = CreateStreamedClipCache(*clip, ClipCurveCount(*clip), arena);
        values = CreateClipValues(*clip, arena);
    }
    ClipMotionResult Evaluate(ClipEvalInput input, HumanPose& pose, float horizontal = 0.42f)
    {
        ClipMotionResult result;
        // Set beforehand so that a test can tell a weight the evaluation wrote from one it left
        // alone.
        result.m_HorizontalMotionWeight = horizontal;
        // The previous time is sampled first, into the result. The current time is sampled after
        // it through the same cache, and the evaluation then needs both.
        SamplePreviousMotion(*constant, input, result, *cache);
        float wrapped, cycles;
        const float t = ComputeClipTime(constant->m_LoopTime, input.m_Time < 0, input.m_Time, 0, 1,
                                        constant->m_CycleOffset + input.m_CycleOffset, input.m_Speed, wrapped, cycles);
        SampleClip(*constant->m_Clip, t, *cache, *values);
        EvaluateHumanClipMotion(*constant, input, values->m_Values.Get(), values->m_Count, result, pose, *cache);
        return result;
    }
};
} // namespace

TEST(KinetraHumanRootMotion, FootTargetsFollowTheMirror)
{
    const struct
    {
        // The two mirror flags cancel when both are set. With one set, the left foot (selector 2)
        // takes the right foot's 0.7 with x negated, giving -0.7. Selector 9 names no foot here
        // and leaves the target at zero.
        bool clipMirror, inputMirror;
        int32_t selector;
        float x;
    } cases[] = {{false, false, 2, 0.2f}, {false, false, 3, 0.7f}, {true, false, 2, -0.7f},
                 {false, true, 2, -0.7f},  {true, true, 2, 0.2f},   {false, false, 9, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.clipMirror << c.inputMirror << " selector " << c.selector);
        HumanClip clip;
        clip.constant->m_Mirror = c.clipMirror;
        ClipEvalInput input;
        input.m_PreviousTime = 0.2f;
        input.m_Time = 0.4f;
        input.m_TargetIndex = c.selector;
        input.m_TargetTime = 0.5f;
        input.m_Mirror = c.inputMirror;
        HumanPose pose;
        const ClipMotionResult r = clip.Evaluate(input, pose);
        EXPECT_NEAR(r.m_TargetX.t.x, c.x, 1e-5f);
    }
}

TEST(KinetraHumanRootMotion, LoopPoseSpeedsAndHorizontalWeight)
{
    HumanClip clip;
    clip.constant->m_LoopTime = true;
    clip.constant->m_LoopBlend = true;
    clip.constant->m_DeltaPose.m_DoFArray[3] = 1.0f;
    ClipEvalInput input;
    input.m_PreviousTime = 0.1f;
    input.m_Time = 1.25f;
    HumanPose pose;
    ClipMotionResult r = clip.Evaluate(input, pose);
    // Time 1.25 wraps to 0.25, so a quarter of the delta of 1.0 is added to the muscle's constant
    // 0.5.
    EXPECT_NEAR(pose.m_DoFArray[3], 0.5f + 0.25f, 1e-5f) << "the delta pose at the wrapped time is added";
    EXPECT_EQ(r.m_HorizontalMotionWeight, 1.0f);
    EXPECT_NEAR(r.m_DeltaTime, 1.15f, 1e-5f);
    EXPECT_NEAR(r.m_LeftFootSpeedT, 0.0f, 1e-5f) << "a foot that stays put";

    HumanClip blended;
    blended.constant->m_LoopBlendPositionXZ = true;
    // The input is reused, so speed 0 joins the earlier times. Delta time and foot speeds must
    // come out as exact zeros, with no division by the speed.
    input.m_Speed = 0;
    r = blended.Evaluate(input, pose);
    EXPECT_EQ(r.m_HorizontalMotionWeight, 0.0f);
    EXPECT_EQ(r.m_DeltaTime, 0.0f);
    EXPECT_EQ(r.m_LeftFootSpeedT, 0.0f);
    EXPECT_EQ(r.m_RightFootSpeedQ, 0.0f);

    HumanClip withMotion;
    // Binds the muscle's constant to a motion slot as well. Its value doesn't matter, only that a
    // motion curve is present.
    withMotion.constant->m_IndexArray[kMuscleCurveMotion] = 2; // MotionT.x
    input.m_Speed = 1;
    r = withMotion.Evaluate(input, pose, 0.42f);
    EXPECT_EQ(r.m_HorizontalMotionWeight, 0.42f) << "motion curves leave the weight alone";
}
