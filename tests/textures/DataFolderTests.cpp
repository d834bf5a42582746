// The texture sample the data builder writes: the imported PNG and the sprite
// sheet load from the Data folder, upload to the device, and their pixels
// and sprite coordinates draw the right colours on a real OpenGL ES context
// (GL called directly; the engine's own GLES device is not part of this
// test).
#include "Platform/eagl/EAGL.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Sprite.h"
#include "tests/textures/TextureTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/TextureContent.h"

#include <GLES3/gl3.h>


using namespace textures_test;
using databuild::SampleTexel;
using databuild::TextureContentLayout;

namespace
{
// Carries the sample through two checks, first as loaded objects and then as drawn pixels. The
// fixture builds a fresh data folder for a test, and the objects are fetched from it by path ID.
// The bytes the test device recorded for the texture, not the texture object itself, are then
// converted to RGBA and drawn with the sprites' own vertices, coordinates and indices. A mistake
// in the stored format, the sprite coordinates or the indices can therefore show as a wrong colour
// in a quarter of the frame.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A fatal ASSERT cannot be used in a function that returns a value, so a compile error is
    // recorded here and the shader is still returned.
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

const char kVertex[] = "#version 100\n"
                       "attribute vec2 position; attribute vec2 uv; varying vec2 v_uv;\n"
                       "void main() { v_uv = uv; gl_Position = vec4(position, 0.0, 1.0); }\n";
// GLSL ES gives fragment shaders no default float precision, so without the precision line v_uv
// would not compile.
const char kFragment[] = "#version 100\nprecision mediump float;\n"
                         "uniform sampler2D tex; varying vec2 v_uv;\n"
                         "void main() { gl_FragColor = texture2D(tex, v_uv); }\n";
} // namespace

class DataFolderTextureTest : public TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        // The manager is global and may already exist from an earlier test in the same process, so
        // it is made only when absent.
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        data = databuild::BuildTemporaryDataFolder();
        // A fatal failure in SetUp keeps the test body from running, so the body can rely on a
        // non-empty path.
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override
    {
        databuild::RemoveTemporaryDataFolder(data);
        TexturesTest::TearDown();
    }
    // Path of the temporary folder, valid from SetUp until TearDown removes it.
    std::string data;
};

