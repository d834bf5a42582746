/*
 * Copies, converts, scales, clears and flips raw pixel rectangles. Blit chooses the path: row
 * copies for equal formats, a table of row converters between integer formats, a working format
 * for scaled integer images, and RGBA floats as the common form when one side is a float format.
 * Bit masks describe the integer formats, and templates build the converters from them with a
 * BGRA32 word in the middle. The converter, luminance and half tables are filled during static
 * initialisation and only read afterwards, so calls share no changing state.
 */
#include "Runtime/textures/Blitter.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Channel masks R, G, B, A of the integer formats (the pixel read as a
// little-endian integer of its size). Alpha8 and the luminance format keep
// luminance in B and alpha in A.
struct IntDesc
{
    uint8_t bytes;
    // A zero mask marks a channel the format lacks. It unpacks as 0 for a colour and 255 for
    // alpha, and packing skips it.
    uint32_t mask[4];
};

// Indexed by format number. Entry 0 has zero bytes, which callers use as the sign of an unusable
// format.
constexpr IntDesc kIntDesc[16] = {
    {0, {0, 0, 0, 0}},
    {1, {0, 0, 0, 0xFF}},
    {1, {0, 0, 0xFF, 0}},
    {1, {0xE0, 0x1C, 0x03, 0}},
    {2, {0xF800, 0x07E0, 0x001F, 0}},
    {3, {0xFF0000, 0xFF00, 0xFF, 0}},
    {3, {0xFF, 0xFF00, 0xFF0000, 0}},
    {2, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    {2, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {2, {0xF000, 0x0F00, 0x00F0, 0x000F}},
    {4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {4, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {4, {0xFF00, 0xFF0000, 0xFF000000, 0xFF}},
    {4, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
    {2, {0xFF, 0xFF00, 0, 0}},
    {2, {0xFF00, 0xFF, 0, 0}},
};

// Bytes per pixel, indexed by format number minus 16. The last three entries belong to the half
// formats 21 to 23, with two bytes per element.
constexpr int kFloatBytes[8] = {4, 8, 12, 16, 16, 2, 4, 8};
// Element index of R, G, B, A (-1 missing) of the float formats 16-23.
constexpr int kFloatElement[8][4] = {
    {0, -1, -1, -1}, {0, 1, -1, -1}, {0, 1, 2, -1}, {0, 1, 2, 3},
    {1, 2, 3, 0},    {0, -1, -1, -1}, {0, 1, -1, -1}, {0, 1, 2, 3},
};

// The width of a channel mask, usable as a template argument: 0x07E0 gives 6.
constexpr int CountBits(uint32_t m)
{
    int n = 0;
    while (m)
    {
        n += int(m & 1);
        m >>= 1;
    }
    return n;
}
// The shift that brings a channel down to bit 0: 0x07E0 gives 5. Zero is answered first because
// the loop below would never find a set bit in it.
constexpr int LowBit(uint32_t m)
{
    int n = 0;
    if (m == 0)
        return 0;
    while ((m & 1) == 0)
    {
        m >>= 1;
        ++n;
    }
    return n;
}

// Widens an N-bit channel to 8 bits by repeating its bits, so that zero stays 0 and the largest
// value becomes 255. With N = 5, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The upper N
// bits of the result are the original value, so PackPixel gets it back exactly.
template <int N> inline uint32_t Widen(uint32_t v)
{
    if constexpr (N >= 8)
        return v;
    else if constexpr (N == 6)
        return (v << 2) | (v >> 4);
    else if constexpr (N == 5)
        return (v << 3) | (v >> 2);
    else if constexpr (N == 4)
        return v * 17;
    else if constexpr (N == 3)
        return (v << 5) | (v << 2) | (v >> 1);
    else if constexpr (N == 2)
        return v * 0x55;
    else
        return v ? 255 : 0;
}

// Luminance weights of the colour to luminance conversion.
struct LuminanceTable
{
    uint8_t r[256], g[256], b[256];
    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Each product is truncated on its own, so white sums to 76 + 149 + 29 = 254, not 255.
            r[i] = static_cast<uint8_t>(i * 0.299);
            g[i] = static_cast<uint8_t>(i * 0.587);
            b[i] = static_cast<uint8_t>(i * 0.114);
        }
    }
};
const LuminanceTable gLuminance;

// The arguments index 256-entry tables and must already be reduced to 0 to 255.
inline uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b)
{
    return std::min<uint32_t>(255, uint32_t(gLuminance.r[r]) + gLuminance.g[g] + gLuminance.b[b]);
}

// Reads one pixel of 1 to 4 bytes; any other count takes the four-byte branch. The memcpy calls
// allow pixels at unaligned addresses.
inline uint32_t ReadLE(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1:
        return p[0];
    case 2:
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        // Put together byte by byte: a four-byte read would run past the last pixel of a tightly
        // packed image.
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    default:
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Counterpart of ReadLE. It writes exactly the pixel's bytes, so in the three-byte case the first
// byte of the next pixel is left alone.
inline void WriteLE(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1:
        p[0] = uint8_t(v);
        break;
    case 2:
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// A pixel as a BGRA32 word: B bits 0-7, G 8-15, R 16-23, A 24-31.
template <int F> inline uint32_t UnpackPixel(const uint8_t* p)
{
    constexpr IntDesc d = kIntDesc[F];
    if constexpr (F == 1)
        return uint32_t(p[0]) << 24;
    else if constexpr (F == 2)
        return p[0] * 0x010101u | 0xFF000000u;
    else
    {
        const uint32_t v = ReadLE(p, d.bytes);
        uint32_t out = 0;
        constexpr int kShift[4] = {16, 8, 0, 24};
        // The channel number arrives as an integral_constant type, which keeps it a compile-time
        // constant inside the lambda; the if constexpr and the Widen argument both need that.
        auto channel = [&](auto index) {
            constexpr int c = decltype(index)::value;
            constexpr uint32_t m = d.mask[c];
            if constexpr (m == 0)
                out |= (c == 3 ? 255u : 0u) << kShift[c];
            else
                out |= Widen<CountBits(m)>((v & m) >> LowBit(m)) << kShift[c];
        };
        channel(std::integral_constant<int, 0>());
        channel(std::integral_constant<int, 1>());
        channel(std::integral_constant<int, 2>());
        channel(std::integral_constant<int, 3>());
        return out;
    }
}

// Packs a BGRA32 word into format F. Channels are cut to their upper bits without rounding, so in
// a 5-bit channel both 248 and 255 become 31.
template <int F> inline void PackPixel(uint8_t* p, uint32_t bgra)
{
    constexpr IntDesc d = kIntDesc[F];
    if constexpr (F == 1)
        p[0] = uint8_t(bgra >> 24);
    else if constexpr (F == 2)
        p[0] = uint8_t(Luminance((bgra >> 16) & 255, (bgra >> 8) & 255, bgra & 255));
    else
    {
        uint32_t v = 0;
        constexpr int kShift[4] = {16, 8, 0, 24};
        auto channel = [&](auto index) {
            constexpr int c = decltype(index)::value;
            constexpr uint32_t m = d.mask[c];
            if constexpr (m != 0)
            {
                constexpr int n = CountBits(m);
                // Takes the 8-bit channel out of the word, drops its low 8 - n bits and moves the
                // rest to the mask's position. Shifting by 8 - n requires that no mask is wider
                // than 8 bits.
                v |= (((bgra >> kShift[c]) & 255u) >> (8 - n)) << LowBit(m);
            }
        };
        channel(std::integral_constant<int, 0>());
        channel(std::integral_constant<int, 1>());
        channel(std::integral_constant<int, 2>());
        channel(std::integral_constant<int, 3>());
        WriteLE(p, d.bytes, v);
    }
}

typedef void (*RowFunc)(uint8_t* dst, const uint8_t* src, size_t count);

// The generic converter for a pair of formats: each pixel goes through the BGRA32 word. Rows hold
// count pixels with no padding between them.
template <int S, int D> void ConvertRow(uint8_t* dst, const uint8_t* src, size_t count)
{
    constexpr int sb = kIntDesc[S].bytes;
    constexpr int db = kIntDesc[D].bytes;
    for (size_t i = 0; i < count; ++i)
        PackPixel<D>(dst + i * db, UnpackPixel<S>(src + i * sb));
}

// Hot pairs written out so the compiler vectorises them.
void ConvertRGBA32ToBGRA32(uint8_t* dst, const uint8_t* src, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Exchanging bytes 0 and 2 is its own inverse, so the table uses this function for both
        // directions.
        dst[4 * i + 0] = src[4 * i + 2];
        dst[4 * i + 1] = src[4 * i + 1];
        dst[4 * i + 2] = src[4 * i + 0];
        dst[4 * i + 3] = src[4 * i + 3];
    }
}
// Alpha is byte 3 in both RGBA32 and BGRA32, so one function serves both sources.
void ConvertRGBA32ToA8(uint8_t* dst, const uint8_t* src, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        dst[i] = src[4 * i + 3];
}
void ConvertRGBA32To565(uint8_t* dst, const uint8_t* src, size_t count)
{
    uint16_t* out = reinterpret_cast<uint16_t*>(dst);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t r = src[4 * i], g = src[4 * i + 1], b = src[4 * i + 2];
        // Truncates just as PackPixel does, so the result equals that of the generic converter.
        // For (255, 128, 0) the fields are 31, 32 and 0, giving 0xF800 | 0x0400 = 0xFC00.
        const uint16_t v = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        std::memcpy(out + i, &v, 2);
    }
}

// The formats that get converters. Formats 3, 7, 14 and 15 are not in the list, so their table
// entries stay null and callers have to test for that. A number added here gets converters to and
// from all the others.
constexpr int kIntFormats[] = {1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13};

template <int S, size_t... I> constexpr void FillRow(RowFunc (&table)[16][16], std::index_sequence<I...>)
{
    ((table[S][kIntFormats[I]] = &ConvertRow<S, kIntFormats[I]>), ...);
}
// Runs FillRow for each source format, which makes 11 x 11 = 121 instantiations of ConvertRow.
template <size_t... I> constexpr void FillAll(RowFunc (&table)[16][16], std::index_sequence<I...> seq)
{
    (FillRow<kIntFormats[I]>(table, seq), ...);
}

struct ConverterTable
{
    // Indexed by source first, then destination; null means there is no conversion.
    RowFunc f[16][16] = {};
    ConverterTable()
    {
        // The generic converters go in first, because the assignments below replace some of them;
        // in the opposite order the hand-written versions would be overwritten.
        FillAll(f, std::make_index_sequence<std::size(kIntFormats)>());
        f[kBlitRGBA32][kBlitBGRA32] = &ConvertRGBA32ToBGRA32;
        f[kBlitBGRA32][kBlitRGBA32] = &ConvertRGBA32ToBGRA32;
        f[kBlitRGBA32][kBlitA8] = &ConvertRGBA32ToA8;
        f[kBlitBGRA32][kBlitA8] = &ConvertRGBA32ToA8;
        f[kBlitRGBA32][kBlitRGB565] = &ConvertRGBA32To565;
    }
};
const ConverterTable gConverters;

// Float format numbers lie outside the table and give null as well, which is why callers sort
// those out before asking.
RowFunc GetRowConverter(int src, int dst)
{
    if (src < 0 || src >= 16 || dst < 0 || dst >= 16)
        return nullptr;
    return gConverters.f[src][dst];
}

// Half to float: the exact conversion, one table of 65536 entries.
struct HalfTable
{
    std::vector<float> values;
    HalfTable() : values(65536)
    {
        for (uint32_t h = 0; h < 65536; ++h)
        {
            // Moves the sign from bit 15 of the half to bit 31 of the float.
            const uint32_t sign = (h & 0x8000u) << 16;
            uint32_t exponent = (h >> 10) & 0x1F;
            uint32_t mantissa = h & 0x3FF;
            uint32_t bits;
            if (exponent == 0)
            {
                if (mantissa == 0)
                    bits = sign;
                else
                {
                    // Subnormal half: the mantissa is shifted up until its leading bit reaches bit
                    // 10, and the exponent drops by one for each shift. For 0x0001 that takes ten
                    // shifts, so the exponent ends at 103 and the value is 2^-24.
                    exponent = 113;
                    while ((mantissa & 0x400) == 0)
                    {
                        mantissa <<= 1;
                        --exponent;
                    }
                    // The leading bit is masked off because a normal float implies it.
                    bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
                }
            }
            else if (exponent == 31)
                bits = sign | 0x7F800000u | (mantissa << 13);
            else
                bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
            // Normal values had 112 added to their exponent, the difference between the biases 127
            // and 15: 0x3C00 has exponent 15, becomes 127 and yields 1.0.
            std::memcpy(&values[h], &bits, 4);
        }
    }
};
// Takes 65536 x 4 bytes, 256 KB, and is built during static initialisation.
const HalfTable gHalf;

bool IsFloatFormat(int f)
{
    return f >= 16 && f <= 23;
}
bool IsHalfFormat(int f)
{
    return f >= 21 && f <= 23;
}

// Float rows as RGBA floats; channels the source lacks are 1.
void FloatRowToRGBA(float* out, const uint8_t* src, size_t count, int format)
{
    // The format number indexes the tables without a check, so callers must have tested
    // IsFloatFormat first.
    const int* e = kFloatElement[format - 16];
    const int bytes = kFloatBytes[format - 16];
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = src + i * bytes;
        for (int c = 0; c < 4; ++c)
        {
            if (e[c] < 0)
                out[4 * i + c] = 1.0f;
            else if (IsHalfFormat(format))
            {
                uint16_t h;
                std::memcpy(&h, p + 2 * e[c], 2);
                out[4 * i + c] = gHalf.values[h];
            }
            else
                std::memcpy(&out[4 * i + c], p + 4 * e[c], 4);
        }
    }
}

// Inverse of FloatRowToRGBA; channels the destination lacks are dropped. Format 20 keeps alpha in
// element 0, so red goes to element 1.
void RGBAToFloatRow(uint8_t* dst, const float* in, size_t count, int format)
{
    const int* e = kFloatElement[format - 16];
    const int bytes = kFloatBytes[format - 16];
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = dst + i * bytes;
        for (int c = 0; c < 4; ++c)
        {
            if (e[c] < 0)
                continue;
            if (IsHalfFormat(format))
            {
                const uint16_t h = FloatToHalfRounded(in[4 * i + c]);
                std::memcpy(p + 2 * e[c], &h, 2);
            }
            else
                std::memcpy(p + 4 * e[c], &in[4 * i + c], 4);
        }
    }
}

