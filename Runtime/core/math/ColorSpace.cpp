/*
 * Picks the active colour space from two installed callbacks and converts single channels between
 * gamma and linear. The callbacks are atomic pointers, so they can be installed while other
 * threads ask.
 */
#include "Runtime/core/math/ColorSpace.h"

#include <cmath>

#include <atomic>

namespace
{
std::atomic<PlayerSettingsColorSpaceSource> gPlayerSettings{nullptr};
std::atomic<GraphicsColorSpaceCapabilitySource> gCapability{nullptr};
}

void SetPlayerSettingsColorSpaceSource(PlayerSettingsColorSpaceSource source)
{
    gPlayerSettings.store(source, std::memory_order_release);
}

void SetGraphicsColorSpaceCapabilitySource(GraphicsColorSpaceCapabilitySource source)
{
    gCapability.store(source, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    // Loaded once into a local, so the pointer tested is the one called.
    const PlayerSettingsColorSpaceSource settings = gPlayerSettings.load(std::memory_order_acquire);
    int32_t colorSpace = kUninitializedColorSpace;
    if (settings == nullptr || !settings(colorSpace))
        return kUninitializedColorSpace;
    const GraphicsColorSpaceCapabilitySource capability = gCapability.load(std::memory_order_acquire);
    if (capability != nullptr && capability())
        return colorSpace;
    return kGammaColorSpace;
}

bool IsLinearColorSpaceCapable()
{
    const GraphicsColorSpaceCapabilitySource capability = gCapability.load(std::memory_order_acquire);
    return capability != nullptr && capability();
}

float GammaToLinearSpace(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    // The sRGB curve holds below 1: 0.5 gives (0.555 / 1.055)^2.4, about 0.214. From 1 up a plain
    // power takes over.
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.2f);
}

float LinearToGammaSpace(float v)
{
    // Negative input is clamped to 0 here, whereas GammaToLinearSpace lets it through its straight
    // segment.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666f) - 0.055f;
    return std::pow(v, 0.45454547f);
}
