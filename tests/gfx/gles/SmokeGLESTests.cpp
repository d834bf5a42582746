// The device on the real driver (Mesa, headless EGL): creation, a cleared and
// presented frame read back, a drawn triangle, and a compile failure.
#include "tests/gfx/gles/MesaDeviceFixture.h"
#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "Runtime/gfx/gles/SkinningGLES.h"
#include "Runtime/gfx/gles/FormatsGLES.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/textures/PVRTCDecoder.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using velto::test::CurrentEAGLContext;
using velto::test::ReadTextureLevel0;
using velto::test::ScopedLogCapture;

namespace
{
using SmokeTest = velto::test::MesaDeviceTest;

// Passes xy straight through as clip coordinates, so the tests can place geometry without
// matrices. _Color is its single value parameter and so sits at the start of the value buffer.
const char kSolidProgram[] = "!!GLES3\n"
                             "#ifdef VERTEX\n"
                             "#version 300 es\n"
                             "in vec4 in_POSITION0;\n"
                             "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "#version 300 es\n"
                             "precision mediump float;\n"
                             "uniform vec4 _Color;\n"
                             "out vec4 color;\n"
                             "void main() { color = _Color; }\n"
                             "#endif\n";

// A triangle covering the screen, two floats a vertex, and its declaration.
VertexBuffer* ScreenTriangle(GfxDeviceGLES& device, VertexDeclaration*& declaration)
{
    // Channel 0 carries the position as two components from offset 0. The caller gets the
    // declaration through the reference and deletes the returned vertex buffer itself.
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 2};
    declaration = device.GetVertexDeclaration(layout);
    // One triangle larger than the screen: its long edge runs from (3, -1) to (-1, 3) and passes
    // through the corner (1, 1), so the whole clip square lies inside.
    const float triangle[6] = {-1, -1, 3, -1, -1, 3};
    VertexBuffer* vb = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(vb, 0, 0, sizeof(triangle), triangle, 0);
    return vb;
}

// An ES 3.1 program whose fragments write value into the storage block
// "Marks" on binding 1.
std::string MarksProgram(unsigned value)
{
    // The value becomes a literal in the shader text, so 7 gives "marks[0] = 7u". Reading that
    // number back proves that this very program ran.
    return "#ifdef VERTEX\n#version 310 es\nin vec4 in_POSITION0;\n"
           "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n#endif\n"
           "#ifdef FRAGMENT\n#version 310 es\nprecision highp float;\n"
           "layout(std430, binding = 1) buffer Marks { uint marks[]; };\nout vec4 color;\n"
           "void main() { marks[0] = " + std::to_string(value) + "u; color = vec4(1.0); }\n#endif\n";
}

// Draws the triangle in vb (two floats a vertex) with a fragment program and
// its parameter values, culling nothing.
void DrawTriangleWith(GfxDeviceGLES& device, GpuProgram& program, const GpuProgramCreationInfo& info,
                      const uint8_t* values, VertexBuffer* vb, VertexDeclaration* declaration)
{
    // The program goes in slot 1 alone, together with its parameter set and the values laid out
    // for that set.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values};
    device.SetShadersThreadable(programs, sets, buffers);
    // Culling is off so that the winding of the triangle cannot make the draw come out empty.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(noCull));
    // The stride is 8 bytes, two floats a vertex. With a null index buffer the three vertices are
    // drawn in order.
    VertexStreamSource stream = {vb, 8};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
}
} // namespace

// Checks what later tests lean on: an ES 3 renderer, texture storage, framebuffer blits and a
// loaded base-vertex draw entry point.
TEST_F(SmokeTest, TheRealDriverGivesAnES3DeviceWithItsCapabilities)
{
    const GfxCapsGLES& caps = device->Caps();
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_GE(caps.glMajorVersion, 3);
    EXPECT_FALSE(caps.rendererString.empty());
    EXPECT_TRUE(caps.hasTextureStorage);
    EXPECT_TRUE(caps.hasBlitFramebuffer);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[2]); // half-float colour on ES 3 Mesa
    EXPECT_NE(device->GetCallLayer().EntryPoints().glDrawElementsBaseVertex, nullptr);
}

// The general texture capabilities must repeat what the GLES capabilities found, so the two
// records are compared field by field.
TEST_F(SmokeTest, TheTextureCapsComeFromTheDriver)
{
    const GfxCapsGLES& caps = device->Caps();
    const TextureCaps& t = GetTextureCaps();
    EXPECT_EQ(t.maxTextureSize, caps.maxTextureSize);
    EXPECT_GE(t.maxTextureSize, 2048);
    EXPECT_TRUE(t.supportsTextureFormat[kTexFormatETC2_RGBA8]); // core in ES 3
    EXPECT_FALSE(t.supportsTextureFormat[kTexFormatATC_RGB4]);  // no driver here has it
    EXPECT_EQ(t.hasS3TC, caps.hasS3TC);
    EXPECT_EQ(t.npotSupport, caps.npotSupport);
    EXPECT_EQ(t.hasMultiSample, caps.hasMultiSample);
    // Sample counts: 1 always; 4 on a driver that multisamples to 4.
    EXPECT_TRUE(t.colorSampleMask[0] & (1u << 1));
    // Bit n of the mask stands for n samples, so four samples are bit 4. The bit has to be set
    // exactly when the driver multisamples and its limit reaches 4.
    EXPECT_EQ((t.colorSampleMask[0] & (1u << 4)) != 0, caps.hasMultiSample && caps.gles.maxSamples >= 4);
    EXPECT_EQ(t.colorSampleMask[10], 0u); // a format no driver renders to
}

// Clears, presents and reads the frame back. The points are the ends and the middle of the first
// and last rows, so a clear that missed an edge would show.
TEST_F(SmokeTest, AClearedFrameReadsBackInTheClearColour)
{
    device->BeginFrame();
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    device->EndFrame();
    Present();
    const eagl::CAEAGLLayer::Frame& frame = layer.GetLastPresentedFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    for (int y : {0, kHeight - 1})
        for (int x : {0, kWidth / 2, kWidth - 1})
        {
            const uint8_t* p = Pixel(x, y);
            // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. One step either way is allowed for the
            // driver's rounding, while alpha 1.0 must be exactly 255.
            EXPECT_NEAR(p[0], 51, 1) << x << "," << y;
            EXPECT_NEAR(p[1], 102, 1);
            EXPECT_NEAR(p[2], 153, 1);
            EXPECT_EQ(p[3], 255);
        }
}

