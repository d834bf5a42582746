/*
 * Checks keyframe curves, their vector and quaternion forms, and colour gradients with the lookup
 * table built from them. Scalar curves are evaluated through two separate caches, one for wrapped
 * and one for clamped evaluation, and the tests compare these paths with uncached evaluation and
 * inspect the cached time range. Expected numbers come mostly from a two-key ramp whose values can
 * be worked out by hand, while random curves cover the segment search and time scaling. Infinity
 * plays two parts: a positive infinite slope marks a step, and a cache starting at infinity is
 * empty.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/math/AnimationCurve.h"
#include "core/math/Gradient.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::RandomSource;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve Ramp(int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve c;
    const Keyframe keys[] = {Keyframe(0, 0), Keyframe(1, 1)};
    c.Assign(keys, keys + 2);
    c.SetPreInfinity(pre);
    c.SetPostInfinity(post);
    return c;
}

// Times grow by at least 0.05 per key, so AddKey does not meet a duplicate time and the curve ends
// up with exactly the requested number of keys.
AnimationCurve RandomCurve(RandomSource& rng, int keys)
{
    AnimationCurve c;
    float t = rng.Range(-1, 1);
    for (int i = 0; i < keys; ++i)
    {
        c.AddKey(Keyframe(t, rng.Range(-2, 2), rng.Range(-3, 3), rng.Range(-3, 3)));
        t += rng.Range(0.05f, 0.5f);
    }
    return c;
}
}

TEST(AnimationCurve, SingleKeyIgnoresWrapModes)
{
    for (int mode : {0, 1, 2, 7})
    {
        AnimationCurve c;
        // The slopes are non-zero on purpose of the check: even 0.5 past the key, the value must
        // stay 5 and not follow the tangent.
        const Keyframe key(2.0f, 5.0f, 1.0f, 1.0f);
        c.Assign(&key, &key + 1);
        c.SetPreInfinity(mode);
        c.SetPostInfinity(mode);
        for (float t : {-100.0f, 2.0f, 2.5f, 1e9f})
        {
            EXPECT_EQ(c.Evaluate(t), 5.0f);
            EXPECT_EQ(c.EvaluateClamp(t), 5.0f);
            EXPECT_EQ(c.EvaluateUncached(t), 5.0f);
        }
    }
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateUncached(1.0f), 0.0f);
    // No finite time lies at or after a start of infinity, so an empty cache cannot produce a hit.
    // The range of an empty curve is inverted in the same spirit, with its minimum above its
    // maximum.
    EXPECT_EQ(empty.GetEvaluationCache().time, kInf);
    EXPECT_EQ(empty.GetRange(), std::make_pair(kInf, -kInf));
}

TEST(AnimationCurve, WrapModesOfARamp)
{
    AnimationCurve clamp = Ramp();
    EXPECT_EQ(clamp.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(clamp.Evaluate(5.0f), 1.0f);
    // Past the last key the cache covers everything from 1 to infinity, so later times can be
    // answered from it. Before the first key there is no such open end: the range starts 1000
    // before the requested time, -3 - 1000 = -1003, and ends at the first key.
    EXPECT_EQ(clamp.GetEvaluationCache().time, 1.0f);
    EXPECT_EQ(clamp.GetEvaluationCache().timeEnd, kInf);
    EXPECT_EQ(clamp.Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(clamp.GetEvaluationCache().time, -1003.0f);
    EXPECT_EQ(clamp.GetEvaluationCache().timeEnd, 0.0f);

    AnimationCurve repeat = Ramp(kCurveWrapRepeat, kCurveWrapRepeat);
    const float quarter = repeat.Evaluate(0.25f);
    EXPECT_FLOAT_EQ(repeat.Evaluate(1.25f), quarter);
    // The end of a repeating range belongs to the next cycle, so time 1 wraps to 0 and reads the
    // first key, not the last.
    EXPECT_EQ(repeat.Evaluate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(repeat.Evaluate(-0.75f), quarter);
    EXPECT_FLOAT_EQ(repeat.Evaluate(7.25f), quarter);

    AnimationCurve pingPong = Ramp(kCurveWrapPingPong, kCurveWrapPingPong);
    EXPECT_FLOAT_EQ(pingPong.Evaluate(1.25f), pingPong.EvaluateUncached(0.75f));
    EXPECT_FLOAT_EQ(pingPong.Evaluate(-0.25f), pingPong.EvaluateUncached(0.25f));
    // Ping-pong has a period of twice the range, so 2.5 is 0.5 into the second forward pass.
    // Repeat also lands on 0.5, having wrapped twice, and clamp stops at 1.
    EXPECT_FLOAT_EQ(pingPong.WrapTime(2.5f), 0.5f);
    EXPECT_FLOAT_EQ(repeat.WrapTime(2.5f), 0.5f);
    EXPECT_EQ(clamp.WrapTime(2.5f), 1.0f);
}

TEST(AnimationCurve, CachedEvaluationMatchesUncached)
{
    RandomSource rng(1);
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp})
    {
        AnimationCurve c = RandomCurve(rng, 16);
        c.SetPreInfinity(mode);
        c.SetPostInfinity(mode);
        const auto [first, last] = c.GetRange();
        for (int i = 0; i < 500; ++i)
        {
            // The first 250 samples walk forward through the keys, so neighbouring samples often
            // share a cached segment. The rest jump about, up to 3 outside either end, and force
            // refills and wrapping.
            const float t = i < 250 ? first + (last - first) * i / 250.0f : rng.Range(first - 3, last + 3);
            EXPECT_NEAR(c.Evaluate(t), c.EvaluateUncached(t), 2e-3f) << mode << " t=" << t;
        }
    }
}

TEST(AnimationCurve, HitsInsideTheCachedSegmentReadNoKeys)
{
    AnimationCurve c = Ramp();
    EXPECT_EQ(c.Evaluate(0.25f), 0.15625f);
    EXPECT_EQ(c.GetEvaluationCache().time, 0.0f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, 1.0f);
    // A key changed in place without ResetCache stays invisible inside the
    // cached range.
    c.GetKey(1).value = 3.0f;
    // The old cubic still answers with 0.5. After ResetCache the segment runs from 0 to 3 and the
    // midpoint becomes 1.5.
    EXPECT_EQ(c.Evaluate(0.5f), 0.5f);
    c.ResetCache();
    EXPECT_EQ(c.Evaluate(0.5f), 1.5f);
}

TEST(AnimationCurve, SegmentSearchAgreesWithBruteForce)
{
    RandomSource rng(2);
    AnimationCurve c = RandomCurve(rng, 20);
    const auto [first, last] = c.GetRange();
    AnimationCurve::Cache cache;
    for (int i = 0; i < 2000; ++i)
    {
        // The cached index is only a starting hint: whatever it holds, including -1, the segment
        // found must be the same.
        cache.index = rng.Int(-1, 19);
        const float t = rng.Range(first, last);
        int lhs = -5, rhs = -5;
        c.FindSegment(cache, t, lhs, rhs);
        int expected = 0;
        // The comparison includes equality, so a time exactly on a key belongs to the segment that
        // starts there. At the last key there is no right neighbour, and both indices name that
        // key.
        while (expected + 1 < c.GetKeyCount() && c.GetKey(expected + 1).time <= t)
            ++expected;
        EXPECT_EQ(lhs, expected) << "index " << cache.index << " t " << t;
        EXPECT_EQ(rhs, std::min(expected + 1, c.GetKeyCount() - 1));
    }
    // Out-of-range cached indices fall back to the search.
    cache.index = 1000;
    int lhs, rhs;
    c.FindSegment(cache, last + 1.0f, lhs, rhs);
    EXPECT_EQ(lhs, 19);
    EXPECT_EQ(rhs, 19);
}

TEST(AnimationCurve, ClampedEvaluation)
{
    AnimationCurve c = Ramp(kCurveWrapRepeat, kCurveWrapRepeat);
    // Clamped evaluation disregards the repeat mode set above; Evaluate would wrap time 1 to 0
    // here.
    EXPECT_EQ(c.EvaluateClamp(1.0f), 1.0f);
    EXPECT_EQ(c.EvaluateClamp(3.0f), 1.0f);
    EXPECT_EQ(c.GetClampCache().timeEnd, kInf);
    EXPECT_EQ(c.EvaluateClamp(-2.0f), 0.0f);
    EXPECT_EQ(c.GetClampCache().time, -1002.0f);
    EXPECT_EQ(c.EvaluateClamp(0.5f), 0.5f);
    // The wrapping cache is separate.
    EXPECT_EQ(c.GetEvaluationCache().time, kInf);
}

TEST(AnimationCurve, OnlyPlusInfinityMarksAStep)
{
    AnimationCurve c;
    const Keyframe steps[] = {Keyframe(0, 2, 0, kInf), Keyframe(1, 4)};
    c.Assign(steps, steps + 2);
    for (float t : {0.0f, 0.3f, 0.99f})
    {
        EXPECT_EQ(c.Evaluate(t), 2.0f);
        EXPECT_EQ(c.EvaluateUncached(t), 2.0f);
        EXPECT_EQ(c.EvaluateClamp(t), 2.0f);
    }
    // Either side can mark the step: an outgoing slope on the left key or, as here, an incoming
    // slope on the right key. The left key's value is held in both cases.
    const Keyframe right[] = {Keyframe(0, 2), Keyframe(1, 4, kInf, 0)};
    c.Assign(right, right + 2);
    EXPECT_EQ(c.Evaluate(0.5f), 2.0f);
    const Keyframe negative[] = {Keyframe(0, 2, 0, -kInf), Keyframe(1, 4)};
    c.Assign(negative, negative + 2);
    // Only the difference from a held step is tested. A NaN result would pass as well, since NaN
    // compares unequal to everything.
    EXPECT_NE(c.Evaluate(0.5f), 2.0f);
}

TEST(AnimationCurve, EditingKeys)
{
    AnimationCurve c = Ramp();
    c.Evaluate(0.5f);
    EXPECT_EQ(c.AddKey(Keyframe(0.5f, 9.0f)), 1);
    EXPECT_EQ(c.GetEvaluationCache().time, kInf);
    // A key at an existing time is refused with -1, and the stored key keeps its value instead of
    // being overwritten.
    EXPECT_EQ(c.AddKey(Keyframe(1.0f, 7.0f)), -1);
    EXPECT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(2).value, 1.0f);
    EXPECT_EQ(c.AddKey(Keyframe(-1.0f, 7.0f)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(5.0f, 7.0f)), 4);

    // The times are now -1, 0, 0.5, 1, 5. The end index is exclusive, so this removes 0 and 0.5
    // and leaves -1, 1, 5; an end beyond the last key, as in the next call, is cut to the key
    // count.
    c.RemoveKeys(1, 3);
    ASSERT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(1).time, 1.0f);
    c.RemoveKeys(2, 99);
    EXPECT_EQ(c.GetKeyCount(), 2);

    RandomSource rng(3);
    AnimationCurve original = RandomCurve(rng, 6);
    AnimationCurve scaled = original;
    // Stretching time while keeping the values only preserves the shape if the slopes shrink by
    // the same factor, which the samples between the keys verify.
    scaled.ScaleTime(2.0f);
    const auto [first, last] = original.GetRange();
    for (int i = 0; i <= 20; ++i)
    {
        const float t = first + (last - first) * i / 20.0f;
        EXPECT_NEAR(scaled.Evaluate(2.0f * t), original.Evaluate(t), 1e-4f);
    }
    EXPECT_EQ(scaled.GetRange().second, 2.0f * last);
}

TEST(AnimationCurveVec3, ComponentsStepOnTheirOwn)
{
    AnimationCurveVec3 c;
    EXPECT_EQ(c.EvaluateClamp(0.5f), Vector3f(0, 0, 0));
    // Only the outgoing y slope is infinite, so y holds 0 while x and z blend to 0.5.
    const KeyframeVec3 keys[] = {{0, {0, 0, 0}, {0, 0, 0}, {0, kInf, 0}}, {1, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}};
    c.Assign(keys, keys + 2);
    const Vector3f mid = c.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_FLOAT_EQ(mid.z, 0.5f);
    EXPECT_EQ(c.EvaluateClamp(2.0f), Vector3f(1, 1, 1));
    EXPECT_EQ(c.EvaluateClamp(-2.0f), Vector3f(0, 0, 0));
    EXPECT_EQ(c.GetRange(), std::make_pair(0.0f, 1.0f));
}

TEST(AnimationCurveQuaternion, AnyStepComponentHoldsTheWholeValue)
{
    AnimationCurveQuaternion c;
    // An empty curve returns all zeros, not the identity rotation, so callers cannot use it as a
    // rotation without checking.
    EXPECT_EQ(c.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 0));
    const Quaternionf zero(0, 0, 0, 0);
    KeyframeQuaternion keys[] = {{0, {0, 0, 0, 1}, zero, zero}, {1, {1, 0, 0, 1}, zero, zero}};
    c.Assign(keys, keys + 2);
    // Not normalised: the blend of the components as they are.
    const Quaternionf mid = c.EvaluateClamp(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.w, 1.0f);
    // A single infinite component is enough to hold all four, unlike the vector curve, where each
    // component steps by itself.
    keys[1].inSlope.w = kInf;
    c.Assign(keys, keys + 2);
    EXPECT_EQ(c.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
}

TEST(Gradient, DefaultAndRepair)
{
    Gradient g;
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
    EXPECT_EQ(g.key[1], Color32(255, 255, 255, 255));
    EXPECT_EQ(g.key[2], Color32(0, 0, 0, 0));
    EXPECT_EQ(g.ctime[1], 65535);
    EXPECT_EQ(g.atime[2], 0);

    Gradient stored;
    stored.key[0] = Color32(10, 20, 30, 40);
    stored.key[1] = Color32(1, 2, 3, 4);
    // Repair raises a count below two by copying the single key to the other end: alpha 40 goes
    // into key[1], whose colour stays, and the stored time 500 is replaced by 0 and 65535. Counts
    // above eight are cut to eight.
    stored.m_NumAlphaKeys = 1;
    stored.atime[0] = 500;
    stored.RepairKeyCounts();
    EXPECT_EQ(stored.m_NumAlphaKeys, 2);
    EXPECT_EQ(stored.atime[0], 0);
    EXPECT_EQ(stored.atime[1], 65535);
    EXPECT_EQ(stored.key[1], Color32(1, 2, 3, 40));

    stored.m_NumColorKeys = 0;
    stored.RepairKeyCounts();
    EXPECT_EQ(stored.key[1], Color32(10, 20, 30, 40));

    stored.m_NumColorKeys = 200;
    stored.m_NumAlphaKeys = 9;
    stored.RepairKeyCounts();
    EXPECT_EQ(stored.m_NumColorKeys, 8);
    EXPECT_EQ(stored.m_NumAlphaKeys, 8);
}

TEST(OptimizedGradient, Build)
{
    OptimizedGradient table;
    OptimizedGradient::Build(Gradient(), table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 65535u);
    EXPECT_EQ(table.colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(table.colors[1], 0xFFFFFFFFu);
    // The stored reciprocal is 2^24 divided by the time step, rounded down, plus 1: 16777216 /
    // 65535 gives 256, hence 257.
    EXPECT_EQ(table.rcp[1], 257u);

    // Red to blue, alpha keys at other times; shared times collapse.
    Gradient g;
    g.key[0] = Color32(255, 0, 0, 255);
    g.key[1] = Color32(0, 0, 255, 0);
    g.key[2] = Color32(0, 0, 0, 128);
    g.m_NumColorKeys = 2;
    g.m_NumAlphaKeys = 3;
    g.atime[0] = 0;
    g.atime[1] = 65535;
    g.atime[2] = 65535;
    g.atime[1] = 16384;
    g.key[1].a = 0;
    OptimizedGradient::Build(g, table);
    // Colour times 0 and 65535 merge with alpha times 0, 16384 and 65535 into three entries. The
    // middle one needs an interpolated colour, red 255 - 63 = 192 and blue 63, but takes its alpha
    // straight from the alpha key.
    ASSERT_EQ(table.count, 3u);
    EXPECT_EQ(table.times[1], 16384u);
    const Color32 quarter = Color32::FromWord(table.colors[1]);
    // f = (16384 * 65536 / 65535) / 256 = 64
    EXPECT_EQ(quarter.r, 255 - (255 * 64) / 256);
    EXPECT_EQ(quarter.b, (255 * 64) / 256);
    EXPECT_EQ(quarter.a, 0);
    EXPECT_EQ(Color32::FromWord(table.colors[2]).a, 128);
    EXPECT_EQ(table.rcp[1], 16777216u / 16384u + 1u);
    EXPECT_EQ(table.rcp[2], 16777216u / (65535u - 16384u) + 1u);

    // One alpha key: the alpha follows the colour keys.
    g.m_NumAlphaKeys = 1;
    OptimizedGradient::Build(g, table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(Color32::FromWord(table.colors[1]).a, 0);
    EXPECT_EQ(Color32::FromWord(table.colors[0]).a, 255);
}
