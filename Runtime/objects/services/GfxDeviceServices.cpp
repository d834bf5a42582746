/*
 * Holds the graphics device's service pointer and forwards texture calls to it. While the pointer
 * is null, IDs still come from the local counter and the other calls do nothing or answer false.
 */
#include "Runtime/objects/services/GfxDeviceServices.h"

#include <atomic>

namespace
{
// Release/acquire so a loading thread that sees the services also sees them
// constructed.
constinit std::atomic<IGfxDeviceServices*> gGfxDeviceServices{nullptr};
constinit std::atomic<TextureID> gLastTextureID{10};
} // namespace

TextureID NextTextureID()
{
    // fetch_add returns the old value, so the first ID is 11, and two threads cannot draw the same
    // count.
    return gLastTextureID.fetch_add(1, std::memory_order_seq_cst) + 1;
}

IGfxDeviceServices* GetIGfxDeviceServices()
{
    return gGfxDeviceServices.load(std::memory_order_acquire);
}

void SetIGfxDeviceServices(IGfxDeviceServices* services)
{
    gGfxDeviceServices.store(services, std::memory_order_release);
}

TextureID GfxCreateTextureID()
{
    IGfxDeviceServices* services = GetIGfxDeviceServices();
    return services != nullptr ? services->CreateTextureID() : NextTextureID();
}

void GfxFreeTextureID(TextureID id)
{
    // The pointer is loaded once, so a concurrent reset cannot fall between the test and the call.
    if (IGfxDeviceServices* services = GetIGfxDeviceServices())
        services->FreeTextureID(id);
}

void GfxRegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension)
{
    if (IGfxDeviceServices* services = GetIGfxDeviceServices())
        services->RegisterNativeTexture(id, native, dimension);
}

bool IsGfxDeviceCreated()
{
    IGfxDeviceServices* services = GetIGfxDeviceServices();
    return services != nullptr && services->IsDeviceCreated();
}