// The shortest full path through the device: compile, fill the value buffer, draw, present and
// read the centre pixel.
TEST_F(SmokeTest, AProgramDrawsATriangleWithItsUniform)
{
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kSolidProgram, info);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(info.paramSet, nullptr);

    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vb = ScreenTriangle(*device, declaration);

    device->BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    // Sized from the parameter set, with 64 zero bytes to spare.
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    const float red[4] = {1, 0, 0, 1};
    // _Color is the program's only value parameter, so its four floats start at byte 0.
    std::memcpy(values.data(), red, sizeof(red));
    DrawTriangleWith(*device, program, info, values.data(), vb, declaration);
    device->EndFrame();
    Present();
    const uint8_t* p = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    device->DeleteVertexBuffer(vb);
}

// A property block overrides the pass's colour for one draw. The two draws follow each other with
// no state set between them, so the device itself has to bring the pass's value back for the
// second.
TEST_F(SmokeTest, APropertyBlockColoursItsOwnDrawAndNotTheNext)
{
    EXPECT_TRUE(GetGfxCaps().hasInstancing) << "ES 3 draws instances";
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kSolidProgram, info);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(info.paramSet, nullptr);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 2};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // The whole screen, then a triangle over its right half.
    const float whole[6] = {-1, -1, 3, -1, -1, 3};
    // Starts at x = 0, and its long edge from (2, -1) to (0, 3) passes through (1, 1), so it
    // covers the right half of the screen and leaves the left half to the first draw.
    const float right[6] = {0, -1, 2, -1, 0, 3};
    VertexBuffer* buffers[2] = {device->CreateVertexBuffer(), device->CreateVertexBuffer()};
    device->UpdateVertexBuffer(buffers[0], 0, 0, sizeof(whole), whole, 0);
    device->UpdateVertexBuffer(buffers[1], 0, 0, sizeof(right), right, 0);

    device->BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(values.data(), red, sizeof(red));
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
    const uint8_t* passValues[kShaderTypeCount] = {nullptr, values.data()};
    device->SetShadersThreadable(programs, sets, passValues);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));

    const float green[4] = {0, 1, 0, 1};
    // One row of four columns, no texture dimension, with its data at word 0 of the block.
    const GfxPropertyEntry entry = {FastPropertyName::IndexForName("_Color"), 1, 4, 0, 1, 0};
    uint32_t words[4];
    // The block's words hold the floats' bits, not converted numbers.
    std::memcpy(words, green, sizeof(words));
    // Set once, before the loop, so both draws come after it but only the first may use it.
    device->SetPropertyBlock(GfxPropertyBlock{&entry, 1, words, 4, 1});
    DrawBuffersRange range;
    range.vertexCount = 3;
    for (VertexBuffer* vb : buffers)
    {
        VertexStreamSource stream = {vb, 8};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
    }
    device->EndFrame();
    Present();
    // The left point is covered by the first draw alone; the right one is painted by the first and
    // then covered by the second.
    const uint8_t* left = Pixel(kWidth / 4, kHeight / 2);
    const uint8_t* rightHalf = Pixel(3 * kWidth / 4, kHeight / 2);
    EXPECT_TRUE(left[0] == 0 && left[1] == 255 && left[2] == 0) << "the block's colour";
    EXPECT_TRUE(rightHalf[0] == 255 && rightHalf[1] == 0 && rightHalf[2] == 0) << "the pass's colour again";
    for (VertexBuffer* vb : buffers)
        device->DeleteVertexBuffer(vb);
}

// Draws one half of the screen from an indexed quad chunk and the other from an unindexed triangle
// chunk. A chunk is taken, filled, released with the counts written and then drawn, in that order.
TEST_F(SmokeTest, TheDynamicVBODrawsQuadsAndTrianglesFromItsChunks)
{
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kSolidProgram, info);
    ASSERT_TRUE(program.IsSupported());
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 2};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    // Rewrites the shared value buffer and sets the program again, so the new colour reaches the
    // device before the next chunk is drawn.
    auto useColor = [&](float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        std::memcpy(values.data(), color, sizeof(color));
        GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
        const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
        const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
        device->SetShadersThreadable(programs, sets, buffers);
    };
    DynamicVBO& vbo = device->GetDynamicVBO();
    // The second frame draws from chunks taken after RecycleDynamicVBO, so it shows that recycled
    // storage still gives the right picture.
    for (int frame = 0; frame < 2; ++frame)
    {
        device->BeginFrame();
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        // The left half as one quad, its four corners indexed.
        DynamicVBOChunk quad;
        // A stride of 8 bytes, with room for four vertices and four indices.
        ASSERT_TRUE(vbo.GetChunk(quad, 8, 4, 4, kPrimitiveQuads));
        const float corners[8] = {-1, -1, 0, -1, 0, 1, -1, 1};
        std::memcpy(quad.vertices, corners, sizeof(corners));
        // A quad takes four indices, one for each corner, and not the six of two triangles.
        const uint16_t order[4] = {0, 1, 2, 3};
        std::memcpy(quad.indices, order, sizeof(order));
        vbo.ReleaseChunk(quad, 4, 4);
        useColor(0, 1, 0);
        vbo.DrawChunk(quad, *info.channelBindings, declaration);
        // The right half as two triangles without indices.
        DynamicVBOChunk triangles;
        // An index count of zero asks for vertices alone, so the corners the two triangles share
        // are written twice.
        ASSERT_TRUE(vbo.GetChunk(triangles, 8, 6, 0, kPrimitiveTriangles));
        const float right[12] = {0, -1, 1, -1, 1, 1, 0, -1, 1, 1, 0, 1};
        std::memcpy(triangles.vertices, right, sizeof(right));
        vbo.ReleaseChunk(triangles, 6, 0);
        useColor(0, 0, 1);
        vbo.DrawChunk(triangles, *info.channelBindings, declaration);
        device->EndFrame();
        // Comes after the frame's last chunk has been drawn and before the next frame asks for new
        // ones.
        device->RecycleDynamicVBO();
        Present();
        const uint8_t* left = Pixel(kWidth / 4, kHeight / 2);
        const uint8_t* other = Pixel(3 * kWidth / 4, kHeight / 2);
        EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{0, 255, 0})) << frame;
        EXPECT_EQ((std::vector<int>{other[0], other[1], other[2]}), (std::vector<int>{0, 0, 255})) << frame;
    }
    // Confirms that the picture above came from the generic implementation behind the DynamicVBO
    // interface.
    EXPECT_NE(dynamic_cast<GenericDynamicVBO*>(&vbo), nullptr);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each value kind reaches its uniform through the call that type takes; a
