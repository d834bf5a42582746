// MinMaxCurve and MinMaxGradient: the four states, the fast form and its
// limits, the range query, the gradient forms and the random factor; and the
// integrated forms with their ranges and the cubic solver.
#include "Runtime/particles/internal/ParticleCurveIntegration.h"
#include "Runtime/particles/internal/ParticleCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    c.Assign(keys.begin(), keys.end());
    return c;
}

// A seed whose first output has all 23 low bits set, and one with none.
uint32_t SeedWithLowBits(uint32_t wanted)
{
    for (uint32_t s = 0;; ++s)
        if ((ParticleRandomFirstOutput(s, 0) & 0x7FFFFFu) == wanted)
            return s;
}
} // namespace

TEST(MinMaxCurve, StatesEvaluateByTheirRule)
{
    MinMaxCurve fresh;
    EXPECT_EQ(fresh.Evaluate(0.3f, 0.7f), 1.0f);
    fresh.SetScalar(3.0f);
    EXPECT_EQ(fresh.Evaluate(0.9f, 0.1f), 3.0f);

    MinMaxCurve constants;
    constants.minMaxState = kMinMaxTwoScalars;
    constants.minCurve = Curve({Keyframe(0, 2), Keyframe(1, 5)});
    constants.maxCurve = Curve({Keyframe(0, 4), Keyframe(1, 9)});
    constants.isOptimizedCurve = constants.BuildCurves();
    for (float age : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(constants.Evaluate(age, 0.0f), 2.0f) << "only the first keys count";
        EXPECT_EQ(constants.Evaluate(age, 1.0f), 4.0f);
        EXPECT_EQ(constants.Evaluate(age, 0.5f), 3.0f);
    }

    // The fast form and the keys give the same values for a curve that has both.
    MinMaxCurve two;
    two.minMaxState = kMinMaxTwoCurves;
    two.scalar = 2.0f;
    two.minCurve = Curve({Keyframe(0, 0, 0, 1), Keyframe(1, 1, 1, 0)});
    two.maxCurve = Curve({Keyframe(0, 1, 0, 0), Keyframe(0.5f, 3, 0, 0), Keyframe(1, 2, 0, 0)});
    two.isOptimizedCurve = two.BuildCurves();
    ASSERT_TRUE(two.isOptimizedCurve);
    for (float t : {0.0f, 0.2f, 0.5f, 0.51f, 0.9f})
        for (float r : {0.0f, 0.3f, 1.0f})
            EXPECT_NEAR(two.Evaluate(t, r), two.EvaluateSlow(t, r), 1e-4f) << t << " " << r;
}

TEST(MinMaxCurve, RandomFactorReachesBothEnds)
{
    EXPECT_EQ(ParticleRandomFactor(SeedWithLowBits(0x7FFFFFu), 0), 1.0f);
    EXPECT_EQ(ParticleRandomFactor(SeedWithLowBits(0), 0), 0.0f);
    // The closed form is the first output of a generator seeded with seed + offset.
    for (uint32_t seed : {0u, 1u, 4920u, 0xFFFFFFFFu})
    {
        RandomState r;
        InitRandomState(r, seed + 1494990940u);
        EXPECT_EQ(ParticleRandomFirstOutput(seed, 1494990940u), RandomNext(r));
    }
}

