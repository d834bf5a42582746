#pragma once
// Third-order spherical-harmonics lighting: 9 coefficients per colour
// channel, channel-major (red 0-8, green 9-17, blue 18-26). Basis order Y00,
// Y1-1, Y10, Y11, Y2-2, Y2-1, Y20, Y21, Y22.
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

struct SphericalHarmonicsL2
{
    enum
    {
        kCoefficientCount = 9,
        kChannelCount = 3,
        kFloatCount = 27,
    };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Per channel (L0, L1 along x, y, z).
    void AddWeightedL1(const Vector4f& red, const Vector4f& green, const Vector4f& blue, float weight);
    // Per channel four first-order coefficients (L0, x, y, z), scaled.
    void AddRealtimeL1(const float coefficients[12], float scale);
    void AddAmbientLight(const ColorRGBA& color);
    // direction is used as given (not normalised).
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);
    void ConvertLinearToGamma();
};
static_assert(sizeof(SphericalHarmonicsL2) == 27 * 4, "27 floats");
