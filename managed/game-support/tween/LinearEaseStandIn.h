#pragma once
// A stand-in for the ease curves: the ease kinds, the curve delegate type,
// the lookup from kind to curve and the call of a curve, with the linear
// curve for every kind. The curve library replaces this pair of files: its
// header takes the place of this one wherever it is included.
#include "managed/game-support/tween/TweenTypes.h"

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

// (t elapsed, b start, c change, d duration) -> value.
struct EaseFunction : ambrel::Delegate
{
};

// A new curve object for the kind.
EaseFunction* EaseFunctionFor(EaseKind kind);
// The curve's value; a null curve raises the null-reference error.
float EvaluateEase(EaseFunction* curve, float t, float b, float c, float d);
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::EaseKind, "Tween", "EaseKind")
AMBREL_MANAGED_NAME(Tween::EaseFunction, "Tween", "EaseFunction")
