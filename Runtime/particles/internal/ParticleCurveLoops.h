#pragma once
// A MinMaxCurve applied to a range of particles: the loop (constant, keys,
// one fast form, two fast forms) is chosen once before the range, so the
// per-particle work never tests the curve's state.
#include <cstddef>

#include "Runtime/particles/internal/ParticleCurves.h"

// timeAt(i) and factorAt(i) give particle i's curve time and random factor;
// apply(i, value) takes the value.
template <class TimeAt, class FactorAt, class Apply>
inline void ApplyCurve(const MinMaxCurve& curve, size_t first, size_t end, TimeAt timeAt, FactorAt factorAt,
                       Apply apply)
{
    switch (ChooseCurveLoop(curve))
    {
    case kCurveLoopConstant:
        for (size_t i = first; i < end; ++i)
            apply(i, curve.scalar);
        break;
    case kCurveLoopOneForm:
        for (size_t i = first; i < end; ++i)
            apply(i, curve.polyCurves.max.Evaluate(timeAt(i)));
        break;
    case kCurveLoopTwoForms:
        if (curve.minMaxState == kMinMaxTwoScalars)
        {
            const float lo = curve.FirstKeyValue(curve.minCurve) * curve.scalar;
            const float hi = curve.FirstKeyValue(curve.maxCurve) * curve.scalar;
            for (size_t i = first; i < end; ++i)
            {
                const float r = factorAt(i);
                apply(i, (1.0f - r) * lo + r * hi);
            }
        }
        else
            for (size_t i = first; i < end; ++i)
            {
                const float t = timeAt(i);
                const float r = factorAt(i);
                apply(i, (1.0f - r) * curve.polyCurves.min.Evaluate(t) + r * curve.polyCurves.max.Evaluate(t));
            }
        break;
    case kCurveLoopKeys:
        for (size_t i = first; i < end; ++i)
            apply(i, curve.EvaluateSlow(timeAt(i), factorAt(i)));
        break;
    }
}

// Three axis curves together: the velocity and force modules choose one of
// four loops for all three axes.
enum AxisCurvesLoop
{
    kAxisLoopConstant,     // all three constant
    kAxisLoopTwoForms,     // all fast forms, all random
    kAxisLoopMaxForm,      // all fast forms, not all random: the maximum, no factor
    kAxisLoopGeneral,      // each by the general rule
};

inline AxisCurvesLoop ChooseAxisCurvesLoop(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.minMaxState == kMinMaxScalar && y.minMaxState == kMinMaxScalar && z.minMaxState == kMinMaxScalar)
        return kAxisLoopConstant;
    const bool optimized = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    if (!optimized)
        return kAxisLoopGeneral;
    return x.IsRandom() && y.IsRandom() && z.IsRandom() ? kAxisLoopTwoForms : kAxisLoopMaxForm;
}

inline float EvaluateTwoForms(const MinMaxCurve& c, float t, float r)
{
    if (c.minMaxState == kMinMaxTwoScalars)
        return c.Evaluate(t, r);
    return (1.0f - r) * c.polyCurves.min.Evaluate(t) + r * c.polyCurves.max.Evaluate(t);
}

inline Vector3f EvaluateAxisCurves(AxisCurvesLoop loop, const MinMaxCurve& x, const MinMaxCurve& y,
                                   const MinMaxCurve& z, float t, float rx, float ry, float rz)
{
    switch (loop)
    {
    case kAxisLoopConstant:
        return Vector3f(x.scalar, y.scalar, z.scalar);
    case kAxisLoopTwoForms:
        return Vector3f(EvaluateTwoForms(x, t, rx), EvaluateTwoForms(y, t, ry), EvaluateTwoForms(z, t, rz));
    case kAxisLoopMaxForm:
        return Vector3f(x.polyCurves.max.Evaluate(t), y.polyCurves.max.Evaluate(t), z.polyCurves.max.Evaluate(t));
    default:
        return Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
    }
}
