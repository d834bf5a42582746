// Buffer-write jobs: mapped buffers and dynamic-VBO chunks lent to jobs and
// taken back on release or flush.
#include "Runtime/gfx/GfxBufferJobs.h"
#include "tests/gfx/GfxTestSupport.h"

#include <cstring>

using gfx_test::CurrentDeviceTest;

namespace
{
// Fills the lent vertex memory with its size as a byte, the indices with 7.
void FillJob(void* data)
{
    // The scheduler passes each job its record's output, so the cast holds only while the record's
    // output field points at a BufferJobOutput.
    BufferJobOutput& output = *static_cast<BufferJobOutput*>(data);
    // A pointer is null when the job asked for no such memory or its mapping failed. The size can
    // still be nonzero then, so the pointer is what has to be tested.
    if (output.vertices != nullptr)
        std::memset(output.vertices, static_cast<int>(output.vertexSize & 0xFF), output.vertexSize);
    if (output.indices != nullptr)
        std::memset(output.indices, 7, output.indexSize);
}

// The job callback is a plain function, so the count lives in a global; a test that reads it has
// to reset it first.
int gRuns = 0;
void CountJob(void*)
{
    ++gRuns;
}
} // namespace

TEST_F(CurrentDeviceTest, WriteJobsFillMappedBuffersWhichAreUnmappedOnRelease)
{
    VertexBuffer* vb = device->CreateVertexBuffer();
    IndexBuffer* ib = device->CreateIndexBuffer();
    // Null data only gives the buffer its 64 bytes. The write lent below covers bytes 16 to 47,
    // which leaves room on both sides to show that nothing spills over.
    device->UpdateVertexBuffer(vb, 0, 0, 64, nullptr, 0);
    device->UpdateIndexBuffer(ib, 0, 0, 32, nullptr, 0);
    BufferJobOutput output = {};
    FencedRecord job;
    // The caller allocates the handle before scheduling; the same value later tells the release
    // which buffers to take back.
    job.handle = device->GetBufferJobHandles().AllocateHandle();
    job.output = &output;
    job.vertexBuffer = vb;
    job.vertexOffset = 16;
    job.vertexSize = 32;
    job.indexBuffer = ib;
    job.indexSize = 8;
    device->ScheduleBufferWriteJobs(&FillJob, &job, 1);
    EXPECT_EQ(output.vertexSize, 32u);
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 0u) << "still lent";

    // One release ends the writes of both buffers, and each end call reports the bytes written, 32
    // and 8.
    device->ReleaseBufferJobFence(job.handle);
    EXPECT_EQ(device->LastArgs("EndVertexBufferWrite"), "32");
    EXPECT_EQ(device->LastArgs("EndIndexBufferWrite"), "8");
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(vb)->data;
    // The fill value is the size, 32, so offset 16 plus 32 bytes puts the last written byte at 47,
    // and bytes 15 and 48 keep their zero.
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[47], 32);
    EXPECT_EQ(bytes[48], 0);

    // A handle already released, or never allocated, does nothing.
    device->ReleaseBufferJobFence(job.handle);
    device->ReleaseBufferJobFence(0x00FFFFF0u);
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 1u);
}

TEST_F(CurrentDeviceTest, AJobWithoutBuffersOrWithAFailedMappingStillRuns)
{
    gRuns = 0;
    VertexBuffer* vb = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(vb, 0, 0, 16, nullptr, 0);
    device->failBufferWrites = true;
    BufferJobOutput outputs[2];
    FencedRecord jobs[2];
    for (int i = 0; i < 2; ++i)
    {
        jobs[i].handle = device->GetBufferJobHandles().AllocateHandle();
        jobs[i].output = &outputs[i];
    }
    // Job 0 names no buffer at all, while job 1 names one whose mapping fails; both have to run
    // and see null vertices.
    jobs[1].vertexBuffer = vb;
    jobs[1].vertexSize = 16;
    device->ScheduleBufferWriteJobs(&CountJob, jobs, 2);
    // The run count is read after the flush, so the test does not rely on when the jobs execute.
    device->FlushBufferJobs();
    EXPECT_EQ(gRuns, 2);
    EXPECT_EQ(outputs[0].vertices, nullptr);
    EXPECT_EQ(outputs[1].vertices, nullptr);
    EXPECT_EQ(outputs[1].vertexSize, 16u);
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 0u) << "nothing was mapped";
    EXPECT_FALSE(device->GetBufferJobHandles().IsValid(jobs[0].handle)) << "the flush frees every handle";
}

