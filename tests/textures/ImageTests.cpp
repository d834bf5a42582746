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
std::vector<uint8_t> Pixels(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> v;
    for (int b : bytes)
        v.push_back(uint8_t(b));
    return v;
}

uint16_t Word(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
} // namespace

TEST(TextureFormats, ClassesOfEveryValue)
{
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
    EXPECT_EQ(CalculateMipMapCount(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(4, 4, 64), 7);
    EXPECT_EQ(CalculateImageSize(7, 7, kTexFormatDXT1), 32u);
    EXPECT_EQ(CalculateImageSize(3, 3, kTexFormatPVRTC_RGB4), 32u);
    EXPECT_EQ(CalculateImageSize(5, 5, kTexFormatASTC_RGB_5x5), 16u);
    EXPECT_EQ(CalculateImageSize(4, 4, kTexFormatPVRTC_RGBA2), 32u);
    EXPECT_EQ(CalculateImageSize(3, 2, kTexFormatYUY2), 12u);
    EXPECT_EQ(CalculateMipMapsSize(4, 4, kTexFormatRGBA32, 3), 84u);
    EXPECT_EQ(CalculateMipMapsSize(4, 4, kTexFormatRGBA32, 0), 0u);
    EXPECT_EQ(CalculateMipMapsSize(0, 4, kTexFormatRGBA32, 3), 0u);
}

TEST(Blitter, IntegerConversionsWidenAndNarrowByTopBits)
{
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
        std::vector<uint8_t> in = c.in;
        std::vector<uint8_t> out(c.out.size() + 4, 0xEE);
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
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[4 * 2], 99) << "third column kept";
    EXPECT_EQ(dst[12 * 2], 99) << "third row kept";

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
    EXPECT_EQ(FloatToHalfRounded(65520.0f), 0x7C00);
    EXPECT_EQ(FloatToHalfRounded(65504.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalfRounded(-0.0f), 0x0000);
    EXPECT_EQ(FloatToHalfRounded(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalfRounded(-2.0f), 0xC000);
    EXPECT_EQ(FloatToHalfRounded(1.0f / 16777216.0f), 0x0001) << "smallest denormal";
    EXPECT_EQ(FloatToHalfRounded(1.0f / 67108864.0f), 0x0000) << "below 2^-25";
    EXPECT_FLOAT_EQ(HalfToFloatExact(0x3C00), 1.0f);
    EXPECT_FLOAT_EQ(HalfToFloatExact(0x0001), 1.0f / 16777216.0f);
}

TEST(Blitter, BilinearScalingLandsOnTheEndTexelsAndAveragesWhenHalving)
{
    uint8_t src[2] = {0, 200};
    uint8_t dst[3] = {};
    BlitImage(ImageReference(3, 1, 3, kTexFormatAlpha8, dst), ImageReference(2, 1, 2, kTexFormatAlpha8, src), 2);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 100);
    EXPECT_EQ(dst[2], 200);

    uint8_t quad[4] = {10, 21, 30, 41};
    uint8_t one = 0;
    BlitImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &one), ImageReference(2, 2, 2, kTexFormatAlpha8, quad), 2);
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
    EXPECT_EQ(rgb[0], ((0 + 60) / 2 + (120 + 180) / 2) / 2);
}

TEST(Blitter, ClearsRespectTheChannelFlagsAndRefuseFloats)
{
    uint8_t a8 = 5;
    ClearImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &a8), Color32(1, 2, 3, 200), 1);
    EXPECT_EQ(a8, 5);
    ClearImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &a8), Color32(1, 2, 3, 200), 2);
    EXPECT_EQ(a8, 200);

    uint8_t rgba[4] = {0, 0, 0, 9};
    ClearImage(ImageReference(1, 1, 4, kTexFormatRGBA32, rgba), Color32(1, 2, 3, 200), 1);
    EXPECT_EQ(rgba[0], 1);
    EXPECT_EQ(rgba[3], 9);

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
    EXPECT_EQ(clip.GetWidth(), 8);
    EXPECT_EQ(clip.GetHeight(), 6);
    EXPECT_EQ(clip.GetImageData(), pixels.data() + 2 * 32);
    EXPECT_FALSE(image.ClipRect(9, 0, 4, 4).HasData());
    for (int format : {9, 22, 12})
        EXPECT_FALSE(ImageReference(8, 8, 32, format, pixels.data()).HasData()) << format;
    uint8_t untouched[4] = {1, 2, 3, 4};
    BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, untouched), ImageReference(1, 1, 4, 9, pixels.data()), 0);
    EXPECT_EQ(untouched[0], 1);
}