TEST_F(DataFolderTextureTest, TheSampleLoadsUploadsAndDraws)
{
    const std::string path = data + "/sharedassets0.assets";
    PersistentManager& pm = GetPersistentManager();
    // The texture has the first path ID and the four sprites take the next four, so sprite i is at
    // kFirstPathID + 1 + i.
    Texture2D* texture = dynamic_instanceid_cast<Texture2D>(
        InstanceIDToObject(pm.GetInstanceIDForPath(path, TextureContentLayout::kFirstPathID)));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "VeltoSampleTexture");
    EXPECT_EQ(texture->GetDataWidth(), TextureContentLayout::kSize);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32) << "PNGs import as ARGB32";
    // Rows 1 and 20 lie below 32 and rows 40 and 62 above it; column 1 lies left of 32 and columns
    // 33 and 50 right. The twelve samples so touch all four quarters of the picture.
    for (int y : {1, 20, 40, 62})
        for (int x : {1, 33, 50})
        {
            Color32 c;
            ASSERT_TRUE(texture->GetPixelsColor32(x, y, 1, 1, 0, &c));
            EXPECT_EQ(c, SampleTexel(x, y)) << x << ", " << y;
        }

    // Loading uploaded it; the device got the pixels as stored.
    const Upload* found = nullptr;
    // There is no break, so the last upload recorded for this texture is the one kept.
    for (const Upload& u : device.uploads)
        if (u.texture == texture->GetTextureID())
            found = &u;
    ASSERT_NE(found, nullptr);
    // The record is copied because fetching the sprites below may append to device.uploads, and a
    // vector that grows invalidates pointers into it.
    const Upload uploaded = *found;
    const Upload* upload = &uploaded;
    EXPECT_EQ(upload->width, TextureContentLayout::kSize);
    EXPECT_EQ(upload->format, kTexFormatARGB32);

    std::vector<Sprite*> sprites;
    for (int i = 0; i < 4; ++i)
    {
        Sprite* s = dynamic_instanceid_cast<Sprite>(
            InstanceIDToObject(pm.GetInstanceIDForPath(path, TextureContentLayout::kFirstPathID + 1 + i)));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->GetRenderData().texture.Get(), texture) << "the sheet references its texture in the file";
        ASSERT_EQ(s->GetRenderData().vertices.size(), 4u);
        EXPECT_FALSE(s->GetRenderData().uvsDirty);
        sprites.push_back(s);
    }
    // Sprite 3 is the upper right quarter, hence coordinates from 0.5 to 1 both ways.
    EXPECT_EQ(sprites[3]->GetOuterUV(), Vector4f(0.5f, 0.5f, 1.0f, 1.0f));

    // Draw the four sprites side by side on a real GL context from the
    // uploaded bytes and their render data, and read the frame back.
    if (!eagl::IsAvailable())
        GTEST_SKIP() << eagl::GetLastError();
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    constexpr int kTarget = 128;
    GLuint framebuffer = 0, color = 0, tex = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTarget, kTarget);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

    // ARGB32 texels become GL's RGBA through the blitter.
    const int size = TextureContentLayout::kSize;
    // OpenGL ES has no upload format with alpha first, so the bytes must be reordered before
    // glTexImage2D. The source rows are tightly packed, size * 4 bytes apart.
    Image rgba(size, size, kTexFormatRGBA32);
    BlitImage(rgba, ImageReference(size, size, size * 4, kTexFormatARGB32, const_cast<uint8_t*>(upload->bytes.data())),
              0);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter needs mipmaps. With level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.GetImageData());

    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragment));
    // Locations bound by name take effect at the next link, so both calls must come before
    // glLinkProgram.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "uv");
    glLinkProgram(program);
    glUseProgram(program);
    glViewport(0, 0, kTarget, kTarget);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (int i = 0; i < 4; ++i)
    {
        // Sprite i goes to quarter i of the target (sprites are 1 x 1 units).
        const SpriteRenderData& rd = sprites[size_t(i)]->GetRenderData();
        // The attribute pointers refer to this client memory, which GL reads during
        // glDrawElements, so both vectors must live until the draw returns.
        std::vector<float> positions, uvs;
        for (const SpriteVertex& v : rd.vertices)
        {
            // Clip space is 2 units wide, so a shift of 0.5 centres a sprite in its half: x = 0.25
            // becomes -0.25 for sprite 0 and 0.75 for sprite 1. Bit 0 of i picks the column and i
            // / 2 the row.
            positions.push_back(v.pos.x + (i % 2 ? 0.5f : -0.5f));
            positions.push_back(v.pos.y + (i / 2 ? 0.5f : -0.5f));
            uvs.push_back(v.uv.x);
            uvs.push_back(v.uv.y);
        }
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs.data());
        glDrawElements(GL_TRIANGLES, GLsizei(rd.indices.size()), GL_UNSIGNED_SHORT, rd.indices.data());
    }
    std::vector<uint8_t> frame(size_t(kTarget) * kTarget * 4);
    // Rows come back bottom first, the same order as the texture's rows, so no flip is needed in
    // the comparison.
    glReadPixels(0, 0, kTarget, kTarget, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    for (int i = 0; i < 4; ++i)
    {
        // Samples the centre of the quarter, away from its edges. For i = 3 that is pixel (96, 96)
        // of the frame, compared with texel (48, 48) of the sample.
        const int cx = (i % 2) * (kTarget / 2) + kTarget / 4, cy = (i / 2) * (kTarget / 2) + kTarget / 4;
        const uint8_t* p = &frame[(size_t(cy) * kTarget + cx) * 4];
        const Color32 expected = SampleTexel((i % 2) * 32 + 16, (i / 2) * 32 + 16);
        EXPECT_EQ(Color32(p[0], p[1], p[2], p[3]), expected) << "sprite " << i;
    }
    glDeleteTextures(1, &tex);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    glDeleteProgram(program);
    eagl::EAGLContext::SetCurrentContext(nullptr);
    // The sprites refer to the texture, so they are destroyed before it.
    for (Sprite* s : sprites)
        DestroySingleObject(s);
    DestroySingleObject(texture);
}
