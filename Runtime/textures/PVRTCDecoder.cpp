/*
 * Decodes a PVRTC level to RGBA in three passes over the whole block grid. The first gathers each
 * block's modulation and colour words from Morton order into row order. The second turns the
 * modulation bits into one blend weight per pixel, with a follow-up for 2-bit blocks that store
 * only every other pixel. The last upscales the two colour images for each output pixel and mixes
 * them by its weight. Blocks depend on their neighbours and wrap around at the edges, so no block
 * can be decoded by itself.
 */
#include "Runtime/textures/PVRTCDecoder.h"
#include "core/math/MortonOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct Rgba
{
    int c[4];
};

// Widens a channel to 8 bits by repeating its top bits below, so that zero stays 0 and the maximum
// becomes 255. For example 16 in 5 bits gives 128 + 4 = 132, and 5 in 3 bits gives 160 + 20 + 2 =
// 182.
int Replicate(int v, int bits)
{
    switch (bits)
    {
    case 5: return (v << 3) | (v >> 2);
    case 4: return v * 17;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    default: return v;
    }
}

// Colour A (bits 1-15 of the colour word) or B (bits 16-31).
Rgba DecodeColor(uint32_t word, bool colorB)
{
    // The top bit of either half marks an opaque colour, which spends no bits on alpha; without it
    // three bits go to alpha and the colours get shorter. Colour A's blue is one bit shorter than
    // B's because bit 0 of the word is the block's mode bit.
    Rgba out;
    if (colorB)
    {
        const uint32_t v = word >> 16;
        if (v & 0x8000)
            out = {{Replicate((v >> 10) & 31, 5), Replicate((v >> 5) & 31, 5), Replicate(v & 31, 5), 255}};
        else
            out = {{Replicate((v >> 8) & 15, 4), Replicate((v >> 4) & 15, 4), Replicate(v & 15, 4),
                    Replicate((v >> 12) & 7, 3)}};
    }
    else
    {
        const uint32_t v = word & 0xFFFF;
        if (v & 0x8000)
            out = {{Replicate((v >> 10) & 31, 5), Replicate((v >> 5) & 31, 5), Replicate((v >> 1) & 15, 4), 255}};
        else
            out = {{Replicate((v >> 8) & 15, 4), Replicate((v >> 4) & 15, 4), Replicate((v >> 1) & 7, 3),
                    Replicate((v >> 12) & 7, 3)}};
    }
    return out;
}

// Brings any index into 0 to n - 1. The remainder keeps the sign in C++, so -1 with n = 4 gives -1
// and needs the addition to become 3.
int Wrap(int v, int n)
{
    v %= n;
    return v < 0 ? v + n : v;
}
} // namespace