TEST(ImageOperations, BlockReadsAndWritesCheckTheirRectangles)
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ColorRGBA colors[16];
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
    EXPECT_EQ(read[15], Color32(255, 128, 0, 255));
    EXPECT_EQ(pixels[(2 * 8 + 2) * 4], 0) << "row 2 untouched";
}

TEST(ImageOperations, BilinearSamplingClampsOrRepeats)
{
    std::vector<uint8_t> pixels(4 * 4);
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i * 10);
    const ColorRGBA clamped = GetImagePixelBilinear(pixels.data(), 4, 4, kTexFormatAlpha8, true, 1.0f, 1.0f);
    const ColorRGBA repeated = GetImagePixelBilinear(pixels.data(), 4, 4, kTexFormatAlpha8, false, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(clamped.a, 150 / 255.0f);
    EXPECT_FLOAT_EQ(repeated.a, 0.0f);
    const ColorRGBA wrappedNegative = GetImagePixel(pixels.data(), 4, 4, kTexFormatAlpha8, false, -1, 0);
    EXPECT_FLOAT_EQ(wrappedNegative.a, 30 / 255.0f);
}

TEST(ImageOperations, MipChainsAverageAndVolumesAverageHalfValues)
{
    uint8_t chain[4 * 4 + 2 * 2 + 1] = {};
    for (int i = 0; i < 16; ++i)
        chain[i] = uint8_t(i < 8 ? 100 : 200);
    CreateMipMaps(chain, 4, 4, 1, kTexFormatAlpha8);
    EXPECT_EQ(chain[16], 100);
    EXPECT_EQ(chain[18], 200);
    EXPECT_EQ(chain[20], 150);

    // Two 1 x 1 slices of RHalf: 1.0 and 3.0 average to 2.0 as values (a byte
    // average of the halves would give something else entirely).
    uint16_t volume[3] = {FloatToHalfRounded(1.0f), FloatToHalfRounded(3.0f), 0};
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
    for (size_t i = 0; i < src.size(); i += 2)
    {
        src[i] = 0x00;
        src[i + 1] = 0xF8;
    }
    BlitImage(ImageReference(2, 2, 4, kTexFormatRGB565, dst.data()),
              ImageReference(4, 4, 8, kTexFormatRGB565, src.data()), 3);
    EXPECT_EQ(Word(dst.data()), 0xF800);

    uint8_t pad[3 * 2] = {1, 2, 0, 3, 0, 0};
    PadImageByEdge(ImageReference(3, 2, 3, kTexFormatAlpha8, pad), 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(pad, pad + 6), Pixels({1, 2, 2, 1, 2, 2}));

    ScopedLogCapture log;
    uint8_t pixel[4] = {};
    PackColor32(pixel, Color32(1, 2, 3, 4), kTexFormatDXT1);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8"));
    ColorRGBA out(9, 9, 9, 9);
    EXPECT_FALSE(UnpackColorRGBAf(pixel, kTexFormatR16, out));
    EXPECT_EQ(out.r, 9.0f) << "unpackers leave their output unwritten";
}

