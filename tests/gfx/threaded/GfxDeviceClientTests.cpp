// The client's dispatch, pacing, fences, ownership, caches, surfaces, data
// blocks, dynamic VBO and display lists over the tracing device.
#include "core/utility/HandleAllocator.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/ThreadedDynamicVBO.h"
#include "tests/gfx/threaded/ClientTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace threaded_test
{
namespace
{
// Adds nothing to ClientTest; it only gives the tests below their suite name.
class GfxDeviceClientTest : public ClientTest
{
};

// A small frame touching state, buffers, draws, the dynamic VBO and present.
void DrawFrame(GfxDevice& device)
{
    device.BeginFrame();
    const float color[4] = {0, 0, 0, 1};
    device.SetViewport(RectInt(0, 0, 64, 64));
    device.Clear(kGfxClearAll, color, 1.0f, 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState{}));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{}));
    VertexBuffer* vertices = device.CreateVertexBuffer();
    // 96 bytes are 8 vertices at the stride of 12 used by the draws below.
    std::vector<uint8_t> bytes(96, 7);
    device.UpdateVertexBuffer(vertices, 0, 0, bytes.size(), bytes.data(), 0);
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f world(Matrix4x4f::IdentityTag{});
        // The x translation runs 0, 1, 2, so no two draws share a world matrix and a cache cannot
        // drop one as unchanged.
        world[12] = float(i);
        device.SetWorldMatrix(world);
        const VertexStreamSource stream{vertices, 12};
        DrawBuffersRange range;
        range.vertexCount = 8;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, VertexChannelBindings());
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunk chunk;
    if (vbo.GetChunk(chunk, 16, 4, 6, kPrimitiveTriangles))
    {
        std::memset(chunk.vertices, 3, 64);
        // The indices come out as 0, 1, 2, 3, 0, 1, all below the chunk's 4 vertices.
        for (int i = 0; i < 6; ++i)
            chunk.indices[i] = uint16_t(i % 4);
        vbo.ReleaseChunk(chunk, 4, 6);
        vbo.DrawChunk(chunk, VertexChannelBindings(), nullptr);
    }
    // The delete is issued after the draws that use the buffer, so a client has to keep the two in
    // that order.
    device.DeleteVertexBuffer(vertices);
    device.EndFrame();
    device.PresentFrame();
}

TEST_F(GfxDeviceClientTest, AFrameThroughTheClientMatchesTheDirectFrameCallForCall)
{
    velto::test::RecordingGfxDevice direct;
    DrawFrame(direct);
    GfxDeviceClient& c = Make(true);
    // Drops the calls made while the client was created, leaving just the frame to compare.
    Real().ClearCalls();
    DrawFrame(c);
    TracingGfxDevice& device = Real();
    std::vector<std::string> names = device.Names();
    // FinishRendering is dropped from the client's list alone, so the direct frame is still
    // compared in full on that name.
    names.erase(std::remove(names.begin(), names.end(), "FinishRendering"), names.end());
    std::vector<std::string> expected = direct.Names();
    // Creating the dynamic VBO is not part of the comparison, so it leaves both lists.
    expected.erase(std::remove(expected.begin(), expected.end(), "CreateDynamicVBO"), expected.end());
    names.erase(std::remove(names.begin(), names.end(), "CreateDynamicVBO"), names.end());
    EXPECT_EQ(names, expected);
    // Equal names say nothing about the data, so the payloads are checked from here on. The vertex
    // bytes came from a vector that died when DrawFrame returned, so the 96 bytes must have been
    // carried over.
    ASSERT_EQ(device.GetRecordingVBO()->drawn.size(), 1u);
    const velto::test::DrawnChunk& drawn = device.GetRecordingVBO()->drawn[0];
    EXPECT_EQ(drawn.vertexCount, 4u);
    EXPECT_EQ(drawn.indices, (std::vector<uint16_t>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(drawn.vertices, std::vector<uint8_t>(64, 3));
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[2].vertexBytes, std::vector<uint8_t>(96, 7));
}

TEST_F(GfxDeviceClientTest, CreationModes)
{
    // Bit 2: the real device itself, no client.
    GfxDevice* direct = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientDirect);
    EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(direct), nullptr);
    EXPECT_NE(dynamic_cast<TracingGfxDevice*>(direct), nullptr);
    delete direct;

    // The switch is static and outlasts this device, so it has to be turned off again before Make
    // below can succeed.
    TracingGfxDevice::failCreation.store(true);
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    EXPECT_EQ(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded), nullptr);
    // A failed creation leaves its mark in the threading mode as well as returning null.
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingFailed);
    EXPECT_TRUE(log.ConsoleContains("GfxDevice: creating device client; threaded=1"));
    TracingGfxDevice::failCreation.store(false);

    GfxDeviceClient& c = Make(true);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingThreadedClient);
    EXPECT_TRUE(c.IsThreaded());
    EXPECT_EQ(c.GetNativeContext(), 5);
    // The worker thread took the device back after the creation step.
    EXPECT_EQ(Real().NamesFrom("ReleaseThreadOwnership").size() > 0, true);
}

