#pragma once
// Buffer-write jobs: the device lends mapped buffer memory (or one chunk of
// the dynamic VBO) to jobs that fill it on worker threads, and takes it back
// once the caller releases the job's handle or the frame flushes all jobs.
#include "core/memory/dynamic_array.h"
#include "core/threads/JobQueue.h"
#include "core/utility/HandleAllocator.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

// Where the device writes the memory it lends: bytes for buffer writes,
// vertex and index counts for dynamic-VBO draws.
struct BufferJobOutput
{
    void* vertices;
    void* indices;
    uint32_t vertexSize;
    uint32_t indexSize;
};

// One job's request, owned by the caller. handle comes from the device's
// GetBufferJobHandles().
struct FencedRecord
{
    uint32_t handle = 0;
    BufferJobOutput* output = nullptr;
    JobSyncPoint dependency;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    VertexBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};
static_assert(sizeof(FencedRecord) == 80);

// What the device keeps per handle until the memory is taken back.
struct BufferJobRecord
{
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    uint32_t vertexBytes;
    uint32_t indexBytes;
    JobSyncPoint sync;
    uint32_t dynamicVertices;
    uint32_t dynamicIndices;
};
static_assert(sizeof(BufferJobRecord) == 48);

struct GfxBufferJobs
{
    GfxBufferJobs() : records(kMemGfxDevice), handles(kMemGfxDevice) {}

    dynamic_array<BufferJobRecord> records;
    HandleAllocator handles;
    DynamicVBOChunk pendingChunk;
    bool hasPendingChunk = false;
};

enum : int32_t
{
    kBufferJobsPerBatch = 64,
    kBufferJobRecordReserve = 128,
    kDrawBufferJobsOnStack = 124,
    kDrawBufferJobsSortLimit = 127,
};

// The order ScheduleDrawBufferJobs lays the descriptors out in: largest vertex
// block (count times stride) first, up to the sort limit; the given order
// beyond it.
void OrderDrawBufferJobs(const FencedRecord* descriptors, int count, int* order);
