// The quantised rotation curves of clips: 32-bit rotations, hundredth-second
// key times, 6-bit slopes.
#include "Runtime/meshes/CompressedRotationCurve.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace kinetra;
using namespace kinetra_test;

// Packs 502 rotations in one call, unpacks them and compares pair by pair. The fixed seed makes
// the 500 random ones repeatable; two more are chosen by hand.
TEST(KinetraQuantisedRotation, RotationsComeBackWithinTheQuantisationStep)
{
    std::mt19937 rng(5);
    std::normal_distribution<float> n;
    std::vector<Quaternionf> q;
    for (int i = 0; i < 500; ++i)
    {
        // Four independent normal draws, once normalised, are spread evenly over all rotations, so
        // no axis or sign is favoured.
        float4 v = QuatNormalize(float4(n(rng), n(rng), n(rng), n(rng)));
        q.emplace_back(v.x, v.y, v.z, v.w);
    }
    q.emplace_back(0, 0, 0, 1);
    // The divisor is the length of (0.6, -0.6, 0.3, 0.3): the squares sum to 0.9, whose root is
    // 0.9486833. The two largest components tie in size but differ in sign.
    q.emplace_back(0.6f / 0.9486833f, -0.6f / 0.9486833f, 0.3f / 0.9486833f, 0.3f / 0.9486833f); // |x| = |y|
    PackedQuatVector packed;
    packed.PackQuats(q.data(), int(q.size()));
    std::vector<Quaternionf> back(q.size());
    ASSERT_TRUE(packed.UnpackQuats(back.data()));
    for (size_t i = 0; i < q.size(); ++i)
    {
        const float4 a(q[i].x, q[i].y, q[i].z, q[i].w), b(back[i].x, back[i].y, back[i].z, back[i].w);
        ASSERT_TRUE(NearRotation(a, b, 6e-3f)) << i;
        ASSERT_TRUE(std::isfinite(b.w) && std::isfinite(b.x));
    }
    packed.m_Data.resize_uninitialized(packed.m_Data.size() - 1);
    EXPECT_FALSE(packed.UnpackQuats(back.data())) << "a stream shorter than its items";
}

TEST(KinetraQuantisedRotation, KeyTimesAndSlopesSurviveCompression)
{
    QuaternionCurve curve;
    curve.path = "Hips";
    const float times[] = {0, 0.29f, 0.5f, 1.25f, 1.37f};
    for (float t : times)
        curve.keys.push_back(QuaternionKey{t, Quaternionf(0, 0, 0, 1), Quaternionf(0.1f, 0.1f, 0.1f, 0.1f),
                                           Quaternionf(0.1f, 0.1f, 0.1f, 0.1f)});
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(curve);
    QuaternionCurve back;
    ASSERT_TRUE(record.DecompressQuaternionCurve(back));
    ASSERT_EQ(back.keys.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(back.keys[i].time, times[i], 1e-6f) << "ticks are rounded, not truncated";
    // Five keys of four components make 20 slopes. They are all 0.1, so their range is zero and an
    // item needs no bits.
    EXPECT_EQ(record.m_Slopes.m_NumItems, 20u) << "equal slopes: in-slopes only";
    EXPECT_EQ(record.m_Slopes.m_BitSize, 0u);
    EXPECT_FLOAT_EQ(back.keys[3].outSlope.x, 0.1f);

    // One key whose out-slope differs from its in-slope doubles the stored slopes to 40. They now
    // span -0.4 to 0.1, and 63 steps over 0.5 are about 0.008 each, hence the tolerance of 0.01.
    curve.keys[2].outSlope = Quaternionf(-0.4f, 0, 0, 0);
    record.CompressQuaternionCurve(curve);
    ASSERT_TRUE(record.DecompressQuaternionCurve(back));
    EXPECT_EQ(record.m_Slopes.m_NumItems, 40u) << "a broken tangent keeps the out-slopes";
    EXPECT_NEAR(back.keys[2].outSlope.x, -0.4f, 0.01f);
    EXPECT_NEAR(back.keys[2].inSlope.x, 0.1f, 0.01f);
    EXPECT_NEAR(back.keys[3].outSlope.y, 0.1f, 0.01f);
}
