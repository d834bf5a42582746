#pragma once
// What the object model uses of the graphics device: texture IDs and the
// registration of a native texture under one. Declared here and implemented
// by the graphics device, which the object model does not include.
#include <cstdint>

typedef uint32_t TextureID;
typedef intptr_t NativeTexturePtr;

// Any thread: textures are constructed on the loading thread too. Without a
// device the IDs come from the same process-wide counter.
TextureID GfxCreateTextureID();
void GfxFreeTextureID(TextureID id);
// Makes the texture ID stand for the native texture on the current device;
// nothing without a device.
void GfxRegisterNativeTexture(TextureID id, NativeTexturePtr native, int dimension);
// Whether a device was created.
bool IsGfxDeviceCreated();