// wrong call is refused by the driver and the value stays unset.
TEST_F(SmokeTest, EveryUniformKindIsSetThroughItsOwnCall)
{
    // The output reads all four uniforms, because a driver may drop an unread one and it would
    // then have no location. The integer uniforms are highp since _Mask and _Count are tested with
    // their full unsigned type in mind.
    const char text[] = "!!GLES3\n"
                        "#ifdef VERTEX\n#version 300 es\n"
                        "in vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                        "uniform highp uvec4 _Mask;\nuniform highp uint _Count;\nuniform ivec2 _Offset;\n"
                        "uniform vec3 _Tint;\nout vec4 color;\n"
                        "void main() { color = vec4(_Tint, 1.0) + vec4(_Mask) + float(_Count) + "
                        "vec4(_Offset, 0.0, 0.0); }\n"
                        "#endif\n";
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(text, info);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(info.paramSet, nullptr);
    struct Case
    {
        const char* name;
        int kind;
        float value[4];
    };
    // The buffer holds floats whatever the uniform's kind. 3000000000 lies above the signed 32-bit
    // limit of 2147483647 yet is exact as a float, so a detour through a signed integer would
    // show; 65536 needs more than 16 bits and -5 needs the sign.
    const Case cases[] = {
        {"_Mask", kUniformKindUnsigned, {7, 3000000000.0f, 0, 65536}},
        {"_Count", kUniformKindUnsigned, {42, 0, 0, 0}},
        {"_Offset", kUniformKindInt, {-5, 9, 0, 0}},
        {"_Tint", kUniformKindFloat, {0.25f, 0.5f, 0.75f, 0}},
    };
    // The value buffer holds one 16-byte vector per value parameter, in the
    // set's order.
    const auto& params = info.paramSet->GetValueParams();
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    // Reflection decides the order of the parameters, so each is found by name. The parameter at
    // index 1 has its vector at byte 16.
    for (size_t i = 0; i < params.size(); ++i)
        for (const Case& c : cases)
            if (params[i].name == FastPropertyName::IndexForName(c.name))
            {
                EXPECT_EQ(params[i].type, c.kind) << c.name;
                std::memcpy(values.data() + 16 * i, c.value, sizeof(c.value));
            }
    // Empties the error state first, so that an error after the apply comes from one of the
    // uniform calls.
    TakeGLError();
    // Applies the program directly and not through the device's shader state; the queries below
    // then read the values from the program object.
    program.ApplyGpuProgram(*info.paramSet, values.data());
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    const GLEntryPoints& gl = device->GetCallLayer().GL();
    const GLuint name = program.GetProgramName();
    GLuint mask[4] = {};
    // Read through the unsigned query, because the second component does not fit a signed integer.
    gl.glGetUniformuiv(name, gl.glGetUniformLocation(name, "_Mask"), mask);
    EXPECT_EQ((std::vector<GLuint>{mask[0], mask[1], mask[2], mask[3]}),
              (std::vector<GLuint>{7u, 3000000000u, 0u, 65536u}));
    GLuint count = 0;
    gl.glGetUniformuiv(name, gl.glGetUniformLocation(name, "_Count"), &count);
    EXPECT_EQ(count, 42u);
    GLint offset[2] = {};
    gl.glGetUniformiv(name, gl.glGetUniformLocation(name, "_Offset"), offset);
    EXPECT_EQ(offset[0], -5);
    EXPECT_EQ(offset[1], 9);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The vertex stage uses an undeclared name, so it cannot compile. The program must end up
// unsupported and the log must name the failing stage.
TEST_F(SmokeTest, ABrokenShaderPrintsTheCompilerLogAndIsUnsupported)
{
    const char broken[] = "!!GLES3\n#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = undefinedThing; }\n"
                          "#endif\n#ifdef FRAGMENT\n#version 300 es\nvoid main() {}\n#endif\n";
    GpuProgramCreationInfo info;
    // The capture has to exist before the program, because the constructor is what compiles and
    // logs.
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    GlslGpuProgramGLES program(broken, info);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(log.ConsoleContains("-------- Shader compilation failed\n"));
    EXPECT_TRUE(log.ConsoleContains("-------- GLSL error:\n\n"));
    EXPECT_TRUE(log.ConsoleContains("vertex shader"));
}

// Shows that setting the same blend state again costs no GL call.
TEST_F(SmokeTest, RedundantStateIsNotSentAgain)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = 5;
    blend.dstBlend = blend.dstBlendAlpha = 10;
    DeviceBlendState* state = device->CreateBlendState(blend);
    device->SetBlendState(state);
    // Counted after the first SetBlendState, which may send its state to GL. From here on ten
    // repeats must leave the count unchanged.
    const uint64_t before = device->GetCallLayer().GetCallCount();
    for (int i = 0; i < 10; ++i)
        device->SetBlendState(state);
    EXPECT_EQ(device->GetCallLayer().GetCallCount(), before);
}

