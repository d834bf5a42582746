// Texture formats, the blitter, image operations, the PVRTC decoder and the
// shared pixel record.
#include "Runtime/textures/Blitter.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/PVRTCDecoder.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using velto::test::ScopedLogCapture;

namespace
{
// Takes int so byte lists can be written without casts; each value is cut to its low eight bits.
std::vector<uint8_t> Pixels(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> v;
    for (int b : bytes)
        v.push_back(uint8_t(b));
    return v;
}

// Reads two bytes in host order through memcpy, so p needs no alignment. Reading the bytes 00 F8
// as 0xF800 relies on a little-endian host.
uint16_t Word(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
} // namespace

TEST(TextureFormats, ClassesOfEveryValue)
{
    // The flags are independent of one another. Format 23 has a byte size of 12 yet is not valid,
    // 22 is valid with a size of 0, and 31 is compressed but has block size 1, so none of them can
    // stand in for another.
    struct Row
    {
        int format;
        int bytes;
        bool valid, compressed, alpha;
        int block;
    };
    const Row rows[] = {
        {0, 0, false, false, false, 1},  {1, 1, true, false, true, 1},    {3, 3, true, false, false, 1},
        {5, 4, true, false, true, 1},    {9, 2, true, false, true, 1},    {10, 0, true, true, false, 4},
        {12, 0, true, true, true, 4},    {21, 2, true, false, false, 1},  {22, 0, true, false, false, 1},
        {23, 12, false, false, false, 1}, {31, 0, true, true, true, 1},    {34, 0, true, true, false, 4},
        {37, 0, false, false, false, 1}, {40, 0, false, false, false, 1}, {47, 0, true, true, true, 4},
        {48, 0, true, true, false, 1},   {59, 0, true, true, true, 1},    {60, 0, true, false, false, 1},
        {61, 0, true, false, false, 1},  {62, 0, false, false, false, 1},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(GetBytesPerPixel(r.format), r.bytes) << r.format;
        EXPECT_EQ(IsValidTextureFormat(r.format), r.valid) << r.format;
        EXPECT_EQ(IsCompressedTextureFormat(r.format), r.compressed) << r.format;
        EXPECT_EQ(HasAlphaTextureFormat(r.format), r.alpha) << r.format;
        EXPECT_EQ(GetTextureBlockSize(r.format), r.block) << r.format;
    }
    // The arguments are width, then format: ten pixels at the 12 bytes of format 23 make 120.
    // Format 12 has no per-pixel size, so its row comes out as 0 and callers must size such data
    // by blocks instead.
    EXPECT_EQ(GetRowBytes(10, 23), 120);
    EXPECT_EQ(GetRowBytes(10, 12), 0);
    EXPECT_EQ(GetMinDecompressSize(31), 16);
    EXPECT_EQ(GetMinDecompressSize(33), 8);
    EXPECT_EQ(GetPixelDataPadding(5), 4);
    EXPECT_EQ(GetPixelDataPadding(12), 0);
    EXPECT_TRUE(IsFloat32TextureFormat(23));
    EXPECT_FALSE(IsFloat32TextureFormat(17));
}

TEST(TextureFormats, LevelAndChainSizes)
{
    // The longest side decides: 256 halves eight times to reach 1, which with the base level makes
    // nine. Depth counts as a side too, so 4 x 4 x 64 has seven levels, and empty dimensions still
    // report one.
    EXPECT_EQ(CalculateMipMapCount(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(4, 4, 64), 7);
    // Block formats round up to whole blocks: 7 x 7 DXT1 is 2 x 2 blocks of 8 bytes, 32 in all.
    // PVRTC also has a floor of 2 x 2 blocks, so 3 x 3 and even 4 x 4 at two bits per pixel take
    // 32 bytes. YUY2 counts two bytes per pixel and does not round the odd width up to a pair.
    EXPECT_EQ(CalculateImageSize(7, 7, kTexFormatDXT1), 32u);
    EXPECT_EQ(CalculateImageSize(3, 3, kTexFormatPVRTC_RGB4), 32u);
    EXPECT_EQ(CalculateImageSize(5, 5, kTexFormatASTC_RGB_5x5), 16u);
    EXPECT_EQ(CalculateImageSize(4, 4, kTexFormatPVRTC_RGBA2), 32u);
    EXPECT_EQ(CalculateImageSize(3, 2, kTexFormatYUY2), 12u);
    // Three levels of 64, 16 and 4 bytes. A count of zero or a zero side gives 0 here, although
    // CalculateMipMapCount answers 1 for an empty image.
    EXPECT_EQ(CalculateMipMapsSize(4, 4, kTexFormatRGBA32, 3), 84u);
    EXPECT_EQ(CalculateMipMapsSize(4, 4, kTexFormatRGBA32, 0), 0u);
    EXPECT_EQ(CalculateMipMapsSize(0, 4, kTexFormatRGBA32, 3), 0u);
}

TEST(Blitter, IntegerConversionsWidenAndNarrowByTopBits)
{
    // Bytes are listed in memory order, so the packed 16-bit formats appear low byte first.
    // ARGB4444 00 8F is the word 0x8F00: alpha 8 widens to 0x88 by repeating its bits and red F to
    // 255. Going down, 255, 255, 0 packs to 0xFFE0, stored as E0 FF.
    struct Case
    {
        int src, dst;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {kTexFormatRGB565, kTexFormatRGB24, Pixels({0x00, 0xF8}), Pixels({255, 0, 0})},
        {kTexFormatARGB4444, kTexFormatBGRA32, Pixels({0x00, 0x8F}), Pixels({0, 0, 255, 0x88})},
        {kTexFormatAlpha8, kTexFormatRGBA32, Pixels({77}), Pixels({0, 0, 0, 77})},
        {kTexFormatRGBA32, kTexFormatAlpha8, Pixels({1, 2, 3, 200}), Pixels({200})},
        {kTexFormatRGBA32, kTexFormatBGRA32, Pixels({1, 2, 3, 4}), Pixels({3, 2, 1, 4})},
        {kTexFormatRGBA32, kTexFormatARGB32, Pixels({1, 2, 3, 4}), Pixels({4, 1, 2, 3})},
        {kTexFormatRGB24, kTexFormatRGBA32, Pixels({9, 8, 7}), Pixels({9, 8, 7, 255})},
        {kTexFormatRGBA32, kTexFormatRGB565, Pixels({255, 255, 0, 0}), Pixels({0xE0, 0xFF})},
        {kTexFormatRGBA4444, kTexFormatRGB565, Pixels({0x00, 0xF0}), Pixels({0x00, 0xF8})},
    };
    for (const Case& c : cases)
    {
        // A mutable copy, because ImageReference is built on a non-const pixel pointer even when
        // the image is just read.
        std::vector<uint8_t> in = c.in;
        // The extra 0xEE bytes are a guard: a conversion that writes a whole 32-bit pixel into a
        // narrower format would overwrite the first of them.
        std::vector<uint8_t> out(c.out.size() + 4, 0xEE);
        // BlitImage takes the destination first and the source second. With 1 x 1 images the row
        // stride is simply the pixel size.
        BlitImage(ImageReference(1, 1, int(c.out.size()), c.dst, out.data()),
                  ImageReference(1, 1, int(in.size()), c.src, in.data()), 0);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.out.size()), c.out) << c.src << " -> " << c.dst;
        EXPECT_EQ(out[c.out.size()], 0xEE) << "nothing written past the pixel";
    }
}

