/*
 * Lends mapped memory to jobs that fill it and takes it back afterwards. One path maps ranges of
 * given buffers and submits a job per descriptor; the other lays all descriptors out in a single
 * dynamic VBO chunk and submits them as one list. Both find a bookkeeping record through the index
 * bits of a handle, and it keeps the sync point and what was lent. Releasing a handle or flushing
 * waits on that sync point before the memory goes back, so the callers' output structs must live
 * until then.
 */
#include "Runtime/gfx/GfxBufferJobs.h"

#include "core/log/Assert.h"
#include "Runtime/gfx/GfxDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
// Grows the table to fit the handle's index, which may move the records: a returned reference
// holds only until a later call has to grow the array.
BufferJobRecord& RecordFor(GfxBufferJobs& jobs, uint32_t handle)
{
    const uint32_t index = handle & HandleAllocator::kIndexMask;
    if (jobs.records.size() < static_cast<size_t>(index) + 1)
    {
        jobs.records.resize_initialized(index + 1, BufferJobRecord{});
    }
    return jobs.records[index];
}

// Grows the record array once for every handle of the call, so that no sync
// point moves while jobs are being submitted into it.
void GrowRecords(GfxBufferJobs& jobs, const FencedRecord* descriptors, int count)
{
    jobs.records.reserve(kBufferJobRecordReserve);
    uint32_t highest = 0;
    for (int i = 0; i < count; ++i)
        highest = std::max(highest, descriptors[i].handle & HandleAllocator::kIndexMask);
    // Sizing for the highest index covers the lower ones: indices 3, 9 and 5 give at least 10
    // records.
    if (count > 0)
        RecordFor(jobs, highest);
}

// Works for any multiple, not just powers of two: 320 rounded to 24 gives 336. A multiple of 0
// returns the value unchanged instead of dividing by zero.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

uint64_t VertexBlockBytes(const FencedRecord& record)
{
    // Widened before multiplying, so that a large block cannot wrap and sort as a small one.
    return static_cast<uint64_t>(record.vertexCount) * record.vertexStride;
}
} // namespace

void OrderDrawBufferJobs(const FencedRecord* descriptors, int count, int* order)
{
    for (int i = 0; i < count; ++i)
        order[i] = i;
    if (count > kDrawBufferJobsSortLimit)
        return;
    std::sort(order, order + count,
              [descriptors](int a, int b)
              { return VertexBlockBytes(descriptors[a]) > VertexBlockBytes(descriptors[b]); });
}

void GfxDevice::ScheduleBufferWriteJobs(BufferJobFunc* job, FencedRecord* descriptors, int count)
{
    GfxBufferJobs& jobs = *m_BufferJobs;
    GrowRecords(jobs, descriptors, count);
    JobBatcher batcher(0, kBufferJobsPerBatch);
    for (int i = 0; i < count; ++i)
    {
        FencedRecord& descriptor = descriptors[i];
        BufferJobRecord& record = RecordFor(jobs, descriptor.handle);
        BufferJobOutput& output = *descriptor.output;
        // Cleared first so that a descriptor without a vertex or index buffer gives its job null
        // pointers and zero sizes.
        output = BufferJobOutput{nullptr, nullptr, 0, 0};
        if (descriptor.vertexBuffer != nullptr)
        {
            void* memory =
                BeginVertexBufferWrite(descriptor.vertexBuffer, descriptor.vertexOffset, descriptor.vertexSize);
            // Only a successful mapping is recorded, so only that one is ended later. The job is
            // submitted either way and must test its pointer, since the size is set even when the
            // memory is null.
            if (memory != nullptr)
            {
                record.vertexBuffer = descriptor.vertexBuffer;
                record.vertexBytes = descriptor.vertexSize;
            }
            output.vertices = memory;
            output.vertexSize = descriptor.vertexSize;
        }
        if (descriptor.indexBuffer != nullptr)
        {
            void* memory = BeginIndexBufferWrite(descriptor.indexBuffer, descriptor.indexOffset, descriptor.indexSize);
            if (memory != nullptr)
            {
                record.indexBuffer = descriptor.indexBuffer;
                record.indexBytes = descriptor.indexSize;
            }
            output.indices = memory;
            output.indexSize = descriptor.indexSize;
        }
        batcher.SubmitJobAfter(record.sync, reinterpret_cast<JobFunc*>(job), &output, descriptor.dependency);
    }
}

