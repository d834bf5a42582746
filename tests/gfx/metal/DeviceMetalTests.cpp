// The Metal device over the stand-in: creation and capabilities, frames and
// passes, viewport, state caches, buffers, constants, textures, surfaces,
// read-back and programs.
#include "tests/gfx/metal/MetalDeviceFixture.h"

#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDeviceStates.h"
#include "Runtime/gfx/GfxTextureSettings.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/metal/ClearMetal.h"

#include <algorithm>
#include <cstring>

namespace
{
using velto::test::MetalDeviceTest;
using velto::test::MetalTestShell;
using velto::test::ScopedLogCapture;

// Drives a Metal graphics device through its public calls and checks what comes out: pixels,
// console text, counters, labels and native objects. The fixture tests share one pattern:
// StartFrame, a clear or a target change that opens a pass, state and draws, then EndFrame, after
// which the stored pixels are compared. Engine rectangles count rows from the bottom, while Pixel
// and GetBytes count them from the top, so many expectations depend on that flip. The encoder
// state read between steps shows whether a pass is open: 0 after StartFrame, 1 after a clear, 2
// after EndRenderPass. The creation test and the entry pool test work without the fixture.
TEST(DeviceMetalCreation, FillsTheCapabilitiesOrGivesNoDeviceWithoutTheShellsDevice)
{
    // Registered by address and filled in further after registration, so it must outlive this
    // scope's calls; the device function added later is seen without a second Set.
    static MetalShellGlue glue;
    // A static keeps its value when the test is repeated in one process. Without this reset the
    // second run would still have the device function and the null expectation below would fail.
    glue = MetalShellGlue();
    glue.screenSize = [](unsigned* w, unsigned* h) { *w = 640, *h = 480; };
    Service<const MetalShellGlue>::Set(&glue);
    {
        ScopedLogCapture capture(ScopedLogCapture::Source::kCallback);
        EXPECT_EQ(CreateGfxDeviceMetal(kGfxRendererMetal, 0), nullptr);
        EXPECT_TRUE(capture.ConsoleContains("Init: screen size 640x480\n"));
        EXPECT_FALSE(capture.ConsoleContains("Initializing Metal device caps"));
    }
    // Static because the device function is a lambda without captures, which can reach a static
    // local but not an ordinary one.
    static mtl::Ref<mtl::Device> metal;
    metal = mtl::Device::CreateSystemDefaultDevice();
    ASSERT_TRUE(metal);
    glue.device = [] { return metal.get(); };
    glue.physicalMemoryMB = [] { return 1000; };
    TextureIDMap::Initialize();
    ScopedLogCapture capture(ScopedLogCapture::Source::kCallback);
    std::unique_ptr<GfxDevice> device(CreateGfxDeviceMetal(kGfxRendererMetal, 0));
    ASSERT_TRUE(device);
    EXPECT_TRUE(capture.ConsoleContains("Initializing Metal device caps\n"));
    const GfxCaps& caps = GetGfxCaps();
    EXPECT_EQ(caps.rendererString, metal->Name());
    EXPECT_EQ(caps.vendorString, "Apple");
    EXPECT_EQ(caps.versionString, "Metal");
    EXPECT_EQ(caps.shaderCapsLevel, 30);
    EXPECT_EQ(caps.videoMemoryMB, 256.0f); // 1000 rounds up to 1024, a quarter
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxMRTs, 4);
    EXPECT_FALSE(caps.usesGLProjection);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatR16]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[11]);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(device->GetNativeDevicePointer(), metal.get());
    // The device goes first, while the glue and the native device it was made from still exist.
    // Only then is the service emptied and the static reference dropped, which would otherwise
    // hold the native device until the process ends.
    device.reset();
    Service<const MetalShellGlue>::Set(nullptr);
    metal = nullptr;
}

// Follows one whole frame: the clear opens the pass, one quad covers half the target, and the
// result is read back after presenting. Two pixels are enough to show both the draw and the part
// only the clear touched.
TEST_F(MetalDeviceTest, FrameClearsDrawsAndPresentsOnTheShellsDrawable)
{
    MakeColorPrograms();
    StartFrame();
    EXPECT_EQ(device->GetFrameCounter(), 1u);
    EXPECT_EQ(device->GetEncoderState(), 0);
    const float blue[4] = {0, 0, 1, 1};
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    EXPECT_EQ(device->GetEncoderState(), 1); // the clear became the pass's load action
    SetColorPass(1, 0, 0, 1);
    // The corners are x0, y0, x1, y1 in clip space, where y grows upwards. Y from 0 to 1 is
    // therefore the upper half, which holds the small row numbers of Pixel: row 2 must be red and
    // row kHeight - 2 must keep the clear's blue.
    DrawQuad(-1, 0, 1, 1); // the upper half of clip space
    EndFrame();
    EXPECT_TRUE(MetalTestShell::Present());
    EXPECT_EQ(device->GetLastCompletedFrame(), 1u); // the completion handler ran
    EXPECT_EQ(RGBA(Pixel(4, 2)), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(RGBA(Pixel(4, kHeight - 2)), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(device->GetFrameStats().counters.drawCalls, 1u);
    EXPECT_EQ(device->GetFrameStats().counters.triangles, 2u);
    // Between frames there is no command buffer to hand out.
    EXPECT_FALSE(FinishDisplayFrameMetal());
}

// A load action can clear only as a pass begins. The first clear opens the pass that way; the
// second finds it open, so it has to go through the registered hook, which counts the calls.
TEST_F(MetalDeviceTest, ASecondClearInAPassDrawsWithTheClearShader)
{
    static int shaderClears = 0;
    // The counter is static so that the lambda can reach it without a capture, and it is set to
    // zero here so a repeated run does not start from the last run's count.
    shaderClears = 0;
    static MetalClearHook hook;
    hook.clearWithShader = [](uint32_t, const float*, float, int) { ++shaderClears; };
    Service<const MetalClearHook>::Set(&hook);
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(shaderClears, 0);
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(shaderClears, 1);
    // The hook is taken out before the test ends, so later tests do not count into this one's
    // static.
    Service<const MetalClearHook>::Set(nullptr);
    EndFrame();
}

TEST_F(MetalDeviceTest, BackBufferViewportIsFlippedToTheTopLeftOrigin)
{
    MakeColorPrograms();
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    // The lower half, bottom-up as the engine gives it.
    device->SetViewport(RectInt(0, 0, kWidth, kHeight / 2));
    EXPECT_EQ(device->GetViewport().y, 0);
    // The applied row is target height - (y + height). For a target of height H this gives H - (0
    // + H / 2) = H / 2, while GetViewport still returns the engine's own bottom-up value.
    EXPECT_EQ(device->GetAppliedViewport().y, kHeight / 2);
    // A rectangle reaching past the top is cut at the top.
    device->SetScissorRect(RectInt(0, 4, 8, kHeight));
    // Switched off before the draw, so the viewport alone bounds the pixels checked below.
    device->DisableScissor();
    SetColorPass(0, 1, 0, 1);
    // The quad spans all of clip space, which the viewport maps to the lower half of the target.
    // Only the bottom rows may turn green.
    DrawQuad(-1, -1, 1, 1);
    EndFrame();
    EXPECT_EQ(Pixel(4, kHeight - 1)[1], 255); // bottom row drawn
    EXPECT_EQ(Pixel(4, 0)[1], 0);             // top row not

    RenderSurfaceBase* rt = device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 7, 0);
    RenderTargetSetup setup;
    setup.color[0] = rt;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt(0, 0, 8, 4));
    // A flip would have given 8 - (0 + 4) = 4 here, so 0 shows that the rectangle was passed on as
    // it came.
    EXPECT_EQ(device->GetAppliedViewport().y, 0); // render textures keep the rectangle
    device->DestroyRenderSurface(rt);
}

