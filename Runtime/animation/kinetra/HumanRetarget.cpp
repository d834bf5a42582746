/*
 * Turns a human pose into the local transforms of a skeleton. Muscle values become joint rotations
 * through each node's Axes, and the chain functions convert between local and global transforms
 * along one path of nodes. Retargeting places root and goals under the avatar, poses the bones,
 * re-expresses the hips relative to the body frame, applies translation offsets and writes the
 * root last. The twist pass then works on local transforms, moving roll from a limb bone to the
 * next one. The caller owns the local and global buffers; global is working storage here and need
 * not match local afterwards.
 */
#include "Runtime/animation/kinetra/HumanRetarget.h"

#include <cmath>

namespace kinetra
{
namespace
{
constexpr float kPi = 3.14159265f;
// Just under a quarter turn, so the tangent of a clamped half angle stays finite and keeps its
// sign.
constexpr float kMaxHalfAngle = 1.5707952f;

float Component(const float4& v, int k)
{
    return k == 0 ? v.x : k == 1 ? v.y : v.z;
}
void SetComponent(float4& v, int k, float value)
{
    (k == 0 ? v.x : k == 1 ? v.y : v.z) = value;
}

float SignOf(float s)
{
    // Zero counts as positive, so an axis with sign 0 still moves instead of being multiplied
    // away.
    return s < 0 ? -1.0f : 1.0f;
}

// Muscle value to joint angle: the limit on the value's side scales it; a
// limit of the wrong sign passes the value through, a zero limit gives 0.
float MuscleToAngle(float m, float minimum, float maximum)
{
    // With minimum -0.5, a muscle of -0.4 gives -0.4 * 0.5 = -0.2 radians. The value is not
    // clamped, so a muscle of -2 gives -1, beyond the limit.
    if (m < 0)
        return minimum < 0 ? m * -minimum : minimum == 0 ? 0.0f : m;
    return maximum > 0 ? m * maximum : maximum == 0 ? 0.0f : m;
}

// Inverse of MuscleToAngle for non-zero limits. A zero limit gives 0 here too, so whatever angle
// the joint had on that side is lost; TwistBone depends on this.
float AngleToMuscle(float a, float minimum, float maximum)
{
    if (a < 0)
        return minimum < 0 ? a / -minimum : minimum == 0 ? 0.0f : a;
    return maximum > 0 ? a / maximum : maximum == 0 ? 0.0f : a;
}

// Into (-pi, pi], the sign kept.
float WrapAngle(float a)
{
    // Wraps the magnitude and puts the sign back at the end, so opposite angles give opposite
    // results: 4 becomes about -2.283 and -4 about 2.283.
    float w = std::abs(a) + kPi;
    w -= 2 * kPi * std::trunc(w / (2 * kPi));
    w -= kPi;
    return a < 0 ? -w : w;
}

float4 Normalize3(const float4& v)
{
    const float d = Dot3(v, v);
    // A vector too short to have a direction gives zero, which QuatFromTo tests for.
    return d > 1e-30f ? v * (1.0f / std::sqrt(d)) : float4(0, 0, 0, 0);
}

bool HasNode(const SkeletonPose& pose, int32_t node)
{
    // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
    return node >= 0 && uint32_t(node) < pose.m_Count;
}

int32_t Parent(const Skeleton& skeleton, int32_t node)
{
    // Does no range check; callers test the node against the skeleton first.
    return skeleton.m_Node[node].m_ParentId;
}

int32_t BoneNode(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}
} // namespace

// Null when the node is out of range or has no valid axes entry; callers treat that as a joint
// without limits or frame. The pointer refers into the skeleton's own array.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (node < 0 || uint32_t(node) >= skeleton.m_Count)
        return nullptr;
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

float4 MuscleVectorToRotation(const Axes* axes, const float4& m)
{
    // Without axes the muscles are taken directly as the tangents of half angles, matching the
    // division by w in RotationToMuscleVector.
    if (axes == nullptr)
        return QuatNormalize(float4(m.x, m.y, m.z, 1));
    float4 t;
    for (int k = 0; k < 3; ++k)
    {
        const float a =
            MuscleToAngle(Component(m, k), Component(axes->m_Limit.m_Min, k), Component(axes->m_Limit.m_Max, k));
        // Wrapped first, so the half angle lies within a quarter turn either way. Example: muscle
        // 0.5 with maximum 0.8 gives angle 0.4, half angle 0.2 and tangent about 0.203.
        float h = WrapAngle(a) * 0.5f;
        h = h < -kMaxHalfAngle ? -kMaxHalfAngle : h > kMaxHalfAngle ? kMaxHalfAngle : h;
        SetComponent(t, k, std::tan(h) * SignOf(Component(axes->m_Sgn, k)));
    }
    float4 g;
    // The type sets the order in which the turn about x combines with the one about y and z. Type
    // 1 is the product (0, t.y, t.z, 1) * (t.x, 0, 0, 1), type 2 has the factors swapped, and the
    // default uses the three tangents together. RotationToMuscleVector must undo the same
    // formulas.
    switch (axes->m_Type)
    {
        case 1:
            g = float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1);
            break;
        case 2:
            g = float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1);
            break;
        default:
            g = float4(t.x, t.y, t.z, 1);
            break;
    }
    g = QuatNormalize(g);
    // The joint turns between its two frames, so zero muscles give m_PreQ * conj(m_PostQ), which
    // need not be the identity.
    return QuatNormalize(QuatMul(QuatMul(axes->m_PreQ, g), QuatConj(axes->m_PostQ)));
}