void GfxDevice::ScheduleDrawBufferJobs(BufferJobFunc* job, FencedRecord* descriptors, int count,
                                       GfxPrimitiveType topology, DynamicVBOChunk& chunk)
{
    if (count <= 0)
        return;
    GfxBufferJobs& jobs = *m_BufferJobs;
    GrowRecords(jobs, descriptors, count);

    int stackOrder[kDrawBufferJobsOnStack];
    JobListItem stackItems[kDrawBufferJobsOnStack];
    const bool onStack = count <= kDrawBufferJobsOnStack;
    // Counts of 125 to 127 take their arrays from the temp allocator but are still sorted.
    int* order = onStack ? stackOrder : static_cast<int*>(VELTO_MALLOC(kMemTempAlloc, sizeof(int) * count));
    JobListItem* items =
        onStack ? stackItems : static_cast<JobListItem*>(VELTO_MALLOC(kMemTempAlloc, sizeof(JobListItem) * count));

    DynamicVBO& vbo = GetDynamicVBO();
    if (chunk.handle == 0)
        chunk.handle = vbo.AllocateChunkHandle();

    // Each vertex block starts at a multiple of its own stride; the indices
    // run on in one 16-bit list.
    OrderDrawBufferJobs(descriptors, count, order);
    const uint32_t firstStride = descriptors[order[0]].vertexStride;
    uint32_t vertexEnd = 0;
    uint32_t indexTotal = 0;
    for (int i = 0; i < count; ++i)
    {
        const FencedRecord& descriptor = descriptors[order[i]];
        vertexEnd = RoundUp(vertexEnd, descriptor.vertexStride) + descriptor.vertexCount * descriptor.vertexStride;
        indexTotal += descriptor.indexCount;
    }
    // The chunk has one stride, that of the first block laid out, so the byte total is turned into
    // vertices of that stride, rounded up. Blocks of 10 vertices at 32 bytes and 3 at 24 end at
    // 336 + 72 = 408 bytes, which asks for 13 vertices of 32.
    const uint32_t vertexTotal = firstStride != 0 ? (vertexEnd + firstStride - 1) / firstStride : 0;

    bool mapped = false;
    if (vertexTotal != 0 || indexTotal != 0)
        mapped = vbo.GetChunk(chunk, firstStride, vertexTotal, indexTotal, topology);
    jobs.pendingChunk = chunk;
    jobs.hasPendingChunk = true;
    // The whole list shares the record of the caller's first descriptor, not of the first in
    // sorted order. Releasing that handle waits for all the jobs and returns the chunk; the other
    // handles' records receive nothing here.
    BufferJobRecord& record = RecordFor(jobs, descriptors[0].handle);
    if (mapped)
    {
        record.dynamicVertices = vertexTotal;
        record.dynamicIndices = indexTotal;
    }

    uint32_t vertexOffset = 0;
    uint32_t indicesBefore = 0;
    for (int i = 0; i < count; ++i)
    {
        FencedRecord& descriptor = descriptors[order[i]];
        // Repeats the rounding of the sizing loop; the two must agree, or blocks would overlap or
        // run past the chunk.
        vertexOffset = RoundUp(vertexOffset, descriptor.vertexStride);
        BufferJobOutput& output = *descriptor.output;
        output.vertices =
            mapped && descriptor.vertexCount != 0 && chunk.vertices ? chunk.vertices + vertexOffset : nullptr;
        output.indices =
            mapped && descriptor.indexCount != 0 && chunk.indices ? chunk.indices + indicesBefore : nullptr;
        output.vertexSize = descriptor.vertexCount;
        output.indexSize = descriptor.indexCount;
        vertexOffset += descriptor.vertexCount * descriptor.vertexStride;
        indicesBefore += descriptor.indexCount;
        items[i] = JobListItem{reinterpret_cast<JobFunc*>(job), &output};
    }
    SubmitJobList(record.sync, items, static_cast<uint32_t>(count));

    if (!onStack)
    {
        FreeWithLabel(order, kMemTempAlloc);
        FreeWithLabel(items, kMemTempAlloc);
    }
}

namespace
{
void ReleaseRecord(GfxDevice& device, GfxBufferJobs& jobs, uint32_t index)
{
    if (index >= jobs.records.size())
        return;
    BufferJobRecord& record = jobs.records[index];
    // The jobs write into the lent memory until their sync point completes.
    if (!record.sync.IsEmpty())
        WaitForJobSyncPoint(record.sync);
    if (record.vertexBuffer != nullptr || record.indexBuffer != nullptr)
    {
        if (record.vertexBuffer != nullptr)
            device.EndVertexBufferWrite(record.vertexBuffer, record.vertexBytes);
        if (record.indexBuffer != nullptr)
            device.EndIndexBufferWrite(record.indexBuffer, record.indexBytes);
        // Cleared so that a later flush, which walks all records, does not end the same write
        // twice.
        record.vertexBuffer = nullptr;
        record.indexBuffer = nullptr;
        record.vertexBytes = record.indexBytes = 0;
    }
    else if (record.dynamicVertices != 0 || record.dynamicIndices != 0)
    {
        if (jobs.hasPendingChunk)
        {
            device.GetDynamicVBO().ReleaseChunk(jobs.pendingChunk, record.dynamicVertices, record.dynamicIndices);
            jobs.pendingChunk = DynamicVBOChunk();
            jobs.hasPendingChunk = false;
        }
        record.dynamicVertices = record.dynamicIndices = 0;
    }
}
} // namespace

void GfxDevice::ReleaseBufferJobFence(uint32_t handle)
{
    GfxBufferJobs& jobs = *m_BufferJobs;
    if (!jobs.handles.IsValid(handle))
        return;
    // The index is taken from the handle's own bits, so the record can still be found after the
    // handle is freed.
    jobs.handles.FreeHandle(handle);
    ReleaseRecord(*this, jobs, handle & HandleAllocator::kIndexMask);
}

void GfxDevice::FlushBufferJobs()
{
    GfxBufferJobs& jobs = *m_BufferJobs;
    for (uint32_t i = 0; i < jobs.records.size(); ++i)
        ReleaseRecord(*this, jobs, i);
    jobs.handles.FreeAll();
}