// A skinning run small enough to check by hand: two vertices, each tied to its own bone, and bones
// that only translate.
TEST_F(SmokeTest, TransformFeedbackSkinsVerticesByTheirBones)
{
    ASSERT_TRUE(device->Caps().hasTransformFeedback);
    // Two vertices (position, normal), one bone each.
    const float source[12] = {1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1};
    // The influence record for one bone a vertex is just the bone's index: vertex 0 follows bone 0
    // and vertex 1 follows bone 1.
    const int32_t boneOf[2] = {0, 1};
    VertexBuffer* in = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(in, 0, 0, sizeof(source), source, 0);
    VertexBuffer* skin = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skin, 0, 0, sizeof(boneOf), boneOf, 0);
    VertexBuffer* out = device->CreateVertexBuffer();
    Matrix4x4f bones[2] = {Matrix4x4f(Matrix4x4f::IdentityTag()), Matrix4x4f(Matrix4x4f::IdentityTag())};
    // Elements 12 and 13 are the x and y of the translation column.
    bones[0].m_Data[12] = 10.0f; // bone 0 moves by +10 in x
    bones[1].m_Data[13] = -5.0f; // bone 1 by -5 in y
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(poses, nullptr);
    device->UpdateSkinPoseBuffer(poses, bones, 2);
    // Two vertices with one bone each; the final true runs the request at once, so the output can
    // be mapped straight after.
    device->SkinOnGPU(in, skin, out, poses, 2, 1, kSkinChannelPosition | kSkinChannelNormal, true);

    CallLayerGLES& gl = device->GetCallLayer();
    const uint32_t name = GfxDeviceGLES::GetBufferName(out);
    ASSERT_NE(name, 0u);
    // The 48 bytes are two vertices of six floats, position then normal.
    const float* skinned =
        static_cast<const float*>(gl.MapBufferRange(name, kGLBufferCopyRead, 0, 48, GL_MAP_READ_BIT));
    ASSERT_NE(skinned, nullptr);
    // Vertex 0 starts at x = 1 and moves by 10. Vertex 1 begins at float 6; its y of 1 moves by
    // -5, which gives -4 at float 7.
    EXPECT_FLOAT_EQ(skinned[0], 11.0f);
    EXPECT_FLOAT_EQ(skinned[1], 0.0f);
    EXPECT_FLOAT_EQ(skinned[4], 1.0f); // normal unchanged by a translation
    EXPECT_FLOAT_EQ(skinned[6], 0.0f);
    EXPECT_FLOAT_EQ(skinned[7], -4.0f);
    gl.UnmapBuffer(name, kGLBufferCopyRead);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteGPUSkinPoseBuffer(poses);
    device->DeleteVertexBuffer(in);
    device->DeleteVertexBuffer(skin);
    device->DeleteVertexBuffer(out);
}

// Labels three kinds of object at different stages of their life and expects GL to accept them
// all.
TEST_F(SmokeTest, NamingObjectsLeavesNoGLError)
{
    ASSERT_TRUE(device->Caps().hasDebugLabels);
    // A texture record made by a render surface but never bound yet, then
    // one with storage.
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(902, 8, 8, 1, 1, 2, 0, 0);
    // A name from glGenTextures is no texture object until it is first bound, and GL refuses a
    // label for it before then, so the device has to cope with this state without leaving an
    // error.
    device->SetRenderSurfaceName(surface, "target");
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(903, 2, pixel, 4, 1, 1, 4, 1, 0, 0);
    device->SetTextureName(903, "uploaded");
    VertexBuffer* buffer = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(buffer, 0, 0, sizeof(pixel), pixel, 0);
    device->SetVertexBufferName(buffer, "vertices");
    // A single check covers all three labels, since a GL error stays recorded until it is taken.
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteVertexBuffer(buffer);
    device->DestroyRenderSurface(surface);
    device->DeleteTexture(903);
}

// The minification and magnification filters GL holds for a device texture.
std::pair<GLint, GLint> TextureFilters(GfxDeviceGLES& device, TextureID texture)
{
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device.GetNativeTexturePointer(texture)));
    CallLayerGLES& layerGL = device.GetCallLayer();
    // Binding through the call layer keeps its record of the bound texture right; the queries
    // after it read whatever texture is bound to the active unit.
    layerGL.BindTexture(name, 2);
    GLint minFilter = 0, magFilter = 0;
    layerGL.GL().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    layerGL.GL().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    return {minFilter, magFilter};
}

// Tests the check on its own, without a device. The table varies the place of a differing byte,
// the number of levels looked at, the format and the data size.
TEST(OneColourImageGLES, EveryTexelOfEveryLevelMustMatch)
{
    // 4 x 4 RGBA with its 2 x 2 and 1 x 1 levels, all white.
    const std::vector<uint8_t> white(21 * 4, 255);
    std::vector<uint8_t> level0Differs = white, level2Differs = white;
    // Texel 15 is the last of level 0, and its blue byte is off by one, so even the smallest
    // difference has to count.
    level0Differs[15 * 4 + 2] = 254;
    // Texel 20 is the 1 x 1 level, after 16 texels of level 0 and 4 of level 1. With a mip count
    // of 2 it is not looked at, so the same data then counts as one colour.
    level2Differs[20 * 4 + 3] = 0;
    // Sixteen texels of three bytes, which checks that the comparison steps by the format's texel
    // size and not by four.
    const std::vector<uint8_t> grey24(16 * 3, 128);
    // These texels are all equal too, so the false expected for them comes from the format and not
    // from the contents.
    const std::vector<float> floats(16 * 4, 1.0f);
    struct Case
    {
        const char* what;
        int format;
        const uint8_t* data;
        size_t size;
        int mipCount;
        bool oneColour;
    } cases[] = {
        {"one colour, three levels", kTexFormatRGBA32, white.data(), white.size(), 3, true},
        {"the last texel of level 0 differs", kTexFormatRGBA32, level0Differs.data(), level0Differs.size(), 3, false},
        {"level 0 alone is one colour", kTexFormatRGBA32, level0Differs.data(), level0Differs.size(), 1, false},
        {"the 1 x 1 level differs", kTexFormatRGBA32, level2Differs.data(), level2Differs.size(), 3, false},
        {"levels 0 and 1 of it match", kTexFormatRGBA32, level2Differs.data(), level2Differs.size(), 2, true},
        {"data shorter than its levels", kTexFormatRGBA32, white.data(), 20 * 4, 3, false},
        {"three bytes a texel", kTexFormatRGB24, grey24.data(), grey24.size(), 1, true},
        {"floats are left alone", kTexFormatRGBAFloat, reinterpret_cast<const uint8_t*>(floats.data()),
         floats.size() * sizeof(float), 1, false},
        {"no data", kTexFormatRGBA32, nullptr, 0, 1, false},
    };
    // The image is 4 x 4 in every case. All three levels need 21 texels, so the case with 20
    // texels of data has to be refused although what is there matches.
    for (const Case& c : cases)
        EXPECT_EQ(IsOneColourImageGLES(c.format, c.data, c.size, 4, 4, c.mipCount), c.oneColour) << c.what;
}

