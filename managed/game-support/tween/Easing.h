#pragma once
// The tween engine's 32 ease curves. Each is a stateless function of the
// elapsed time t, the start value b, the change c (end minus start) and the
// duration d: b at t = 0 and b + c at t = d (Punch: 0 at both ends), not
// clamped, so a t outside 0..d extrapolates. A duration of 0 gives the end
// value at once (b + c; Punch 0) instead of dividing by zero. The arithmetic
// is single precision except where a curve's comment says double.
//
// Managed code holds a curve as an EaseFunction delegate (EaseFunctionFor);
// C++ callers of the tween engine evaluate by kind with Ease::Evaluate, or
// call a delegate they hold with Ease::Invoke, which runs the curves of this
// file directly and anything else through the delegate.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Ref.h"

#include <cstdint>

namespace Tween
{
enum class EaseKind : int32_t
{
    Linear = 0,
    SineIn = 1,
    SineOut = 2,
    SineInOut = 3,
    QuadIn = 4,
    QuadOut = 5,
    QuadInOut = 6,
    CubicIn = 7,
    CubicOut = 8,
    CubicInOut = 9,
    QuartIn = 10,
    QuartOut = 11,
    QuartInOut = 12,
    QuintIn = 13,
    QuintOut = 14,
    QuintInOut = 15,
    ExpoIn = 16,
    ExpoOut = 17,
    ExpoInOut = 18,
    CircIn = 19,
    CircOut = 20,
    CircInOut = 21,
    ElasticIn = 22,
    ElasticOut = 23,
    ElasticInOut = 24,
    Punch = 25,
    BackIn = 26,
    BackOut = 27,
    BackInOut = 28,
    BounceIn = 29,
    BounceOut = 30,
    BounceInOut = 31,
};
constexpr int32_t kEaseKindCount = 32;

// Tween.EaseFunction: float Invoke(float t, float b, float c, float d).
struct EaseFunction : ambrel::Delegate
{
};

// One curve: (t, b, c, d) -> value.
using EaseCurve = float (*)(float t, float b, float c, float d);

// The curves by family, as static classes of the managed assembly.
struct Linear
{
    static float EaseNone(float t, float b, float c, float d);
};
struct Sine
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Quad
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Cubic
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Quart
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Quint
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Expo
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Circ
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
// Period 0.3 d (0.45 d in-out), amplitude c.
struct Elastic
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
    // A decaying shake around 0; b is not added.
    static float Punch(float t, float b, float c, float d);
};
// Overshoot 1.70158 (1.70158 * 1.525 in-out).
struct Back
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};
struct Bounce
{
    static float EaseIn(float t, float b, float c, float d);
    static float EaseOut(float t, float b, float c, float d);
    static float EaseInOut(float t, float b, float c, float d);
};

struct Ease
{
    // A new delegate bound to the curve of kind; any value outside 1..31
    // gives Linear. Each call makes a new delegate.
    static EaseFunction* EaseFunctionFor(EaseKind kind);

    // The curve of kind (outside 1..31: Linear), for C++ callers.
    static EaseCurve CurveFor(EaseKind kind);
    static float Evaluate(EaseKind kind, float t, float b, float c, float d) { return CurveFor(kind)(t, b, c, d); }
    // Calls a delegate as managed code would: a curve of this file directly,
    // any other method (or a combined delegate) through the runtime, whose
    // exception is raised again. A null delegate raises NullReferenceException.
    static float Invoke(ambrel::Ref<EaseFunction> function, float t, float b, float c, float d);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::EaseKind, "Tween", "EaseKind")
AMBREL_MANAGED_NAME(Tween::EaseFunction, "Tween", "EaseFunction")
