// Avatar evaluation: the per-animator records, the foot pivot of root
// motion, moving the avatar root, foot planting, the IK step and the copy
// of the human skeleton into the avatar skeleton.
#include "Runtime/animation/kinetra/AvatarEvaluation.h"
#include "Runtime/animation/kinetra/HumanRetarget.h"
#include "Runtime/animation/kinetra/RootMotion.h"
#include "tests/animation/kinetra/HumanBodyFixture.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kinetra;
using databuild::MakeXform;
using kinetra_test::CountingAllocator;
using kinetra_test::Distance;
using kinetra_test::HumanBody;
using kinetra_test::Near4;
using kinetra_test::NearRotation;

namespace
{
// A humanoid avatar over the body (its skeleton is the avatar skeleton too)
// with all four per-animator records.
struct Avatar
{
    // Declared first, so it outlives the destructor's body, where the Destroy calls still need its
    // allocator.
    HumanBody body;
    AvatarConstant* constant = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;

    Avatar()
    {
        Skeleton* s = body.human->m_Skeleton.Get();
        // The human's own skeleton also serves as the avatar skeleton, so node i is the same bone
        // in both. There is no root-motion skeleton, and -1 stands for no root-motion bone.
        constant = CreateAvatarConstant(s, body.human->m_SkeletonPose.Get(), nullptr, body.human, nullptr, -1, xform(),
                                        body.allocator);
        input = CreateAvatarInput(body.allocator);
        memory = CreateAvatarMemory(body.allocator);
        // Made from the constant, which must exist by now. For a humanoid it holds a motion result
        // and both human poses, which motion() and second() dereference without a check.
        workspace = CreateAvatarWorkspace(*constant, true, false, body.allocator);
        output = CreateAvatarOutput(*constant, body.allocator);
    }
    ~Avatar()
    {
        DestroyAvatarOutput(output, body.allocator);
        DestroyAvatarWorkspace(workspace, body.allocator);
        DestroyAvatarMemory(memory, body.allocator);
        DestroyAvatarInput(input, body.allocator);
        DestroyAvatarConstant(constant, body.allocator);
    }
    ClipMotionResult& motion() { return *workspace->m_MotionResult; }
    HumanPose& second() { return *workspace->m_SecondHumanPose; }
};

float4 Axis(float angle)
{
    return MakeXform(0, 0, 0, 0, 1, 0, angle).q;
}
} // namespace