TEST_F(GfxDeviceClientTest, AnUnthreadedClientCallsTheRealDeviceAtOnce)
{
    GfxDeviceClient& c = Make(false);
    EXPECT_FALSE(c.IsRecordingCommands());
    c.SetViewport(RectInt(1, 1, 2, 2));
    // The check goes to the real device directly, right after the call, because without a worker
    // there is nothing to wait for.
    EXPECT_EQ(real->LastArgs("SetViewport"), "1 1 2 2");
    // One entry named 3 whose data start at word 0, so Find(3) has to point at the 7.
    const GfxPropertyEntry entry = {3, 1, 1, 0, 1, 0};
    const uint32_t word = 7;
    c.SetPropertyBlock(GfxPropertyBlock{&entry, 1, &word, 1, 9});
    ASSERT_NE(real->PendingPropertyBlock().Find(3), nullptr) << "a renderer's block reaches the device";
    EXPECT_EQ(*real->PendingPropertyBlock().Find(3), 7u);
    // Without a worker there is nothing to fence: the handed-out value stays 0, and waiting on it
    // returns.
    EXPECT_EQ(c.InsertCPUFence(), 0u);
    c.WaitOnCPUFence(0);
    EXPECT_EQ(c.GetNextCPUFence(), 0u);
    // A null colour entry binds the real back buffer.
    RenderTargetSetup setup;
    setup.colorCount = 1;
    c.SetRenderTargets(setup);
    EXPECT_EQ(real->GetActiveRenderColorSurface(0), real->GetBackBufferColorSurface());
}

TEST_F(GfxDeviceClientTest, FencesWaitForTheWorkerAndCompareAcrossTheWrap)
{
    // The second start crosses 0x80000000 and the third wraps through 0, both after 16 fences. A
    // plain less-than between counters would go wrong at the wrap, and a signed one at the middle
    // of the range.
    for (uint32_t start : {0u, 0x7FFFFFF0u, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(start);
        GfxDeviceClient& c = Make(true);
        c.SetFenceCountersForTests(start);
        velto::test::ScopedLogCapture log;
        uint32_t last = 0;
        for (int i = 0; i < 40; ++i)
        {
            c.SetViewport(RectInt(0, 0, i, i));
            last = c.InsertCPUFence();
            // Waiting on some fences only mixes cases where the worker has caught up with cases
            // where several fences are still queued.
            if (i % 7 == 0)
                c.WaitOnCPUFence(last);
        }
        // No value is skipped at the wrap: from 0xFFFFFFF0, forty fences end at 24, passing
        // through 0.
        EXPECT_EQ(last, start + 40u);
        EXPECT_EQ(c.GetNextCPUFence(), start + 41u);
        c.WaitOnCPUFence(last);
        EXPECT_EQ(uint32_t(c.GetWorker()->GetExecutedFences()), last);
        // Already passed: no wait. Never handed out: reported, no wait.
        c.WaitOnCPUFence(last - 5);
        EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 0u);
        // This value equals GetNextCPUFence, so no command in the stream will signal it; a real
        // wait would not end.
        c.WaitOnCPUFence(last + 1);
        EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
        // Fence 0 is accepted silently whatever the counter holds. From the second start the
        // counter stands at 0x80000018, about half the range away from 0.
        c.WaitOnCPUFence(0);
        EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
    }
}

TEST_F(GfxDeviceClientTest, PresentsAreWaitedForOnceAtTheNextFrame)
{
    GfxDeviceClient& c = Make(true);
    for (int frame = 0; frame < 50; ++frame)
    {
        c.BeginFrame();
        c.EndFrame();
        c.PresentFrame();
        // True for frames 0, 5 and so on up to 45, which gives ten extra presents: 50 + 10 = 60.
        if (frame % 5 == 0)
            c.PresentFrame(); // a second present is neither signalled nor waited for
    }
    c.BeginFrame();
    c.EndFrame();
    // No frame is open any more, so this second EndFrame is not passed on: 50 from the loop and
    // one from here make 51.
    c.EndFrame();
    EXPECT_EQ(c.GetPresentCounter(), 60u);
    TracingGfxDevice& device = Real();
    EXPECT_EQ(device.Count("PresentFrame"), 60u);
    EXPECT_EQ(device.Count("EndFrame"), 51u);
}

