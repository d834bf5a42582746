// PNG and JPEG loading into textures, the placeholder, hostile headers and
// PNG encoding; plus the script-facing pixel access of Texture2D.
#include "Runtime/online/WWW.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/textures/TextureTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>

using namespace textures_test;
using velto::test::ScopedLogCapture;

namespace
{
// Makes PNG and JPEG files in memory with libpng and libjpeg, whole, cut short or with a rewritten
// size, and feeds them to the texture loader. A refused file is normally recognised by a false
// answer together with the placeholder picture. Encoder tests go the other way and decode their
// own output again. The later tests need no files: they read and write texels directly, and check
// readbacks through the arguments and pixels of the test device. The disabled test at the end
// writes the same generated files out as fuzzing seeds.
void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    // The io pointer is the vector given to png_set_write_fn, so that vector must outlive the
    // write calls.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// A PNG of the given colour type and depth; rows top first, pixel (x, y)
// has grey / red value x * 16 + y.
std::vector<uint8_t> MakePNG(int width, int height, int colorType, int depth)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette pixels use index (x + y) % 4, so the top left pixel is red and pixel (1, 2) has
    // entry 3, which is (9, 9, 9).
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    // Grey and palette images both have one sample a pixel.
    const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : (colorType == PNG_COLOR_TYPE_RGB ? 3 : 1);
    const int bytesPer = depth == 16 ? 2 : 1;
    std::vector<uint8_t> row(size_t(width) * channels * bytesPer);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                // The cast wraps values past 255. A 16 x 16 image just fits, since 15 * 16 + 15 =
                // 255.
                uint8_t v = colorType == PNG_COLOR_TYPE_PALETTE ? uint8_t((x + y) % 4) : uint8_t(x * 16 + y);
                // Channel 3 exists only in RGBA images, where alpha is a constant 200 that differs
                // from the 255 of an opaque pixel.
                if (c == 3)
                    v = 200;
                if (bytesPer == 2)
                {
                    // PNG stores 16-bit samples high byte first, so v with a zero low byte is v *
                    // 256, which reduces to v again at 8 bits.
                    row[(size_t(x) * channels + c) * 2] = v;
                    row[(size_t(x) * channels + c) * 2 + 1] = 0;
                }
                else
                    row[size_t(x) * channels + c] = v;
            }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Compresses the rows fill(y, row) writes, components bytes a pixel (1 grey,
// 3 RGB); quality 0 keeps the library's default.
template <class Fill>
std::vector<uint8_t> EncodeJPEG(int width, int height, int components, int quality, bool arithmetic, Fill fill)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg reports errors through cinfo.err even while creating the object, so it must be set
    // before jpeg_create_compress.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and enlarges it as needed. The caller owns it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The call also resets the
    // quality tables and the coding mode, so those are changed after it.
    jpeg_set_defaults(&cinfo);
    if (quality > 0)
        jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // next_scanline counts from the top of the picture and is advanced by
        // jpeg_write_scanlines, which also moves the loop on.
        fill(cinfo.next_scanline, row);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The buffer pointer and size are final only after jpeg_finish_compress.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // Destroying the compressor does not release the memory destination's buffer, hence the
    // separate free.
    free(buffer);
    return out;
}

// Red is 250 in the top half and 10 in the bottom half, so a flipped load is easy to see. The
// changing green values and quality 95 give the file a good amount of scan data to cut into.
std::vector<uint8_t> MakeJPEG(int width, int height)
{
    return EncodeJPEG(width, height, 3, 95, false, [&](uint32_t y, std::vector<uint8_t>& row) {
        for (int x = 0; x < width; ++x)
        {
            row[x * 3] = y < uint32_t(height / 2) ? 250 : 10;
            row[x * 3 + 1] = uint8_t((x * 37 + y * 11) & 63);
            row[x * 3 + 2] = 10;
        }
    });
}

// A PNG signature and IHDR claiming the size, with a valid CRC, then nothing.
std::vector<uint8_t> HugeHeader(uint32_t width, uint32_t height)
{
    // The 8 signature bytes are followed by the chunk length 13 and the type IHDR, so the type
    // begins at byte 12.
    std::vector<uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    // Bit depth 8 and colour type 6 (RGBA), then zero for compression, filter and interlace.
    for (uint8_t b : {8, 6, 0, 0, 0})
        out.push_back(b);
    // A chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from byte
    // 12.
    const uint32_t crc = uint32_t(crc32(0, out.data() + 12, 17));
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(crc >> s));
    return out;
}

