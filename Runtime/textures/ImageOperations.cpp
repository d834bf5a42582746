/*
 * Describes, copies, scales, converts, pads and decodes pixel images held in plain memory, and
 * builds mip chains from them. ImageReference is a view on pixels, and Image is such a view that
 * allocates and frees its own. Bulk copies go to the blitter, or through ScaleImage for the modes
 * above bilinear, while single pixels pass through pack and unpack functions that hand some
 * formats to each other. Reads of compressed pixels decode a block-aligned rectangle into a
 * temporary RGBA buffer, which the reader must free after copying out what it needs.
 */
#include "Runtime/textures/ImageOperations.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/HalfFloat.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/textures/Blitter.h"
#include "Runtime/textures/PVRTCDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const char kPackFormatError[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kUnpackFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                  "RGBAFloat, RGBAHalf or one of supported compressed formats.";

int ToBlitterFormat(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return kBlitA8;
    case kTexFormatARGB4444: return kBlitARGB4444;
    case kTexFormatRGB24: return kBlitRGB24;
    case kTexFormatRGBA32: return kBlitRGBA32;
    case kTexFormatARGB32: return kBlitARGB32;
    case kTexFormatARGBFloat: return kBlitARGBFloat;
    case kTexFormatRGB565: return kBlitRGB565;
    case kTexFormatBGR24: return kBlitBGR24;
    case kTexFormatRGBA4444: return kBlitRGBA4444;
    case kTexFormatBGRA32: return kBlitBGRA32;
    case kTexFormatRHalf: return kBlitRHalf;
    case kTexFormatRGHalf: return kBlitRGHalf;
    case kTexFormatRGBAHalf: return kBlitRGBAHalf;
    case kTexFormatRFloat: return kBlitRFloat;
    case kTexFormatRGFloat: return kBlitRGFloat;
    case kTexFormatRGBAFloat: return kBlitRGBAFloat;
    case kTexFormatYUY2: return kBlitYUY2;
    case kTexFormatRGBFloat: return kBlitRGBFloat;
    case kTexFormatABGR32: return kBlitABGR32;
    default: return kBlitNone;
    }
}

BlitterImage ToBlitter(const ImageReference& image)
{
    BlitterImage b;
    b.width = uint64_t(image.GetWidth());
    b.height = uint64_t(image.GetHeight());
    b.rowBytes = uint64_t(image.GetRowBytes());
    b.format = ToBlitterFormat(image.GetFormat());
    b.data = image.GetImageData();
    return b;
}

float HalfToFloat(uint16_t h)
{
    return HalfToFloatExact(h);
}

uint16_t ToHalf(float f)
{
    uint16_t h;
    FloatToHalf(GetHalfFloatTables(), &f, &h);
    return h;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Rounds to the nearest of n + 1 steps after clamping: 0.5 with n = 31 gives 15.5 + 0.5 = 16, and
// 2.0 gives 31.
uint32_t ToBits(float c, uint32_t n)
{
    return static_cast<uint32_t>(Clamp01(c) * float(n) + 0.5f);
}

// Brings a coordinate into 0 to size - 1, either by holding it at the edge or by repeating the
// image. When repeating, C++ division truncates toward zero, so a negative c is first lifted by
// enough whole sizes: with size 4, -1 gains 4 and gives 3, and -4 gains 8 and gives 0.
int Address(int c, int size, bool clamp)
{
    if (size < 1)
        return 0;
    if (clamp)
        return c < 0 ? 0 : (c >= size ? size - 1 : c);
    if (c < 0)
        c += (1 - c / size) * size;
    return c % size;
}

bool IsReadableUncompressed(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565: case kTexFormatBGRA32: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
        return true;
    default:
        return false;
    }
}

// What SetImagePixels accepts; each format here must have a case in PackColorRGBAf, since that
// does the writing.
bool IsWritableFormat(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32:
    case kTexFormatRGB565: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBAFloat:
        return true;
    default:
        return false;
    }
}