// Expands integer pixels to RGBA floats from 0 to 1 by way of BGRA32. The scratch buffer needs 4
// bytes per pixel. A null converter is taken to mean that the source already is BGRA32, so callers
// test HasIntConverter beforehand.
void IntRowToRGBA(float* out, const uint8_t* src, size_t count, int format, uint8_t* scratch)
{
    RowFunc toBGRA = format == kBlitBGRA32 ? nullptr : GetRowConverter(format, kBlitBGRA32);
    const uint8_t* bgra = src;
    if (toBGRA)
    {
        toBGRA(scratch, src, count);
        bgra = scratch;
    }
    const float k = 1.0f / 255.0f;
    for (size_t i = 0; i < count; ++i)
    {
        // The bytes are in B, G, R, A order, so red comes from byte 2 and blue from byte 0.
        out[4 * i + 0] = bgra[4 * i + 2] * k;
        out[4 * i + 1] = bgra[4 * i + 1] * k;
        out[4 * i + 2] = bgra[4 * i + 0] * k;
        out[4 * i + 3] = bgra[4 * i + 3] * k;
    }
}

inline uint8_t FloatToByte(float c)
{
    // Written as a negated comparison so that NaN also ends up as 0 and never reaches the cast.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

void RGBAToIntRow(uint8_t* dst, const float* in, size_t count, int format, uint8_t* scratch)
{
    RowFunc fromBGRA = format == kBlitBGRA32 ? nullptr : GetRowConverter(kBlitBGRA32, format);
    // A BGRA32 destination is filled directly; every other format is built in scratch first and
    // then converted.
    uint8_t* bgra = fromBGRA ? scratch : dst;
    for (size_t i = 0; i < count; ++i)
    {
        bgra[4 * i + 0] = FloatToByte(in[4 * i + 2]);
        bgra[4 * i + 1] = FloatToByte(in[4 * i + 1]);
        bgra[4 * i + 2] = FloatToByte(in[4 * i + 0]);
        bgra[4 * i + 3] = FloatToByte(in[4 * i + 3]);
    }
    if (fromBGRA)
        fromBGRA(dst, bgra, count);
}

bool HasIntConverter(int format)
{
    return format == kBlitBGRA32 || GetRowConverter(format, kBlitBGRA32) != nullptr;
}

// 16.16 stepping of one axis.
void AxisSteps(int mode, uint64_t src, uint64_t dst, int64_t& start, int64_t& step)
{
    if (mode == kBlitNearest)
    {
        // Nearest samples at the centre of each destination pixel. From 4 to 2 pixels the step is
        // 2.0 and the start 1.0, which picks source pixels 1 and 3. The destination size must not
        // be zero; Blit returns early for that.
        step = int64_t(src * 65536 / dst);
        start = step / 2;
    }
    else if (dst < src)
    {
        // Shrinking bilinear also works from pixel centres, less half a source pixel. From 4 to 2
        // the start is 0.5 and the step 2.0, so pixels 0 and 1 are averaged, then 2 and 3.
        step = int64_t(src * 65536 / dst);
        start = step / 2 - 32768;
    }
    else
    {
        // Enlarging maps the first and last pixels onto each other: from 2 to 3 the positions are
        // 0, 0.5 and 1. The max keeps a destination of one pixel from dividing by zero.
        step = int64_t((src * 65536 - 65536) / std::max<uint64_t>(dst - 1, 1));
        start = 0;
    }
}

// Mixes a and b with weight f out of n, rounding down; f must not exceed n, or the unsigned n - f
// wraps. Lerp(10, 20, 128, 256) gives 15.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f, uint32_t n)
{
    return (a * (n - f) + b * f) / n;
}

// Bilinear sampler kinds: bytes of 8-bit channels (1, 3, 4), RGB565, 4444.
enum SamplerKind
{
    kSamplerNone,
    kSampler8,
    kSampler565,
    kSampler4444,
};

// Formats answered with kSamplerNone cannot be mixed directly; BlitIntScaled turns to BGRA32 for
// them.
SamplerKind BilinearSampler(int format)
{
    switch (format)
    {
    case 1: case 2: case 5: case 6: case 10: case 11: case 12: case 13:
        return kSampler8;
    case 4:
        return kSampler565;
    case 8: case 9:
        return kSampler4444;
    default:
        return kSamplerNone;
    }
}

void SampleBilinearRow(uint8_t* out, const uint8_t* row0, const uint8_t* row1, uint64_t srcWidth, size_t count,
                       int64_t startX, int64_t stepX, uint32_t fracY, int format)
{
    const int bytes = kIntDesc[format].bytes;
    const SamplerKind kind = BilinearSampler(format);
    for (size_t i = 0; i < count; ++i)
    {
        const int64_t pos = startX + int64_t(i) * stepX;
        // The upper bits of the 16.16 position are the source column and the lower 16 the weight
        // of its right neighbour. Columns are clamped to the row at both ends.
        uint64_t ix = pos < 0 ? 0 : uint64_t(pos >> 16);
        if (ix >= srcWidth)
            ix = srcWidth - 1;
        const uint32_t fx = pos < 0 ? 0 : uint32_t(pos & 0xFFFF);
        // The last column has no right neighbour, so its own pixel stands in and nothing past the
        // row is read.
        const bool right = ix + 1 < srcWidth;
        const uint8_t* a0 = row0 + ix * bytes;
        const uint8_t* a1 = row1 + ix * bytes;
        const uint8_t* b0 = right ? a0 + bytes : a0;
        const uint8_t* b1 = right ? a1 + bytes : a1;
        uint8_t* o = out + i * bytes;
        if (kind == kSampler8)
        {
            // 8 bits of the fraction are enough for 8-bit channels. The two rows are mixed
            // horizontally first, then the results vertically.
            const uint32_t f = fx >> 8, g = fracY >> 8;
            for (int c = 0; c < bytes; ++c)
            {
                const uint32_t top = right ? Lerp(a0[c], b0[c], f, 256) : a0[c];
                const uint32_t bottom = right ? Lerp(a1[c], b1[c], f, 256) : a1[c];
                o[c] = uint8_t(Lerp(top, bottom, g, 256));
            }
        }
        else
        {
            const bool is565 = kind == kSampler565;
            const int channels = is565 ? 3 : 4;
            static constexpr uint32_t kMask565[3] = {0xF800, 0x07E0, 0x001F};
            static constexpr int kShift565[3] = {11, 5, 0};
            // Packed channels are mixed in their own width, with 5-bit weights out of 32 for 565
            // and 4-bit weights out of 16 for 4444. Halfway between 0 and 15 in 4444 gives 15 * 8
            // / 16 = 7.
            const uint32_t n = is565 ? 32 : 16;
            const uint32_t f = is565 ? fx >> 11 : fx >> 12;
            const uint32_t g = is565 ? fracY >> 11 : fracY >> 12;
            const uint32_t va0 = ReadLE(a0, 2), vb0 = ReadLE(b0, 2), va1 = ReadLE(a1, 2), vb1 = ReadLE(b1, 2);
            uint32_t result = 0;
            for (int c = 0; c < channels; ++c)
            {
                const uint32_t m = is565 ? kMask565[c] : (0xFu << (4 * c));
                const int s = is565 ? kShift565[c] : 4 * c;
                const uint32_t top = right ? Lerp((va0 & m) >> s, (vb0 & m) >> s, f, n) : (va0 & m) >> s;
                const uint32_t bottom = right ? Lerp((va1 & m) >> s, (vb1 & m) >> s, f, n) : (va1 & m) >> s;
                // Puts the mixed channel back in its place; the mask keeps it from touching its
                // neighbours.
                result |= (Lerp(top, bottom, g, n) << s) & m;
            }
            WriteLE(o, 2, result);
        }
    }
}

// Copies whole pixels without looking at their channels, so it works for every format with a known
// byte size.
void SampleNearestRow(uint8_t* out, const uint8_t* row, uint64_t srcWidth, size_t count, int64_t startX,
                      int64_t stepX, int bytes)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint64_t ix = uint64_t((startX + int64_t(i) * stepX) >> 16);
        if (ix >= srcWidth)
            ix = srcWidth - 1;
        std::memcpy(out + i * bytes, row + ix * bytes, bytes);
    }
}