// One colour all over, as small as deflate makes it: a grey image of 1-bit
// samples (every bit 1) or a palette image of one entry.
std::vector<uint8_t> MakeFlatPNG(int width, int height, int colorType, int depth, bool interlaced)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendBytes, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[1] = {{20, 140, 220}};
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 1);
    png_write_info(png, info);
    // Adam7 needs 7 passes and a plain image 1. libpng picks the pixels of a pass itself but must
    // be given the full set of rows in each one.
    const int passes = png_set_interlace_handling(png);
    // Samples are packed and the row is rounded up to whole bytes: 1024 samples of 1 bit take 128
    // bytes. A palette row is index 0, the one entry there is; a grey row has its bits set, which
    // is white.
    std::vector<uint8_t> row((size_t(width) * depth + 7) / 8, colorType == PNG_COLOR_TYPE_PALETTE ? 0 : 0xFF);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A flat grey JPEG; arithmetic coding makes it tiny.
std::vector<uint8_t> MakeFlatJPEG(int width, int height, bool arithmetic)
{
    // Grey 128 is the zero level of JPEG's transform, so the blocks have no coefficients to store
    // and the file is mostly headers.
    return EncodeJPEG(width, height, 1, 0, arithmetic,
                      [](uint32_t, std::vector<uint8_t>& row) { std::fill(row.begin(), row.end(), uint8_t(128)); });
}

