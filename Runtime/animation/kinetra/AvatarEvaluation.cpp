/*
 * Allocates and frees the records kept for one avatar, and turns a human pose and its motion into
 * the pose of the avatar skeleton. Data passes through the shared records: root motion reads the
 * foot goals in the second human pose, retargeting then overwrites that pose and fills the local
 * human pose, IK corrects it and stores the feet, and the last step copies it onto the avatar's
 * bones. AvatarMemory carries root, feet and pivot from one evaluation to the next, so the order
 * of the steps decides whether a value read from it is old or new.
 */
#include "Runtime/animation/kinetra/AvatarEvaluation.h"

#include "Runtime/animation/kinetra/HumanIK.h"
#include "Runtime/animation/kinetra/HumanRetarget.h"
#include "Runtime/animation/kinetra/MotionBlend.h"
#include "Runtime/animation/kinetra/RootMotion.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include <algorithm>
#include <cmath>

namespace kinetra
{
namespace
{
float Length3(const float4& v)
{
    return std::sqrt(Dot3(v, v));
}

// Folds "not humanoid" and "no human data" into one null, so the steps below need a single test
// before they use the human.
const Human* HumanOf(const AvatarConstant& constant)
{
    return IsHumanoid(constant) ? constant.m_Human.Get() : nullptr;
}

HumanPose* NewHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = memory::New<HumanPose>(allocator, 16);
    if (pose != nullptr)
        HumanPoseInit(*pose);
    return pose;
}

// Clears the weights and leaves goal positions, rotations and hints as they are; EvaluateAvatarIK
// reads nothing but the weights to decide whether IK is needed.
void ResetGoalWeights(HumanPose& pose)
{
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_WeightT = g.m_WeightR = g.m_HintWeightT = 0;
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
}

// Twice the half-angle tangents: the rotation vector of a unit quaternion.
float4 RotationVector(const float4& r)
{
    const float w = r.w == 0 ? 1e-6f : r.w;
    return float4(2 * std::atan(r.x / w), 2 * std::atan(r.y / w), 2 * std::atan(r.z / w), 0);
}

float4 QuatFromRotationVector(const float4& n)
{
    const float angle = Length3(n);
    // Written as a negated test so that NaN also ends in the identity, and a zero angle never
    // reaches the division below.
    if (!(angle > 0))
        return QuatIdentity();
    // The vector's length is the angle, so dividing by it here normalises the axis and applies the
    // half-angle sine in one factor: (0, 1.5708, 0) becomes (0, 0.7071, 0, 0.7071).
    const float s = std::sin(angle * 0.5f) / angle;
    return QuatNormalize(float4(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)));
}

// A speed at or below the dead zone counts as none; above the boost limit
// it doubles.
float PlantSpeed(float speed, float deadZone, float boost)
{
    // With a dead zone of 0.1 and a limit of 1, a speed of 0.05 gives 0, 0.5 stays 0.5 and 1.2
    // becomes 2.4. NaN fails the comparison and gives 0 too.
    if (!(speed > deadZone))
        return 0;
    return speed > boost ? speed * 2 : speed;
}
} // namespace

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    return memory::New<AvatarInput>(allocator);
}
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    memory::Delete(allocator, input);
}
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    return memory::New<AvatarMemory>(allocator, 16);
}
void DestroyAvatarMemory(AvatarMemory* m, memory::Allocator& allocator)
{
    memory::Delete(allocator, m);
}

