#pragma once
// Texture pixel formats: the values stored in files and passed to the device,
// their per-format tables and classes, and the byte sizes of levels and
// chains. Pure functions of the format value.
#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGBFloat = 23,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatCount = 62,
    // Internal: never stored, 4 bytes A, B, G, R.
    kTexFormatABGR32 = 1000,
};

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