TEST(Blitter, CopyTouchesOnlyTheOverlapAndFloatsClamp)
{
    std::vector<uint8_t> src(2 * 2 * 4, 10), dst(3 * 3 * 4, 99);
    BlitImage(ImageReference(3, 3, 12, kTexFormatRGBA32, dst.data()),
              ImageReference(2, 2, 8, kTexFormatRGBA32, src.data()), 0);
    // The 2 x 2 source covers the top left of the 3 x 3 target. Byte 8 starts the third pixel of
    // row 0, and byte 24 starts row 2 at a stride of 12.
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[4 * 2], 99) << "third column kept";
    EXPECT_EQ(dst[12 * 2], 99) << "third row kept";

    // Out-of-range values clamp before scaling, and the result rounds to nearest: 0.5 * 255 =
    // 127.5 becomes 128, where truncation would give 127.
    const float f[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    uint8_t rgb[3] = {};
    BlitImage(ImageReference(1, 1, 3, kTexFormatRGB24, rgb),
              ImageReference(1, 1, 16, kTexFormatRGBAFloat, const_cast<float*>(f)), 0);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 128);

    float back[4] = {};
    BlitImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, back), ImageReference(1, 1, 3, kTexFormatRGB24, rgb), 0);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[3], 1.0f) << "missing alpha becomes 1";
}

