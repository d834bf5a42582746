// The GLES device against the recording fake: creation, render state,
// render targets, contexts and their loss, buffers and the draw counters.
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/ContextGlueGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/SkinningGLES.h"
#include "tests/gfx/gles/FakeGL.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedService.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using fakegl::FakeGL;
using velto::test::ScopedLogCapture;

namespace
{
// Drives the device against a fake GL that records calls, so the tests can check which GL calls
// are made, how often and in what order. The fixture registers a context glue whose callbacks read
// the two globals here; a test switches or loses a context by changing them. A typical test runs
// Create, then GiveBackBuffer, clears the recorded calls and counts what the next device calls
// add. Driver traits such as the renderer string or missing entry points must be set on the fake
// before Create, while fence, link and compile results may change at any time.
void* g_NativeContext = reinterpret_cast<void*>(0x100);
// Read by the glue at each query, so a test can lose the context midway by setting it.
bool g_ContextLost = false;

void* CurrentContext()
{
    return g_NativeContext;
}

// The answer travels through the out parameter; the return value is true whether or not the
// context is lost.
bool ContextLost(bool* lost)
{
    *lost = g_ContextLost;
    return true;
}

class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TextureIDMap::Initialize();
        static GLESContextGlue glue; // the slot holds it
        // The glue is static and outlives a single test, so callbacks left from an earlier one are
        // wiped before the two are set again.
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentContext;
        glue.checkContextLost = &ContextLost;
        Service<const GLESContextGlue>::Set(&glue);
        // Tests change these globals, so each one starts again with the first context, not lost.
        g_NativeContext = reinterpret_cast<void*>(0x100);
        g_ContextLost = false;
    }
    void TearDown() override
    {
        // The device goes first, while the glue and the buffer manager it works with are still in
        // place.
        device.reset();
        Service<const GLESContextGlue>::Set(nullptr);
        DestroyBufferManagerGLES();
    }
    // Log output during creation is swallowed, so a test that checks creation messages has to
    // build the device itself. A failed ASSERT in here ends this helper but not the calling test.
    // The recorded calls are cleared, so later counts leave out those made by Init.
    void Create(int level)
    {
        ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(level, fake.Source()));
        fake.ClearCalls();
    }
    // A back buffer of the given size in framebuffer 1.
    void GiveBackBuffer(int width, int height)
    {
        RenderSurfaceGLES color, depth;
        color.width = depth.width = width;
        color.height = depth.height = height;
        // Fixed renderbuffer names, so a test can recognise the back buffer in the recorded
        // arguments; 11 is later looked for as the attached depth.
        color.renderbuffer = 10;
        depth.renderbuffer = 11;
        depth.glFormat = GL_DEPTH24_STENCIL8;
        device->SetBackBufferSurfaces(&color, &depth, 1);
        fake.ClearCalls();
    }

    // Positions for count vertices in a buffer of the device, drawn as
    // one range of the given topology without indices.
    struct PositionDraw
    {
        VertexDeclaration* declaration = nullptr;
        VertexBuffer* buffer = nullptr;
        VertexStreamSource stream = {};
        DrawBuffersRange range = {};
        VertexChannelBindings bindings;
    };
    // The caller owns the buffer and must delete it through the device. Positions are three floats
    // each, hence the stream stride of 12 bytes; for 3 vertices that is 36 bytes. The values are
    // zero, since the fake draws nothing.
    PositionDraw MakePositionDraw(int topology, uint32_t count)
    {
        PositionDraw draw;
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        draw.declaration = device->GetVertexDeclaration(layout);
        draw.buffer = device->CreateVertexBuffer();
        const std::vector<float> vertices(size_t(count) * 3, 0.0f);
        device->UpdateVertexBuffer(draw.buffer, 0, 0, vertices.size() * sizeof(float), vertices.data(), 0);
        draw.stream = {draw.buffer, 12};
        draw.range.topology = topology;
        draw.range.vertexCount = count;
        draw.bindings.Bind(0, 0);
        return draw;
    }
    // Draws without an index buffer: one stream and one range.
    void Draw(const PositionDraw& draw)
    {
        device->DrawBuffers(nullptr, &draw.stream, 1, &draw.range, 1, draw.declaration, draw.bindings);
    }

    // Declared before the device, so it is destroyed after it; the device still makes GL calls
    // while it goes away.
    FakeGL fake;
    std::unique_ptr<GfxDeviceGLES> device;
};
} // namespace

// With automatic selection the shell's number chooses the level. Numbers such as 0 and 6, outside
// the known choices, give the highest level, while a level asked for explicitly ignores the shell.
TEST(GfxDeviceGLESLevel, TheShellSelectionPicksTheLevel)
{
    EXPECT_EQ(SelectGLESApiLevel(kGfxApiLevelAutomatic, 2), kGLApiES20);
    EXPECT_EQ(SelectGLESApiLevel(kGfxApiLevelAutomatic, 3), kGLApiES30);
    EXPECT_EQ(SelectGLESApiLevel(kGfxApiLevelAutomatic, 5), kGLApiES31AEP);
    EXPECT_EQ(SelectGLESApiLevel(kGfxApiLevelAutomatic, 0), kGLApiES31AEP);
    EXPECT_EQ(SelectGLESApiLevel(kGfxApiLevelAutomatic, 6), kGLApiES31AEP);
    EXPECT_EQ(SelectGLESApiLevel(kGLApiCore45, 3), kGLApiCore45);
}

// Without the platform layer's query the shell's choice reads as ES 3.
TEST(GfxDeviceGLESLevel, TheShellsChoiceComesFromThePlatformQueryOrIsThree)
{
    {
        // The inner scope ends before the next query is registered, so the two registrations do
        // not overlap.
        const velto::test::ScopedService<const GLESShellRenderingAPIQuery> none{nullptr};
        EXPECT_EQ(GetShellRenderingAPI(), 3);
    }
    static const GLESShellRenderingAPIQuery kTwo{[] { return 2; }};
    const velto::test::ScopedService<const GLESShellRenderingAPIQuery> two{&kTwo};
    EXPECT_EQ(GetShellRenderingAPI(), 2);
}

TEST_F(DeviceTest, InitNamesTheDeviceAndSetsTheRenderer)
{
    fake.version = "OpenGL ES 3.0 Fake";
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    // Built by hand and not through Create, because the creation message is what is being checked.
    device = std::make_unique<GfxDeviceGLES>();
    ASSERT_TRUE(device->Init(kGLApiES30, fake.Source()));
    EXPECT_TRUE(log.ConsoleContains("OPENGL LOG: Creating OpenGL ES 3.0 graphics device\n")) << log.ConsoleText();
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device->GetApiLevel(), kGLApiES30);
    // The context current during Init becomes the first record and also the master.
    EXPECT_EQ(device->GetContextCount(), 1u);
    EXPECT_EQ(device->GetMasterContextHandle(), g_NativeContext);
}

