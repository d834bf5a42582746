#pragma once
// Mathf: the single-precision functions shared by scripts, the value types and
// the UI code. Only the two colour-space curves are internal calls.
#include <cmath>
#include <cstdint>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Ref.h"

namespace VeltoEngine
{
struct FloatLimits
{
    static float minNormal;
    static float minDenormal;
    static bool flushToZero;
    static void Cctor();
};

struct Mathf
{
    static float Epsilon;
    static void Cctor();

    // Eight bytes of the generator as a little-endian integer, top bit
    // cleared: never negative.
    static int64_t RandomToLong(ambrel::Ref<ambrel::SystemRandom> random);

    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Atan2(float y, float x)
    {
        return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    static float Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }
    static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
    static float Log(float f, float p)
    {
        const double q = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
        return q == 0.0 ? 0.0f : static_cast<float>(q);
    }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // The minimum is tested first and never compared with the maximum.
    static float Clamp(float value, float min, float max) { return value < min ? min : value > max ? max : value; }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value < min ? min : value > max ? max : value;
    }
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }
    static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
    static float InverseLerp(float a, float b, float value)
    {
        if (a == b)
            return 0.0f;
        return Clamp01((value - a) / (b - a));
    }
    static float Floor(float f) { return std::floor(f); }
    static float Round(float f) { return static_cast<float>(RoundHalfToEven(f)); }
    static int32_t FloorToInt(float f) { return ToInt32(std::floor(f)); }
    static int32_t CeilToInt(float f) { return ToInt32(std::ceil(f)); }
    static int32_t RoundToInt(float f) { return ToInt32(RoundHalfToEven(f)); }
    static float Sign(float f) { return f < 0.0f ? -1.0f : 1.0f; }
    static float Repeat(float t, float length) { return t - std::floor(t / length) * length; }
    static float PingPong(float t, float length)
    {
        t = Repeat(t, length + length);
        return length - std::fabs(t - length);
    }
    static float DeltaAngle(float current, float target)
    {
        const float d = Repeat(target - current, 360.0f);
        return d > 180.0f ? d - 360.0f : d;
    }
    static bool Approximately(float a, float b)
    {
        return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    static float GammaToLinearSpace(float value);
    static float LinearToGammaSpace(float value);

    // Halves go to the even neighbour, computed in double precision.
    static double RoundHalfToEven(float f);
    // Truncation to 32 bits; NaN and values out of range give INT32_MIN, as
    // the processor's conversion does.
    static int32_t ToInt32(double v)
    {
        if (!(v > -2147483649.0 && v < 2147483648.0))
            return INT32_MIN;
        return static_cast<int32_t>(v);
    }
};
}

// The class library's generator, as RandomToLong takes it.
AMBREL_MANAGED_NAME(ambrel::SystemRandom, "System", "Random")