// Allocates just the parts this avatar can use and leaves the others null, which the steps test
// for. If an inner allocation fails, its pointer is null as well and the workspace is still
// returned.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, bool hasTransformHierarchy, bool applyRootMotion,
                                       memory::Allocator& allocator)
{
    AvatarWorkspace* w = memory::New<AvatarWorkspace>(allocator, 8);
    if (w == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const Human* human = constant.m_Human.Get();
    // With a transform hierarchy the skeleton pose is made for an avatar with human data alone,
    // where CopyHumanToAvatarSkeleton fills it.
    if (skeleton != nullptr && skeleton->m_Count > 0 && (!hasTransformHierarchy || human != nullptr))
        w->m_SkeletonPose = CreateSkeletonPose(skeleton, allocator);
    if (human != nullptr || constant.m_RootMotionBoneIndex != -1 || applyRootMotion)
        w->m_MotionResult = memory::New<ClipMotionResult>(allocator, 16);
    if (human != nullptr)
    {
        w->m_HumanPose = NewHumanPose(allocator);
        w->m_SecondHumanPose = NewHumanPose(allocator);
    }
    return w;
}

// The pointers are read from the workspace, so it goes last. Whoever attached the values and mask
// must not free them again.
void DestroyAvatarWorkspace(AvatarWorkspace* w, memory::Allocator& allocator)
{
    if (w == nullptr)
        return;
    DestroyValueArray(w->m_Values, allocator);
    DestroyValueArrayMask(w->m_ValueMask, allocator);
    DestroySkeletonPose(w->m_SkeletonPose, allocator);
    memory::Delete(allocator, w->m_MotionResult);
    memory::Delete(allocator, w->m_HumanPose);
    memory::Delete(allocator, w->m_SecondHumanPose);
    memory::Delete(allocator, w);
}

// The three poses are sized by the human skeleton, not the avatar's. Without them the record still
// serves for m_RootX, while retargeting, IK and the skeleton copy return early.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarOutput* o = memory::New<AvatarOutput>(allocator, 16);
    if (o == nullptr)
        return nullptr;
    const Human* human = constant.m_Human.Get();
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    if (humanSkeleton != nullptr && humanSkeleton->m_Count > 0 && constant.m_AvatarSkeleton.Get() != nullptr)
    {
        o->m_LocalPose = CreateSkeletonPose(humanSkeleton, allocator);
        o->m_GlobalPose = CreateSkeletonPose(humanSkeleton, allocator);
        o->m_ScratchPose = CreateSkeletonPose(humanSkeleton, allocator);
    }
    return o;
}

void DestroyAvatarOutput(AvatarOutput* o, memory::Allocator& allocator)
{
    if (o == nullptr)
        return;
    DestroySkeletonPose(o->m_LocalPose, allocator);
    DestroySkeletonPose(o->m_GlobalPose, allocator);
    DestroySkeletonPose(o->m_ScratchPose, allocator);
    memory::Delete(allocator, o);
}

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* values, bool motion, bool human, bool noSecondPose,
                                         memory::Allocator& allocator)
{
    EvaluationOutput* o = memory::New<EvaluationOutput>(allocator, 8);
    if (o == nullptr)
        return nullptr;
    o->m_Values = CreateValueArray(values, allocator);
    o->m_ValueMask = CreateValueArrayMask(values, allocator);
    // Human output needs a motion result even when motion was not asked for.
    if (motion || human)
        o->m_MotionResult = memory::New<ClipMotionResult>(allocator, 16);
    if (human)
    {
        o->m_HumanPose = NewHumanPose(allocator);
        if (!noSecondPose)
            o->m_SecondHumanPose = NewHumanPose(allocator);
    }
    return o;
}

void DestroyEvaluationOutput(EvaluationOutput* o, memory::Allocator& allocator)
{
    if (o == nullptr)
        return;
    DestroyValueArray(o->m_Values, allocator);
    DestroyValueArrayMask(o->m_ValueMask, allocator);
    memory::Delete(allocator, o->m_MotionResult);
    memory::Delete(allocator, o->m_HumanPose);
    memory::Delete(allocator, o->m_SecondHumanPose);
    memory::Delete(allocator, o);
}