TEST_F(DeviceTest, LevelOneIsTheES2Renderer)
{
    fake.version = "OpenGL ES 2.0 Fake";
    // Indexed string queries came with ES 3.0. Taking the entry point away makes the fake look
    // like an ES 2 driver, and Init has to manage without it.
    fake.missing = {"glGetStringi"};
    Create(kGLApiES20);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_TRUE(device->Caps().isGLES20);
}

TEST_F(DeviceTest, EqualStateDescriptionsGiveOneObject)
{
    Create(kGLApiES30);
    GfxBlendState a;
    a.srcBlend = 5;
    a.dstBlend = 10;
    GfxBlendState b = a;
    // Descriptions are compared by content and the existing object is handed out again, so callers
    // can compare states by pointer.
    EXPECT_EQ(device->CreateBlendState(a), device->CreateBlendState(b));
    b.alphaToMask = 1; // a byte this device ignores still makes another object
    EXPECT_NE(device->CreateBlendState(a), device->CreateBlendState(b));
    GfxRasterState r;
    EXPECT_EQ(device->CreateRasterState(r), device->CreateRasterState(r));
}

TEST_F(DeviceTest, BlendStatesTouchOnlyWhatDiffers)
{
    Create(kGLApiES30);
    GfxBlendState alpha;
    alpha.srcBlend = alpha.srcBlendAlpha = 5;
    alpha.dstBlend = alpha.dstBlendAlpha = 10;
    device->SetBlendState(device->CreateBlendState(alpha));
    // Setting the same state twice must add no calls, which the counts of one below confirm.
    device->SetBlendState(device->CreateBlendState(alpha));
    EXPECT_EQ(fake.Count("glEnable"), 1u);
    EXPECT_EQ(fake.Count("glBlendFuncSeparate"), 1u);
    // The write mask did not change from the one in force, so the colour mask is left alone.
    EXPECT_EQ(fake.Count("glColorMask"), 0u);

    // A write mask of 0 becomes the no-colour-write state when set.
    GfxBlendState noColor;
    noColor.renderTargetWriteMask = 0;
    fake.ClearCalls();
    device->SetBlendState(device->CreateBlendState(noColor));
    ASSERT_EQ(fake.Count("glColorMask"), 1u);
    EXPECT_EQ(fake.Calls("glColorMask")[0].args, (std::vector<double>{0, 0, 0, 0}));
    // Blending was switched on by the alpha state above; this description asks for none, so it is
    // switched off again.
    EXPECT_EQ(fake.Count("glDisable"), 1u);
}

TEST_F(DeviceTest, GlobalDepthBiasIsAddedAndTruncated)
{
    Create(kGLApiES30);
    GfxRasterState r;
    r.depthBias = 1;
    // The state asks for 1 and the global bias adds 0.5. The sum 1.5 is cut to 1 and passed as the
    // units, after a slope factor of 0.
    device->SetGlobalDepthBias(0.5f, 0.0f);
    DeviceRasterState* state = device->CreateRasterState(r);
    device->SetRasterState(state);
    device->SetRasterState(state);
    const auto offsets = fake.Calls("glPolygonOffset");
    // Both sets of the state together give one call, because the second finds the offset already
    // in force.
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].args, (std::vector<double>{0, 1}));
}

TEST_F(DeviceTest, ForcedCullModeOverridesEveryRasterState)
{
    Create(kGLApiES30);
    device->SetForceCullMode(0);
    // Forcing a mode may itself make GL calls, so the record is cleared before the state under
    // test is set.
    fake.ClearCalls();
    GfxRasterState front;
    front.cullMode = 1;
    device->SetRasterState(device->CreateRasterState(front));
    EXPECT_EQ(fake.Count("glCullFace"), 0u);
}

TEST_F(DeviceTest, FrontFaceFollowsBothWindingFlags)
{
    Create(kGLApiES30);
    // Each flag flips the front face. One of them gives counter-clockwise, and both together
    // cancel out to clockwise.
    device->SetUserBackfaceMode(true);
    EXPECT_EQ(fake.Calls("glFrontFace").back().args.at(0), GL_CCW);
    device->SetInvertWinding(true);
    EXPECT_EQ(fake.Calls("glFrontFace").back().args.at(0), GL_CW);
}

TEST_F(DeviceTest, EqualRenderTargetSetupsMakeOneFramebufferAndNoCalls)
{
    Create(kGLApiES30);
    GiveBackBuffer(64, 32);
    // Texture ID 0 makes a surface that has a renderbuffer and no texture behind it.
    RenderSurfaceBase* color = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    fake.ClearCalls();
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    // The total is compared, not one function's count, so the repeated setup may not make a GL
    // call of any kind.
    const size_t calls = fake.calls.size();
    device->SetRenderTargets(setup);
    EXPECT_EQ(fake.calls.size(), calls);
    EXPECT_EQ(fake.Count("glGenFramebuffers"), 1u);
    // Another mip level is another framebuffer.
    setup.mipLevel = 1;
    device->SetRenderTargets(setup);
    EXPECT_EQ(fake.Count("glGenFramebuffers"), 2u);
    device->DestroyRenderSurface(color);
}

TEST_F(DeviceTest, ACubemapFaceBeyondTheLastAttachesTheLast)
{
    Create(kGLApiES30);
    TextureIDMap::Initialize();
    RenderSurfaceBase* cube = device->CreateRenderColorSurface(77, 16, 16, 1, 1, 4, 0, 0);
    fake.ClearCalls();
    RenderTargetSetup setup;
    setup.color[0] = cube;
    setup.colorCount = 1;
    // The faces are numbered 0 to 5, so 7 is cut to 5, whose GL target is the negative Z face.
    setup.cubeFace = 7;
    device->SetRenderTargets(setup);
    const auto attach = fake.Calls("glFramebufferTexture2D");
    ASSERT_EQ(attach.size(), 1u);
    EXPECT_EQ(attach[0].args.at(2), GL_TEXTURE_CUBE_MAP_NEGATIVE_Z);
    device->DestroyRenderSurface(cube);
}

TEST_F(DeviceTest, RenderTargetsBindOnlyWhenSomethingDraws)
{
    Create(kGLApiES30);
    GiveBackBuffer(64, 32);
    device->BeginFrame();
    // Beginning a frame just notes the target. The bind waits for the first clear or draw, which
    // spares binds for targets that are replaced unused.
    EXPECT_EQ(fake.Count("glBindFramebuffer"), 0u);
    const float color[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearColor, color, 1.0f, 0);
    ASSERT_EQ(fake.Count("glBindFramebuffer"), 1u);
    // Framebuffer 1 is the one GiveBackBuffer handed to the device.
    EXPECT_EQ(fake.Calls("glBindFramebuffer")[0].args.at(1), 1);
    EXPECT_EQ(fake.Count("glViewport"), 1u);
    EXPECT_EQ(fake.Count("glClear"), 1u);
    device->EndFrame();
}