TEST_F(GfxDeviceClientTest, OwnershipNestsAndOnlyTheOutermostPairHandsOver)
{
    GfxDeviceClient& c = Make(true);
    // Creation hands the device over too, and those calls would spoil the counts below.
    Real().ClearCalls();
    c.AcquireThreadOwnership();
    c.AcquireThreadOwnership();
    EXPECT_FALSE(c.IsRecordingCommands());
    // The main thread owns the device: direct calls.
    c.SetViewport(RectInt(3, 3, 3, 3));
    EXPECT_EQ(real->LastArgs("SetViewport"), "3 3 3 3");
    // The inner release leaves the main thread as owner; recording resumes with the outer one.
    c.ReleaseThreadOwnership();
    EXPECT_FALSE(c.IsRecordingCommands());
    c.ReleaseThreadOwnership();
    EXPECT_TRUE(c.IsRecordingCommands());
    EXPECT_NE(c.GetNativeDevicePointer(), nullptr);
    TracingGfxDevice& device = Real();
    // The four calls of each kind cover the outermost pair and the native pointer query. If the
    // nested pair also reached the device, the counts would be higher.
    EXPECT_EQ(device.Count("AcquireThreadOwnership"), 4u);
    EXPECT_EQ(device.Count("ReleaseThreadOwnership"), 4u);
    EXPECT_EQ(device.Count("GetNativeDevicePointer"), 1u);
}

TEST_F(GfxDeviceClientTest, StateObjectsAndDeclarationsReachTheDeviceOncePerDescription)
{
    GfxDeviceClient& c = Make(true);
    GfxBlendState blend;
    DeviceBlendState* first = c.CreateBlendState(blend);
    EXPECT_EQ(c.CreateBlendState(blend), first);
    // Changing a single field must be enough to miss the cache and create a second object.
    blend.srcBlend = 5;
    EXPECT_NE(c.CreateBlendState(blend), first);
    VertexChannelsLayout layout{};
    VertexDeclaration* declaration = c.GetVertexDeclaration(layout);
    EXPECT_EQ(c.GetVertexDeclaration(layout), declaration);
    TracingGfxDevice& device = Real();
    // Three requests over two descriptions reach the device twice; the repeat is answered by the
    // client.
    EXPECT_EQ(device.Count("CreateBlendState"), 2u);
    EXPECT_EQ(device.Count("GetVertexDeclaration"), 1u);
}

TEST_F(GfxDeviceClientTest, ShadowsAnswerWithoutTheWorker)
{
    GfxDeviceClient& c = Make(true);
    EXPECT_FALSE(c.IsScissorEnabled());
    c.SetScissorRect(RectInt(1, 2, 3, 4));
    EXPECT_TRUE(c.IsScissorEnabled());
    c.DisableScissor();
    EXPECT_FALSE(c.IsScissorEnabled());
    Matrix4x4f world(Matrix4x4f::IdentityTag{});
    world[12] = 5;
    c.SetWorldMatrix(world);
    Matrix4x4f view(Matrix4x4f::IdentityTag{});
    view[13] = 2;
    c.SetViewMatrix(view);
    // Setting the view matrix dropped the world translation of 5, so the world has to be set again
    // after the view before the product is read.
    EXPECT_EQ(c.GetWorldMatrix()[12], 0.0f);
    c.SetWorldMatrix(world);
    Matrix4x4f worldView;
    c.GetWorldViewMatrix(worldView);
    EXPECT_EQ(worldView[12], 5.0f);
    EXPECT_EQ(worldView[13], 2.0f);
    c.SetStencilRefBase(3);
    EXPECT_EQ(c.GetStencilRefBase(), 3);
    // The base is kept on the client side; the device gets no call of this name.
    EXPECT_EQ(Real().Count("SetStencilRefBase"), 0u);
}

TEST_F(GfxDeviceClientTest, SurfaceBookkeepingAndTheDimensionCheck)
{
    GfxDeviceClient& c = Make(true);
    // Colour is 64 by 64 and depth 32 by 32, so binding them together triggers the dimension
    // check.
    RenderSurfaceBase* color = c.CreateRenderColorSurface(30, 64, 64, 1, 1, 2, 0, 0);
    RenderSurfaceBase* depth = c.CreateRenderDepthSurface(31, 32, 32, 1, 2, 0, 0);
    velto::test::ScopedLogCapture log;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    c.SetRenderTargets(setup);
    EXPECT_TRUE(log.Contains("Dimensions of color surface does not match dimensions of depth surface"));
    // The mismatch is reported but the targets are still bound.
    EXPECT_EQ(c.GetCurrentTargetWidth(), 64);
    setup.color[0] = c.GetBackBufferColorSurface();
    c.SetRenderTargets(setup);
    // The back buffer with the same 32 by 32 depth is not reported; the count stays at the one
    // from before.
    EXPECT_EQ(log.Count("Dimensions of color surface"), 1u);
    // The back buffer's record has no size: the real surface answers.
    real->SetTargetSize(320, 200);
    EXPECT_EQ(c.GetCurrentTargetWidth(), 320);
    c.DestroyRenderSurface(color);
    // The destroy call takes the pointer by reference and clears it for the caller.
    EXPECT_EQ(color, nullptr);
    c.DestroyRenderSurface(depth);
    TracingGfxDevice& device = Real();
    EXPECT_EQ(device.Count("DestroyRenderSurface"), 2u);
}