// A texture of one colour looks the same however it is filtered, so the device samples it by the
// nearest texel. The settings asked for must still be remembered, because they have to come back
// once the texture no longer holds one colour.
TEST_F(SmokeTest, AOneColourTextureIsSampledByItsNearestTexelWithoutLevels)
{
    GfxTextureSettings trilinear;
    trilinear.filterMode = 2;
    trilinear.hasMipMap = true;
    const std::vector<uint8_t> white(21 * 4, 255);
    std::vector<uint8_t> twoColours = white;
    // Changes the red byte of the first texel, which is enough to make two colours.
    twoColours[0] = 0;

    // Settings after the upload and before it give the same state.
    device->UploadTexture2D(905, 2, white.data(), white.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    device->SetTextureParams(905, trilinear);
    // Texture 906 gets its settings before it has any pixels, so the upload that follows has to
    // take them into account.
    device->SetTextureParams(906, trilinear);
    device->UploadTexture2D(906, 2, white.data(), white.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    device->UploadTexture2D(907, 2, twoColours.data(), twoColours.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    device->SetTextureParams(907, trilinear);
    // What GL reports in the two states: nearest for both filters, or the trilinear pair that the
    // settings ask for.
    const std::pair<GLint, GLint> nearest(GL_NEAREST, GL_NEAREST), mipmapped(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    EXPECT_EQ(TextureFilters(*device, 905), nearest);
    EXPECT_TRUE(device->IsOneColourTexture(905));
    EXPECT_EQ(TextureFilters(*device, 906), nearest);
    EXPECT_TRUE(device->IsOneColourTexture(906));
    EXPECT_EQ(TextureFilters(*device, 907), mipmapped);
    EXPECT_FALSE(device->IsOneColourTexture(907));

    // A second colour written into part of it, or a whole upload of two
    // colours, gives back the filter and levels asked for; one colour again
    // takes them off.
    const uint8_t black[4] = {0, 0, 0, 255};
    // Replaces the single texel at (1, 1) of level 0 with black.
    device->UploadTextureSubData2D(905, black, sizeof(black), 0, 1, 1, 1, 1, kTexFormatRGBA32, 0);
    EXPECT_EQ(TextureFilters(*device, 905), mipmapped);
    EXPECT_FALSE(device->IsOneColourTexture(905));
    // The settings are not sent again after this upload, so the trilinear pair must come from what
    // the device kept.
    device->UploadTexture2D(906, 2, twoColours.data(), twoColours.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    EXPECT_EQ(TextureFilters(*device, 906), mipmapped);
    EXPECT_FALSE(device->IsOneColourTexture(906));
    // The other way round: a whole upload of one colour puts texture 907 back on nearest sampling.
    device->UploadTexture2D(907, 2, white.data(), white.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    EXPECT_EQ(TextureFilters(*device, 907), nearest);
    EXPECT_TRUE(device->IsOneColourTexture(907));
    // The filter may change but the pixels may not. Level 0 is 16 texels of four bytes, the first
    // 64 bytes of the upload.
    EXPECT_EQ(ReadTextureLevel0(*device, 907, 4, 4), std::vector<uint8_t>(white.begin(), white.begin() + 64));

    // Texels the device never reads: a copy of the screen into it, or another
    // GL name handed in for it.
    ASSERT_TRUE(device->ReadbackIntoTexture(907, 0, 0, 1, 1, 0, 0));
    // The copy happens on the GPU, so the device cannot know the colours any more and has to fall
    // back to the requested filters.
    EXPECT_EQ(TextureFilters(*device, 907), mipmapped) << "after a copy of the screen";
    EXPECT_FALSE(device->IsOneColourTexture(907)) << "after a copy of the screen";
    device->UploadTexture2D(908, 2, white.data(), white.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0);
    GLuint native = 0;
    device->GetCallLayer().GL().glGenTextures(1, &native);
    // The new GL name replaces the white texture behind the ID, so what was learnt from the
    // earlier upload no longer holds.
    device->RegisterNativeTexture(908, native, 2);
    // The new name has filters of its own, so the settings are sent again for them.
    device->SetTextureParams(908, trilinear);
    EXPECT_EQ(TextureFilters(*device, 908), mipmapped) << "after another name";
    EXPECT_FALSE(device->IsOneColourTexture(908)) << "after another name";
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    for (TextureID texture : {905, 906, 907, 908})
        device->DeleteTexture(texture);
    // What the renderer asks before taking the colour once a vertex.
    EXPECT_FALSE(device->IsOneColourTexture(905)) << "deleted";
    // ID 0, like a deleted ID, must answer false and not an error, so a caller can ask without
    // checking first.
    EXPECT_FALSE(device->IsOneColourTexture(0));
}

TEST_F(SmokeTest, ATextureUploadedAgainTakesItsNewSizeAndPixels)
{
    // The first upload gives the name immutable storage; Apply after a
    // resize uploads the whole texture again at another size.
    const uint8_t red[4] = {255, 0, 0, 255};
    device->UploadTexture2D(904, 2, red, sizeof(red), 1, 1, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(ReadTextureLevel0(*device, 904, 1, 1), std::vector<uint8_t>(red, red + 4));
    // Starts as zeros; the loop sets the green and alpha bytes of each texel, giving opaque green.
    std::vector<uint8_t> green(2 * 2 * 4);
    for (size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    // GL refuses to give immutable storage another size, so going from 1 x 1 to 2 x 2 under the
    // same ID works only if the device replaces the GL texture.
    device->UploadTexture2D(904, 2, green.data(), green.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    // Comparing all four texels catches an upload that kept the old size or the old red pixel.
    EXPECT_EQ(ReadTextureLevel0(*device, 904, 2, 2), green);
    device->DeleteTexture(904);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The colours must arrive unchanged while alpha 128 turns into 255. Had the texture's alpha been
// used for blending, 200, 100 and 50 would not all come through exactly.
TEST_F(SmokeTest, TheOpaqueBlitterWritesAlphaOneWhateverTheTexture)
{
    const uint8_t halfAlpha[4] = {200, 100, 50, 128};
    device->UploadTexture2D(900, 2, halfAlpha, 4, 1, 1, 4, 1, 0, 0);
    // The blitter takes the GL name and not the device's texture ID, so the name is taken out of
    // the native pointer.
    const uint32_t name =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(device->GetNativeTexturePointer(900)));
    ASSERT_NE(name, 0u);
    ScreenBlitterGLES blitter;
    ASSERT_TRUE(blitter.Init(*device, 0));
    device->BeginFrame();
    device->SetViewport(RectInt(0, 0, kWidth, kHeight));
    blitter.BlitTexture(*device, name);
    device->EndFrame();
    Present();
    const uint8_t* p = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 50);
    EXPECT_EQ(p[3], 255);
    // The blitter's own GL objects are released through the call layer while the device still
    // exists.
    blitter.Release(device->GetCallLayer());
    device->DeleteTexture(900);
}

// Sets up the context by hand instead of using the fixture, then runs a compute shader over a
// buffer and reads the result back. The test issues no barrier itself, so the device must make the
// shader's writes visible to the read.
TEST(SmokeCompute, AComputeProgramDoublesABufferThatReadsBackAfterItsBarrier)
{
    ASSERT_TRUE(eagl::IsAvailable());
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    // Static because the service slot keeps a pointer to it.
    static GLESContextGlue glue; // the slot holds it
    // A static object keeps its fields if the test is repeated in the same process, so it is reset
    // before use.
    glue = GLESContextGlue();
    glue.getCurrentContext = &CurrentEAGLContext;
    Service<const GLESContextGlue>::Set(&glue);
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        // Lives in an inner block so that it is destroyed while the context is still current and
        // the glue is still in its slot.
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLApiES31));
        ASSERT_TRUE(device.Caps().hasComputeShaders);
        const uint32_t values[4] = {1, 2, 3, 40};
        // Buffer 7 has four elements of four bytes, the size of the values array.
        device.CreateComputeBuffer(7, 4, 4, 0);
        device.SetComputeBufferData(7, values, sizeof(values));
        uint32_t back[4] = {};
        // Reads the data back before any shader runs, so that a failure here points to the upload
        // and not to the dispatch.
        device.GetComputeBufferData(7, back, sizeof(back));
        EXPECT_EQ(back[3], 40u);

        const char source[] = "#version 310 es\nlayout(local_size_x = 4) in;\n"
                              "layout(std430, binding = 0) buffer B { uint v[]; };\n"
                              "void main() { v[gl_GlobalInvocationID.x] *= 2u; }\n";
        // The length leaves out the terminating zero that sizeof counts for a string literal.
        ComputeProgram* program =
            device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1);
        ASSERT_NE(program, nullptr);
        // Slot 0 matches "binding = 0" in the shader's buffer block.
        device.BindComputeStorageBuffer(7, 0, true);
        // One group of four invocations; each doubles the element at its own index, so 1 becomes 2
        // and 40 becomes 80.
        device.DispatchComputeProgram(program, 1, 1, 1);
        device.GetComputeBufferData(7, back, sizeof(back));
        EXPECT_EQ(back[0], 2u);
        EXPECT_EQ(back[3], 80u);
        device.DestroyComputeProgram(program);
        device.DestroyComputeBuffer(7);
        // Checks that destroying buffer 7 also removes it from the device's count.
        EXPECT_EQ(device.GetComputeBufferCount(), 0u);
    }
    // Runs after the device is gone but before the glue is withdrawn and the context released,
    // because the steps undo the set-up in reverse.
    DestroyBufferManagerGLES();
    Service<const GLESContextGlue>::Set(nullptr);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

// Compiles a program with storage blocks, an atomic counter and an image, and checks that
// reflection puts their names and bindings into the parameter set. Nothing is drawn.
TEST(SmokeReflection, ImagesCountersAndStorageBlocksReachTheParameterSet)
{
    ASSERT_TRUE(eagl::IsAvailable());
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    static GLESContextGlue glue; // the slot holds it
    glue = GLESContextGlue();
    glue.getCurrentContext = &CurrentEAGLContext;
    Service<const GLESContextGlue>::Set(&glue);
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLApiES31));
        ASSERT_TRUE(device.Caps().hasComputeShaders);
        // A storage block with a counter named after it, one without, and an
        // image; the fragment stage uses them all so nothing is optimised out.
        const char text[] = "!!GLES31\n"
                            "#ifdef VERTEX\n#version 310 es\nin vec4 in_POSITION0;\n"
                            "void main() { gl_Position = in_POSITION0; }\n#endif\n"
                            "#ifdef FRAGMENT\n#version 310 es\nprecision highp float;\n"
                            "layout(std430, binding = 2) buffer Items { uint items[]; };\n"
                            "layout(std430, binding = 3) readonly buffer Lonely { uint lonely[]; };\n"
                            "layout(binding = 1, offset = 4) uniform atomic_uint Items_counter;\n"
                            "layout(rgba8, binding = 3) writeonly uniform highp image2D _Target;\n"
                            "out vec4 color;\n"
                            "void main() {\n"
                            "  uint i = atomicCounterIncrement(Items_counter);\n"
                            "  items[i] = lonely[i];\n"
                            "  imageStore(_Target, ivec2(0), vec4(1.0));\n"
                            "  color = vec4(1.0);\n}\n#endif\n";
        GpuProgramCreationInfo info;
        GlslGpuProgramGLES program(SkipGpuProgramKindLine(text), info);
        ASSERT_TRUE(program.IsSupported());
        ASSERT_NE(info.paramSet, nullptr);
        const GpuProgramParamSet& set = *info.paramSet;

        // The parameter set stores name indices, so the expected names are turned into indices
        // before the comparison.
        FastPropertyName items, lonely, target;
        items.Init("Items");
        lonely.Init("Lonely");
        target.Init("_Target");
        // The checks in the loop run only on a match, so without these flags a set that lacked
        // both blocks would pass.
        bool sawItems = false, sawLonely = false;
        for (const GpuProgramParamSet::BufferParam& b : set.GetBufferParams())
        {
            if (b.name == items.index)
            {
                // Items_counter belongs to Items by its name. The shader declares it with binding
                // 1 and offset 4, and those are the two extra values expected here.
                sawItems = true;
                EXPECT_EQ(b.bindIndex, 2);
                EXPECT_EQ(b.extra0, 1); // the counter's buffer binding
                EXPECT_EQ(b.extra1, 4); // and its offset in it
            }
            if (b.name == lonely.index)
            {
                // No counter is named after Lonely, which shows as a binding of -1 with offset 0.
                sawLonely = true;
                EXPECT_EQ(b.bindIndex, 3);
                EXPECT_EQ(b.extra0, -1);
                EXPECT_EQ(b.extra1, 0);
            }
        }
        EXPECT_TRUE(sawItems);
        EXPECT_TRUE(sawLonely);
        // Asserted before the lookup, since entry 0 exists only if the image was found.
        ASSERT_EQ(GetImageParamCountGLES(set), 1u);
        int name = 0, unit = 0;
        GetImageParamGLES(set, 0, &name, &unit);
        EXPECT_EQ(name, target.index);
        // The image's unit is its declared binding. Lonely also has 3, but images and storage
        // blocks are numbered separately in GL.
        EXPECT_EQ(unit, 3);
    }
    DestroyBufferManagerGLES();
    Service<const GLESContextGlue>::Set(nullptr);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

// Sets compute uniforms with too much, too little and exactly enough data, and lets a shader copy
// chosen components into a buffer so that the stored values can be checked.
TEST(SmokeCompute, AUniformIsSetWhenThereIsEnoughDataAndTheExcessIsDropped)
{
    ASSERT_TRUE(eagl::IsAvailable());
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    static GLESContextGlue glue; // the slot holds it
    glue = GLESContextGlue();
    glue.getCurrentContext = &CurrentEAGLContext;
    Service<const GLESContextGlue>::Set(&glue);
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLApiES31));
        // Writes the two vec4s of _Scale and the 2x3 matrix's last element.
        const char source[] = "#version 310 es\nlayout(local_size_x = 1) in;\n"
                              "uniform vec4 _Scale[2];\nuniform mat2x3 _M;\nuniform uvec2 _U;\n"
                              "layout(std430, binding = 0) buffer B { float v[]; };\n"
                              "void main() { v[0] = _Scale[0].x; v[1] = _Scale[1].w; v[2] = _M[1][2];"
                              " v[3] = float(_U.y); }\n";
        ComputeProgram* program =
            device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1);
        ASSERT_NE(program, nullptr);
        // Reads the GL program name from the first four bytes of the program object, so it depends
        // on the name being stored there.
        const GLuint name = *reinterpret_cast<const uint32_t*>(program);
        const GLEntryPoints& gl = device.GetCallLayer().GL();
        // An array of two four-component vectors, so it takes 2 * 4 = 8 floats.
        GfxDeviceGLES::ComputeUniformGLES scale;
        scale.location = gl.glGetUniformLocation(name, "_Scale");
        scale.arraySize = 2;
        scale.columns = 4;
        // A GLSL mat2x3 has two columns of three components. In this record that is rows = 2 and
        // columns = 3, so rows counts the GLSL columns.
        GfxDeviceGLES::ComputeUniformGLES matrix;
        matrix.location = gl.glGetUniformLocation(name, "_M");
        matrix.rows = 2;
        matrix.columns = 3;
        GfxDeviceGLES::ComputeUniformGLES unsignedPair;
        unsignedPair.location = gl.glGetUniformLocation(name, "_U");
        unsignedPair.columns = 2;
        // The value in this field that goes with the unsigned integers of a uvec2.
        unsignedPair.type = 2;

        // Element 7 is the last one that fits and ends up in _Scale[1].w; the 99 is the excess
        // that has to be dropped.
        const float nine[9] = {1, 0, 0, 0, 0, 0, 0, 8, 99};
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        device.SetComputeUniform(program, scale, sizeof(nine), nine);
        EXPECT_TRUE(log.ConsoleContains("ComputeShader: Trying to set uniform with 9 elements whereas only 8 were "
                                        "expected. The excess data is being discarded."));
        // One float short of eight. The fives differ from the values already set, so a partial
        // write would be seen in the readback.
        const float seven[7] = {5, 5, 5, 5, 5, 5, 5};
        device.SetComputeUniform(program, scale, sizeof(seven), seven);
        EXPECT_TRUE(log.ConsoleContains(
            "ComputeShader: Trying to set uniform with 7 elements whereas 8 were expected. Could not set uniform."));
        // The last float is component 2 of column 1, the _M[1][2] that the shader copies out.
        const float m[6] = {0, 0, 0, 0, 0, 6};
        device.SetComputeUniform(program, matrix, sizeof(m), m);
        const uint32_t u[2] = {3, 42};
        device.SetComputeUniform(program, unsignedPair, sizeof(u), u);

        device.CreateComputeBuffer(7, 4, 4, 0);
        device.BindComputeStorageBuffer(7, 0, true);
        // Dispatched after all the uniform calls, so the buffer shows what each of them left in
        // the program.
        device.DispatchComputeProgram(program, 1, 1, 1);
        float back[4] = {};
        device.GetComputeBufferData(7, back, sizeof(back));
        // Still the 1 from the nine-float call and not a 5 from the refused one.
        EXPECT_FLOAT_EQ(back[0], 1.0f); // the short write changed nothing
        EXPECT_FLOAT_EQ(back[1], 8.0f);
        EXPECT_FLOAT_EQ(back[2], 6.0f);
        EXPECT_FLOAT_EQ(back[3], 42.0f);
        device.DestroyComputeProgram(program);
        device.DestroyComputeBuffer(7);
    }
    DestroyBufferManagerGLES();
    Service<const GLESContextGlue>::Set(nullptr);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