TEST_F(DeviceTest, DestroyingTheActiveTargetFallsBackToTheBackBuffer)
{
    Create(kGLApiES30);
    GiveBackBuffer(64, 32);
    RenderSurfaceBase* color = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    ScopedLogCapture log;
    // The surface is still the active target here. The device has to leave it before freeing it,
    // or the next draw would go to a destroyed framebuffer; it warns, returns to the back buffer
    // and clears the caller's pointer.
    device->DestroyRenderSurface(color);
    EXPECT_EQ(log.CountExact("RenderTexture warning: Destroying active render texture. Switching to main context."),
              1u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorGLES());
    EXPECT_EQ(color, nullptr);
}

TEST_F(DeviceTest, ClearingDepthOfATargetWithoutDepthClearsNoDepth)
{
    Create(kGLApiES30);
    RenderSurfaceBase* color = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(0, 16, 16, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    fake.ClearCalls();
    const float c[4] = {1, 0, 0, 1};
    // Asking for depth alone leaves nothing to clear, so glClear is not called. With colour added,
    // the depth bit is dropped and the colour bit remains.
    device->Clear(kGfxClearDepth, c, 1.0f, 0);
    EXPECT_EQ(fake.Count("glClear"), 0u);
    device->Clear(kGfxClearColor | kGfxClearDepth, c, 1.0f, 0);
    ASSERT_EQ(fake.Count("glClear"), 1u);
    EXPECT_EQ(fake.Calls("glClear")[0].args.at(0), GL_COLOR_BUFFER_BIT);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(DeviceTest, ASecondContextGetsItsOwnRecordAndTheMasterComesBack)
{
    Create(kGLApiES31);
    // Create cleared the record, so this is the baseline for the vertex array counts that follow.
    EXPECT_EQ(fake.Count("glGenVertexArrays"), 0u);
    g_NativeContext = reinterpret_cast<void*>(0x200);
    device->SetActiveContext(g_NativeContext);
    EXPECT_EQ(device->GetContextCount(), 2u);
    // Vertex array objects are not shared between contexts, so the new context needs one of its
    // own.
    EXPECT_EQ(fake.Count("glGenVertexArrays"), 1u);
    ContextGLES* second = device->GetCurrentContextRecord();
    // The handle value 1 selects the master context and is not taken for a new handle: the record
    // changes back and the count stays at two.
    device->SetActiveContext(reinterpret_cast<void*>(1));
    EXPECT_NE(device->GetCurrentContextRecord(), second);
    EXPECT_EQ(device->GetContextCount(), 2u);
    EXPECT_EQ(fake.Count("glGenVertexArrays"), 1u);
}

TEST_F(DeviceTest, ALostContextForgetsItsObjectsWithoutDeletingThem)
{
    Create(kGLApiES30);
    VertexBuffer* vb = device->CreateVertexBuffer();
    const uint8_t bytes[64] = {};
    device->UpdateVertexBuffer(vb, 1, 0, sizeof(bytes), bytes, 0);
    device->DeleteVertexBuffer(vb); // back to the pool, still a GL object
    ASSERT_EQ(GetBufferManagerGLES().GetFreeCount(), 1u);
    g_ContextLost = true;
    fake.ClearCalls();
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_EQ(GetBufferManagerGLES().GetFreeCount(), 0u);
    // The names died with the lost context. Deleting them could hit objects that a new context has
    // given the same numbers.
    EXPECT_EQ(fake.Count("glDeleteBuffers"), 0u);
    // The state shadow starts again from GL's defaults.
    EXPECT_GT(fake.Count("glUseProgram"), 0u);
}

TEST_F(DeviceTest, DrawCountersCountPrimitivesByTopology)
{
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexBuffer* vb = device->CreateVertexBuffer();
    // Ten positions of three floats, matching the vertex count of the range.
    const float vertices[30] = {};
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.vertexCount = 10;
    VertexChannelBindings bindings;
    bindings.Bind(0, 0);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    // A strip makes one triangle for each vertex after the first two, so 10 vertices give 8.
    EXPECT_EQ(device->GetFrameStats().counters.triangles, 8u);
    EXPECT_EQ(device->GetFrameStats().counters.drawCalls, 1u);
    EXPECT_EQ(device->GetFrameStats().counters.batches, 1u);
    EXPECT_EQ(fake.Count("glDrawArrays"), 1u);
    device->DeleteVertexBuffer(vb);
}

// A driver that rasterizes at a flush, without fences to say when it is
// idle, gets one each time the draws since the last reach its interval; any
// other driver only at the frame's end.
TEST_F(DeviceTest, DrawsAreFlushedEveryIntervalOfVerticesWhereTheDriverAsksForIt)
{
    // Without fences the device cannot learn that the driver is idle, which leaves the interval as
    // the sole trigger for a flush. Set before Create, as Init reads the entry points.
    fake.missing = {"glFenceSync"};
    for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mali-G76"})
    {
        SCOPED_TRACE(renderer);
        fake.renderer = renderer;
        Create(kGLApiES30);
        GiveBackBuffer(16, 16);
        const uint32_t interval = uint32_t(GetGfxCapsGLES().flushVertexInterval);
        const bool flushes = std::string(renderer).find("llvmpipe") != std::string::npos;
        // The interval is zero for a driver that gets no early flushes, so a zero also serves as
        // the off switch.
        EXPECT_EQ(interval != 0, flushes);
        VertexChannelsLayout layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
        VertexBuffer* vb = device->CreateVertexBuffer();
        // Each draw is three fifths of the interval.
        const uint32_t perRange = flushes ? interval * 3 / 10 : 300;
        // Both ranges read the same vertices, so the buffer holds one range's worth while each
        // draw counts twice that.
        std::vector<float> vertices(3 * size_t(perRange));
        device->UpdateVertexBuffer(vb, 0, 0, vertices.size() * sizeof(float), vertices.data(), 0);
        VertexStreamSource stream = {vb, 12};
        DrawBuffersRange ranges[2];
        for (DrawBuffersRange& r : ranges)
        {
            r.topology = kPrimitiveTriangles;
            r.vertexCount = perRange;
        }
        VertexChannelBindings bindings;
        bindings.Bind(0, 0);
        fake.ClearCalls();
        // 0.6, 1.2 (a flush), 0.6, 1.2 intervals (another).
        size_t flushesSeen[4];
        for (size_t& seen : flushesSeen)
        {
            device->DrawBuffers(nullptr, &stream, 1, ranges, 2, declaration, bindings);
            seen = fake.Count("glFlush");
        }
        // The counts add up over the four draws. A flush sets the pending vertices back to zero,
        // so the third draw starts again at 0.6 and the fourth reaches 1.2. The other driver stays
        // at zero.
        const size_t expected[4] = {0, flushes ? 1u : 0u, flushes ? 1u : 0u, flushes ? 2u : 0u};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flushesSeen[i], expected[i]) << "after draw " << i;
        device->DeleteVertexBuffer(vb);
        // The device must be gone before the next pass changes the renderer and creates another
        // one.
        device.reset();
    }
}

// Once the driver has finished what the last flush handed it, pending draws
// go at once when there are enough of them; while it works, the interval
// holds. Each flush leaves one fence, replaced by the next.
TEST_F(DeviceTest, PendingDrawsAreFlushedEarlyWhenTheDriverIsIdle)
{
    fake.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    const uint32_t minimum = uint32_t(GetGfxCapsGLES().flushIdleVertexMinimum);
    const uint32_t interval = uint32_t(GetGfxCapsGLES().flushVertexInterval);
    ASSERT_GT(minimum, 0u);
    // Keeps the two triggers apart: the steps below leave at most one and a half minimums pending,
    // so none of their flushes can come from the interval.
    ASSERT_LT(minimum * 2, interval);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexBuffer* vb = device->CreateVertexBuffer();
    // Each draw is half the minimum.
    std::vector<float> vertices(3 * size_t(minimum / 2));
    device->UpdateVertexBuffer(vb, 0, 0, vertices.size() * sizeof(float), vertices.data(), 0);
    VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.vertexCount = minimum / 2;
    VertexChannelBindings bindings;
    bindings.Bind(0, 0);
    // The three counts are running totals since the calls were cleared, not the change made by one
    // draw.
    struct Step
    {
        GLenum status;
        size_t flushes, fences, deletes;
    };
    // No fence yet: the first minimum goes. Busy: the minimum waits. Idle:
    // it goes, and the fence before is deleted.
    const Step steps[] = {
        {GL_TIMEOUT_EXPIRED, 0, 0, 0},     {GL_TIMEOUT_EXPIRED, 1, 1, 0},  {GL_TIMEOUT_EXPIRED, 1, 1, 0},
        {GL_TIMEOUT_EXPIRED, 1, 1, 0},     {GL_ALREADY_SIGNALED, 2, 2, 1}, {GL_ALREADY_SIGNALED, 2, 2, 1},
        {GL_CONDITION_SATISFIED, 3, 3, 2}, {GL_WAIT_FAILED, 3, 3, 2},      {GL_WAIT_FAILED, 3, 3, 2},
    };
    fake.ClearCalls();
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        // Set before the draw, because the device asks for the fence's status while drawing. A
        // failed wait counts as busy, as the last two steps show.
        fake.syncStatus = steps[i].status;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
        // In the table, draw 1 reaches the minimum with no fence and is flushed. Draws 2 and 3
        // pile up behind a busy fence, and draw 4 finds it signalled, so one and a half minimums
        // go at once.
        EXPECT_EQ(fake.Count("glFlush"), steps[i].flushes) << "after draw " << i;
        EXPECT_EQ(fake.Count("glFenceSync"), steps[i].fences) << "after draw " << i;
        EXPECT_EQ(fake.Count("glDeleteSync"), steps[i].deletes) << "after draw " << i;
    }
    // A busy driver still gets the interval.
    fake.syncStatus = GL_TIMEOUT_EXPIRED;
    const size_t before = fake.Count("glFlush");
    // The last two steps left two half-minimum draws pending, so the count starts at the minimum.
    // The loop stops when one more draw would reach the interval; that draw follows below and must
    // flush.
    for (uint32_t pending = minimum; pending + minimum / 2 < interval; pending += minimum / 2)
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    EXPECT_EQ(fake.Count("glFlush"), before);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
    EXPECT_EQ(fake.Count("glFlush"), before + 1);
    // The device deletes the fence it holds when it goes.
    device->DeleteVertexBuffer(vb);
    fake.ClearCalls();
    // The calls were cleared just before, so the single deletion counted next comes from the
    // destructor and not from an earlier flush.
    device.reset();
    EXPECT_EQ(fake.Count("glDeleteSync"), 1u);
}