// Compares two kinds of target change by the counter and the encoder state: setting an equal setup
// leaves the open pass alone, setting a different one ends it. Ending a pass needlessly would lose
// the chance to go on drawing without a store and a load.
TEST_F(MetalDeviceTest, RenderTargetChangesEndThePassAndUnchangedSetupsCostNothing)
{
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    const uint32_t changes = device->GetFrameStats().counters.renderTargetChanges;
    // A copy of the active setup, not the object itself, so the device has to recognise it as
    // unchanged by its contents.
    RenderTargetSetup same = device->GetActiveSetup().setup;
    device->SetRenderTargets(same);
    EXPECT_EQ(device->GetEncoderState(), 1);
    EXPECT_EQ(device->GetFrameStats().counters.renderTargetChanges, changes);

    RenderSurfaceBase* rt = device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 0, kMetalSurfaceHasMipMap | 0x80);
    RenderTargetSetup setup;
    setup.color[0] = rt;
    setup.colorCount = 1;
    setup.cubeFace = 7;
    device->SetRenderTargets(setup);
    EXPECT_EQ(device->GetFrameStats().counters.renderTargetChanges, changes + 1);
    // Setting the targets ends the old pass but opens no new one. That waits for the clear below,
    // which can then become the new pass's load action.
    EXPECT_EQ(device->GetEncoderState(), 0);
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    EXPECT_EQ(device->GetEncoderState(), 1);
    device->EndRenderPass();
    EXPECT_EQ(device->GetEncoderState(), 2);
    // The pass end removed colour 0 and depth from the active setup.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), nullptr);
    EndFrame();
    // The pointer is taken by reference and nulled, which the next line checks. Code holding
    // another copy of the pointer has to clear that copy itself.
    device->DestroyRenderSurface(rt);
    EXPECT_EQ(rt, nullptr);
}

// Equal descriptions give the same state object, so the address of a state can stand for its
// contents when pipelines are looked up. The draws then show when the cached pipeline is used
// again and when a new one is built.
TEST_F(MetalDeviceTest, StateObjectsAreSharedAndPipelinesCachedByKey)
{
    GfxBlendState blend;
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
    GfxBlendState masked = blend;
    // Red is the mask bit of value 8, so 7 = 4 + 2 + 1 lets green, blue and alpha through and
    // holds red back.
    masked.renderTargetWriteMask = 7;
    EXPECT_NE(device->CreateBlendState(masked), device->CreateBlendState(blend));

    MakeColorPrograms();
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    device->SetBlendState(device->CreateBlendState(masked));
    GfxRasterState raster;
    raster.cullMode = 0;
    device->SetRasterState(device->CreateRasterState(raster));
    SetColorPass(1, 1, 1, 1);
    DrawQuad(-1, -1, 1, 1);
    DrawQuad(-1, -1, 0, 0);
    EXPECT_EQ(device->GetPipelineCount(), 1u); // the second draw had the same key
    device->SetBlendState(device->CreateBlendState(blend));
    SetColorPass(1, 1, 1, 1);
    // The geometry is the same as in the draw before and only the blend state differs. That alone
    // must give a second pipeline.
    DrawQuad(-1, -1, 0, 0);
    EXPECT_EQ(device->GetPipelineCount(), 2u);
    EndFrame();
    // Write mask 7 (green, blue, alpha) needed blending on: red kept the clear's 0.
    EXPECT_EQ(RGBA(Pixel(kWidth - 1, 0)), (std::vector<int>{0, 255, 255, 255}));
    // The bottom-left quarter was drawn last, without the mask, so red arrives there. The
    // top-right pixel above was reached by the masked draw only.
    EXPECT_EQ(RGBA(Pixel(0, kHeight - 1)), (std::vector<int>{255, 255, 255, 255}));
}

// A vertex layout that cannot become a Metal pipeline must cost one message, not one per draw, and
// must leave the target as the clear made it.
TEST_F(MetalDeviceTest, PipelineThatFailsPrintsOnceAndDrawsNothing)
{
    MakeColorPrograms();
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    SetColorPass(1, 1, 1, 1);
    // A half-float position of dimension 1 has no Metal vertex format.
    const uint16_t halves[6] = {};
    VertexBuffer* vb = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(halves), halves, 0);
    buffers.push_back(vb);
    VertexChannelsLayout layout = {};
    // The last two numbers are the component format and the dimension: 1 and 1 for a single half
    // float here, against 0 and 3 for the three-float positions used in other tests.
    layout.channels[0] = {0, 0, 1, 1};
    VertexChannelBindings bindings;
    bindings.Bind(0, 12);
    const VertexStreamSource stream = {vb, 2};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // Starts after the setup, so the count of messages below covers the two draws and nothing
    // before them.
    ScopedLogCapture capture(ScopedLogCapture::Source::kCallback);
    // The first pass round the loop meets the failure and prints it; the second uses the same key
    // and must stay silent, which needs the failure itself to be remembered.
    for (int i = 0; i < 2; ++i)
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), bindings);
    // A position of 0 means the text begins with this message; more may follow it, and the whole
    // text is shown if the check fails.
    EXPECT_EQ(capture.ConsoleText().find("Metal: Error creating pipeline state: Invalid vertex format\n"), 0u)
        << capture.ConsoleText();
    EXPECT_EQ(capture.ConsoleTexts().size(), 1u);
    EndFrame();
    EXPECT_EQ(RGBA(Pixel(0, 0)), (std::vector<int>{0, 0, 0, 255}));
}

