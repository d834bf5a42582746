#pragma once
// Scalar helpers shared by the math value types. Header-only and cheap.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace velto::math
{
constexpr float kPI = 3.14159265358979323846f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float Clamp01(float v)
{
    return Clamp(v, 0.0f, 1.0f);
}

inline float Sqr(float v)
{
    return v * v;
}

inline bool CompareApproximately(float a, float b, float epsilon = 1e-6f)
{
    return std::fabs(a - b) <= epsilon;
}

inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Float to int32 that saturates instead of invoking undefined behaviour on
// values out of range; NaN gives 0.
inline int32_t SaturatingTruncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}
}
