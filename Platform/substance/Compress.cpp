// Compressors of the kit's output formats. Each picks its block's end
// colours from the block's pixels and then every pixel's nearest entry of
// the palette the format decodes to: plain, not the best a compressor could
// do, but every format decodes to the level it came from within the format's
// own loss.
#include "Platform/substance/CompressInternal.h"

#include "Platform/substance/Substance.h"
#include "core/math/MortonOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace substance
{
namespace
{
// Rounds up, so a partial block at the edge still gets a block: 5 pixels need (5 + 3) / 4 = 2. The
// floor of 1 gives even an empty size one block, and LevelBytes and CompressLevel both count with
// this, so the bytes reserved match the blocks written.
int Blocks(int n)
{
    return std::max(1, (n + 3) / 4);
}

// The 4 x 4 pixels of the block at (bx, by), the level's edge repeated past
// its size.
void ReadBlock(const uint8_t* rgba, int width, int height, int bx, int by, uint8_t px[16][4])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Clamping repeats the last column and row. In a level 6 pixels wide, block 1 reads
            // columns 4, 5, 5, 5. Width and height must be at least 1, or the clamp would give -1.
            const int sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
            std::memcpy(px[y * 4 + x], rgba + (size_t(sy) * size_t(width) + size_t(sx)) * 4, 4);
        }
}

int Distance(const uint8_t* a, const int* b, int channels)
{
    int d = 0;
    for (int c = 0; c < channels; ++c)
        d += (int(a[c]) - b[c]) * (int(a[c]) - b[c]);
    return d;
}

// ---- DXT ----------------------------------------------------------------------------------------
uint16_t To565(const int* c)
{
    // Adding 127 before the division rounds to the nearest step instead of down: 128 gives (128 *
    // 31 + 127) / 255 = 16. Red lands in the top 5 bits, green in the middle 6 and blue in the low
    // 5.
    return uint16_t((c[0] * 31 + 127) / 255 << 11 | (c[1] * 63 + 127) / 255 << 5 | (c[2] * 31 + 127) / 255);
}

void From565(uint16_t v, int* c)
{
    // Repeats each field's top bits in the low bits it lacks, so that 0 stays 0 and the field's
    // largest value becomes 255. A 5-bit 16 becomes 128 | 4 = 132. Matching against these decoded
    // values takes the loss of the 565 rounding into account.
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    c[0] = (r << 3) | (r >> 2), c[1] = (g << 2) | (g >> 4), c[2] = (b << 3) | (b >> 2);
}

// A four-colour block: colour 0 above colour 1, indices 2 bits a pixel.
void ColorBlock(const uint8_t px[16][4], uint8_t* out)
{
    // The extremes are taken for each channel on its own, so the end colours are corners of the
    // block's colour box and need not be colours of any pixel in it.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            lo[c] = std::min(lo[c], int(px[i][c])), hi[c] = std::max(hi[c], int(px[i][c]));
    uint16_t c0 = To565(hi), c1 = To565(lo);
    if (c0 < c1)
        std::swap(c0, c1);
    int palette[4][3];
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    for (int c = 0; c < 3; ++c)
    {
        // The two blends lie a third and two thirds of the way from colour 0 to colour 1. Ends of
        // 255 and 0 give 170 for index 2 and 85 for index 3, so the index order is not the order
        // of brightness.
        palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
        palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
    }
    uint32_t indices = 0;
    // With equal ends DXT1 decodes in its three-colour mode, where index 3 is black. Leaving all
    // indices at 0 makes every pixel colour 0, which is right for a flat block in either mode.
    if (c0 != c1)
        for (int i = 0; i < 16; ++i)
        {
            int best = 0;
            // The strict comparison keeps the lower index on a tie, so the same pixels give the
            // same block every time.
            for (int k = 1; k < 4; ++k)
                if (Distance(px[i], palette[k], 3) < Distance(px[i], palette[best], 3))
                    best = k;
            indices |= uint32_t(best) << (2 * i);
        }
    // The bytes are written out low byte first, so the block comes out the same whatever the byte
    // order of the machine.
    const uint8_t bytes[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                              uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
    std::memcpy(out, bytes, 8);
}

// Eight interpolated alphas between the block's largest and smallest.
void AlphaBlock(const uint8_t px[16][4], uint8_t* out)
{
    // The largest alpha goes first because a first value above the second is what selects eight
    // interpolated alphas. The other order would select the mode with six values plus fixed 0 and
    // 255.
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i)
        a0 = std::max(a0, int(px[i][3])), a1 = std::min(a1, int(px[i][3]));
    int alphas[8] = {a0, a1};
    // Entries 2 to 7 step down from a0 towards a1. With 255 and 0, entry 2 is 6 * 255 / 7 = 218
    // and entry 7 is 255 / 7 = 36.
    for (int i = 1; i < 7; ++i)
        alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    uint64_t bits = 0;
    // A block of one alpha keeps index 0 throughout, which is a0 in both modes.
    if (a0 > a1)
        for (int i = 0; i < 16; ++i)
        {
            int best = 0;
            for (int k = 1; k < 8; ++k)
                if (std::abs(int(px[i][3]) - alphas[k]) < std::abs(int(px[i][3]) - alphas[best]))
                    best = k;
            bits |= uint64_t(best) << (3 * i);
        }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    // Sixteen indices of 3 bits make 48 bits, which fill exactly the six bytes after the two end
    // values, lowest byte first.
    for (int i = 0; i < 6; ++i)
        out[2 + i] = uint8_t(bits >> (8 * i));
}

