#include "Runtime/objects/services/GfxDeviceServices.h"

namespace
{
GfxDevice& BuiltinDevice()
{
    static GfxDevice device;
    return device;
}

GfxDevice* gDevice = nullptr;
} // namespace

void GfxDevice::RegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension)
{
    (void)dimension;
    m_NativeTextures[id] = native;
}

NativeTexturePtr GfxDevice::GetNativeTexture(TextureID id) const
{
    auto it = m_NativeTextures.find(id);
    return it == m_NativeTextures.end() ? 0 : it->second;
}

GfxDevice& GetGfxDevice()
{
    return gDevice ? *gDevice : BuiltinDevice();
}

void SetGfxDevice(GfxDevice* device)
{
    gDevice = device;
}

bool IsGfxDeviceCreated()
{
    return gDevice != nullptr;
}