TEST(OptimizedPolynomialCurve, OptimisableCurvesAndSegmentChoice)
{
    const struct
    {
        AnimationCurve curve;
        bool optimisable;
    } cases[] = {
        {Curve({}), true},
        {Curve({Keyframe(0.3f, 2)}), true},
        {Curve({Keyframe(0.0001f, 0), Keyframe(0.9999f, 1)}), true},
        {Curve({Keyframe(0.00011f, 0), Keyframe(1, 1)}), false},
        {Curve({Keyframe(0, 0), Keyframe(0.3f, 1), Keyframe(0.6f, 1), Keyframe(1, 0)}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptimizedPolynomialCurve::IsOptimizable(c.curve), c.optimisable) << c.curve.GetKeyCount();

    // Three keys: segment 1 takes over strictly after key 1's time.
    OptimizedPolynomialCurve form;
    ASSERT_TRUE(form.BuildOptimizedCurve(Curve({Keyframe(0, 0), Keyframe(0.5f, 10), Keyframe(1, 0)}), 1.0f));
    EXPECT_EQ(form.timeValue, 0.5f);
    EXPECT_EQ(form.Evaluate(0.5f), form.segments[0].Evaluate(0.5f));
    EXPECT_EQ(form.Evaluate(0.5001f), form.segments[1].Evaluate(0.5001f - 0.5f));
    EXPECT_NEAR(form.Evaluate(0.5f), 10.0f, 1e-4f);

    // An infinite out-slope makes a step holding the first key's value.
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE(form.BuildOptimizedCurve(Curve({Keyframe(0, 3, 0, inf), Keyframe(1, 8)}), 2.0f));
    EXPECT_EQ(form.Evaluate(0.0f), 6.0f);
    EXPECT_EQ(form.Evaluate(0.99f), 6.0f);

    // A read whose random state needs a four-key lower curve has no fast form.
    MinMaxCurve c;
    c.minMaxState = kMinMaxTwoCurves;
    c.minCurve = Curve({Keyframe(0, 0), Keyframe(0.3f, 1), Keyframe(0.6f, 1), Keyframe(1, 0)});
    EXPECT_FALSE(c.BuildCurves());
    EXPECT_EQ(ChooseCurveLoop(c), kCurveLoopKeys);
}

TEST(MinMaxCurve, ScalarRangeCoversTurningPoints)
{
    MinMaxCurve c;
    EXPECT_EQ(c.GetScalarRange(), std::make_pair(1.0f, 1.0f));
    c.scalar = 2.0f;
    // A bump: 0 at both ends, slopes 4 and -4 peak at 1 in the middle.
    c.maxCurve = Curve({Keyframe(0, 0, 0, 4), Keyframe(1, 0, -4, 0)});
    c.minMaxState = kMinMaxCurve;
    const auto range = c.GetScalarRange();
    EXPECT_NEAR(range.first, 0.0f, 1e-5f);
    EXPECT_NEAR(range.second, 2.0f, 1e-4f) << "twice the peak of 1";

    MinMaxCurve empty;
    empty.maxCurve = Curve({});
    empty.minCurve = Curve({});
    empty.minMaxState = kMinMaxTwoCurves;
    EXPECT_EQ(empty.GetScalarRange().second, -std::numeric_limits<float>::infinity());
}

TEST(MinMaxGradient, ColourMixesOnBytePairs)
{
    MinMaxGradient g;
    g.minMaxState = kGradientTwoColors;
    g.minColor = Color32(0, 0, 0, 255);
    g.maxColor = Color32(255, 255, 255, 255);
    OptimizedMinMaxGradient forms;
    g.InitializeOptimized(forms);
    const struct
    {
        uint32_t w;
        uint8_t channel;
    } cases[] = {{0, 0}, {128, 127}, {255, 254}};
    for (const auto& c : cases)
    {
        const Color32 out = Color32::FromWord(g.EvaluateOptimized(forms, 0, c.w));
        EXPECT_EQ(out.r, c.channel) << c.w;
        EXPECT_EQ(out.b, c.channel) << c.w;
        EXPECT_EQ(out.a, 255) << "equal channels stay";
    }

    // A form with a single merged time is opaque white.
    Gradient single;
    single.ctime[1] = 0;
    single.atime[1] = 0;
    single.key[0] = single.key[1] = Color32(10, 20, 30, 40);
    OptimizedGradient one;
    OptimizedGradient::Build(single, one);
    ASSERT_EQ(one.count, 1u);
    EXPECT_EQ(EvaluateOptimizedGradient(one, 100), 0xFFFFFFFFu);

    // A black-to-white gradient at its middle.
    Gradient ramp;
    ramp.key[0] = Color32(0, 0, 0, 255);
    OptimizedGradient form;
    OptimizedGradient::Build(ramp, form);
    EXPECT_NEAR(Color32::FromWord(EvaluateOptimizedGradient(form, GradientTime(0.5f))).g, 127, 1);
    EXPECT_EQ(GradientTime(-1.0f), 0u);
    EXPECT_EQ(GradientTime(2.0f), 65535u);
}

TEST(PolynomialCurve, SegmentsAndValidity)
{
    PolynomialCurve p;
    p.BuildCurve(Curve({Keyframe(0.25f, 1), Keyframe(0.75f, 3)}), 1.0f);
    ASSERT_EQ(p.segmentCount, 3);
    EXPECT_EQ(p.times[0], 0.25f);
    EXPECT_EQ(p.times[1], 0.75f);
    EXPECT_EQ(p.times[2], 1.01f);
    EXPECT_EQ(p.segments[0].d, 1.0f);
    EXPECT_EQ(p.segments[2].d, 3.0f);

    AnimationCurve nine, late;
    for (int i = 0; i < 9; ++i)
    {
        nine.AddKey(Keyframe(i / 8.0f, float(i)));
        late.AddKey(Keyframe(0.1f + i * 0.1f, float(i)));
    }
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(nine));
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(late));
    // Building from a curve of too many segments keeps to the table.
    AnimationCurve many;
    for (int i = 0; i < 40; ++i)
        many.AddKey(Keyframe(i / 39.0f, float(i % 3)));
    p.BuildCurve(many, 1.0f);
    EXPECT_EQ(p.segmentCount, int(PolynomialCurve::kMaxSegments));
}

