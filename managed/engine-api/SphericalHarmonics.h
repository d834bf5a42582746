#pragma once
// VeltoEngine.Rendering.SphericalHarmonicsL2: 27 floats, channel-major (red,
// green, blue; 9 coefficients each), the layout of the engine's value.
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine::Rendering
{
struct SphericalHarmonicsL2
{
    static constexpr int kCoefficients = 9;
    static constexpr int kFloats = 27;
    float coefficients[kFloats];

    // Only the flat index rgb * 9 + coefficient is checked (0 to 26).
    float get_Item(int32_t rgb, int32_t coefficient) const;
    void set_Item(int32_t rgb, int32_t coefficient, float value);
    void Clear();
    void AddAmbientLight(Color color);
    // The colour, alpha included, is scaled by 2 * intensity.
    void AddDirectionalLight(Vector3 direction, Color color, float intensity);

    static SphericalHarmonicsL2 op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
    static SphericalHarmonicsL2 op_Multiply(SphericalHarmonicsL2 value, float f);
    static SphericalHarmonicsL2 op_Multiply(float f, SphericalHarmonicsL2 value) { return op_Multiply(value, f); }
    // Exact comparison: not-a-number is unequal.
    static bool op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
    static bool op_Inequality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return !op_Equality(a, b); }

    // The managed operators, on the op_* functions.
    friend SphericalHarmonicsL2 operator+(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
    {
        return op_Addition(a, b);
    }
    friend SphericalHarmonicsL2 operator*(const SphericalHarmonicsL2& value, float f) { return op_Multiply(value, f); }
    friend SphericalHarmonicsL2 operator*(float f, const SphericalHarmonicsL2& value) { return op_Multiply(f, value); }
    friend bool operator==(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b) { return op_Equality(a, b); }
    friend bool operator!=(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b) { return op_Inequality(a, b); }
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& b) { return *this = op_Addition(*this, b); }
    SphericalHarmonicsL2& operator*=(float f) { return *this = op_Multiply(*this, f); }
    bool Equals(ambrel::Object* other) const;
    int32_t GetHashCode() const;
};
static_assert(sizeof(SphericalHarmonicsL2) == 108, "27 floats, as the engine reads them");
} // namespace VeltoEngine::Rendering

AMBREL_MANAGED_NAME(VeltoEngine::Rendering::SphericalHarmonicsL2, "VeltoEngine.Rendering", "SphericalHarmonicsL2")
