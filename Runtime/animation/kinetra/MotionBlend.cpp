/*
 * Combines the motion results of clips, either as a weighted sum over several sources or as a step
 * from one result toward another. Copy, add, normalise and lerp first turn the two flags and the
 * mask into a selection and touch only those field groups, so one blend needs the same flags and
 * mask throughout. A sum runs as Clear, one AddWeighted per source, then Normalize with the total
 * of the weights. Translations and velocities remain the plain weighted sum; rotations are brought
 * back to unit length.
 */
#include "Runtime/animation/kinetra/MotionBlend.h"

#include <algorithm>

namespace kinetra
{
namespace
{
// Groups that are not selected keep the destination's values.
struct Selection
{
    bool root;      // velocities and gravity weight
    bool rootX;     // current, start and stop X
    bool body;      // previous body X and target X
    bool leftFoot;
    bool rightFoot;
    bool human;     // horizontal weight and foot speeds
};

Selection Select(bool rootMotion, bool human, const HumanPoseMask& mask)
{
    // The mask counts only for a human. With its root bit set but no root motion, velocities,
    // gravity weight and the body transforms are blended while the current, start and stop
    // transforms are left alone.
    const bool rootBit = human && mask.Test(HumanPoseMask::kRootBit);
    return Selection{rootMotion || rootBit,
                     rootMotion,
                     rootBit,
                     human && mask.Test(HumanPoseMask::kFirstGoalBit),
                     human && mask.Test(HumanPoseMask::kFirstGoalBit + 1),
                     human};
}

// The transforms of the selected groups, in the same order for both records.
template <class R, class F>
void ForSelectedX(const Selection& s, R& a, const ClipMotionResult& b, const F& f)
{
    if (s.rootX)
    {
        f(a.m_MotionX, b.m_MotionX);
        f(a.m_MotionStartX, b.m_MotionStartX);
        f(a.m_MotionStopX, b.m_MotionStopX);
    }
    if (s.body)
    {
        f(a.m_PrevRootX, b.m_PrevRootX);
        f(a.m_TargetX, b.m_TargetX);
    }
    if (s.leftFoot)
        f(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
    if (s.rightFoot)
        f(a.m_PrevRightFootX, b.m_PrevRightFootX);
}

// The largest speed wins whatever the weights: 0.2 and 1.5 give 1.5 even if the faster clip weighs
// little. That is why Normalize does not divide these fields.
void MaxFootSpeeds(ClipMotionResult& d, const ClipMotionResult& s)
{
    d.m_LeftFootSpeedT = std::max(d.m_LeftFootSpeedT, s.m_LeftFootSpeedT);
    d.m_LeftFootSpeedQ = std::max(d.m_LeftFootSpeedQ, s.m_LeftFootSpeedQ);
    d.m_RightFootSpeedT = std::max(d.m_RightFootSpeedT, s.m_RightFootSpeedT);
    d.m_RightFootSpeedQ = std::max(d.m_RightFootSpeedQ, s.m_RightFootSpeedQ);
}

// i must lie in 0 to 6; it is not checked. The pointers lead into r, so writes through the result
// change the record.
xform* SevenX(ClipMotionResult& r, int i)
{
    xform* all[7] = {&r.m_MotionX,    &r.m_MotionStartX,   &r.m_MotionStopX,   &r.m_PrevRootX,
                     &r.m_PrevLeftFootX, &r.m_PrevRightFootX, &r.m_TargetX};
    return all[i];
}
} // namespace

void ClipMotionResultReset(ClipMotionResult& result)
{
    result.m_DeltaTime = 0;
    result.m_Velocity = float4(0, 0, 0, 0);
    result.m_AngularVelocity = float4(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
        *SevenX(result, i) = xform();
    result.m_GravityWeight = 0;
    result.m_HorizontalMotionWeight = 0;
}

void ClipMotionResultClear(ClipMotionResult& result)
{
    result.m_Velocity = float4(0, 0, 0, 0);
    result.m_AngularVelocity = float4(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i)
    {
        xform& x = *SevenX(result, i);
        x.t = float4(0, 0, 0, 0);
        // Zero rather than the identity, because AddWeighted adds onto it and an identity would
        // count as an extra source without rotation. The scale starts at 1 since the sum never
        // touches it.
        x.q = float4(0, 0, 0, 0);
        x.s = float4(1, 1, 1, 1);
    }
    result.m_GravityWeight = 0;
    result.m_HorizontalMotionWeight = 0;
    result.m_LeftFootSpeedT = result.m_LeftFootSpeedQ = 0;
    result.m_RightFootSpeedT = result.m_RightFootSpeedQ = 0;
}

void ClipMotionResultCopy(ClipMotionResult& destination, const ClipMotionResult& source, bool rootMotion, bool human,
                          const HumanPoseMask& mask)
{
    const Selection s = Select(rootMotion, human, mask);
    if (s.root)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    ForSelectedX(s, destination, source, [](xform& d, const xform& x) { d = x; });
    if (s.human)
    {
        destination.m_HorizontalMotionWeight = source.m_HorizontalMotionWeight;
        destination.m_LeftFootSpeedT = source.m_LeftFootSpeedT;
        destination.m_LeftFootSpeedQ = source.m_LeftFootSpeedQ;
        destination.m_RightFootSpeedT = source.m_RightFootSpeedT;
        destination.m_RightFootSpeedQ = source.m_RightFootSpeedQ;
    }
}

void ClipMotionResultAddWeighted(ClipMotionResult& accumulator, const ClipMotionResult& source, bool rootMotion,
                                 bool human, const HumanPoseMask& mask, float weight)
{
    const Selection s = Select(rootMotion, human, mask);
    if (s.root)
    {
        accumulator.m_Velocity += source.m_Velocity * weight;
        accumulator.m_AngularVelocity += source.m_AngularVelocity * weight;
        accumulator.m_GravityWeight += source.m_GravityWeight * weight;
    }
    ForSelectedX(s, accumulator, source, [weight](xform& a, const xform& x) {
        a.t += x.t * weight;
        const float4 q = x.q * weight;
        // q and -q are the same rotation, so a source pointing away from the sum is negated to
        // keep the two from cancelling. With w = 0.5 accumulated, a source of w = -1 at weight 0.5
        // adds +0.5, giving 1 instead of 0.
        a.q += std::signbit(Dot4(x.q, a.q)) ? -q : q;
    });
    if (s.human)
    {
        accumulator.m_HorizontalMotionWeight += source.m_HorizontalMotionWeight * weight;
        MaxFootSpeeds(accumulator, source);
    }
}

void ClipMotionResultNormalize(ClipMotionResult& accumulator, bool rootMotion, bool human, const HumanPoseMask& mask,
                               float& totalWeight)
{
    const Selection s = Select(rootMotion, human, mask);
    const float W = totalWeight;
    // Turns the sum into an average: 0.3 gathered over a total of 0.6 gives 0.5. Without weight
    // the division is skipped and the value stays as it is.
    if (s.root && W > 0)
        accumulator.m_GravityWeight /= W;
    // Weight missing from 1 counts as no rotation: a total of 0.6 adds 0.4 to w, a total of 1 or
    // more adds nothing. A cleared accumulator with total 0 thus ends as the identity.
    const float4 fill(0, 0, 0, std::clamp(1.0f - W, 0.0f, 1.0f));
    // The accumulator also fills the source parameter, which the lambda ignores.
    ForSelectedX(s, accumulator, accumulator, [&fill](xform& a, const xform&) { a.q = QuatNormalize(a.q + fill); });
    if (s.human && W > 0)
        accumulator.m_HorizontalMotionWeight /= W;
}

void ClipMotionResultLerp(ClipMotionResult& destination, const ClipMotionResult& source, bool rootMotion, bool human,
                          const HumanPoseMask& mask, float factor)
{
    // Negated so that NaN takes the copy as well as 1 and above. The copy also replaces the foot
    // speeds, where the blend below keeps the larger ones.
    if (!(factor < 1.0f))
    {
        ClipMotionResultCopy(destination, source, rootMotion, human, mask);
        return;
    }
    const Selection s = Select(rootMotion, human, mask);
    const float f = factor;
    if (s.root)
    {
        destination.m_Velocity += (source.m_Velocity - destination.m_Velocity) * f;
        destination.m_AngularVelocity += (source.m_AngularVelocity - destination.m_AngularVelocity) * f;
        destination.m_GravityWeight += (source.m_GravityWeight - destination.m_GravityWeight) * f;
    }
    ForSelectedX(s, destination, source, [f](xform& d, const xform& x) {
        d.t += (x.t - d.t) * f;
        d.s += (x.s - d.s) * f;
        // Without the alignment, halfway between q and -q would be a zero quaternion, which
        // QuatNormalize turns into the identity. The linear step shortens the quaternion, hence
        // the normalisation after it.
        const float4 q = QuatAlign(d.q, x.q);
        d.q = QuatNormalize(d.q + (q - d.q) * f);
    });
    if (s.human)
    {
        destination.m_HorizontalMotionWeight +=
            (source.m_HorizontalMotionWeight - destination.m_HorizontalMotionWeight) * f;
        // Independent of the factor: even at 0 a faster source raises the destination's foot
        // speeds.
        MaxFootSpeeds(destination, source);
    }
}
} // namespace kinetra