// The PNG with its IHDR claiming another size (and a CRC to match).
std::vector<uint8_t> WithPNGSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    // Works on the by-value copy, so the caller's file is unchanged. Width is at bytes 16 to 19
    // and height at 20 to 23, high byte first. The checksum follows the 13 data bytes, at 16 + 13
    // = 29, and must be recomputed or the file would fail for a bad checksum instead of its size.
    for (int i = 0; i < 4; ++i)
    {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

// The JPEG with its frame header claiming another size.
std::vector<uint8_t> WithJPEGSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // Begins after the 2-byte start marker and looks for a baseline (C0) or arithmetic-coded (C9)
    // frame header. The bound keeps jpeg[i + 8], the last byte written, inside the file.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC9))
        {
            // After the marker come 2 length bytes and 1 precision byte, so the height begins at i
            // + 5. JPEG puts height before width.
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    // The file goes back unchanged, but the failure is recorded, so the test cannot pass on an
    // unpatched file.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Reads one texel of mip level 0, with row 0 at the bottom. A failed read is recorded without
// ending the test, since this function has to return a value.
Color32 Texel(Texture2D& t, int x, int y)
{
    Color32 c;
    EXPECT_TRUE(t.GetPixelsColor32(x, y, 1, 1, 0, &c));
    return c;
}

// Width and format are compared first, so the memcmp of 8 * 8 * 3 = 192 bytes runs only for an 8
// wide RGB24 texture.
bool IsPlaceholder(Texture2D& t)
{
    return t.GetDataWidth() == 8 && t.GetTextureFormat() == kTexFormatRGB24 &&
           std::memcmp(t.GetPixelData()->GetData(), GetPlaceholderImageBytes(), 192) == 0;
}
} // namespace

// Gives a test a 2 x 2 ARGB32 texture to load into. That size differs from the pictures loaded and
// from the 8 wide placeholder, so an untouched texture can be told from a replaced one.
class DecoderTest : public TexturesTest
{
protected:
    // Owned by the fixture: made in SetUp once the base is ready, and destroyed in TearDown before
    // the base is taken down.
    Texture2D* texture = nullptr;
    void SetUp() override
    {
        TexturesTest::SetUp();
        texture = CreateTexture2DObject(kMemTexture);
        texture->InitTexture(2, 2, kTexFormatARGB32);
    }
    void TearDown() override
    {
        DestroySingleObject(texture);
        TexturesTest::TearDown();
    }
};

TEST_F(DecoderTest, PNGLoadsBottomRowFirstInEveryColourType)
{
    struct Case
    {
        int colorType, depth;
        // Expected colour of the file's first pixel. Its grey or red value is 0, and only the RGBA
        // case has an alpha other than 255.
        Color32 topLeft;
    };
    const Case cases[] = {
        {PNG_COLOR_TYPE_RGBA, 8, Color32(0, 0, 0, 200)},
        {PNG_COLOR_TYPE_RGB, 8, Color32(0, 0, 0, 255)},
        {PNG_COLOR_TYPE_GRAY, 16, Color32(0, 0, 0, 255)},
        {PNG_COLOR_TYPE_PALETTE, 8, Color32(255, 0, 0, 255)},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> png = MakePNG(5, 3, c.colorType, c.depth);
        ASSERT_TRUE(texture->LoadImage(png.data(), png.size())) << c.colorType;
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        EXPECT_EQ(texture->GetDataWidth(), 5);
        // The image is 3 rows high, so file row 0 becomes texture row 2.
        EXPECT_EQ(Texel(*texture, 0, 2), c.topLeft) << "the file's first row is the texture's last" << c.colorType;
        if (c.colorType != PNG_COLOR_TYPE_PALETTE)
        {
            // Texture row 0 is file row 2, so pixel 1 has the value 1 * 16 + 2 = 18. Palette
            // images hold indices instead and are left out.
            EXPECT_EQ(Texel(*texture, 1, 0).r, 16 + 2) << c.colorType;
        }
    }
    EXPECT_FALSE(device.uploads.empty()) << "loads upload";
}

TEST_F(DecoderTest, UndecodableDataGivesThePlaceholderAndAnswersFalse)
{
    const std::vector<uint8_t> png = MakePNG(4, 4, PNG_COLOR_TYPE_RGB, 8);
    // The first byte chooses the decoder: 255 is how a JPEG begins, so these bytes are tried as a
    // JPEG and not as a PNG afterwards.
    const uint8_t notJpeg[] = {255, 1, 2, 3, 4};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"255 but not a JPEG (no PNG retry)", std::vector<uint8_t>(notJpeg, notJpeg + 5)},
        {"empty", {}},
        {"PNG shorter than its header", std::vector<uint8_t>(png.begin(), png.begin() + 20)},
        {"another first byte", {1, 2, 3}},
        {"a header of 20000 x 20000", HugeHeader(20000, 20000)},
        {"a header of 16384 x 16384 with no data", HugeHeader(16384, 16384)},
    };
    for (const Case& c : cases)
    {
        // Starts again from a 2 x 2 texture, so the placeholder left by the case before cannot
        // satisfy this one.
        texture->InitTexture(2, 2, kTexFormatARGB32);
        // An empty vector's data() need not be null, so null is passed explicitly to cover that
        // input.
        EXPECT_FALSE(texture->LoadImage(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(IsPlaceholder(*texture)) << c.what;
    }
    EXPECT_FALSE(IsDecodableImageSize(0, 64));
    EXPECT_TRUE(IsDecodableImageSize(16385, 1)) << "the texture's own limits refuse it, and name it";
    // Deflate expands by at most about 1032 to 1, so 1000 bytes give about 1 MB, while 4096 x 4096
    // pixels need 2 MB even at 1 bit each. The 100000 bytes of the next check could give about 103
    // MB, so that claim is possible.
    EXPECT_TRUE(ClaimsMorePixelsThanItsDataHolds(4096, 4096, 1000)) << "1000 bytes cannot hold 16 M pixels";
    EXPECT_FALSE(ClaimsMorePixelsThanItsDataHolds(4096, 4096, 100000));
}

TEST_F(DecoderTest, ADownloadedImageBecomesANewTextureEachTime)
{
    const WWWTextureHooks* hooks = Service<const WWWTextureHooks>::Get();
    // A missing service and a missing function both end as a null make, so the one ASSERT below
    // covers both.
    auto make = hooks != nullptr ? hooks->createTexture : nullptr;
    ASSERT_NE(make, nullptr) << "the textures subsystem makes the textures of downloads";
    const std::vector<uint8_t> png = MakePNG(5, 3, PNG_COLOR_TYPE_RGBA, 8);
    auto* first = dynamic_cast<Texture2D*>(make(png.data(), png.size(), false, true));
    auto* second = dynamic_cast<Texture2D*>(make(png.data(), png.size(), false, true));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetDataWidth(), 5);
    EXPECT_EQ(first->GetDataHeight(), 3);
    EXPECT_EQ(Texel(*first, 0, 2), Color32(0, 0, 0, 200));
    EXPECT_TRUE(first->IsReadable());
    // The third argument is what differs from the calls above, and it makes the texture
    // unreadable.
    auto* unreadable = dynamic_cast<Texture2D*>(make(png.data(), png.size(), true, true));
    ASSERT_NE(unreadable, nullptr);
    EXPECT_FALSE(unreadable->IsReadable());
    const uint8_t junk[] = {1, 2, 3};
    // Undecodable bytes still give a texture object, holding the placeholder, instead of null.
    auto* placeholder = dynamic_cast<Texture2D*>(make(junk, sizeof junk, false, true));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(IsPlaceholder(*placeholder));
    // The hook makes a new object on each call and the fixture knows nothing of them, so the test
    // destroys them itself.
    for (Texture2D* t : {first, second, unreadable, placeholder})
        DestroySingleObject(t);
}