// A clear of the whole target goes to a driver with nothing left to do at
// once, so its threads clear while the frame's first batch is made; part of
// the target, a busy driver, depth alone, or a driver without interval
// flushes waits for the draws.
TEST_F(DeviceTest, AWholeTargetClearIsHandedToAnIdleDriverAtOnce)
{
    for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mali-G76"})
    {
        SCOPED_TRACE(renderer);
        fake.renderer = renderer;
        Create(kGLApiES30);
        GiveBackBuffer(16, 16);
        const bool flushes = GetGfxCapsGLES().flushVertexInterval > 0;
        // One clear and the total of flushes expected after it on a driver that takes early
        // flushes.
        struct Step
        {
            GLenum status;
            RectInt viewport;
            bool scissor;
            uint32_t flags;
            size_t flushes;
        };
        // The back buffer is 16x16, so half covers its full height but just half of its width.
        const RectInt whole = {0, 0, 16, 16}, half = {0, 0, 8, 16};
        // No fence yet: it goes. Busy, part of the target, a scissor, depth
        // alone: it waits. Idle again: it goes.
        const Step steps[] = {
            {GL_TIMEOUT_EXPIRED, whole, false, kGfxClearAll, 1},
            {GL_TIMEOUT_EXPIRED, whole, false, kGfxClearAll, 1},
            {GL_ALREADY_SIGNALED, half, false, kGfxClearAll, 1},
            {GL_ALREADY_SIGNALED, whole, true, kGfxClearAll, 1},
            {GL_ALREADY_SIGNALED, whole, false, kGfxClearDepth | kGfxClearStencil, 1},
            {GL_CONDITION_SATISFIED, whole, false, kGfxClearColor, 2},
        };
        const float color[4] = {0, 0, 0, 1};
        device->BeginFrame();
        for (size_t i = 0; i < std::size(steps); ++i)
        {
            fake.syncStatus = steps[i].status;
            device->SetViewport(steps[i].viewport);
            // The scissor is switched off again after the clear, so it does not carry over into
            // the steps that expect none.
            if (steps[i].scissor)
                device->SetScissorRect(RectInt{0, 0, 8, 8});
            device->Clear(steps[i].flags, color, 1.0f, 0);
            device->DisableScissor();
            // The clear itself is issued each time; what varies is whether a flush follows it.
            EXPECT_EQ(fake.Count("glClear"), i + 1) << "after clear " << i;
            // The first clear flushes because no fence exists yet. The next four stay at 1, each
            // for a different reason, and the last one adds the second flush.
            EXPECT_EQ(fake.Count("glFlush"), flushes ? steps[i].flushes : 0u) << "after clear " << i;
        }
        device->EndFrame();
        device.reset();
    }
}