// Copies a part when both sides have it, so outputs created with different flags can be paired; a
// part missing on either side leaves the destination as it was.
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool rootMotion, bool human,
                          const HumanPoseMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        CopyValueArray(*source.m_Values, *destination.m_Values);
    // The mask helper takes the destination first, unlike CopyValueArray above. The arrays behind
    // a const source are not const themselves, so a swapped pair would still compile.
    if (source.m_ValueMask != nullptr && destination.m_ValueMask != nullptr)
        CopyValueArrayMask(*destination.m_ValueMask, *source.m_ValueMask);
    if (source.m_MotionResult != nullptr && destination.m_MotionResult != nullptr)
        ClipMotionResultCopy(*destination.m_MotionResult, *source.m_MotionResult, rootMotion, human, mask);
    if (!human)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        HumanPoseCopyMasked(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (source.m_SecondHumanPose != nullptr && destination.m_SecondHumanPose != nullptr)
        HumanPoseCopyMasked(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
}

// The scale touches the delta's translation and nothing else. With x at (1, 0, 0), no rotation,
// unit scale and a delta of (0, 0, 2), a scale of 0.5 gives (1, 0, 1).
xform AvatarMul(const xform& x, const xform& d, float scale)
{
    xform r;
    r.t = x.t + QuatRotate(x.q, x.s * (d.t * scale));
    r.t.w = 0;
    r.q = QuatNormalize(QuatMul(x.q, d.q));
    r.s = x.s * d.s;
    return r;
}

// Works out where the root goes this frame, without moving m_AvatarX, by holding on to a pivot
// point between the feet. It must run before RetargetAvatarPose, which overwrites the second human
// pose whose foot goals are read here.
void EvaluateAvatarRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                              AvatarOutput& output, AvatarWorkspace& workspace)
{
    (void)input;
    const Human* human = HumanOf(constant);
    if (human == nullptr || workspace.m_MotionResult == nullptr || workspace.m_SecondHumanPose == nullptr)
        return;
    ClipMotionResult& motion = *workspace.m_MotionResult;
    const HumanPose& pose = *workspace.m_SecondHumanPose;
    xform d = ClipMotionResultDeltaX(motion);
    const float dt = motion.m_DeltaTime;
    const float4 l = pose.m_GoalArray[0].m_X.t, r = pose.m_GoalArray[1].m_X.t;
    const xform& pl = motion.m_PrevLeftFootX;
    const xform& pr = motion.m_PrevRightFootX;

    auto footSpeed = [&](const float4& goal, const xform& previous)
    {
        // The delta carries this frame's foot goal into the space of the previous frame, where it
        // can be compared with the previous foot. The difference is then expressed in that foot's
        // own axes and scale.
        const float4 moved = d.t + QuatRotate(d.q, d.s * goal) - previous.t;
        const float4 v = QuatRotate(QuatConj(previous.q), moved);
        const float4 local(v.x / previous.s.x, v.y / previous.s.y, v.z / previous.s.z, 0);
        return Length3(local) / dt;
    };
    const float leftSpeed = dt == 0 ? 0.0f : footSpeed(l, pl);
    const float rightSpeed = dt == 0 ? 0.0f : footSpeed(r, pr);

    if (!memory.m_FirstEval)
    {
        // The stored pivot comes from the pose of the last evaluation, the other one from the
        // motion's previous feet at the same weight. Their gap is added to the delta: a stored x
        // of 0.12 against 0.10 shifts it by 0.02 at unit scale. Height is dropped, so the pivot
        // cannot lift or sink the root.
        float4 c = d.s * (memory.m_Pivot - (pl.t + (pr.t - pl.t) * memory.m_PivotWeight));
        c.y = 0;
        c.w = 0;
        d.t += QuatRotate(d.q, c);
        d.t.w = 0;
        // Hands the shifted translation back to the motion result, which MoveAvatarRoot reads as
        // well.
        ClipMotionResultSetVelocity(motion, d.t);
    }

    const float sum = leftSpeed + rightSpeed;
    float w = 0.5f;
    if (sum > 0)
    {
        // A faster left foot raises w and so moves the pivot towards the right, slower foot.
        // Speeds 3 and 1 give a share of 0.75 and, at full horizontal weight, w = 0.75; at weight
        // 0, or with both feet at rest, the pivot stays halfway.
        const float share = std::max(leftSpeed / sum, 0.0f);
        w = 0.5f + motion.m_HorizontalMotionWeight * (std::min(share, 1.0f) - 0.5f);
    }
    // Stored after the shift above has used the old pair, for the next evaluation.
    memory.m_PivotWeight = w;
    memory.m_Pivot = l + (r - l) * w;

    output.m_RootX = AvatarMul(memory.m_AvatarX, d, human->m_Scale);
}

// Advances the stored root by the motion delta, so each call moves it once more. A non-humanoid
// avatar moves too, with a scale of 1.
void MoveAvatarRoot(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                    AvatarMemory& memory, AvatarOutput& output)
{
    (void)input;
    (void)output;
    if (workspace.m_MotionResult == nullptr)
        return;
    const Human* human = HumanOf(constant);
    memory.m_AvatarX =
        AvatarMul(memory.m_AvatarX, ClipMotionResultDeltaX(*workspace.m_MotionResult), human ? human->m_Scale : 1.0f);
}