TEST_F(GfxDeviceClientTest, DataBlocksTravelByReferenceInlineOrStreamed)
{
    GfxDeviceClient& c = Make(true);
    const size_t half = size_t(c.GetCurrentStream().GetHalfSize());
    // The sizes sit on both sides of half the ring: a small block, one of exactly half, one a byte
    // larger, and one that cannot fit the ring at all and has to pass through in pieces.
    for (size_t size : {size_t(64), half, half + 1, size_t(3) * half})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        // 31 is odd, so the pattern repeats only every 256 bytes and a lost or shifted piece shows
        // up in the comparison.
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i * 31);
        VertexBuffer* buffer = c.CreateVertexBuffer();
        c.UpdateVertexBuffer(buffer, 0, 0, size, data.data(), 0);
        // An upload by reference may read the caller's memory after the call returns, so data
        // lives to the end of the round, past the check.
        c.UpdateVertexBuffer(buffer, 0, 0, size, data.data(), kGfxUploadByReference);
        TracingGfxDevice& device = Real();
        const velto::test::RecordingVertexBuffer* own =
            static_cast<const velto::test::RecordingVertexBuffer*>(device.GetVertexBufferList().prev);
        EXPECT_EQ(own->data, data);
        c.DeleteVertexBuffer(buffer);
    }
    // Index writes: size 0 with offset 0 stages the whole update size.
    IndexBuffer* indices = c.CreateIndexBuffer();
    // Null data gives the buffer its size of 32 bytes without contents; the writes below are
    // measured against that size.
    c.UpdateIndexBuffer(indices, 0, 0, 32, nullptr, 0);
    // The staged block must hold all 32 bytes although the size passed is 0, or this memset would
    // run past it.
    std::memset(c.BeginIndexBufferWrite(indices, 0, 0), 5, 32);
    c.EndIndexBufferWrite(indices, 32);
    c.BeginIndexBufferWrite(indices, 0, 8);
    // Ending with 0 bytes written ships nothing.
    c.EndIndexBufferWrite(indices, 0);
    velto::test::ScopedLogCapture log;
    // Out of range on the real buffer: reported and skipped.
    c.BeginIndexBufferWrite(indices, 30, 4);
    // 30 + 4 = 34 passes the end of the 32-byte buffer. Of the three writes in this test, just the
    // first is finished on the device.
    c.EndIndexBufferWrite(indices, 4);
    TracingGfxDevice& device = Real();
    EXPECT_EQ(device.Count("EndIndexBufferWrite"), 1u);
    EXPECT_TRUE(log.Contains("Illegal offset/size in BeginWriteIndices()"));
    c.DeleteIndexBuffer(indices);
}