TEST(Blitter, HalfConversionRoundsToNearestAndSaturates)
{
    // 65504 is the largest finite half. 65520 lies midway between it and 65536, and the tie goes
    // up to infinity, 0x7C00.
    EXPECT_EQ(FloatToHalfRounded(65520.0f), 0x7C00);
    EXPECT_EQ(FloatToHalfRounded(65504.0f), 0x7BFF);
    // Negative zero loses its sign, so a round trip through half does not preserve it.
    EXPECT_EQ(FloatToHalfRounded(-0.0f), 0x0000);
    EXPECT_EQ(FloatToHalfRounded(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalfRounded(-2.0f), 0xC000);
    // 1/16777216 is 2^-24, one unit of the last denormal bit. The next input, 2^-26, is a quarter
    // of that unit and rounds to zero.
    EXPECT_EQ(FloatToHalfRounded(1.0f / 16777216.0f), 0x0001) << "smallest denormal";
    EXPECT_EQ(FloatToHalfRounded(1.0f / 67108864.0f), 0x0000) << "below 2^-25";
    EXPECT_FLOAT_EQ(HalfToFloatExact(0x3C00), 1.0f);
    EXPECT_FLOAT_EQ(HalfToFloatExact(0x0001), 1.0f / 16777216.0f);
}

TEST(Blitter, BilinearScalingLandsOnTheEndTexelsAndAveragesWhenHalving)
{
    // Two texels stretched over three pixels: the ends keep 0 and 200, and the middle pixel lies
    // halfway between them at 100.
    uint8_t src[2] = {0, 200};
    uint8_t dst[3] = {};
    BlitImage(ImageReference(3, 1, 3, kTexFormatAlpha8, dst), ImageReference(2, 1, 2, kTexFormatAlpha8, src), 2);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 100);
    EXPECT_EQ(dst[2], 200);

    uint8_t quad[4] = {10, 21, 30, 41};
    uint8_t one = 0;
    BlitImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &one), ImageReference(2, 2, 2, kTexFormatAlpha8, quad), 2);
    // The expected value truncates at both steps: the row averages are 15 and 35, and their
    // average is 25. Rounding to nearest would give 26.
    EXPECT_EQ(one, ((10 + 21) / 2 + (30 + 41) / 2) / 2);

    // Different formats scale through a common working format.
    uint8_t rgba[2 * 2 * 4];
    for (int i = 0; i < 4; ++i)
    {
        rgba[4 * i] = uint8_t(i * 60);
        rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
        rgba[4 * i + 3] = 255;
    }
    uint8_t rgb[3] = {};
    BlitImage(ImageReference(1, 1, 3, kTexFormatRGB24, rgb), ImageReference(2, 2, 8, kTexFormatRGBA32, rgba), 2);
    // The reds are 0, 60, 120 and 180, so the rows average to 30 and 150 and the pixel to 90. The
    // source alpha has no place in RGB24 and is dropped.
    EXPECT_EQ(rgb[0], ((0 + 60) / 2 + (120 + 180) / 2) / 2);
}

TEST(Blitter, ClearsRespectTheChannelFlagsAndRefuseFloats)
{
    uint8_t a8 = 5;
    // The last argument is a set of bits: 1 clears colour, 2 clears alpha. An Alpha8 image has no
    // colour to clear, so 1 leaves it alone, while 2 writes the alpha of 200.
    ClearImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &a8), Color32(1, 2, 3, 200), 1);
    EXPECT_EQ(a8, 5);
    ClearImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &a8), Color32(1, 2, 3, 200), 2);
    EXPECT_EQ(a8, 200);

    uint8_t rgba[4] = {0, 0, 0, 9};
    ClearImage(ImageReference(1, 1, 4, kTexFormatRGBA32, rgba), Color32(1, 2, 3, 200), 1);
    EXPECT_EQ(rgba[0], 1);
    EXPECT_EQ(rgba[3], 9);

    // The capture must exist before the clear so that it sees the message. Float images are
    // refused even with both bits set, and their memory keeps its old contents.
    ScopedLogCapture log;
    uint16_t half[4] = {};
    ClearImage(ImageReference(1, 1, 8, kTexFormatRGBAHalf, half), Color32(255, 255, 255, 255), 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(half[0], 0);
}

TEST(ImageReference, ClipRectAndUnhandledFormatsHaveNoData)
{
    std::vector<uint8_t> pixels(8 * 8 * 4);
    ImageReference image(8, 8, 32, kTexFormatRGBA32, pixels.data());
    ImageReference clip = image.ClipRect(-3, 2, 10, 100);
    // The start is clamped before the size: x moves from -3 to 0 and the width of 10 is then cut
    // to the 8 available, so it is not shortened by the three columns left of the image. The
    // height of 100 becomes 8 - 2 = 6.
    EXPECT_EQ(clip.GetWidth(), 8);
    EXPECT_EQ(clip.GetHeight(), 6);
    // A clipped reference points into the same pixels, here two rows of 32 bytes down, so writes
    // through it change the original image.
    EXPECT_EQ(clip.GetImageData(), pixels.data() + 2 * 32);
    EXPECT_FALSE(image.ClipRect(9, 0, 4, 4).HasData());
    // Having a pixel size is not enough: format 9 has two bytes per pixel and is valid, yet
    // ImageReference refuses it just like 22 and 12, which have no such size.
    for (int format : {9, 22, 12})
        EXPECT_FALSE(ImageReference(8, 8, 32, format, pixels.data()).HasData()) << format;
    uint8_t untouched[4] = {1, 2, 3, 4};
    // A source without data makes the blit do nothing, so the destination keeps its bytes.
    BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, untouched), ImageReference(1, 1, 4, 9, pixels.data()), 0);
    EXPECT_EQ(untouched[0], 1);
}

