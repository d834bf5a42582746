/*
 * Does arithmetic on human poses, measures a skeleton's body and turns muscle values into bone
 * rotations. To average poses, HumanPoseClear starts a sum, HumanPoseWeightedAdd adds each pose
 * and HumanPoseNormalizeSum makes the rotations valid again. HumanPoseSubtract makes a difference
 * that HumanPoseAddMasked can put onto another pose. The operations share templates that visit the
 * root, goals, muscles, fingers and translations, so goal weights and hints stay outside them. The
 * measuring functions read a global skeleton pose, which must be current.
 */
#include "Runtime/animation/kinetra/HumanPose.h"

#include "Runtime/animation/kinetra/HumanRetarget.h"

#include <cmath>

namespace kinetra
{
namespace
{
using namespace human;

constexpr uint32_t GoalBit(int g) { return HumanPoseMask::kFirstGoalBit + uint32_t(g); }
constexpr uint32_t MuscleBit(int m) { return HumanPoseMask::kFirstMuscleBit + uint32_t(m); }
constexpr uint32_t TDoFBit(int i) { return HumanPoseMask::kFirstTDoFBit + uint32_t(i); }

void ResetHandValues(HandPose& hand)
{
    for (float& v : hand.m_DoFArray)
        v = 0;
}

// Applies f to the root and to each goal transform.
template <class F>
void ForEachTransform(HumanPose& out, const HumanPose& a, const HumanPose& b, F&& f)
{
    // out may be the same object as a or b, as in HumanPoseWeightedAdd, so f must not overwrite a
    // field that it still has to read.
    f(out.m_RootX, a.m_RootX, b.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
        f(out.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
}

// Applies f to every muscle, finger value and translation component.
template <class F>
void ForEachValue(HumanPose& out, const HumanPose& a, const HumanPose& b, F&& f)
{
    for (int m = 0; m < kMuscleCount; ++m)
        out.m_DoFArray[m] = f(a.m_DoFArray[m], b.m_DoFArray[m]);
    for (int m = 0; m < kHandMuscleCount; ++m)
    {
        out.m_LeftHandPose.m_DoFArray[m] = f(a.m_LeftHandPose.m_DoFArray[m], b.m_LeftHandPose.m_DoFArray[m]);
        out.m_RightHandPose.m_DoFArray[m] = f(a.m_RightHandPose.m_DoFArray[m], b.m_RightHandPose.m_DoFArray[m]);
    }
    for (int i = 0; i < kTDoFBoneCount; ++i)
    {
        const float4& x = a.m_TDoFArray[i];
        const float4& y = b.m_TDoFArray[i];
        out.m_TDoFArray[i] = float4(f(x.x, y.x), f(x.y, y.y), f(x.z, y.z), f(x.w, y.w));
    }
}

// Per masked part: transforms f(dst, src), values g(dst, src).
template <class FT, class FV>
void ForEachMaskedPart(HumanPose& d, const HumanPose& s, const HumanPoseMask& mask, FT&& transform, FV&& value)
{
    // Parts whose bit is clear are left as they are in d, unlike HumanPoseApplyMask, which resets
    // them.
    if (mask.Test(HumanPoseMask::kRootBit))
        transform(d.m_RootX, s.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
        if (mask.Test(GoalBit(g)))
            transform(d.m_GoalArray[g].m_X, s.m_GoalArray[g].m_X);
    for (int m = 0; m < kMuscleCount; ++m)
        if (mask.Test(MuscleBit(m)))
            d.m_DoFArray[m] = value(d.m_DoFArray[m], s.m_DoFArray[m]);
    if (mask.Test(HumanPoseMask::kLeftFingersBit))
        for (int m = 0; m < kHandMuscleCount; ++m)
            d.m_LeftHandPose.m_DoFArray[m] = value(d.m_LeftHandPose.m_DoFArray[m], s.m_LeftHandPose.m_DoFArray[m]);
    if (mask.Test(HumanPoseMask::kRightFingersBit))
        for (int m = 0; m < kHandMuscleCount; ++m)
            d.m_RightHandPose.m_DoFArray[m] =
                value(d.m_RightHandPose.m_DoFArray[m], s.m_RightHandPose.m_DoFArray[m]);
    for (int i = 0; i < kTDoFBoneCount; ++i)
        if (mask.Test(TDoFBit(i)))
        {
            float4& x = d.m_TDoFArray[i];
            const float4& y = s.m_TDoFArray[i];
            x = float4(value(x.x, y.x), value(x.y, y.y), value(x.z, y.z), value(x.w, y.w));
        }
}

// The global position of a human bone; the origin for an absent one.
float4 BonePosition(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    // The origin is a real point to the callers' averages, so they test Present where an absent
    // bone would pull the result.
    if (node < 0 || static_cast<uint32_t>(node) >= global.m_Count)
        return float4(0, 0, 0, 0);
    const float4& t = global.m_X[node].t;
    return float4(t.x, t.y, t.z, 0);
}

bool Present(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

float4 Normalize3(const float4& v)
{
    const float d = Dot3(v, v);
    return d > 1e-30f ? v * (1.0f / std::sqrt(d)) : float4(0, 0, 0, 0);
}

// A rotation matrix (columns x, y, z) as a normalised quaternion.
float4 MatrixToQuat(const float4& x, const float4& y, const float4& z)
{
    // Divides by four times a component known not to be small: w for a positive trace, else the
    // one with the largest diagonal entry. A half turn about x has diagonal 1, -1, -1 and trace
    // -1, so s is 4 and x comes out as 1, where the first branch would divide by zero.
    const float trace = x.x + y.y + z.z;
    float4 q;
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = float4((y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s);
    }
    else if (x.x > y.y && x.x > z.z)
    {
        const float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
        q = float4(0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
    }
    else if (y.y > z.z)
    {
        const float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
        q = float4((y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
        q = float4((z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s);
    }
    return QuatNormalize(q);
}

const float4& PostQ(const Human& human, int32_t node)
{
    // Static because a reference is returned, which must stay valid after the call when the
    // skeleton, node or axes are missing.
    static const float4 kIdentity = QuatIdentity();
    const Skeleton* s = human.m_Skeleton.Get();
    if (s == nullptr || node < 0 || static_cast<uint32_t>(node) >= s->m_Count)
        return kIdentity;
    const int32_t axes = s->m_Node[node].m_AxesId;
    if (axes < 0 || static_cast<uint32_t>(axes) >= s->m_AxesCount)
        return kIdentity;
    return s->m_AxesArray[axes].m_PostQ;
}
} // namespace

HumanPoseMask HumanPoseMaskFull()
{
    HumanPoseMask m;
    m.word0 = 0xFFFFFFFFu;
    m.word1 = 0xFFFFFFFFu;
    // 32 + 32 + 2 = 66 bits: the root, 4 goals, 52 muscles, 2 for the hands' fingers and 7
    // translations.
    m.word2 = 3;
    return m;
}

bool HumanPoseMaskLeftFootGoal(const HumanPoseMask& mask) { return mask.Test(GoalBit(0)); }
bool HumanPoseMaskRightFootGoal(const HumanPoseMask& mask) { return mask.Test(GoalBit(1)); }

void HandPoseInit(HandPose& hand)
{
    hand = HandPose();
}

void HumanPoseInit(HumanPose& pose)
{
    pose = HumanPose();
}

void HandPoseCopyMuscles(const HandPose& source, HandPose& destination)
{
    for (int m = 0; m < kHandMuscleCount; ++m)
        destination.m_DoFArray[m] = source.m_DoFArray[m];
}

void HumanPoseReset(HumanPose& pose)
{
    // Resets the values that masks and blends work on; goal weights and hints keep theirs, whereas
    // HumanPoseInit replaces the whole pose.
    pose.m_RootX = xform();
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_X = xform();
    for (float& v : pose.m_DoFArray)
        v = 0;
    ResetHandValues(pose.m_LeftHandPose);
    ResetHandValues(pose.m_RightHandPose);
    for (float4& t : pose.m_TDoFArray)
        t = float4(0, 0, 0, 0);
}

void HumanPoseClear(HumanPose& pose)
{
    HumanPoseReset(pose);
    // Zero quaternions let HumanPoseWeightedAdd start from nothing; an identity here would pull
    // the average toward itself. They are no rotations until HumanPoseNormalizeSum has run.
    pose.m_RootX.q = float4(0, 0, 0, 0);
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_X.q = float4(0, 0, 0, 0);
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    // The flag leaves out the root and goals, but fingers and translations are still copied along
    // with the body muscles.
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        for (int g = 0; g < kGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    for (int m = 0; m < kMuscleCount; ++m)
        destination.m_DoFArray[m] = source.m_DoFArray[m];
    HandPoseCopyMuscles(source.m_LeftHandPose, destination.m_LeftHandPose);
    HandPoseCopyMuscles(source.m_RightHandPose, destination.m_RightHandPose);
    for (int i = 0; i < kTDoFBoneCount; ++i)
        destination.m_TDoFArray[i] = source.m_TDoFArray[i];
}

void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask)
{
    if (!mask.Test(HumanPoseMask::kRootBit))
        pose.m_RootX = xform();
    for (int g = 0; g < kGoalCount; ++g)
        if (!mask.Test(GoalBit(g)))
            pose.m_GoalArray[g].m_X = xform();
    for (int m = 0; m < kMuscleCount; ++m)
        if (!mask.Test(MuscleBit(m)))
            pose.m_DoFArray[m] = 0;
    if (!mask.Test(HumanPoseMask::kLeftFingersBit))
        ResetHandValues(pose.m_LeftHandPose);
    if (!mask.Test(HumanPoseMask::kRightFingersBit))
        ResetHandValues(pose.m_RightHandPose);
    for (int i = 0; i < kTDoFBoneCount; ++i)
        if (!mask.Test(TDoFBit(i)))
            pose.m_TDoFArray[i] = float4(0, 0, 0, 0);
}

void HumanPoseCopyMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    HumanPoseCopy(destination, source, false);
    const HumanPoseMask full = HumanPoseMaskFull();
    // A full mask skips the second pass; bits of word2 above the two used ones are ignored. Parts
    // outside the mask end up reset, not kept from the old destination.
    if (mask.word0 != full.word0 || mask.word1 != full.word1 || (mask.word2 & full.word2) != full.word2)
        HumanPoseApplyMask(destination, mask);
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(out, a, b, [](xform& o, const xform& x, const xform& y) { o = XformMul(x, y); });
    ForEachValue(out, a, b, [](float x, float y) { return x + y; });
}

void HumanPoseSubtract(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(out, a, b, [](xform& o, const xform& x, const xform& y) {
        // Expresses a relative to b: the offset is turned into b's frame and the rotation is
        // inverse(b) * a. Adding the result to b with HumanPoseAddMasked at weight 1 gives a back
        // when b's scale is 1. Both values are finished before o is written, as o may be x or y.
        const float4 inverse = QuatConj(y.q);
        float4 t = QuatRotate(inverse, x.t - y.t);
        t.w = 0;
        const float4 q = QuatNormalize(QuatMul(inverse, x.q));
        o.t = t;
        o.q = q;
        o.s = float4(1, 1, 1, 1);
    });
    ForEachValue(out, a, b, [](float x, float y) { return x - y; });
}

void HumanPoseScale(HumanPose& out, const HumanPose& a, float w)
{
    // Passes a twice because the helper expects two inputs; the second is ignored. The transform's
    // own scale is not weighted but set to 1.
    ForEachTransform(out, a, a, [w](xform& o, const xform& x, const xform&) {
        o.t = x.t * w;
        o.t.w = 0;
        o.q = QuatScaled(x.q, w);
        o.s = float4(1, 1, 1, 1);
    });
    ForEachValue(out, a, a, [w](float x, float) { return w * x; });
}

void HumanPoseWeightedAdd(HumanPose& sum, const HumanPose& a, float w)
{
    ForEachTransform(sum, sum, a, [w](xform& o, const xform&, const xform& x) {
        o.t += x.t * w;
        // The sign is matched to the running sum, since q and -q mean the same rotation and would
        // otherwise cancel. The sum is not of unit length until it is normalised.
        o.q += QuatAlign(o.q, x.q) * w;
    });
    ForEachValue(sum, sum, a, [w](float s, float x) { return s + w * x; });
}

void HumanPoseNormalizeSum(HumanPose& sum, float weightSum)
{
    // The weight missing up to 1 is filled with the identity rotation: weights adding up to 0.7
    // put 0.3 onto w. An empty sum thus becomes the identity instead of a zero quaternion.
    // Translations and muscles remain plain weighted sums.
    float c = 1.0f - weightSum;
    c = c < 0 ? 0 : (c > 1 ? 1 : c);
    auto fill = [c](float4& q) { q = QuatNormalize(float4(q.x, q.y, q.z, q.w + c)); };
    fill(sum.m_RootX.q);
    for (HumanGoal& g : sum.m_GoalArray)
        fill(g.m_X.q);
}

void HumanPoseBlend(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    if (w <= 0)
        return;
    // A full weight copies the masked parts exactly, without rounding or renormalising; the weight
    // is thereby limited to 1.
    if (w >= 1)
    {
        ForEachMaskedPart(
            destination, source, mask, [](xform& d, const xform& s) { d = s; }, [](float, float s) { return s; });
        return;
    }
    ForEachMaskedPart(
        destination, source, mask,
        [w](xform& d, const xform& s) {
            d.t = Lerp(d.t, s.t, w);
            d.s = Lerp(d.s, s.s, w);
            d.q = QuatNormalize(d.q + (QuatAlign(d.q, s.q) - d.q) * w);
        },
        [w](float d, float s) { return d + w * (s - d); });
}

void HumanPoseAddMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w)
{
    if (w <= 0)
        return;
    ForEachMaskedPart(
        destination, source, mask,
        [w](xform& d, const xform& s) {
            // The offset is turned by the destination's rotation before that rotation is changed;
            // swapping the two steps would move it along the wrong direction. Unlike in
            // HumanPoseBlend, weights above 1 exaggerate the addition.
            float4 t = d.t + QuatRotate(d.q, s.t * w * d.s);
            t.w = 0;
            d.t = t;
            d.q = QuatNormalize(QuatMul(d.q, QuatScaled(s.q, w)));
        },
        [w](float d, float s) { return d + w * s; });
}

void HumanPoseMirror(HumanPose& pose)
{
    // Covers muscles 0 to 17, from spine to jaw: front-back, nod, down-up and close keep their
    // sign, while sideways, twist and in-out movements flip. These bones are not swapped, the eyes
    // included.
    static const float kTrunkSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int m = 0; m < 18; ++m)
        pose.m_DoFArray[m] *= kTrunkSigns[m];
    auto swapRange = [&](int a, int b, int n) {
        for (int i = 0; i < n; ++i)
            std::swap(pose.m_DoFArray[a + i], pose.m_DoFArray[b + i]);
    };
    // Muscles 18 to 25 of the left leg trade with 26 to 33, and 34 to 42 of the left arm with 43
    // to 51. Their signs stay, as they are counted per side.
    swapRange(18, 26, 8);
    swapRange(34, 43, 9);

    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    auto mirror = [](xform& x) {
        // Reflection in the plane x = 0: a turn of 30 degrees about y becomes -30, while one about
        // x is unchanged.
        x.t.x = -x.t.x;
        x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    };
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        mirror(x);
        // Adds a half turn in the goal's own frame, about y for the feet and about z for the
        // hands, after the sides have been swapped.
        x.q = QuatMul(x.q, g < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0));
    }
    mirror(pose.m_RootX);

    for (int m = 0; m < kHandMuscleCount; ++m)
        std::swap(pose.m_LeftHandPose.m_DoFArray[m], pose.m_RightHandPose.m_DoFArray[m]);
    for (float4& t : pose.m_TDoFArray)
        t.x = -t.x;
    // Entries 3 and 4 are the upper legs, 5 and 6 the shoulders; spine, chest and neck stay in
    // place with x negated.
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    if (!Present(human, kNeck))
        for (int i = 0; i < 3; ++i)
        {
            // The head takes over the neck's three movements, as the spine does the chest's below.
            // Zeroing the source means that a second call adds nothing.
            m[9 + i] += m[6 + i];
            m[6 + i] = 0;
        }
    if (!Present(human, kChest))
        for (int i = 0; i < 3; ++i)
        {
            m[0 + i] += m[3 + i];
            m[3 + i] = 0;
        }
    if (!Present(human, kLeftShoulder))
    {
        // The shoulder's share is scaled before the upper arm takes it: shoulder 1 and arm 0.2
        // give 0.35.
        m[36] += 0.15f * m[34];
        m[37] += 0.28125f * m[35];
        m[34] = m[35] = 0;
    }
    if (!Present(human, kRightShoulder))
    {
        m[45] += 0.15f * m[43];
        m[46] += 0.28125f * m[44];
        m[43] = m[44] = 0;
    }
}

float4 JointFrameRotation(const Human& human, int32_t node, const float4& q)
{
    return QuatNormalize(QuatMul(q, PostQ(human, node)));
}

float4 InverseJointFrameRotation(const Human& human, int32_t node, const float4& q)
{
    // Undoes JointFrameRotation, as the conjugate of a unit quaternion is its inverse.
    return QuatNormalize(QuatMul(q, QuatConj(PostQ(human, node))));
}

// Takes a bone's mass to sit halfway to the next joint. Bones without a case of their own, such as
// head, hands and feet, use their joint position, and an index out of range gives the origin.
float4 BoneMassPoint(const Human& human, const SkeletonPose& global, int32_t bone)
{
    auto X = [&](int32_t b) { return BonePosition(human, global, b); };
    switch (bone)
    {
    case kHips: return (X(kLeftUpperLeg) + X(kRightUpperLeg) + X(kSpine)) * 0.33333334f;
    case kLeftUpperLeg: return (X(kLeftUpperLeg) + X(kLeftLowerLeg)) * 0.5f;
    case kRightUpperLeg: return (X(kRightUpperLeg) + X(kRightLowerLeg)) * 0.5f;
    case kLeftLowerLeg: return (X(kLeftLowerLeg) + X(kLeftFoot)) * 0.5f;
    case kRightLowerLeg: return (X(kRightLowerLeg) + X(kRightFoot)) * 0.5f;
    case kSpine:
        if (Present(human, kChest))
            return (X(kSpine) + X(kChest)) * 0.5f;
        // Without a chest the spine reaches up to the arms; the weights 0.1 + 0.45 + 0.45 add up
        // to 1.
        return X(kSpine) * 0.1f + (X(kLeftUpperArm) + X(kRightUpperArm)) * 0.45f;
    case kChest:
        // All three bones must exist, since a missing one would count as the origin and drag the
        // average there.
        if (Present(human, kNeck) && Present(human, kLeftShoulder) && Present(human, kRightShoulder))
            return (X(kChest) + X(kNeck) + X(kLeftShoulder) + X(kRightShoulder)) * 0.25f;
        return (X(kChest) + X(kLeftUpperArm) + X(kRightUpperArm)) * 0.33333334f;
    case kNeck: return (X(kNeck) + X(kHead)) * 0.5f;
    case kLeftShoulder: return (X(kLeftShoulder) + X(kLeftUpperArm)) * 0.5f;
    case kRightShoulder: return (X(kRightShoulder) + X(kRightUpperArm)) * 0.5f;
    case kLeftUpperArm: return (X(kLeftUpperArm) + X(kLeftLowerArm)) * 0.5f;
    case kRightUpperArm: return (X(kRightUpperArm) + X(kRightLowerArm)) * 0.5f;
    case kLeftLowerArm: return (X(kLeftLowerArm) + X(kLeftHand)) * 0.5f;
    case kRightLowerArm: return (X(kRightLowerArm) + X(kRightHand)) * 0.5f;
    default: return static_cast<uint32_t>(bone) < uint32_t(kBoneCount) ? X(bone) : float4(0, 0, 0, 0);
    }
}

float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global)
{
    float4 sum(0, 0, 0, 0);
    float mass = 0;
    for (int32_t b = 0; b < kBoneCount; ++b)
    {
        // An absent bone is left out of both the sum and the mass, so the centre stays a true
        // weighted average of the bones present.
        if (!Present(human, b))
            continue;
        sum += BoneMassPoint(human, global, b) * human.m_HumanBoneMass[b];
        mass += human.m_HumanBoneMass[b];
    }
    return mass > 0 ? sum * (1.0f / mass) : float4(0, 0, 0, 0);
}

float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    const float4 l = BonePosition(human, global, kLeftUpperLeg);
    const float4 r = BonePosition(human, global, kRightUpperLeg);
    const float4 la = BonePosition(human, global, kLeftUpperArm);
    const float4 ra = BonePosition(human, global, kRightUpperArm);
    const float4 up = Normalize3((la + ra) * 0.5f - (l + r) * 0.5f);
    const float4 side = Normalize3((r - l) + (ra - la));
    const float4 z = Normalize3(Cross3(side, up));
    // The side vector need not be square to up, as with a leaning or twisted trunk. Crossing twice
    // replaces it by an x axis at right angles to up and z, which a rotation matrix needs.
    const float4 x = Cross3(up, z);
    const float4 frame = MatrixToQuat(x, up, z);
    // Measured against the human's stored root rotation: a body whose frame equals it yields the
    // identity.
    return QuatNormalize(QuatMul(frame, QuatConj(human.m_RootX.q)));
}

float4 GoalHintPosition(const Human& human, const SkeletonPose& global, int32_t goal)
{
    switch (goal)
    {
    case 2: return BonePosition(human, global, kLeftLowerArm);
    case 3: return BonePosition(human, global, kRightLowerArm);
    case 0:
    case 1:
    {
        const int32_t knee = goal == 0 ? kLeftLowerLeg : kRightLowerLeg;
        const int32_t foot = goal == 0 ? kLeftFoot : kRightFoot;
        const int32_t footNode = human.m_HumanBoneIndex[foot];
        float4 footRotation = QuatIdentity();
        if (footNode >= 0 && static_cast<uint32_t>(footNode) < global.m_Count)
            footRotation = global.m_X[footNode].q;
        const float4 down = QuatRotate(JointFrameRotation(human, footNode, footRotation), float4(0, 1, 0, 0));
        // The knee is shifted along the foot's joint frame y axis, backwards, by a quarter of the
        // human's scale: 0.25 units at scale 1. An absent foot falls back to identity rotations.
        float4 p = BonePosition(human, global, knee) - down * (0.25f * human.m_Scale);
        p.w = 0;
        return p;
    }
    default: return float4(0, 0, 0, 0);
    }
}
} // namespace kinetra

namespace kinetra
{
// Writes local rotations only; root, goals and translations of the pose are not applied, and the
// caller has to recompute the globals.
void SetHumanBonesFromMuscles(const Human& human, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr)
        return;
    auto value = [&](int32_t muscle) { return muscle >= 0 ? pose.m_DoFArray[muscle] : 0.0f; };
    // Starts after the hips, which have no muscles.
    for (int32_t b = 1; b < human::kBoneCount; ++b)
    {
        const int32_t node = human.m_HumanBoneIndex[b];
        if (node == -1)
            continue;
        // The order is reversed: axis 2 goes into x and axis 0 into z. For the left lower leg that
        // is twist muscle 22 in x, 0 in y for the missing one, and stretch muscle 21 in z.
        const float4 m(value(human::BoneMuscle(b, 2)), value(human::BoneMuscle(b, 1)), value(human::BoneMuscle(b, 0)),
                       0);
        MuscleToRotation(*skeleton, local, m, node);
    }
    // Finger muscles per finger: 0 "1 Stretched", 1 "Spread", 2 "2 Stretched",
    // 3 "3 Stretched".
    auto hand = [&](const Hand* h, const HandPose& handPose) {
        if (h == nullptr)
            return;
        for (int32_t f = 0; f < human::kFingerCount; ++f)
            for (int32_t p = 0; p < human::kPhalanxCount; ++p)
            {
                const int32_t node = h->m_HandBoneIndex[human::HandBoneIndex(f, p)];
                if (node < 0)
                    continue;
                const float* v = &handPose.m_DoFArray[human::HandMuscleIndex(f, 0)];
                // The first phalanx takes the spread in y and its own stretch in z; the other two
                // have just a stretch, found at p + 1 because the spread sits at 1. For finger 1
                // the values start at 4, so its last phalanx reads value 7.
                const float4 m = p == 0 ? float4(0, v[1], v[0], 0) : float4(0, 0, v[p + 1], 0);
                MuscleToRotation(*skeleton, local, m, node);
            }
    };
    if (human.m_HasLeftHand)
        hand(human.m_LeftHand.Get(), pose.m_LeftHandPose);
    if (human.m_HasRightHand)
        hand(human.m_RightHand.Get(), pose.m_RightHandPose);
}
} // namespace kinetra
