#include "Runtime/core/math/ColorSpace.h"

#include <atomic>

namespace
{
std::atomic<PlayerSettingsColorSpaceSource> g_PlayerSettings{nullptr};
std::atomic<GraphicsColorSpaceCapabilitySource> g_Capability{nullptr};
}

void SetPlayerSettingsColorSpaceSource(PlayerSettingsColorSpaceSource source)
{
    g_PlayerSettings.store(source, std::memory_order_release);
}

void SetGraphicsColorSpaceCapabilitySource(GraphicsColorSpaceCapabilitySource source)
{
    g_Capability.store(source, std::memory_order_release);
}

int32_t GetActiveColorSpace()
{
    const PlayerSettingsColorSpaceSource settings = g_PlayerSettings.load(std::memory_order_acquire);
    int32_t colorSpace = kUninitializedColorSpace;
    if (settings == nullptr || !settings(colorSpace))
        return kUninitializedColorSpace;
    const GraphicsColorSpaceCapabilitySource capability = g_Capability.load(std::memory_order_acquire);
    if (capability != nullptr && capability())
        return colorSpace;
    return kGammaColorSpace;
}

bool IsLinearColorSpaceCapable()
{
    const GraphicsColorSpaceCapabilitySource capability = g_Capability.load(std::memory_order_acquire);
    return capability != nullptr && capability();
}
