/*
 * Evaluates keyframe curves and color gradients, directly or through forms prepared beforehand.
 * GetSegmentCubic turns a pair of neighboring keys into a cubic in time since the first key, and
 * both the fast form and the range search build on it. BuildCurves stores the fast forms with the
 * scalar already multiplied in, so keys, scalar or state changed later call for another build.
 * Evaluation picks its path by state first and by isOptimizedCurve second, falling back to the
 * keys.
 */
#include "Runtime/particles/internal/ParticleCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Serves both as the slope value that marks a stepped key and as the start of an empty range.
constexpr float kInf = std::numeric_limits<float>::infinity();

const Keyframe kDefaultMaxKeys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
const Keyframe kDefaultMinKeys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.0f)};

void Widen(std::pair<float, float>& range, float v)
{
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
}

// The value range of one curve: keys, segment ends and turning points.
void WidenByCurveRange(const AnimationCurve& curve, std::pair<float, float>& range)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    Widen(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        const CubicSegment s = GetSegmentCubic(curve, i);
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        // Coefficients of the derivative, whose zeros are the turning points. With both keys at 0,
        // one second apart, out slope 4 and in slope 0, the cubic is 4x^3 - 8x^2 + 4x; its
        // derivative is zero at 1/3 and 1, and the value at 1/3 is about 0.593, a peak the keys
        // alone don't show.
        const float qa = 3.0f * s.a, qb = 2.0f * s.b, qc = s.c;
        float roots[2];
        int count = 0;
        // A nearly zero leading term would blow up the quadratic formula's division, so the
        // derivative is solved as a line. If that is flat as well there is no turning point to
        // add.
        if (std::fabs(qa) < 1e-5f)
        {
            if (std::fabs(qb) > 1e-5f)
                roots[count++] = -qc / qb;
        }
        else
        {
            const float d = qb * qb - 4.0f * qa * qc;
            if (d >= 0.0f)
            {
                const float root = std::sqrt(d);
                roots[count++] = (-qb + root) / (2.0f * qa);
                roots[count++] = (-qb - root) / (2.0f * qa);
            }
        }
        for (int k = 0; k < count; ++k)
            if (roots[k] >= 0.0f && start + roots[k] < end)
                Widen(range, s.Evaluate(roots[k]));
        Widen(range, s.Evaluate(end - start));
    }
}
} // namespace

CubicSegment GetSegmentCubic(const AnimationCurve& curve, int i)
{
    const Keyframe& k0 = curve.GetKey(i);
    const Keyframe& k1 = curve.GetKey(i + 1);
    // The floor keeps two keys at the same time from dividing by zero below.
    const float dt = std::max(k1.time - k0.time, 1e-4f);
    const float dv = k1.value - k0.value;
    const float m0 = k0.outSlope, m1 = k1.inSlope;
    // An infinite slope on either side means a step: the first key's value is held for the
    // segment. The test comes before the arithmetic, which would otherwise produce infinities or
    // NaN.
    if (m0 == kInf || m1 == kInf)
        return CubicSegment{0.0f, 0.0f, 0.0f, k0.value};
    CubicSegment s;
    s.a = (dt * (m0 + m1) - 2.0f * dv) / (dt * dt * dt);
    s.b = (3.0f * dv - 2.0f * dt * m0 - dt * m1) / (dt * dt);
    s.c = m0;
    s.d = k0.value;
    return s;
}

OptimizedPolynomialCurve::OptimizedPolynomialCurve()
{
    for (CubicSegment& s : segments)
        s = CubicSegment{0.0f, 0.0f, 0.0f, 0.0f};
}

bool OptimizedPolynomialCurve::IsOptimizable(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n <= 1)
        return true;
    if (n > 3)
        return false;
    // Bounds on the times themselves, so 0.9999 counts as near 1.
    const float first = curve.GetKey(0).time, last = curve.GetKey(n - 1).time;
    return first >= -1e-4f && first <= 1e-4f && last >= 1.0f - 1e-4f && last <= 1.0f + 1e-4f;
}

// On false the form keeps its former contents. A curve without keys succeeds and leaves all
// coefficients zero.
bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    if (!IsOptimizable(curve))
        return false;
    for (CubicSegment& s : segments)
        s = CubicSegment{0.0f, 0.0f, 0.0f, 0.0f};
    timeValue = 1.0f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0].d = segments[1].d = curve.GetKey(0).value * scale;
        return true;
    }
    // Segment 0 from key 0 to 1; segment 1 from key 1 to 2, or a copy of
    // segment 0 (split at 1) with two keys.
    segments[0] = GetSegmentCubic(curve, 0);
    if (n == 3)
    {
        segments[1] = GetSegmentCubic(curve, 1);
        // Segment 1 counts time from the middle key, so the split has to be exactly that key's
        // time.
        timeValue = curve.GetKey(1).time;
    }
    else
    {
        segments[1] = segments[0];
        timeValue = 1.0f;
    }
    for (CubicSegment& s : segments)
    {
        // Scaling all four coefficients scales the whole cubic, so readers of the fast form must
        // not multiply by the scalar again.
        s.a *= scale;
        s.b *= scale;
        s.c *= scale;
        s.d *= scale;
    }
    return true;
}

