/*
 * Turns 4x4 compressed texture blocks into RGBA8 pixels on the CPU. DecodeBlockCompressedGLES
 * walks an image block by block, takes the step through the source from BlockBytesGLES, has
 * DecodeBlockGLES fill a 64-byte scratch block and copies out the part that lies inside the image.
 * DecodeBlockGLES picks the decoders for the format. The colour decoders write all four channels
 * while the alpha and EAC ones write a single channel, so colour has to run first. The decoders
 * share constant tables and no mutable state.
 */
#include "Runtime/gfx/gles/DecodersGLES.h"

#include "Runtime/gfx/TextureFormatIDs.h"

#include <algorithm>
#include <cstring>

namespace
{
inline uint8_t Clamp255(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The first byte lands in bits 63..56, so the bit numbers passed to Bits below count down from the
// start of the block.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Both ends are inclusive: Bits(v, 39, 37) yields three bits, 0..7. The field must be narrower
// than 64 bits, or the mask shift is undefined.
inline uint32_t Bits(uint64_t v, int high, int low)
{
    return static_cast<uint32_t>((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

// Widens a field to 8 bits by repeating its top bits below it, so zero stays 0 and the maximum
// becomes 255: five-bit 16 gives 128 | 4 = 132. Works for 4 to 8 bits; fewer would make the second
// shift count negative.
inline int Extend(uint32_t v, int bits)
{
    return static_cast<int>((v << (8 - bits)) | (v >> (2 * bits - 8)));
}

// Takes unclamped ints, so callers may add modifiers or distances to a colour without checking the
// range. It sets alpha too, replacing whatever was there.
inline void Put(uint8_t* out, int pixel, int r, int g, int b, int a)
{
    out[pixel * 4 + 0] = Clamp255(r);
    out[pixel * 4 + 1] = Clamp255(g);
    out[pixel * 4 + 2] = Clamp255(b);
    out[pixel * 4 + 3] = Clamp255(a);
}

// ---- S3TC ----------------------------------------------------------------------------------------------
void Unpack565(uint16_t c, int rgb[3])
{
    rgb[0] = Extend((c >> 11) & 31, 5);
    rgb[1] = Extend((c >> 5) & 63, 6);
    rgb[2] = Extend(c & 31, 5);
}

// Colour half of a DXT block; alpha written only by DXT1's punch-through.
void DecodeDXTColor(const uint8_t* block, uint8_t* out, bool allowPunchThrough)
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8)), c1 = uint16_t(block[2] | (block[3] << 8));
    int p[4][4];
    Unpack565(c0, p[0]);
    Unpack565(c1, p[1]);
    // The order of the two raw 565 values is the mode flag; equal values select the three-colour
    // form. DXT3 and DXT5 pass false and get four colours in either order.
    const bool four = c0 > c1 || !allowPunchThrough;
    for (int k = 0; k < 3; ++k)
    {
        if (four)
        {
            // The division truncates: end points 255 and 0 give 170 and 85.
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        }
        else
        {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0;
        }
    }
    p[0][3] = p[1][3] = p[2][3] = 255;
    // In the three-colour form index 3 is transparent black.
    p[3][3] = four ? 255 : 0;
    // Two bits per pixel, row by row, with pixel 0 in the lowest bits.
    const uint32_t indices = ReadLittleEndian32(block + 4);
    for (int i = 0; i < 16; ++i)
    {
        const int* c = p[(indices >> (2 * i)) & 3];
        Put(out, i, c[0], c[1], c[2], c[3]);
    }
}

// The 8-value interpolated alpha block (DXT5 and ATC's interpolated alpha).
void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t* out)
{
    // The order of the end points selects the ramp. With a0 > a1 there are six steps between them:
    // 255 and 0 give 218 for index 2 and 36 for index 7. Otherwise there are four steps, and
    // indices 6 and 7 are fixed at 0 and 255.
    const int a0 = block[0], a1 = block[1];
    int a[8] = {a0, a1};
    if (a0 > a1)
        for (int i = 1; i < 7; ++i)
            a[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (int i = 1; i < 5; ++i)
            a[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The six index bytes form one 48-bit little-endian number, because the 3-bit indices cross
    // byte boundaries.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i * 4 + 3] = static_cast<uint8_t>(a[(bits >> (3 * i)) & 7]);
}

// Four bits per pixel, low nibble first. Multiplying by 17 maps 0..15 exactly onto 0..255. Colour
// bytes are left alone.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t* out)
{
    for (int i = 0; i < 16; ++i)
    {
        const int nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

// ---- ATC -----------------------------------------------------------------------------------------------
void DecodeATCColor(const uint8_t* block, uint8_t* out)
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8)), c1 = uint16_t(block[2] | (block[3] << 8));
    int p[4][3];
    // The first colour is 5-5-5, since its top bit is the mode flag tested below; the second is a
    // full 5-6-5.
    const int base0[3] = {Extend((c0 >> 10) & 31, 5), Extend((c0 >> 5) & 31, 5), Extend(c0 & 31, 5)};
    int base1[3];
    Unpack565(c1, base1);
    if ((c0 & 0x8000) == 0)
    {
        for (int k = 0; k < 3; ++k)
        {
            p[0][k] = base0[k];
            // Weights are in eighths, so 0 and 255 give 95 here and 159 for the next entry. Unlike
            // DXT, the end points sit at indices 0 and 3.
            p[1][k] = (5 * base0[k] + 3 * base1[k]) / 8;
            p[2][k] = (3 * base0[k] + 5 * base1[k]) / 8;
            p[3][k] = base1[k];
        }
    }
    else
    {
        for (int k = 0; k < 3; ++k)
        {
            p[0][k] = 0;
            // Darkens the first colour by a quarter of the second: 132 and 255 give 132 - 63 = 69.
            p[1][k] = std::max(0, base0[k] - base1[k] / 4);
            p[2][k] = base0[k];
            p[3][k] = base1[k];
        }
    }
    const uint32_t indices = ReadLittleEndian32(block + 4);
    for (int i = 0; i < 16; ++i)
    {
        const int* c = p[(indices >> (2 * i)) & 3];
        Put(out, i, c[0], c[1], c[2], 255);
    }
}

// ---- ETC -----------------------------------------------------------------------------------------------
const int kETCModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
// Offsets for the T and H modes, picked by a three-bit index.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// Pixel (x, y) as ETC numbers it: column-major; the output is row-major.
inline int ETCIndex(uint64_t v, int x, int y)
{
    // The index is split over two 16-bit planes, high bit in the upper one. Pixel (1, 0) is number
    // 4 and reads bits 20 and 4. In kETCModifiers the high bit selects the sign and the low bit
    // the larger step.
    const int i = x * 4 + y;
    return static_cast<int>(((v >> (i + 16)) & 1) << 1 | ((v >> i) & 1));
}

// etc2: allow the T, H and planar modes; punchThrough: the ETC2 RGBA1 form.
void DecodeETCColor(const uint8_t* block, uint8_t* out, bool etc2, bool punchThrough)
{
    const uint64_t v = ReadBigEndian64(block);
    const bool diffBit = Bits(v, 33, 33) != 0;
    // Bit 33 has two meanings. Normally it chooses between two separate 4-bit colours and a base
    // plus offset; in the punch-through form the base plus offset is implied and the bit says the
    // block is opaque.
    const bool opaque = !punchThrough || diffBit;
    const bool differential = punchThrough || diffBit;
    int base[2][3];
    if (!differential)
    {
        for (int k = 0; k < 3; ++k)
        {
            base[0][k] = Extend(Bits(v, 63 - 8 * k, 60 - 8 * k), 4);
            base[1][k] = Extend(Bits(v, 59 - 8 * k, 56 - 8 * k), 4);
        }
    }
    else
    {
        int c1[3], c2[3];
        for (int k = 0; k < 3; ++k)
        {
            // A 5-bit base and a 3-bit two's complement offset: raw 7 means -1, raw 4 means -4.
            c1[k] = static_cast<int>(Bits(v, 63 - 8 * k, 59 - 8 * k));
            int d = static_cast<int>(Bits(v, 58 - 8 * k, 56 - 8 * k));
            if (d >= 4)
                d -= 8;
            c2[k] = c1[k] + d;
        }
        // A sum outside 0..31 is the mode switch: base 31 with offset 1 gives 32 and selects this
        // branch. Red is tested before green and green before blue, and the order matters because
        // an earlier overflow decides the mode whatever the later channels hold.
        if (etc2 && (c2[0] < 0 || c2[0] > 31))
        {
            // T mode.
            const int r1 = Extend((Bits(v, 60, 59) << 2) | Bits(v, 57, 56), 4);
            const int g1 = Extend(Bits(v, 55, 52), 4), b1 = Extend(Bits(v, 51, 48), 4);
            const int r2 = Extend(Bits(v, 47, 44), 4), g2 = Extend(Bits(v, 43, 40), 4), b2 = Extend(Bits(v, 39, 36), 4);
            // Skips bit 33, which is the flag read above.
            const int dist = kETCDistances[(Bits(v, 35, 34) << 1) | Bits(v, 32, 32)];
            const int paint[4][3] = {
                {r1, g1, b1}, {r2 + dist, g2 + dist, b2 + dist}, {r2, g2, b2}, {r2 - dist, g2 - dist, b2 - dist}};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int idx = ETCIndex(v, x, y);
                    if (!opaque && idx == 2)
                        Put(out, y * 4 + x, 0, 0, 0, 0);
                    else
                        Put(out, y * 4 + x, paint[idx][0], paint[idx][1], paint[idx][2], 255);
                }
            return;
        }
        if (etc2 && (c2[1] < 0 || c2[1] > 31))
        {
            // H mode.
            const uint32_t r1 = Bits(v, 62, 59), g1 = (Bits(v, 58, 56) << 1) | Bits(v, 52, 52);
            const uint32_t b1 = (Bits(v, 51, 51) << 3) | Bits(v, 49, 47);
            const uint32_t r2 = Bits(v, 46, 43), g2 = Bits(v, 42, 39), b2 = Bits(v, 38, 35);
            // Packed as 12-bit numbers so the two colours can be compared. Their order supplies
            // the lowest bit of the distance index: bit 34 set, bit 32 clear and first >= second
            // give index 5, distance 32.
            const uint32_t first = (r1 << 8) | (g1 << 4) | b1, second = (r2 << 8) | (g2 << 4) | b2;
            const int dist = kETCDistances[(Bits(v, 34, 34) << 2) | (Bits(v, 32, 32) << 1) | (first >= second ? 1 : 0)];
            const int e1[3] = {Extend(r1, 4), Extend(g1, 4), Extend(b1, 4)};
            const int e2[3] = {Extend(r2, 4), Extend(g2, 4), Extend(b2, 4)};
            const int paint[4][3] = {{e1[0] + dist, e1[1] + dist, e1[2] + dist},
                                     {e1[0] - dist, e1[1] - dist, e1[2] - dist},
                                     {e2[0] + dist, e2[1] + dist, e2[2] + dist},
                                     {e2[0] - dist, e2[1] - dist, e2[2] - dist}};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int idx = ETCIndex(v, x, y);
                    if (!opaque && idx == 2)
                        Put(out, y * 4 + x, 0, 0, 0, 0);
                    else
                        Put(out, y * 4 + x, paint[idx][0], paint[idx][1], paint[idx][2], 255);
                }
            return;
        }
        // This mode uses the low 32 bits for colour, so there are no pixel indices and the result
        // is opaque even in the punch-through form.
        if (etc2 && (c2[2] < 0 || c2[2] > 31))
        {
            // Planar mode: three colours, interpolated over the block.
            const int ro = Extend(Bits(v, 62, 57), 6);
            const int go = Extend((Bits(v, 56, 56) << 6) | Bits(v, 54, 49), 7);
            const int bo = Extend((Bits(v, 48, 48) << 5) | (Bits(v, 44, 43) << 3) | Bits(v, 41, 39), 6);
            const int rh = Extend((Bits(v, 38, 34) << 1) | Bits(v, 32, 32), 6);
            const int gh = Extend(Bits(v, 31, 25), 7), bh = Extend(Bits(v, 24, 19), 6);
            const int rv = Extend(Bits(v, 18, 13), 6), gv = Extend(Bits(v, 12, 6), 7), bv = Extend(Bits(v, 5, 0), 6);
            // The o colour belongs to pixel (0, 0); h and v would be reached at x = 4 and y = 4,
            // just past the block. Adding 2 rounds the division by four: ro = 0, rh = 255 at x =
            // 3, y = 0 gives 767 >> 2 = 191. Sums can leave 0..255, and Put clamps them.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    Put(out, y * 4 + x, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                        (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                        (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
            return;
        }
        for (int k = 0; k < 3; ++k)
        {
            // With etc2 set, both colours are within 0..31 here, because the three overflow tests
            // have returned for anything else.
            base[0][k] = Extend(static_cast<uint32_t>(c1[k]), 5);
            base[1][k] = Extend(static_cast<uint32_t>(c2[k]), 5);
        }
    }
    const int table[2] = {static_cast<int>(Bits(v, 39, 37)), static_cast<int>(Bits(v, 36, 34))};
    // Each half of the block has its own base colour and modifier row; flip splits it into top and
    // bottom instead of left and right.
    const bool flip = Bits(v, 32, 32) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int idx = ETCIndex(v, x, y);
            if (!opaque && idx == 2)
            {
                Put(out, y * 4 + x, 0, 0, 0, 0);
                continue;
            }
            // Without the opaque bit the small modifiers are 0.
            const int m = (!opaque && (idx & 1) == 0) ? 0 : kETCModifiers[table[sub]][idx];
            Put(out, y * 4 + x, base[sub][0] + m, base[sub][1] + m, base[sub][2] + m, 255);
        }
}