// A frame of fewer vertices than one interval is handed to the driver whole
// at its end: the next frame's clear and first draws do not go early, even to
// an idle driver, until a frame has had an interval's worth again.
TEST_F(DeviceTest, AFrameSmallerThanTheIntervalMakesTheNextGoWhole)
{
    fake.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    const uint32_t minimum = uint32_t(GetGfxCapsGLES().flushIdleVertexMinimum);
    const uint32_t interval = uint32_t(GetGfxCapsGLES().flushVertexInterval);
    ASSERT_GT(minimum, 0u);
    VertexChannelsLayout layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    VertexBuffer* vb = device->CreateVertexBuffer();
    std::vector<float> vertices(3 * size_t(minimum));
    device->UpdateVertexBuffer(vb, 0, 0, vertices.size() * sizeof(float), vertices.data(), 0);
    VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.vertexCount = minimum;
    VertexChannelBindings bindings;
    bindings.Bind(0, 0);
    const float color[4] = {0, 0, 0, 1};
    // The driver is always idle: every early flush that is allowed happens.
    fake.syncStatus = GL_ALREADY_SIGNALED;
    // Runs one frame and returns the flushes made before its end. The end of the frame hands over
    // what is left, so the count is taken ahead of EndFrame to cover just the early ones.
    const auto frameFlushes = [&](uint32_t draws)
    {
        fake.ClearCalls();
        device->BeginFrame();
        device->SetViewport(RectInt{0, 0, 16, 16});
        device->Clear(kGfxClearAll, color, 1.0f, 0);
        for (uint32_t i = 0; i < draws; ++i)
            device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, bindings);
        const size_t flushes = fake.Count("glFlush");
        device->EndFrame();
        return flushes;
    };
    // Enough draws to pass the interval once. With a minimum of 100 and an interval of 1000, say,
    // this is 11 draws: the tenth reaches 1000 and flushes, and the eleventh leaves 100 pending.
    const uint32_t large = interval / minimum + 1;
    // The first frame: the clear and the first draw go early. The frame after
    // a small one: nothing early. A large one then still gets its interval,
    // and the frame after it goes in pieces again.
    EXPECT_EQ(frameFlushes(1), 2u);
    // The frame before drew one minimum, less than an interval, so neither the clear nor the draw
    // goes early although the driver is idle.
    EXPECT_EQ(frameFlushes(1), 0u);
    EXPECT_EQ(frameFlushes(large), 1u);
    // The large frame restored early flushes, so a small frame following it again sends its clear
    // and its first draw.
    EXPECT_EQ(frameFlushes(1), 2u);
    device->DeleteVertexBuffer(vb);
}