TEST(ImageOperations, BlockReadsAndWritesCheckTheirRectangles)
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ColorRGBA colors[16];
    // The count matters just for writes, since GetImagePixels takes no array size. In the row at x
    // = -2 the rectangle ends at 0, so a check of the far edge alone would let it pass; the
    // negative start has to be tested too.
    struct Case
    {
        int x, y, w, h, count;
        const char* message;
        bool write;
    };
    const Case cases[] = {
        {0, 0, 2, 2, 3, "Array size must be at least width*height", true},
        {0, 0, 0, 2, 4, "Width and height must be positive", true},
        {7, 7, 2, 2, 4, "Texture rectangle is out of bounds", true},
        {-1, 5, 4, 4, 16, "Texture rectangle is out of bounds (5 + 4 > 8)", false},
        {-2, 0, 2, 2, 4, "Texture rectangle is out of bounds (-2 < 0)", false},
        {0, 0, 2, -1, 4, "Width and height must be positive", false},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message logged by an earlier one cannot satisfy this
        // one.
        ScopedLogCapture log;
        const bool ok = c.write ? SetImagePixels(pixels.data(), 8, 8, kTexFormatRGBA32, c.x, c.y, c.w, c.h, c.count,
                                                 colors)
                                : GetImagePixels(pixels.data(), 8, 8, kTexFormatRGBA32, c.x, c.y, c.w, c.h, colors);
        EXPECT_FALSE(ok) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    for (ColorRGBA& c : colors)
        c = ColorRGBA(1, 0.5f, 0, 1);
    ASSERT_TRUE(SetImagePixels(pixels.data(), 8, 8, kTexFormatRGBA32, 2, 3, 4, 4, 16, colors));
    Color32 read[16];
    ASSERT_TRUE(GetImagePixels32(pixels.data(), 8, 8, kTexFormatRGBA32, 2, 3, 4, 4, read));
    // The last colour read back shows that the whole 4 x 4 block made the trip. Green 0.5 is
    // stored as 128, since 127.5 rounds up.
    EXPECT_EQ(read[15], Color32(255, 128, 0, 255));
    // Pixel (2, 2) sits directly above the first written row, so a rectangle placed one row too
    // high would show here.
    EXPECT_EQ(pixels[(2 * 8 + 2) * 4], 0) << "row 2 untouched";
}

TEST(ImageOperations, BilinearSamplingClampsOrRepeats)
{
    std::vector<uint8_t> pixels(4 * 4);
    // Texel i holds i * 10, which fits a byte up to 150 and lets an expected value name its texel.
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i * 10);
    // A coordinate of 1.0 lands on position 4, one past the last texel. Clamping brings it back to
    // texel (3, 3), value 150; repeating wraps it to (0, 0), value 0.
    const ColorRGBA clamped = GetImagePixelBilinear(pixels.data(), 4, 4, kTexFormatAlpha8, true, 1.0f, 1.0f);
    const ColorRGBA repeated = GetImagePixelBilinear(pixels.data(), 4, 4, kTexFormatAlpha8, false, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(clamped.a, 150 / 255.0f);
    EXPECT_FLOAT_EQ(repeated.a, 0.0f);
    // A negative index wraps to the far end: x = -1 is column 3, value 30. The plain C++ remainder
    // would give -1 and read before the row.
    const ColorRGBA wrappedNegative = GetImagePixel(pixels.data(), 4, 4, kTexFormatAlpha8, false, -1, 0);
    EXPECT_FLOAT_EQ(wrappedNegative.a, 30 / 255.0f);
}

TEST(ImageOperations, MipChainsAverageAndVolumesAverageHalfValues)
{
    // The levels lie back to back in one buffer of 16 + 4 + 1 bytes, and CreateMipMaps fills the
    // later ones from the first. The caller must provide room for the whole chain.
    uint8_t chain[4 * 4 + 2 * 2 + 1] = {};
    for (int i = 0; i < 16; ++i)
        chain[i] = uint8_t(i < 8 ? 100 : 200);
    CreateMipMaps(chain, 4, 4, 1, kTexFormatAlpha8);
    // Level 1 starts at byte 16: its upper row averages the 100s and its lower row, at 18, the
    // 200s. Level 2 is the single byte at 20.
    EXPECT_EQ(chain[16], 100);
    EXPECT_EQ(chain[18], 200);
    EXPECT_EQ(chain[20], 150);

    // Two 1 x 1 slices of RHalf: 1.0 and 3.0 average to 2.0 as values (a byte
    // average of the halves would give something else entirely).
    uint16_t volume[3] = {FloatToHalfRounded(1.0f), FloatToHalfRounded(3.0f), 0};
    // The depth of 2 halves as well, so the level after the two slices is one texel, stored third.
    // Averaging the bytes of 0x3C00 and 0x4200 would give 0x3F00, which is 1.75 and not 2.
    CreateMipMaps(reinterpret_cast<uint8_t*>(volume), 1, 1, 2, kTexFormatRHalf);
    EXPECT_FLOAT_EQ(HalfToFloatExact(volume[2]), 2.0f);
    float floats[3] = {1.0f, 2.0f, 0};
    CreateMipMaps(reinterpret_cast<uint8_t*>(floats), 1, 1, 2, kTexFormatRFloat);
    EXPECT_FLOAT_EQ(floats[2], 1.5f);
}

