// Frame statistics: screen memory, primitive counts, reset, save and restore.
#include "Runtime/gfx/GfxDeviceStats.h"
#include "tests/gfx/GfxTestSupport.h"

using gfx_test::CurrentDeviceTest;

// The size is width * height * (front bytes + samples * (back bytes + depth bytes)). For 1024 x
// 768 with 4 bytes each and 4 samples, that is 786432 * (4 + 4 * 8) = 28311552. The front buffer
// is not multiplied by the samples.
TEST(DeviceStats, ScreenMemoryCountsTheMultisampledBuffersPerSample)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screenWidth, 64);
    EXPECT_EQ(stats.screenBytes, 49152);
    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    EXPECT_EQ(stats.screenBytes, 28311552);
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(stats.antiAliasing, 4) << "negative values keep the stored ones";
    EXPECT_EQ(stats.screenBytes, 28311552);
    // Zero samples must count as one, or the back and depth buffers would vanish from the sum.
    stats.SetScreenParams(100, 10, 4, 4, 2, 0);
    EXPECT_EQ(stats.screenBytes, 100 * 10 * (4 + 6)) << "no multisampling counts the buffers once";
}

// Incomplete primitives are dropped, so 7 line indices make 3 lines. A strip has two triangles
// fewer than indices, and a quad counts as two triangles. Counts too short for a strip must give
// 0, since subtracting from the unsigned count would wrap round. A topology that isn't known, such
// as 6 here, gives 0 too.
TEST(DeviceStats, PrimitivesFollowTheTopology)
{
    struct Case
    {
        uint32_t count;
        int topology;
        uint32_t primitives;
    };
    const Case cases[] = {{9, kPrimitiveTriangles, 3},     {5, kPrimitiveTriangleStrip, 3}, {12, kPrimitiveQuads, 6},
                          {7, kPrimitiveLines, 3},         {5, kPrimitiveLineStrip, 4},     {4, kPrimitivePoints, 4},
                          {1, kPrimitiveTriangleStrip, 0}, {0, kPrimitiveLineStrip, 0},     {9, 6, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.count, c.topology), c.primitives) << c.topology << " " << c.count;
}

// Each range counts as a batch of its own, but the call counts once. Three ranges of 6 indices and
// 4 vertices add up to 6 triangles and 12 vertices.
TEST_F(CurrentDeviceTest, ADrawWithThreeRangesIsOneDrawCallAndThreeBatches)
{
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& r : ranges)
    {
        r.indexCount = 6;
        r.vertexCount = 4;
    }
    device->DrawBuffers(nullptr, nullptr, 0, ranges, 3, nullptr, VertexChannelBindings());
    const GfxDeviceStats::FrameCounters& c = device->GetFrameStats().counters;
    EXPECT_EQ(c.drawCalls, 1u);
    EXPECT_EQ(c.batches, 3u);
    EXPECT_EQ(c.triangles, 6u);
    EXPECT_EQ(c.vertices, 12u);
}

TEST_F(CurrentDeviceTest, ResetKeepsScreenAndTimingFieldsAndRestoreBringsBackSavedCounters)
{
    // The arguments are triangles, vertices and objects, and each call adds one batch.
    device->AddStaticBatchStats(10, 20, 3);
    device->AddDynamicBatchStats(5, 8, 2);
    device->AddSetPassCall();
    GfxDeviceStats& stats = device->GetFrameStats();
    stats.SetScreenParams(200, 100, 4, 4, 4, 0);
    stats.frameTime = 0.25f;
    stats.renderTextureBytes = 4096;
    // This is a reference into the live statistics, not a copy, so its values change with the
    // reset and the restore below.
    const GfxDeviceStats::BatchCounters& group = stats.counters.staticBatching;
    EXPECT_EQ(group.batches, 1u);
    EXPECT_EQ(group.objects, 3u);
    EXPECT_EQ(group.triangles, 10u);
    EXPECT_EQ(group.vertices, 20u);
    EXPECT_EQ(stats.counters.dynamicBatching.objects, 2u);

    device->SaveStats();
    device->ResetFrameStats();
    EXPECT_EQ(stats.counters.staticBatching.batches, 0u);
    EXPECT_EQ(stats.counters.setPassCalls, 0u);
    // The reset clears the per-frame counters only. Screen size, timing and render texture memory
    // describe a state that outlasts the frame; the screen is still 200 * 100 * (4 + 2 * 4) bytes
    // when no multisampling is set.
    EXPECT_EQ(stats.screenBytes, 200 * 100 * 12);
    EXPECT_EQ(stats.frameTime, 0.25f);
    EXPECT_EQ(stats.renderTextureBytes, 4096);

    device->AddSetPassCall();
    // The time is changed after the save to show that the restore covers the timing fields as well
    // as the counters.
    stats.frameTime = 1.0f;
    device->RestoreStats();
    EXPECT_EQ(stats.counters.setPassCalls, 1u);
    EXPECT_EQ(stats.counters.staticBatching.triangles, 10u);
    EXPECT_EQ(stats.frameTime, 0.25f);
}

TEST_F(CurrentDeviceTest, FrameTimingAccumulatesBetweenBeginAndEnd)
{
    GfxDeviceStats& stats = device->GetFrameStats();
    device->BeginFrameStats();
    EXPECT_TRUE(stats.timingActive);
    device->EndFrameStats();
    EXPECT_FALSE(stats.timingActive);
    // Zero is allowed, because begin and end can fall within the same tick of the clock.
    EXPECT_GE(stats.frameTime, 0.0f);
    EXPECT_GT(stats.frameStartTime, 0.0);
}