// The common format of the resampling blits.
int CommonScaleFormat(int a, int b)
{
    // The order of this list is the order of preference: the first entry that matches either side
    // wins, so RGBA32 to RGB24 scales in RGB24, and RGBA32 to ARGBFloat scales in RGBA32.
    for (int f : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGBA32, kTexFormatBGRA32,
                  kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat})
        if (f == a || f == b)
            return f;
    if (a == kTexFormatARGB4444 || b == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (a == kTexFormatRGBA4444 || b == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    // The resampler takes no 16-bit packed pixels: RGB565 goes through RGB24.
    if (a == kTexFormatRGB565 || b == kTexFormatRGB565)
        return kTexFormatRGB24;
    // BlitImage reads 0 as no common format and leaves the destination alone.
    return 0;
}

// Per-component average of two pixels of any handled format.
void AveragePixels(uint8_t* out, const uint8_t* a, const uint8_t* b, int format, int bytes)
{
    // Each part of a pixel is read before the same part is written, so out may be the same pointer
    // as a, as in CreateMipMaps.
    switch (format)
    {
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
        for (int i = 0; i < bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            const uint16_t r = FloatToHalfRounded((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(out + i, &r, 2);
        }
        break;
    case kTexFormatARGBFloat: case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBAFloat:
    case kTexFormatRGBFloat:
        for (int i = 0; i < bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float r = (x + y) * 0.5f;
            std::memcpy(out + i, &r, 4);
        }
        break;
    case kTexFormatR16:
    {
        // Added as whole 16-bit values: 255 and 256 average to 255, while byte by byte the result
        // would be 127.
        uint16_t x, y;
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        const uint16_t r = uint16_t((uint32_t(x) + y) >> 1);
        std::memcpy(out, &r, 2);
        break;
    }
    case kTexFormatRGB565: case kTexFormatARGB4444: case kTexFormatRGBA4444:
    {
        // These pack several channels into two bytes, so a bytewise average would carry bits from
        // one channel into its neighbour. They are unpacked to 8 bits, averaged and packed again.
        Color32 x, y;
        UnpackColor32(a, format, x);
        UnpackColor32(b, format, y);
        PackColor32(out, Color32(uint8_t((x.r + y.r) >> 1), uint8_t((x.g + y.g) >> 1), uint8_t((x.b + y.b) >> 1),
                                 uint8_t((x.a + y.a) >> 1)),
                    format);
        break;
    }
    default:
        for (int i = 0; i < bytes; ++i)
            out[i] = uint8_t((uint32_t(a[i]) + b[i]) >> 1);
        break;
    }
}

// One DXT (S3TC) block to 4 x 4 RGBA pixels, rows 16 bytes apart.
void DecodeColorBlock(const uint8_t* block, bool allowTransparent, uint8_t out[16][4])
{
    // The block is two RGB565 colours and then 32 bits with one 2-bit palette index per pixel,
    // pixel 0 in the lowest bits. The memcpy reads take the bytes in host order, so this counts on
    // a little-endian machine.
    uint16_t c0, c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    uint8_t palette[4][4];
    // Widens by repeating the top bits, so the ends stay exact: 5-bit 31 becomes 248 | 7 = 255,
    // and 16 becomes 128 | 4 = 132.
    auto expand = [](uint16_t c, uint8_t* p) {
        const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        p[0] = uint8_t((r << 3) | (r >> 2));
        p[1] = uint8_t((g << 2) | (g >> 4));
        p[2] = uint8_t((b << 3) | (b >> 2));
        p[3] = 255;
    };
    expand(c0, palette[0]);
    expand(c1, palette[1]);
    for (int c = 0; c < 3; ++c)
    {
        // The order of the two colours is itself a switch: c0 above c1 gives four opaque colours,
        // otherwise, in DXT1, the third is the midpoint and the fourth is transparent black. For
        // channel values 255 and 0 the first case yields 170 and 85, the second 127 and 0.
        if (c0 > c1 || !allowTransparent)
        {
            palette[2][c] = uint8_t((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = uint8_t((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        else
        {
            palette[2][c] = uint8_t((palette[0][c] + palette[1][c]) / 2);
            palette[3][c] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (c0 > c1 || !allowTransparent) ? 255 : 0;
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

void DecodeDXTBlock(int format, const uint8_t* block, uint8_t out[16][4])
{
    if (format == kTexFormatDXT1)
    {
        DecodeColorBlock(block, true, out);
        return;
    }
    // DXT3 and DXT5 blocks hold 8 bytes of alpha before the colour half. That half is read with
    // allowTransparent false, so the order of c0 and c1 has no meaning there, and the alpha of 255
    // it writes is replaced below.
    DecodeColorBlock(block + 8, false, out);
    if (format == kTexFormatDXT3)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Two pixels share a byte, the first in its low nibble; times 17 spreads 0 to 15 over
            // 0 to 255 exactly.
            const uint32_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            out[i][3] = uint8_t(nibble * 17);
        }
        return;
    }
    const uint32_t a0 = block[0], a1 = block[1];
    uint8_t alphas[8] = {uint8_t(a0), uint8_t(a1)};
    // With a0 above a1 this fills six steps between them: 255 and 0 give 218 for the first.
    // Otherwise it fills four, so 0 and 255 give 51 first, and the last two entries are set to 0
    // and 255 afterwards.
    for (int i = 1; i < 7; ++i)
        alphas[i + 1] = a0 > a1 ? uint8_t(((7 - i) * a0 + i * a1) / 7) : uint8_t(i < 5 ? ((5 - i) * a0 + i * a1) / 5 : 0);
    if (a0 <= a1)
    {
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The sixteen 3-bit indices cross byte borders, so the six bytes are joined into one 48-bit
    // number, lowest byte first, before they are taken apart.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i][3] = alphas[(bits >> (3 * i)) & 7];
}

// One ETC1 block to 4 x 4 RGBA pixels (row by row).
void DecodeETC1Block(const uint8_t* block, uint8_t out[16][4])
{
    static const int kModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                         {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                         {33, 106, -33, -106}, {47, 183, -47, -183}};
    // Each half of the block has a base colour and a row of the modifier table. diff tells how the
    // two bases are stored, and flip whether the halves lie one above the other or side by side.
    const bool diff = (block[3] & 2) != 0, flip = (block[3] & 1) != 0;
    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        if (diff)
        {
            // The second base is the first plus a signed 3-bit step, both in 5 bits. Example: 20
            // with step bits 6, meaning -2, gives 18, and the two widen to 165 and 148.
            const int v = block[c] >> 3;
            int delta = block[c] & 7;
            delta = delta >= 4 ? delta - 8 : delta;
            const int second = std::clamp(v + delta, 0, 31);
            base[0][c] = (v << 3) | (v >> 2);
            base[1][c] = (second << 3) | (second >> 2);
        }
        else
        {
            base[0][c] = (block[c] >> 4) * 17;
            base[1][c] = (block[c] & 15) * 17;
        }
    }
    const int table[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    const uint32_t bits = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) | block[7];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Indices run down the columns, while out is filled by rows: pixel x = 1, y = 2 takes
            // the low bit of its index from bit 6 and the high one from bit 22, and goes to
            // out[9].
            const int i = x * 4 + y;
            const int index = int(((bits >> (16 + i)) & 1u) << 1 | ((bits >> i) & 1u));
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int m = kModifiers[table[sub]][index];
            uint8_t* p = out[y * 4 + x];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::clamp(base[sub][c] + m, 0, 255));
            p[3] = 255;
        }
}

bool IsDXTFormat(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Block formats whose blocks this file decodes.
bool HasBlockDecoder(int format)
{
    return IsDXTFormat(format) || format == kTexFormatETC_RGB4;
}

// x and y are image coordinates; the rectangle starts at a block border, so its origin is taken
// off first.
void ReadDecodedPixel(const DecompressedRect& rect, int x, int y, uint8_t out[4])
{
    std::memcpy(out, rect.pixels + (size_t(y - rect.y) * rect.width + (x - rect.x)) * 4, 4);
}
} // namespace

// ---- views and images ----

bool ImageReference::IsHandledFormat(int format)
{
    // The ranges rest on the numeric order of the format constants; a format given a value inside
    // one of them becomes handled without a change here.
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
           (format >= kTexFormatRGBA4444 && format <= kTexFormatYUY2) || format == kTexFormatRGBFloat ||
           format == kTexFormatABGR32;
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // A bad size, an unhandled format or a null pointer leaves the view without data, though the
    // other fields keep the values passed in. The functions below test HasData for this case.
    if (data != nullptr && width > 0 && height > 0 && IsHandledFormat(format))
        m_Data = static_cast<uint8_t*>(data);
}

// The result points into the same memory and keeps the row stride of the whole image, so it must
// not outlive the pixels. A rectangle with nothing inside the image gives a view without data.
ImageReference ImageReference::ClipRect(int x, int y, int width, int height) const
{
    if (m_Data == nullptr)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    const int cx = std::clamp(x, 0, m_Width);
    const int cy = std::clamp(y, 0, m_Height);
    const int w = int(std::min<int64_t>(int64_t(cx) + width, m_Width) - cx);
    const int h = int(std::min<int64_t>(int64_t(cy) + height, m_Height) - cy);
    if (w < 1 || h < 1)
        return ImageReference(0, 0, m_RowBytes, m_Format, nullptr);
    return ImageReference(w, h, m_RowBytes, m_Format,
                          m_Data + int64_t(cy) * m_RowBytes + int64_t(cx) * GetBytesPerPixel(m_Format));
}

Image::Image(int width, int height, int format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = width * GetBytesPerPixel(format);
    Allocate();
}

Image::~Image()
{
    Free();
}

// The 16 bytes past the last row are part of m_Capacity, and Reinitialize counts on that number.
// An old block must be freed first, since m_Data is simply overwritten.
void Image::Allocate()
{
    if (m_Width > 0 && m_Height > 0 && IsHandledFormat(m_Format))
    {
        m_Capacity = size_t(m_Height) * m_RowBytes + 16;
        m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Capacity, kMemTexture, 0, 16, "", __LINE__));
    }
}

void Image::Free()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemTexture);
    m_Data = nullptr;
    m_Capacity = 0;
}

void Image::Reinitialize(int width, int height, int format, bool exact)
{
    const int rowBytes = width * GetBytesPerPixel(format);
    // need carries one pixel of slack over the rows, and m_Capacity carries 16 bytes. The exact
    // test puts the two on the same footing, so it compares the bytes of the rows alone: 4 x 8 and
    // 8 x 4 in RGBA32 both take 128 and can share the block.
    const size_t need = size_t(std::max(height, 0)) * std::max(rowBytes, 0) + GetBytesPerPixel(format);
    const bool valid = width > 0 && height > 0 && IsHandledFormat(format);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
    // A reused block keeps its old bytes, now read under the new size and format; callers that
    // need defined pixels must write them all.
    if (valid && m_Data != nullptr && (exact ? need == m_Capacity - 16 + GetBytesPerPixel(format) : need <= m_Capacity))
        return;
    Free();
    if (valid)
        Allocate();
}

void Image::CopyFrom(const ImageReference& other, bool exact)
{
    if (&other == this)
        return;
    Reinitialize(other.GetWidth(), other.GetHeight(), other.GetFormat(), exact);
    BlitImage(*this, other, kBlitCopy);
}

void Image::Reformat(const ImageReference& source, int width, int height, int format, int mode)
{
    // The new image is finished before the old block is freed, so source may be this image, as it
    // is in ReformatIfDifferent.
    Image fresh(width, height, format);
    BlitImage(fresh, source, mode);
    Free();
    m_Width = fresh.m_Width;
    m_Height = fresh.m_Height;
    m_Format = fresh.m_Format;
    m_RowBytes = fresh.m_RowBytes;
    m_Data = fresh.m_Data;
    m_Capacity = fresh.m_Capacity;
    // The block now belongs to this image; without the reset, the destructor of fresh would free
    // it too.
    fresh.m_Data = nullptr;
    fresh.m_Capacity = 0;
}

void Image::ReformatIfDifferent(int width, int height, int format, int mode)
{
    if (width != m_Width || height != m_Height || format != m_Format)
        Reformat(*this, width, height, format, mode);
}

// ---- copying ----

void BlitImage(const ImageReference& dst, const ImageReference& src, int mode)
{
    if (!dst.HasData() || !src.HasData())
        return;
    if (mode <= kBlitBilinear)
    {
        Blit(ToBlitter(dst), ToBlitter(src), mode);
        return;
    }
    const int common = CommonScaleFormat(src.GetFormat(), dst.GetFormat());
    if (common == 0)
        return;
    // A side already in the common format is used as it is. A source that is not gets converted at
    // its own size before scaling, and a destination that is not gets its pixels from a temporary
    // scaled to its size: RGB565 to ARGB4444 meets in ARGB32 and takes both temporaries.
    const bool srcIn = src.GetFormat() == common, dstIn = dst.GetFormat() == common;
    if (srcIn && dstIn)
        ScaleImage(src, dst);
    else if (srcIn)
    {
        Image temp(dst.GetWidth(), dst.GetHeight(), common);
        if (ScaleImage(src, temp))
            BlitImage(dst, temp, kBlitCopy);
    }
    else if (dstIn)
    {
        Image temp(src.GetWidth(), src.GetHeight(), common);
        BlitImage(temp, src, kBlitCopy);
        ScaleImage(temp, dst);
    }
    else
    {
        Image a(src.GetWidth(), src.GetHeight(), common);
        Image b(dst.GetWidth(), dst.GetHeight(), common);
        BlitImage(a, src, kBlitCopy);
        if (ScaleImage(a, b))
            BlitImage(dst, b, kBlitCopy);
    }
}

void FlipImageY(const ImageReference& image)
{
    if (image.HasData())
        FlipImageY(ToBlitter(image));
}

void ClearImage(const ImageReference& image, const Color32& color, uint32_t flags)
{
    if (image.HasData())
        ClearImage(ToBlitter(image), color, flags);
}

void BlitImageRect(const ImageReference& dst, int x, int y, const ImageReference& src)
{
    if (dst.HasData() && src.HasData())
        BlitImageRect(ToBlitter(dst), x, y, ToBlitter(src));
}

// ---- mips ----

void CreateMipMaps(uint8_t* data, int width, int height, int depth, int format)
{
    // The buffer must hold level 0 and have room right behind it for all the smaller levels, which
    // are written here without gaps. An 8 x 4 RGBA32 image has 128 bytes, then 32, 8 and 4.
    // Compressed formats are left as they are.
    if (data == nullptr || width <= 0 || height <= 0 || depth <= 0 || IsCompressedTextureFormat(format))
        return;
    const int bpp = GetBytesPerPixel(format);
    if (bpp == 0)
        return;
    const int count = CalculateMipMapCount(width, height, depth);
    int w = width, h = height, d = depth;
    uint8_t* level = data;
    std::vector<uint8_t> temp;
    for (int L = 0; L + 1 < count; ++L)
    {
        const int w2 = std::max(w / 2, 1), h2 = std::max(h / 2, 1), d2 = std::max(d / 2, 1);
        const size_t sliceBytes = size_t(w) * h * bpp;
        const size_t slice2Bytes = size_t(w2) * h2 * bpp;
        uint8_t* next = level + sliceBytes * d;
        if (d < 2)
            BlitImage(ImageReference(w2, h2, w2 * bpp, format, next), ImageReference(w, h, w * bpp, format, level),
                      kBlitBilinear);
        else
        {
            // A volume level blends slices in pairs: each is shrunk on its own, the first into the
            // output and the second into temp, and then the two are averaged. With 5 slices, 0 and
            // 1 make the first, 2 and 3 the second, and slice 4 is not used.
            temp.resize(slice2Bytes + bpp);
            for (int s = 0; s < d2; ++s)
            {
                uint8_t* out = next + slice2Bytes * s;
                ImageReference outView(w2, h2, w2 * bpp, format, out);
                BlitImage(outView, ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * s)), kBlitBilinear);
                if (2 * s + 1 < d)
                {
                    BlitImage(ImageReference(w2, h2, w2 * bpp, format, temp.data()),
                              ImageReference(w, h, w * bpp, format, level + sliceBytes * (2 * s + 1)), kBlitBilinear);
                    for (size_t p = 0; p < slice2Bytes; p += bpp)
                        AveragePixels(out + p, out + p, temp.data() + p, format, bpp);
                }
            }
        }
        level = next;
        w = w2;
        h = h2;
        d = d2;
    }
}

void CopyBlockImagePadded(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                          int dstHeight, bool zeroFill)
{
    int blockBytes = 16;
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED: case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
        blockBytes = 8;
        break;
    default:
        break;
    }
    // Sizes count whole blocks, rounded up. For DXT1, 20 pixels make 5 blocks or 40 bytes and 32
    // make 64, so each copied row gets 24 zero bytes with zeroFill; without it those bytes keep
    // what they held. A larger source is cut.
    const int srcRow = (srcWidth + 3) / 4 * blockBytes;
    const int dstRow = (dstWidth + 3) / 4 * blockBytes;
    const int srcRows = (srcHeight + 3) / 4;
    const int dstRows = (dstHeight + 3) / 4;
    const int copyRow = std::min(srcRow, dstRow);
    for (int r = 0; r < srcRows && r < dstRows; ++r)
    {
        std::memcpy(dst + size_t(r) * dstRow, src + size_t(r) * srcRow, copyRow);
        if (zeroFill && dstRow > copyRow)
            std::memset(dst + size_t(r) * dstRow + copyRow, 0, dstRow - copyRow);
    }
    if (zeroFill && dstRows > srcRows)
        std::memset(dst + size_t(srcRows) * dstRow, 0, size_t(dstRows - srcRows) * dstRow);
}

