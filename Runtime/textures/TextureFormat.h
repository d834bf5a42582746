#pragma once
// Texture pixel formats: the values stored in files and passed to the device,
// their per-format tables and classes, and the byte sizes of levels and
// chains. Pure functions of the format value.
#include "Runtime/gfx/TextureFormatIDs.h"

#include <cstdint>

// 0 for block-compressed, special and out-of-range values (ABGR32: 4).
int GetBytesPerPixel(int format);
int GetRowBytes(int width, int format);
constexpr int GetMaxBytesPerPixel()
{
    return 16;
}

bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
// 4 for the 4 x 4 block formats whose GPU sizes round up to 4, else 1.
int GetTextureBlockSize(int format);
// The smallest level size a format can store (PVRTC 16 or 8, 4 x 4 blocks 4).
int GetTextureFormatMinBlockSize(int format);
inline int GetMinDecompressSize(int format)
{
    return GetTextureFormatMinBlockSize(format);
}
bool HasAlphaTextureFormat(int format);
bool IsFloat32TextureFormat(int format);
// Bytes every pixel buffer carries past its images (one texel of over-read).
int GetPixelDataPadding(int format);
bool IsPVRTCFormat(int format);

bool IsDepthRenderTextureFormat(int format);
bool IsHalfRenderTextureFormat(int format);
bool IsFloatRenderTextureFormat(int format);

// Bytes of one level, by the format's storage rule (0 for unknown formats).
uint32_t CalculateImageSize(int width, int height, int format);
// Levels 0 .. count-1 halving to at least 1; 0 for a zero size or count <= 0.
uint32_t CalculateMipMapsSize(int width, int height, int format, int count);
uint32_t CalculateMipMapsSize(int width, int height, int format);
// Alias of the callers that speak of chains.
inline uint32_t CalculateImageChainSize(int width, int height, int format, int count)
{
    return CalculateMipMapsSize(width, height, format, count);
}
// 1 + index of the highest set bit of the largest side (1 for all zero).
int CalculateMipMapCount(int width, int height, int depth = 1);
// The level whose size matches the destination (at least 0).
int CalculateMipLevelForSize(int width, int height, int destWidth, int destHeight);

bool IsPowerOfTwo(uint32_t value);
uint32_t NextPowerOfTwo(uint32_t value);