// ---- ETC1 ---------------------------------------------------------------------------------------
const int kEtcModifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};

// Individual mode, two 2 x 4 halves side by side, each with its average
// colour in 4 bits and the table that fits its pixels best.
void EtcBlock(const uint8_t px[16][4], uint8_t* out)
{
    int base[2][3];
    int table[2] = {0, 0};
    uint32_t msb = 0, lsb = 0;
    for (int half = 0; half < 2; ++half)
    {
        for (int c = 0; c < 3; ++c)
        {
            int sum = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = half * 2; x < half * 2 + 2; ++x)
                    sum += px[y * 4 + x][c];
            // The eight pixels' average is rounded, then brought to 4 bits. An average of 100
            // gives (1500 + 127) / 255 = 6, which decodes as 6 * 17 = 102.
            base[half][c] = ((sum + 4) / 8 * 15 + 127) / 255;
        }
        int bestError = INT_MAX;
        // Tries every table against the already rounded base colour, adding up for each pixel the
        // error of its best modifier. On a tie the lower table stays.
        for (int t = 0; t < 8; ++t)
        {
            int error = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = half * 2; x < half * 2 + 2; ++x)
                {
                    int least = INT_MAX;
                    for (int k = 0; k < 4; ++k)
                    {
                        int v[3];
                        // One modifier moves all three channels together, so it changes brightness
                        // and not hue, except where the clamp cuts a channel off. The clamp has to
                        // be part of the search because the decoder clamps too.
                        for (int c = 0; c < 3; ++c)
                            v[c] = std::clamp(base[half][c] * 17 + kEtcModifiers[t][k], 0, 255);
                        least = std::min(least, Distance(px[y * 4 + x], v, 3));
                    }
                    error += least;
                }
            if (error < bestError)
                bestError = error, table[half] = t;
        }
        for (int y = 0; y < 4; ++y)
            for (int x = half * 2; x < half * 2 + 2; ++x)
            {
                int best = 0, least = INT_MAX;
                for (int k = 0; k < 4; ++k)
                {
                    int v[3];
                    for (int c = 0; c < 3; ++c)
                        v[c] = std::clamp(base[half][c] * 17 + kEtcModifiers[table[half]][k], 0, 255);
                    const int d = Distance(px[y * 4 + x], v, 3);
                    if (d < least)
                        least = d, best = k;
                }
                // ETC1 numbers pixels down the columns, unlike the row order of px: the pixel at x
                // = 2, y = 1 is bit 9, while its place in px is 6.
                const int i = x * 4 + y;
                // The index is split over two 16-bit planes. Given the column order of
                // kEtcModifiers, the high bit holds the sign and the low bit picks the larger of
                // the two sizes, so reordering the table's columns would break the encoding.
                msb |= uint32_t(best >> 1) << i;
                lsb |= uint32_t(best & 1) << i;
            }
    }
    // Each byte holds one channel of both halves, with the left half in the high 4 bits.
    for (int c = 0; c < 3; ++c)
        out[c] = uint8_t(base[0][c] << 4 | base[1][c]);
    out[3] = uint8_t(table[0] << 5 | table[1] << 2); // individual, not flipped
    const uint32_t bits = msb << 16 | lsb;
    // The index word is stored high byte first, the reverse of the DXT blocks above.
    out[4] = uint8_t(bits >> 24), out[5] = uint8_t(bits >> 16), out[6] = uint8_t(bits >> 8), out[7] = uint8_t(bits);
}