// Repeats the last used column and then the last used row over the rest, so that filtering at the
// border of the used part does not pull in stray pixels.
void PadImageByEdge(const ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.HasData() || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int bpp = GetBytesPerPixel(image.GetFormat());
    const int w = image.GetWidth();
    usedWidth = std::min(usedWidth, w);
    usedHeight = std::min(usedHeight, image.GetHeight());
    auto padRow = [&](uint8_t* row) {
        for (int x = usedWidth; x < w; ++x)
            std::memcpy(row + x * bpp, row + (usedWidth - 1) * bpp, bpp);
    };
    for (int y = 0; y < usedHeight; ++y)
        padRow(image.GetRowPtr(y));
    for (int y = usedHeight; y < image.GetHeight(); ++y)
    {
        std::memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), size_t(usedWidth) * bpp);
        padRow(image.GetRowPtr(y));
    }
}

// ---- pixels ----

void PackColor32(uint8_t* p, const Color32& c, int format)
{
    // Half and float formats are handed to PackColorRGBAf, which hands the 24-bit and 32-bit ones
    // back to this function. A format must be handled directly in at least one of the two, or they
    // would call each other without end.
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = c.a; break;
    case kTexFormatARGB4444:
    {
        // The packed formats drop the low bits here, whereas PackColorRGBAf rounds: a channel of
        // 31 packs to 1 in 4 bits, while 31 / 255 there gives 2.
        const uint16_t v = uint16_t(((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGBA4444:
    {
        const uint16_t v = uint16_t(((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGB565:
    {
        const uint16_t v = uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
    case kTexFormatBGR24: p[0] = c.b; p[1] = c.g; p[2] = c.r; break;
    case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; break;
    case kTexFormatBGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; break;
    case kTexFormatABGR32: p[0] = c.a; p[1] = c.b; p[2] = c.g; p[3] = c.r; break;
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
        PackColorRGBAf(p, ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f), format);
        break;
    default:
        ErrorString(kPackFormatError);
        break;
    }
}

// Components outside 0 to 1 are clamped by ToBits for the packed formats and Alpha8, while the
// float ones store them as given. Half and float formats with fewer channels take the first ones
// in r, g, b, a order, so RGHalf drops b and a.
void PackColorRGBAf(uint8_t* p, const ColorRGBA& c, int format)
{
    const float comps[4] = {c.r, c.g, c.b, c.a};
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = uint8_t(ToBits(c.a, 255)); break;
    case kTexFormatARGB4444:
    {
        const uint16_t v = uint16_t((ToBits(c.a, 15) << 12) | (ToBits(c.r, 15) << 8) | (ToBits(c.g, 15) << 4) |
                                    ToBits(c.b, 15));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGBA4444:
    {
        const uint16_t v = uint16_t((ToBits(c.r, 15) << 12) | (ToBits(c.g, 15) << 8) | (ToBits(c.b, 15) << 4) |
                                    ToBits(c.a, 15));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGB565:
    {
        const uint16_t v = uint16_t((ToBits(c.r, 31) << 11) | (ToBits(c.g, 63) << 5) | ToBits(c.b, 31));
        std::memcpy(p, &v, 2);
        break;
    }
    case kTexFormatRGB24: case kTexFormatBGR24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32:
    case kTexFormatABGR32:
        PackColor32(p, ColorRGBAToColor32(c), format);
        break;
    case kTexFormatARGBFloat:
    {
        const float v[4] = {c.a, c.r, c.g, c.b};
        std::memcpy(p, v, 16);
        break;
    }
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    {
        const int n = format == kTexFormatRHalf ? 1 : (format == kTexFormatRGHalf ? 2 : 4);
        for (int i = 0; i < n; ++i)
        {
            const uint16_t h = ToHalf(comps[i]);
            std::memcpy(p + 2 * i, &h, 2);
        }
        break;
    }
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
    {
        const int n = format == kTexFormatRFloat ? 1 : (format == kTexFormatRGFloat ? 2 : (format == kTexFormatRGBFloat ? 3 : 4));
        std::memcpy(p, comps, size_t(n) * 4);
        break;
    }
    default:
        ErrorString(kPackFormatError);
        break;
    }
}

bool UnpackColor32(const uint8_t* p, int format, Color32& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = Color32(255, 255, 255, p[0]); return true;
    case kTexFormatARGB4444: case kTexFormatRGBA4444:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        // Bit positions of r, g, b and a in that order. Each 4-bit value is multiplied by 17, so 8
        // becomes 136 and 15 becomes 255.
        const int sh[4] = {format == kTexFormatARGB4444 ? 8 : 12, format == kTexFormatARGB4444 ? 4 : 8,
                           format == kTexFormatARGB4444 ? 0 : 4, format == kTexFormatARGB4444 ? 12 : 0};
        out = Color32(uint8_t(((v >> sh[0]) & 15) * 17), uint8_t(((v >> sh[1]) & 15) * 17),
                      uint8_t(((v >> sh[2]) & 15) * 17), uint8_t(((v >> sh[3]) & 15) * 17));
        return true;
    }
    case kTexFormatRGB565:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        out = Color32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
        return true;
    }
    case kTexFormatRGB24: out = Color32(p[0], p[1], p[2], 255); return true;
    case kTexFormatBGR24: out = Color32(p[2], p[1], p[0], 255); return true;
    case kTexFormatRGBA32: out = Color32(p[0], p[1], p[2], p[3]); return true;
    case kTexFormatARGB32: out = Color32(p[1], p[2], p[3], p[0]); return true;
    case kTexFormatBGRA32: out = Color32(p[2], p[1], p[0], p[3]); return true;
    case kTexFormatARGBFloat: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
    {
        ColorRGBA c;
        UnpackColorRGBAf(p, format, c);
        out = ColorRGBAToColor32(c);
        return true;
    }
    default:
        ErrorString(kUnpackFormatError);
        return false;
    }
}

bool UnpackColorRGBAf(const uint8_t* p, int format, ColorRGBA& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = ColorRGBA(1, 1, 1, p[0] / 255.0f); return true;
    case kTexFormatARGB4444: case kTexFormatRGBA4444:
    {
        Color32 c;
        UnpackColor32(p, format, c);
        // UnpackColor32 scaled the 4-bit values by 17; the integer division undoes that exactly,
        // leaving 0 to 15 to be divided by 15.
        out = ColorRGBA((c.r / 17) / 15.0f, (c.g / 17) / 15.0f, (c.b / 17) / 15.0f, (c.a / 17) / 15.0f);
        return true;
    }
    case kTexFormatRGB565:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        out = ColorRGBA(((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
        return true;
    }
    case kTexFormatRGB24: case kTexFormatBGR24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32:
    {
        Color32 c;
        UnpackColor32(p, format, c);
        out = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        return true;
    }
    case kTexFormatARGBFloat:
    {
        float v[4];
        std::memcpy(v, p, 16);
        out = ColorRGBA(v[1], v[2], v[3], v[0]);
        return true;
    }
    case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
    {
        const int n = format == kTexFormatRHalf ? 1 : (format == kTexFormatRGHalf ? 2 : 4);
        // Channels the format lacks read as 1: an RHalf pixel of 0.25 comes out as 0.25, 1, 1, 1.
        float v[4] = {1, 1, 1, 1};
        for (int i = 0; i < n; ++i)
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * i, 2);
            v[i] = HalfToFloat(h);
        }
        out = ColorRGBA(v[0], v[1], v[2], v[3]);
        return true;
    }
    case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBFloat: case kTexFormatRGBAFloat:
    {
        const int n = format == kTexFormatRFloat ? 1 : (format == kTexFormatRGFloat ? 2 : (format == kTexFormatRGBFloat ? 3 : 4));
        float v[4] = {1, 1, 1, 1};
        std::memcpy(v, p, size_t(n) * 4);
        out = ColorRGBA(v[0], v[1], v[2], v[3]);
        return true;
    }
    default:
        ErrorString(kUnpackFormatError);
        return false;
    }
}

void SetImagePixel(const ImageReference& image, int x, int y, bool clamp, const ColorRGBA& color)
{
    if (!image.HasData())
        return;
    x = Address(x, image.GetWidth(), clamp);
    y = Address(y, image.GetHeight(), clamp);
    PackColorRGBAf(image.GetRowPtr(y) + x * GetBytesPerPixel(image.GetFormat()), color, image.GetFormat());
}

// Takes tightly packed rows, with width as the stride, unlike the overload on ImageReference.
// Missing data and compressed pixels that cannot be decoded give transparent black. A compressed
// read decodes the block around the pixel, or for PVRTC the whole image, so reading many pixels is
// much cheaper through GetImagePixels.
ColorRGBA GetImagePixel(const uint8_t* data, int width, int height, int format, bool clamp, int x, int y)
{
    ColorRGBA out(0, 0, 0, 0);
    if (data == nullptr || width <= 0 || height <= 0)
        return out;
    x = Address(x, width, clamp);
    y = Address(y, height, clamp);
    if (IsCompressedTextureFormat(format))
    {
        DecompressedRect rect = DecompressImageRect(data, width, height, format, x, y, 1, 1);
        if (rect.pixels != nullptr)
        {
            uint8_t px[4];
            ReadDecodedPixel(rect, x, y, px);
            out = ColorRGBA(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f);
        }
        FreeDecompressedRect(rect);
        return out;
    }
    const int bpp = GetBytesPerPixel(format);
    UnpackColorRGBAf(data + (size_t(y) * width + x) * bpp, format, out);
    return out;
}

ColorRGBA GetImagePixel(const ImageReference& image, int x, int y)
{
    if (!image.HasData())
        return ColorRGBA(0, 0, 0, 0);
    ColorRGBA out(0, 0, 0, 0);
    x = Address(x, image.GetWidth(), true);
    y = Address(y, image.GetHeight(), true);
    UnpackColorRGBAf(image.GetRowPtr(y) + x * GetBytesPerPixel(image.GetFormat()), image.GetFormat(), out);
    return out;
}

ColorRGBA GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u,
                                float v)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return ColorRGBA(0, 0, 0, 0);
    // There is no half-pixel shift, so u = 0.3 on a width of 4 gives x = 1.2: pixel 1 with weight
    // 0.8 and pixel 2 with 0.2, and whole values of x hit one pixel exactly.
    const float x = u * width, y = v * height;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    // Coordinates far outside any texture are folded first so the integer
    // conversion stays defined.
    const float limit = 1.0e9f;
    const int x0 = int(std::clamp(fx0, -limit, limit)), y0 = int(std::clamp(fy0, -limit, limit));
    const float fx = x - fx0, fy = y - fy0;
    ColorRGBA c[4] = {ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0), ColorRGBA(0, 0, 0, 0)};
    // When all four pixels lie inside, one call decodes them together instead of four separate
    // decodes. At the border the rectangle check in GetImagePixels would refuse them, so they are
    // fetched singly and each is clamped or repeated.
    if (IsCompressedTextureFormat(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        ColorRGBA block[4];
        if (GetImagePixels(data, width, height, format, x0, y0, 2, 2, block))
            for (int i = 0; i < 4; ++i)
                c[i] = block[i];
    }
    else
    {
        c[0] = GetImagePixel(data, width, height, format, clamp, x0, y0);
        c[1] = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0);
        c[2] = GetImagePixel(data, width, height, format, clamp, x0, y0 + 1);
        c[3] = GetImagePixel(data, width, height, format, clamp, x0 + 1, y0 + 1);
    }
    return (c[0] * (1 - fx) + c[1] * fx) * (1 - fy) + (c[2] * (1 - fx) + c[3] * fx) * fy;
}

bool SetImagePixels(uint8_t* data, int width, int height, int format, int x, int y, int w, int h, int colorCount,
                    const ColorRGBA* colors)
{
    // All checks come before the first write, so a false result means data is unchanged. The sums
    // are in 64 bits, so a large x plus w cannot wrap and slip past the bounds test.
    VELTO_FAIL_IF_V(IsCompressedTextureFormat(format), kPackFormatError, false);
    VELTO_FAIL_IF_V(w <= 0 || h <= 0, "Width and height must be positive", false);
    VELTO_FAIL_IF_V(colorCount < 0 || int64_t(colorCount) < int64_t(w) * h || colors == nullptr,
                    "Array size must be at least width*height", false);
    VELTO_FAIL_IF_V(x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height,
                    "Texture rectangle is out of bounds", false);
    VELTO_FAIL_IF_V(!IsWritableFormat(format) || data == nullptr, kPackFormatError, false);
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        uint8_t* p = data + (size_t(y + row) * width + x) * bpp;
        const ColorRGBA* src = colors + size_t(row) * w;
        for (int i = 0; i < w; ++i)
            PackColorRGBAf(p + size_t(i) * bpp, src[i], format);
    }
    return true;
}