// Scales between integer formats in one working format w: source rows are converted to w if
// needed, sampled, and the result is converted to the destination format if that differs.
void BlitIntScaled(const BlitterImage& dst, const BlitterImage& src, int mode)
{
    int w = kBlitNone;
    if (mode == kBlitBilinear)
    {
        if (src.format == dst.format)
            w = BilinearSampler(src.format) != kSamplerNone ? src.format : kBlitBGRA32;
        else
        {
            // The first format in this order that is either the source or the destination wins,
            // which saves one of the two conversions. From format 4 to 11 the work is done in 11;
            // from 4 to 1 it is done in 4.
            for (int candidate : {10, 11, 12, 13, 5, 6, 4, 8, 9, 1, 2})
                if (candidate == src.format || candidate == dst.format)
                {
                    w = candidate;
                    break;
                }
            if (w == kBlitNone || BilinearSampler(w) == kSamplerNone)
                w = kBlitBGRA32;
        }
    }
    else
        w = dst.width < src.width ? dst.format : src.format;

    RowFunc toW = src.format == w ? nullptr : GetRowConverter(src.format, w);
    RowFunc fromW = dst.format == w ? nullptr : GetRowConverter(w, dst.format);
    // If a needed converter does not exist, the destination is left as it was.
    if ((src.format != w && toW == nullptr) || (dst.format != w && fromW == nullptr))
        return;
    const int wb = kIntDesc[w].bytes;
    if (wb == 0)
        return;

    int64_t startX, stepX, startY, stepY;
    AxisSteps(mode, src.width, dst.width, startX, stepX);
    AxisSteps(mode, src.height, dst.height, startY, stepY);

    // The buffer holds three rows in the working format, two for cached source rows and one for
    // output. Each is sized for the wider image, since source rows and output rows have different
    // widths.
    const size_t rowPixels = size_t(std::max(src.width, dst.width) + 1);
    std::vector<uint8_t> temp(rowPixels * wb * 3);
    uint8_t* cached[2] = {temp.data(), temp.data() + rowPixels * wb};
    // Row numbers held by the two slots; -1 means empty.
    int64_t cachedRow[2] = {-1, -1};
    uint8_t* outRow = temp.data() + 2 * rowPixels * wb;

    // Two converted rows are kept: the pair moves down one row at a time.
    auto sourceRow = [&](uint64_t r, int64_t keep) -> const uint8_t* {
        const uint8_t* p = src.data + r * src.rowBytes;
        if (toW == nullptr)
            return p;
        for (int s = 0; s < 2; ++s)
            if (cachedRow[s] == int64_t(r))
                return cached[s];
        // Picks the slot to overwrite, sparing the one that holds row keep, to which the caller
        // still has a pointer. With rows 0 and 1 cached and the pair 1, 2 wanted, row 1 is found
        // in slot 1 and row 2 replaces row 0 in slot 0.
        const int slot = cachedRow[0] == keep ? 1 : 0;
        toW(cached[slot], p, size_t(src.width));
        cachedRow[slot] = int64_t(r);
        return cached[slot];
    };

    for (uint64_t r = 0; r < dst.height; ++r)
    {
        const int64_t y = startY + int64_t(r) * stepY;
        uint64_t sy = y < 0 ? 0 : uint64_t(y >> 16);
        if (sy >= src.height)
            sy = src.height - 1;
        // Without a final conversion the sampler writes straight into the destination row.
        uint8_t* target = fromW ? outRow : dst.data + r * dst.rowBytes;
        if (mode == kBlitBilinear)
        {
            // The last row is mixed with itself, so nothing below the image is read.
            const uint64_t sy1 = sy + 1 < src.height ? sy + 1 : sy;
            // No row has number -2, so nothing is spared here; the second call spares the row just
            // fetched.
            const uint8_t* row0 = sourceRow(sy, -2);
            const uint8_t* row1 = sourceRow(sy1, int64_t(sy));
            SampleBilinearRow(target, row0, row1, src.width, size_t(dst.width), startX, stepX,
                              y < 0 ? 0 : uint32_t(y & 0xFFFF), w);
        }
        else
            SampleNearestRow(target, sourceRow(sy, -2), src.width, size_t(dst.width), startX, stepX, wb);
        if (fromW)
            fromW(dst.data + r * dst.rowBytes, outRow, size_t(dst.width));
    }
}