TEST(ImageOperations, ResamplingPadsAndPacks)
{
    // Mode 3 between RGB565 images goes through RGB24 instead of writing nothing.
    std::vector<uint8_t> src(4 * 4 * 2), dst(2 * 2 * 2, 0);
    // Fills the source with the word 0xF800, full red. Averaging a uniform image must return the
    // same word, so a mistake in the detour through RGB24 would show as another value.
    for (size_t i = 0; i < src.size(); i += 2)
    {
        src[i] = 0x00;
        src[i + 1] = 0xF8;
    }
    BlitImage(ImageReference(2, 2, 4, kTexFormatRGB565, dst.data()),
              ImageReference(4, 4, 8, kTexFormatRGB565, src.data()), 3);
    EXPECT_EQ(Word(dst.data()), 0xF800);

    uint8_t pad[3 * 2] = {1, 2, 0, 3, 0, 0};
    // The valid area is 2 columns by 1 row. Its last column is repeated to the right and its last
    // row downwards, so the 3 in the second row is overwritten: whatever lies outside the valid
    // area is lost.
    PadImageByEdge(ImageReference(3, 2, 3, kTexFormatAlpha8, pad), 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(pad, pad + 6), Pixels({1, 2, 2, 1, 2, 2}));

    ScopedLogCapture log;
    uint8_t pixel[4] = {};
    PackColor32(pixel, Color32(1, 2, 3, 4), kTexFormatDXT1);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8"));
    // Distinct values that an unpack would not produce, so a write to the output on the failing
    // path can be detected.
    ColorRGBA out(9, 9, 9, 9);
    EXPECT_FALSE(UnpackColorRGBAf(pixel, kTexFormatR16, out));
    EXPECT_EQ(out.r, 9.0f) << "unpackers leave their output unwritten";
}

TEST(ImageOperations, DecompressedRectanglesAreAlwaysDefined)
{
    // EAC has no software decoder here: its pixels come out transparent
    // black, not whatever the allocator left.
    std::vector<uint8_t> eac(CalculateImageSize(8, 8, kTexFormatEAC_RG), 0xAB);
    // The request is widened to whole blocks: pixels 5 and 6 lie in the block that covers 4 to 7,
    // so the rectangle starts at 4 and is 4 wide. Callers must index from rect.x and rect.y, not
    // from what they asked for, and hand the pixels back through FreeDecompressedRect.
    DecompressedRect rect = DecompressImageRect(eac.data(), 8, 8, kTexFormatEAC_RG, 5, 5, 2, 2);
    ASSERT_NE(rect.pixels, nullptr);
    EXPECT_EQ(rect.x, 4);
    EXPECT_EQ(rect.width, 4);
    for (int i = 0; i < rect.width * rect.height * 4; ++i)
        ASSERT_EQ(rect.pixels[i], 0);
    FreeDecompressedRect(rect);

    // DXT decodes: block 1 of a DXT1 image is red over blue with indices 1
    // (pure c1) on its first row and 0 (c0) elsewhere.
    std::vector<uint8_t> dxt1(CalculateImageSize(8, 4, kTexFormatDXT1), 0);
    // The endpoints are little-endian RGB565, c0 = 0xF800 and c1 = 0x001F. As c0 is the larger,
    // the block is in its opaque four-colour mode. The byte 0x55 holds four 2-bit indices of 1 for
    // the top row.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
    std::memcpy(dxt1.data() + 8, block, 8);
    Color32 px[2];
    // A rectangle one pixel wide and two high at x = 5, which is in the second block, so px[0]
    // comes from row 0 and px[1] from row 1.
    ASSERT_TRUE(GetImagePixels32(dxt1.data(), 8, 4, kTexFormatDXT1, 5, 0, 1, 2, px));
    EXPECT_EQ(px[0], Color32(0, 0, 255, 255)) << "index 1 is colour 1 (blue)";
    EXPECT_EQ(px[1], Color32(255, 0, 0, 255)) << "index 0 is colour 0 (red)";

    // ETC1, individual colours: red on the left half, black on the right,
    // both raised by the first modifier (+2).
    const uint8_t etcBlock[8] = {0xF0, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    Color32 etc[4];
    ASSERT_TRUE(GetImagePixels32(etcBlock, 4, 4, kTexFormatETC_RGB4, 0, 1, 4, 1, etc));
    // Columns 1 and 2 are the neighbours on either side of the split between the halves.
    EXPECT_EQ(etc[1], Color32(255, 2, 2, 255));
    EXPECT_EQ(etc[2], Color32(2, 2, 2, 255));

    std::vector<uint8_t> whole(8 * 4 * 4);
    ASSERT_TRUE(DecompressImageToRGBA32(dxt1.data(), 8, 4, kTexFormatDXT1, whole.data(), 8, 4));
    EXPECT_EQ(whole[(0 * 8 + 5) * 4 + 2], 255) << "the same texel through the whole-level path";

    std::vector<uint8_t> dxt5(16, 0);
    dxt5[0] = 200;
    dxt5[1] = 100; // alpha index 0 everywhere: 200
    Color32 a;
    ASSERT_TRUE(GetImagePixels32(dxt5.data(), 4, 4, kTexFormatDXT5, 3, 3, 1, 1, &a));
    EXPECT_EQ(a.a, 200);
}

namespace
{
// Block (x, y) of a gridW x gridH grid sits at this index of the data: the
// bits of x and y interleaved (y lowest) up to the smaller side, the longer
// side's remaining bits above them.
size_t MortonBlock(int x, int y, int gridW, int gridH)
{
    size_t index = 0;
    int bit = 0, shift = 0;
    for (; (1 << bit) < gridW && (1 << bit) < gridH; ++bit, shift += 2)
        index |= size_t((y >> bit) & 1) << shift | size_t((x >> bit) & 1) << (shift + 1);
    // In a square grid the loop has used up the bits of both sides, so the rest is 0 whichever
    // side is taken.
    const int rest = gridW > gridH ? x >> bit : y >> bit;
    return index | size_t(rest) << shift;
}

// A block is 8 bytes, modulation word first and colour word second. The index is not checked, so
// data must already be sized for the whole grid.
void PutBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colors)
{
    std::memcpy(&data[index * 8], &modulation, 4);
    std::memcpy(&data[index * 8 + 4], &colors, 4);
}

// Repeats the top bits in the low ones so that the range ends meet: 31 gives 248 | 7 = 255 and 0
// stays 0. A plain shift would stop at 248.
int Widen5(int v)
{
    return (v << 3) | (v >> 2);
}
} // namespace