namespace
{
// Shared body of GetImagePixels and GetImagePixels32. Out picks the unpacker for plain formats at
// compile time, while store turns the RGBA bytes of a decoded block pixel into Out.
template <class Out, class Store>
bool ReadPixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h, Out* out,
                    Store store)
{
    VELTO_FAIL_IF_V(w <= 0 || h <= 0, "Width and height must be positive", false);
    char message[255] = {};
    // Each failed test overwrites the message, so the last one is reported, and a non-empty
    // message is itself the sign of failure.
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + w > width)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (int64_t(y) + h > height)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    VELTO_FAIL_IF_V(message[0] != 0, static_cast<const char*>(message), false);
    if (data == nullptr)
        return false;
    if (IsCompressedTextureFormat(format))
    {
        DecompressedRect rect = DecompressImageRect(data, width, height, format, x, y, w, h);
        if (rect.pixels == nullptr)
            return false;
        for (int row = 0; row < h; ++row)
            for (int i = 0; i < w; ++i)
            {
                uint8_t px[4];
                ReadDecodedPixel(rect, x + i, y + row, px);
                store(out[size_t(row) * w + i], px);
            }
        FreeDecompressedRect(rect);
        return true;
    }
    VELTO_FAIL_IF_V(!IsReadableUncompressed(format), kUnpackFormatError, false);
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
        for (int i = 0; i < w; ++i)
        {
            const uint8_t* p = data + (size_t(y + row) * width + (x + i)) * bpp;
            if constexpr (std::is_same_v<Out, ColorRGBA>)
                UnpackColorRGBAf(p, format, out[size_t(row) * w + i]);
            else
                UnpackColor32(p, format, out[size_t(row) * w + i]);
        }
    return true;
}
} // namespace