TEST_F(GfxDeviceClientTest, DynamicVBOChunksThatCarryNothingShipNothing)
{
    GfxDeviceClient& c = Make(true);
    DynamicVBO& vbo = c.GetDynamicVBO();
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(chunk, 12, 4, 6, kPrimitiveTriangles));
    vbo.ReleaseChunk(chunk, 0, 0);
    vbo.DrawChunk(chunk, VertexChannelBindings(), nullptr);
    ASSERT_TRUE(vbo.GetChunk(chunk, 12, 4, 6, kPrimitiveTriangles));
    vbo.ReleaseChunk(chunk, 4, 0); // indexed chunk without indices
    vbo.DrawChunk(chunk, VertexChannelBindings(), nullptr);
    velto::test::RecordingDynamicVBO* realVBO = Real().GetRecordingVBO();
    // A chunk with no vertices, or an indexed one with no indices, draws nothing, so the real VBO
    // is not even asked for memory.
    EXPECT_EQ(realVBO->requests, 0);
    EXPECT_EQ(realVBO->drawCount, 0u);
    // A failing real chunk drops the data and keeps the stream in step.
    realVBO->failRequests = true;
    // GetChunk still succeeds, because the real request is made later, when the chunk's data are
    // played back, and it is there that it fails.
    ASSERT_TRUE(vbo.GetChunk(chunk, 4, 3000, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(chunk, 3000, 0);
    vbo.DrawChunk(chunk, VertexChannelBindings(), nullptr);
    // Acts as a marker behind 3000 * 4 = 12000 bytes of vertices. If the dropped data were not
    // skipped to the last byte, they would be read as commands and this call would not arrive
    // intact.
    c.SetViewport(RectInt(0, 0, 1, 1));
    TracingGfxDevice& device = Real();
    EXPECT_EQ(realVBO->requests, 1);
    EXPECT_EQ(realVBO->drawCount, 0u);
    EXPECT_EQ(device.LastArgs("SetViewport"), "0 0 1 1");
}

TEST_F(GfxDeviceClientTest, DisplayListsReplayAndDiscardWhatCannotBeReused)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        GfxDeviceClient& c = Make(threaded);
        Real().ClearCalls();
        ASSERT_TRUE(c.BeginDisplayListRecording());
        c.SetViewport(RectInt(2, 2, 2, 2));
        c.SetStencilRefBase(6);
        if (!threaded)
        {
            // While recording, even an unthreaded client holds the call back from the device.
            EXPECT_EQ(real->Count("SetViewport"), 0u);
        }
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(c.EndDisplayListRecording(list, nullptr));
        ASSERT_NE(list, nullptr);
        // Moves the base away from the recorded 6, so that finding 6 again below can come only
        // from the replay.
        c.SetStencilRefBase(0);
        for (int i = 0; i < 3; ++i)
            list->Call(nullptr);
        // A replay also updates the state the client keeps for itself, not just the device.
        EXPECT_EQ(c.GetStencilRefBase(), 6);
        list->Release();
        // Ending the recording runs it once, and the three calls run it again: 1 + 3 = 4.
        EXPECT_EQ(Real().Count("SetViewport"), 4u);

        // An upload makes the recording single-use; it still runs once.
        uint8_t pixels[16] = {};
        ASSERT_TRUE(c.BeginDisplayListRecording());
        c.UploadTexture2D(12, 2, pixels, 16, 2, 2, 4, 1, 0, 0);
        // False means that no list is handed out, not that the commands were lost: the upload has
        // still reached the device once.
        EXPECT_FALSE(c.EndDisplayListRecording(list, nullptr));
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(Real().Count("UploadTexture2D"), 1u);
    }
}

TEST_F(GfxDeviceClientTest, ACorruptDisplayListIsAbandonedAndTheRingGoesOn)
{
    GfxDeviceClient& c = Make(true);
    ASSERT_TRUE(c.BeginDisplayListRecording());
    c.SetViewport(RectInt(4, 4, 4, 4));
    // A bare number in the place of a command id. The recording does not check it, so ending the
    // list succeeds and the error shows up on playback.
    c.GetCurrentStream().WriteValueType<uint32_t>(10093);
    c.WriteCommand(kGfxCmd_DisableScissor);
    ThreadedDisplayList* list = nullptr;
    velto::test::ScopedLogCapture log;
    EXPECT_TRUE(c.EndDisplayListRecording(list, nullptr));
    c.SetViewport(RectInt(5, 5, 5, 5));
    TracingGfxDevice& device = Real();
    EXPECT_TRUE(log.Contains("Gfx command not handled: 10093 (Last command: 10023)"));
    // The length of an unknown command is unknown too, so the rest of the list cannot be read and
    // this valid command is given up with it.
    EXPECT_EQ(device.Count("DisableScissor"), 0u);
    EXPECT_EQ(device.LastArgs("SetViewport"), "5 5 5 5");
    // The worker has left the nested playback and is back at the ring, which is why the viewport
    // set after the list still arrives.
    EXPECT_EQ(c.GetWorker()->GetDepth(), 0);
    list->Release();
}

TEST_F(GfxDeviceClientTest, InvalidStateIsRecoveredUnderOwnershipInsideTheFrame)
{
    GfxDeviceClient& c = Make(true);
    c.BeginFrame();
    // Switches the state only after BeginFrame, so the recovery has to deal with an open frame.
    Real().validState = false;
    real->ClearCalls();
    EXPECT_TRUE(c.HandleInvalidState());
    EXPECT_TRUE(c.IsInsideFrame());
    TracingGfxDevice& device = Real();
    const std::vector<std::string> names = device.Names();
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // The open frame is closed before the recovery and opened again after it, so the caller finds
    // itself inside a frame as before.
    EXPECT_LT(at("EndFrame"), at("HandleInvalidState"));
    EXPECT_LT(at("HandleInvalidState"), at("BeginFrame"));
    EXPECT_EQ(device.Count("HandleInvalidState"), 1u);
    // Valid again: nothing to do.
    device.ClearCalls();
    EXPECT_TRUE(c.HandleInvalidState());
    EXPECT_EQ(Real().Count("HandleInvalidState"), 0u);
}