TEST(PVRTC, DecodesBlockGridsOfEverySize)
{
    // Each block has modulation 0 (colour A alone) and a colour A of its own:
    // red = 1 + index, green = 31 - index, opaque. A pixel at a block's centre
    // shows that block alone; a pixel on the left edge averages the block with
    // the one at the other end of its row (the grid wraps).
    struct Case
    {
        int format, width, height, gridW, gridH;
    };
    const Case cases[] = {
        {kTexFormatPVRTC_RGB4, 8, 8, 2, 2},   {kTexFormatPVRTC_RGB4, 16, 16, 4, 4},
        {kTexFormatPVRTC_RGB4, 32, 8, 8, 2},  {kTexFormatPVRTC_RGB4, 8, 32, 2, 8},
        {kTexFormatPVRTC_RGB4, 4, 4, 2, 2},   {kTexFormatPVRTC_RGB4, 1, 1, 2, 2},
        {kTexFormatPVRTC_RGBA2, 16, 8, 2, 2}, {kTexFormatPVRTC_RGBA2, 32, 16, 4, 4},
        {kTexFormatPVRTC_RGB2, 64, 8, 8, 2},  {kTexFormatPVRTC_RGB2, 16, 32, 2, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << ": " << c.width << " x " << c.height);
        // Two-bit blocks are 8 pixels wide and four-bit ones 4, all of them 4 high. The comparison
        // relies on the two-bit formats being numbered no higher than kTexFormatPVRTC_RGBA2.
        const int bw = c.format <= kTexFormatPVRTC_RGBA2 ? 8 : 4, bh = 4;
        const size_t count = CalculateImageSize(c.width, c.height, c.format) / 8;
        // This has to stop the test on a mismatch, because the block writes below index the data
        // by grid position.
        ASSERT_EQ(count, size_t(c.gridW) * c.gridH);
        std::vector<uint8_t> data(count * 8);
        // The largest grid has 16 blocks, so red runs from 1 to 16 and green from 31 down to 16.
        // Both fit five bits and no two blocks of a grid share a colour.
        auto red = [&](int x, int y) { return 1 + y * c.gridW + x; };
        auto green = [&](int x, int y) { return 31 - (y * c.gridW + x); };
        // The colour word puts red at bit 10 and green at bit 5, with the two high bits marking
        // both colours opaque. Bit 0 stays clear, which keeps the block in direct mode.
        for (int y = 0; y < c.gridH; ++y)
            for (int x = 0; x < c.gridW; ++x)
                PutBlock(data, MortonBlock(x, y, c.gridW, c.gridH), 0,
                         0x80008000u | uint32_t(red(x, y)) << 10 | uint32_t(green(x, y)) << 5);
        // The output is rounded up to multiples of four, so the 1 x 1 level gets a 4 x 4 buffer.
        // DecodePVRTC is told the row length in pixels, and the 0x11 filler shows what it left
        // alone.
        const int padW = (c.width + 3) & ~3, padH = (c.height + 3) & ~3;
        std::vector<uint8_t> out(size_t(padW) * padH * 4, 0x11);
        ASSERT_TRUE(DecodePVRTC(c.format, c.width, c.height, data.data(), padW, out.data()));
        auto at = [&](int x, int y) { return &out[(size_t(y) * padW + x) * 4]; };
        for (int y = 0; y < c.gridH; ++y)
        {
            const int py = y * bh + bh / 2;
            // Small levels still store a 2 x 2 grid, so some block centres lie outside the image.
            // At 4 x 4 just the first block's centre is inside; at 1 x 1 none is, which is why
            // that size has its own check further down.
            if (py >= c.height)
                continue;
            for (int x = 0; x < c.gridW; ++x)
            {
                const int px = x * bw + bw / 2;
                if (px >= c.width)
                    continue;
                SCOPED_TRACE(testing::Message() << "block " << x << ", " << y);
                EXPECT_EQ(at(px, py)[0], Widen5(red(x, y)));
                EXPECT_EQ(at(px, py)[1], Widen5(green(x, y)));
                EXPECT_EQ(at(px, py)[2], 0);
                EXPECT_EQ(at(px, py)[3], 255);
            }
            const int last = c.gridW - 1;
            // The average is taken after widening. In row 0 of a two-block grid the reds 2 and 1
            // widen to 16 and 8, so the edge pixel is 12.
            EXPECT_EQ(at(0, py)[0], (Widen5(red(last, y)) + Widen5(red(0, y))) / 2) << "row " << y;
            EXPECT_EQ(at(0, py)[1], (Widen5(green(last, y)) + Widen5(green(0, y))) / 2) << "row " << y;
        }
        if (c.width == 1)
        {
            // Half a block in from every corner: the four corner blocks alike.
            const int sum = Widen5(red(0, 0)) + Widen5(red(1, 0)) + Widen5(red(0, 1)) + Widen5(red(1, 1));
            EXPECT_EQ(out[0], sum / 4);
            EXPECT_EQ(out[4], 0x11) << "nothing beyond the level's width";
        }
    }
    std::vector<uint8_t> two(CalculateImageSize(16, 8, kTexFormatPVRTC_RGBA2));
    std::vector<uint8_t> out(16 * 8 * 4);
    EXPECT_FALSE(DecodePVRTC(kTexFormatDXT1, 4, 4, two.data(), 4, out.data()));
}