// ---- PVRTC, 4 bits a pixel ----------------------------------------------------------------------
int Replicate(int v, int bits)
{
    // Widens a value of 3, 4 or 5 bits to 8 by repeating its bits: a 3-bit 5 becomes 160 | 20 | 2
    // = 182. Any other width returns the value unchanged.
    return bits == 5 ? (v << 3) | (v >> 2) : bits == 4 ? v * 17 : bits == 3 ? (v << 5) | (v << 2) | (v >> 1) : v;
}

int Quantize(int v, int bits)
{
    return (v * ((1 << bits) - 1) + 127) / 255;
}

// Colour A (low half, blue one bit shorter) or B of a block, opaque or with
// 3 bits of alpha, and the colour it decodes to.
uint16_t PackColour(const int* c, bool colourB, bool opaque, int* decoded)
{
    // The top bit of each 16-bit colour tells the decoder which layout follows: set for opaque,
    // clear when 3 bits of alpha take their room from the colour channels.
    const int blueBits = colourB ? (opaque ? 5 : 4) : (opaque ? 4 : 3);
    const int rgBits = opaque ? 5 : 4;
    const int r = Quantize(c[0], rgBits), g = Quantize(c[1], rgBits), b = Quantize(c[2], blueBits);
    decoded[0] = Replicate(r, rgBits), decoded[1] = Replicate(g, rgBits), decoded[2] = Replicate(b, blueBits);
    // Colour A's blue is moved up one bit because the lowest bit of the word it ends up in is the
    // mode flag.
    const int shift = colourB ? 0 : 1;
    if (opaque)
    {
        decoded[3] = 255;
        return uint16_t(0x8000 | r << 10 | g << 5 | b << shift);
    }
    const int a = Quantize(c[3], 3);
    decoded[3] = Replicate(a, 3);
    return uint16_t(a << 12 | r << 8 | g << 4 | b << shift);
}

void CompressPVRTC4(const uint8_t* rgba, int width, int height, uint8_t* out)
{
    // The grid is a power of two each way and at least 2 x 2, the same smallest size that
    // LevelBytes reserves.
    const int gw = 1 << FloorLog2(std::max(2, width / 4)), gh = 1 << FloorLog2(std::max(2, height / 4));
    // The grid's pixels past a small level's size are never shown: its edge.
    const auto at = [&](int x, int y) {
        return rgba + (size_t(std::min(y, height - 1)) * size_t(width) + size_t(std::min(x, width - 1))) * 4;
    };
    // Each block's end colours: its darkest and brightest values.
    std::vector<int> colourA(size_t(gw) * gh * 4), colourB(size_t(gw) * gh * 4);
    std::vector<uint32_t> words(size_t(gw) * gh);
    // This pass has to finish for the whole grid before any weights are chosen. A pixel blends the
    // colours of four blocks, and some of those come later in the order or lie across the wrapped
    // edge.
    for (int by = 0; by < gh; ++by)
        for (int bx = 0; bx < gw; ++bx)
        {
            int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const int v = at(bx * 4 + x, by * 4 + y)[c];
                        lo[c] = std::min(lo[c], v), hi[c] = std::max(hi[c], v);
                    }
            // One pixel below full alpha moves the whole block, both of its colours, to the layout
            // with alpha.
            const bool opaque = lo[3] == 255;
            const size_t k = size_t(by) * gw + bx;
            const uint16_t a = PackColour(lo, false, opaque, &colourA[k * 4]);
            const uint16_t b = PackColour(hi, true, opaque, &colourB[k * 4]);
            words[k] = uint32_t(b) << 16 | a; // mode bit 0: the standard weights
        }
    // Every pixel's weight between the colours the decoder interpolates there.
    static const int kWeights[4] = {0, 3, 5, 8};
    for (int by = 0; by < gh; ++by)
        for (int bx = 0; bx < gw; ++bx)
        {
            uint32_t modulation = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int px = bx * 4 + x, py = by * 4 + y;
                    // A block's colour sits at its pixel (2, 2), so the position is moved back by
                    // 2 to find the block up and left of the pixel and the distance from that
                    // block's centre.
                    const int xs = px - 2, ys = py - 2;
                    // Division that rounds down for negative values too. Pixel 0 has xs = -2,
                    // which gives block -1 and fx = 2; plain division would give block 0 and a
                    // negative fraction.
                    const int bx0 = xs >= 0 ? xs / 4 : -((3 - xs) / 4), by0 = ys >= 0 ? ys / 4 : -((3 - ys) / 4);
                    const int fx = xs - bx0 * 4, fy = ys - by0 * 4;
                    int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                        {
                            // Blocks past an edge wrap to the opposite side, as the decoder does,
                            // so block -1 of 8 is block 7.
                            const size_t k = size_t(((by0 + j) % gh + gh) % gh) * gw + size_t(((bx0 + i) % gw + gw) % gw);
                            // The four weights always add up to 4 * 4 = 16, which the division by
                            // 16 further down takes out again.
                            const int w = (i ? fx : 4 - fx) * (j ? fy : 4 - fy);
                            for (int c = 0; c < 4; ++c)
                                a[c] += colourA[k * 4 + size_t(c)] * w, b[c] += colourB[k * 4 + size_t(c)] * w;
                        }
                    int best = 0, least = INT_MAX;
                    for (int m = 0; m < 4; ++m)
                    {
                        int v[4];
                        // The weights are eighths towards colour B, so m = 1 mixes 5 parts of A
                        // with 3 parts of B. Alpha is mixed and compared like the colours.
                        for (int c = 0; c < 4; ++c)
                            v[c] = (a[c] / 16 * (8 - kWeights[m]) + b[c] / 16 * kWeights[m]) / 8;
                        const int d = Distance(at(px, py), v, 4);
                        if (d < least)
                            least = d, best = m;
                    }
                    modulation |= uint32_t(best) << (2 * (y * 4 + x));
                }
            // The blocks are stored in Morton order, not row by row. In each block the pixel
            // weights come first and the colour word second.
            uint8_t* block = out + size_t(MortonBlockIndex(bx, by, gw, gh)) * 8;
            std::memcpy(block, &modulation, 4);
            std::memcpy(block + 4, &words[size_t(by) * gw + bx], 4);
        }
}
} // namespace