// A size check must not be stricter than the compression allows. A 1024 x 1024 image of 1-bit
// samples is 131072 bytes, which at 1032 to 1 could shrink to about 127 bytes.
TEST_F(DecoderTest, WellCompressedImagesLoadHoweverSmallTheirFiles)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Color32 colour;
    };
    const Case cases[] = {
        {"flat 1-bit grey PNG", MakeFlatPNG(1024, 1024, PNG_COLOR_TYPE_GRAY, 1, false), Color32(255, 255, 255, 255)},
        {"flat interlaced 1-bit grey PNG", MakeFlatPNG(1024, 1024, PNG_COLOR_TYPE_GRAY, 1, true),
         Color32(255, 255, 255, 255)},
        {"flat palette PNG", MakeFlatPNG(1024, 1024, PNG_COLOR_TYPE_PALETTE, 8, false), Color32(20, 140, 220, 255)},
        {"flat arithmetic-coded JPEG", MakeFlatJPEG(1024, 1024, true), Color32(128, 128, 128, 255)},
    };
    for (const Case& c : cases)
    {
        // Smaller than 3 bytes a pixel over 1032: what was refused before.
        ASSERT_LT(c.bytes.size(), 1200u) << c.what;
        texture->InitTexture(2, 2, kTexFormatARGB32);
        ASSERT_TRUE(texture->LoadImage(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(texture->GetDataWidth(), 1024) << c.what;
        EXPECT_EQ(texture->GetDataHeight(), 1024) << c.what;
        // Two opposite corners and one inner texel are enough for a flat picture, and they show
        // that the rows were filled to both ends. The tolerance of 2 leaves room for JPEG
        // rounding.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1023, 1023}, std::pair{517, 3}})
        {
            const Color32 t = Texel(*texture, x, y);
            EXPECT_NEAR(t.r, c.colour.r, 2) << c.what;
            EXPECT_NEAR(t.g, c.colour.g, 2) << c.what;
            EXPECT_NEAR(t.b, c.colour.b, 2) << c.what;
        }
    }
}

TEST_F(DecoderTest, HeadersClaimingMoreThanTheirDataAreRefusedOrNamed)
{
    const std::vector<uint8_t> png = MakeFlatPNG(1024, 1024, PNG_COLOR_TYPE_GRAY, 1, false);
    const std::vector<uint8_t> jpeg = MakeFlatJPEG(16, 16, false);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // These sizes are within the texture's limits, so the refusal has to come from comparing the
    // claim with the data. That is why the log must not contain the out of range message.
    const Case lying[] = {
        {"a flat PNG cut in half", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"a 16 x 16 PNG claiming 16384 x 16384",
         WithPNGSize(MakeFlatPNG(16, 16, PNG_COLOR_TYPE_GRAY, 8, false), 16384, 16384)},
        {"a 16 x 16 JPEG claiming 16000 x 16000", WithJPEGSize(jpeg, 16000, 16000)},
    };
    for (const Case& c : lying)
    {
        // A new capture for each case keeps one case's messages out of the next one's check.
        ScopedLogCapture log;
        texture->InitTexture(2, 2, kTexFormatARGB32);
        EXPECT_FALSE(texture->LoadImage(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_TRUE(IsPlaceholder(*texture)) << c.what;
        EXPECT_FALSE(log.Contains("out of range")) << c.what;
    }
    // Past the texture's limits: its own check refuses the size and says so.
    for (const std::vector<uint8_t>& bytes :
         {WithPNGSize(MakeFlatPNG(16, 16, PNG_COLOR_TYPE_GRAY, 8, false), 20000, 4), WithJPEGSize(jpeg, 16385, 8)})
    {
        ScopedLogCapture log;
        EXPECT_FALSE(texture->LoadImage(bytes.data(), bytes.size()));
        EXPECT_TRUE(IsPlaceholder(*texture));
        // Counting, rather than searching, also shows that the message is not logged twice for one
        // load.
        EXPECT_EQ(log.Count("Texture has out of range width / height"), 1u) << bytes.size();
    }
}

TEST_F(DecoderTest, JPEGLoadsAndACutFileStillFinishes)
{
    const std::vector<uint8_t> jpeg = MakeJPEG(128, 128);
    ASSERT_TRUE(texture->LoadImage(jpeg.data(), jpeg.size()));
    // A JPEG has no alpha and loads as RGB24, whereas a PNG loads as ARGB32 even without alpha.
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    // Texture row 127 is file row 0 with red near 250, and texture row 0 is file row 127 with red
    // near 10. The wide bounds allow for lossy coding.
    EXPECT_GT(Texel(*texture, 0, 127).r, 200) << "the red top half is the texture's upper rows";
    EXPECT_LT(Texel(*texture, 0, 0).r, 60);

    // Two thirds of the file keeps the headers and ends inside the scan data. The load still
    // succeeds at full size, unlike a PNG cut in half, which gives the placeholder.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
    EXPECT_TRUE(texture->LoadImage(cut.data(), cut.size()));
    EXPECT_EQ(texture->GetDataWidth(), 128);
}

TEST_F(DecoderTest, MakingNonReadableUploadsOnceAndDropsThePixels)
{
    const std::vector<uint8_t> png = MakePNG(8, 8, PNG_COLOR_TYPE_RGBA, 8);
    // Forgets uploads recorded so far, so the count below belongs to this load alone.
    device.uploads.clear();
    // The third argument asks for compression and the fourth makes the texture non-readable once
    // it is loaded.
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), false, true));
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_FALSE(texture->IsReadable());
    // The pixels in main memory are gone, so from here on the uploaded copy is the one that
    // remains.
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_TRUE(texture->KeepsGPUCopy());
}