TEST(PolynomialCurve, IntegralsOfTheConstantCurve)
{
    MinMaxCurve c;
    OptimizedPolynomialCurve once = c.polyCurves.max, twice = c.polyCurves.max;
    once.Integrate();
    twice.DoubleIntegrate();
    EXPECT_NEAR(once.EvaluateIntegrated(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(twice.EvaluateDoubleIntegrated(1.0f), 0.5f, 1e-6f);

    PolynomialCurve general;
    general.BuildCurve(c.maxCurve, 2.0f);
    general.Integrate();
    EXPECT_NEAR(general.EvaluateIntegrated(0.25f), 0.5f, 1e-6f);
    EXPECT_EQ(general.EvaluateIntegrated(1.02f), 1.0f);
    PolynomialCurve general2;
    general2.BuildCurve(Curve({Keyframe(0.5f, 4)}), 1.0f);
    general2.DoubleIntegrate();
    EXPECT_NEAR(general2.EvaluateDoubleIntegrated(0.5f), 0.5f, 1e-6f) << "4 x 0.5^2 / 2";

    // The range of an integral always holds 0, even when it only grows; the
    // general form runs to 1.01, the fast form to 1.
    auto range = c.FindMinMaxIntegrated();
    EXPECT_EQ(range.first, 0.0f);
    EXPECT_NEAR(range.second, 1.01f, 1e-5f);
    c.isOptimizedCurve = c.BuildCurves();
    range = c.FindMinMaxIntegrated();
    EXPECT_EQ(range.first, 0.0f);
    EXPECT_NEAR(range.second, 1.0f, 1e-5f);
    MinMaxCurve negative;
    negative.SetScalar(-2.0f);
    EXPECT_NEAR(negative.FindMinMaxDoubleIntegrated().first, -1.0f, 1e-5f);
    EXPECT_EQ(negative.FindMinMaxDoubleIntegrated().second, 0.0f);
}

TEST(CubicRoots, SolvesTheThreeCases)
{
    double roots[3];
    EXPECT_EQ(CubicRoots(0, 0, 0, 5, roots), 0) << "a flat cubic has no root";
    ASSERT_EQ(CubicRoots(0, 0, 2, -4, roots), 1);
    EXPECT_NEAR(roots[0], 2.0, 1e-9);
    ASSERT_EQ(CubicRoots(0, 1, 0, -4, roots), 2);
    // (x - 1)(x - 2)(x - 3)
    ASSERT_EQ(CubicRoots(1, -6, 11, -6, roots), 3);
    double sorted[3] = {roots[0], roots[1], roots[2]};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 1.0, 1e-3);
    EXPECT_NEAR(sorted[1], 2.0, 1e-3);
    EXPECT_NEAR(sorted[2], 3.0, 1e-3);
    // x^3 - 8: one real root.
    ASSERT_EQ(CubicRoots(1, 0, 0, -8, roots), 1);
    EXPECT_NEAR(roots[0], 2.0, 1e-6);
}

TEST(CubicRoots, EveryRootItReturnsIsARoot)
{
    struct Case
    {
        double a, b, c, d;
    };
    // One real root on either side of zero, with and without a linear term,
    // a triple root, and a scaled cubic.
    const Case cases[] = {{1, 0, 0, 8}, {1, 0, 0, -8}, {1, 0, 1, 10},   {1, 2, 1, 2},
                          {1, 3, 3, 1}, {2, 0, 0, 16}, {1, -6, 11, -6}, {-1, 0, 0, 27}};
    for (const Case& k : cases)
    {
        double roots[3];
        const int n = CubicRoots(k.a, k.b, k.c, k.d, roots);
        ASSERT_GE(n, 1) << k.a << "x^3 + " << k.b << "x^2 + " << k.c << "x + " << k.d;
        for (int i = 0; i < n; ++i)
        {
            const double x = roots[i];
            EXPECT_NEAR(((k.a * x + k.b) * x + k.c) * x + k.d, 0.0, 1e-3)
                << "root " << x << " of " << k.a << "x^3 + " << k.b << "x^2 + " << k.c << "x + " << k.d;
        }
    }
}