TEST(PVRTC, TwoBitModesFollowTheModulationLayout)
{
    // Colour A opaque black, B opaque white in every block, so a pixel's red
    // is 255 * w / 8 for its modulation weight w. Bit 0 of the colour word
    // selects the interpolated mode. The expected weights are decoded by hand
    // from the layout: direct mode stores one bit per pixel (row-major, 0 or
    // 8); the interpolated mode stores 2-bit values (weights 0, 3, 5, 8) for
    // the pixels with x + y even, in row order, and averages the others from
    // their neighbours: all four when modulation bit 0 is clear, else the
    // horizontal pair (bit 20 clear) or the vertical pair (bit 20 set). The
    // first stored pixel always repeats its high bit (bit 1) in place of bit
    // 0; pixel (4, 2) does so in place of bit 20 only in the horizontal and
    // vertical modes; in the four-neighbour mode bit 20 is its own low bit.
    constexpr uint32_t kDirect = 0xFFFF8000u, kInterpolated = 0xFFFF8001u;
    struct Case
    {
        const char* name;
        // Direct bits are read lowest first: the low byte 0x3C of the first case is the top row 0
        // 0 1 1 1 1 0 0, hence the weights 0 0 8 8 8 8 0 0.
        uint32_t left, leftColors, right, rightColors;
        // Averages round to nearest, halves up. Pixel (1, 0) has 8 and 3 beside it and 5 and 8
        // above and below, counting the wrap to the grid's other end. Four neighbours give 24 / 4
        // = 6, the horizontal pair 5.5, so 6, and the vertical pair 6.5, so 7.
        int weights[4][16];
    };
    // Stored values of the interpolated words, pixels (0,0) (2,0) ... (7,3):
    // 3 1 2 0 / 3 0 1 2 / 0 3 v 2 / 2 1 0 3, with v the value of (4, 2).
    const Case cases[] = {
        {"direct",
         0x96F0A53Cu,
         kDirect,
         0x96F0A53Cu,
         kDirect,
         {{0, 0, 8, 8, 8, 8, 0, 0, 0, 0, 8, 8, 8, 8, 0, 0},
          {8, 0, 8, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 8, 0, 8},
          {0, 0, 0, 0, 8, 8, 8, 8, 0, 0, 0, 0, 8, 8, 8, 8},
          {0, 8, 8, 0, 8, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 8}}},
        {"all four neighbours, v = 1 from bit 20",
         0xC69C9326u,
         kInterpolated,
         0xC69C9326u,
         kInterpolated,
         {{8, 6, 3, 3, 5, 2, 0, 5, 8, 6, 3, 3, 5, 2, 0, 5},
          {5, 8, 5, 0, 3, 3, 3, 5, 5, 8, 5, 0, 3, 3, 3, 5},
          {0, 5, 8, 4, 3, 3, 5, 5, 0, 5, 8, 4, 3, 3, 5, 5},
          {5, 5, 5, 3, 3, 0, 3, 8, 5, 5, 5, 3, 3, 0, 3, 8}}},
        {"horizontal, v = 3 from bit 21",
         0xC6AC9327u,
         kInterpolated,
         0xC6AC9327u,
         kInterpolated,
         {{8, 6, 3, 4, 5, 3, 0, 4, 8, 6, 3, 4, 5, 3, 0, 4},
          {7, 8, 4, 0, 2, 3, 4, 5, 7, 8, 4, 0, 2, 3, 4, 5},
          {0, 4, 8, 8, 8, 7, 5, 3, 0, 4, 8, 8, 8, 7, 5, 3},
          {7, 5, 4, 3, 2, 0, 4, 8, 7, 5, 4, 3, 2, 0, 4, 8}}},
        {"vertical, v = 0 from bit 21",
         0xC69C9327u,
         kInterpolated,
         0xC69C9327u,
         kInterpolated,
         {{8, 7, 3, 2, 5, 2, 0, 7, 8, 7, 3, 2, 5, 2, 0, 7},
          {4, 8, 6, 0, 3, 3, 3, 5, 4, 8, 6, 0, 3, 3, 3, 5},
          {0, 7, 8, 2, 0, 2, 5, 7, 0, 7, 8, 2, 0, 2, 5, 7},
          {4, 5, 6, 3, 3, 0, 3, 8, 4, 5, 6, 3, 3, 0, 3, 8}}},
        {"four neighbours beside direct blocks, whose bits count as 0 or 8",
         0xC69C9326u,
         kInterpolated,
         0x96F0A53Cu,
         kDirect,
         {{8, 6, 3, 3, 5, 2, 0, 3, 0, 0, 8, 8, 8, 8, 0, 0},
          {6, 8, 5, 0, 3, 3, 3, 5, 8, 0, 8, 0, 0, 8, 0, 8},
          {0, 5, 8, 4, 3, 3, 5, 5, 0, 0, 0, 0, 8, 8, 8, 8},
          {5, 5, 5, 3, 3, 0, 3, 8, 0, 8, 8, 0, 8, 0, 0, 8}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A 16 x 8 level is a 2 x 2 grid: blocks 0 and 1 are the left column,
        // 2 and 3 the right one. Both rows alike, so rows 4-7 repeat 0-3.
        std::vector<uint8_t> data(4 * 8);
        PutBlock(data, 0, c.left, c.leftColors);
        PutBlock(data, 1, c.left, c.leftColors);
        PutBlock(data, 2, c.right, c.rightColors);
        PutBlock(data, 3, c.right, c.rightColors);
        std::vector<uint8_t> out(16 * 8 * 4);
        ASSERT_TRUE(DecodePVRTC(kTexFormatPVRTC_RGB2, 16, 8, data.data(), 16, out.data()));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const uint8_t* p = &out[(size_t(y) * 16 + x) * 4];
                // Integer division truncates here too: weight 3 gives 765 / 8 = 95 and weight 5
                // gives 159.
                const int expected = 255 * c.weights[y % 4][x] / 8;
                EXPECT_EQ(p[0], expected) << "pixel " << x << ", " << y;
                EXPECT_EQ(p[2], expected) << "pixel " << x << ", " << y;
                EXPECT_EQ(p[3], 255) << "pixel " << x << ", " << y;
            }
    }
}

TEST(SharedTextureData, FillExtractAndTheLevelChoice)
{
    // One image of three levels. The byte size passed in covers the pixels, and the record
    // allocates 4 bytes more as padding.
    SharedTextureData* data = SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatRGBA32,
                                                        CalculateMipMapsSize(4, 4, kTexFormatRGBA32), 1, 3, true);
    ASSERT_EQ(data->GetAllocatedSize(), 84u + 4u);
    // Fresh storage is filled with 205 to the end, padding included, so unwritten pixels are
    // predictable.
    for (size_t i = 0; i < data->GetAllocatedSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 205) << i;
    ImageReference level2;
    ASSERT_TRUE(data->GetImageReference(level2, 0, 2));
    EXPECT_EQ(level2.GetWidth(), 1);
    // Level 2 follows the 64 and 16 bytes of the levels before it. The reference points straight
    // into the record's storage, so the memset below changes what ExtractImage later reads, and it
    // must not be used once that storage is gone.
    EXPECT_EQ(level2.GetImageData(), data->GetData() + 80);
    std::memset(level2.GetImageData(), 42, 4);
    Image dest(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(dest, false, 0));
    EXPECT_EQ(dest.GetImageData()[0], 42) << "the 1 x 1 level is chosen for a 1 x 1 destination";
    EXPECT_FALSE(data->ExtractImage(dest, false, 1)) << "no image 1";
    data->Release();

    SharedTextureData* dxt = SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatDXT1, 8, 1, 1, true);
    // DXT1 data is refused both for extraction and as an ImageReference, so callers must check the
    // result and cannot assume that dest was filled.
    EXPECT_FALSE(dxt->ExtractImage(dest, false, 0));
    ImageReference none;
    EXPECT_FALSE(dxt->GetImageReference(none, 0, 0));
    dxt->Release();

    // Even a 1 x 1 PVRTC level carries 32 bytes, the 2 x 2 block minimum, so the size has to come
    // from CalculateImageSize and not from the pixel count.
    SharedTextureData* pvr = SharedTextureData::Create(kMemTexture, 1, 1, kTexFormatPVRTC_RGB4,
                                                       CalculateImageSize(1, 1, kTexFormatPVRTC_RGB4), 1, 1, true);
    Image big(8, 8, kTexFormatRGBA32);
    EXPECT_TRUE(pvr->ExtractImage(big, true, 0)) << "PVRTC extracts at any size";
    pvr->Release();
}
