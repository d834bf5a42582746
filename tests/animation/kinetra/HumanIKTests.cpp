// Human IK: goals reached where they can be, bone lengths kept, limits of
// the stretch, hints, rotation goals and the look-at.
#include "Runtime/animation/kinetra/HumanIK.h"
#include "Runtime/animation/kinetra/HumanRetarget.h"
#include "tests/animation/kinetra/HumanBodyFixture.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using databuild::MakeXform;
using kinetra_test::Distance;
using kinetra_test::HumanBody;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
// The row is the goal index used with m_GoalArray: left leg, right leg, left arm, right arm. The
// columns are the top, middle and end joint.
const int32_t kLimb[4][3] = {
    {human::kLeftUpperLeg, human::kLeftLowerLeg, human::kLeftFoot},
    {human::kRightUpperLeg, human::kRightLowerLeg, human::kRightFoot},
    {human::kLeftUpperArm, human::kLeftLowerArm, human::kLeftHand},
    {human::kRightUpperArm, human::kRightLowerArm, human::kRightHand},
};

// A slightly bent pose so that every limb has a bend plane.
void Bend(HumanBody& body)
{
    for (int32_t bone : {human::kLeftLowerLeg, human::kRightLowerLeg, human::kLeftLowerArm, human::kRightLowerArm})
    {
        const int32_t n = body.Node(bone);
        // The fixture builds its limbs straight, which leaves no plane to bend in. Legs get 0.4
        // and arms -0.4 radians about z; the comparison depends on the lower legs coming before
        // the lower arms in the bone numbering.
        body.local->m_X[n].q = MakeXform(0, 0, 0, 0, 0, 1, bone < human::kLeftLowerArm ? 0.4f : -0.4f).q;
    }
    // Tests read positions from the global pose, which would still show straight limbs without
    // this.
    SkeletonPoseComputeGlobal(body.skeleton(), *body.local, *body.global);
}

HumanPose NoWeights()
{
    // Tests switch on just the weights they need, so whatever moves can be traced to that one
    // goal.
    HumanPose p;
    HumanPoseInit(p);
    return p;
}

float LimbLength(const HumanBody& b, int g)
{
    // Adds up the two bones instead of measuring top to end, so bending leaves it alone: 0.45 +
    // 0.45 = 0.9 for a leg and 0.3 + 0.25 = 0.55 for an arm.
    return Distance(b.Position(kLimb[g][0]), b.Position(kLimb[g][1])) +
           Distance(b.Position(kLimb[g][1]), b.Position(kLimb[g][2]));
}

// The direction a bone's frame looks along (its negative y axis).
float4 LookDirection(const HumanBody& b, int32_t bone)
{
    const int32_t n = b.Node(bone);
    return -QuatRotate(JointFrameRotation(*b.human, n, b.global->m_X[n].q), float4(0, 1, 0, 0));
}

float AngleBetween(const float4& a, const float4& b)
{
    // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN, hence
    // the clamp below. Neither vector may be zero: 0 / 0 is NaN, passes both comparisons and makes
    // the EXPECT_LT of the caller fail.
    const float c = Dot3(a, b) / std::sqrt(Dot3(a, a) * Dot3(b, b));
    return std::acos(c < -1 ? -1 : c > 1 ? 1 : c);
}
} // namespace

TEST(KinetraHumanIK, NoWeightsLeaveThePoseAlone)
{
    HumanBody body;
    Bend(body);
    SkeletonPose* before = CreateSkeletonPose(&body.skeleton(), body.allocator);
    SkeletonPoseCopy(*body.local, *before);
    HumanPose pose = NoWeights();
    // The targets are far from the body, so a weight that was wrongly taken as nonzero would show
    // clearly.
    pose.m_LookAtPosition = float4(5, 5, 5, 0);
    for (auto& g : pose.m_GoalArray)
        g.m_X = MakeXform(3, 0, 0, 1, 0, 0, 1.0f);
    HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);
    for (uint32_t i = 0; i < before->m_Count; ++i)
    {
        EXPECT_TRUE(Near4(body.local->m_X[i].t, before->m_X[i].t, 1e-6f)) << i;
        EXPECT_TRUE(NearRotation(body.local->m_X[i].q, before->m_X[i].q, 1e-6f)) << i;
    }
    DestroySkeletonPose(before, body.allocator);
}