// The reloader is a plain function without arguments, so it can count only in a global.
int gRenderTextureReleases = 0;
void CountRenderTextureRelease()
{
    ++gRenderTextureReleases;
}

TEST_F(GfxDeviceClientTest, RecoveryFromAnInvalidStateReleasesTheRenderTextures)
{
    // The reloader slot is shared by the whole process, so the old entry is put back at the end of
    // the test.
    const GfxResourceReloader saved = GetGfxResourceReloader(kGfxReloadRenderTextures);
    SetGfxResourceReloader(kGfxReloadRenderTextures, &CountRenderTextureRelease);
    GfxDeviceClient& c = Make(true);
    // Cleared after Make, so that releases during creation do not count.
    gRenderTextureReleases = 0;
    EXPECT_TRUE(c.HandleInvalidState());
    EXPECT_EQ(gRenderTextureReleases, 0) << "a valid device keeps its render textures";
    Real().validState = false;
    EXPECT_TRUE(c.HandleInvalidState());
    EXPECT_EQ(gRenderTextureReleases, 1);
    EXPECT_EQ(Real().Count("HandleInvalidState"), 1u);
    SetGfxResourceReloader(kGfxReloadRenderTextures, saved);
}

TEST_F(GfxDeviceClientTest, FlushCommandsPublishesNothing)
{
    GfxDeviceClient& c = Make(true);
    Real().ClearCalls();
    const int64_t before = c.GetCurrentStream().GetPublishedWritePosition();
    // A fence release is written without a submit of its own.
    c.ReleaseBufferJobFence(c.GetBufferJobHandles().AllocateHandle());
    c.FlushCommands();
    // The fence release sits in the stream at this point but is not yet visible to the worker.
    EXPECT_EQ(c.GetCurrentStream().GetPublishedWritePosition(), before);
    EXPECT_EQ(Real().Count("ReleaseBufferJobFence"), 1u) << "the next submit carries it";
}

TEST_F(GfxDeviceClientTest, DrawBufferJobsTakeTheirChunkOnTheMainThreadAndFencesTravelAsIndices)
{
    GfxDeviceClient& c = Make(true);
    FencedRecord records[2];
    DynamicVBOChunk chunk;
    // The chunk starts with handle 0. The caller goes on using the chunk while the worker is still
    // behind, so the handle has to be filled in before the command is sent.
    c.ScheduleDrawBufferJobs(nullptr, records, 2, kPrimitiveTriangles, chunk);
    EXPECT_NE(chunk.handle, 0u) << "the caller holds the chunk's handle when the call returns";
    EXPECT_EQ(Real().drawJobsChunkHandle, chunk.handle);
    // A chunk that has its handle keeps it.
    const uint32_t taken = chunk.handle;
    c.ScheduleDrawBufferJobs(nullptr, records, 2, kPrimitiveTriangles, chunk);
    EXPECT_EQ(chunk.handle, taken);
    EXPECT_EQ(Real().drawJobsChunkHandle, taken);

    const uint32_t handle = c.GetBufferJobHandles().AllocateHandle();
    // The version part is not 0, so the handle and its index are different numbers and the check
    // below can tell which of them was sent.
    ASSERT_NE(HandleAllocator::GetVersion(handle), 0u);
    c.ReleaseBufferJobFence(handle);
    EXPECT_EQ(Real().LastArgs("ReleaseBufferJobFence"), std::to_string(HandleAllocator::GetIndex(handle)));
}

