#pragma once
// What the object model uses of the graphics device: texture IDs and the
// registration of a native texture under one. The graphics device implements
// the interface and stores it with Service<IGfxDeviceServices>::Set when it
// registers; the object model does not include the device. Any thread:
// textures are constructed on the loading thread too.
#include "core/base/Service.h"

#include <cstdint>

typedef uint32_t TextureID;
typedef intptr_t NativeTexturePtr;

class IGfxDeviceServices
{
public:
    // Without a device the IDs come from the same process-wide counter.
    virtual TextureID CreateTextureID() = 0;
    virtual void FreeTextureID(TextureID id) = 0;
    // Makes the texture ID stand for the native texture on the current
    // device; nothing without a device.
    virtual void RegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension) = 0;
    // Whether a device was created.
    virtual bool IsDeviceCreated() = 0;

protected:
    // Never deleted through the slot; a trivial destructor keeps the owner's
    // static object usable until the process ends.
    ~IGfxDeviceServices() = default;
};

// The process-wide counter every device and the device-less case draw texture
// IDs from: never reused, the first is 11.
TextureID NextTextureID();

// The calls of the object model and the features, through the slot. Without
// the graphics module no device was created: IDs come from the counter and
// there is nothing to free or register.
TextureID GfxCreateTextureID();
void GfxFreeTextureID(TextureID id);
void GfxRegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension);
bool IsGfxDeviceCreated();