TEST(KinetraHumanIK, ReachableGoalsAreReachedWithTheBonesKept)
{
    struct Case
    {
        int goal;
        float4 offset; // from the end bone's current position
    } cases[] = {
        {0, float4(0.1f, 0.2f, 0.15f, 0)},   {1, float4(-0.05f, 0.3f, -0.1f, 0)}, {2, float4(0.1f, -0.2f, 0.2f, 0)},
        {3, float4(-0.2f, 0.1f, -0.15f, 0)}, {2, float4(0.25f, 0.0f, 0.0f, 0)},
    };
    for (const Case& c : cases)
    {
        // A fresh body per case, because HumanIK writes its result into the local and global
        // poses.
        HumanBody body;
        Bend(body);
        const float length = LimbLength(body, c.goal);
        HumanPose pose = NoWeights();
        // The last case moves the left hand toward the body, from about 0.54 to about 0.30 away
        // from the upper arm joint, so the elbow has to fold.
        const float4 goal = body.Position(kLimb[c.goal][2]) + c.offset;
        pose.m_GoalArray[c.goal].m_X.t = goal;
        pose.m_GoalArray[c.goal].m_WeightT = 1;
        HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);
        EXPECT_LT(Distance(body.Position(kLimb[c.goal][2]), goal), 2e-3f) << "goal " << c.goal;
        EXPECT_NEAR(LimbLength(body, c.goal), length, 1e-4f) << "goal " << c.goal;
        // The other limbs stay where they were.
        const int other = (c.goal + 1) % 4;
        // An untouched body in the same bend gives the expected position. Each case compares one
        // other limb, the next row, with row 3 wrapping to row 0.
        HumanBody reference;
        Bend(reference);
        EXPECT_TRUE(Near4(body.Position(kLimb[other][2]), reference.Position(kLimb[other][2]), 1e-4f));
    }
}

TEST(KinetraHumanIK, AGoalOutOfReachStretchesTheLimbAtMostByItsStretchAndPointsAtIt)
{
    for (float stretch : {0.0f, 0.05f, 0.2f})
    {
        HumanBody body;
        Bend(body);
        body.human->m_ArmStretch = stretch;
        const float length = LimbLength(body, 2);
        const float4 top = body.Position(human::kLeftUpperArm);
        HumanPose pose = NoWeights();
        // About 2.06 away from the upper arm joint, well beyond the 0.55 of the arm even with the
        // largest stretch.
        const float4 goal = top + float4(-0.3f, -2.0f, 0.4f, 0);
        pose.m_GoalArray[2].m_X.t = goal;
        pose.m_GoalArray[2].m_WeightT = 1;
        HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);

        const float4 hand = body.Position(human::kLeftHand);
        // A fully extended arm is as long from end to end as its bones together, so both checks
        // expect the same number: 0.55 * 1.2 = 0.66 for a stretch of 0.2. The second one shows
        // that the bones grew and the hand didn't come loose.
        EXPECT_NEAR(Distance(hand, top), length * (1 + stretch), 2e-3f) << stretch;
        EXPECT_NEAR(LimbLength(body, 2), length * (1 + stretch), 1e-3f) << stretch;
        EXPECT_LT(AngleBetween(hand - top, goal - top), 1e-2f) << stretch;
    }
}

TEST(KinetraHumanIK, AHintTurnsTheMiddleJointAroundTheLimbAxis)
{
    HumanBody body;
    Bend(body);
    HumanPose pose = NoWeights();
    const float4 top = body.Position(human::kLeftUpperLeg);
    const float4 goal = body.Position(human::kLeftFoot) + float4(0, 0.1f, 0, 0);
    pose.m_GoalArray[0].m_X.t = goal;
    pose.m_GoalArray[0].m_WeightT = 1;
    // Knee out to the left side, far from where it bends.
    pose.m_GoalArray[0].m_HintT = top + float4(-1, -0.4f, 0, 0);
    pose.m_GoalArray[0].m_HintWeightT = 1;
    HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);

    const float4 knee = body.Position(human::kLeftLowerLeg), foot = body.Position(human::kLeftFoot);
    EXPECT_LT(Distance(foot, goal), 2e-3f);
    const float4 axis = (foot - top) * (1.0f / Distance(foot, top));
    // Taking away the part along the limb axis leaves the sideways offset, which is what a turn
    // about that axis changes. Knee and hint are compared in this plane because their distances
    // along the axis differ.
    const float4 kneeOff = (knee - top) - axis * Dot3(knee - top, axis);
    const float4 hintOff = (pose.m_GoalArray[0].m_HintT - top) - axis * Dot3(pose.m_GoalArray[0].m_HintT - top, axis);
    EXPECT_LT(AngleBetween(kneeOff, hintOff), 1e-2f);
}

