// The device on the real driver (Mesa, headless EGL): creation, a cleared and
// presented frame read back, a drawn triangle, and a compile failure.
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GpuProgramGLES.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using velto::test::ScopedLogCapture;

namespace
{
void* CurrentEAGLContext()
{
    return eagl::EAGLContext::CurrentContext();
}

class SmokeTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override
    {
        ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(context, nullptr) << eagl::GetLastError();
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
        GLESContextGlue glue;
        glue.getCurrentContext = &CurrentEAGLContext;
        SetGLESContextGlue(glue);
        TextureIDMap::Initialize();
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(kGLApiES30));
        BuildScreen();
    }
    void TearDown() override
    {
        if (device)
        {
            CallLayerGLES& gl = device->GetCallLayer();
            gl.DeleteFramebuffer(framebuffer);
            uint32_t rb = renderbuffer;
            gl.DeleteRenderbuffer(rb);
        }
        device.reset();
        DestroyBufferManagerGLES();
        SetGLESContextGlue(GLESContextGlue());
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // The screen as the shell makes it: the layer's renderbuffer in a
    // framebuffer the device takes as its back buffer.
    void BuildScreen()
    {
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        layer.SetPixelSize(kWidth, kHeight);
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        gl.glGenFramebuffers(1, &framebuffer);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
        RenderSurfaceGLES color, depth;
        color.width = depth.width = kWidth;
        color.height = depth.height = kHeight;
        color.renderbuffer = renderbuffer;
        color.glFormat = GL_RGBA8;
        depth.flags = kSurfaceNoStorage;
        device->SetBackBufferSurfaces(&color, &depth, framebuffer);
    }
    void Present()
    {
        device->GetCallLayer().GL().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    }
    const uint8_t* Pixel(int x, int y) const
    {
        const eagl::CAEAGLLayer::Frame& f = layer.GetLastPresentedFrame();
        return f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * 4;
    }

    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    GLuint renderbuffer = 0;
    uint32_t framebuffer = 0;
};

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
} // namespace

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
            EXPECT_NEAR(p[0], 51, 1) << x << "," << y;
            EXPECT_NEAR(p[1], 102, 1);
            EXPECT_NEAR(p[2], 153, 1);
            EXPECT_EQ(p[3], 255);
        }
}

TEST_F(SmokeTest, AProgramDrawsATriangleWithItsUniform)
{
    GpuProgramCreationInfo info;
    GlslGpuProgramGLES program(kSolidProgram, info);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(info.paramSet, nullptr);

    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 2};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    const float triangle[6] = {-1, -1, 3, -1, -1, 3};
    VertexBuffer* vb = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(triangle), triangle, 0);

    device->BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    std::vector<uint8_t> values(info.paramSet->GetValuesSize() + 64, 0);
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(values.data(), red, sizeof(red));
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &program};
    const GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, info.paramSet};
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    device->SetShadersThreadable(programs, sets, buffers);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(noCull));
    VertexStreamSource stream = {vb, 8};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, *info.channelBindings);
    device->EndFrame();
    Present();
    const uint8_t* p = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    device->DeleteVertexBuffer(vb);
}

TEST_F(SmokeTest, ABrokenShaderPrintsTheCompilerLogAndIsUnsupported)
{
    const char broken[] = "!!GLES3\n#ifdef VERTEX\n#version 300 es\nvoid main() { gl_Position = undefinedThing; }\n"
                          "#endif\n#ifdef FRAGMENT\n#version 300 es\nvoid main() {}\n#endif\n";
    GpuProgramCreationInfo info;
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    GlslGpuProgramGLES program(broken, info);
    EXPECT_FALSE(program.IsSupported());
    EXPECT_TRUE(log.ConsoleContains("-------- Shader compilation failed\n"));
    EXPECT_TRUE(log.ConsoleContains("-------- GLSL error:\n\n"));
    EXPECT_TRUE(log.ConsoleContains("vertex shader"));
}

TEST_F(SmokeTest, RedundantStateIsNotSentAgain)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = 5;
    blend.dstBlend = blend.dstBlendAlpha = 10;
    DeviceBlendState* state = device->CreateBlendState(blend);
    device->SetBlendState(state);
    const uint64_t before = device->GetCallLayer().GetCallCount();
    for (int i = 0; i < 10; ++i)
        device->SetBlendState(state);
    EXPECT_EQ(device->GetCallLayer().GetCallCount(), before);
}