TEST_F(DecoderTest, CompressionWithoutACompressorKeepsThePreviousTexture)
{
    // S3TC is reported as present, so the failure below is not due to the device lacking DXT5.
    GetTextureCaps().hasS3TC = true;
    texture->InitTexture(2, 2, kTexFormatDXT5);
    const std::vector<uint8_t> png = MakePNG(4, 4, PNG_COLOR_TYPE_RGB, 8);
    // The image itself is valid; compressing it is what fails. In that case the old 2 x 2 texture
    // stays, where an undecodable file would have put the placeholder in its place.
    EXPECT_FALSE(texture->LoadImage(png.data(), png.size(), true));
    EXPECT_EQ(texture->GetDataWidth(), 2) << "no empty 4 x 4 DXT5 storage";
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatDXT5);
}

TEST_F(DecoderTest, EncodedPNGDecodesBackToTheSamePixels)
{
    Image rgba(3, 2, kTexFormatRGBA32);
    // The 24 bytes run from 0 to 161 without wrapping, so each is different and a swapped channel
    // or row would show.
    for (int i = 0; i < 3 * 2 * 4; ++i)
        rgba.GetImageData()[i] = uint8_t(i * 7);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeImageToPNG(rgba, bytes));
    texture->InitTexture(1, 1, kTexFormatARGB32);
    ASSERT_TRUE(texture->LoadImage(bytes.data(), bytes.size()));
    // Texel (2, 1) begins at byte (1 * 3 + 2) * 4 = 20. Loading turns the rows over, so an equal
    // row number means the encoder writes the image's last row first.
    EXPECT_EQ(Texel(*texture, 2, 1), Color32(rgba.GetImageData()[20], rgba.GetImageData()[21],
                                              rgba.GetImageData()[22], rgba.GetImageData()[23]));

    struct Case
    {
        int format;
        uint8_t colorType;
    };
    // Alpha8 must be written as RGBA (type 6) to keep its alpha, and RGB565, which has none, as
    // RGB (type 2).
    for (const Case& c : {Case{kTexFormatAlpha8, 6}, Case{kTexFormatRGB565, 2}})
    {
        Image image(4, 4, c.format);
        std::memset(image.GetImageData(), 0x80, size_t(image.GetRowBytes()) * 4);
        ASSERT_TRUE(EncodeImageToPNG(image, bytes));
        // Signature, length and type take 16 bytes, width and height 8 more, and bit depth is byte
        // 24, so the colour type is byte 25.
        EXPECT_EQ(bytes[25], c.colorType) << "IHDR colour type of format " << c.format;
    }
    // An image without pixels is refused rather than written as an empty file.
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), bytes));
}