namespace
{
class SmokeTest31 : public SmokeTest
{
protected:
    // Level tells the fixture which GLES level to use; the tests of this class need 3.1 for
    // storage blocks.
    int Level() const override { return kGLApiES31; }
};
} // namespace

// Binds a buffer as a random-write target, draws, and looks for the number that the fragment
// shader stores in it.
TEST_F(SmokeTest31, ABufferRandomWriteTargetIsBoundForTheDraw)
{
    ASSERT_TRUE(device->Caps().hasComputeShaders);
    const std::string text = MarksProgram(7);
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(text.c_str(), info);
    // GLES 3.1 lets a driver offer no storage blocks in fragment shaders, so a program that fails
    // here means a skip and not an error. The check comes before any buffer is created, so nothing
    // is left to clean up.
    if (!program.IsSupported())
        GTEST_SKIP() << "fragment storage blocks unsupported";
    // Starts the buffer at zero, so a 7 in it can have come only from the draw.
    const uint32_t zero[4] = {};
    device->CreateComputeBuffer(31, 4, 4, 0);
    device->SetComputeBufferData(31, zero, sizeof(zero));
    // Index 1 is the binding declared for the Marks block. It is set before the draw so that the
    // shader finds the buffer there.
    device->SetRandomWriteTargetBuffer(1, 31);

    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vb = ScreenTriangle(*device, declaration);
    device->BeginFrame();
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    DrawTriangleWith(*device, program, info, values.data(), vb, declaration);
    device->EndFrame();
    uint32_t back[4] = {};
    device->GetComputeBufferData(31, back, sizeof(back));
    EXPECT_EQ(back[0], 7u);
    // Takes the buffer off its target before it is destroyed, so that no target goes on naming it.
    device->ClearRandomWriteTargets();
    device->DeleteVertexBuffer(vb);
    device->DestroyComputeBuffer(31);
}