MinMaxCurve::MinMaxCurve()
{
    maxCurve.Assign(kDefaultMaxKeys, kDefaultMaxKeys + 2);
    minCurve.Assign(kDefaultMinKeys, kDefaultMinKeys + 2);
    BuildCurves();
}

// True only if both forms were built. After false, max may already be new while min is still the
// earlier one. The caller gets the answer as the result; isOptimizedCurve is not written here.
bool MinMaxCurve::BuildCurves()
{
    if (!polyCurves.max.BuildOptimizedCurve(maxCurve, scalar))
        return false;
    const bool twoCurves = IsRandom();
    return polyCurves.min.BuildOptimizedCurve(twoCurves ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::EvaluateSlow(float t, float r) const
{
    if (minMaxState == kMinMaxScalar)
        return scalar;
    // The first keys of the two curves act as the two scalars and time is ignored. With first keys
    // 0.5 and 1.5, scalar 2 and r = 0.25 the result is 0.75 * 1 + 0.25 * 3 = 1.5.
    if (minMaxState == kMinMaxTwoScalars)
        return (1.0f - r) * (FirstKeyValue(minCurve) * scalar) + r * (FirstKeyValue(maxCurve) * scalar);
    float v = maxCurve.EvaluateUncached(t) * scalar;
    if (minMaxState == kMinMaxTwoCurves)
        v = r * v + (1.0f - r) * (minCurve.EvaluateUncached(t) * scalar);
    return v;
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    if (minMaxState == kMinMaxScalar)
        return scalar;
    if (minMaxState == kMinMaxTwoScalars)
        return (1.0f - r) * (FirstKeyValue(minCurve) * scalar) + r * (FirstKeyValue(maxCurve) * scalar);
    if (isOptimizedCurve)
    {
        if (minMaxState == kMinMaxTwoCurves)
            return (1.0f - r) * polyCurves.min.Evaluate(t) + r * polyCurves.max.Evaluate(t);
        return polyCurves.max.Evaluate(t);
    }
    return EvaluateSlow(t, r);
}

std::pair<float, float> MinMaxCurve::GetScalarRange() const
{
    // Starts inverted so that the first value seen becomes both ends.
    std::pair<float, float> range(kInf, -kInf);
    WidenByCurveRange(maxCurve, range);
    if (IsRandom())
        WidenByCurveRange(minCurve, range);
    return std::pair<float, float>(scalar * range.first, scalar * range.second);
}

MinMaxCurveLoop ChooseCurveLoop(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxScalar)
        return kCurveLoopConstant;
    if (!curve.isOptimizedCurve)
        return kCurveLoopKeys;
    if (!curve.IsRandom())
        return kCurveLoopOneForm;
    return kCurveLoopTwoForms;
}

MinMaxGradient::MinMaxGradient() : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255) {}

void MinMaxGradient::InitializeOptimized(OptimizedMinMaxGradient& out) const
{
    OptimizedGradient::Build(maxGradient, out.max);
    // The min form is filled only in this state, the same one in which EvaluateOptimized reads it,
    // so the state must not change between the two calls.
    if (minMaxState == kGradientTwoGradients)
        OptimizedGradient::Build(minGradient, out.min);
}

uint32_t EvaluateOptimizedGradient(const OptimizedGradient& g, uint32_t time)
{
    if (g.count < 2)
        return 0xFFFFFFFFu;
    // The times are unsigned: without the clamp, a time before the first key would wrap around in
    // the subtraction below.
    time = std::clamp(time, g.times[0], g.times[g.count - 1]);
    uint32_t k = 1;
    // Stops at the first key at or after time, and at the last key at the latest. With times 0,
    // 100 and 255, time 100 stays in the first interval and 101 moves to the second.
    while (k < g.count - 1 && g.times[k] < time)
        ++k;
    const uint32_t w = (g.rcp[k] * (time - g.times[k - 1])) >> 16;
    return MixColorWords(g.colors[k - 1], g.colors[k], w);
}

uint32_t MinMaxGradient::EvaluateOptimized(const OptimizedMinMaxGradient& forms, uint32_t time, uint32_t w) const
{
    switch (minMaxState)
    {
    case kGradientGradient:
        return EvaluateOptimizedGradient(forms.max, time);
    case kGradientTwoColors:
        return MixColorWords(minColor.GetWord(), maxColor.GetWord(), w);
    case kGradientTwoGradients:
        return MixColorWords(EvaluateOptimizedGradient(forms.min, time), EvaluateOptimizedGradient(forms.max, time), w);
    default:
        return maxColor.GetWord();
    }
}