TEST(DrawBufferJobOrder, LargestVertexBlocksComeFirst)
{
    FencedRecord records[3];
    const uint32_t counts[3] = {10, 30, 20};
    for (int i = 0; i < 3; ++i)
    {
        records[i].vertexCount = counts[i];
        records[i].vertexStride = 4;
    }
    // Each entry is the index of the record to place next: blocks of 40, 120 and 80 bytes give 1,
    // 2, 0.
    int order[3];
    OrderDrawBufferJobs(records, 3, order);
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
    // The block size, not the count alone: 10 x 16 beats 30 x 4.
    records[0].vertexStride = 16;
    // Record 0 is now 160 bytes against 120 and 80, so it moves to the front.
    OrderDrawBufferJobs(records, 3, order);
    EXPECT_EQ(order[0], 0);
}

TEST_F(CurrentDeviceTest, DrawJobsShareOneChunkLaidOutInSizeOrder)
{
    BufferJobOutput outputs[3];
    FencedRecord jobs[3];
    const uint32_t counts[3] = {10, 30, 20};
    const uint32_t indexCounts[3] = {3, 6, 9};
    // All three jobs carry the same handle, so a single release covers the whole chunk.
    const uint32_t handle = device->GetBufferJobHandles().AllocateHandle();
    for (int i = 0; i < 3; ++i)
    {
        jobs[i].handle = handle;
        jobs[i].output = &outputs[i];
        jobs[i].vertexStride = 12;
        jobs[i].vertexCount = counts[i];
        jobs[i].indexCount = indexCounts[i];
    }
    DynamicVBOChunk chunk;
    device->ScheduleDrawBufferJobs(&FillJob, jobs, 3, kPrimitiveTriangles, chunk);
    ASSERT_NE(chunk.handle, 0u);
    ASSERT_TRUE(chunk.IsMapped());
    EXPECT_EQ(chunk.vertexCount, 60u);
    EXPECT_EQ(chunk.indexCount, 18u);
    // Blocks follow the order 1, 2, 0, so vertices start at 0, 30 and 50. Indices follow that same
    // order rather than their own sizes: job 1 takes 0 to 5, job 2 takes 6 to 14 and job 0 starts
    // at 15.
    EXPECT_EQ(outputs[1].vertices, chunk.vertices) << "30 vertices first";
    EXPECT_EQ(outputs[2].vertices, chunk.vertices + 30 * 12);
    EXPECT_EQ(outputs[0].vertices, chunk.vertices + 50 * 12);
    EXPECT_EQ(outputs[1].indices, chunk.indices);
    EXPECT_EQ(outputs[2].indices, chunk.indices + 6);
    EXPECT_EQ(outputs[0].indices, chunk.indices + 15);
    EXPECT_EQ(outputs[0].vertexSize, 10u) << "counts, not bytes";

    velto::test::RecordingDynamicVBO& vbo = *device->GetRecordingVBO();
    EXPECT_EQ(vbo.releases, 0);
    device->ReleaseBufferJobFence(handle);
    EXPECT_EQ(vbo.releases, 1);
    device->FlushBufferJobs();
    EXPECT_EQ(vbo.releases, 1) << "the chunk goes back once";
}

TEST_F(CurrentDeviceTest, DrawJobBlocksStartAtAMultipleOfTheirOwnStride)
{
    BufferJobOutput outputs[2];
    FencedRecord jobs[2];
    const uint32_t strides[2] = {12, 16};
    const uint32_t counts[2] = {3, 1}; // 36 bytes, then 16
    for (int i = 0; i < 2; ++i)
    {
        jobs[i].handle = device->GetBufferJobHandles().AllocateHandle();
        jobs[i].output = &outputs[i];
        jobs[i].vertexStride = strides[i];
        jobs[i].vertexCount = counts[i];
    }
    DynamicVBOChunk chunk;
    device->ScheduleDrawBufferJobs(&FillJob, jobs, 2, kPrimitiveTriangles, chunk);
    // The first block ends at byte 36, which is not a multiple of 16, so the second starts at 48
    // and its vertices can be addressed by a whole index of their own stride.
    EXPECT_EQ(static_cast<uint8_t*>(outputs[1].vertices) - chunk.vertices, 48);
    EXPECT_EQ(chunk.stride, 12u);
    // The second block ends at 48 + 16 = 64 bytes; 64 / 12 is a little over 5, rounded up to 6 so
    // the chunk covers the tail.
    EXPECT_EQ(chunk.vertexCount, 6u) << "64 bytes in vertices of the first stride";
    EXPECT_EQ(outputs[0].indices, nullptr);
    device->FlushBufferJobs();
}

TEST_F(CurrentDeviceTest, FlushingWithoutJobsOnlyFreesTheHandles)
{
    // The handle is allocated but never given to a job, so the flush has no buffer write to end
    // for it.
    const uint32_t handle = device->GetBufferJobHandles().AllocateHandle();
    device->FlushBufferJobs();
    EXPECT_FALSE(device->GetBufferJobHandles().IsValid(handle));
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 0u);
    EXPECT_EQ(device->Count("EndIndexBufferWrite"), 0u);
}
