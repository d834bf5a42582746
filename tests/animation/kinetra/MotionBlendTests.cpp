// Mixing root-motion records: weighted sums, normalisation and blends.
#include "Runtime/animation/kinetra/MotionBlend.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

using namespace kinetra;
using namespace kinetra_test;

namespace
{
// Velocities, translations and foot speeds are multiples of k, so a test can work out its expected
// values, such as a right foot speed of 6 for k = 2. Rotation, scale and the weights are the same
// for every k.
ClipMotionResult Sample(float k)
{
    ClipMotionResult r;
    r.m_Velocity = float4(k, 2 * k, 0, 0);
    r.m_AngularVelocity = float4(0, k, 0, 0);
    r.m_GravityWeight = 0.5f;
    r.m_HorizontalMotionWeight = 1;
    const float4 q = QuatNormalize(float4(0, 0.3f, 0, 1));
    for (xform* x : {&r.m_MotionX, &r.m_MotionStartX, &r.m_MotionStopX, &r.m_PrevRootX, &r.m_PrevLeftFootX,
                     &r.m_PrevRightFootX, &r.m_TargetX})
    {
        x->t = float4(k, 0, -k, 0);
        x->q = q;
        x->s = float4(2, 2, 2, 1);
    }
    r.m_LeftFootSpeedT = k;
    r.m_RightFootSpeedQ = 3 * k;
    return r;
}

// Sets every bit, so that in tests using it the mask holds nothing back.
HumanPoseMask FullMask()
{
    HumanPoseMask m;
    for (uint32_t b = 0; b < HumanPoseMask::kBitCount; ++b)
        m.Set(b);
    return m;
}
} // namespace

TEST(KinetraMotionBlend, WeightedSumsFillMissingWeightWithIdentity)
{
    const ClipMotionResult a = Sample(1);
    const float4 q = a.m_MotionX.q;
    const struct
    {
        float weight;
        bool negated;
    } cases[] = {{1, false}, {0.4f, false}, {1, true}, {0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "weight " << c.weight << " negated " << c.negated);
        // Starts from unrelated values, so anything the clear leaves behind would spoil the sums
        // below.
        ClipMotionResult acc = Sample(9);
        ClipMotionResultClear(acc);
        float total = 0;
        if (c.weight > 0)
        {
            // Two halves, the second on the opposite hemisphere when asked.
            ClipMotionResult b = a;
            // q and -q are the same rotation, but adding them as they stand would cancel out. The
            // sum must bring the second onto the hemisphere of the first.
            if (c.negated)
                b.m_MotionX.q = -b.m_MotionX.q;
            ClipMotionResultAddWeighted(acc, a, true, true, FullMask(), c.weight / 2);
            ClipMotionResultAddWeighted(acc, b, true, true, FullMask(), c.weight / 2);
            total = c.weight;
        }
        ClipMotionResultNormalize(acc, true, true, FullMask(), total);
        // The weight that is missing up to 1 goes to the identity: at 0.4 the sum is 0.4 * q plus
        // 0.6 in w, normalised afterwards. With no samples at all only the identity is left.
        const float4 expected =
            c.weight > 0 ? QuatNormalize(q * c.weight + float4(0, 0, 0, 1 - c.weight)) : QuatIdentity();
        EXPECT_TRUE(NearRotation(acc.m_MotionX.q, expected, 1e-5f));
        EXPECT_TRUE(Near4(acc.m_TargetX.q, expected, 1e-5f));
        EXPECT_TRUE(Near4(acc.m_MotionX.t, a.m_MotionX.t * c.weight)) << "translations are not divided";
        EXPECT_TRUE(Near4(acc.m_Velocity, a.m_Velocity * c.weight));
        // Unlike the translations, this weight is divided by the total: at 0.4 the sum is 0.2, and
        // 0.2 / 0.4 gives 0.5 again. A total of 0 must give 0 and not NaN.
        EXPECT_FLOAT_EQ(acc.m_GravityWeight, c.weight > 0 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(acc.m_LeftFootSpeedT, c.weight > 0 ? 1.0f : 0.0f) << "foot speeds take the maximum";
    }
}

TEST(KinetraMotionBlend, FlagsAndMaskSelectTheGroups)
{
    const ClipMotionResult source = Sample(2);
    HumanPoseMask feetOnly;
    // Only the left foot's goal bit is set, so the right foot and the root have to keep their
    // reset values.
    feetOnly.Set(HumanPoseMask::kFirstGoalBit);
    ClipMotionResult d;
    ClipMotionResultReset(d);
    ClipMotionResultCopy(d, source, false, true, feetOnly);
    EXPECT_TRUE(Near4(d.m_PrevLeftFootX.t, source.m_PrevLeftFootX.t));
    EXPECT_TRUE(Near4(d.m_PrevRightFootX.t, float4(0, 0, 0, 0))) << "bit 54 clear";
    EXPECT_TRUE(Near4(d.m_Velocity, float4(0, 0, 0, 0))) << "root bit clear, no root motion";
    EXPECT_TRUE(Near4(d.m_MotionX.t, float4(0, 0, 0, 0)));
    EXPECT_EQ(d.m_HorizontalMotionWeight, 1.0f);
    // Foot speeds come with the human flag and not with the foot's own bit: the right foot's bit
    // is clear, yet its speed of 3 * 2 arrives.
    EXPECT_EQ(d.m_RightFootSpeedQ, 6.0f);

    ClipMotionResult g;
    ClipMotionResultReset(g);
    // The flags are the other way round here, with an empty mask: the motion transforms need no
    // mask bit, while the human fields stay at their reset values.
    ClipMotionResultCopy(g, source, true, false, HumanPoseMask());
    EXPECT_TRUE(Near4(g.m_MotionStopX.s, float4(2, 2, 2, 1)));
    EXPECT_TRUE(Near4(g.m_PrevRootX.t, float4(0, 0, 0, 0))) << "body group is human only";
    EXPECT_EQ(g.m_LeftFootSpeedT, 0.0f);
}

TEST(KinetraMotionBlend, LerpMovesTowardTheSourceAndCopiesFromFactorOne)
{
    const ClipMotionResult source = Sample(4);
    // A factor of 2 checks that values above 1 act as 1 and don't overshoot the source.
    for (float factor : {0.0f, 0.25f, 1.0f, 2.0f})
    {
        SCOPED_TRACE(factor);
        ClipMotionResult d;
        ClipMotionResultReset(d);
        // The blend starts from the reset record, with zero translation and unit scale. At factor
        // 0.25 the x translation becomes 4 * 0.25 = 1, the scale 1.25 and the gravity weight
        // 0.125.
        ClipMotionResultLerp(d, source, true, true, FullMask(), factor);
        const float f = factor < 1 ? factor : 1;
        EXPECT_TRUE(Near4(d.m_MotionX.t, source.m_MotionX.t * f));
        EXPECT_TRUE(Near4(d.m_MotionX.s, float4(1, 1, 1, 1) + (float4(2, 2, 2, 1) - float4(1, 1, 1, 1)) * f));
        // Rotations are blended component by component and then normalised, which isn't the same
        // as a spherical interpolation.
        EXPECT_TRUE(Near4(d.m_MotionX.q, QuatNormalize(QuatIdentity() + (source.m_MotionX.q - QuatIdentity()) * f)));
        EXPECT_NEAR(d.m_GravityWeight, 0.5f * f, 1e-6f);
        EXPECT_EQ(d.m_RightFootSpeedQ, 12.0f) << "foot speeds take the maximum, also at 0";
    }
}
