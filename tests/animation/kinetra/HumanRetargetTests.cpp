// Human retargeting: muscle values and joint rotations both ways, the chain
// operations, the placement of the body under the root and the twists.
#include "Runtime/animation/kinetra/HumanRetarget.h"
#include "tests/animation/kinetra/HumanBodyFixture.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace kinetra;
using databuild::MakeXform;
using kinetra_test::Distance;
using kinetra_test::HumanBody;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
// The rotation about one axis by an angle (radians).
float4 AxisAngle(int axis, float angle)
{
    float4 q(0, 0, 0, std::cos(angle * 0.5f));
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(angle * 0.5f);
    return q;
}

Axes Frame(float minimum, float maximum, uint32_t type = 0, float sign = 1)
{
    Axes a;
    a.m_Limit.m_Min = float4(minimum, minimum, minimum, 0);
    a.m_Limit.m_Max = float4(maximum, maximum, maximum, 0);
    a.m_Sgn = float4(sign, sign, sign, 1);
    a.m_Type = type;
    return a;
}
} // namespace

TEST(KinetraMuscles, ValuesMapThroughTheLimitOnTheirSide)
{
    const float kHalfAngleCap = 1.5707952f;
    struct Case
    {
        const char* what;
        Axes frame;
        float muscle;
        float angle; // about x
    } cases[] = {
        {"minimum scales a negative value", Frame(-0.5f, 1.0f), -1.0f, -0.5f},
        {"maximum scales a positive value, unclamped", Frame(-0.5f, 1.0f), 2.0f, 2.0f},
        {"beyond a half turn wraps", Frame(-1, 2.0f), 2.0f, 4.0f - 2 * 3.14159265f},
        {"a minimum of the wrong sign passes the value", Frame(0.3f, 1.0f), -0.2f, -0.2f},
        {"a maximum of the wrong sign passes the value", Frame(-1.0f, -0.3f), 0.4f, 0.4f},
        {"a zero limit gives 0", Frame(0.0f, 1.0f), -0.7f, 0.0f},
        {"a negative sign turns the other way", Frame(-1, 1, 0, -1), 0.5f, -0.5f},
    };
    for (const Case& c : cases)
    {
        const float4 q = MuscleVectorToRotation(&c.frame, float4(c.muscle, 0, 0, 0));
        EXPECT_TRUE(NearRotation(q, AxisAngle(0, c.angle), 1e-4f)) << c.what;
    }
    // A half angle of a whole half turn is held just below a quarter turn.
    const Axes wide = Frame(-4, 4);
    const float4 q = MuscleVectorToRotation(&wide, float4(3.14159265f / 4, 0, 0, 0));
    EXPECT_NEAR(std::abs(std::atan2(q.x, q.w)), kHalfAngleCap, 1e-4f);

    // No frame: the vector part of a quaternion with w = 1.
    const float4 free = MuscleVectorToRotation(nullptr, float4(1, 0, 1, 0));
    EXPECT_TRUE(Near4(free, float4(0.57735f, 0, 0.57735f, 0.57735f), 1e-4f));
}

TEST(KinetraMuscles, RotationsAndMusclesRoundTripForEveryCombination)
{
    const float4 muscles[] = {float4(0.3f, -0.4f, 0.5f, 0), float4(-0.9f, 0.2f, -0.1f, 0), float4(0, 0.8f, 0, 0),
                              float4(0.6f, 0.6f, -0.6f, 0)};
    for (uint32_t type = 0; type <= 3; ++type)
    {
        Axes frame = Frame(-1.2f, 0.9f, type);
        frame.m_PreQ = MakeXform(0, 0, 0, 1, 2, 3, 0.7f).q;
        frame.m_PostQ = MakeXform(0, 0, 0, -1, 0, 1, 0.4f).q;
        frame.m_Sgn = float4(1, -1, 1, 1);
        for (const float4& m : muscles)
        {
            const float4 back = RotationToMuscleVector(&frame, MuscleVectorToRotation(&frame, m));
            EXPECT_TRUE(Near4(float4(back.x, back.y, back.z, 0), m, 1e-4f)) << "type " << type;
        }
    }
    // The types differ: the coupling of the axes is not the same rotation.
    Axes one = Frame(-1, 1, 1), two = Frame(-1, 1, 2);
    const float4 m(0.5f, 0.5f, 0.5f, 0);
    EXPECT_FALSE(NearRotation(MuscleVectorToRotation(&one, m), MuscleVectorToRotation(&two, m), 1e-3f));
}