// Bilinear scaling of one 128-bit float format.
void BlitFloatScaled(const BlitterImage& dst, const BlitterImage& src)
{
    int64_t startX, stepX, startY, stepY;
    AxisSteps(kBlitBilinear, src.width, dst.width, startX, stepX);
    AxisSteps(kBlitBilinear, src.height, dst.height, startY, stepY);
    for (uint64_t r = 0; r < dst.height; ++r)
    {
        const int64_t y = startY + int64_t(r) * stepY;
        uint64_t sy = y < 0 ? 0 : uint64_t(y >> 16);
        if (sy >= src.height)
            sy = src.height - 1;
        const uint64_t sy1 = sy + 1 < src.height ? sy + 1 : sy;
        const float ty = y < 0 ? 0.0f : float(y & 0xFFFF) * (1.0f / 65536.0f);
        // The rows are read as floats in place, so data and rowBytes have to keep them aligned for
        // float.
        const float* row0 = reinterpret_cast<const float*>(src.data + sy * src.rowBytes);
        const float* row1 = reinterpret_cast<const float*>(src.data + sy1 * src.rowBytes);
        float* out = reinterpret_cast<float*>(dst.data + r * dst.rowBytes);
        for (uint64_t i = 0; i < dst.width; ++i)
        {
            const int64_t pos = startX + int64_t(i) * stepX;
            uint64_t ix = pos < 0 ? 0 : uint64_t(pos >> 16);
            if (ix >= src.width)
                ix = src.width - 1;
            const uint64_t ix1 = ix + 1 < src.width ? ix + 1 : ix;
            const float tx = pos < 0 ? 0.0f : float(pos & 0xFFFF) * (1.0f / 65536.0f);
            for (int c = 0; c < 4; ++c)
            {
                // All four elements are treated alike, so their order does not matter as long as
                // both images share it. CheckFloatScalePair makes sure of that before the call.
                const float top = row0[4 * ix + c] * (1 - tx) + row0[4 * ix1 + c] * tx;
                const float bottom = row1[4 * ix + c] * (1 - tx) + row1[4 * ix1 + c] * tx;
                out[4 * i + c] = top * (1 - ty) + bottom * ty;
            }
        }
    }
}