// The vertex shader asks for a colour, but the mesh holds positions alone. The draw must still go
// through, with the missing input read as (1, 1, 1, 1).
TEST_F(MetalDeviceTest, MissingMeshChannelsReadOnesFromTheDefaultBuffer)
{
    MakeColorPrograms();
    // The colour comes from a vertex input the mesh lacks (attribute 1).
    GpuProgramMetal* colorVertex = MakeProgram("metal_vs", R"(#version 300 es
layout(std140) uniform VertexBuffer0 { highp mat4 glstate_matrix_mvp; };
layout(location = 0) in highp vec4 in_POSITION0;
layout(location = 1) in highp vec4 in_COLOR0;
out highp vec4 v_color;
void xlatMtlMain() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_color = in_COLOR0 * 0.5; }
)");
    GpuProgramMetal* colorFragment = MakeProgram("metal_fs", R"(#version 300 es
in highp vec4 v_color;
layout(location = 0) out highp vec4 out_color;
void xlatMtlMain() { out_color = v_color; }
)");
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    // The arrays are indexed by shader type, with the vertex program in slot 1 and the fragment
    // program in slot 2. The parameter set sits in the vertex slot because only that shader reads
    // a uniform, the matrix.
    GpuProgram* p[kShaderTypeCount] = {nullptr, colorVertex, colorFragment, nullptr, nullptr, nullptr};
    const GpuProgramParamSet* s[kShaderTypeCount] = {nullptr, vertexParams.get(), nullptr, nullptr, nullptr, nullptr};
    const uint8_t* v[kShaderTypeCount] = {};
    device->SetShadersThreadable(p, s, v);
    // One triangle is enough to fill the target: its corners (-1, -1), (3, -1) and (-1, 3) put the
    // long edge through (1, 1), so the whole clip square lies inside.
    const float positions[] = {-1, -1, 0.5f, 3, -1, 0.5f, -1, 3, 0.5f};
    VertexBuffer* vb = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(positions), positions, 0);
    buffers.push_back(vb);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexChannelBindings bindings;
    bindings.Bind(0, 12);
    // Channel 2 is asked for by the shader side but has no entry in the layout, which describes
    // channel 0 alone. This mismatch is what sends the input to the default buffer.
    bindings.Bind(2, 13); // colour: not in the layout
    const VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), bindings);
    EndFrame();
    // The shader halves the input so that a one can be told from a larger value, which would be
    // clamped to 255. 1 * 0.5 * 255 = 127.5 may be stored as 127 or 128, hence the tolerance of 1.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(Pixel(8, 8)[c], 128, 1) << c;
}

// Depth-stencil objects are looked up by the depth state, the stencil state and a number together.
// Labels carry a running count, so they show how many objects were really made.
TEST_F(MetalDeviceTest, DepthStencilStatesAreLabelledInCreationOrderAndDisabledTestsAsAlways)
{
    // Null for both states is a valid key: it gives a real object, which takes number 0.
    mtl::DepthStencilState* first = device->GetDepthStencilState({nullptr, nullptr, 0});
    GfxStencilState stencilDesc;
    stencilDesc.stencilFuncFront = 0; // disabled: no front descriptor
    stencilDesc.stencilFuncBack = 3;
    const DeviceStencilState* stencil = device->CreateStencilState(stencilDesc);
    GfxDepthState depthDesc;
    depthDesc.depthFunc = 0;
    mtl::DepthStencilState* second =
        device->GetDepthStencilState({device->CreateDepthState(depthDesc), stencil, 0});
    EXPECT_EQ(first->Label(), "DepthState_#0");
    EXPECT_EQ(second->Label(), "DepthState_#1");
    // A depth function of 0 means the test is disabled. Metal has no such setting, so the
    // comparison has to be one that lets every fragment pass.
    EXPECT_EQ(second->Descriptor().depthCompareFunction, mtl::CompareFunctionAlways);
    EXPECT_FALSE(second->Descriptor().frontFaceStencil);
    ASSERT_TRUE(second->Descriptor().backFaceStencil);
    EXPECT_EQ(second->Descriptor().backFaceStencil->stencilCompareFunction, mtl::CompareFunctionEqual);
    // The same key again returns the first object rather than making a third.
    EXPECT_EQ(device->GetDepthStencilState({nullptr, nullptr, 0}), first);
}

// A dynamic buffer stands for three native buffers, one of which is current. A write moves on to
// the next at most once per frame, while a full refill of the same size writes all three and keeps
// them.
TEST_F(MetalDeviceTest, DynamicBuffersRotateOncePerFrameAndRefillInPlace)
{
    const uint8_t a[16] = {1}, b[16] = {2};
    IndexBuffer* dynamic = device->CreateIndexBuffer();
    // Mode 2 makes this index buffer dynamic; the static one further down uses mode 0.
    device->UpdateIndexBuffer(dynamic, 2, 0, sizeof(a), a, 0);
    void* first = device->BeginIndexBufferWrite(dynamic, 0, 16);
    // Same mode and size: the same three buffers, all three refilled.
    device->UpdateIndexBuffer(dynamic, 2, 0, sizeof(b), b, 0);
    EXPECT_EQ(device->BeginIndexBufferWrite(dynamic, 0, 16), first); // no second rotation this frame
    // The pointer taken before the refill shows the new byte, so the data went into the same
    // storage.
    EXPECT_EQ(static_cast<uint8_t*>(first)[0], 2);
    StartFrame();
    void* next = device->BeginIndexBufferWrite(dynamic, 4, 16);
    EXPECT_NE(next, first);
    // The write began at offset 4, so index -4 is byte 0 of this frame's copy. It holds 2, the
    // first byte of the refill made in the frame before.
    EXPECT_EQ(static_cast<uint8_t*>(next)[-4], 2); // the copy for this frame got the data too
    // Another size replaces them.
    device->UpdateIndexBuffer(dynamic, 2, 0, 32, nullptr, 0);
    EXPECT_EQ(dynamic->sizeInBytes, 32u);
    EXPECT_NE(device->BeginIndexBufferWrite(dynamic, 0, 32), next);
    // A static buffer always gets a new one, and reads past it are refused.
    IndexBuffer* fixed = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(fixed, 0, 0, 8, nullptr, 0);
    // Offset 9 lies beyond the 8 bytes of the buffer. The refusal is a null pointer, so callers
    // have to test the result before writing.
    EXPECT_EQ(device->BeginIndexBufferWrite(fixed, 9, 1), nullptr);
    EndFrame();
    device->DeleteIndexBuffer(dynamic);
    device->DeleteIndexBuffer(fixed);
}

