/*
 * Picks the active colour space from two services and converts single channels between gamma and
 * linear.
 */
#include "core/math/ColorSpace.h"

#include "core/base/Service.h"

#include <cmath>

int32_t GetActiveColorSpace()
{
    const PlayerSettingsColorSpaceSource* settings = Service<const PlayerSettingsColorSpaceSource>::Get();
    int32_t colorSpace = kUninitializedColorSpace;
    if (settings == nullptr || !settings->colorSpace(colorSpace))
        return kUninitializedColorSpace;
    if (IsLinearColorSpaceCapable())
        return colorSpace;
    return kGammaColorSpace;
}

bool IsLinearColorSpaceCapable()
{
    const GraphicsColorSpaceCapabilitySource* capability = Service<const GraphicsColorSpaceCapabilitySource>::Get();
    return capability != nullptr && capability->linearCapable();
}

float GammaToLinearSpace(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    // At 1 this curve and the plain power below both give 1, so they meet there.
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.2f);
}

float LinearToGammaSpace(float v)
{
    // Negatives become 0 here, while GammaToLinearSpace keeps their sign, so they do not survive a
    // round trip.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666f) - 0.055f;
    return std::pow(v, 0.45454547f);
}
