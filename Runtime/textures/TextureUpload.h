#pragma once
// The common 2D upload (master texture limit and the device's maximum size)
// and the sampler application shared by the texture classes.
#include "Runtime/objects/Texture.h"

#include <cstddef>
#include <cstdint>

// Effective anisotropy under the global limits, then the device's sampler.
void ApplyGLTextureSettings(const GLTextureSettings& settings, TextureID texture, int dimension, bool hasMipMap,
                            int colorSpace);
// Texture's own sampler push (Texture::ApplySettings), stored in its slot
// when the subsystem registers.
void ApplyBaseTextureSettings(Texture& texture, TextureID textureID);
// Drops top levels for the master limit (never below 8 texels a side) and
// for the device's maximum size; a texture that still does not fit is
// uploaded as one placeholder texel.
void UploadTexture2DWithMipLimit(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                 int mipCount, int format, uint32_t uploadFlags, int usageMode, int colorSpace,
                                 int masterTextureLimit);