void RetargetAvatarPose(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                        AvatarMemory& memory, AvatarOutput& output, bool singleLayer)
{
    const Human* human = HumanOf(constant);
    if (human == nullptr || workspace.m_HumanPose == nullptr || workspace.m_SecondHumanPose == nullptr ||
        output.m_LocalPose == nullptr || output.m_GlobalPose == nullptr)
        return;
    const xform avatar = memory.m_AvatarX;
    HumanPose& second = *workspace.m_SecondHumanPose;
    HumanPose defaults;
    const HumanPose* handedOn = nullptr;
    // For a single layer the second pose starts as a copy of the first. Otherwise it starts from
    // the initial pose, and the same defaults are passed to the retargeting.
    if (singleLayer)
        second = *workspace.m_HumanPose;
    else
    {
        HumanPoseInit(defaults);
        second = defaults;
        handedOn = &defaults;
    }
    RetargetHumanPoseToSkeleton(*human, *workspace.m_HumanPose, handedOn, avatar, second, *output.m_LocalPose,
                                *output.m_GlobalPose);
    // Must come before the feet are stabilised, since StabilizeFootGoal sets its own weights to 1.
    // With m_IKOnFeet off, all goals leave here with weight 0.
    ResetGoalWeights(second);
    if (input.m_IKOnFeet)
    {
        StabilizeFootGoal(0, constant, input, memory, output, workspace);
        StabilizeFootGoal(1, constant, input, memory, output, workspace);
    }
}

void StabilizeFootGoal(int32_t foot, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarOutput& output, AvatarWorkspace& workspace)
{
    const Human* human = HumanOf(constant);
    if (human == nullptr || workspace.m_SecondHumanPose == nullptr || (foot != 0 && foot != 1))
        return;
    HumanGoal& goal = workspace.m_SecondHumanPose->m_GoalArray[foot];
    const xform& x = memory.m_AvatarX;
    goal.m_WeightT = 1;
    goal.m_WeightR = 1;

    const float dt = input.m_DeltaTime;
    // No time passed: the planted foot stays where it was.
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        // A copy of the foot as EvaluateAvatarIK last stored it. It is moved towards the new goal
        // by a limited step and then replaces the goal.
        xform f = foot == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
        const ClipMotionResult* motion = workspace.m_MotionResult;
        const float footSpeedT = motion ? (foot == 0 ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT) : 0;
        const float footSpeedQ = motion ? (foot == 0 ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ) : 0;
        const xform& o = output.m_RootX;

        float4 d = QuatRotate(QuatConj(f.q), goal.m_X.t - f.t);
        d.w = 0;
        const float h = Length3(d);
        if (h > 0)
        {
            float allowed = 0;
            if (dt > 0)
            {
                const float avatarSpeed = Length3(QuatRotate(QuatConj(x.q), o.t - x.t)) / dt;
                // The step is limited by the avatar's speed plus the motion's foot speed. Together
                // 0.07 falls in the dead zone and the foot stays planted; 0.5 over 0.02 seconds
                // allows 0.01.
                allowed = PlantSpeed(avatarSpeed + footSpeedT, 0.1f, 1.0f) * dt;
            }
            // Shortens the offset and keeps its direction: a distance of 0.2 with 0.05 allowed is
            // scaled by 0.25. A goal within reach is scaled by 1.
            d = d * (std::min(allowed, h) / h);
        }

        // The turn is limited like the offset, as a rotation vector in the old foot's axes, with
        // speeds in radians per second.
        float4 n = RotationVector(QuatNormalize(QuatMul(QuatConj(f.q), goal.m_X.q)));
        const float m = Length3(n);
        if (m > 0)
        {
            float allowed = 0;
            if (dt > 0)
            {
                const float turning = Length3(RotationVector(QuatNormalize(QuatMul(QuatConj(x.q), o.q)))) / dt;
                allowed = PlantSpeed(footSpeedQ + turning, 0.17453292f, 1.7453293f) * dt;
            }
            n = n * (std::min(allowed, m) / m);
        }

        // The translation goes first because d is given in the axes of the old rotation, which the
        // line after next replaces.
        f.t = f.t + QuatRotate(f.q, f.s * d);
        f.t.w = 0;
        f.q = QuatNormalize(QuatMul(f.q, QuatFromRotationVector(n)));
        goal.m_X = f;
    }

    // Spreads the feet along the goal's own x axis, left to the negative and right to the positive
    // side, and keeps the spread level by dropping y.
    const float side = (foot == 1 ? 1.0f : -1.0f) * human->m_Scale * human->m_FeetSpacing;
    float4 offset = QuatRotate(goal.m_X.q, float4(side, 0, 0, 0));
    offset.y = 0;
    offset.w = 0;
    goal.m_X.t += x.s * offset;
    goal.m_X.t.w = 0;
}

void EvaluateAvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                      AvatarMemory& memory, AvatarOutput& output, bool retarget)
{
    (void)input;
    const Human* human = HumanOf(constant);
    if (human == nullptr || workspace.m_SecondHumanPose == nullptr || output.m_LocalPose == nullptr ||
        output.m_GlobalPose == nullptr || output.m_ScratchPose == nullptr)
        return;
    HumanPose& pose = *workspace.m_SecondHumanPose;
    const float4& look = pose.m_LookAtWeight;
    bool needed = look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0;
    for (const HumanGoal& g : pose.m_GoalArray)
        needed = needed || g.m_WeightT > 0 || g.m_WeightR > 0 || g.m_HintWeightT > 0;

    // The root must be in place before the global pose is computed, as the other bones build on
    // it.
    output.m_LocalPose->m_X[0] = pose.m_RootX;
    if (needed || retarget)
    {
        SkeletonPoseComputeGlobal(*human->m_Skeleton, *output.m_LocalPose, *output.m_GlobalPose);
        // The hints are taken from the retargeted skeleton before HumanIK works on it.
        if (retarget)
            for (int32_t g = 0; g < human::kGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = GoalHintPosition(*human, *output.m_GlobalPose, g);
        if (needed)
            HumanIK(*human, pose, *output.m_LocalPose, *output.m_GlobalPose, *output.m_ScratchPose);
    }
    // Stored even when no IK ran, because StabilizeFootGoal starts from these feet in the next
    // evaluation.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ResetGoalWeights(pose);
}

void CopyHumanToAvatarSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                               AvatarMemory& memory, AvatarOutput& output)
{
    (void)input;
    const Human* human = HumanOf(constant);
    const Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    const SkeletonPose* avatarPose = constant.m_AvatarSkeletonPose.Get();
    if (human == nullptr || avatarSkeleton == nullptr || avatarPose == nullptr || workspace.m_SkeletonPose == nullptr ||
        output.m_LocalPose == nullptr || output.m_GlobalPose == nullptr || output.m_ScratchPose == nullptr ||
        constant.m_HumanSkeletonIndexCount == 0)
        return;
    const Skeleton& humanSkeleton = *human->m_Skeleton;
    // The global pose serves as a working copy here: it receives local transforms and the twists,
    // and m_LocalPose keeps its values.
    SkeletonPose& h = *output.m_GlobalPose;
    SkeletonPoseCopy(*output.m_LocalPose, h);
    ApplyTwists(*human, h, *output.m_ScratchPose);

    SkeletonPose& a = *workspace.m_SkeletonPose;
    // Bones that the human skeleton does not drive keep the avatar's own default pose.
    SkeletonPoseCopy(*avatarPose, a);
    // The chains below address human bone 1, so two human bones are the minimum.
    if (a.m_Count == 0 || h.m_Count < 2)
        return;
    a.m_X[0] = memory.m_AvatarX;

    const int32_t b = constant.m_HumanSkeletonIndexArray[0];
    // The sign is tested before the cast. Without an avatar bone for human bone 0, the pose stays
    // at the defaults with the moved root.
    if (b < 0 || uint32_t(b) >= a.m_Count)
        return;
    SkeletonPoseComputeGlobalChain(*avatarSkeleton, a, a, b, 0);
    SkeletonPoseComputeGlobalChain(humanSkeleton, h, h, 1, 0);
    // Puts human bone 0 where the avatar has its counterpart. Going back to local then gives bone
    // 1 a transform relative to that bone, so it keeps its global place: at height 1.0 above an
    // avatar bone at 0.1, it gets 0.9.
    h.m_X[0] = a.m_X[b];
    SkeletonPoseComputeLocalChain(*avatarSkeleton, a, a, b, 0);
    SkeletonPoseComputeLocalChain(humanSkeleton, h, h, 1, 0);
    // Bone 0 takes the avatar bone's own local transform, so the copy by index below writes that
    // bone back unchanged.
    h.m_X[0] = a.m_X[b];

    SkeletonPoseCopyByIndex(h, a, constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray.Get());
}
} // namespace kinetra