// Accepts only two equal formats with four full floats per pixel. BlitFloat passes the same format
// twice when the other side is an integer format, so that just the second condition can fail.
bool CheckFloatScalePair(int a, int b)
{
    VELTO_FAIL_IF_V(a != b, "Bilinear floating-point blitter is not supported for different pixel formats", false);
    VELTO_FAIL_IF_V(a != kBlitRGBAFloat && a != kBlitARGBFloat,
                    "Bilinear floating-point blitter is only supported for RGBA float formats", false);
    return true;
}

// Unscaled conversion of the overlap where either side is a float format.
void BlitFloatUnscaled(const BlitterImage& dst, const BlitterImage& src)
{
    // Sizes may differ; only the top left area common to both images is converted.
    const uint64_t w = std::min(src.width, dst.width);
    const uint64_t h = std::min(src.height, dst.height);
    // Checked once for the whole image, because the row functions below rely on a usable format.
    if ((!IsFloatFormat(src.format) && !HasIntConverter(src.format)) ||
        (!IsFloatFormat(dst.format) && !HasIntConverter(dst.format)))
        return;
    std::vector<float> rgba(size_t(w) * 4);
    std::vector<uint8_t> scratch(size_t(w + 1) * 4);
    for (uint64_t r = 0; r < h; ++r)
    {
        const uint8_t* s = src.data + r * src.rowBytes;
        uint8_t* d = dst.data + r * dst.rowBytes;
        if (IsFloatFormat(src.format))
            FloatRowToRGBA(rgba.data(), s, size_t(w), src.format);
        else
            IntRowToRGBA(rgba.data(), s, size_t(w), src.format, scratch.data());
        if (IsFloatFormat(dst.format))
            RGBAToFloatRow(d, rgba.data(), size_t(w), dst.format);
        else
            RGBAToIntRow(d, rgba.data(), size_t(w), dst.format, scratch.data());
    }
}

