// The software block decoders: known blocks by hand, then random blocks
// against the driver's own decoding of every format the driver takes.
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/gles/DecodersGLES.h"
#include "Runtime/gfx/gles/FormatsGLES.h"
#include "tests/gfx/gles/MesaDeviceFixture.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// Checks the software block decoders in two ways. Hand-made blocks with worked-out colours pin
// down the bit layout, the pixel order and the mode switches, also for formats the driver may
// lack. Then random blocks go through both the decoder and the driver, which draws the compressed
// texture into an RGBA8 target and reads it back, and the two results are compared byte by byte.
// The last test follows the fallback path, where an upload in an unsupported format ends up as
// decoded pixels in the texture.
struct KnownBlock
{
    const char* name;
    int format;
    std::vector<uint8_t> block;
    // Row-major within the 4x4 block, so 3 is the end of the top row and 4 begins the second.
    int pixel;                   // which pixel to check
    std::array<uint8_t, 4> rgba; // its value
};

TEST(BlockDecoders, KnownBlocksDecodeToTheirColours)
{
    // For DXT1 the order of the end points picks the mode. 0xF800 (red) before 0x001F (blue) is
    // the larger first, giving four colours: index 2 is (2 * red + blue) / 3 = (170, 0, 85).
    // Swapped, there are three colours: index 2 is the midpoint (127, 0, 127) and index 3 is
    // transparent black. DXT5 alpha works alike: 255 before 0 gives eight steps, so index 2 is 6 *
    // 255 / 7 = 218.
    const KnownBlock cases[] = {
        // DXT1: red and blue end points.
        {"dxt1 first end point", kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00}, 5, {255, 0, 0, 255}},
        {"dxt1 second end point",
         kTexFormatDXT1,
         {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55},
         9,
         {0, 0, 255, 255}},
        {"dxt1 two-thirds", kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}, 0, {170, 0, 85, 255}},
        {"dxt1 punch-through", kTexFormatDXT1, {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}, 15, {0, 0, 0, 0}},
        {"dxt1 three-colour midpoint",
         kTexFormatDXT1,
         {0x1F, 0x00, 0x00, 0xF8, 0xAA, 0xAA, 0xAA, 0xAA},
         3,
         {127, 0, 127, 255}},
        // Index of pixel 1 only (bits 2-3) selects the second end point.
        {"dxt1 pixel order", kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x00, 0x00, 0x00}, 1, {0, 0, 255, 255}},
        // DXT3: alpha nibble 0x8 of pixel 1 (high nibble of byte 0).
        {"dxt3 explicit alpha",
         kTexFormatDXT3,
         {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         1,
         {0, 255, 0, 136}},
        // DXT5: alpha 255..0 in eight steps, index 2 for every pixel.
        {"dxt5 interpolated alpha",
         kTexFormatDXT5,
         {0xFF, 0x00, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         7,
         {255, 255, 255, 218}},
        {"dxt5 six-step alpha with 255",
         kTexFormatDXT5,
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         4,
         {255, 255, 255, 255}},
        // ETC1 individual mode: base 0x8 (136), table 0, index 0 (+2).
        {"etc1 individual", kTexFormatETC_RGB4, {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0}, 6, {138, 138, 138, 255}},
        // Same with every pixel's index 3 (-8).
        {"etc1 large negative",
         kTexFormatETC_RGB4,
         {0x88, 0x88, 0x88, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         6,
         {128, 128, 128, 255}},
        // Differential: base 16 (132), delta +1 for the right half (17: 140);
        // table 7 on the left, 0 on the right.
        {"etc1 differential right half",
         kTexFormatETC_RGB4,
         {0x81, 0x81, 0x81, 0xE2, 0, 0, 0, 0},
         3,
         {142, 142, 142, 255}},
        {"etc1 differential left half",
         kTexFormatETC_RGB4,
         {0x81, 0x81, 0x81, 0xE2, 0, 0, 0, 0},
         0,
         {179, 179, 179, 255}},
        // ATC: method 0, white and black; index 1 is 5/8 of the way.
        {"atc first interpolant",
         kTexFormatATC_RGB4,
         {0xFF, 0x7F, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55},
         0,
         {159, 159, 159, 255}},
        // ATC method 1: index 0 is black whatever the end points.
        {"atc black", kTexFormatATC_RGB4, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, 0, {0, 0, 0, 255}},
        // Signed EAC: base 127, multiplier 0, modifier -3: 1013 of -1023..1023.
        {"signed eac", kTexFormatEAC_R_SIGNED, {0x7F, 0x00, 0, 0, 0, 0, 0, 0}, 0, {253, 0, 0, 255}},
        {"atc colour minus a quarter",
         kTexFormatATC_RGB4,
         {0xFF, 0xFF, 0x00, 0x84, 0x55, 0x55, 0x55, 0x55},
         0,
         {222, 223, 255, 255}},
    };
    for (const KnownBlock& c : cases)
    {
        // One block decodes to 16 RGBA pixels of 4 bytes, 64 in all. The array starts
        // uninitialised, so a refused format has to stop the test here before the bytes are
        // compared.
        uint8_t out[64];
        ASSERT_TRUE(DecodeBlockGLES(c.format, c.block.data(), out)) << c.name;
        const uint8_t* p = out + c.pixel * 4;
        EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.rgba) << c.name;
    }
}

