/*
 * Hands out texture IDs and forwards texture calls to the graphics device service when one is set,
 * falling back to a shared counter or to doing nothing.
 */
#include "Runtime/objects/GfxDeviceServices.h"

#include <atomic>

namespace
{
constinit std::atomic<TextureID> gLastTextureID{10};
} // namespace

TextureID NextTextureID()
{
    // fetch_add returns the value before the addition, so the first call reads 10 and returns 11.
    return gLastTextureID.fetch_add(1, std::memory_order_seq_cst) + 1;
}

TextureID GfxCreateTextureID()
{
    IGfxDeviceServices* services = Service<IGfxDeviceServices>::Get();
    return services != nullptr ? services->CreateTextureID() : NextTextureID();
}

void GfxFreeTextureID(TextureID id)
{
    if (IGfxDeviceServices* services = Service<IGfxDeviceServices>::Get())
        services->FreeTextureID(id);
}

void GfxRegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension)
{
    if (IGfxDeviceServices* services = Service<IGfxDeviceServices>::Get())
        services->RegisterNativeTexture(id, native, dimension);
}

bool IsGfxDeviceCreated()
{
    IGfxDeviceServices* services = Service<IGfxDeviceServices>::Get();
    return services != nullptr && services->IsDeviceCreated();
}