// An opaque frame's RGBA rows come out as an RGB PNG with every chunk's
// checksum right (the data chunks split at 1 MB: noise does not compress),
// and decode to the same colours whichever row order and row pitch it had.
TEST_F(DecoderTest, OpaquePNGIsWholeAndDecodesToTheSameColours)
{
    struct Case
    {
        // Padding is the count of unused bytes after a row's pixels, which the encoder has to step
        // over.
        int width, height, padding;
        bool topRowFirst;
    };
    // The 700 x 600 case has 600 * (1 + 2100) = 1260600 bytes of filtered rows. That is more than
    // 1 MB, so it needs a second data chunk; the 5 x 3 cases have 48 bytes.
    for (const Case& c : {Case{5, 3, 0, true}, Case{5, 3, 8, false}, Case{700, 600, 4, false}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.topRowFirst ? " top" : " bottom"));
        const int pitch = c.width * 4 + c.padding;
        std::vector<uint8_t> rgba(size_t(pitch) * c.height);
        uint32_t noise = 12345;
        // The top 8 bits of the generator are used because its low bits repeat after short
        // periods. The noise also fills the alpha and padding bytes, so either of them leaking
        // into the picture would be noticed.
        for (uint8_t& b : rgba)
            b = uint8_t((noise = noise * 1664525u + 1013904223u) >> 24);
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodeOpaquePNG(rgba.data(), c.width, c.height, pitch, c.topRowFirst, &png,
                                    [](void* sink, const uint8_t* bytes, size_t count) {
                                        // The sink is the &png passed above, and the encoder may
                                        // call this several times, so the bytes are appended.
                                        auto* out = static_cast<std::vector<uint8_t>*>(sink);
                                        out->insert(out->end(), bytes, bytes + count);
                                    }));
        std::string types;
        // Walks the chunks after the 8 signature bytes. A chunk is 4 length, 4 type, size data and
        // 4 checksum bytes, so it takes 12 + size.
        for (size_t at = 8; at + 12 <= png.size();)
        {
            const uint32_t size = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                                  png[at + 3];
            // Fatal, because a wrong length would make the reads below run past the end of the
            // file.
            ASSERT_LE(at + 12 + size, png.size());
            const uint8_t* end = &png[at + 8 + size];
            const uint32_t stored = uint32_t(end[0]) << 24 | uint32_t(end[1]) << 16 | uint32_t(end[2]) << 8 | end[3];
            const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
            // The checksum is taken over type and data, hence 4 + size bytes from the type on.
            EXPECT_EQ(stored, uint32_t(crc32(0, &png[at + 4], 4 + size))) << type << " checksum";
            types += (types.empty() ? "" : " ") + type;
            at += 12 + size;
        }
        EXPECT_EQ(types, c.width == 700 ? "IHDR IDAT IDAT IEND" : "IHDR IDAT IEND");
        EXPECT_EQ(png[25], 2) << "RGB";

        PngDecoder decoder;
        decoder.SetInputFromMemory(png.data(), png.size());
        ASSERT_FALSE(decoder.IsFailed());
        ASSERT_EQ(decoder.GetWidth(), uint32_t(c.width));
        ASSERT_EQ(decoder.GetHeight(), uint32_t(c.height));
        std::vector<uint8_t> decoded(size_t(c.width) * c.height * 4);
        decoder.Decode(decoded.data(), c.width * 4, false, kTexFormatRGBA32);
        ASSERT_FALSE(decoder.IsFailed());
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Decoded rows are top first. For a bottom-first source the row is mirrored: with
                // 3 rows, decoded row 0 is compared with source row 2.
                const uint8_t* in = &rgba[size_t(pitch) * (c.topRowFirst ? y : c.height - 1 - y) + size_t(x) * 4];
                const uint8_t* out = &decoded[(size_t(y) * c.width + x) * 4];
                // Only the three colour bytes must match, since the source alpha is noise and the
                // decoded alpha must be 255. Differences are counted so that a broken 700 x 600
                // picture gives one failure and not up to 420000.
                wrong += std::memcmp(in, out, 3) != 0 || out[3] != 255 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    std::vector<uint8_t> unused;
    EXPECT_FALSE(EncodeOpaquePNG(nullptr, 4, 4, 16, true, &unused, nullptr));
}