TEST(ImageOperations, DecompressedRectanglesAreAlwaysDefined)
{
    // EAC has no software decoder here: its pixels come out transparent
    // black, not whatever the allocator left.
    std::vector<uint8_t> eac(CalculateImageSize(8, 8, kTexFormatEAC_RG), 0xAB);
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
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x00, 0x00, 0x00};
    std::memcpy(dxt1.data() + 8, block, 8);
    Color32 px[2];
    ASSERT_TRUE(GetImagePixels32(dxt1.data(), 8, 4, kTexFormatDXT1, 5, 0, 1, 2, px));
    EXPECT_EQ(px[0], Color32(0, 0, 255, 255)) << "index 1 is colour 1 (blue)";
    EXPECT_EQ(px[1], Color32(255, 0, 0, 255)) << "index 0 is colour 0 (red)";

    // ETC1, individual colours: red on the left half, black on the right,
    // both raised by the first modifier (+2).
    const uint8_t etcBlock[8] = {0xF0, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    Color32 etc[4];
    ASSERT_TRUE(GetImagePixels32(etcBlock, 4, 4, kTexFormatETC_RGB4, 0, 1, 4, 1, etc));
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

TEST(PVRTC, DecodesBlockGridsOfEverySize)
{
    // Every block: modulation 0 (all colour A), colour A opaque white, B black.
    auto blocks = [](size_t count) {
        std::vector<uint8_t> data(count * 8);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t mod = 0, color = 0x0000FFFEu | 0x80008000u;
            std::memcpy(&data[i * 8], &mod, 4);
            std::memcpy(&data[i * 8 + 4], &color, 4);
        }
        return data;
    };
    for (int size : {8, 4, 1, 16})
    {
        const std::vector<uint8_t> data = blocks(CalculateImageSize(size, size, kTexFormatPVRTC_RGB4) / 8);
        const int padded = (size + 3) & ~3;
        std::vector<uint8_t> out(size_t(padded) * padded * 4, 0x11);
        ASSERT_TRUE(DecodePVRTC(kTexFormatPVRTC_RGB4, size, size, data.data(), padded, out.data())) << size;
        EXPECT_EQ(out[0], 255) << size;
        EXPECT_EQ(out[3], 255) << size;
    }
    std::vector<uint8_t> two = blocks(CalculateImageSize(16, 8, kTexFormatPVRTC_RGBA2) / 8);
    std::vector<uint8_t> out(16 * 8 * 4);
    EXPECT_TRUE(DecodePVRTC(kTexFormatPVRTC_RGBA2, 16, 8, two.data(), 16, out.data()));
    EXPECT_FALSE(DecodePVRTC(kTexFormatDXT1, 4, 4, two.data(), 4, out.data()));
}

TEST(SharedTextureData, FillExtractAndTheLevelChoice)
{
    SharedTextureData* data = SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatRGBA32,
                                                        CalculateMipMapsSize(4, 4, kTexFormatRGBA32), 1, 3, true);
    ASSERT_EQ(data->GetAllocatedSize(), 84u + 4u);
    for (size_t i = 0; i < data->GetAllocatedSize(); ++i)
        ASSERT_EQ(data->GetData()[i], 205) << i;
    ImageReference level2;
    ASSERT_TRUE(data->GetImageReference(level2, 0, 2));
    EXPECT_EQ(level2.GetWidth(), 1);
    EXPECT_EQ(level2.GetImageData(), data->GetData() + 80);
    std::memset(level2.GetImageData(), 42, 4);
    Image dest(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(data->ExtractImage(dest, false, 0));
    EXPECT_EQ(dest.GetImageData()[0], 42) << "the 1 x 1 level is chosen for a 1 x 1 destination";
    EXPECT_FALSE(data->ExtractImage(dest, false, 1)) << "no image 1";
    data->Release();

    SharedTextureData* dxt = SharedTextureData::Create(kMemTexture, 4, 4, kTexFormatDXT1, 8, 1, 1, true);
    EXPECT_FALSE(dxt->ExtractImage(dest, false, 0));
    ImageReference none;
    EXPECT_FALSE(dxt->GetImageReference(none, 0, 0));
    dxt->Release();

    SharedTextureData* pvr = SharedTextureData::Create(kMemTexture, 1, 1, kTexFormatPVRTC_RGB4,
                                                       CalculateImageSize(1, 1, kTexFormatPVRTC_RGB4), 1, 1, true);
    Image big(8, 8, kTexFormatRGBA32);
    EXPECT_TRUE(pvr->ExtractImage(big, true, 0)) << "PVRTC extracts at any size";
    pvr->Release();
}