float4 RotationToMuscleVector(const Axes* axes, const float4& q)
{
    if (axes == nullptr)
    {
        const float w = q.w == 0 ? 1e-6f : q.w;
        return float4(q.x / w, q.y / w, q.z / w, 0);
    }
    // Strips both frames to recover the joint rotation g of MuscleVectorToRotation.
    const float4 r = QuatMul(QuatMul(QuatConj(axes->m_PreQ), q), axes->m_PostQ);
    // Dividing by w makes q and -q give the same muscles. At an exact half turn w is 0, and the
    // small substitute yields an angle just short of pi.
    const float w = r.w == 0 ? 1e-6f : r.w;
    const float x = r.x / w, y = r.y / w, z = r.z / w;
    float4 t(x, y, z, 0);
    // Solves the two coupled equations for t.y and t.z. Type 1 with t = (1, 0.5, 0) was stored as
    // y = 0.5, z = -0.5; here d = 2, so (0.5 + 0.5) / 2 = 0.5 and (-0.5 + 0.5) / 2 = 0 come back.
    const float d = 1 + x * x;
    if (axes->m_Type == 1)
        t = float4(x, (y - x * z) / d, (z + x * y) / d, 0);
    else if (axes->m_Type == 2)
        t = float4(x, (y + x * z) / d, (z - x * y) / d, 0);
    float4 m;
    for (int k = 0; k < 3; ++k)
    {
        // The axis sign is undone before AngleToMuscle picks a limit, so both directions use the
        // limit of the same side.
        const float a = 2 * std::atan(Component(t, k)) * SignOf(Component(axes->m_Sgn, k));
        SetComponent(m, k, AngleToMuscle(a, Component(axes->m_Limit.m_Min, k), Component(axes->m_Limit.m_Max, k)));
    }
    return m;
}

void MuscleToRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node)
{
    if (!HasNode(local, node) || uint32_t(node) >= skeleton.m_Count)
        return;
    // Only the rotation changes; translation and scale of the node stay.
    local.m_X[node].q = MuscleVectorToRotation(NodeAxes(skeleton, node), muscles);
}

float4 RotationToMuscle(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    if (!HasNode(local, node) || uint32_t(node) >= skeleton.m_Count)
        return float4(0, 0, 0, 0);
    return RotationToMuscleVector(NodeAxes(skeleton, node), local.m_X[node].q);
}

xform XformParentProduct(const xform& p, const xform& l)
{
    return XformMul(p, l);
}

xform XformLocalOf(const xform& p, const xform& g)
{
    xform l;
    // Undoes the parent's translation, rotation and scale in that order, so each scale component
    // of p must be non-zero. A parent at x = 1 with scale 2 and no rotation turns global x = 5
    // into local (5 - 1) / 2 = 2.
    const float4 inv(1.0f / p.s.x, 1.0f / p.s.y, 1.0f / p.s.z, 1);
    l.t = inv * QuatRotate(QuatConj(p.q), g.t - p.t);
    l.t.w = 0;
    l.q = QuatNormalize(QuatMul(QuatConj(p.q), g.q));
    l.s = inv * g.s;
    l.s.w = g.s.w;
    return l;
}