bool GetImagePixels(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                    ColorRGBA* out)
{
    return ReadPixelBlock(data, width, height, format, x, y, w, h, out, [](ColorRGBA& o, const uint8_t* px) {
        o = ColorRGBA(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f);
    });
}

bool GetImagePixels32(const uint8_t* data, int width, int height, int format, int x, int y, int w, int h,
                      Color32* out)
{
    return ReadPixelBlock(data, width, height, format, x, y, w, h, out,
                          [](Color32& o, const uint8_t* px) { o = Color32(px[0], px[1], px[2], px[3]); });
}

// The caller owns the returned pixels and must pass the result to FreeDecompressedRect. x and y
// are expected to lie inside the image. The rectangle may come back larger than asked for, with
// its real size in the fields; null pixels mean bad arguments.
DecompressedRect DecompressImageRect(const uint8_t* data, int width, int height, int format, int x, int y, int w,
                                     int h)
{
    DecompressedRect rect;
    if (data == nullptr || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return rect;
    if (IsPVRTCFormat(format))
    {
        // PVRTC pixels depend on neighbouring blocks, so the whole image is decoded whatever
        // rectangle was asked for. Sizes are raised to the format's minimum and then to a multiple
        // of 4, so a width of 18 above the minimum goes to 20.
        const int minSize = GetMinDecompressSize(format);
        const int dw = (std::max(width, minSize) + 3) & ~3;
        const int dh = (std::max(height, minSize) + 3) & ~3;
        rect.width = dw;
        rect.height = dh;
        rect.blockSize = width;
        rect.pixels = static_cast<uint8_t*>(AllocateWithLabel(size_t(dw) * dh * 4, kMemTexture, 0, 16, "", __LINE__));
        if (!DecompressImageToRGBA32(data, width, height, format, rect.pixels, dw, dh))
            std::memset(rect.pixels, 0, size_t(dw) * dh * 4);
        return rect;
    }
    const int block = GetTextureBlockSize(format);
    rect.blockSize = block;
    // The start rounds down and the end rounds up to block borders: x = 5 with w = 4 and blocks of
    // 4 gives a start of 4 and a width of 12 - 4 = 8.
    rect.x = x / block * block;
    rect.y = y / block * block;
    rect.width = (x + w + block - 1) / block * block - rect.x;
    rect.height = (y + h + block - 1) / block * block - rect.y;
    // Formats without a software decoder come out transparent black, never
    // whatever the allocator left.
    rect.pixels = static_cast<uint8_t*>(
        AllocateWithLabel(size_t(rect.width) * rect.height * 4, kMemTexture, 0, 16, "", __LINE__));
    std::memset(rect.pixels, 0, size_t(rect.width) * rect.height * 4);
    if (HasBlockDecoder(format))
    {
        const int blockBytes = format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 ? 8 : 16;
        const int blocksPerRow = (width + 3) / 4, blockRows = (height + 3) / 4;
        // ETC levels are stored by bit count and may hold fewer blocks than
        // their grid: blocks past the stored bytes stay black.
        const size_t available = CalculateImageSize(width, height, format);
        // Only formats with 4 x 4 blocks reach this loop, so the fixed 4 agrees with block. The
        // grid limits keep the rounded rectangle from reading past the last row or column of
        // blocks.
        for (int by = rect.y / 4; by < (rect.y + rect.height) / 4 && by < blockRows; ++by)
            for (int bx = rect.x / 4; bx < (rect.x + rect.width) / 4 && bx < blocksPerRow; ++bx)
            {
                uint8_t pixels[16][4];
                const size_t offset = (size_t(by) * blocksPerRow + bx) * blockBytes;
                if (offset + blockBytes > available)
                    continue;
                const uint8_t* block = data + offset;
                if (format == kTexFormatETC_RGB4)
                    DecodeETC1Block(block, pixels);
                else
                    DecodeDXTBlock(format, block, pixels);
                // Each decoded row is 4 pixels of 4 bytes, copied as 16 to its place relative to
                // the origin of the rectangle.
                for (int j = 0; j < 4; ++j)
                    std::memcpy(rect.pixels + ((size_t(by * 4 + j - rect.y) * rect.width) + (bx * 4 - rect.x)) * 4,
                                pixels[j * 4], 16);
            }
    }
    return rect;
}

void FreeDecompressedRect(DecompressedRect& rect)
{
    if (rect.pixels != nullptr)
        FreeWithLabel(rect.pixels, kMemTexture);
    rect.pixels = nullptr;
}

bool DecompressImageToRGBA32(const uint8_t* data, int width, int height, int format, uint8_t* out, int outWidth,
                             int outHeight)
{
    if (outWidth < width || outHeight < height)
        return false;
    // Block formats are decoded through DecompressImageRect, which in turn calls this function for
    // PVRTC; the two sets do not overlap, so the calls cannot go round in a circle. Formats in
    // neither set answer false.
    if (HasBlockDecoder(format))
    {
        DecompressedRect rect = DecompressImageRect(data, width, height, format, 0, 0, width, height);
        if (rect.pixels == nullptr)
            return false;
        for (int row = 0; row < height; ++row)
            std::memcpy(out + size_t(row) * outWidth * 4, rect.pixels + size_t(row) * rect.width * 4,
                        size_t(width) * 4);
        FreeDecompressedRect(rect);
    }
    // The level's own size decides which blocks are read; the data holds
    // exactly those.
    else if (!IsPVRTCFormat(format) || !DecodePVRTC(format, width, height, data, outWidth, out))
        return false;
    // An output larger than the image is filled by repeating the edge, so the padding holds no
    // leftover memory.
    PadImageByEdge(ImageReference(outWidth, outHeight, outWidth * 4, kTexFormatRGBA32, out), width, height);
    return true;
}