// Rows are chosen by a 4-bit field and columns by the pixel's 3-bit index; the first four columns
// are negative, the rest zero or more.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// 8-bit EAC (the alpha of ETC2 RGBA8) into channel `channel` of out.
void DecodeEAC8(const uint8_t* block, uint8_t* out, int channel)
{
    const uint64_t v = ReadBigEndian64(block);
    const int base = static_cast<int>(Bits(v, 63, 56)), mult = static_cast<int>(Bits(v, 55, 52));
    const int* mod = kEACModifiers[Bits(v, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // Indices run down the columns from the top: pixel 0 uses bits 47..45 and pixel 15
            // bits 2..0.
            const int idx = static_cast<int>((v >> (45 - 3 * i)) & 7);
            // A multiplier of 0 gives a flat block of the base value. Large ones overshoot, such
            // as 250 + 14 * 15 = 460, hence the clamp.
            out[(y * 4 + x) * 4 + channel] = Clamp255(base + mod[idx] * mult);
        }
}

// 11-bit EAC, unsigned or signed, cut to 8 bits (signed: -1..1 to 0..255).
void DecodeEAC11(const uint8_t* block, uint8_t* out, int channel, bool isSigned)
{
    const uint64_t v = ReadBigEndian64(block);
    const int mult = static_cast<int>(Bits(v, 55, 52));
    const int* mod = kEACModifiers[Bits(v, 51, 48)];
    int base = static_cast<int>(Bits(v, 63, 56));
    if (isSigned && base >= 128)
        base -= 256;
    // Folds -128 into -127 so the signed range is symmetric about zero.
    if (isSigned && base == -128)
        base = -127;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            const int idx = static_cast<int>((v >> (45 - 3 * i)) & 7);
            int value;
            if (isSigned)
            {
                // A zero multiplier adds the modifier unscaled instead of dropping it, which
                // allows steps finer than the usual multiples of 8.
                value = base * 8 + (mult == 0 ? mod[idx] : mod[idx] * mult * 8);
                value = std::clamp(value, -1023, 1023);
                // Shifts the range to 0..2046 before scaling, so a signed zero becomes 127 after
                // truncation.
                value = (value + 1023) * 255 / 2046;
            }
            else
            {
                // The 4 puts the base in the middle of its step of eight. Base 128, multiplier 0
                // and modifier 2 give 1030, which scales to 128.
                value = base * 8 + 4 + (mult == 0 ? mod[idx] : mod[idx] * mult * 8);
                value = std::clamp(value, 0, 2047);
                value = value * 255 / 2047;
            }
            out[(y * 4 + x) * 4 + channel] = static_cast<uint8_t>(value);
        }
}