// Handles blits where at least one side is a float format. Scaling happens between two images of
// one float format, so an integer side is converted in a temporary image before or after it.
void BlitFloat(const BlitterImage& dst, const BlitterImage& src, bool scaling)
{
    if (!scaling)
    {
        BlitFloatUnscaled(dst, src);
        return;
    }
    if (!IsFloatFormat(src.format))
    {
        // Integer source: converted to the destination format first.
        if (!CheckFloatScalePair(dst.format, dst.format))
            return;
        const int bytes = GetBlitterFormatBytes(dst.format);
        // The temporary image has the source's size and tightly packed rows, since the conversion
        // comes before the scaling.
        std::vector<uint8_t> temp(size_t(src.width * src.height) * bytes);
        BlitterImage t{src.width, src.height, src.width * bytes, dst.format, temp.data()};
        BlitFloatUnscaled(t, src);
        BlitFloatScaled(dst, t);
        return;
    }
    if (!IsFloatFormat(dst.format))
    {
        if (!CheckFloatScalePair(src.format, src.format))
            return;
        const int bytes = GetBlitterFormatBytes(src.format);
        // Here the scaling comes first, so the temporary image has the destination's size and the
        // source's float format.
        std::vector<uint8_t> temp(size_t(dst.width * dst.height) * bytes);
        BlitterImage t{dst.width, dst.height, dst.width * bytes, src.format, temp.data()};
        BlitFloatScaled(t, src);
        BlitFloatUnscaled(dst, t);
        return;
    }
    if (!CheckFloatScalePair(src.format, dst.format))
        return;
    BlitFloatScaled(dst, src);
}