// A buffer the pass's values name is bound on its block's binding when the
// program is applied, so the draw writes into it.
TEST_F(SmokeTest31, AppliedBufferValuesAreBoundOnTheirBlocks)
{
    ASSERT_TRUE(device->Caps().hasComputeShaders);
    const std::string text = MarksProgram(9);
    // The program adds its reflected names to this set during construction, so info must point to
    // it before the program is made.
    PropertyNameSet passNames;
    GpuProgramCreationInfo info;
    info.propertyNames = &passNames;
    GlslGpuProgramGLES program(text.c_str(), info);
    if (!program.IsSupported())
        GTEST_SKIP() << "fragment storage blocks unsupported";
    const int marks = FastPropertyName::IndexForName("Marks");
    // Marks appears only inside the shader text, so it can have reached the set only through
    // reflection.
    EXPECT_TRUE(passNames.names.Contains(marks)) << "the reflected block's name reaches the pass";
    const uint32_t zero[4] = {};
    device->CreateComputeBuffer(32, 4, 4, 0);
    device->SetComputeBufferData(32, zero, sizeof(zero));

    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vb = ScreenTriangle(*device, declaration);
    device->BeginFrame();
    // The buffer handles close the value buffer, one per buffer parameter.
    const auto& bufferParams = info.paramSet->GetBufferParams();
    // No spare bytes here, unlike in the other tests: the handles are found by counting back from
    // the end, so the size must be exact.
    std::vector<uint8_t> values(info.paramSet->GetValuesSize(), 0);
    // One four-byte handle for each buffer parameter. With a single parameter this is the last
    // four bytes of the buffer.
    size_t at = values.size() - 4 * bufferParams.size();
    bool named = false;
    for (const GpuProgramParamSet::BufferParam& p : bufferParams)
    {
        if (p.name == marks)
        {
            const uint32_t id = 32;
            // The handle is the device's buffer ID, not a GL name. The test sets no random-write
            // target, so this value alone has to get the buffer bound.
            std::memcpy(values.data() + at, &id, sizeof(id));
            named = true;
        }
        // Moves on for parameters that do not match as well, so that position and parameter stay
        // in step.
        at += 4;
    }
    // Without a handle written the draw would have no buffer to write to, and the final check
    // would fail for a misleading reason.
    ASSERT_TRUE(named);
    DrawTriangleWith(*device, program, info, values.data(), vb, declaration);
    device->EndFrame();
    // Makes the fragment shader's writes visible to the read that follows.
    device->GetCallLayer().GL().glMemoryBarrier(GL_ALL_BARRIER_BITS);
    uint32_t back[4] = {};
    device->GetComputeBufferData(32, back, sizeof(back));
    EXPECT_EQ(back[0], 9u);
    device->DeleteVertexBuffer(vb);
    device->DestroyComputeBuffer(32);
}