TEST(BlockDecoders, SmallLevelsAreCutFromTheirBlockAndOtherFormatsRefused)
{
    // A 2x1 level: the top-left two pixels of the block.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x00, 0x00, 0x00};
    // Exactly two pixels long: a decoder that wrote the whole 4x4 block for this small level would
    // run past the end.
    uint8_t out[8];
    // The pitch argument is in pixels, here 2, the width of the level itself.
    ASSERT_TRUE(DecodeBlockCompressedGLES(kTexFormatDXT1, 2, 1, block, 2, out));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[6], 255); // pixel 1 blue
    EXPECT_EQ(out[4], 0);
    EXPECT_FALSE(DecodeBlockCompressedGLES(kTexFormatPVRTC_RGB4, 4, 4, block, 4, out));
    EXPECT_FALSE(DecodeBlockCompressedGLES(kTexFormatRGBA32, 4, 4, block, 4, out));
    // Zero bytes per block is the answer for a format the decoders do not handle, so callers must
    // check it before sizing a buffer from it.
    EXPECT_EQ(BlockBytesGLES(kTexFormatASTC_RGB_4x4), 0);
}

// The driver decodes the same random blocks: texelFetch into an RGBA8 target.
class DecodersAgainstTheDriver : public velto::test::MesaDeviceTest
{
protected:
    // Uploads the blocks as a compressed texture, draws it pixel for pixel into an RGBA8 texture
    // of the same size and reads that back. The detour is needed because ES cannot read a
    // compressed texture directly. The rows come back in the order of the blocks, so the result
    // lines up with the decoder's output.
    std::vector<uint8_t> DriverDecode(uint32_t glFormat, const std::vector<uint8_t>& data, int w, int h)
    {
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        GLuint source = 0, target = 0, fb = 0;
        gl.glGenTextures(1, &source);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, source);
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, w, h, 0, static_cast<GLsizei>(data.size()), data.data());
        // The default minification filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and the fetch would not return its texels.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glGenTextures(1, &target);
        gl.glBindTexture(GL_TEXTURE_2D, target);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.glGenFramebuffers(1, &fb);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Creating the target left it bound to unit 0. The source has to return there, because the
        // shader's sampler is not assigned and so reads unit 0.
        gl.glBindTexture(GL_TEXTURE_2D, source);
        gl.glUseProgram(Program());
        // State left by the device would alter or discard the drawn pixels, so blending, tests,
        // culling, colour mask and viewport are set outright.
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glViewport(0, 0, w, h);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        gl.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fb);
        gl.glDeleteTextures(1, &source);
        gl.glDeleteTextures(1, &target);
        gl.glUseProgram(0);
        // The calls above bypassed the device, so its shadow of the GL state no longer matches and
        // must be discarded.
        device->InvalidateState();
        return pixels;
    }
    // Builds the program on first use and keeps it for the later formats; TearDown deletes it.
    GLuint Program()
    {
        if (program != 0)
            return program;
        CallLayerGLES& gl = device->GetCallLayer();
        // Makes a triangle from the vertex number alone, so no buffers are needed: vertices 0, 1
        // and 2 land on (-1, -1), (3, -1) and (-1, 3), which covers the whole viewport.
        uint32_t vs = gl.CreateShader(
            kGLStageVertex, "#version 300 es\nvoid main() { vec2 p = vec2(float((gl_VertexID & 1) * 4) - 1.0, "
                            "float((gl_VertexID & 2) * 2) - 1.0); gl_Position = vec4(p, 0.0, 1.0); }\n");
        // texelFetch takes whole texel coordinates and applies no filtering, so each target pixel
        // receives the decoded texel at the same position.
        uint32_t fs = gl.CreateShader(
            kGLStageFragment, "#version 300 es\nprecision highp float;\nuniform highp sampler2D t;\nout vec4 c;\n"
                              "void main() { c = texelFetch(t, ivec2(gl_FragCoord.xy), 0); }\n");
        EXPECT_TRUE(gl.CheckShader(vs));
        EXPECT_TRUE(gl.CheckShader(fs));
        uint32_t p = gl.CreateProgram(vs, 0, 0, 0, fs);
        gl.LinkProgram(p);
        EXPECT_TRUE(gl.CheckProgram(p));
        // The linked program no longer needs its shader objects, so they can go before it is first
        // used.
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        return program = p;
    }
    void TearDown() override
    {
        if (program != 0)
            device->GetCallLayer().DeleteProgram(program);
        // The base class comes last, since deleting the program above still needs the device.
        MesaDeviceTest::TearDown();
    }
    uint32_t program = 0;
};