// Adds nothing to the base, so these tests make and destroy their own textures.
class PixelAccessTest : public TexturesTest
{
};

TEST_F(PixelAccessTest, ReadabilityAndUndefinedImages)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->SetName("Crate");
    {
        ScopedLogCapture log;
        EXPECT_FALSE(t->CheckReadable());
        EXPECT_TRUE(log.Contains("Texture 'Crate' has no data"));
        t->SetIsReadable(false);
        // The texture still has no data here, yet the message is about readability, so that check
        // comes first.
        EXPECT_FALSE(t->CheckReadable());
        EXPECT_TRUE(log.Contains("Texture 'Crate' is not readable"));
    }
    // Readability is switched back on, as the pixel calls below are meant to reach their own
    // checks.
    t->SetIsReadable(true);
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32));
    {
        ScopedLogCapture log;
        // Image 1 does not exist in a texture with one image, whose valid range is 0 - 0. The call
        // logs this and returns white.
        const ColorRGBA c = t->GetPixelBilinear(1, 0.5f, 0.5f);
        EXPECT_TRUE(log.Contains("GetPixelBilinear called on an undefined image (valid values are 0 - 0"));
        EXPECT_EQ(c, ColorRGBA(1, 1, 1, 1));
    }
    ColorRGBA none;
    // The block is 0 wide and 5 high. The height is past the texture's 4 rows, but with no pixels
    // to copy that is not an error.
    EXPECT_TRUE(t->GetPixels(0, 0, 0, 5, 0, &none)) << "an empty block succeeds before any check";
    {
        ScopedLogCapture log;
        ColorRGBA block[4];
        // The block begins inside the texture but ends at 3 + 2 = 5, past the 4 columns.
        EXPECT_FALSE(t->GetPixels(3, 3, 2, 2, 0, block));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (3 + 2 > 4)"));
        EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 1, block));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatDXT5));
    {
        ScopedLogCapture log;
        // Single texels cannot be written into DXT5's compressed blocks, so the call logs the
        // formats it accepts.
        t->SetPixel(0, 1, 1, ColorRGBA(1, 0, 0, 1));
        EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8"));
    }
    DestroySingleObject(t);
}

TEST_F(PixelAccessTest, GetPixels32SizesCompressedLevelsByTheirMinimum)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatPVRTC_RGBA2));
    // Room for 16 x 16 colours, the size the message below demands, although the texture is only 4
    // x 4.
    std::vector<Color32> out(256);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(t->GetPixels32(0, out.data(), 16));
        EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (16), must be at least 16 x 16"));
    }
    EXPECT_TRUE(t->GetPixels32(0, out.data(), 256));
    ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGB24));
    std::vector<Color32> colors(4, Color32(1, 2, 3, 4));
    // A 2 x 2 level needs 4 colours, so 3 are refused instead of filling part of it.
    EXPECT_FALSE(t->SetPixels32(0, colors.data(), 3));
    EXPECT_TRUE(t->SetPixels32(0, colors.data(), 4));
    ASSERT_TRUE(t->GetPixels32(0, out.data(), 4));
    // RGB24 has nowhere to keep the alpha 4 that was written, so it reads back as 255.
    EXPECT_EQ(out[3], Color32(1, 2, 3, 255));
    DestroySingleObject(t);
}