// Uploads a compressed level to a driver without the format and expects the same pixels that the
// decoder gives when called directly.
TEST_F(SmokeTest, APVRTCLevelTheDriverLacksIsDecodedInSoftware)
{
    // Mesa has no PVRTC: the level goes through the textures module's decoder.
    constexpr int kFormat = 32; // PVRTC 4 bits per pixel, RGB
    constexpr int kSize = 8;
    // Four bits a pixel is half a byte, so an 8 x 8 level takes 32 bytes.
    std::vector<uint8_t> blocks(kSize * kSize / 2);
    // A fixed pattern that varies from byte to byte: 11, 48, 85 and so on, wrapping at 256.
    // Uniform blocks could hide an error in the block order.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> expected(kSize * kSize * 4);
    ASSERT_TRUE(DecodePVRTC(kFormat, kSize, kSize, blocks.data(), kSize, expected.data()));
    // Static because the service slot keeps its address. It is registered before the upload, which
    // is when the device needs the decoder.
    static const GfxCompressedDecoder kPVRTCDecoder{&DecodePVRTC};
    Service<const GfxCompressedDecoder>::Set(&kPVRTCDecoder);
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        device->UploadTexture2D(901, 2, blocks.data(), blocks.size(), kSize, kSize, kFormat, 1, 0, 0);
        EXPECT_TRUE(log.ConsoleContains("WARNING: PVRTC texture format is not supported, decompressing texture\n"));
    }
    // Takes the decoder out again so that later tests start without one.
    Service<const GfxCompressedDecoder>::Set(nullptr);
    const std::vector<uint8_t> pixels = ReadTextureLevel0(*device, 901, kSize, kSize);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // Colour channels; an RGB format may read alpha as opaque.
        if ((i & 3) != 3)
        {
            // The index printed on failure is a byte position: i / 4 gives the pixel and i % 4 the
            // channel.
            ASSERT_EQ(pixels[i], expected[i]) << i;
        }
    }
    device->DeleteTexture(901);
}