TEST(KinetraAvatarRecords, WhatIsCreatedFollowsTheAvatarAndIsAllFreed)
{
    HumanBody body;
    // The constants come from body.allocator and the records from this one, so Live() counts the
    // records alone and must return to zero after each case.
    CountingAllocator counting;
    Skeleton* generic = body.human->m_Skeleton.Get();
    AvatarConstant* humanoid = CreateAvatarConstant(generic, body.human->m_SkeletonPose.Get(), nullptr, body.human,
                                                    nullptr, -1, xform(), body.allocator);
    AvatarConstant* plain = CreateAvatarConstant(generic, body.human->m_SkeletonPose.Get(), nullptr, nullptr, nullptr,
                                                 -1, xform(), body.allocator);
    struct Case
    {
        const char* what;
        const AvatarConstant* constant;
        // The two flags passed to the workspace; the columns after them say what must exist. On a
        // generic avatar the flags decide: a pose when there is no hierarchy, a motion result when
        // root motion is applied. The humanoid row gets both with rootMotion false.
        bool hierarchy, rootMotion;
        bool pose, motion, human, output;
    } cases[] = {
        {"humanoid", humanoid, true, false, true, true, true, true},
        {"generic with a hierarchy", plain, true, false, false, false, false, false},
        {"generic without a hierarchy", plain, false, false, true, false, false, false},
        {"generic applying root motion", plain, true, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        AvatarWorkspace* w = CreateAvatarWorkspace(*c.constant, c.hierarchy, c.rootMotion, counting);
        AvatarOutput* o = CreateAvatarOutput(*c.constant, counting);
        EXPECT_EQ(w->m_SkeletonPose != nullptr, c.pose) << c.what;
        EXPECT_EQ(w->m_MotionResult != nullptr, c.motion) << c.what;
        EXPECT_EQ(w->m_HumanPose != nullptr && w->m_SecondHumanPose != nullptr, c.human) << c.what;
        EXPECT_EQ(o->m_LocalPose != nullptr && o->m_GlobalPose != nullptr && o->m_ScratchPose != nullptr, c.output)
            << c.what;
        DestroyAvatarOutput(o, counting);
        DestroyAvatarWorkspace(w, counting);
        EXPECT_EQ(counting.Live(), 0u) << c.what;
    }
    AvatarMemory* m = CreateAvatarMemory(counting);
    EXPECT_TRUE(m->m_FirstEval);
    EXPECT_EQ(m->m_PivotWeight, 0.5f);
    DestroyAvatarMemory(m, counting);
    DestroyAvatarInput(nullptr, counting);
    EvaluationOutput* e = CreateEvaluationOutput(nullptr, false, true, true, counting);
    EXPECT_TRUE(e->m_MotionResult != nullptr && e->m_HumanPose != nullptr && e->m_SecondHumanPose == nullptr);
    DestroyEvaluationOutput(e, counting);
    EXPECT_EQ(counting.Live(), 0u);
    DestroyAvatarConstant(humanoid, body.allocator);
    DestroyAvatarConstant(plain, body.allocator);
}

// Each row moves the feet within one step of 0.1 s and expects a place between them for the pivot.
// Weight 0 is the left foot and 1 the right, so a moving foot pushes the pivot to the other.
TEST(KinetraAvatarRootMotion, ThePivotWeightFollowsTheSlowerFoot)
{
    struct Case
    {
        const char* what;
        float4 leftMove, rightMove; // goal positions relative to the previous feet
        float horizontal;
        // The rows fit left / (left + right), blended from an even 0.5 by the horizontal weight.
        // Moves of 0.1 and 0.3 give 0.1 / 0.4 = 0.25. A lone left move gives 1, which half the
        // horizontal weight turns into 0.5 + (1 - 0.5) * 0.5 = 0.75. With both feet still there is
        // no ratio to form, and the weight is 0.5.
        float weight;
    } cases[] = {
        {"both feet still", float4(0, 0, 0, 0), float4(0, 0, 0, 0), 1.0f, 0.5f},
        {"no horizontal motion", float4(0.2f, 0, 0, 0), float4(0, 0, 0, 0), 0.0f, 0.5f},
        {"left foot moving: pivot on the right", float4(0.2f, 0, 0, 0), float4(0, 0, 0, 0), 1.0f, 1.0f},
        {"right foot three times as fast", float4(0.1f, 0, 0, 0), float4(0, 0, 0.3f, 0), 1.0f, 0.25f},
        {"half horizontal", float4(0.2f, 0, 0, 0), float4(0, 0, 0, 0), 0.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        Avatar a;
        a.motion().m_DeltaTime = 0.1f;
        a.motion().m_HorizontalMotionWeight = c.horizontal;
        a.motion().m_PrevLeftFootX = MakeXform(-0.1f, 0, 0);
        a.motion().m_PrevRightFootX = MakeXform(0.1f, 0, 0);
        a.second().m_GoalArray[0].m_X.t = float4(-0.1f, 0, 0, 0) + c.leftMove;
        a.second().m_GoalArray[1].m_X.t = float4(0.1f, 0, 0, 0) + c.rightMove;
        EvaluateAvatarRootMotion(*a.constant, *a.input, *a.memory, *a.output, *a.workspace);
        EXPECT_NEAR(a.memory->m_PivotWeight, c.weight, 1e-5f) << c.what;
        // The pivot lies between the current goals, not the previous feet. In the 0.25 row they
        // are (0, 0, 0) and (0.1, 0, 0.3), which puts it at (0.025, 0, 0.075).
        const float4 l = a.second().m_GoalArray[0].m_X.t, r = a.second().m_GoalArray[1].m_X.t;
        EXPECT_TRUE(Near4(a.memory->m_Pivot, l + (r - l) * c.weight, 1e-5f)) << c.what;
    }
}

// Runs the same input with and without the first-evaluation flag. On the first frame the stored
// pivot is ignored and the clip's step passes through; later the step is corrected so that the
// pivot does not slide.
TEST(KinetraAvatarRootMotion, AfterTheFirstFrameLastFramesPivotStaysPut)
{
    for (bool first : {true, false})
    {
        Avatar a;
        a.body.human->m_Scale = 2.0f;
        a.memory->m_FirstEval = first;
        a.memory->m_AvatarX = MakeXform(1, 0, 0, 0, 1, 0, 1.5707963f);
        a.memory->m_Pivot = float4(0.05f, 0.3f, 0.2f, 0);
        a.motion().m_DeltaTime = 0.1f;
        ClipMotionResultSetDeltaX(a.motion(), MakeXform(0.1f, 0, 0));
        // Feet set evenly about the origin have their middle at zero, so the drift is the stored
        // pivot itself: x becomes 0.1 + 0.05 = 0.15 and z becomes 0.2.
        a.motion().m_PrevLeftFootX = MakeXform(-0.1f, 0, 0);
        a.motion().m_PrevRightFootX = MakeXform(0.1f, 0, 0);
        EvaluateAvatarRootMotion(*a.constant, *a.input, *a.memory, *a.output, *a.workspace);
        // The correction is the pivot's drift from the previous feet' middle,
        // height dropped.
        const float4 delta = first ? float4(0.1f, 0, 0, 0) : float4(0.15f, 0, 0.2f, 0);
        // The factor 10 is the division by 0.1 s, and the human scale does not enter. A later
        // frame gives a velocity of (1.5, 0, 2) and, with the scale of 2, a root at (1.4, 0,
        // -0.3).
        EXPECT_TRUE(Near4(a.motion().m_Velocity, delta * 10.0f, 1e-4f)) << first;
        // Root = X * (2 delta): turned a quarter about y, x goes to -z.
        EXPECT_TRUE(Near4(a.output->m_RootX.t, float4(1 + 2 * delta.z, 0, -2 * delta.x, 0), 1e-4f)) << first;
    }
}

// The step is taken in the avatar's own turned frame. A human's scale multiplies the translation
// but not the rotation, and a generic avatar takes the step as it is.
TEST(KinetraAvatarRoot, MovingTheRootScalesTheStepOfAHumanoidOnly)
{
    Avatar a;
    a.body.human->m_Scale = 2.0f;
    a.motion().m_DeltaTime = 0.5f;
    ClipMotionResultSetDeltaX(a.motion(), MakeXform(0, 0, 1, 0, 1, 0, 0.5f));
    a.memory->m_AvatarX = MakeXform(0, 0, 0, 0, 1, 0, 1.5707963f);
    MoveAvatarRoot(*a.constant, *a.input, *a.workspace, *a.memory, *a.output);
    // The quarter turn about y takes the step from z to x, and the scale doubles it to 2. The two
    // turns share an axis, so their angles add.
    EXPECT_TRUE(Near4(a.memory->m_AvatarX.t, float4(2, 0, 0, 0), 1e-4f));
    EXPECT_TRUE(NearRotation(a.memory->m_AvatarX.q, Axis(1.5707963f + 0.5f), 1e-4f));

    AvatarConstant* plain = CreateAvatarConstant(a.body.human->m_Skeleton.Get(), nullptr, nullptr, nullptr, nullptr, -1,
                                                 xform(), a.body.allocator);
    a.memory->m_AvatarX = xform();
    MoveAvatarRoot(*plain, *a.input, *a.workspace, *a.memory, *a.output);
    EXPECT_TRUE(Near4(a.memory->m_AvatarX.t, float4(0, 0, 1, 0), 1e-4f));
    // Without a motion result nothing moves.
    AvatarWorkspace* none = CreateAvatarWorkspace(*plain, true, false, a.body.allocator);
    // This generic workspace has a hierarchy and no root motion, so its m_MotionResult is null and
    // must not be read. The root has to keep the z = 1 of the move above.
    MoveAvatarRoot(*plain, *a.input, *none, *a.memory, *a.output);
    EXPECT_TRUE(Near4(a.memory->m_AvatarX.t, float4(0, 0, 1, 0), 1e-4f));
    DestroyAvatarWorkspace(none, a.body.allocator);
    DestroyAvatarConstant(plain, a.body.allocator);
}

// The planted left foot at the origin; its goal moved 1 m along x and turned
// 1 radian about y; the avatar stands still.
TEST(KinetraFootPlanting, AFootMovesOnlyAsFastAsTheAvatarAndTheFootAllow)
{
    struct Case
    {
        const char* what;
        float footSpeedT, footSpeedQ, dt;
        // Metres along x and radians about y, with the goal 1 away in both. A moderate speed gives
        // 0.5 * 0.1 = 0.05. A fast one is doubled: 1.5 * 2 * 0.1 = 0.3 and 2 * 2 * 0.1 = 0.4. A
        // speed of 20 would allow 4, but the foot stops at the goal.
        float moved, turned;
    } cases[] = {
        {"no speed: stays", 0, 0, 0.1f, 0, 0},
        {"speeds in the dead zone count as none", 0.05f, 0.1f, 0.1f, 0, 0},
        {"a moderate speed moves that far", 0.5f, 0.5f, 0.1f, 0.05f, 0.05f},
        {"a fast foot counts double", 1.5f, 2.0f, 0.1f, 0.3f, 0.4f},
        {"fast enough to reach the goal", 20.0f, 20.0f, 0.1f, 1.0f, 1.0f},
        {"no time passed: stays", 20.0f, 20.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        Avatar a;
        a.input->m_StabilizeFeet = true;
        a.input->m_DeltaTime = c.dt;
        // New memory starts with this flag set. Cleared, the run stands for a later frame, with
        // m_LeftFootX as the place where the foot was planted.
        a.memory->m_FirstEval = false;
        a.memory->m_LeftFootX = xform();
        a.motion().m_LeftFootSpeedT = c.footSpeedT;
        a.motion().m_LeftFootSpeedQ = c.footSpeedQ;
        a.second().m_GoalArray[0].m_X = MakeXform(1, 0, 0, 0, 1, 0, 1.0f);
        StabilizeFootGoal(0, *a.constant, *a.input, *a.memory, *a.output, *a.workspace);
        const HumanGoal& g = a.second().m_GoalArray[0];
        // Both weights end at 1 even where the foot stays put, because holding it there takes the
        // goal's full force.
        EXPECT_EQ(g.m_WeightT, 1.0f);
        EXPECT_EQ(g.m_WeightR, 1.0f);
        EXPECT_TRUE(Near4(g.m_X.t, float4(c.moved, 0, 0, 0), 1e-4f)) << c.what;
        EXPECT_TRUE(NearRotation(g.m_X.q, Axis(c.turned), 1e-4f)) << c.what;
    }
}

TEST(KinetraFootPlanting, WithoutPlantingOnlyTheWeightsAndTheSpacingApply)
{
    for (float spacing : {0.0f, 0.1f})
    {
        Avatar a;
        a.body.human->m_Scale = 2.0f;
        a.body.human->m_FeetSpacing = spacing;
        a.memory->m_FirstEval = false;
        a.memory->m_AvatarX.s = float4(1.5f, 1.5f, 1.5f, 1);
        // Turned about z: the spacing's height is dropped.
        a.second().m_GoalArray[0].m_X = MakeXform(-0.1f, 0, 0, 0, 0, 1, 0.5f);
        a.second().m_GoalArray[1].m_X = MakeXform(0.1f, 0, 0, 0, 0, 1, 0.5f);
        StabilizeFootGoal(0, *a.constant, *a.input, *a.memory, *a.output, *a.workspace);
        StabilizeFootGoal(1, *a.constant, *a.input, *a.memory, *a.output, *a.workspace);
        // The spacing runs along the foot's own side axis, tilted by 0.5 rad, so only its cosine
        // part is horizontal. The avatar's scale and the human's both widen it: 1.5 * 2 * 0.1 *
        // 0.878 = 0.263, which puts the left foot at -0.363.
        const float side = 1.5f * 2.0f * spacing * std::cos(0.5f);
        EXPECT_TRUE(Near4(a.second().m_GoalArray[0].m_X.t, float4(-0.1f - side, 0, 0, 0), 1e-5f)) << spacing;
        EXPECT_TRUE(Near4(a.second().m_GoalArray[1].m_X.t, float4(0.1f + side, 0, 0, 0), 1e-5f)) << spacing;
    }
}

// The steps build on each other: retargeting fills the local pose and the second human pose, the
// hand goal is then set on that second pose, IK bends the local pose towards it, and the copy
// carries the result to the avatar skeleton.
TEST(KinetraAvatarPose, RetargetIKAndTheCopyLeaveTheAvatarSkeletonOnTheBody)
{
    Avatar a;
    a.memory->m_AvatarX = MakeXform(2, 0, 1, 0, 1, 0, 0.3f);
    HumanPose& pose = *a.workspace->m_HumanPose;
    pose.m_RootX = MakeXform(0, 1, 0);
    for (int m = 0; m < human::kMuscleCount; ++m)
        pose.m_DoFArray[m] = 0.2f * std::cos(float(m));
    pose.m_GoalArray[2].m_WeightT = 1; // cleared by the retarget step
    RetargetAvatarPose(*a.constant, *a.input, *a.workspace, *a.memory, *a.output, true);
    EXPECT_EQ(a.second().m_GoalArray[2].m_WeightT, 0.0f);
    EXPECT_EQ(a.second().m_DoFArray[5], pose.m_DoFArray[5]);

    // A reachable hand goal for the IK step.
    SkeletonPoseComputeGlobal(a.body.skeleton(), *a.output->m_LocalPose, *a.output->m_GlobalPose);
    const int32_t hand = a.body.Node(human::kLeftHand);
    // Measured from where the hand already is, about 0.12 m away, so that the arm can reach it.
    const float4 goal = a.output->m_GlobalPose->m_X[hand].t + float4(0.05f, 0.1f, 0.05f, 0);
    a.second().m_GoalArray[2].m_X.t = goal;
    // Has to follow the retarget step, which would clear it.
    a.second().m_GoalArray[2].m_WeightT = 1;
    EvaluateAvatarIK(*a.constant, *a.input, *a.workspace, *a.memory, *a.output, true);
    SkeletonPoseComputeGlobal(a.body.skeleton(), *a.output->m_LocalPose, *a.output->m_GlobalPose);
    EXPECT_LT(Distance(a.output->m_GlobalPose->m_X[hand].t, goal), 2e-3f);
    // The step uses up the goal's weight, so a goal has to be set again before each run.
    EXPECT_EQ(a.second().m_GoalArray[2].m_WeightT, 0.0f);
    // The left foot's goal is remembered here; StabilizeFootGoal starts from it as the planted
    // foot.
    EXPECT_TRUE(Near4(a.memory->m_LeftFootX.t, a.second().m_GoalArray[0].m_X.t));
    // The retarget flag set the hints: the elbow for a hand.
    EXPECT_GT(Dot3(a.second().m_GoalArray[2].m_HintT, a.second().m_GoalArray[2].m_HintT), 0.0f);

    // The avatar skeleton, made global, lies where the human skeleton does.
    SkeletonPose* human = CreateSkeletonPose(&a.body.skeleton(), a.body.allocator);
    SkeletonPoseComputeGlobal(a.body.skeleton(), *a.output->m_LocalPose, *human);
    CopyHumanToAvatarSkeleton(*a.constant, *a.input, *a.workspace, *a.memory, *a.output);
    SkeletonPose* avatar = CreateSkeletonPose(&a.body.skeleton(), a.body.allocator);
    SkeletonPoseComputeGlobal(a.body.skeleton(), *a.workspace->m_SkeletonPose, *avatar);
    // The copied root carries the avatar's place in the world, (2, 0, 1), so it is compared with
    // the memory, and the loop over the other nodes starts at 1.
    EXPECT_TRUE(Near4(avatar->m_X[0].t, a.memory->m_AvatarX.t));
    for (uint32_t i = 1; i < avatar->m_Count; ++i)
        EXPECT_TRUE(Near4(avatar->m_X[i].t, human->m_X[i].t, 1e-4f)) << i;
    DestroySkeletonPose(human, a.body.allocator);
    DestroySkeletonPose(avatar, a.body.allocator);
}

TEST(KinetraAvatarPose, StepsLeaveANonHumanoidAlone)
{
    Avatar a;
    // The same skeleton without a human. The workspace and output still belong to a humanoid, so a
    // step that did not stop early would find real records to change.
    AvatarConstant* plain = CreateAvatarConstant(a.body.human->m_Skeleton.Get(), a.body.human->m_SkeletonPose.Get(),
                                                 nullptr, nullptr, nullptr, -1, xform(), a.body.allocator);
    a.input->m_IKOnFeet = true;
    // On a humanoid the retarget and IK steps clear goal weights, so 0.5 still being there at the
    // end shows that both left it alone.
    a.second().m_GoalArray[0].m_WeightT = 0.5f;
    a.motion().m_DeltaTime = 0.1f;
    ClipMotionResultSetDeltaX(a.motion(), MakeXform(1, 0, 0));
    const AvatarMemory before = *a.memory;
    EvaluateAvatarRootMotion(*plain, *a.input, *a.memory, *a.output, *a.workspace);
    RetargetAvatarPose(*plain, *a.input, *a.workspace, *a.memory, *a.output, true);
    EvaluateAvatarIK(*plain, *a.input, *a.workspace, *a.memory, *a.output, true);
    CopyHumanToAvatarSkeleton(*plain, *a.input, *a.workspace, *a.memory, *a.output);
    EXPECT_EQ(a.memory->m_PivotWeight, before.m_PivotWeight);
    EXPECT_TRUE(Near4(a.output->m_RootX.t, float4(0, 0, 0, 0)));
    EXPECT_EQ(a.second().m_GoalArray[0].m_WeightT, 0.5f);
    EXPECT_TRUE(Near4(a.workspace->m_SkeletonPose->m_X[0].t, float4(0, 0, 0, 0)));
    DestroyAvatarConstant(plain, a.body.allocator);
}