// EAC fills one channel per call; the others need this, because the caller's scratch block starts
// uninitialised.
void FillChannel(uint8_t* out, int channel, uint8_t value)
{
    for (int i = 0; i < 16; ++i)
        out[i * 4 + channel] = value;
}
} // namespace

// Zero marks a format that is not handled. This list must match the cases of DecodeBlockGLES: the
// image loop relies on it and ignores that function's result.
int BlockBytesGLES(int format)
{
    switch (format)
    {
        case kTexFormatDXT1:
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
        case kTexFormatATC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
            return 8;
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatETC2_RGBA8:
        case kTexFormatATC_RGBA8:
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
            return 16;
        default:
            return 0;
    }
}

// Reads BlockBytesGLES(format) bytes from b and writes 16 row-major RGBA pixels. For an unhandled
// format it returns false and leaves out untouched.
bool DecodeBlockGLES(int format, const uint8_t* b, uint8_t out[64])
{
    switch (format)
    {
        case kTexFormatDXT1:
            DecodeDXTColor(b, out, true);
            return true;
        case kTexFormatDXT3:
            // In the 16-byte formats with alpha, colour is the second half. It goes first because
            // it sets alpha to 255, which the next call replaces.
            DecodeDXTColor(b + 8, out, false);
            DecodeExplicitAlpha(b, out);
            return true;
        case kTexFormatDXT5:
            DecodeDXTColor(b + 8, out, false);
            DecodeInterpolatedAlpha(b, out);
            return true;
        case kTexFormatATC_RGB4:
            DecodeATCColor(b, out);
            return true;
        case kTexFormatATC_RGBA8:
            DecodeATCColor(b + 8, out);
            DecodeInterpolatedAlpha(b, out);
            return true;
        // Overflowing ETC1 colours are undefined; the ETC2 reading gives them a meaning.
        case kTexFormatETC_RGB4:
            DecodeETCColor(b, out, true, false);
            return true;
        case kTexFormatETC2_RGB:
            DecodeETCColor(b, out, true, false);
            return true;
        case kTexFormatETC2_RGBA1:
            DecodeETCColor(b, out, true, true);
            return true;
        case kTexFormatETC2_RGBA8:
            DecodeETCColor(b + 8, out, true, false);
            DecodeEAC8(b, out, 3);
            return true;
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
            DecodeEAC11(b, out, 0, format == kTexFormatEAC_R_SIGNED);
            FillChannel(out, 1, 0);
            FillChannel(out, 2, 0);
            FillChannel(out, 3, 255);
            return true;
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
            DecodeEAC11(b, out, 0, format == kTexFormatEAC_RG_SIGNED);
            // The second channel is a complete EAC block of its own, with its own base, multiplier
            // and modifier row.
            DecodeEAC11(b + 8, out, 1, format == kTexFormatEAC_RG_SIGNED);
            FillChannel(out, 2, 0);
            FillChannel(out, 3, 255);
            return true;
        default:
            return false;
    }
}

// The source holds tightly packed blocks, row after row. outRowWidth counts pixels, not bytes, and
// out needs that stride for every row of the image. On false nothing has been written.
bool DecodeBlockCompressedGLES(int format, int width, int height, const uint8_t* source, int outRowWidth, uint8_t* out)
{
    const int blockBytes = BlockBytesGLES(format);
    if (blockBytes == 0 || source == nullptr || out == nullptr || width <= 0 || height <= 0)
        return false;
    // Rounds up, because a partly covered block is stored whole: a width of 5 takes two blocks per
    // row.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // Widening to size_t before multiplying keeps offsets into large images from
            // overflowing int.
            DecodeBlockGLES(format, source + (static_cast<size_t>(by) * blocksX + bx) * blockBytes, pixels);
            // Edge blocks are cropped so nothing is written past the image: at width 5 the second
            // block supplies one column.
            const int w = std::min(4, width - bx * 4), h = std::min(4, height - by * 4);
            for (int y = 0; y < h; ++y)
                std::memcpy(out + (static_cast<size_t>(by * 4 + y) * outRowWidth + bx * 4) * 4, pixels + y * 16,
                            static_cast<size_t>(w) * 4);
        }
    return true;
}
