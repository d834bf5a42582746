/*
 * Builds a Metal device for each test, drives whole frames through it and lets the test look at
 * the presented pixels. SetUp creates the system device and queue, publishes the glue through
 * Service, and then makes the device, the layer and a depth texture; TearDown releases them in the
 * reverse direction. A frame runs from StartFrame through the draws to EndFrame, and only then
 * does Pixel see it. For drawing, MakeColorPrograms comes first, then SetColorPass, then DrawQuad.
 * Vertex buffers and programs collect in lists that TearDown empties while the device still
 * exists.
 */
#pragma once
// A Metal device over the stand-in with a drawable screen of kWidth x
// kHeight pixels, the shell's glue filled by the test, and small programs.
#include "Platform/metal/Metal.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/metal/DeviceMetal.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace velto::test
{
// The glue's callbacks capture nothing, so what they hand out lives in static storage instead of
// the fixture. The accessors return references, so a test can replace a value.
struct MetalTestShell
{
    static mtl::Ref<mtl::Device>& Device()
    {
        static mtl::Ref<mtl::Device> device;
        return device;
    }
    static mtl::Ref<mtl::CommandQueue>& Queue()
    {
        static mtl::Ref<mtl::CommandQueue> queue;
        return queue;
    }
    // Set by notifyPresent and not reset by the fixture: a test that checks it must first set it
    // to false.
    static bool& Present()
    {
        static bool presented = false;
        return presented;
    }
    // SetUp and TearDown leave this alone, so a test that changes it must put it back for those
    // that follow.
    static int& PhysicalMemory()
    {
        static int mb = 1000;
        return mb;
    }
};

class MetalDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override
    {
        MetalTestShell::Device() = mtl::Device::CreateSystemDefaultDevice();
        ASSERT_TRUE(MetalTestShell::Device()) << "no OpenGL ES 3.2 context for the stand-in";
        MetalTestShell::Queue() = MetalTestShell::Device()->NewCommandQueue();
        // Static because Service is given its address, which must outlive SetUp. The assignment
        // below wipes whatever callbacks an earlier test put in.
        static MetalShellGlue glue;
        glue = MetalShellGlue();
        glue.screenSize = [](unsigned* w, unsigned* h) { *w = kWidth, *h = kHeight; };
        glue.device = [] { return MetalTestShell::Device().get(); };
        glue.commandQueue = [] { return MetalTestShell::Queue().get(); };
        glue.notifyPresent = [] { MetalTestShell::Present() = true; };
        glue.physicalMemoryMB = [] { return MetalTestShell::PhysicalMemory(); };
        // Published before the device is created, and withdrawn in TearDown only after the device
        // is gone.
        Service<const MetalShellGlue>::Set(&glue);
        TextureIDMap::Initialize();
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal, 0)));
        ASSERT_TRUE(device);
        layer.SetDevice(MetalTestShell::Device().get());
        layer.SetDrawableSize(kWidth, kHeight);
        // One depth texture serves all frames of a test; its size must match the drawable's, as
        // StartFrame pairs the two.
        mtl::TextureDescriptor depthDesc;
        depthDesc.pixelFormat = mtl::PixelFormatDepth32Float;
        depthDesc.width = kWidth;
        depthDesc.height = kHeight;
        depthTexture = MetalTestShell::Device()->NewTextureWithDescriptor(depthDesc);
    }

    void TearDown() override
    {
        // Buffers and programs are freed through the device, so they go before device.reset(). If
        // SetUp stopped early both lists are empty and the null device isn't touched.
        DeleteBuffers();
        for (GpuProgram* p : programs)
            device->DestroyGpuProgram(p);
        programs.clear();
        device.reset();
        Service<const MetalShellGlue>::Set(nullptr);
        MetalTestShell::Queue() = nullptr;
        MetalTestShell::Device() = nullptr;
    }

    // The shell's start of a frame: a drawable wrapped in the back-buffer
    // surfaces.
    void StartFrame()
    {
        drawable = layer.NextDrawable();
        ASSERT_TRUE(drawable);
        // Starting from a default surface keeps anything from the previous frame out of this one.
        color = RenderSurfaceMetal();
        color.width = kWidth;
        color.height = kHeight;
        color.backBuffer = true;
        color.texture = drawable->GetTexture();
        depth = RenderSurfaceMetal();
        depth.width = kWidth;
        depth.height = kHeight;
        depth.colorSurface = false;
        depth.backBuffer = true;
        depth.texture = depthTexture;
        // Takes the addresses of the two members, so they must stay in place until the frame is
        // finished. It comes before BeginFrame, so the back buffer is known when the device's
        // frame starts.
        StartDisplayFrameMetal(&color, &depth);
        device->BeginFrame();
    }

    // Presents and commits; the layer keeps the frame (rows from the top).
    void EndFrame()
    {
        device->PresentFrame();
        device->EndFrame();
        mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal();
        ASSERT_TRUE(commands);
        // Metal wants the present scheduled on the command buffer before it is committed.
        commands->PresentDrawable(drawable.get());
        commands->Commit();
        // Drops the reference so that the next StartFrame begins with a new drawable.
        drawable = nullptr;
    }

    // Here y counts from the top: in a frame 32 wide, Pixel(3, 2) is at byte (2 * 32 + 3) * 4 =
    // 268. Coordinates aren't checked.
    const uint8_t* Pixel(int x, int y) const
    {
        const mtl::MetalLayer::Frame& f = layer.GetLastPresentedFrame();
        return f.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)) * 4;
    }

    // Widened to int so that a failed comparison prints numbers and not characters.
    static std::vector<int> RGBA(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

    // A program of the stage from GLSL text (the part after "metal_vs ").
    GpuProgramMetal* MakeProgram(const char* prefix, const std::string& glsl)
    {
        // The creation info is dropped on return, which is why MakeColorPrograms describes the
        // parameters by hand.
        GpuProgramCreationInfo info;
        GpuProgram* p = CreateGpuProgramMetal((std::string(prefix) + "\n" + glsl).c_str(), info);
        programs.push_back(p);
        return static_cast<GpuProgramMetal*>(p);
    }

    // Position through the MVP of vertex buffer 0; colour from fragment
    // buffer 0.
    void MakeColorPrograms()
    {
        vertex = MakeProgram("metal_vs", R"(#version 300 es
layout(std140) uniform VertexBuffer0 { highp mat4 glstate_matrix_mvp; };
layout(location = 0) in highp vec4 in_POSITION0;
void xlatMtlMain() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
)");
        fragment = MakeProgram("metal_fs", R"(#version 300 es
layout(std140) uniform FragmentBuffer0 { highp vec4 _Color; };
layout(location = 0) out highp vec4 out_color;
void xlatMtlMain() { out_color = _Color; }
)");
        ASSERT_TRUE(vertex->IsSupported() && fragment->IsSupported());
        vertexParams = std::make_unique<GpuProgramParamSet>();
        // The sizes follow the shaders' blocks: 64 bytes for the 4 x 4 float matrix here, 16 for
        // the one vector of the fragment stage.
        vertexParams->AddConstantBuffer(1000, 64, 0);
        vertexParams->AddMatrixParam("glstate_matrix_mvp", 1001, 0, 0, 4, 4, 0);
        vertexParams->Finalize();
        fragmentParams = std::make_unique<GpuProgramParamSet>();
        fragmentParams->AddConstantBuffer(1002, 16, 0);
        fragmentParams->AddVectorParam(1003, 0, 0, 4, 0);
        fragmentParams->Finalize();
    }

    void SetColorPass(float r, float g, float b, float a)
    {
        const float values[4] = {r, g, b, a};
        // The colour is copied to a member so that the pointer given to the device stays valid
        // after this returns; the next call overwrites it.
        std::memcpy(fragmentValues, values, sizeof(values));
        GpuProgram* p[kShaderTypeCount] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
        const GpuProgramParamSet* s[kShaderTypeCount] = {nullptr, vertexParams.get(), fragmentParams.get(),
                                                         nullptr, nullptr, nullptr};
        const uint8_t* v[kShaderTypeCount] = {nullptr, nullptr, fragmentValues, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(p, s, v);
    }

    // A quad from (x0, y0) to (x1, y1) in clip space, drawn as two triangles.
    void DrawQuad(float x0, float y0, float x1, float y1, float z = 0.5f)
    {
        // Two triangles sharing the diagonal from (x0, y0) to (x1, y1): 6 vertices of 3 floats,
        // hence the stride of 12.
        const float v[] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
        VertexBuffer* vb = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vb, 0, 0, sizeof(v), v, 0);
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
        VertexChannelBindings bindings;
        bindings.Bind(0, 12);
        const VertexStreamSource stream = {vb, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
        buffers.push_back(vb);
    }

    void DeleteBuffers()
    {
        for (VertexBuffer* b : buffers)
            device->DeleteVertexBuffer(b);
        // Emptied so that a test may call this itself without TearDown deleting the same buffers
        // again.
        buffers.clear();
    }

    std::unique_ptr<GfxDeviceMetal> device;
    mtl::MetalLayer layer;
    mtl::Ref<mtl::Drawable> drawable;
    mtl::Ref<mtl::Texture> depthTexture;
    RenderSurfaceMetal color, depth;
    std::vector<GpuProgram*> programs;
    std::vector<VertexBuffer*> buffers;
    // Not owned here: both also stand in programs, through which they are destroyed.
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
    std::unique_ptr<GpuProgramParamSet> vertexParams, fragmentParams;
    alignas(16) uint8_t fragmentValues[16] = {};
};
} // namespace velto::test
