// The structures the main thread shares with the render thread, exercised
// hard enough for the thread sanitizer to see them: the ring with wrap and a
// full ring, the present, reply and fence semaphores, the ownership
// hand-over, display-list references dropped while calls are queued and the
// statistics lock.
#include "tests/gfx/threaded/ClientTestSupport.h"

#include <vector>

namespace threaded_test
{
namespace
{
class GfxDeviceThreadTest : public ClientTest
{
};

TEST_F(GfxDeviceThreadTest, TheRingWrapsAndAFullRingBlocksTheWriterUntilTheWorkerCatchesUp)
{
    GfxDeviceClient& c = Make(true);
    Real().recordCalls = false;
    const size_t half = size_t(c.GetCurrentStream().GetHalfSize());
    // Inline blocks just under half the ring fill it twice per round: the
    // writer waits for room and the pieces wrap to the ring's start.
    std::vector<uint8_t> block(half - 64, 1);
    uint8_t pixels[64] = {};
    for (int round = 0; round < 6; ++round)
    {
        block[0] = uint8_t(round);
        c.UploadTextureSubData2D(TextureID(round + 11), block.data(), block.size(), 0, 0, 0, 1, 1, 4, 0);
        for (int i = 0; i < 500; ++i)
        {
            c.SetViewport(RectInt(i, round, 1, 1));
            c.UploadTexture2D(20, 2, pixels, sizeof(pixels), 4, 4, 4, 1, 0, 0);
        }
    }
    TracingGfxDevice& device = Real();
    device.recordCalls = true;
    c.SetViewport(RectInt(7, 7, 7, 7));
    EXPECT_EQ(Real().LastArgs("SetViewport"), "7 7 7 7");
    EXPECT_GT(c.GetCurrentStream().GetPublishedWritePosition(), int64_t(6) * int64_t(half));
}

TEST_F(GfxDeviceThreadTest, SemaphoresStayBalancedOverManyFrames)
{
    GfxDeviceClient& c = Make(true);
    Real().recordCalls = false;
    uint32_t fence = 0;
    for (int frame = 0; frame < 2000; ++frame)
    {
        c.BeginFrame();
        c.SetViewport(RectInt(0, 0, frame, frame));
        fence = c.InsertCPUFence();
        if (frame % 3 == 0)
            c.WaitOnCPUFence(fence);
        if (frame % 17 == 0)
        {
            uint8_t rgba[4];
            c.ReadbackImage(0, 0, 1, 1, rgba);
        }
        c.EndFrame();
        c.PresentFrame();
        if (frame % 11 == 0)
            c.PresentFrame();
    }
    c.WaitOnCPUFence(fence);
    EXPECT_EQ(uint32_t(c.GetWorker()->GetExecutedFences()), fence);
}

TEST_F(GfxDeviceThreadTest, OwnershipMovesBackAndForthBetweenTheThreads)
{
    GfxDeviceClient& c = Make(true);
    for (int i = 0; i < 300; ++i)
    {
        c.SetViewport(RectInt(i, 0, 1, 1));
        c.AcquireThreadOwnership();
        real->SetViewport(RectInt(0, i, 1, 1));
        c.ReleaseThreadOwnership();
    }
    TracingGfxDevice& device = Real();
    EXPECT_EQ(device.Count("SetViewport"), 600u);
}

TEST_F(GfxDeviceThreadTest, AListReleasedWhileItsCallsAreQueuedLivesUntilTheyRan)
{
    GfxDeviceClient& c = Make(true);
    for (int round = 0; round < 50; ++round)
    {
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(c.BeginDisplayListRecording());
        c.SetLODFade(0.25f);
        c.SetViewport(RectInt(round, 0, 1, 1));
        ASSERT_TRUE(c.EndDisplayListRecording(list, nullptr));
        for (int i = 0; i < 20; ++i)
            list->Call(nullptr);
        list->Release();
    }
    TracingGfxDevice& device = Real();
    EXPECT_EQ(device.Count("SetLODFade"), 50u * 21u);
}

TEST_F(GfxDeviceThreadTest, StatisticsAreCopiedUnderTheWorkersLock)
{
    GfxDeviceClient& c = Make(true);
    VertexBuffer* buffer = c.CreateVertexBuffer();
    std::vector<uint8_t> bytes(48, 1);
    c.UpdateVertexBuffer(buffer, 0, 0, bytes.size(), bytes.data(), 0);
    Real().recordCalls = false;
    DrawBuffersRange range;
    range.vertexCount = 3;
    const VertexStreamSource stream{buffer, 16};
    for (int i = 0; i < 2000; ++i)
    {
        c.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, VertexChannelBindings());
        c.SynchronizeStats();
    }
    c.FinishRendering();
    c.SynchronizeStats();
    c.FinishRendering();
    c.SynchronizeStats();
    EXPECT_EQ(c.GetFrameStats().counters.drawCalls, 2000u);
    c.DeleteVertexBuffer(buffer);
}
} // namespace
} // namespace threaded_test