// A write of a part of a dynamic buffer keeps the rest: the frame's buffer
// starts as a copy of the last one written, frame after frame.
TEST_F(MetalDeviceTest, APartWrittenInANewFrameKeepsTheRestOfTheBuffer)
{
    // The buffer is filled with ones before the first frame; each frame then writes 16 of its 64
    // bytes. After the three frames bytes 0 to 15 hold 9, 16 to 31 hold 7, 32 to 47 still hold 1,
    // and 48 to 63 hold 5.
    VertexBuffer* vb = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vb, 1, 0, 64, nullptr, 0);
    uint8_t* whole = static_cast<uint8_t*>(device->BeginVertexBufferWrite(vb, 0, 64));
    ASSERT_NE(whole, nullptr);
    std::memset(whole, 1, 64);
    device->EndVertexBufferWrite(vb, 64);
    const struct
    {
        size_t offset;
        uint8_t value;
    } parts[] = {{16, 7}, {0, 9}, {48, 5}};
    // A plain copy in memory that receives the same writes as the buffer and so gives the expected
    // contents after each frame.
    uint8_t want[64];
    std::memset(want, 1, sizeof(want));
    for (const auto& part : parts)
    {
        SCOPED_TRACE(part.offset);
        StartFrame();
        uint8_t* p = static_cast<uint8_t*>(device->BeginVertexBufferWrite(vb, part.offset, 16));
        ASSERT_NE(p, nullptr);
        std::memset(p, part.value, 16);
        device->EndVertexBufferWrite(vb, 16);
        std::memset(want + part.offset, part.value, 16);
        // The returned pointer already includes the offset, so taking it off gives the start of
        // this frame's copy. Comparing all 64 bytes catches a copy in which only the 16 written
        // ones are right.
        EXPECT_EQ(std::memcmp(p - part.offset, want, sizeof(want)), 0);
        EndFrame();
    }
    device->DeleteVertexBuffer(vb);
}

// A draw reads its vertices when the frame's commands run: a buffer written
// again after a draw in the same frame goes into other storage, so the first
// draw keeps its own quad; the storage comes back once its frame completed.
TEST_F(MetalDeviceTest, AWriteAfterADrawLeavesTheDrawItsVertices)
{
    MakeColorPrograms();
    VertexBuffer* vb = device->CreateVertexBuffer();
    // Six vertices of three floats: 18 * 4 = 72 bytes, the size of one quad made of two triangles.
    constexpr size_t kBytes = 18 * sizeof(float);
    // No data is given; this only sets the size, and the vertices come through the write calls in
    // the lambda.
    device->UpdateVertexBuffer(vb, 0, 0, kBytes, nullptr, 0);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexChannelBindings bindings;
    bindings.Bind(0, 12);
    // Writes a quad from y0 to y1 across clip space, draws it in the colour
    // and gives where it was written.
    const auto writeAndDraw = [&](float y0, float y1, float r, float g) {
        const float v[] = {-1, y0, 0.5f, 1, y0, 0.5f, 1, y1, 0.5f, -1, y0, 0.5f, 1, y1, 0.5f, -1, y1, 0.5f};
        void* p = device->BeginVertexBufferWrite(vb, 0, kBytes);
        // The lambda returns a value, so a fatal ASSERT cannot be used inside it. A null pointer
        // skips the copy and is returned, and the caller asserts on it.
        if (p != nullptr)
            std::memcpy(p, v, sizeof(v));
        device->EndVertexBufferWrite(vb, kBytes);
        SetColorPass(r, g, 0, 1);
        const VertexStreamSource stream = {vb, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
        return p;
    };
    const float blue[4] = {0, 0, 1, 1};
    void* first[2] = {};
    // Two frames show the storage changing places. In frame 0 the upper quad goes into storage A
    // and, as A was drawn from, the lower one into B. Frame 1 goes on with B, and its second write
    // takes A again, because frame 0 has completed. The addresses therefore swap.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        StartFrame();
        device->Clear(kGfxClearAll, blue, 1.0f, 0);
        void* upper = writeAndDraw(0, 1, 1, 0);
        void* lower = writeAndDraw(-1, 0, 0, 1);
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(lower, nullptr);
        // The draw of the upper quad has been recorded but has not run. Writing the lower quad to
        // the same address would change the vertices it is going to read.
        EXPECT_NE(lower, upper);
        EndFrame();
        EXPECT_EQ(RGBA(Pixel(4, 2)), (std::vector<int>{255, 0, 0, 255})) << "the first draw's quad";
        EXPECT_EQ(RGBA(Pixel(4, kHeight - 2)), (std::vector<int>{0, 255, 0, 255}));
        if (frame == 0)
        {
            first[0] = upper;
            first[1] = lower;
        }
        else
        {
            // The last storage written goes on; the one retired is taken again.
            EXPECT_EQ(upper, first[1]);
            EXPECT_EQ(lower, first[0]);
        }
    }
    device->DeleteVertexBuffer(vb);
}

// The same for a dynamic buffer refilled whole in the frame it was drawn:
// its copies are refilled in place except the one the draw reads.
TEST_F(MetalDeviceTest, ARefillAfterADrawLeavesTheDrawItsVertices)
{
    MakeColorPrograms();
    VertexBuffer* vb = device->CreateVertexBuffer();
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexChannelBindings bindings;
    bindings.Bind(0, 12);
    const auto fillAndDraw = [&](float y0, float y1, float r, float g) {
        const float v[] = {-1, y0, 0.5f, 1, y0, 0.5f, 1, y1, 0.5f, -1, y0, 0.5f, 1, y1, 0.5f, -1, y1, 0.5f};
        // The size and mode are the same on both calls, so the second would normally refill the
        // storage in place. The draw recorded in between is what forces other storage for the copy
        // it reads.
        device->UpdateVertexBuffer(vb, 1, 0, sizeof(v), v, 0);
        SetColorPass(r, g, 0, 1);
        const VertexStreamSource stream = {vb, 12};
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    };
    const float blue[4] = {0, 0, 1, 1};
    StartFrame();
    device->Clear(kGfxClearAll, blue, 1.0f, 0);
    fillAndDraw(0, 1, 1, 0);
    fillAndDraw(-1, 0, 0, 1);
    EndFrame();
    // If the second fill had reached the first draw's storage, both draws would give the lower
    // quad and this pixel would still be the clear's blue.
    EXPECT_EQ(RGBA(Pixel(4, 2)), (std::vector<int>{255, 0, 0, 255})) << "the first draw's quad";
    EXPECT_EQ(RGBA(Pixel(4, kHeight - 2)), (std::vector<int>{0, 255, 0, 255}));
    device->DeleteVertexBuffer(vb);
}

