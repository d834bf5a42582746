#pragma once
// The dynamic vertex buffer over device buffers that the back ends create.
// Mode 1 (GLES): every chunk gets its own buffer, re-specified to the exact
// size, so the driver never waits on a buffer still in use. Mode 2 (Metal):
// chunks are sub-allocated inside buffers that only grow, to powers of two.
//
// Chunks are taken, released and drawn on one thread per object. Chunk
// records come from a process-wide pool behind a process-wide lock, because
// the render-thread client allocates records on the main thread while the
// render thread ends frames.
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/DynamicVBO.h"

#include <cstdint>

class GfxDevice;
class IndexBuffer;
class VertexBuffer;

enum DynamicVBOBufferMode : int
{
    kDynamicVBOBufferPerChunk = 1,
    kDynamicVBOSubAllocate = 2,
};

// One lent chunk's bookkeeping (pooled, 64 bytes).
struct DynamicVBOChunkRecord
{
    bool indexed;              // 1 (the free list keeps its link here)
    int32_t topology;          // 4, -1 in a fresh record
    uint32_t stride;           // 4
    uint32_t vertexCount;      // 4
    uint32_t indexCount;       // 4
    uint32_t frameStamp;       // 4, 0xFFFFFFFF until a chunk succeeds
    uint32_t vertexByteOffset; // 4
    uint32_t indexByteOffset;  // 4
    uint32_t handle;           // 4
    VertexBuffer* vertexBuffer;
    IndexBuffer* indexBuffer;
    DynamicVBOChunkRecord* next;
};
static_assert(sizeof(DynamicVBOChunkRecord) == 64);

class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int mode, uint32_t minVertexBytes, uint32_t minIndexBytes);
    ~GenericDynamicVBO() override;

    uint32_t AllocateChunkHandle() override;
    bool GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                  GfxPrimitiveType topology) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices) override;
    void DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                   VertexDeclaration* declaration) override;
    // The end of the frame: records stamped in this or earlier frames go back
    // to the pool and buffers are reused from the first one.
    void Recycle() override { EndFrame(); }
    void EndFrame();

    // The same draw with explicit stride and ranges (0: the chunk's own).
    void DrawChunkRange(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                        VertexDeclaration* declaration, uint32_t stride, uint32_t first, uint32_t vertexCount,
                        uint32_t firstIndexByte, uint32_t indexCount);

    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    uint32_t GetVertexBufferSize(size_t i) const { return m_VertexSizes[i]; }
    const DynamicVBOChunkRecord* GetRecord(uint32_t handle) const;

    static uint32_t GetFrameCounter();
    // For tests of the wrap.
    static void SetFrameCounter(uint32_t value);
    static size_t GetInFlightRecordCount();

private:
    void* AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkRecord& record);
    void* AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkRecord& record);
    void ReleaseChunkInternal(DynamicVBOChunkRecord& record, uint32_t vertices, uint32_t indices);
    DynamicVBOChunkRecord* RecordOf(uint32_t handle) const;

    GfxDevice& m_Device;
    int m_Mode;
    dynamic_array<VertexBuffer*> m_VertexBuffers;
    dynamic_array<IndexBuffer*> m_IndexBuffers;
    dynamic_array<uint32_t> m_VertexSizes;
    dynamic_array<uint32_t> m_IndexSizes;
    uint32_t m_VertexPosition = 0;
    uint32_t m_IndexPosition = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBytes;
    uint32_t m_MinIndexBytes;
    dynamic_array<uint16_t> m_QuadScratch;
    bool m_LastChunkSucceeded = false;
};