// A driver that rasterizes at a flush keeps at most one frame in flight:
// each frame's end waits, flushing, for the frame before it, deletes that
// frame's fence and fences itself. A driver without fenced flushes is not
// waited on; the device deletes the fence it holds when it goes.
TEST_F(DeviceTest, AFrameEndWaitsForTheFrameBeforeWhereTheDriverRasterizesAtAFlush)
{
    for (const char* renderer : {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mali-G76"})
    {
        SCOPED_TRACE(renderer);
        const bool waits = std::string(renderer).find("llvmpipe") != std::string::npos;
        fake.renderer = renderer;
        Create(kGLApiES30);
        GiveBackBuffer(16, 16);
        // The fake reports that the wait ran out. The frame end must still delete the old fence
        // and go on, so a slow driver cannot hold the device forever.
        fake.syncStatus = GL_TIMEOUT_EXPIRED;
        fake.ClearCalls();
        for (int frame = 0; frame < 3; ++frame)
        {
            device->BeginFrame();
            device->EndFrame();
        }
        const std::vector<fakegl::Call> fences = fake.Calls("glFenceSync");
        const std::vector<fakegl::Call> waited = fake.Calls("glClientWaitSync");
        const std::vector<fakegl::Call> deleted = fake.Calls("glDeleteSync");
        // Three frames leave three fences but just two waits, because the first frame has none
        // before it. The sizes are asserted since the loop below indexes both lists.
        ASSERT_EQ(fences.size(), waits ? 3u : 0u);
        ASSERT_EQ(waited.size(), waits ? 2u : 0u);
        ASSERT_EQ(deleted.size(), waits ? 2u : 0u);
        // The order: frame n's end waits on frame n - 1's fence, deletes it,
        // then fences frame n.
        std::vector<std::string> order;
        // The lists per function say nothing about their order relative to each other, so the
        // sequence is rebuilt from the full record.
        for (const fakegl::Call& c : fake.calls)
            if (c.name == "glFenceSync" || c.name == "glClientWaitSync" || c.name == "glDeleteSync")
                order.push_back(c.name);
        if (waits)
        {
            EXPECT_EQ(order, (std::vector<std::string>{"glFenceSync", "glClientWaitSync", "glDeleteSync",
                                                       "glFenceSync", "glClientWaitSync", "glDeleteSync",
                                                       "glFenceSync"}));
            for (size_t i = 0; i < waited.size(); ++i)
            {
                EXPECT_EQ(waited[i].args[0], deleted[i].args[0]) << "the fence waited on goes";
                // Without this bit, a fence still sitting in an unflushed command queue might
                // never be signalled, and the wait would just run into its timeout.
                EXPECT_EQ(uint32_t(waited[i].args[1]), uint32_t(GL_SYNC_FLUSH_COMMANDS_BIT)) << i;
                EXPECT_GT(waited[i].args[2], 0.0) << "a bounded wait";
            }
            EXPECT_NE(waited[0].args[0], waited[1].args[0]) << "each frame its own fence";
        }
        fake.ClearCalls();
        device.reset();
        // The third fence was not waited on by a later frame, so the device still holds it.
        EXPECT_EQ(fake.Count("glDeleteSync"), waits ? 1u : 0u) << "the last frame's fence";
    }
}

// Making a program current marks the built-in matrices for upload whether or
// not the program changed.
TEST_F(DeviceTest, UsingAProgramMarksEveryMatrixDirtyEachTime)
{
    Create(kGLApiES30);
    for (int i = 0; i < 3; ++i)
    {
        // Cleared on each pass, so the bits checked below were set by this one use.
        device->MatrixDirtyBits() = 0;
        device->UseProgram(nullptr, nullptr, 5, false, 0);
        EXPECT_EQ(device->MatrixDirtyBits(), 7u) << "use " << i;
    }
    // The GL call is skipped when the program is already current, yet the matrices are marked
    // anyway: the new use may come with other parameters that have not received them.
    EXPECT_EQ(fake.Count("glUseProgram"), 1u);
}

// A draw uploads the built-in matrices its program reads, each at its own
// location, and makes none it does not; a new projection re-uploads only
// the MVP.
TEST_F(DeviceTest, ADrawUploadsExactlyTheBuiltInMatricesItsProgramReads)
{
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    const PositionDraw triangle = MakePositionDraw(kPrimitiveTriangles, 3);
    auto uploadedLocations = [&]
    {
        std::vector<int> locations;
        for (const fakegl::Call& call : fake.Calls("glUniformMatrix4fv"))
            locations.push_back(int(call.args[0]));
        // Sorted, so that the order of the uploads does not matter. The case lists must therefore
        // name their matrices in ascending index order, as the expected locations are built in
        // list order.
        std::sort(locations.begin(), locations.end());
        return locations;
    };
    // The location of each matrix is 10 + its index.
    const int kAll[] = {kShaderMatMVP,          kShaderMatMV,      kShaderMatObject2World,
                        kShaderMatWorld2Object, kShaderMatTransMV, kShaderMatInvTransMV};
    const std::vector<int> cases[] = {
        {kShaderMatMVP},
        {kShaderMatWorld2Object},
        {kShaderMatObject2World, kShaderMatInvTransMV},
        {kShaderMatMV, kShaderMatTransMV},
        {kAll, kAll + 6},
    };
    for (const std::vector<int>& reads : cases)
    {
        // Only the matrices named here get a record, so the device sees the others as not read by
        // the program.
        GpuProgramParamSet params;
        for (int which : reads)
            params.GetBuiltinMatrixParams()[which] = BuiltinMatrixParamRecord{10 + which, 4, 4, 0};
        std::vector<int> expected, expectedAfter;
        for (int which : reads)
            expected.push_back(10 + which);
        // Checking the first entry is enough, because a list containing the MVP matrix starts with
        // it.
        if (reads[0] == kShaderMatMVP)
            expectedAfter.push_back(10 + kShaderMatMVP);
        // Making the program current marks the matrices dirty, so the first draw uploads each one
        // it reads even if no matrix was changed.
        device->UseProgram(nullptr, &params, 5, false, 0);
        fake.ClearCalls();
        Draw(triangle);
        EXPECT_EQ(uploadedLocations(), expected) << "reads " << reads.size();
        fake.ClearCalls();
        Draw(triangle);
        EXPECT_EQ(fake.Count("glUniformMatrix4fv"), 0u) << "nothing moved";
        Matrix4x4f projection{Matrix4x4f::IdentityTag()};
        projection.Get(0, 0) = float(reads.size());
        // The projection goes into the MVP product and into none of the other matrices, so a
        // program without MVP uploads nothing on the next draw.
        device->SetProjectionMatrix(projection);
        fake.ClearCalls();
        Draw(triangle);
        EXPECT_EQ(uploadedLocations(), expectedAfter) << "reads " << reads.size();
    }
    device->DeleteVertexBuffer(triangle.buffer);
}

// A program that reads no matrix still leaves the device's world-view
// matrix current for those that ask it after the draw.
TEST_F(DeviceTest, TheWorldViewMatrixIsCurrentAfterADrawThatReadsNoMatrix)
{
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    const PositionDraw triangle = MakePositionDraw(kPrimitiveTriangles, 3);
    GpuProgramParamSet none;
    device->UseProgram(nullptr, &none, 5, false, 0);
    Matrix4x4f view{Matrix4x4f::IdentityTag()}, world{Matrix4x4f::IdentityTag()};
    // The two translations are on different axes, so the product shows both: 2 from the view in x
    // and 3 from the world in y. A matrix left over from before the draw would lack them.
    view.Get(0, 3) = 2.0f;
    world.Get(1, 3) = 3.0f;
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
    // No upload calls for the world-view product here, so the draw or the getter has to bring it
    // up to date regardless of the program.
    Draw(triangle);
    Matrix4x4f worldView;
    device->GetWorldViewMatrix(worldView);
    EXPECT_EQ(worldView.Get(0, 3), 2.0f);
    EXPECT_EQ(worldView.Get(1, 3), 3.0f);
    device->DeleteVertexBuffer(triangle.buffer);
}

// The device finds its own buffers' GL names and nothing in another kind of
// buffer; a draw marks its buffers used, so that rewriting one in the same
// frame takes new storage instead of writing what the draw reads.
TEST_F(DeviceTest, ADrawMarksItsOwnBuffersUsedAndForeignBuffersHaveNoName)
{
    struct ForeignVertexBuffer : VertexBuffer
    {
    } foreign;
    // A buffer of a type the device did not create, like a null pointer, gives name 0, which GL
    // does not use for a buffer object.
    EXPECT_EQ(GfxDeviceGLES::GetBufferName(&foreign), 0u);
    EXPECT_EQ(GfxDeviceGLES::GetBufferName(nullptr), 0u);

    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    PositionDraw triangle = MakePositionDraw(kPrimitiveTriangles, 3);
    VertexBuffer* vb = triangle.buffer;
    IndexBuffer* ib = device->CreateIndexBuffer();
    const float vertices[9] = {};
    const uint16_t indices[3] = {0, 1, 2};
    device->UpdateIndexBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    const uint32_t vertexName = GfxDeviceGLES::GetBufferName(vb), indexName = GfxDeviceGLES::GetBufferName(ib);
    EXPECT_NE(vertexName, 0u);
    EXPECT_NE(indexName, 0u);
    EXPECT_NE(vertexName, indexName);
    // Not drawn yet: a rewrite keeps the storage.
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    EXPECT_EQ(GfxDeviceGLES::GetBufferName(vb), vertexName);

    // Indexed, with a second stream the device does not own.
    const VertexStreamSource streams[2] = {triangle.stream, {&foreign, 12}};
    // MakePositionDraw sets a vertex count alone; an indexed draw also needs the number of
    // indices.
    triangle.range.indexCount = 3;
    // The foreign buffer in the second stream must not upset the marking: the device has no record
    // of its own to mark for it and has to pass over it.
    device->DrawBuffers(ib, streams, 2, &triangle.range, 1, triangle.declaration, triangle.bindings);
    // Writing in place now could change data the pending draw has yet to read, or make the driver
    // wait for it. New storage avoids both.
    device->UpdateVertexBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    device->UpdateIndexBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    EXPECT_NE(GfxDeviceGLES::GetBufferName(vb), vertexName);
    EXPECT_NE(GfxDeviceGLES::GetBufferName(ib), indexName);
    device->DeleteVertexBuffer(vb);
    device->DeleteIndexBuffer(ib);
}

// A usage class outside the table is reported and the buffer still comes,
// as a dynamic one.
TEST_F(DeviceTest, AnInvalidBufferUsageClassIsReported)
{
    Create(kGLApiES30);
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    DataBufferGLES* buffer = GetBufferManagerGLES().AcquireBuffer(64, 9);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(log.ConsoleContains("ERROR: Invalid DataBufferGLES usage: 9\n")) << log.ConsoleText();
    EXPECT_EQ(buffer->GetUsageClass(), kBufferDynamicVertex);
    buffer->Release();
    DataBufferGLES* valid = GetBufferManagerGLES().AcquireBuffer(64, kBufferCounter);
    // Still the one line from the invalid request above, so this request added nothing.
    EXPECT_EQ(log.ConsoleLines().size(), 1u) << "a valid class is not reported";
    valid->Release();
}

// A barrier issued on the spot for a buffer read or write is no longer
// pending for the next draw.
TEST_F(DeviceTest, AnInlineBarrierClearsItsPendingBit)
{
    Create(kGLApiES31);
    ASSERT_TRUE(device->Caps().hasComputeShaders);
    const uint32_t bufferUpdate = GL_BUFFER_UPDATE_BARRIER_BIT;
    device->CreateComputeBuffer(1, 4, 4, 0);
    const uint8_t data[16] = {1, 2, 3};
    device->SetComputeBufferData(1, data, sizeof(data));
    // SetComputeBufferData leaves the barrier pending and does not issue it, so uploads that
    // nobody reads cost no barrier.
    ASSERT_NE(device->GetPendingBarriers() & bufferUpdate, 0u) << "the upload marks a later reader's barrier";
    fake.ClearCalls();
    uint8_t out[16] = {};
    device->GetComputeBufferData(1, out, sizeof(out));
    // The read needs the barrier at once and issues it itself. Were the bit left set, the next
    // draw would repeat the same barrier.
    EXPECT_EQ(fake.Count("glMemoryBarrier"), 1u);
    EXPECT_EQ(device->GetPendingBarriers() & bufferUpdate, 0u);
    device->SetComputeBufferData(1, data, sizeof(data));
    device->SetComputeBufferData(1, data, sizeof(data));
    // The second upload may issue the barrier for the first and clear the bit, but must then set
    // it again for its own write. Clearing after setting would lose the barrier for the last
    // upload.
    EXPECT_EQ(device->GetPendingBarriers() & bufferUpdate, bufferUpdate) << "the last upload is pending";
    device->DestroyComputeBuffer(1);
}

// A buffer random-write target is bound for a draw with the counter that the
// program's buffer at its binding names, and that counter starts at zero for
// every draw.
TEST_F(DeviceTest, ADrawBindsARandomWriteBufferWithItsCounterAndResetsIt)
{
    Create(kGLApiES31);
    GiveBackBuffer(16, 16);
    device->CreateComputeBuffer(7, 4, 4, 0);
    // Slot 2 of the random-write targets, which is also the binding of the program's buffer
    // parameter; the match between them leads the device to the counter.
    device->SetRandomWriteTargetBuffer(2, 7);
    GpuProgramParamSet params;
    // The buffer on binding 2 names counter slot 3 and byte offset 8, the values the recorded
    // calls are checked against.
    params.AddBufferParam(1000, 2, nullptr, 3, 8);
    device->UseProgram(nullptr, &params, 5, false, 0);
    for (int draw = 0; draw < 2; ++draw)
    {
        fake.ClearCalls();
        // Draws without vertex buffers, so the buffer calls recorded here belong to the
        // random-write target.
        device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        bool storage = false, counter = false;
        for (const fakegl::Call& call : fake.Calls("glBindBufferBase"))
        {
            storage |= call.args[0] == GL_SHADER_STORAGE_BUFFER && call.args[1] == 2;
            counter |= call.args[0] == GL_ATOMIC_COUNTER_BUFFER && call.args[1] == 3;
        }
        // The first draw has to bind both. The second may find them still bound and skip the
        // calls, so it is not held to them.
        EXPECT_TRUE(storage || draw > 0) << "the buffer on its slot's binding";
        EXPECT_TRUE(counter || draw > 0) << "the counter buffer on the program's counter slot";
        const std::vector<fakegl::Call> maps = fake.Calls("glMapBufferRange");
        // The reset writes one 4-byte counter through a mapped range, and this happens on both
        // draws even when the bindings are unchanged.
        ASSERT_EQ(maps.size(), 1u) << "draw " << draw;
        EXPECT_EQ(maps[0].args[1], 8) << "the counter's offset";
        EXPECT_EQ(maps[0].args[2], 4);
    }
    device->ClearRandomWriteTargets();
    device->DestroyComputeBuffer(7);
}

TEST_F(DeviceTest, ComputeLinkFailureGivesNoProgram)
{
    Create(kGLApiES31);
    ASSERT_TRUE(device->Caps().hasComputeShaders);
    // Changed after Create, so programs the device may build during Init are not affected.
    fake.linkStatus = 0;
    ScopedLogCapture log;
    const char source[] = "#version 310 es\nvoid main() {}\n";
    ComputeProgram* program =
        device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), sizeof(source) - 1);
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(log.CountExact("ERROR: Unable to link compute shader!"), 1u);
    // The failed program object is deleted by the device, since the caller gets a null pointer and
    // has nothing to free.
    EXPECT_EQ(fake.Count("glDeleteProgram"), 1u);
}

