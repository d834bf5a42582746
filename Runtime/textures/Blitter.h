#pragma once
// The blitter: copies, converts, scales (nearest or bilinear), clears and
// flips uncompressed images in its own format numbering. Block-compressed
// formats never come here (the image layer maps TextureFormat first).
#include "core/math/Color.h"

#include <cstdint>

enum BlitterFormat : int32_t
{
    kBlitNone = 0,
    kBlitA8 = 1,
    kBlitL8 = 2,
    kBlitRGB332 = 3,
    kBlitRGB565 = 4,
    kBlitBGR24 = 5, // BlitterFormat 5 serves BGR24 (masks R 0xFF0000)
    kBlitRGB24 = 6,
    kBlitARGB1555 = 7,
    kBlitARGB4444 = 8,
    kBlitRGBA4444 = 9,
    kBlitBGRA32 = 10,
    kBlitRGBA32 = 11,
    kBlitARGB32 = 12,
    kBlitABGR32 = 13,
    kBlitRG16 = 14,
    kBlitYUY2 = 15,
    kBlitRFloat = 16,
    kBlitRGFloat = 17,
    kBlitRGBFloat = 18,
    kBlitRGBAFloat = 19,
    kBlitARGBFloat = 20,
    kBlitRHalf = 21,
    kBlitRGHalf = 22,
    kBlitRGBAHalf = 23,
    kBlitFormatCount = 24,
};

enum BlitMode : int32_t
{
    kBlitCopy = 0,
    kBlitNearest = 1,
    kBlitBilinear = 2,
};

// A view of pixels the caller owns.
struct BlitterImage
{
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t rowBytes = 0;
    int32_t format = kBlitNone;
    uint8_t* data = nullptr;
};

// Bytes of one pixel of a blitter format (0 for none).
int GetBlitterFormatBytes(int format);
bool IsBlitterFloatFormat(int format);

void Blit(const BlitterImage& dst, const BlitterImage& src, int mode);
// flags bit 0: colour (or luminance) channels, bit 1: alpha.
void ClearImage(const BlitterImage& image, const Color32& color, uint32_t flags);
void FlipImageY(const BlitterImage& image);
// src's top-left corner at (x, y) of dst, clipped to both, no scaling.
void BlitImageRect(const BlitterImage& dst, int x, int y, const BlitterImage& src);

// Rounds to nearest, ties away from zero; -0 gives +0.
uint16_t FloatToHalfRounded(float value);
// Exact (denormals normalised, infinities and NaNs kept).
float HalfToFloatExact(uint16_t half);