// Replaces only the bits in writeMask and keeps the others from the old pixel, so colour can be
// cleared while alpha survives.
void FillPixels(uint8_t* row, uint64_t count, int bytes, uint32_t value, uint32_t writeMask)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        uint8_t* p = row + i * bytes;
        const uint32_t old = ReadLE(p, bytes);
        WriteLE(p, bytes, (value & writeMask) | (old & ~writeMask));
    }
}

// The element size must divide the byte count; a remainder would stay unswapped.
template <class T> void SwapRows(uint8_t* a, uint8_t* b, uint64_t bytes)
{
    T* x = reinterpret_cast<T*>(a);
    T* y = reinterpret_cast<T*>(b);
    for (uint64_t i = 0; i < bytes / sizeof(T); ++i)
        std::swap(x[i], y[i]);
}
} // namespace

// Bytes per pixel for integer and float formats alike, or 0 for a number that is no known format.
int GetBlitterFormatBytes(int format)
{
    if (format >= 16 && format <= 23)
        return kFloatBytes[format - 16];
    if (format < 0 || format >= 16)
        return 0;
    return kIntDesc[format].bytes;
}

bool IsBlitterFloatFormat(int format)
{
    return IsFloatFormat(format);
}

void Blit(const BlitterImage& dst, const BlitterImage& src, int mode)
{
    if (dst.width == 0 || dst.height == 0 || dst.data == nullptr || src.width == 0 || src.height == 0 ||
        src.data == nullptr)
        return;
    // Any other mode never scales: with different sizes only the common top left area is written.
    const bool scaling = (src.width != dst.width || src.height != dst.height) &&
                         (mode == kBlitNearest || mode == kBlitBilinear);
    if (src.format == dst.format && !scaling)
    {
        // An unknown format counts as 0 bytes per pixel, so nothing is copied for it.
        const uint64_t bytes = std::min(src.width, dst.width) * GetBlitterFormatBytes(src.format);
        const uint64_t rows = std::min(src.height, dst.height);
        for (uint64_t r = 0; r < rows; ++r)
            std::memmove(dst.data + r * dst.rowBytes, src.data + r * src.rowBytes, bytes);
        return;
    }
    // Has to come before the integer paths, whose converter table has no entries for float
    // formats.
    if (IsFloatFormat(src.format) || IsFloatFormat(dst.format))
    {
        BlitFloat(dst, src, scaling);
        return;
    }
    if (!scaling)
    {
        const uint64_t w = std::min(src.width, dst.width);
        const uint64_t h = std::min(src.height, dst.height);
        RowFunc direct = GetRowConverter(src.format, dst.format);
        if (direct != nullptr)
        {
            for (uint64_t r = 0; r < h; ++r)
                direct(dst.data + r * dst.rowBytes, src.data + r * src.rowBytes, size_t(w));
        }
        return;
    }
    BlitIntScaled(dst, src, mode);
}

void ClearImage(const BlitterImage& image, const Color32& color, uint32_t flags)
{
    if (image.data == nullptr || image.width == 0 || image.height == 0)
        return;
    VELTO_FAIL_IF(IsFloatFormat(image.format), "Clearing float images not supported in player");
    if (image.format <= 0 || image.format >= 16)
        return;
    const IntDesc& d = kIntDesc[image.format];
    uint32_t value = 0, writeMask = 0;
    // In the same order as the masks of IntDesc, so one index serves both.
    const uint8_t comp[4] = {color.r, color.g, color.b, color.a};
    const bool alphaLuminance = image.format == kBlitA8 || image.format == kBlitL8;
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t m = d.mask[c];
        if (m == 0)
            continue;
        const int n = CountBits(m);
        uint32_t v8 = comp[c];
        // The luminance format keeps its value under the B mask, so the combined brightness takes
        // the place of blue there. The alpha format has no B mask and never gets here.
        if (alphaLuminance && c == 2)
            v8 = Luminance(color.r, color.g, color.b);
        // Cuts the component to the channel's width and moves it into place: red 255 with mask
        // 0xF800 becomes 31 << 11 = 0xF800.
        value |= ((v8 >> (8 - n)) << LowBit(m)) & m;
        // Bit 0 of flags selects the colour channels and bit 1 alpha. With neither set the mask
        // stays 0 and each pixel is written back unchanged.
        if ((c < 3 && (flags & 1)) || (c == 3 && (flags & 2)))
            writeMask |= m;
    }
    for (uint64_t r = 0; r < image.height; ++r)
        FillPixels(image.data + r * image.rowBytes, image.width, d.bytes, value, writeMask);
}