TEST_F(DeviceTest, RandomWriteSlotsOutsideTheRangeAreRefused)
{
    Create(kGLApiES31);
    ScopedLogCapture log;
    // There are eight slots, 0 to 7. Slot 8 is the first one outside and must leave the targets
    // empty; slot 7 below is the last one accepted.
    device->SetRandomWriteTargetBuffer(8, 3);
    EXPECT_FALSE(device->HasRandomWriteTargets());
    EXPECT_EQ(log.CountExact("Random write target index out of bounds"), 1u);
    device->SetRandomWriteTargetBuffer(7, 3);
    EXPECT_TRUE(device->HasRandomWriteTargets());
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
}

TEST_F(DeviceTest, AGrabIntoASurfaceWithoutATextureIsRefused)
{
    Create(kGLApiES30);
    GiveBackBuffer(16, 16);
    // With texture ID 0 the surface is a bare renderbuffer, and a texture copy has nothing to
    // write into. The refusal must come before the GL call is made.
    RenderSurfaceBase* renderbufferOnly = device->CreateRenderColorSurface(0, 16, 16, 1, 1, 2, 0, 0);
    fake.ClearCalls();
    ScopedLogCapture log;
    device->GrabIntoRenderTexture(renderbufferOnly, 0, 0, 16, 16);
    EXPECT_EQ(fake.Count("glCopyTexSubImage2D"), 0u);
    EXPECT_EQ(log.Count("has no texture"), 1u);
    device->DestroyRenderSurface(renderbufferOnly);
}

TEST(SkinningGLES, EveryBoneCountHasItsOwnProgramKey)
{
    // 136 is 8 + 128, so a key that kept just seven bits of the bone count would mix up the two
    // and run a program built for the wrong number of bones. The 0x83 case checks the same bit of
    // the first argument.
    EXPECT_NE(SkinningProgramKey(3, 2, 0, 8), SkinningProgramKey(3, 2, 0, 136));
    EXPECT_NE(SkinningProgramKey(3, 2, 0, 8), SkinningProgramKey(3, 4, 0, 8));
    EXPECT_NE(SkinningProgramKey(3, 2, 0, 8), SkinningProgramKey(3, 2, 1, 8));
    EXPECT_NE(SkinningProgramKey(3, 2, 0, 8), SkinningProgramKey(0x83, 2, 0, 8));
    EXPECT_EQ(SkinningProgramKey(3, 2, 0, 8), SkinningProgramKey(3, 2, 0, 8));
}