TEST_F(DecodersAgainstTheDriver, RandomBlocksDecodeAsTheDriverDecodesThem)
{
    struct Row
    {
        int format;
        uint32_t glFormat;
        const char* extension; // null: core in ES 3
        int tolerance;         // the driver rounds interpolants its own way
    };
    const Row rows[] = {
        {kTexFormatETC_RGB4, GL_ETC1_RGB8_OES, "GL_OES_compressed_ETC1_RGB8_texture", 0},
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2, nullptr, 0},
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, nullptr, 0},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC, nullptr, 0},
        {kTexFormatEAC_R, GL_COMPRESSED_R11_EAC, nullptr, 1},
        {kTexFormatEAC_RG, GL_COMPRESSED_RG11_EAC, nullptr, 1},
        {kTexFormatDXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, "GL_EXT_texture_compression_s3tc", 2},
        {kTexFormatDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "GL_EXT_texture_compression_s3tc", 2},
        {kTexFormatDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "GL_EXT_texture_compression_s3tc", 2},
    };
    constexpr int kW = 32, kH = 16; // 32 blocks
    // A fixed seed makes a failure repeatable. Rows skipped for a missing extension draw no
    // numbers, so later rows get other blocks on a driver with other extensions.
    std::mt19937 random(99);
    int compared = 0;
    for (const Row& row : rows)
    {
        if (row.extension != nullptr && !device->GetCallLayer().HasExtension(row.extension))
            continue;
        const int blockBytes = BlockBytesGLES(row.format);
        // 32x16 pixels are 8 by 4 blocks, so a format of 8 bytes per block needs 256 bytes.
        std::vector<uint8_t> data(static_cast<size_t>(kW / 4) * (kH / 4) * blockBytes);
        // For ETC1 the bytes are masked afterwards: bit 1 of byte 3 marks differential mode, and
        // there the low three bits of the colour bytes are the deltas, so 0x87 becomes 0x80. ETC2
        // blocks stay as drawn, because in ETC2 an overflow selects further modes that should be
        // tested too.
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        // ETC1 leaves overflowing differential colours undefined: keep to
        // valid blocks (zero deltas).
        if (row.format == kTexFormatETC_RGB4)
            for (size_t block = 0; block < data.size(); block += 8)
                for (int k = 0; k < 3; ++k)
                    if (data[block + 3] & 2)
                        data[block + k] &= 0xF8;
        std::vector<uint8_t> ours(static_cast<size_t>(kW) * kH * 4);
        ASSERT_TRUE(DecodeBlockCompressedGLES(row.format, kW, kH, data.data(), kW, ours.data()));
        const std::vector<uint8_t> driver = DriverDecode(row.glFormat, data, kW, kH);
        // Checked before the comparison, so that an upload the driver rejected is not mistaken for
        // a decoding difference.
        ASSERT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR)) << row.format;
        // Channels the format lacks read back as the driver fills them.
        const bool rg = row.format >= kTexFormatEAC_R && row.format <= kTexFormatEAC_RG_SIGNED;
        int worst = 0, worstAt = -1;
        for (size_t i = 0; i < ours.size(); ++i)
        {
            // i % 4 is the channel. One-channel EAC formats are compared in red alone, two-channel
            // ones in red and green.
            if (rg && (i % 4) >= ((row.format >= kTexFormatEAC_RG) ? 2u : 1u))
                continue;
            const int diff = std::abs(int(ours[i]) - int(driver[i]));
            if (diff > worst)
                worst = diff, worstAt = static_cast<int>(i);
        }
        // worstAt stays -1 when no byte differs. The message still indexes both arrays, hence the
        // clamp to 0.
        EXPECT_LE(worst, row.tolerance) << "format " << row.format << " byte " << worstAt << ": ours "
                                        << int(ours[size_t(std::max(worstAt, 0))]) << " driver "
                                        << int(driver[size_t(std::max(worstAt, 0))]);
        ++compared;
    }
    // Five rows need no extension. Reaching seven therefore also takes the three S3TC rows; ETC1
    // alone would make six.
    EXPECT_GE(compared, 7); // ETC and EAC are core in ES 3
}