float4 QuatFromTo(const float4& a, const float4& b)
{
    const float4 u = Normalize3(a), v = Normalize3(b);
    if (Dot3(u, u) == 0 || Dot3(v, v) == 0)
        return QuatIdentity();
    const float d = Dot3(u, v);
    // Near opposite directions both the cross product and 1 + d approach zero, leaving nothing
    // reliable to normalise.
    if (d < -0.999999f)
    {
        // Opposite: half a turn about any axis across a.
        float4 axis = Cross3(u, float4(1, 0, 0, 0));
        // When a itself lies along x, the first cross product vanishes, so y is used instead.
        if (Dot3(axis, axis) < 1e-8f)
            axis = Cross3(u, float4(0, 1, 0, 0));
        axis = Normalize3(axis);
        return float4(axis.x, axis.y, axis.z, 0);
    }
    const float4 c = Cross3(u, v);
    // Adding 1 to the cosine gives the half-angle rotation without trigonometry: from x to y it is
    // (0, 0, 1, 1) normalised, a quarter turn about z.
    return QuatNormalize(float4(c.x, c.y, c.z, 1 + d));
}

namespace
{
// Parents first, up to the stop node or a root. A parent that does not come
// before its child is taken as no parent, so a damaged order cannot loop.
template <class Compute>
void WalkDownChain(const Skeleton& skeleton, int32_t node, int32_t stop, const Compute& compute)
{
    const int32_t p = Parent(skeleton, node);
    if (node != stop && p >= 0 && p < node)
        WalkDownChain(skeleton, p, stop, compute);
    // The stop node also gets its parent, although the walk did not compute it. Callers must
    // therefore have a valid global transform for the parent of the stop node. A stop that is not
    // on the path lets the walk run up to a root.
    compute(node, p >= 0 && p < node ? p : -1);
}
} // namespace

// Refreshes only the nodes from stop down to node; all other entries of global keep their old
// contents.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t stop)
{
    if (!HasNode(local, node) || !HasNode(global, node) || uint32_t(node) >= skeleton.m_Count)
        return;
    WalkDownChain(skeleton, node, stop,
                  [&](int32_t i, int32_t p)
                  { global.m_X[i] = p < 0 ? local.m_X[i] : XformParentProduct(global.m_X[p], local.m_X[i]); });
}

void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                            int32_t node, int32_t stop)
{
    if (!HasNode(local, node) || !HasNode(global, node) || uint32_t(node) >= skeleton.m_Count)
        return;
    WalkDownChain(skeleton, node, stop,
                  [&](int32_t i, int32_t p) {
                      // Translations and scales in global are left as they were, so only the
                      // rotations may be relied on afterwards.
                      global.m_X[i].q =
                          p < 0 ? local.m_X[i].q : QuatNormalize(QuatMul(global.m_X[p].q, local.m_X[i].q));
                  });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t node, int32_t stop)
{
    // Reads only global and writes only local, so walking upwards is fine. With stop equal to node
    // just one local transform is solved, from the global transform of its parent.
    for (int32_t i = node; HasNode(local, i) && HasNode(global, i) && uint32_t(i) < skeleton.m_Count;)
    {
        const int32_t p = Parent(skeleton, i) < i ? Parent(skeleton, i) : -1;
        local.m_X[i] = p < 0 ? global.m_X[i] : XformLocalOf(global.m_X[p], global.m_X[i]);
        if (i == stop || p < 0)
            break;
        i = p;
    }
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                           int32_t node, int32_t stop)
{
    for (int32_t i = node; HasNode(local, i) && HasNode(global, i) && uint32_t(i) < skeleton.m_Count;)
    {
        const int32_t p = Parent(skeleton, i) < i ? Parent(skeleton, i) : -1;
        local.m_X[i].q = p < 0 ? global.m_X[i].q : QuatNormalize(QuatMul(QuatConj(global.m_X[p].q), global.m_X[i].q));
        if (i == stop || p < 0)
            break;
        i = p;
    }
}