TEST_F(DeviceTest, AFailedSkinningProgramIsNeitherCachedNorRun)
{
    Create(kGLApiES30);
    // Programs cached by an earlier test would let the skinning call succeed without compiling.
    // The cache is emptied first, so the failure below is really reached.
    ReleaseSkinningProgramsGLES(true);
    fake.compileStatus = 0;
    VertexBuffer* in = device->CreateVertexBuffer();
    VertexBuffer* out = device->CreateVertexBuffer();
    const uint8_t bytes[112] = {};
    device->UpdateVertexBuffer(in, 0, 0, sizeof(bytes), bytes, 0);
    VertexBuffer* skin = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skin, 0, 0, sizeof(bytes), bytes, 0);
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    Matrix4x4f bone{Matrix4x4f::IdentityTag()};
    device->UpdateSkinPoseBuffer(poses, &bone, 1);
    fake.ClearCalls();
    ScopedLogCapture quiet;
    device->SkinOnGPU(in, skin, out, poses, 2, 1, kSkinChannelPosition, true);
    EXPECT_EQ(GetSkinningProgramCountGLES(), 0u);
    // The request is dropped too. One left in the queue would be retried or run later with buffers
    // that may be deleted by then.
    EXPECT_EQ(GetPendingSkinRequestCountGLES(), 0u);
    // Without a program no transform feedback may begin, as the capture would write undefined data
    // into the output buffer.
    EXPECT_EQ(fake.Count("glBeginTransformFeedback"), 0u);
    EXPECT_TRUE(quiet.ConsoleContains("ERROR: Unable to compile Transform Feedback fragment shader!"));
    device->DeleteVertexBuffer(skin);
    device->DeleteGPUSkinPoseBuffer(poses);
    device->DeleteVertexBuffer(in);
    device->DeleteVertexBuffer(out);
}

TEST_F(DeviceTest, AGrabFromAnSRGBMultisampledTargetResolvesThroughALinearSurface)
{
    Create(kGLApiES30);
    ASSERT_TRUE(device->Caps().hasMultiSample);
    // The driver does not resolve by itself when the target is read, so the device has to do it
    // with a blit; the blit count below depends on this.
    ASSERT_FALSE(device->Caps().hasMultiSampleAutoResolve);
    // Four samples and sRGB. glCopyTexSubImage2D cannot read from a multisampled framebuffer, so
    // the samples must be resolved into a single-sampled surface first.
    RenderSurfaceBase* source = device->CreateRenderColorSurface(0, 16, 16, 4, 1, 2, 0, kSurfaceSRGB);
    RenderSurfaceBase* destination = device->CreateRenderColorSurface(501, 16, 16, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = source;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
    fake.ClearCalls();
    ScopedLogCapture log;
    // A sub-rectangle needs the temporary resolve surface.
    device->GrabIntoRenderTexture(destination, 0, 0, 8, 8);
    // An sRGB temporary could be refused as a format; the absence of this message shows that the
    // linear surface was accepted.
    EXPECT_EQ(log.Count("Unsupported render texture format"), 0u);
    // The blit resolves the samples, then one copy brings the 8x8 part into the destination
    // texture.
    EXPECT_GE(fake.Count("glBlitFramebuffer"), 1u);
    EXPECT_EQ(fake.Count("glCopyTexSubImage2D"), 1u);
    device->DestroyRenderSurface(destination);
    device->DestroyRenderSurface(source);
}

// A target of a texture's colour over the back buffer's depth: made anew for
// a new back buffer (the old one's depth is gone), and noted when the back
// buffer is framebuffer 0 (a window's surface), whose depth no other
// framebuffer can take.
TEST_F(DeviceTest, ATargetSharingTheBackBuffersDepthFollowsTheBackBuffer)
{
    Create(kGLApiES30);
    GiveBackBuffer(64, 32);
    RenderSurfaceBase* color = device->CreateRenderColorSurface(0, 64, 32, 1, 1, 2, 0, 0);
    // Both setups keep the surface pointers taken here through the two back buffer changes below,
    // so the test also relies on these pointers staying valid.
    RenderTargetSetup mixed, back;
    mixed.color[0] = color;
    mixed.depth = device->GetBackBufferDepthSurface();
    mixed.colorCount = 1;
    back.color[0] = device->GetBackBufferColorSurface();
    back.depth = device->GetBackBufferDepthSurface();
    back.colorCount = 1;
    // Walks the record backwards to find the latest depth attachment and returns its renderbuffer
    // name, or -1 when depth was not attached since the last clear of the calls.
    auto depthAttached = [&]
    {
        const auto attach = fake.Calls("glFramebufferRenderbuffer");
        for (auto it = attach.rbegin(); it != attach.rend(); ++it)
            if (it->args.at(1) == GL_DEPTH_ATTACHMENT)
                return it->args.at(3);
        return -1.0;
    };
    device->SetRenderTargets(mixed);
    EXPECT_EQ(depthAttached(), 11.0);
    EXPECT_FALSE(device->BackBufferWantedInAnotherTarget());
    // The mixed target is left before the back buffer changes, so the next time it is set it has
    // to be looked up or built again.
    device->SetRenderTargets(back);

    RenderSurfaceGLES newColor, newDepth;
    newColor.width = newDepth.width = 64;
    newColor.height = newDepth.height = 32;
    newColor.renderbuffer = 20;
    newDepth.renderbuffer = 21;
    newDepth.glFormat = GL_DEPTH24_STENCIL8;
    // New renderbuffers in framebuffer 2, while the surface pointers in the setups are the same as
    // before. A framebuffer cached by those pointers alone would keep the old depth, 11.
    device->SetBackBufferSurfaces(&newColor, &newDepth, 2);
    fake.ClearCalls();
    device->SetRenderTargets(mixed);
    EXPECT_EQ(fake.Count("glGenFramebuffers"), 1u) << "the old target held the old depth";
    EXPECT_EQ(depthAttached(), 21.0);
    device->SetRenderTargets(back);

    // Names of 0 stand for a window surface, which has no renderbuffer that could be attached
    // elsewhere.
    newColor.renderbuffer = newDepth.renderbuffer = 0;
    device->SetBackBufferSurfaces(&newColor, &newDepth, 0);
    device->SetRenderTargets(mixed);
    // The device cannot attach that depth, so it records the wish; the platform side can ask for
    // it here and provide a back buffer that can be shared.
    EXPECT_TRUE(device->BackBufferWantedInAnotherTarget());
    // Returns to the back buffer first, so destroying the colour surface does not hit an active
    // target.
    device->SetRenderTargets(back);
    device->DestroyRenderSurface(color);
}