TEST_F(SmokeTest, TransformFeedbackSkinsVerticesByTheirBones)
{
    ASSERT_TRUE(device->Caps().hasTransformFeedback);
    // Two vertices: position, normal, bone indices (ints), weights.
    struct SkinVertex
    {
        float position[3];
        float normal[3];
        int32_t bones[4];
        float weights[4];
    };
    static_assert(sizeof(SkinVertex) == 56);
    const SkinVertex source[2] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
                                  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}}};
    VertexBuffer* in = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(in, 0, 0, sizeof(source), source, 0);
    VertexBuffer* out = device->CreateVertexBuffer();
    Matrix4x4f bones[2] = {Matrix4x4f(Matrix4x4f::IdentityTag()), Matrix4x4f(Matrix4x4f::IdentityTag())};
    bones[0].m_Data[12] = 10.0f; // bone 0 moves by +10 in x
    bones[1].m_Data[13] = -5.0f; // bone 1 by -5 in y
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(poses, nullptr);
    device->UpdateSkinPoseBuffer(poses, bones, 2);
    device->SkinOnGPU(in, out, poses, 2, 1, 0);

    CallLayerGLES& gl = device->GetCallLayer();
    const uint32_t name = GfxDeviceGLES::GetBufferName(out);
    ASSERT_NE(name, 0u);
    const float* skinned =
        static_cast<const float*>(gl.MapBufferRange(name, kGLBufferCopyRead, 0, 48, GL_MAP_READ_BIT));
    ASSERT_NE(skinned, nullptr);
    EXPECT_FLOAT_EQ(skinned[0], 11.0f);
    EXPECT_FLOAT_EQ(skinned[1], 0.0f);
    EXPECT_FLOAT_EQ(skinned[4], 1.0f); // normal unchanged by a translation
    EXPECT_FLOAT_EQ(skinned[6], 0.0f);
    EXPECT_FLOAT_EQ(skinned[7], -4.0f);
    gl.UnmapBuffer(name, kGLBufferCopyRead);
    device->DeleteGPUSkinPoseBuffer(poses);
    device->DeleteVertexBuffer(in);
    device->DeleteVertexBuffer(out);
}

TEST_F(SmokeTest, TheOpaqueBlitterWritesAlphaOneWhateverTheTexture)
{
    const uint8_t halfAlpha[4] = {200, 100, 50, 128};
    device->UploadTexture2D(900, 2, halfAlpha, 4, 1, 1, 4, 1, 0, 0);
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
    blitter.Release(device->GetCallLayer());
    device->DeleteTexture(900);
}

TEST(SmokeCompute, AComputeProgramDoublesABufferThatReadsBackAfterItsBarrier)
{
    ASSERT_TRUE(eagl::IsAvailable());
    std::unique_ptr<eagl::EAGLContext> context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
    GLESContextGlue glue;
    glue.getCurrentContext = &CurrentEAGLContext;
    SetGLESContextGlue(glue);
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kGLApiES31));
        ASSERT_TRUE(device.Caps().hasComputeShaders);
        const uint32_t values[4] = {1, 2, 3, 40};
        device.CreateComputeBuffer(7, 4, 4, 0);
        device.SetComputeBufferData(7, values, sizeof(values));
        uint32_t back[4] = {};
        device.GetComputeBufferData(7, back, sizeof(back));
        EXPECT_EQ(back[3], 40u);

        const char source[] = "#version 310 es\nlayout(local_size_x = 4) in;\n"
                              "layout(std430, binding = 0) buffer B { uint v[]; };\n"
                              "void main() { v[gl_GlobalInvocationID.x] *= 2u; }\n";
        ComputeProgram* program =
            device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1);
        ASSERT_NE(program, nullptr);
        device.BindComputeStorageBuffer(7, 0, true);
        device.DispatchComputeProgram(program, 1, 1, 1);
        device.GetComputeBufferData(7, back, sizeof(back));
        EXPECT_EQ(back[0], 2u);
        EXPECT_EQ(back[3], 80u);
        device.DestroyComputeProgram(program);
        device.DestroyComputeBuffer(7);
        EXPECT_EQ(device.GetComputeBufferCount(), 0u);
    }
    DestroyBufferManagerGLES();
    SetGLESContextGlue(GLESContextGlue());
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
