#pragma once
// Texture and render-texture formats of the GLES back end: the GL formats of
// each engine format, the render-texture probe, uploads with the fallback
// conversions for formats GL cannot take, and render-texture storage.
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/gles/CapsGLES.h"

#include <cstddef>
#include <cstdint>

class CallLayerGLES;

struct TextureFormatRowGLES
{
    uint32_t sized;
    uint32_t linearInternal;
    uint32_t srgbInternal;
    uint32_t external;
    uint32_t type;
    uint32_t flags; // bit 0 compressed, bit 1 ETC/EAC, bit 2 may use immutable storage
    uint32_t swizzle;
};

enum : uint32_t
{
    kTextureRowCompressed = 1u << 0,
    kTextureRowETC = 1u << 1,
    kTextureRowImmutable = 1u << 2,
    kTextureFormatRowCount = 62,
};


// Built once per process at the first device initialisation.
void BuildTextureFormatTableGLES(const GfxCapsGLES& caps, int level);
const TextureFormatRowGLES& GetTextureFormatRowGLES(int format);
// GL sized internal format of a render-texture format (0: none).
uint32_t GetRenderTextureGLFormat(int renderTextureFormat);
// The first render-texture format of a GL format; kGLNoEquivalent when none.
uint32_t GetRenderTextureFormatOfGL(uint32_t glFormat);

// Colour and alpha channels of a GL external format; false when unknown.
bool GetChannelCountsGLES(uint32_t external, int& color, int& alpha);
uint32_t GetGLPixelType(uint32_t internal);
uint32_t GetGLExternalFormat(uint32_t internal);
uint32_t GetTexImageInternalFormat(uint32_t internal);
bool IsFloatInternalFormat(uint32_t internal);
bool IsIntegerInternalFormat(uint32_t internal);
bool IsCompressedTextureFormatGLES(int format);
bool IsImmutableStorageAllowed(uint32_t internal);

// The format a texture of this format is uploaded as.
int GetUploadFormat(int format);
// True (with the console warning) when a compressed format must be decoded.
bool WarnIfUnsupportedCompressed(int format);
// Bytes of one level of the format (compressed: whole blocks).
size_t CalculateImageSizeGLES(int width, int height, int format);
int CalculateMipMapCountGLES(int width, int height, int depth);

// Pixel conversion for the fallback formats; false when the pair has no
// converter (the destination is then filled with defined bytes).
bool ConvertImageFormatGLES(int source, int destination, int width, int height, int slices, const uint8_t* src,
                            uint8_t* dst);

void ProbeRenderTextureFormatsGLES(CallLayerGLES& gl, GfxCapsGLES& caps);
bool ProbeRenderTextureFormatGLES(CallLayerGLES& gl, int renderTextureFormat);

// Whether a full upload of this format allocates immutable storage, which
// the same GL texture cannot take a second time.
bool UploadUsesImmutableStorageGLES(CallLayerGLES& gl, int format);
// Uploads all levels (and faces) of a texture bound on unit 0; returns the
// bytes uploaded.
size_t UploadTextureGLES(CallLayerGLES& gl, uint32_t texture, int dimension, int format, const uint8_t* data,
                         size_t bytesPerFace, int width, int height, int depth, int mipCount, int colorSpace);
// Whether every texel of the given levels of an 8-bit-per-channel image is
// the same colour (false for other formats and for data too short).
bool IsOneColourImageGLES(int format, const uint8_t* data, size_t size, int width, int height, int mipCount);
void UploadTextureSubData2DGLES(CallLayerGLES& gl, uint32_t texture, int format, const uint8_t* data, int mipLevel,
                                int x, int y, int width, int height, int colorSpace);
void AllocateRenderTextureStorageGLES(CallLayerGLES& gl, int dimension, uint32_t internal, int width, int height,
                                      int depth, bool withMips, int samples);
