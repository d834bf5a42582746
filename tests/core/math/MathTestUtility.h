/*
 * Compares math values within a tolerance and supplies tests with repeatable random input. The
 * Near overloads return an assertion result, so a failed check prints the values that differ.
 * RandomSource draws everything from one seeded engine, so each draw shifts the ones after it.
 */
#pragma once
// Shared helpers of the math tests.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"

namespace velto::test
{
inline ::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    // The negated test makes a NaN element fail, since any comparison with NaN is false.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// Stricter than ==: 0.0f and -0.0f differ here, while two NaNs with the same bits match.
inline bool BitEqual(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

class RandomSource
{
public:
    explicit RandomSource(uint32_t seed = 12345) : m_Engine(seed) {}
    float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Engine); }
    Vector3f Vector(float lo = -10.0f, float hi = 10.0f) { return Vector3f(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }
    Quaternionf Rotation()
    {
        Quaternionf q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
        return Normalize(q);
    }
    Matrix4x4f Matrix()
    {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m[i] = Range(-2.0f, 2.0f);
        return m;
    }
    Matrix4x4f Affine()
    {
        Matrix4x4f m;
        // Scales from 0.5 to 2 keep the determinant between about 0.125 and 8, so the result can
        // be inverted.
        m.MakeTranslationRotationScale(Vector(), Rotation(), Vector(0.5f, 2.0f));
        return m;
    }
    std::mt19937& Engine() { return m_Engine; }

private:
    std::mt19937 m_Engine;
};
}