TEST_F(GfxDeviceClientTest, StagingBlocksAre32ByteAligned)
{
    GfxDeviceClient& c = Make(true);
    IndexBuffer* indices = c.CreateIndexBuffer();
    VertexBuffer* vertices = c.CreateVertexBuffer();
    // Small and uneven sizes leave the write position off a 32-byte boundary, so the next block
    // has to be padded by itself; the larger ones test the same rule on big blocks.
    for (size_t size : {1, 2, 6, 16, 24, 40, 100, 1000, 4096, 10000})
    {
        SCOPED_TRACE(size);
        void* a = c.BeginIndexBufferWrite(indices, 0, size);
        // The second block is taken while the first is still open, so two staged blocks have to be
        // aligned and alive side by side.
        void* b = c.BeginVertexBufferWrite(vertices, 0, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
        c.EndIndexBufferWrite(indices, 0);
        c.EndVertexBufferWrite(vertices, 0);
    }
    c.DeleteIndexBuffer(indices);
    c.DeleteVertexBuffer(vertices);
}

TEST_F(GfxDeviceClientTest, SurfaceUsageIsTrackedOnlyWhileAStatisticsFrameRuns)
{
    GfxDeviceClient& c = Make(true);
    const float color[4] = {0, 0, 0, 0};
    ClientRenderSurface* back = static_cast<ClientRenderSurface*>(c.GetBackBufferColorSurface());
    c.Clear(kGfxClearColor, color, 1, 0);
    c.BeforeDrawCall();
    // Neither the clear nor the draw is noted while no statistics frame is running.
    EXPECT_EQ(back->usage, 0);
    c.BeginFrameStats();
    c.Clear(kGfxClearColor, color, 1, 0);
    EXPECT_EQ(back->usage, 1);
    c.BeforeDrawCall();
    EXPECT_EQ(back->usage, 2);
    RenderSurfaceBase* target = c.CreateRenderColorSurface(90, 8, 8, 1, 1, 2, 0, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    c.SetRenderTargets(setup);
    // The value follows the surface through the frame: 1 after the clear, 2 after a draw, 3 once
    // another target takes its place.
    EXPECT_EQ(back->usage, 3);
    c.EndFrameStats();
    EXPECT_GE(c.GetFrameStats().frameTime, 0.0f);
    c.PresentFrame();
    // Presenting starts the back buffer afresh for the next frame.
    EXPECT_EQ(back->usage, 0);
    c.DestroyRenderSurface(target);
}

TEST_F(GfxDeviceClientTest, ResetFrameStatsClearsOnlyTheFramesOwnValues)
{
    GfxDeviceClient& c = Make(true);
    GfxDeviceStats& stats = c.GetFrameStats();
    stats.counters.drawCalls = 9;
    stats.counters.extraValues[1] = 4;
    stats.counters.reserved16[8] = 1;
    stats.counters.reserved16[0] = 2;
    stats.frameTime = 1.5f;
    c.ResetFrameStats();
    // Draw calls and the first reserved value survive the reset; the extra value, reserved value 8
    // and the frame time go to 0.
    EXPECT_EQ(stats.counters.drawCalls, 9u);
    EXPECT_EQ(stats.counters.extraValues[1], 0u);
    EXPECT_EQ(stats.counters.reserved16[8], 0u);
    EXPECT_EQ(stats.counters.reserved16[0], 2u);
    EXPECT_EQ(stats.frameTime, 0.0f);
    // The reset is also passed on to the real device, once.
    EXPECT_EQ(Real().Count("ResetFrameStats"), 1u);
}

TEST_F(GfxDeviceClientTest, FrameTimeLeavesOutTheWaitForRingSpace)
{
    GfxDeviceClient& c = Make(true);
    Real().subUploadDelayMs.store(300);
    // Two blocks just under half the ring fill it; the third waits for the
    // slow worker to free room.
    std::vector<uint8_t> block(size_t(c.GetCurrentStream().GetHalfSize()) - 64, 1);
    // The blocked time adds up over the life of the stream, so the test works with the difference.
    const double blockedBefore = c.GetCurrentStream().GetWriterBlockedTime();
    const auto start = std::chrono::steady_clock::now();
    c.BeginFrameStats();
    for (int i = 0; i < 3; ++i)
        c.UploadTextureSubData2D(11, block.data(), block.size(), 0, 0, 0, 1, 1, 4, 0);
    c.EndFrameStats();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double blocked = c.GetCurrentStream().GetWriterBlockedTime() - blockedBefore;
    // The third block waited for the slow worker, and that wait is not in the
    // frame. The wait is measured rather than assumed: on a loaded machine the
    // main thread's own copying can eat most of the worker's delay.
    EXPECT_GE(elapsed, 0.3);
    EXPECT_GT(blocked, 0.0);
    // With 0.32 s elapsed and 0.30 s blocked, the frame time may be at most 0.03 s; the 0.01 s is
    // slack for the clock readings.
    EXPECT_LE(c.GetFrameStats().frameTime, elapsed - blocked + 0.01);
    Real().subUploadDelayMs.store(0);
}

TEST_F(GfxDeviceClientTest, ABlockOverHalfTheRingIsCopiedWholeIntoARecording)
{
    GfxDeviceClient& c = Make(true);
    std::vector<uint8_t> data(size_t(c.GetCurrentStream().GetHalfSize()) + 4096);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    VertexBuffer* buffer = c.CreateVertexBuffer();
    ASSERT_TRUE(c.BeginDisplayListRecording());
    // Outside a recording a block this large is streamed through the ring in pieces. A list has to
    // be replayable later, so it needs its own full copy.
    c.UpdateVertexBuffer(buffer, 0, 0, data.size(), data.data(), 0);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndDisplayListRecording(list, nullptr));
    // The list holds the block plus the commands around it, so it must be larger than the data
    // alone.
    EXPECT_GT(list->GetSize(), data.size());
    list->Release();
    TracingGfxDevice& device = Real();
    const velto::test::RecordingVertexBuffer* own =
        static_cast<const velto::test::RecordingVertexBuffer*>(device.GetVertexBufferList().prev);
    EXPECT_EQ(own->data, data);
    c.DeleteVertexBuffer(buffer);
}

TEST_F(GfxDeviceClientTest, CallsThatChangeNothingWriteNothing)
{
    GfxDeviceClient& c = Make(true);
    Real().ClearCalls();
    const int64_t before = c.GetCurrentStream().GetPublishedWritePosition();
    // Each of the four calls has nothing to do: the flag already has this value, the handle was
    // not allocated, no frame is open, and there is nothing to flush.
    c.SetInvertProjectionMatrix(false);
    c.ReleaseBufferJobFence(12345);
    c.EndFrame();
    c.FlushCommands();
    EXPECT_EQ(c.GetCurrentStream().GetPublishedWritePosition(), before);
    EXPECT_TRUE(c.DefersStatsReset());
    // Creation flags no caller sets are refused.
    velto::test::ScopedLogCapture log;
    // Either unknown bit makes creation fail even though the threaded bit is set; both attempts
    // return null and log the same message.
    EXPECT_EQ(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded | 0x8u), nullptr);
    EXPECT_EQ(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded | 0x10u), nullptr);
    EXPECT_EQ(log.Count("a device client needs its worker"), 2u);
}

