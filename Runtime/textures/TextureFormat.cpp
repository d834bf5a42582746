/*
 * Classifies integer texture format values and computes the bytes of levels and mip chains from
 * them. CalculateImageSize holds the storage rule of a single level, and the chain functions add
 * it up over halving sides. The bit helpers at the end serve the level counts and size checks. No
 * function keeps state, so results depend on the arguments alone.
 */
#include "Runtime/textures/TextureFormat.h"

#include <algorithm>

namespace
{
// Indexed by the format value, so the entries have to stay in the order of the format IDs.
const uint8_t kBytesPerPixel[kTexFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Number of n x n blocks that cover w x h, with partial blocks counted whole: 5 x 5 with n = 4
// gives 2 * 2 = 4. A zero side gives 0.
uint32_t Blocks(uint32_t w, uint32_t h, uint32_t n)
{
    return ((w + n - 1) / n) * ((h + n - 1) / n);
}

// Index of the highest set bit, so 12 gives 3. Zero gives -1.
int HighestBit(uint32_t v)
{
    int bit = -1;
    while (v != 0)
    {
        v >>= 1;
        ++bit;
    }
    return bit;
}
} // namespace

int GetBytesPerPixel(int format)
{
    // Tested before the range check, so the answer does not depend on this value lying inside the
    // table.
    if (format == kTexFormatABGR32)
        return 4;
    if (format < 0 || format >= kTexFormatCount)
        return 0;
    return kBytesPerPixel[format];
}

int GetRowBytes(int width, int format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(int format)
{
    // The gaps 23 to 29 and 37 to 40 are invalid, as are 0 and anything above 61.
    return (format >= 1 && format <= 22) || (format >= 30 && format <= 36) || (format >= 41 && format <= 61);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 41 && format <= 59);
}

int GetTextureBlockSize(int format)
{
    if ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    // 1 does not mean uncompressed: formats 30 to 33 and 48 to 59 are compressed and end here too.
    return 1;
}

int GetTextureFormatMinBlockSize(int format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetTextureBlockSize(format);
}

bool HasAlphaTextureFormat(int format)
{
    switch (format)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
    case 31: case 33: case 36: case 46: case 47:
        return true;
    default:
        return format >= 54 && format <= 59;
    }
}

bool IsFloat32TextureFormat(int format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBFloat;
}

int GetPixelDataPadding(int format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

bool IsPVRTCFormat(int format)
{
    // Relies on the four PVRTC IDs being consecutive, with RGB2 first and RGBA4 last.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// This and the next two functions take render texture formats, which are numbered separately: 11
// and 12 are compressed in the texture numbering but float here. The classes can overlap, as 1 and
// 3 count as both depth and half.
bool IsDepthRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}

bool IsHalfRenderTextureFormat(int format)
{
    return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}

bool IsFloatRenderTextureFormat(int format)
{
    return format == 11 || format == 12 || format == 14;
}

uint32_t CalculateImageSize(int width, int height, int format)
{
    const uint32_t w = static_cast<uint32_t>(std::max(width, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(height, 0));
    switch (format)
    {
    case 10: case 35:
        return Blocks(w, h, 4) * 8;
    case 11: case 12: case 36:
        return Blocks(w, h, 4) * 16;
    // Sizes are counted in bits with a minimum per side, and + 7 rounds up to whole bytes. A 4 x 4
    // level of format 30 is stored as 8 rows of 32 bits, which is 32 bytes. These minimums also
    // apply to a zero size.
    case 30: case 31:
        return (std::max(h, 8u) * std::max(2 * w, 32u) + 7) / 8;
    case 32: case 33:
        return (std::max(h, 8u) * std::max(4 * w, 32u) + 7) / 8;
    case 34: case 41: case 42: case 45: case 46:
        return (std::max(h, 4u) * std::max(4 * w, 16u) + 7) / 8;
    case 43: case 44: case 47:
        return (std::max(h, 4u) * std::max(8 * w, 32u) + 7) / 8;
    // From here to 59 every block takes 16 bytes and only its side differs: 12 x 12 in format 49
    // needs 3 * 3 blocks, 144 bytes.
    case 48: case 54: return Blocks(w, h, 4) * 16;
    case 49: case 55: return Blocks(w, h, 5) * 16;
    case 50: case 56: return Blocks(w, h, 6) * 16;
    case 51: case 57: return Blocks(w, h, 8) * 16;
    case 52: case 58: return Blocks(w, h, 10) * 16;
    case 53: case 59: return Blocks(w, h, 12) * 16;
    default:
        return w * h * static_cast<uint32_t>(GetBytesPerPixel(format));
    }
}

uint32_t CalculateMipMapsSize(int width, int height, int format, int count)
{
    if (width <= 0 || height <= 0 || count <= 0)
        return 0;
    uint64_t total = 0;
    // Stopping at 32 keeps the shifts below the width of int, beyond which they are undefined. For
    // 4 x 2 at 4 bytes per texel, three levels add 32 + 8 + 4 = 44.
    for (int i = 0; i < count && i < 32; ++i)
        total += CalculateImageSize(std::max(width >> i, 1), std::max(height >> i, 1), format);
    // A sum too large for 32 bits is reported as the largest value rather than wrapped to a small
    // one.
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

uint32_t CalculateMipMapsSize(int width, int height, int format)
{
    return CalculateMipMapsSize(width, height, format, CalculateMipMapCount(width, height, 1));
}

int CalculateMipMapCount(int width, int height, int depth)
{
    // The 0 in the list turns negative sides into 0 before the unsigned cast. A side of 100 gives
    // 7 levels: 100, 50, 25, 12, 6, 3, 1.
    const uint32_t m = static_cast<uint32_t>(std::max({width, height, depth, 0}));
    return m == 0 ? 1 : 1 + HighestBit(m);
}

// Compares sides as rounded-up powers of two and takes the larger difference. From 1024 x 512 to
// 200 x 200 the differences are 10 - 8 and 9 - 8, so level 2 is chosen.
int CalculateMipLevelForSize(int width, int height, int destWidth, int destHeight)
{
    auto log2Up = [](int v) { return v <= 1 ? 0 : HighestBit(NextPowerOfTwo(static_cast<uint32_t>(v))); };
    const int dx = log2Up(width) - log2Up(destWidth);
    const int dy = log2Up(height) - log2Up(destHeight);
    return std::max(0, std::max(dx, dy));
}

bool IsPowerOfTwo(uint32_t value)
{
    // Also true for 0, so callers that need a real size must test for that themselves.
    return (value & (value - 1)) == 0;
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    if (value <= 1)
        return 1;
    // The decrement lets a power of two map to itself. The shifts then fill all lower bits: 5
    // becomes 4, then 7, and the result is 8.
    --value;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}