void FlipImageY(const BlitterImage& image)
{
    // Besides having nothing to flip, a height of 0 would make the unsigned height - 1 below wrap
    // around.
    if (image.data == nullptr || image.height <= 1)
        return;
    const int bytes = GetBlitterFormatBytes(image.format);
    if (bytes == 0)
        return;
    // Counts pixel bytes only, so padding at the end of the rows is not moved.
    const uint64_t rowBytes = image.width * bytes;
    // Works inwards from both ends: with 5 rows it swaps 0 with 4 and 1 with 3, and row 2 stays in
    // place.
    for (uint64_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.data + top * image.rowBytes;
        uint8_t* b = image.data + bottom * image.rowBytes;
        if (IsFloatFormat(image.format))
        {
            if (IsHalfFormat(image.format))
                SwapRows<uint16_t>(a, b, rowBytes);
            else
                SwapRows<float>(a, b, rowBytes);
        }
        else if (bytes == 2)
            SwapRows<uint16_t>(a, b, rowBytes);
        else if (bytes == 4)
            SwapRows<uint32_t>(a, b, rowBytes);
        else if (bytes <= 4)
            SwapRows<uint8_t>(a, b, rowBytes);
    }
}

void BlitImageRect(const BlitterImage& dst, int x, int y, const BlitterImage& src)
{
    // Clips the placed source to the destination. The sums are made in 64 bits, so a large x plus
    // the width does not overflow an int.
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    const int64_t x1 = std::min<int64_t>(int64_t(dst.width), int64_t(x) + int64_t(src.width));
    const int64_t y1 = std::min<int64_t>(int64_t(dst.height), int64_t(y) + int64_t(src.height));
    if (x1 <= x0 || y1 <= y0 || dst.data == nullptr || src.data == nullptr)
        return;
    const int db = GetBlitterFormatBytes(dst.format), sb = GetBlitterFormatBytes(src.format);
    // Both clipped images keep the row pitch of the full ones, because they are windows into the
    // same memory.
    BlitterImage d{uint64_t(x1 - x0), uint64_t(y1 - y0), dst.rowBytes, dst.format,
                   dst.data + y0 * dst.rowBytes + x0 * db};
    // What was cut off on the left or top is skipped in the source as well. With x = -3, a source
    // 10 wide and a destination 5 wide, x0 is 0 and x1 is 5, so source columns 3 to 7 are copied.
    BlitterImage s{uint64_t(x1 - x0), uint64_t(y1 - y0), src.rowBytes, src.format,
                   src.data + (y0 - y) * src.rowBytes + (x0 - x) * sb};
    Blit(d, s, kBlitCopy);
}

uint16_t FloatToHalfRounded(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t sign = (f >> 16) & 0x8000u;
    const uint32_t exponent = (f >> 23) & 0xFF;
    const uint32_t mantissa = f & 0x7FFFFF;
    // Zero of either sign becomes positive zero.
    if ((f & 0x7FFFFFFFu) == 0)
        return 0;
    // Infinity keeps its sign; a NaN keeps the upper ten bits of its mantissa.
    if (exponent == 255)
        return uint16_t(sign | 0x7C00u | (mantissa >> 13));
    // Float exponents up to 112 lie below the smallest normal half, 2^-14, and are stored as
    // subnormals.
    if (exponent <= 112)
    {
        // Below 2^-25 nothing survives the rounding.
        if (exponent < 102)
            return 0;
        const uint32_t full = mantissa | 0x800000u;
        // Moves the mantissa, with its implied bit made explicit, to units of 2^-24. The value
        // 2^-24 has exponent 103, is shifted by 23 and gives 1.
        const int shift = int(126 - exponent);
        uint32_t half = full >> shift;
        // Rounds up when the highest dropped bit is set. A carry out of 0x3FF gives 0x400, which
        // is just the smallest normal half, so it needs no extra case.
        half += (full >> (shift - 1)) & 1u;
        if (half == 0)
            return 0;
        return uint16_t(sign | half);
    }
    // Normal range and beyond: round by the highest dropped bit.
    uint32_t bits = ((exponent - 112) << 10) + ((mantissa + 0x1000u) >> 13);
    // A carry from the mantissa runs into the exponent, so rounding can reach infinity too: 65520
    // gives 0x7800 + 0x400 = 0x7C00. Larger finite values also end as infinity with their sign.
    if (bits >= 0x7C00u)
        return uint16_t(sign | 0x7C00u);
    return uint16_t(sign | bits);
}

float HalfToFloatExact(uint16_t half)
{
    // The table has an entry for every 16-bit value, so the index needs no check.
    return gHalf.values[half];
}