TEST_F(GfxDeviceClientTest, QueryOptionalFeatureAnswersWhatTheDeviceAnswers)
{
    for (bool threaded : {false, true})
    {
        // The answer is a return value, so the threaded client has to give the device's own answer
        // too, not a default.
        GfxDeviceClient& c = Make(threaded);
        EXPECT_TRUE(c.QueryOptionalFeature(7));
        EXPECT_FALSE(c.QueryOptionalFeature(3));
    }
}
// Parameter blocks travel whole (the caller's arrays may change at once) and
// a destroyed parameter set dies on the worker after the commands before it.
TEST_F(GfxDeviceClientTest, ParameterBlocksAndTheirDestructionReachTheWorkerInOrder)
{
    struct Probe : GpuProgramParameters
    {
        explicit Probe(std::thread::id* where) : where(where) {}
        // Notes the thread that runs the destructor; the variable it writes to has to outlive the
        // probe.
        ~Probe() override { *where = std::this_thread::get_id(); }
        std::thread::id* where;
    };
    GfxDeviceClient& c = Make(true);
    ASSERT_TRUE(c.IsThreaded());
    // The first entry covers four words from word 0 and the second starts at word 4, so 11 owns 1
    // 2 3 4 and 12 starts at the 77.
    GfxPropertyEntry entries[2] = {{11, 1, 4, 0, 1, 0}, {12, 0, 0, 2, 1, 4}};
    uint32_t values[5] = {1, 2, 3, 4, 77};
    c.SetGpuProgramParameters(GfxPropertyBlock{entries, 2, values, 5, 0});
    // Changes the caller's arrays right after the call. The expected text still shows name 11 and
    // value 1, so the client must have copied both arrays.
    entries[0].name = 99;
    values[0] = 500;
    std::thread::id destroyedOn;
    // The probe is handed over for good: the client's side deletes it, and the test does not.
    c.DestroyGpuProgramParameters(new Probe(&destroyedOn));
    const GfxPropertyEntry matrix = {13, 4, 4, 0, 1, 0};
    uint32_t words[16];
    for (uint32_t i = 0; i < 16; ++i)
        words[i] = 100 + i;
    c.SetGpuProgramParameters(GfxPropertyBlock{&matrix, 1, words, 16, 0});
    TracingGfxDevice& device = Real();
    std::vector<std::string> seen;
    // Other calls may lie in between; just these two kinds are kept, in the order the device saw
    // them.
    for (const velto::test::GfxCall& call : device.calls)
        if (call.name == "SetGpuProgramParameters" || call.name == "DestroyGpuProgramParameters")
            seen.push_back(call.name == "SetGpuProgramParameters" ? call.args : call.name);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "11/1x4/0@0 12/0x0/2@4 | 1 2 3 4 77", "DestroyGpuProgramParameters",
                        "13/4x4/0@0 | 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115"}));
    // A default id stands for no thread, so this fails if the destructor has not run.
    EXPECT_NE(destroyedOn, std::thread::id());
    EXPECT_NE(destroyedOn, std::this_thread::get_id()) << "destroyed on the worker";
}
} // namespace
} // namespace threaded_test