namespace
{
// A * (S t, q, s).
xform PlaceUnder(const xform& a, const xform& x, float scale)
{
    xform r;
    // The human's scale applies to the translation alone, not to the resulting scale: x = 1 with
    // scale 0.9 under an avatar of scale 2 lands 1.8 from the avatar's origin.
    r.t = a.t + QuatRotate(a.q, a.s * (x.t * scale));
    r.t.w = 0;
    r.q = QuatNormalize(QuatMul(a.q, x.q));
    r.s = a.s * x.s;
    return r;
}

void SetBones(const Human& human, HumanPose& pose, SkeletonPose& local)
{
    // Folding changes the pose in place, so callers pass their scratch copy, freshly filled with
    // muscles so that nothing is folded twice.
    FoldMissingBoneMuscles(human, pose);
    SetHumanBonesFromMuscles(human, pose, local);
}
} // namespace

// The first pose gives the root and the hips' placement; the second, when given, supplies goals,
// final muscles and translation offsets. The scratch pose must not be the second pose, since it is
// overwritten before that is read. If the skeleton is missing or a buffer is too small, nothing is
// written.
void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* second,
                                 const xform& avatarX, HumanPose& scratch, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || local.m_Count < skeleton->m_Count ||
        global.m_Count < skeleton->m_Count)
        return;
    const float scale = human.m_Scale;

    HumanPoseCopy(scratch, pose);
    scratch.m_RootX = PlaceUnder(avatarX, pose.m_RootX, scale);
    const HumanPose& goals = second != nullptr ? *second : pose;
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        xform x = PlaceUnder(avatarX, goals.m_GoalArray[g].m_X, scale);
        if (g < 2)
        {
            const Axes* axes = NodeAxes(*skeleton, BoneNode(human, human::GoalBone(g)));
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            // The first two goals are moved back along their own x axis by the bone's axes length,
            // scaled by avatar and goal. With unit scales, no rotation and length 0.1, the goal
            // moves by -0.1 in x. Without axes it stays put.
            x.t -= QuatRotate(x.q, float4(avatarX.s.x * goals.m_GoalArray[g].m_X.s.x * length, 0, 0, 0));
            x.t.w = 0;
        }
        scratch.m_GoalArray[g].m_X = x;
    }

    // Supplies translations, scales and the rotations that muscles do not set; without a reference
    // the caller's local contents serve instead.
    if (reference != nullptr)
        SkeletonPoseCopy(*reference, local);
    SetBones(human, scratch, local);

    SkeletonPoseComputeGlobal(*skeleton, local, global);
    // Centre and orientation must be measured from the first pose's bones, before the second pose
    // replaces their rotations.
    const float4 center = HumanCenterOfMass(human, global);
    const float4 body = HumanBodyOrientation(human, global);
    const int32_t hips = BoneNode(human, human::kHips);
    if (HasNode(local, hips))
    {
        const xform& g = global.m_X[hips];
        // The hips become relative to the mass centre and body orientation, the frame that node 0
        // receives at the end. The two compose correctly when the hips sit directly under node 0.
        local.m_X[hips].t = QuatRotate(QuatConj(body), g.t - center);
        local.m_X[hips].t.w = 0;
        local.m_X[hips].q = QuatNormalize(QuatMul(QuatConj(body), g.q));
        local.m_X[hips].s = g.s;
    }

    if (second != nullptr)
    {
        // Copying muscles only keeps the placed root and goals in scratch, which the last line
        // still needs.
        HumanPoseCopy(scratch, *second, true);
        SetBones(human, scratch, local);
    }
    if (human.m_HasTDoF)
        ApplyTranslationDoF(human, scratch, local, global);
    // Written last because global was computed, and the body frame measured, with the earlier
    // transform of node 0.
    local.m_X[0] = scratch.m_RootX;
}

void ApplyTranslationDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    struct Pair
    {
        int32_t bone, parent, entry;
    };
    // Each row names the bone to move, the bone whose frame directs the offset and the index in
    // m_TDoFArray. The second need not be the direct parent; nodes between are handled by the
    // chain.
    static const Pair kPairs[] = {
        {human::kSpine, human::kHips, 0},          {human::kChest, human::kSpine, 1},
        {human::kNeck, human::kChest, 2},          {human::kLeftUpperLeg, human::kHips, 3},
        {human::kRightUpperLeg, human::kHips, 4},  {human::kLeftShoulder, human::kChest, 5},
        {human::kRightShoulder, human::kChest, 6},
    };
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    for (const Pair& pair : kPairs)
    {
        const int32_t b = BoneNode(human, pair.bone), p = BoneNode(human, pair.parent);
        if (!HasNode(local, b) || !HasNode(local, p) || !HasNode(global, b) || !HasNode(global, p))
            continue;
        const int32_t pp = Parent(*skeleton, p);
        // Only the relation between the two bones matters, so the work is done in the frame above
        // p. This overwrites entries of global, and each pair rebuilds its own chain from local.
        if (HasNode(global, pp))
            global.m_X[pp] = XformIdentity();
        global.m_X[p] = local.m_X[p];
        SkeletonPoseComputeGlobalChain(*skeleton, local, global, b, p);
        const Axes* axes = NodeAxes(*skeleton, p);
        const float4 frame = axes != nullptr ? QuatNormalize(QuatMul(global.m_X[p].q, axes->m_PostQ)) : global.m_X[p].q;
        // The offset is given in the joint frame of p and scaled to the human: 0.1 on one axis
        // with m_Scale 0.9 and unit bone scale moves the bone 0.09.
        global.m_X[b].t += QuatRotate(frame, pose.m_TDoFArray[pair.entry] * human.m_Scale * global.m_X[p].s);
        global.m_X[b].t.w = 0;
        // Only the moved bone's local transform is solved; the chain above has just set its
        // parent's global transform.
        SkeletonPoseComputeLocalChain(*skeleton, global, local, b, b);
    }
}

void TransferTwist(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    const float4 post = axes != nullptr ? axes->m_PostQ : QuatIdentity();
    const float4 oldAxis = QuatRotate(QuatMul(oldRotation, post), float4(1, 0, 0, 0));
    const float4 newAxis = QuatRotate(QuatMul(newRotation, post), float4(1, 0, 0, 0));
    // Swings the new rotation by the shortest arc until its joint x axis points where the old one
    // did. The direction thus comes from the old rotation and the roll about that axis from the
    // new one.
    newRotation = QuatNormalize(QuatMul(QuatFromTo(newAxis, oldAxis), newRotation));
}

void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t end)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || !HasNode(local, top) || !HasNode(local, end) || !HasNode(global, top) ||
        !HasNode(global, end))
        return;
    const int32_t parent = Parent(*skeleton, top);
    // The chain multiplies by this rotation at the top bone; the identity suffices because only
    // rotations relative to it are compared.
    if (HasNode(global, parent))
        global.m_X[parent].q = QuatIdentity();
    SkeletonPoseComputeGlobalRotationChain(*skeleton, local, global, end, top);
    const float4 old = local.m_X[top].q;
    // Taken before the top bone changes, so that the end bone can be returned to this rotation.
    const float4 endRotation = global.m_X[end].q;

    const Axes* axes = NodeAxes(*skeleton, top);
    // The trip through muscles drops what the limits do not allow: with both x limits 0, any turn
    // about x comes back as 0. Non-zero limits return the angle unclamped.
    float4 g = MuscleVectorToRotation(axes, RotationToMuscleVector(axes, old));
    TransferTwist(*skeleton, old, g, top);
    local.m_X[top].q = g;

    // Refreshes the end bone's parent with the new top rotation. It also overwrites the end bone,
    // hence the restore before its local rotation is solved, which makes the end bone take up the
    // removed roll.
    SkeletonPoseComputeGlobalRotationChain(*skeleton, local, global, end, top);
    global.m_X[end].q = endRotation;
    SkeletonPoseComputeLocalRotationChain(*skeleton, global, local, end, end);
}

void ApplyTwists(const Human& human, SkeletonPose& local, SkeletonPose& global)
{
    // In each limb the lower bone comes before the upper one. The roll the upper bone hands down
    // then stays in the lower bone; in the reverse order the lower bone's own pass could push it
    // on to the hand or foot.
    static const int32_t kPairs[8][2] = {
        {human::kLeftLowerArm, human::kLeftHand},   {human::kLeftUpperArm, human::kLeftLowerArm},
        {human::kRightLowerArm, human::kRightHand}, {human::kRightUpperArm, human::kRightLowerArm},
        {human::kLeftLowerLeg, human::kLeftFoot},   {human::kLeftUpperLeg, human::kLeftLowerLeg},
        {human::kRightLowerLeg, human::kRightFoot}, {human::kRightUpperLeg, human::kRightLowerLeg},
    };
    for (const auto& pair : kPairs)
    {
        const int32_t top = BoneNode(human, pair[0]), end = BoneNode(human, pair[1]);
        if (top >= 0 && end >= 0)
            TwistBone(human, local, global, top, end);
    }
}
} // namespace kinetra