// Constants are written to a staging block, and each draw takes the current block and moves on by
// one block size. The new block begins with the values of the old one, so constants that did not
// change need not be set again, even when the ring goes on into another buffer.
TEST_F(MetalDeviceTest, ConstantRingCopiesEachDrawsBlockAndWrapsIntoTheNextBuffer)
{
    MakeColorPrograms();
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    // Quarters and halves are exact in binary floating point, so the copies can be compared for
    // equality.
    SetColorPass(0.25f, 0.5f, 0.75f, 1);
    // Held by reference, so the active buffer and the block base read later are the current ones.
    const auto& ring = device->GetConstantRing();
    EXPECT_EQ(ring.blockSize, 128u); // 64 + 16, rounded up to 64
    const int firstBuffer = ring.active;
    DrawQuad(-1, -1, 1, 1);
    // The next block starts as a copy of the drawn one.
    float colour[4];
    // The address is asked for anew after the draw, because the staging block has moved. The
    // colour is the first 16 bytes of the fragment stage's constants.
    std::memcpy(colour, device->StageConstants(kShaderFragment), 16);
    EXPECT_EQ(colour[2], 0.75f);
    // Drawing until the block would pass 512 KiB moves to the next buffer.
    const uint32_t draws = (GfxDeviceMetal::kConstantBufferSize - ring.blockBase) / ring.blockSize + 1;
    // From a block base of 128, for example, the count is (524288 - 128) / 128 + 1 = 4096 steps,
    // just enough to pass the end of the buffer. The base then lies near the start of the next
    // one, and the bound of four blocks below leaves some room.
    for (uint32_t i = 0; i < draws; ++i)
        device->BeforeDrawCall();
    EXPECT_NE(ring.active, firstBuffer);
    EXPECT_LT(ring.blockBase, 4u * ring.blockSize);
    // The move to another buffer has to carry the constants along too; otherwise the first draw
    // after it would use whatever that buffer held.
    std::memcpy(colour, device->StageConstants(kShaderFragment), 16);
    EXPECT_EQ(colour[2], 0.75f);
    EndFrame();
}

// Follows texture IDs from upload to deletion: conversion of formats, sources that are too short,
// formats with no Metal counterpart, the number of levels uploaded, and samplers shared by
// setting.
TEST_F(MetalDeviceTest, TexturesUploadInTheirMetalFormatsAndUnknownFormatsMakeNone)
{
    // RGB24 is converted to RGBA32 and uploaded as RGBA8Unorm.
    const TextureID rgb = device->CreateTextureID();
    const uint8_t pixels[2 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    device->UploadTexture2D(rgb, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGB24, 1, 0, 0);
    auto* texture = static_cast<mtl::Texture*>(device->GetNativeTexturePointer(rgb));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetPixelFormat(), mtl::PixelFormatRGBA8Unorm);
    uint8_t back[16];
    texture->GetBytes(back, 8, mtl::Region::Make2D(0, 0, 2, 2), 0);
    // With four bytes per pixel, bytes 4 to 7 are the second pixel of the first row: source bytes
    // 40, 50, 60, and an alpha of 255 that the RGB source did not have.
    EXPECT_EQ((std::vector<int>{back[4], back[5], back[6], back[7]}), (std::vector<int>{40, 50, 60, 255}));
    // A short buffer uploads nothing past its end.
    const TextureID shortOne = device->CreateTextureID();
    // Four bytes are given where a 2 x 2 RGBA texture needs 16. The texture is still made.
    device->UploadTexture2D(shortOne, 2, pixels, 4, 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_NE(device->GetNativeTexturePointer(shortOne), nullptr);
    // ETC_RGB4 and DXT1 get the Invalid format: no texture, the ID stays without one.
    for (int format : {kTexFormatETC_RGB4, kTexFormatDXT1})
    {
        const TextureID id = device->CreateTextureID();
        const std::vector<uint8_t> blocks(64, 0);
        device->UploadTexture2D(id, 2, blocks.data(), blocks.size(), 8, 8, format, 1, 0, 0);
        EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr) << format;
        EXPECT_EQ(TextureIDMap::Query(id), 0);
    }
    // Levels below the smallest block are never uploaded.
    // A PVRTC 4 bpp cube of 9 levels (256 down to 1) stops at 16 x 16: 5 levels.
    EXPECT_EQ(MetalUploadLevelCount(kTexFormatPVRTC_RGB4, 4, 9), 5);
    EXPECT_EQ(MetalUploadLevelCount(kTexFormatPVRTC_RGB4, 2, 9), 6); // 2D: down to 8 x 8
    // Five levels start at 16 x 16 and the next would be 8 x 8. That is below the smallest size
    // for this format, so only the first level counts.
    EXPECT_EQ(MetalUploadLevelCount(kTexFormatPVRTC_RGB2, 2, 5), 1);
    // An uncompressed format has no block size to respect, so all five levels down to 1 x 1 are
    // uploaded.
    EXPECT_EQ(MetalUploadLevelCount(kTexFormatRGBA32, 2, 5), 5);
    // Parameters make one sampler per setting.
    GfxTextureSettings settings;
    settings.filterMode = 1;
    settings.wrapMode = 0;
    device->SetTextureParams(rgb, settings);
    TextureEntryMetal* entry = device->FindTextureEntry(rgb);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(device->GetSamplerState(*entry)->Label(), "Sampler_flt1_wrap0");
    // Asking twice gives the same object, so samplers can be fetched for each bind without making
    // new ones.
    EXPECT_EQ(device->GetSamplerState(*entry), device->GetSamplerState(*entry));
    device->DeleteTexture(rgb);
    EXPECT_EQ(device->GetNativeTexturePointer(rgb), nullptr);
    device->DeleteTexture(shortOne);
}

// The pool hands out entries from blocks, and a freed entry is used before a new block is made.
// One block gives 255 entries: the loop takes them all, the free and allocate pair changes
// nothing, and the next request opens block 2.
TEST(TextureEntryPoolMetal, ReusesFreedEntriesAndGrowsByBlocks)
{
    TextureEntryPool pool;
    std::vector<TextureEntryMetal*> entries;
    for (int i = 0; i < 255; ++i)
        entries.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1u);
    TextureEntryMetal* freed = entries[10];
    pool.Free(freed);
    EXPECT_EQ(pool.Allocate(), freed);
    EXPECT_EQ(pool.BlockCount(), 1u);
    TextureEntryMetal* next = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2u);
    // Checked on the first entry of the new block, so the alignment has to hold there as well as
    // in the first block.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 16, 0u);
}