TEST_F(PixelAccessTest, ReadPixelsClipsAndRefusesFormats)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    ASSERT_TRUE(t->InitTexture(256, 4, kTexFormatARGB32));
    device.SetInsideFrame(true);
    struct Case
    {
        // Source column, width and destination column of the request, followed by the source
        // column and width that should reach the device.
        int sx, w, dx;
        int readX, readWidth;
    };
    // The first case loses the 5 columns left of the target: -5 and 20 become 0 and 15. The second
    // would end at 250 + 20 = 270 in a 256 wide texture, so 256 - 250 = 6 columns remain.
    for (const Case& c : {Case{-5, 20, 0, 0, 15}, Case{0, 20, 250, 0, 6}})
    {
        device.ClearCalls();
        t->ReadPixels(0, c.sx, 0, c.w, 1, c.dx, 0, false, false);
        EXPECT_EQ(device.LastArgs("ReadbackImage"),
                  std::to_string(c.readX) + " 0 " + std::to_string(c.readWidth) + " 1");
    }
    // Pixel (x, y) of the target reads as (x, y, 7); ARGB32 stores A first.
    const uint8_t* texel = t->GetPixelData()->GetData() + 251 * 4;
    // The second case copies to column 250 onwards, so column 251 holds source x = 1. With alpha
    // at byte 0, red is byte 1 and blue byte 3.
    EXPECT_EQ(texel[1], 1) << "column 251 holds source column 1";
    EXPECT_EQ(texel[3], 7);
    {
        ScopedLogCapture log;
        // Column 256 is one past the last, so nothing is left after clipping and the call reports
        // it.
        t->ReadPixels(0, 0, 0, 4, 1, 256, 0, false, false);
        EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
        t->ReadPixels(0, 0, 0, -1, 1, 0, 0, false, false);
        EXPECT_TRUE(log.Contains("Negative read pixels rectangle width|height"));
    }
    // RGB565 is a valid texture format but not one that ReadPixels can write to.
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGB565));
    ScopedLogCapture log;
    t->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Unsupported texture format for ReadPixels"));
    DestroySingleObject(t);
}

TEST_F(PixelAccessTest, ReadPixelsFlipsTheRectangle)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGB24));
    device.SetInsideFrame(true);
    t->ReadPixels(0, 0, 0, 2, 2, 0, 0, true, false);
    // Byte 1 is the green of the first texel, which holds the source's y. Without the flip it
    // would be 0.
    EXPECT_EQ(t->GetPixelData()->GetData()[1], 1) << "row 0 now holds source row 1";
    DestroySingleObject(t);
}

namespace
{
// Replaces an existing seed of that name. fopen does not create folders, so the corpus folder must
// already exist; otherwise the failure is recorded and this function returns, while the caller
// goes on.
void SaveSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen((std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/" + folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
} // namespace

// Writes the seed corpora of fuzz/texture_image_load and fuzz/texture_pvrtc.
// Run on demand: --gtest_also_run_disabled_tests.
TEST(TextureFuzzSeeds, DISABLED_WriteImageSeeds)
{
    SaveSeed("texture_image_load", "png_rgba", MakePNG(9, 5, PNG_COLOR_TYPE_RGBA, 8));
    SaveSeed("texture_image_load", "png_palette", MakePNG(4, 4, PNG_COLOR_TYPE_PALETTE, 8));
    SaveSeed("texture_image_load", "png_gray16", MakePNG(3, 7, PNG_COLOR_TYPE_GRAY, 16));
    const std::vector<uint8_t> png = MakePNG(16, 16, PNG_COLOR_TYPE_RGB, 8);
    SaveSeed("texture_image_load", "png_truncated", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    SaveSeed("texture_image_load", "png_huge_header", HugeHeader(16384, 16384));
    // 0x7FFFFFFF is the largest dimension the PNG format allows, so the header is valid in form
    // but far past what a texture can be.
    SaveSeed("texture_image_load", "png_too_large_header", HugeHeader(0x7FFFFFFF, 3));
    const std::vector<uint8_t> jpeg = MakeJPEG(32, 24);
    SaveSeed("texture_image_load", "jpeg", jpeg);
    SaveSeed("texture_image_load", "jpeg_truncated", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    SaveSeed("texture_image_load", "not_jpeg", {255, 0, 1, 2});
    SaveSeed("texture_image_load", "empty", {});
    for (int format = 0; format < 4; ++format)
        for (int size : {0, 3, 7, 63})
        {
            // Three leading bytes, then 64 data bytes, make a seed of 67 bytes. The third byte
            // varies with the second but stays under 64: size 7 gives 35, and size 63 gives 315 %
            // 64 = 59.
            std::vector<uint8_t> seed = {uint8_t(format), uint8_t(size), uint8_t(size * 5 % 64)};
            for (int i = 0; i < 64; ++i)
                seed.push_back(uint8_t(i * 37 + size));
            SaveSeed("texture_pvrtc", "pvrtc_" + std::to_string(format) + "_" + std::to_string(size), seed);
        }
}