bool IsOutputFormat(unsigned format)
{
    return format == kSubstanceFormatRGBA8 || format == kSubstanceFormatDXT1 || format == kSubstanceFormatDXT5 ||
           format == kSubstanceFormatPVRTC4 || format == kSubstanceFormatETC1;
}

size_t LevelBytes(unsigned format, int width, int height)
{
    // The uncompressed sizes are raised to at least 1 here, while the block formats get the same
    // floor from Blocks.
    const size_t w = size_t(std::max(width, 1)), h = size_t(std::max(height, 1));
    switch (format)
    {
        case kSubstanceFormatDXT1:
        case kSubstanceFormatETC1:
            return size_t(Blocks(width)) * size_t(Blocks(height)) * 8;
        case kSubstanceFormatDXT5:
            return size_t(Blocks(width)) * size_t(Blocks(height)) * 16;
        case kSubstanceFormatPVRTC4:
            // Never fewer than 2 x 2 blocks.
            return std::max<size_t>(h, 8) * std::max<size_t>(4 * w, 32) / 8;
        default:
            return w * h * 4;
    }
}

// Callers must provide LevelBytes(format, width, height) bytes at out and a size of at least 1 x
// 1.
void CompressLevel(unsigned format, const uint8_t* rgba, int width, int height, uint8_t* out)
{
    if (format == kSubstanceFormatPVRTC4)
    {
        CompressPVRTC4(rgba, width, height, out);
        return;
    }
    // A format that is none of the block formats is copied as RGBA8, matching the default case of
    // LevelBytes.
    if (format != kSubstanceFormatDXT1 && format != kSubstanceFormatDXT5 && format != kSubstanceFormatETC1)
    {
        std::memcpy(out, rgba, size_t(width) * size_t(height) * 4);
        return;
    }
    uint8_t px[16][4];
    const size_t blockBytes = format == kSubstanceFormatDXT5 ? 16 : 8;
    for (int by = 0; by < Blocks(height); ++by)
        for (int bx = 0; bx < Blocks(width); ++bx)
        {
            ReadBlock(rgba, width, height, bx, by, px);
            uint8_t* block = out + (size_t(by) * size_t(Blocks(width)) + size_t(bx)) * blockBytes;
            if (format == kSubstanceFormatETC1)
                EtcBlock(px, block);
            else if (format == kSubstanceFormatDXT1)
                ColorBlock(px, block);
            else
            {
                // A DXT5 block is 16 bytes, the alpha half first and then a colour half built just
                // as for DXT1.
                AlphaBlock(px, block);
                ColorBlock(px, block + 8);
            }
        }
}
} // namespace substance