// The multisampled surface keeps two textures: one that is drawn to and one that receives the
// resolved samples when the pass ends. The test then reads the screen in the same frame and checks
// the resolved texture after it.
TEST_F(MetalDeviceTest, SurfacesResolveMultisamplingAndReadBackLikeTheScreen)
{
    MakeColorPrograms();
    // A 4-sample surface: a 2DMultisample texture and a 2D resolve texture.
    const TextureID resolvedID = device->CreateTextureID();
    RenderSurfaceBase* msaa = device->CreateRenderColorSurface(0, 8, 8, 4, 1, 2, 7, 0);
    RenderSurfaceBase* resolved = device->CreateRenderColorSurface(resolvedID, 8, 8, 1, 1, 2, 7, 0);
    auto* m = static_cast<RenderSurfaceMetal*>(msaa);
    ASSERT_TRUE(m->texture && m->secondTexture);
    EXPECT_EQ(m->texture->GetTextureType(), mtl::TextureType2DMultisample);
    EXPECT_EQ(m->secondTexture->GetTextureType(), mtl::TextureType2D);
    // Depth format 2 adds a stencil texture; 1 does not.
    RenderSurfaceBase* depth2 = device->CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0);
    RenderSurfaceBase* depth1 = device->CreateRenderDepthSurface(0, 8, 8, 1, 2, 1, 0);
    EXPECT_TRUE(static_cast<RenderSurfaceMetal*>(depth2)->secondTexture);
    EXPECT_FALSE(static_cast<RenderSurfaceMetal*>(depth1)->secondTexture);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(depth1)->texture->GetPixelFormat(), mtl::PixelFormatDepth32Float);

    StartFrame();
    RenderTargetSetup setup;
    setup.color[0] = msaa;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    SetColorPass(0, 1, 0, 1);
    DrawQuad(-1, -1, 1, 1);
    // Even with "contents not needed" a multisampled pass resolves.
    m->storeAction = kMetalStoreActionDontCare;
    RenderTargetSetup screen;
    screen.color[0] = device->GetBackBufferColorMetal();
    screen.depth = device->GetBackBufferDepthMetal();
    screen.colorCount = 1;
    // Changing the targets ends the multisampled pass, and the samples are resolved at that point.
    // It has to come before ResolveColorSurface, which then finds the finished texture.
    device->SetRenderTargets(screen);
    // No pixels are copied here: the destination surface takes over the source's resolve texture,
    // and its texture ID is pointed there too. Both surfaces then share it, and a pointer to the
    // destination's earlier texture no longer belongs to that surface.
    device->ResolveColorSurface(msaa, resolved);
    auto* r = static_cast<RenderSurfaceMetal*>(resolved);
    EXPECT_EQ(r->texture, m->secondTexture);
    EXPECT_EQ(device->GetNativeTexturePointer(resolvedID), m->secondTexture.get());
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    SetColorPass(1, 0, 0, 1);
    DrawQuad(-1, -1, 1, 0); // the lower half of the screen
    // ReadbackImage of a rectangle at y = 0 reads the bottom rows, bottom-up.
    std::vector<uint8_t> rgba(4 * 2 * 4);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 2, rgba.data()));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{255, 0, 0, 255}));
    // Reading back needs the recorded commands to have run, so the open pass is ended. Drawing
    // again would take a new pass.
    EXPECT_EQ(device->GetEncoderState(), 0);
    // Rows count from the bottom, so y = kHeight - 1 is the top row of the screen.
    ASSERT_TRUE(device->ReadbackImage(0, kHeight - 1, 1, 1, rgba.data()));
    EXPECT_EQ(rgba[0], 0); // the top row was cleared only
    EndFrame();
    uint8_t resolvedPixel[4] = {};
    // Green here shows that the pass was resolved although its store action said the contents were
    // not needed.
    r->texture->GetBytes(resolvedPixel, 4, mtl::Region::Make2D(3, 3, 1, 1), 0);
    EXPECT_EQ((std::vector<int>{resolvedPixel[0], resolvedPixel[1], resolvedPixel[2]}), (std::vector<int>{0, 255, 0}));
    // Each destroy nulls the loop's own copy of the pointer. The four named variables keep their
    // old values and must not be used after this.
    for (RenderSurfaceBase* s : {msaa, resolved, depth1, depth2})
        device->DestroyRenderSurface(s);
}

TEST_F(MetalDeviceTest, ReadBackReadsTheActiveTargetAndWritesEachTexturesOwnFormat)
{
    // The screen is green, an RGBA8 render texture red with half alpha.
    RenderSurfaceBase* target = device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 7, 0);
    StartFrame();
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 0.5f};
    device->Clear(kGfxClearColor, green, 1.0f, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    uint8_t rgba[4] = {};
    // A clear to half alpha gives 0.5 * 255 = 127.5, stored as 128; the expected bytes below all
    // start from that value and a red of 255.
    ASSERT_TRUE(device->ReadbackImage(0, 0, 1, 1, rgba));
    EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{255, 0, 0, 128}))
        << "the render texture, not the screen";

    // Into textures of other formats: the bytes of that format's layout
    // (packed 16-bit words little-endian, red in the top bits).
    const struct
    {
        int format;
        // For RGB565, red 31 shifted up by 11 is 0xF800, stored low byte first as 00 F8. For
        // RGBA4444, red 15 and alpha 8 give 0xF008. In the half format 1 is 0x3C00, and 128 / 255,
        // about 0.502, is 0x3804.
        std::vector<int> bytes; // of one pixel
    } cases[] = {
        {kTexFormatRGBA32, {255, 0, 0, 128}},
        {kTexFormatBGRA32, {0, 0, 255, 128}},
        {kTexFormatRGB565, {0x00, 0xF8}},                  // 0xF800
        {kTexFormatRGBA4444, {0x08, 0xF0}},                // 0xF008
        {kTexFormatAlpha8, {128}},
        {kTexFormatRGBAHalf, {0x00, 0x3C, 0, 0, 0, 0, 0x04, 0x38}}, // 1, 0, 0, 128 / 255
        {kTexFormatRGBAFloat, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x80, 0x00, 0x3F}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureID id = device->CreateTextureID();
        // Sixteen bytes per pixel is the size of the widest format in the list, so this buffer is
        // long enough for each of them.
        const std::vector<uint8_t> zeros(4 * 4 * 16, 0);
        device->UploadTexture2D(id, 2, zeros.data(), zeros.size(), 4, 4, c.format, 1, 0, 0);
        auto* texture = static_cast<mtl::Texture*>(device->GetNativeTexturePointer(id));
        ASSERT_NE(texture, nullptr);
        // Reads the 2 x 2 rectangle at (0, 0) of the active target and writes it at (1, 1) of the
        // 4 x 4 texture, which leaves a border of untouched pixels to check.
        ASSERT_TRUE(device->ReadbackIntoTexture(id, 0, 0, 2, 2, 1, 1));
        const size_t bytes = c.bytes.size();
        std::vector<uint8_t> back(4 * bytes);
        texture->GetBytes(back.data(), 2 * bytes, mtl::Region::Make2D(1, 1, 2, 2), 0);
        for (size_t p = 0; p < 4; ++p)
            EXPECT_EQ(std::vector<int>(back.begin() + long(p * bytes), back.begin() + long((p + 1) * bytes)), c.bytes)
                << "pixel " << p;
        // Pixel (0, 0) lies outside the written rectangle and must still be zero. A write that
        // ignored the destination offset would show up here.
        uint8_t outside[16] = {};
        texture->GetBytes(outside, bytes, mtl::Region::Make2D(0, 0, 1, 1), 0);
        EXPECT_EQ(std::vector<int>(outside, outside + bytes), std::vector<int>(bytes, 0)) << "outside the rectangle";
        device->DeleteTexture(id);
    }
    EndFrame();
    device->DestroyRenderSurface(target);
}