TEST(KinetraHumanIK, ANearlyStraightLimbIgnoresItsHint)
{
    HumanBody body;
    Skeleton const& s = body.skeleton();
    const int32_t top = body.Node(human::kLeftUpperLeg), middle = body.Node(human::kLeftLowerLeg);
    const int32_t end = body.Node(human::kLeftFoot);
    struct Case
    {
        float bend;   // of the knee, radians
        // Used as a switch: 0 expects the knee unmoved, any other value expects it to point fully
        // at the hint.
        float turned; // fraction of the full turn toward the hint
    } cases[] = {{0.1f, 0.0f}, {0.6f, 1.0f}};
    for (const Case& c : cases)
    {
        // The body is shared by the cases and only the knee is set again. The case that must not
        // turn comes first, so the second one starts from an upper leg in its original position.
        body.local->m_X[middle].q = MakeXform(0, 0, 0, 0, 0, 1, c.bend).q;
        SkeletonPoseComputeGlobal(s, *body.local, *body.global);
        const float4 before = body.global->m_X[middle].t;
        // Copied before the solve, since the global pose is changed in place.
        const float4 T = body.global->m_X[top].t, E = body.global->m_X[end].t;
        // The leg lies in the plane z = 0, so a hint straight along z from the top joint is
        // already perpendicular to the limb axis and can be used directly as the expected
        // direction.
        SolveHint(s, *body.local, *body.global, top, middle, end, T + float4(0, 0, 1, 0), 1.0f);
        const float4 axis = (E - T) * (1.0f / Distance(E, T));
        const float4 off = (body.global->m_X[middle].t - T) - axis * Dot3(body.global->m_X[middle].t - T, axis);
        if (c.turned == 0)
            EXPECT_TRUE(Near4(body.global->m_X[middle].t, before, 1e-6f)) << c.bend;
        else
            EXPECT_LT(AngleBetween(off, float4(0, 0, 1, 0)), 1e-3f) << c.bend;
        // Turning about the line from top to end must leave the end on that line, in both cases.
        EXPECT_TRUE(Near4(body.global->m_X[end].t, E, 1e-4f)) << c.bend;
    }
}

TEST(KinetraHumanIK, RotationGoalsTurnTheEndBoneAndKeepThePositions)
{
    for (int g = 0; g < 4; ++g)
    {
        HumanBody body;
        Bend(body);
        HumanPose pose = NoWeights();
        const float4 rotation = MakeXform(0, 0, 0, 1, 2, -1, 0.8f).q;
        // q and -q describe the same rotation.
        pose.m_GoalArray[g].m_X.q = -rotation; // the sign must not matter
        pose.m_GoalArray[g].m_WeightR = 1;
        const float4 end = body.Position(kLimb[g][2]);
        HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);
        const int32_t n = body.Node(kLimb[g][2]);
        EXPECT_TRUE(NearRotation(JointFrameRotation(*body.human, n, body.global->m_X[n].q), rotation, 1e-3f)) << g;
        EXPECT_TRUE(Near4(body.Position(kLimb[g][2]), end, 1e-4f)) << g;
        // Local and global agree afterwards.
        SkeletonPose* check = CreateSkeletonPose(&body.skeleton(), body.allocator);
        // Rebuilds the global pose from the local one. If the solver had updated just one of them,
        // the two would differ at the end bone.
        SkeletonPoseComputeGlobal(body.skeleton(), *body.local, *check);
        EXPECT_TRUE(NearRotation(check->m_X[n].q, body.global->m_X[n].q, 1e-5f)) << g;
        DestroySkeletonPose(check, body.allocator);
    }
}

TEST(KinetraHumanIK, TheHeadTurnsToTheTargetAndTheClampHoldsItBack)
{
    HumanBody::Options noEyes;
    noEyes.eyes = false;
    const float4 sideways(0, 0, 1, 0);
    float unclamped = 0;
    // The order of the values matters: the run with clamp 0 records the full turn that the clamped
    // run is compared with.
    for (float clamp : {0.0f, 0.5f})
    {
        HumanBody body(noEyes);
        const float4 head = body.Position(human::kHead);
        const float4 before = LookDirection(body, human::kHead);
        HumanPose pose = NoWeights();
        // Two units sideways and one back put the target about 117 degrees, or 2.03 radians, from
        // the look direction, past the 90 degrees that a clamp of 0.5 allows.
        pose.m_LookAtPosition = head + sideways * 2.0f - before * 1.0f; // well behind the look direction
        pose.m_LookAtWeight = float4(clamp, 0, 1, 0);
        HumanIK(*body.human, pose, *body.local, *body.global, *body.scratch);
        const float turned = AngleBetween(LookDirection(body, human::kHead), before);
        if (clamp == 0)
        {
            unclamped = turned;
            EXPECT_LT(AngleBetween(LookDirection(body, human::kHead), pose.m_LookAtPosition - head), 1e-2f);
        }
        else
        {
            EXPECT_LT(turned, unclamped - 0.1f);
            // Targets beyond (1 - 0.5) x 180 degrees of the look direction
            // are drawn in.
            EXPECT_LT(turned, 1.5708f);
        }
    }
}
