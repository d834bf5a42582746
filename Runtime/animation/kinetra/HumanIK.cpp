/*
 * Pulls a posed human skeleton toward its look-at target and its hand and foot goals. HumanIK runs
 * LookAtPass first, since turning the spine carries the shoulders along. Each weighted limb is
 * then stretched, solved as two bones and swung toward its hint; a second loop sets the end
 * rotations, which the position solve disturbs. Steps write local values but measure on global
 * ones, so a chain must be recomputed after a bone above the next one read has changed.
 */
#include "Runtime/animation/kinetra/HumanIK.h"

#include "Runtime/animation/kinetra/HumanRetarget.h"

#include <cmath>

namespace kinetra
{
namespace
{
constexpr float kDegree = 0.017453292f;

float Clamp01(float v)
{
    return v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

float Length3(const float4& v)
{
    return std::sqrt(Dot3(v, v));
}

float4 Normalize3(const float4& v)
{
    // Squared lengths up to 1e-30 give a zero vector instead of a huge one; SolveTwoBone and
    // SolveHint test for it to detect a limb without a usable direction.
    const float d = Dot3(v, v);
    return d > 1e-30f ? v * (1.0f / std::sqrt(d)) : float4(0, 0, 0, 0);
}

float4 AxisAngle(const float4& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return float4(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// Sign-aligned normalised interpolation.
float4 Nlerp(const float4& a, const float4& b, float w)
{
    return QuatNormalize(Lerp(a, QuatAlign(a, b), w));
}

bool Valid(const SkeletonPose& pose, int32_t node)
{
    return node >= 0 && uint32_t(node) < pose.m_Count;
}

float4 PostQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : QuatIdentity();
}

float4 FrameOf(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    // Appending PostQ gives the joint frame, in which look axes and goal rotations are expressed.
    return QuatNormalize(QuatMul(global.m_X[node].q, PostQ(skeleton, node)));
}

float4 ParentRotation(const Skeleton& skeleton, const SkeletonPose& global, int32_t node)
{
    const int32_t p = skeleton.m_Node[node].m_ParentId;
    return p >= 0 ? global.m_X[p].q : QuatIdentity();
}

// Sets a node's global rotation and the local one that goes with it.
void SetGlobalRotation(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t node,
                       const float4& q)
{
    // The parent's global rotation must be current, because the local one is derived from it:
    // parent 30 and q 50 degrees about one axis give local 20. Globals below the node stay stale
    // until a chain is recomputed.
    global.m_X[node].q = q;
    local.m_X[node].q = QuatNormalize(QuatMul(QuatConj(ParentRotation(skeleton, global, node)), q));
}

struct Context
{
    const Human& human;
    const Skeleton& skeleton;
    SkeletonPose& local;
    SkeletonPose& global;

    int32_t Node(int32_t bone) const
    {
        const int32_t n = human.m_HumanBoneIndex[bone];
        return Valid(local, n) && Valid(global, n) && uint32_t(n) < skeleton.m_Count ? n : -1;
    }
    void Chain(int32_t node, int32_t stop) { SkeletonPoseComputeGlobalChain(skeleton, local, global, node, stop); }
    float4 Position(int32_t node) const { return global.m_X[node].t; }

    // Turns one bone toward the target as seen from the origin.
    void LookAt(int32_t node, const float4& origin, const float4& target, float weight)
    {
        const float4 r = LookAtBoneRotation(global.m_X[node], origin, FrameOf(skeleton, global, node),
                                            float4(0, 1, 0, 0), target, weight);
        SetGlobalRotation(skeleton, local, global, node, QuatNormalize(QuatMul(r, global.m_X[node].q)));
    }

    // The head's position, or the middle of the eyes when both exist.
    float4 LookOrigin() const
    {
        const int32_t head = Node(human::kHead), le = Node(human::kLeftEye), re = Node(human::kRightEye);
        const SkeletonPose* reference = human.m_SkeletonPose.Get();
        if (le < 0 || re < 0 || reference == nullptr || uint32_t(le) >= reference->m_Count ||
            uint32_t(re) >= reference->m_Count)
            return Position(head);
        // The reference eye translations are taken as points in head space, so their middle moves
        // rigidly with the head, whatever the eyes' current globals are.
        return XformApply(global.m_X[head], (reference->m_X[le].t + reference->m_X[re].t) * 0.5f);
    }
};

// Pulls a target too far off the head's look direction back toward it. The limit is (1 - clamp) *
// 180 degrees, so 0.5 gives 90.
float4 ClampLookTarget(Context& c, int32_t head, const float4& target, float clamp)
{
    const float4 origin = c.LookOrigin();
    const float4 toTarget = target - origin;
    const float d = Length3(toTarget);
    const float4 forward = -QuatRotate(FrameOf(c.skeleton, c.global, head), float4(0, d, 0, 0));
    float4 r = QuatFromTo(forward, toTarget);
    // q and -q are the same rotation; with w not negative it is the cosine of half the angle,
    // comparable with k.
    if (r.w < 0)
        r = -r;
    const float k = std::cos((1 - clamp) * 180.0f * 0.5f * kDegree);
    if (k <= r.w || k <= 0)
        return target;
    // j grows from 0 at the limit, where the rotation is unchanged and nothing jumps, to 1 at r.w
    // = 0, where it becomes the identity: a target right behind the head is looked for straight
    // ahead. With clamp 0.5, k is 0.7071; a target 120 degrees away has r.w 0.5 and j 0.29.
    const float j = (k - r.w) / k;
    r = float4(r.x * (1 - j), r.y * (1 - j), r.z * (1 - j), k + (1 - k) * j);
    float4 clamped = origin + QuatRotate(r, forward);
    clamped.w = target.w;
    return clamped;
}

// The weights are x for the clamp, y for spine and chest, z for neck and head, w for the eyes.
// Bones turn from the spine outward, so each corrects what those above it left over.
void LookAtPass(Context& c, const HumanPose& pose)
{
    const float4 weights(Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y), Clamp01(pose.m_LookAtWeight.z),
                         Clamp01(pose.m_LookAtWeight.w));
    const int32_t spine = c.Node(human::kSpine), chest = c.Node(human::kChest), neck = c.Node(human::kNeck);
    const int32_t head = c.Node(human::kHead);
    if (head < 0)
        return;
    const int32_t chainTop = spine >= 0 ? spine : head;
    float4 target = pose.m_LookAtPosition;
    if (weights.x > 0)
    {
        c.Chain(head, chainTop);
        target = ClampLookTarget(c, head, target, weights.x);
    }
    if (weights.y > 0 && spine >= 0)
    {
        c.Chain(head, chainTop);
        // With a chest, the spine takes half the weight and the chest the full one on what
        // remains: y = 0.8 gives 0.4, then 0.8.
        c.LookAt(spine, c.Position(head), target, chest >= 0 ? weights.y * 0.5f : weights.y);
        if (chest >= 0)
        {
            c.Chain(head, chainTop);
            c.LookAt(chest, c.Position(head), target, weights.y);
        }
    }
    if (weights.z > 0)
    {
        c.Chain(head, chainTop);
        if (neck >= 0)
        {
            c.LookAt(neck, c.LookOrigin(), target, weights.z * 0.5f);
            c.Chain(head, chainTop);
        }
        // Turning the head shifts the eye middle from which it aims, so the aim is repeated from
        // the new origin. With z = 0.5 each pass has weight 0.25, and three leave roughly 0.42 of
        // a small angle.
        for (int i = 0; i < 3; ++i)
        {
            c.LookAt(head, c.LookOrigin(), target, weights.z * weights.z);
            c.Chain(head, head);
        }
    }
    if (weights.w > 0)
        for (int32_t bone : {int32_t(human::kLeftEye), int32_t(human::kRightEye)})
        {
            const int32_t eye = c.Node(bone);
            if (eye < 0)
                continue;
            c.Chain(eye, chainTop);
            c.LookAt(eye, c.Position(eye), target, weights.w);
        }
}

const int32_t kLimbs[human::kGoalCount][3] = {
    {human::kLeftUpperLeg, human::kLeftLowerLeg, human::kLeftFoot},
    {human::kRightUpperLeg, human::kRightLowerLeg, human::kRightFoot},
    {human::kLeftUpperArm, human::kLeftLowerArm, human::kLeftHand},
    {human::kRightUpperArm, human::kRightLowerArm, human::kRightHand},
};
} // namespace

float4 LookAtBoneRotation(const xform& bone, const float4& origin, const float4& frame, const float4& axis,
                          const float4& target, float weight)
{
    const float d = Length3(target - origin);
    // The point now looked at, placed at the target's distance. Both points are then seen from the
    // bone's joint, because the bone turns about that and not about the origin.
    const float4 looked = origin - QuatRotate(frame, axis * d);
    const float4 r = QuatFromTo(looked - bone.t, target - bone.t);
    // Scaling x, y, z but not w scales the tangent of the half angle: weight 0.5 turns a 90 degree
    // correction into 53, not 45.
    return QuatNormalize(float4(r.x * weight, r.y * weight, r.z * weight, r.w));
}

void StretchLimb(const Skeleton& skeleton, SkeletonPose& local, const SkeletonPose& global, int32_t top, int32_t middle,
                 int32_t end, const float4& target, float stretch)
{
    (void)skeleton;
    const float4 t = global.m_X[top].t, m = global.m_X[middle].t, e = global.m_X[end].t;
    // Lengths come from the present pose. The result goes into local alone, so the caller must
    // recompute the chain.
    const float rest = Length3(m - t) + Length3(e - m);
    if (!(stretch > 0) || !(rest > 0))
        return;
    const float ratio = Length3(target - t) / rest;
    if (ratio <= 1 - stretch)
        return;
    // x runs from 0 at ratio 1 - stretch to 1 at 1 + stretch, and squaring it makes the
    // lengthening start gently. With stretch 0.1, ratio 1 gives scale 1.025 and ratio 1.1 or more
    // gives 1.1.
    const float x = Clamp01((ratio - (1 - stretch)) / (2 * stretch));
    const float scale = 1 + stretch * x * x;
    local.m_X[middle].t = local.m_X[middle].t * scale;
    local.m_X[end].t = local.m_X[end].t * scale;
    local.m_X[middle].t.w = local.m_X[end].t.w = 0;
}

void SolveTwoBone(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t middle,
                  int32_t end, const float4& goal, float weight)
{
    const float4 topIn = local.m_X[top].q, middleIn = local.m_X[middle].q;

    // Take the middle joint back toward its bend plane, slightly opened.
    float4 m = RotationToMuscle(skeleton, local, middle);
    // x, the twist, is kept and z, the stretch, loses a tenth: 1 becomes 0.9. A perfectly straight
    // limb has no bend plane, and n below would be zero.
    MuscleToRotation(skeleton, local, float4(m.x, 0, m.z * 0.9f, 0), middle);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const float4 T = global.m_X[top].t, M = global.m_X[middle].t, E = global.m_X[end].t;
    const float a = Length3(M - T), b = Length3(E - M), c = Length3(E - T), g = Length3(goal - T);
    const float4 n = Normalize3(Cross3(M - T, E - M));
    if (a > 0 && b > 0 && Dot3(n, n) > 0)
    {
        auto clamp = [](float v) { return v < -1 ? -1.0f : v > 1 ? 1.0f : v; };
        // The law of cosines gives the angle inside the middle joint. A goal out of reach falls
        // below -1 and is clamped to a straight limb: a = b = 1 and g = 3 give -3.5, so 180
        // degrees; acos would otherwise yield NaN.
        const float cosAlpha = clamp((a * a + b * b - c * c) / (2 * a * b));
        const float cosBeta = clamp((a * a + b * b - g * g) / (2 * a * b));
        // A positive angle bends further about n: with a = b = 1, going from c = 1.732 to g = 1
        // closes the joint from 120 to 60 degrees.
        const float angle = std::acos(cosAlpha) - std::acos(cosBeta);
        SetGlobalRotation(skeleton, local, global, middle,
                          QuatNormalize(QuatMul(AxisAngle(n, angle), global.m_X[middle].q)));
    }
    local.m_X[middle].q = Nlerp(middleIn, local.m_X[middle].q, weight);

    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);
    const float4 E2 = global.m_X[end].t;
    SetGlobalRotation(skeleton, local, global, top,
                      QuatNormalize(QuatMul(QuatFromTo(E2 - T, goal - T), global.m_X[top].q)));
    // The fourth power keeps the top joint aimed at the goal even for modest weights: 0.5 mixes in
    // 0.0625 of the input rotation, while 0 restores it whole.
    const float rest = 1 - Clamp01(weight);
    local.m_X[top].q = Nlerp(local.m_X[top].q, topIn, rest * rest * rest * rest);
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
}

void SolveHint(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t middle,
               int32_t end, const float4& hint, float weight, float threshold)
{
    const float4 T = global.m_X[top].t, M = global.m_X[middle].t, E = global.m_X[end].t;
    const float4 axis = Normalize3(E - T);
    if (Dot3(axis, axis) == 0)
        return;
    // Removing the part along the axis leaves vectors across the limb, so the shortest turn
    // between them, unless they are opposite, runs about the top-to-end line and keeps the end in
    // place.
    const float4 m = (M - T) - axis * Dot3(M - T, axis);
    const float k = Length3(m);
    if (k == 0 || k <= threshold)
        return;
    const float4 h = (hint - T) - axis * Dot3(hint - T, axis);
    if (Length3(h) == 0)
        return;
    // Rises from 0 at the threshold to 1 at twice it, so a nearly straight limb does not snap:
    // threshold 0.05 and k = 0.075 give 0.5. Threshold 0 takes the first branch and never divides
    // by zero.
    const float fade = k > 2 * threshold ? 1.0f : 1 - (2 * threshold - k) / (2 * threshold - threshold);
    const float4 r = QuatScaled(QuatFromTo(m, h), fade * Clamp01(weight));
    SetGlobalRotation(skeleton, local, global, top, QuatNormalize(QuatMul(r, global.m_X[top].q)));
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
}

void CorrectEndTwist(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t middle, int32_t end,
                     int iterations, float tolerance)
{
    const int32_t parent = skeleton.m_Node[middle].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuatIdentity();
    // With an identity parent the chain's rotations are relative to it; the true rotation returns
    // before the last recomputation, which needs it.
    if (parent >= 0)
        global.m_X[parent].q = QuatIdentity();
    SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, end, middle);
    const Axes* axes = NodeAxes(skeleton, end);
    float previous = 360.0f;
    for (int i = 0; i < iterations; ++i)
    {
        // The end bone's local rotation in its joint frames; x is its twist.
        const float4 q = axes != nullptr ? QuatMul(QuatMul(QuatConj(axes->m_PreQ), local.m_X[end].q), axes->m_PostQ)
                                         : local.m_X[end].q;
        // w = 0 is a half turn, and the tiny substitute keeps the division finite. The quotient is
        // the same for q and -q.
        const float w = q.w == 0 ? 1e-6f : q.w;
        const float twist = 2 * std::atan(q.x / w);
        const float error = std::abs(twist) * 57.29578f;
        if (error < tolerance || (i > 0 && error > previous))
            break;
        previous = error;
        // The twist about the end bone's axis, seen from the middle bone.
        const float4 endAxis = QuatRotate(QuatMul(local.m_X[end].q, PostQ(skeleton, end)), float4(1, 0, 0, 0));
        // Turning the middle bone carries the end along. Restoring this rotation and deriving the
        // end's local one from it moves the twist upward without changing the end's orientation.
        const float4 endRotation = global.m_X[end].q;
        const float4 old = local.m_X[middle].q;
        float4 moved = QuatNormalize(QuatMul(old, AxisAngle(Normalize3(endAxis), twist)));
        TransferTwist(skeleton, old, moved, middle);
        local.m_X[middle].q = moved;
        SkeletonPoseComputeGlobalRotationChain(skeleton, local, global, end, middle);
        global.m_X[end].q = endRotation;
        SkeletonPoseComputeLocalRotationChain(skeleton, global, local, end, end);
    }
    if (parent >= 0)
        global.m_X[parent].q = parentQ;
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch)
{
    (void)scratch;
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || local.m_Count < skeleton->m_Count ||
        global.m_Count < skeleton->m_Count)
        return;
    Context c{human, *skeleton, local, global};
    LookAtPass(c, pose);

    const int32_t hips = c.Node(human::kHips);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const float w = Clamp01(goal.m_WeightT);
        const int32_t top = c.Node(kLimbs[g][0]), middle = c.Node(kLimbs[g][1]), end = c.Node(kLimbs[g][2]);
        // Written as !(w > 0) so that a NaN weight, which Clamp01 lets through, also skips the
        // limb.
        if (!(w > 0) || top < 0 || middle < 0 || end < 0)
            continue;
        c.Chain(end, hips >= 0 ? hips : top);
        // The stretch sees the goal at its weighted distance, whereas SolveTwoBone gets the full
        // goal and applies the weight itself.
        const float4 target = c.Position(end) + (goal.m_X.t - c.Position(end)) * w;
        StretchLimb(*skeleton, local, global, top, middle, end, target,
                    w * (g < 2 ? human.m_LegStretch : human.m_ArmStretch));
        c.Chain(end, top);
        SolveTwoBone(*skeleton, local, global, top, middle, end, goal.m_X.t, w);
        if (goal.m_HintWeightT > 0)
        {
            c.Chain(end, top);
            SolveHint(*skeleton, local, global, top, middle, end, goal.m_HintT, Clamp01(goal.m_HintWeightT));
        }
    }
    // Runs after all positions are solved, because turning the upper joints also turns the hands
    // and feet.
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const float r = Clamp01(goal.m_WeightR);
        const int32_t middle = c.Node(kLimbs[g][1]), end = c.Node(kLimbs[g][2]);
        if (!(r > 0) || middle < 0 || end < 0)
            continue;
        c.Chain(end, hips >= 0 ? hips : middle);
        const float4 j = FrameOf(*skeleton, global, end);
        // The blend runs between joint frames, with signs aligned to take the shorter way;
        // removing PostQ afterwards turns the result back into a node rotation.
        const float4 target = QuatAlign(j, goal.m_X.q);
        const float4 blended = QuatNormalize(j + (target - j) * r);
        SetGlobalRotation(*skeleton, local, global, end,
                          QuatNormalize(QuatMul(blended, QuatConj(PostQ(*skeleton, end)))));
        CorrectEndTwist(*skeleton, local, global, middle, end, 1, 0.05f);
    }
    // The chains covered the paths to the limb ends, so side branches such as the fingers still
    // have to follow.
    SkeletonPoseComputeGlobal(*skeleton, local, global);
}
} // namespace kinetra