// Between equal formats the grab is recorded as a copy for the GPU, so the frame's commands need
// not run early. The test tells this from a read-back by the count of render passes that have run.
TEST_F(MetalDeviceTest, GrabCopiesTheActiveTargetOnTheGpuBetweenEqualFormats)
{
    MakeColorPrograms();
    RenderSurfaceBase* source = device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 7, 0);
    RenderSurfaceBase* grabbed = device->CreateRenderColorSurface(0, 4, 4, 1, 1, 2, 7, 0);
    StartFrame();
    RenderTargetSetup setup;
    setup.color[0] = source;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    const float white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearColor, white, 1.0f, 0);
    SetColorPass(0, 0, 1, 1);
    DrawQuad(-1, -1, 0, 0); // the bottom-left quarter, where the grab's rows count from
    // Taken after the draw was recorded and before the grab. A read-back would make the recorded
    // pass run at once and raise the count.
    const uint64_t passes = MetalTestShell::Device()->GetRunStats().renderPasses;
    device->GrabIntoRenderTexture(grabbed, 0, 0, 4, 4);
    // Metal copies textures outside a render pass, so the open one has been ended.
    EXPECT_EQ(device->GetEncoderState(), 0);
    EXPECT_EQ(MetalTestShell::Device()->GetRunStats().renderPasses, passes); // nothing ran yet: no read-back
    EndFrame();
    uint8_t pixel[4];
    static_cast<RenderSurfaceMetal*>(grabbed)->texture->GetBytes(pixel, 4, mtl::Region::Make2D(1, 1, 1, 1), 0);
    // Blue is the quad in the bottom-left quarter. White would mean that the 4 x 4 rectangle was
    // taken from the top rows instead.
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{0, 0, 255}));
    device->DestroyRenderSurface(source);
    device->DestroyRenderSurface(grabbed);
}

// Covers two ways a program can fail: source that does not compile, and source that compiles but
// lacks the entry point looked up. In both cases the program object still exists and knows its
// stage, and IsSupported tells the caller not to use it.
TEST_F(MetalDeviceTest, BrokenProgramsPrintTheCompilerMessageAndAreNotSupported)
{
    ScopedLogCapture capture(ScopedLogCapture::Source::kCallback);
    GpuProgramMetal* broken = MakeProgram("metal_fs", "#version 300 es\nvoid xlatMtlMain() { nonsense; }\n");
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(broken->GetStage(), kShaderFragment);
    const std::string text = capture.ConsoleText();
    EXPECT_EQ(text.find("Compilation failed\n"), 0u) << text;
    EXPECT_NE(text.find("nonsense"), std::string::npos);
    // The source is printed after the compiler's text, behind an empty line, so the message can be
    // read next to the code it is about.
    EXPECT_NE(text.find("\n\n#version 300 es\nvoid xlatMtlMain() { nonsense; }\n"), std::string::npos) << text;
    // Empties the capture, so that the check for no compile error at the end concerns the second
    // program only.
    capture.Clear();

    GpuProgramMetal* noEntry = MakeProgram("metal_vs", "#pragma vertex other\n#version 300 es\nvoid other() { gl_Position = vec4(0.0); }\n");
    EXPECT_FALSE(noEntry->IsSupported());
    EXPECT_EQ(noEntry->GetStage(), kShaderVertex);
    EXPECT_EQ(noEntry->GetBaseField(), 2);
    EXPECT_TRUE(capture.HasConsoleLine("Metal: Failed to get shader entry point 'xlatMtlMain'\n") ||
                capture.ConsoleContains("Metal: Failed to get shader entry point 'xlatMtlMain'\n"));
    EXPECT_FALSE(capture.ConsoleContains("Compilation failed"));
}
} // namespace

namespace
{
// The blit keeps its pipeline in the FinalBlitMetal object and builds another only when the
// target's pixel format changes. Prepare has to succeed for a target before the draw to it.
TEST_F(MetalDeviceTest, FinalBlitCopiesTheShellsTextureAndKeepsItsPipelinePerFormat)
{
    // The shell's own colour texture: 2 x 2, blue in its first row, red in its second.
    const TextureID source = device->CreateTextureID();
    const uint8_t pixels[2 * 2 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    device->UploadTexture2D(source, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0);
    GfxTextureSettings settings;
    settings.filterMode = 0;
    settings.wrapMode = 1;
    device->SetTextureParams(source, settings);
    StartFrame();
    FinalBlitMetal blit;
    ASSERT_TRUE(PrepareFinalBlitMetal(blit, *device, &color));
    EXPECT_TRUE(PrepareFinalBlitMetal(blit, *device, &color));
    EXPECT_EQ(blit.pipelineBuilds, 1); // same pixel format: the pipeline stays
    DrawFinalBlitMetal(blit, *device, source);
    // The blit leaves no pass open behind it, so whatever draws next has to begin its own.
    EXPECT_EQ(device->GetEncoderState(), 0);
    EndFrame();
    // Rows of the image run from the top of the texture (its first row).
    EXPECT_EQ(RGBA(Pixel(4, 2)), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(RGBA(Pixel(4, kHeight - 2)), (std::vector<int>{255, 0, 0, 255}));

    RenderSurfaceBase* other = device->CreateRenderColorSurface(0, 4, 4, 1, 1, 2, 2, 0); // RGBA16Float
    // The new target differs from the screen in its pixel format, which is part of a Metal
    // pipeline, so the kept pipeline cannot serve it and the build count goes to 2.
    EXPECT_TRUE(PrepareFinalBlitMetal(blit, *device, static_cast<RenderSurfaceMetal*>(other)));
    EXPECT_EQ(blit.pipelineBuilds, 2);
    device->DestroyRenderSurface(other);
    device->DeleteTexture(source);
}
} // namespace

namespace
{
// Draws the same green into two surfaces that both have mip levels, only one of which asks for
// them to be generated. Level 1 then tells them apart.
TEST_F(MetalDeviceTest, MipChainsOfSurfacesAreGeneratedWhenTheirPassEnds)
{
    MakeColorPrograms();
    RenderSurfaceBase* rt =
        device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 7, kMetalSurfaceHasMipMap | kMetalSurfaceGenerateMips);
    RenderSurfaceBase* plain = device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 7, kMetalSurfaceHasMipMap);
    mtl::Texture* withMips = static_cast<RenderSurfaceMetal*>(rt)->texture.get();
    mtl::Texture* without = static_cast<RenderSurfaceMetal*>(plain)->texture.get();
    // An 8 x 8 surface has levels of 8, 4, 2 and 1, so four.
    ASSERT_EQ(withMips->MipmapLevelCount(), 4u);
    StartFrame();
    // Binding the second surface ends the pass of the first, and binding the screen afterwards
    // ends the second. Those are the points at which the levels can be generated.
    for (RenderSurfaceBase* target : {rt, plain})
    {
        RenderTargetSetup setup;
        setup.color[0] = target;
        setup.colorCount = 1;
        device->SetRenderTargets(setup);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearColor, black, 1.0f, 0);
        SetColorPass(0, 1, 0, 1);
        DrawQuad(-1, -1, 1, 1);
    }
    RenderTargetSetup screen;
    screen.color[0] = device->GetBackBufferColorMetal();
    screen.colorCount = 1;
    device->SetRenderTargets(screen);
    EndFrame();
    uint8_t level1[4] = {}, unmade[4] = {};
    // Level 1 was never drawn to, so green there can only have come from level 0.
    withMips->GetBytes(level1, 4, mtl::Region::Make2D(0, 0, 1, 1), 1);
    without->GetBytes(unmade, 4, mtl::Region::Make2D(0, 0, 1, 1), 1);
    EXPECT_EQ(level1[1], 255);
    EXPECT_EQ(unmade[1], 0); // no generate-mipmaps flag: level 1 stays as made
    device->DestroyRenderSurface(rt);
    device->DestroyRenderSurface(plain);
}
} // namespace