TEST(KinetraMuscles, AHalfTurnRotationConvertsThroughTheGuard)
{
    const Axes frame = Frame(-4, 4);
    const float4 half(1, 0, 0, 0);
    const float4 m = RotationToMuscleVector(&frame, half);
    EXPECT_TRUE(std::isfinite(m.x));
    EXPECT_NEAR(m.x, 3.14159265f / 4, 1e-3f);
    const float4 free = RotationToMuscleVector(nullptr, half);
    EXPECT_TRUE(std::isfinite(free.x));
    EXPECT_GT(free.x, 1e5f);
}

TEST(KinetraMuscles, HumanBonesTakeTheirMusclesInZYXOrder)
{
    HumanBody body;
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_DoFArray[36] = 0.1f; // left arm x muscle
    pose.m_DoFArray[37] = 0.2f;
    pose.m_DoFArray[38] = 0.3f;
    pose.m_DoFArray[21] = -0.5f; // left lower leg: x and z only
    pose.m_DoFArray[22] = 0.25f;
    const xform hipsBefore = body.local->m_X[body.Node(human::kHips)];
    SetHumanBonesFromMuscles(*body.human, pose, *body.local);

    const Skeleton& s = body.skeleton();
    struct Case
    {
        int32_t bone;
        float4 vector;
    } cases[] = {
        {human::kLeftUpperArm, float4(0.3f, 0.2f, 0.1f, 0)},
        {human::kLeftLowerLeg, float4(0.25f, 0, -0.5f, 0)},
        {human::kRightUpperArm, float4(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const int32_t n = body.Node(c.bone);
        EXPECT_TRUE(NearRotation(body.local->m_X[n].q, MuscleVectorToRotation(NodeAxes(s, n), c.vector), 1e-5f))
            << human::HumanBoneName(c.bone);
    }
    // Zero muscles give the rest orientation; the hips have no muscles.
    EXPECT_TRUE(NearRotation(body.local->m_X[body.Node(human::kRightUpperArm)].q,
                             body.human->m_SkeletonPose->m_X[body.Node(human::kRightUpperArm)].q, 1e-5f));
    EXPECT_TRUE(NearRotation(body.local->m_X[body.Node(human::kHips)].q, hipsBefore.q, 1e-6f));
}

TEST(KinetraSkeletonChains, ChainsAgreeWithTheWholePoseAndInvertEachOther)
{
    HumanBody body;
    const Skeleton& s = body.skeleton();
    for (uint32_t i = 1; i < s.m_Count; ++i)
        body.local->m_X[i].q = QuatNormalize(QuatMul(body.local->m_X[i].q, MakeXform(0, 0, 0, 1, 1, 0, 0.1f * i).q));
    body.local->m_X[0] = MakeXform(1, 2, 3, 0, 1, 0, 0.5f, 2.0f);
    SkeletonPoseComputeGlobal(s, *body.local, *body.global);

    // A chain from the hand up to the hips of a pose whose hips' parent is
    // current.
    const int32_t hand = body.Node(human::kLeftHand), hips = body.Node(human::kHips);
    SkeletonPose* g = CreateSkeletonPose(&s, body.allocator);
    g->m_X[0] = body.global->m_X[0];
    SkeletonPoseComputeGlobalChain(s, *body.local, *g, hand, hips);
    for (int32_t i = hand; i != 0; i = s.m_Node[i].m_ParentId)
    {
        EXPECT_TRUE(Near4(g->m_X[i].t, body.global->m_X[i].t, 1e-4f)) << i;
        EXPECT_TRUE(NearRotation(g->m_X[i].q, body.global->m_X[i].q, 1e-5f)) << i;
    }
    SkeletonPoseComputeGlobalRotationChain(s, *body.local, *g, hand, hips);
    EXPECT_TRUE(NearRotation(g->m_X[hand].q, body.global->m_X[hand].q, 1e-5f));

    // Back to locals from the globals.
    SkeletonPose* l = CreateSkeletonPose(&s, body.allocator);
    SkeletonPoseComputeLocalChain(s, *body.global, *l, hand, hips);
    for (int32_t i = hand; i != 0; i = s.m_Node[i].m_ParentId)
    {
        EXPECT_TRUE(Near4(l->m_X[i].t, body.local->m_X[i].t, 1e-4f)) << i;
        EXPECT_TRUE(NearRotation(l->m_X[i].q, body.local->m_X[i].q, 1e-5f)) << i;
    }
    DestroySkeletonPose(g, body.allocator);
    DestroySkeletonPose(l, body.allocator);
}

// After retargeting, the body's centre of mass sits at the root position and
// its orientation is the root rotation, under the avatar transform; the
// bones keep their reference lengths.
TEST(KinetraRetarget, TheBodyIsPlacedByItsCentreOfMassAndOrientation)
{
    struct Case
    {
        const char* what;
        HumanBody::Options options;
        xform avatar;
        float scale;
    } cases[] = {
        {"whole body", {}, xform(), 1.0f},
        {"avatar moved and turned", {}, MakeXform(3, 0, -2, 0, 1, 0, 1.2f), 1.0f},
        {"human scale", {}, MakeXform(0, 1, 0), 1.5f},
        {"no chest, neck or eyes", {false, false, false, 1}, MakeXform(1, 0, 0, 1, 0, 0, 0.3f), 1.0f},
    };
    for (const Case& c : cases)
    {
        HumanBody body(c.options);
        body.human->m_Scale = c.scale;
        HumanPose pose, scratch;
        HumanPoseInit(pose);
        pose.m_RootX = MakeXform(0.2f, 0.9f, 0.1f, 0, 1, 0, 0.4f);
        for (int m = 0; m < human::kMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.3f * std::sin(float(m));
        RetargetHumanPoseToSkeleton(*body.human, pose, nullptr, c.avatar, scratch, *body.local, *body.global);
        SkeletonPoseComputeGlobal(body.skeleton(), *body.local, *body.global);

        const float4 expected = XformApply(c.avatar, pose.m_RootX.t * c.scale);
        EXPECT_TRUE(Near4(HumanCenterOfMass(*body.human, *body.global), expected, 1e-4f)) << c.what;
        const float4 orientation = QuatNormalize(QuatMul(c.avatar.q, pose.m_RootX.q));
        EXPECT_TRUE(NearRotation(HumanBodyOrientation(*body.human, *body.global), orientation, 1e-4f)) << c.what;
        EXPECT_TRUE(Near4(scratch.m_RootX.t, expected, 1e-5f)) << c.what;

        const Skeleton& s = body.skeleton();
        for (uint32_t i = 2; i < s.m_Count; ++i)
        {
            const int32_t p = s.m_Node[i].m_ParentId;
            EXPECT_NEAR(Distance(body.global->m_X[i].t, body.global->m_X[p].t),
                        std::sqrt(Dot3(body.human->m_SkeletonPose->m_X[i].t, body.human->m_SkeletonPose->m_X[i].t)),
                        1e-4f)
                << c.what << " node " << i;
        }
    }
}

TEST(KinetraRetarget, GoalsAndMusclesOfASecondPoseAreTakenOverTheFirst)
{
    HumanBody body;
    HumanPose first, second, scratch;
    HumanPoseInit(first);
    HumanPoseInit(second);
    first.m_DoFArray[36] = 0.5f;
    second.m_DoFArray[36] = -0.5f;
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        first.m_GoalArray[g].m_X = MakeXform(9, 9, 9);
        second.m_GoalArray[g].m_X = MakeXform(float(g), 0.5f, 0, 0, 1, 0, 0.5f * g);
    }
    const xform avatar = MakeXform(1, 0, 0, 0, 1, 0, 0.5f, 2.0f);
    RetargetHumanPoseToSkeleton(*body.human, first, &second, avatar, scratch, *body.local, *body.global);

    const int32_t arm = body.Node(human::kLeftUpperArm);
    EXPECT_TRUE(NearRotation(body.local->m_X[arm].q,
                             MuscleVectorToRotation(NodeAxes(body.skeleton(), arm), float4(0, 0, -0.5f, 0)), 1e-5f));
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const xform& x = second.m_GoalArray[g].m_X;
        float4 expected = XformApply(avatar, x.t);
        // The feet goals are drawn back by the foot's frame length.
        if (g < 2)
            expected -= QuatRotate(scratch.m_GoalArray[g].m_X.q, float4(2.0f * 0.1f, 0, 0, 0));
        EXPECT_TRUE(Near4(scratch.m_GoalArray[g].m_X.t, expected, 1e-4f)) << g;
        EXPECT_TRUE(NearRotation(scratch.m_GoalArray[g].m_X.q, QuatMul(avatar.q, x.q), 1e-5f)) << g;
    }
}

TEST(KinetraRetarget, TranslationOffsetsMoveTheirBonesInTheParentFrame)
{
    for (bool withChest : {true, false})
    {
        HumanBody::Options o;
        o.chest = withChest;
        HumanBody body(o);
        body.human->m_HasTDoF = true;
        body.human->m_Scale = 2.0f;
        HumanPose pose, scratch;
        HumanPoseInit(pose);
        pose.m_TDoFArray[0] = float4(0.05f, 0, 0, 0);  // spine from the hips
        pose.m_TDoFArray[1] = float4(0, 0.1f, 0, 0);   // chest from the spine
        pose.m_TDoFArray[3] = float4(0, 0, -0.02f, 0); // left upper leg from the hips
        RetargetHumanPoseToSkeleton(*body.human, pose, nullptr, xform(), scratch, *body.local, *body.global);
        const SkeletonPose& ref = *body.human->m_SkeletonPose;
        struct Case
        {
            int32_t bone;
            float4 offset; // in the parent's frame, already scaled
        } cases[] = {
            {human::kSpine, float4(0.1f, 0, 0, 0)},
            {human::kChest, float4(0, 0.2f, 0, 0)},
            {human::kLeftUpperLeg, float4(0, 0, -0.04f, 0)},
            {human::kRightUpperLeg, float4(0, 0, 0, 0)},
        };
        for (const Case& c : cases)
        {
            const int32_t n = body.Node(c.bone);
            if (n < 0)
                continue;
            EXPECT_TRUE(Near4(body.local->m_X[n].t, ref.m_X[n].t + c.offset, 1e-5f))
                << human::HumanBoneName(c.bone) << (withChest ? "" : " without chest");
        }
    }
}

TEST(KinetraTwist, TheTopBoneKeepsItsAxisAndTheEndBoneItsOrientation)
{
    HumanBody body;
    const Skeleton& s = body.skeleton();
    // A swing and a twist on the forearm, a turn of the hand.
    const int32_t fore = body.Node(human::kLeftLowerArm), hand = body.Node(human::kLeftHand);
    const int32_t upper = body.Node(human::kLeftUpperArm);
    body.local->m_X[upper].q = QuatNormalize(QuatMul(body.local->m_X[upper].q, AxisAngle(2, 0.4f)));
    body.local->m_X[fore].q = QuatNormalize(QuatMul(AxisAngle(1, 0.3f), AxisAngle(0, 0.6f)));
    body.local->m_X[hand].q = AxisAngle(2, 0.2f);
    SkeletonPoseComputeGlobal(s, *body.local, *body.global);
    const float4 handGlobal = body.global->m_X[hand].q;
    const float4 foreAxis = QuatRotate(body.local->m_X[fore].q, float4(1, 0, 0, 0));

    SkeletonPose* copy = CreateSkeletonPose(&s, body.allocator);
    SkeletonPoseCopy(*body.local, *copy);
    SkeletonPoseComputeGlobal(s, *body.local, *body.global);
    ApplyTwists(*body.human, *body.local, *copy);
    SkeletonPoseComputeGlobal(s, *body.local, *body.global);
    EXPECT_TRUE(Near4(QuatRotate(body.local->m_X[fore].q, float4(1, 0, 0, 0)), foreAxis, 1e-4f));
    EXPECT_TRUE(NearRotation(body.global->m_X[hand].q, handGlobal, 1e-4f));
    DestroySkeletonPose(copy, body.allocator);

    // TransferTwist: the old swing with the new twist (swings in one plane,
    // where the two compose exactly); a swing off that plane keeps the axis.
    const float4 oldQ = QuatMul(AxisAngle(2, 0.5f), AxisAngle(0, 0.1f));
    float4 newQ = QuatMul(AxisAngle(2, 0.2f), AxisAngle(0, 0.9f));
    TransferTwist(s, oldQ, newQ, fore);
    EXPECT_TRUE(NearRotation(newQ, QuatMul(AxisAngle(2, 0.5f), AxisAngle(0, 0.9f)), 1e-4f));
    float4 offPlane = QuatMul(AxisAngle(1, 0.7f), AxisAngle(0, 0.9f));
    TransferTwist(s, oldQ, offPlane, fore);
    EXPECT_TRUE(Near4(QuatRotate(offPlane, float4(1, 0, 0, 0)), QuatRotate(oldQ, float4(1, 0, 0, 0)), 1e-4f));
}

TEST(KinetraSkeletonChains, ALongChainIsWalkedToItsTop)
{
    memory::KinetraAllocator allocator{kMemAnimation};
    std::vector<databuild::BoneDescription> bones;
    for (int i = 0; i < 600; ++i)
        bones.push_back({"n" + std::to_string(i), i - 1, MakeXform(0.01f, 0, 0, 0, 0, 1, 0.01f)});
    Skeleton* s = databuild::BuildSkeleton(bones, allocator);
    SkeletonPose* local = databuild::BuildLocalPose(bones, *s, allocator);
    SkeletonPose* whole = CreateSkeletonPose(s, allocator);
    SkeletonPose* chain = CreateSkeletonPose(s, allocator);
    SkeletonPoseComputeGlobal(*s, *local, *whole);
    SkeletonPoseComputeGlobalChain(*s, *local, *chain, 599, 0);
    EXPECT_TRUE(Near4(chain->m_X[599].t, whole->m_X[599].t, 1e-4f));
    EXPECT_TRUE(NearRotation(chain->m_X[599].q, whole->m_X[599].q, 1e-4f));
    for (SkeletonPose* p : {local, whole, chain})
        DestroySkeletonPose(p, allocator);
    DestroySkeleton(s, allocator);
}