bool DecodePVRTC(int format, int width, int height, const uint8_t* source, int outRowWidth, uint8_t* out)
{
    if (format < 30 || format > 33 || width <= 0 || height <= 0 || source == nullptr || out == nullptr)
        return false;
    const bool twoBit = format <= 31;
    const int bw = twoBit ? 8 : 4, bh = 4;
    // At least 2 x 2 blocks are read however small the level is, so a 1 x 1 level still needs 32
    // bytes of source.
    const int gridW = std::max(2, width / bw), gridH = std::max(2, height / bh);
    // Grids of non-power-of-two sides are addressed by their power-of-two
    // floor; the data always covers that many blocks.
    const int gw = 1 << FloorLog2(gridW), gh = 1 << FloorLog2(gridH);

    std::vector<uint32_t> mod(size_t(gw) * gh), col(size_t(gw) * gh);
    for (int by = 0; by < gh; ++by)
        for (int bx = 0; bx < gw; ++bx)
        {
            const uint8_t* p = source + size_t(MortonBlockIndex(bx, by, gw, gh)) * 8;
            std::memcpy(&mod[size_t(by) * gw + bx], p, 4);
            std::memcpy(&col[size_t(by) * gw + bx], p + 4, 4);
        }

    // Modulation weights (0-8) per pixel of the block grid; -1 marks a pixel
    // interpolated from neighbours (2-bit interpolated mode), -2 punch-through.
    const int pw = gw * bw, ph = gh * bh;
    std::vector<int8_t> weight(size_t(pw) * ph), interp(size_t(pw) * ph, 0);
    static const int8_t kStandard[4] = {0, 3, 5, 8};
    // Entry 2 is the punch-through case: the colour is mixed as for weight 4 and the alpha is then
    // set to 0. Only 4-bit blocks use this table.
    static const int8_t kPunch[4] = {0, 4, -2, 8};
    for (int by = 0; by < gh; ++by)
        for (int bx = 0; bx < gw; ++bx)
        {
            const uint32_t m = mod[size_t(by) * gw + bx];
            const bool modeBit = (col[size_t(by) * gw + bx] & 1u) != 0;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x)
                {
                    const size_t at = size_t(by * bh + y) * pw + (bx * bw + x);
                    if (!twoBit)
                    {
                        const int v = (m >> (2 * (y * 4 + x))) & 3;
                        weight[at] = modeBit ? kPunch[v] : kStandard[v];
                    }
                    else if (!modeBit)
                        weight[at] = ((m >> (y * 8 + x)) & 1u) ? 8 : 0;
                    else if (((x + y) & 1) == 0)
                    {
                        // Half of the pixels are stored, in a checkerboard of two bits each: (0,
                        // 0) is number 0, (1, 1) is number 4, and (4, 2) is number 10 at bits 20
                        // and 21.
                        const int k = (y * 8 + x) / 2;
                        int v = (m >> (2 * k)) & 3;
                        // Bit 0 selects the interpolation and bit 20 (pixel (4, 2)) its
                        // direction; a pixel whose low bit is taken keeps only its high
                        // bit. With bit 0 clear, bit 20 is that pixel's own low bit.
                        if (k == 0 || (k == 10 && (m & 1u)))
                            v = (v & 2) | (v >> 1);
                        weight[at] = kStandard[v];
                    }
                    else
                    {
                        weight[at] = -1;
                        // 1 averages the left and right neighbours, 2 those above and below, 3 all
                        // four.
                        interp[at] = (m & 1u) ? (((m >> 20) & 1u) ? 2 : 1) : 3;
                    }
                }
        }
    // Runs after all blocks are unpacked, since neighbours can lie in other blocks. The direct
    // neighbours of a missing pixel are on the other colour of the checkerboard and therefore
    // stored, even across the wrapped edge, so no derived weight feeds another.
    if (twoBit)
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
            {
                const size_t at = size_t(y) * pw + x;
                if (weight[at] != -1)
                    continue;
                auto w = [&](int dx, int dy) {
                    const int v = weight[size_t(Wrap(y + dy, ph)) * pw + Wrap(x + dx, pw)];
                    return v < 0 ? 0 : v;
                };
                const int mode = interp[at];
                if (mode == 1)
                    weight[at] = int8_t((w(-1, 0) + w(1, 0) + 1) / 2);
                else if (mode == 2)
                    weight[at] = int8_t((w(0, -1) + w(0, 1) + 1) / 2);
                else
                    weight[at] = int8_t((w(-1, 0) + w(1, 0) + w(0, -1) + w(0, 1) + 2) / 4);
            }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The colour images, upscaled bilinearly between block centres.
            const int xs = x - bw / 2, ys = y - bh / 2;
            // Division rounded down, where C++ would round towards zero. With bw = 4 and x = 1, xs
            // is -1: the block is -1 and fx is 3, which keeps fx within 0 to bw - 1.
            const int bx0 = xs >= 0 ? xs / bw : -((bw - 1 - xs) / bw);
            const int by0 = ys >= 0 ? ys / bh : -((bh - 1 - ys) / bh);
            const int fx = xs - bx0 * bw, fy = ys - by0 * bh;
            int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    const uint32_t word = col[size_t(Wrap(by0 + j, gh)) * gw + Wrap(bx0 + i, gw)];
                    // The four weights add up to bw * bh, the total divided out below.
                    const int wgt = (i ? fx : bw - fx) * (j ? fy : bh - fy);
                    const Rgba ca = DecodeColor(word, false), cb = DecodeColor(word, true);
                    for (int c = 0; c < 4; ++c)
                    {
                        a[c] += ca.c[c] * wgt;
                        b[c] += cb.c[c] * wgt;
                    }
                }
            const int total = bw * bh;
            // Pixels beyond the power-of-two grid repeat it from the start.
            const int w = weight[size_t(Wrap(y, ph)) * pw + Wrap(x, pw)];
            const int mw = w == -2 ? 4 : w;
            uint8_t* o = out + (size_t(y) * outRowWidth + x) * 4;
            for (int c = 0; c < 4; ++c)
            {
                const int ca = a[c] / total, cb = b[c] / total;
                // The weight is B's share in eighths: 100 and 200 with weight 3 give (500 + 600) /
                // 8 = 137.
                o[c] = uint8_t((ca * (8 - mw) + cb * mw) / 8);
            }
            if (w == -2)
                o[3] = 0;
        }
    return true;
}