namespace
{
// A constant is given as four floats and stored in the type and the number of columns the shader
// declares. The bytes after the last column belong to other constants and must stay as they were.
TEST_F(MetalDeviceTest, ConstantWritersStoreEachTypeInItsWidthAndOnlyItsColumns)
{
    MakeColorPrograms();
    StartFrame();
    SetColorPass(0, 0, 0, 0);
    // The address is good for the whole loop because no draw comes between the writes; a draw
    // would move the staging block on.
    uint8_t* base = device->StageConstants(kShaderFragment);
    const float v[4] = {1.5f, -2.0f, 3e10f, 4.0f};
    struct Case
    {
        int type, columns;
        std::vector<uint8_t> expected; // the first 16 bytes after the write
    };
    auto bytes = [](const void* p, size_t n) {
        // Expected bytes beyond the written ones are 0xEE, the same pattern the block is filled
        // with before each write. Three halves, for example, set bytes 0 to 5 and leave 6 to 15 at
        // 0xEE.
        std::vector<uint8_t> out(16, 0xEE);
        std::memcpy(out.data(), p, n);
        return out;
    };
    const float floats[2] = {1.5f, -2.0f};
    // 0x7C00 is infinity in half precision, whose largest finite value is 65504.
    const uint16_t halves[3] = {0x3E00, 0xC000, 0x7C00}; // 1.5, -2, 3e10 past the half range
    // 1.5 is cut to 1. 3e10 is first held to the largest 32-bit integer, 0x7FFFFFFF, whose low 16
    // bits are 0xFFFF, which is -1 as a signed short.
    const int16_t shorts[4] = {1, -2, -1, 4};            // 3e10 clamps, then wraps to 16 bits
    const int32_t ints[1] = {1};
    const Case cases[] = {
        {0, 2, bytes(floats, 8)},
        {3, 3, bytes(halves, 6)},
        {4, 4, bytes(shorts, 8)},
        {1, 1, bytes(ints, 4)},
    };
    for (const Case& c : cases)
    {
        std::memset(base, 0xEE, 16);
        device->WriteVectorConstant(kShaderFragment, 0, c.type, c.columns, v);
        EXPECT_EQ(std::vector<uint8_t>(base, base + 16), c.expected) << "type " << c.type;
    }
    EndFrame();
}
} // namespace

namespace
{
TEST_F(MetalDeviceTest, SamplingSetBeforeTheFirstUploadAppliesToTheTexture)
{
    // The engine applies a texture's settings before its first upload: the
    // settings wait for the texture instead of being lost.
    const TextureID id = device->CreateTextureID();
    GfxTextureSettings settings;
    settings.filterMode = 2;
    settings.wrapMode = 1;
    device->SetTextureParams(id, settings);
    // Setting the parameters makes no entry for the ID. They are kept apart until the upload
    // creates one and picks them up.
    EXPECT_EQ(device->FindTextureEntry(id), nullptr);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(id, 2, pixel, sizeof(pixel), 1, 1, kTexFormatRGBA32, 1, 0, 0);
    TextureEntryMetal* entry = device->FindTextureEntry(id);
    ASSERT_NE(entry, nullptr);
    // The label is built from the filter and wrap modes, so 2 and 1 here show that the waiting
    // settings arrived.
    EXPECT_EQ(device->GetSamplerState(*entry)->Label(), "Sampler_flt2_wrap1");
    device->DeleteTexture(id);
    // A texture made without settings samples with the zero settings.
    const TextureID plain = device->CreateTextureID();
    device->UploadTexture2D(plain, 2, pixel, sizeof(pixel), 1, 1, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(device->GetSamplerState(*device->FindTextureEntry(plain))->Label(), "Sampler_flt0_wrap0");
    device->DeleteTexture(plain);
}
} // namespace

namespace
{
// Pipelines are cached by a key that includes their programs, so destroying a program has to
// remove the entries that name it. It must also leave the active shaders, as the device would
// otherwise draw with a deleted object.
TEST_F(MetalDeviceTest, DestroyingAProgramDropsThePipelinesMadeWithIt)
{
    // A later program at the same address must not meet a stale pipeline.
    MakeColorPrograms();
    StartFrame();
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    SetColorPass(1, 1, 1, 1);
    DrawQuad(-1, -1, 1, 1);
    EXPECT_EQ(device->GetPipelineCount(), 1u);
    EXPECT_TRUE(device->IsShaderActive(kShaderFragment));
    device->DestroyGpuProgram(fragment);
    // The fixture's list still holds the deleted pointer, so it is taken out before anything can
    // use it again. The erase relies on the program being in the list, as erasing the end iterator
    // is undefined.
    programs.erase(std::find(programs.begin(), programs.end(), fragment));
    EXPECT_EQ(device->GetPipelineCount(), 0u);
    EXPECT_FALSE(device->IsShaderActive(kShaderFragment));
    // Only the destroyed stage is unbound; the vertex program was not touched and stays active.
    EXPECT_TRUE(device->IsShaderActive(kShaderVertex));
    // The quad recorded before the program was destroyed is still part of this frame, so the frame
    // has to end normally without the pipeline in the cache.
    EndFrame();
}
} // namespace