TEST_F(DecodersAgainstTheDriver, AnUnsupportedFormatIsUploadedAsItsDecodedPixels)
{
    // ATC is absent on this driver: the texture gets the decoded RGBA.
    ASSERT_FALSE(device->Caps().supportsTextureFormat[kTexFormatATC_RGB4]);
    std::vector<uint8_t> level(8 * 2); // 8x4: two blocks
    // The end points are 0x7FFF (white) and 0x0000 (black). Index bits of zero pick the first
    // throughout this block; the next block sets each index to 3 and gets the second.
    const uint8_t white[8] = {0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const uint8_t dark[8] = {0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(white, white + 8, level.begin());
    std::copy(dark, dark + 8, level.begin() + 8);
    velto::test::ScopedLogCapture log;
    device->UploadTexture2D(901, 2, level.data(), level.size(), 8, 4, kTexFormatATC_RGB4, 1, 0, 0);
    EXPECT_TRUE(log.ConsoleContains("WARNING: ATC texture format is not supported, decompressing texture"));
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(901)));
    ASSERT_NE(name, 0u);
    // Read it back through a framebuffer (an RGBA32 level can be attached).
    const GLEntryPoints& gl = device->GetCallLayer().GL();
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    uint8_t pixels[8 * 4 * 4];
    gl.glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fb);
    device->InvalidateState();
    EXPECT_EQ(pixels[0], 255);   // first block: the white end point
    // Byte 16 is pixel 4 of the top row, the first one that belongs to the second block.
    EXPECT_EQ(pixels[4 * 4], 0); // second block: the black one (index 3)
    EXPECT_EQ(pixels[4 * 4 + 3], 255);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteTexture(901);
}
} // namespace
