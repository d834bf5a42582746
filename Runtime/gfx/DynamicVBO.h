#pragma once
// The per-frame vertex and index memory that batching, immediate mode and
// buffer jobs write into. A back end lends a chunk, the writer fills it and
// releases it with the counts it wrote, and the chunk is drawn once.
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

struct VertexChannelBindings;

// One lent chunk. handle 0: no chunk handle taken yet.
struct DynamicVBOChunk
{
    uint32_t handle = 0;
    uint32_t stride = 0;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    int32_t topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0; // as released
    uint32_t indexCount = 0;

    bool IsMapped() const { return vertices != nullptr; }
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;

    // A fresh handle for a chunk that is filled later (buffer jobs).
    virtual uint32_t AllocateChunkHandle() = 0;
    // Lends room for maxVertices of the stride and maxIndices 16-bit indices
    // (no index memory when 0). False when the request cannot be met.
    virtual bool GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                          GfxPrimitiveType topology) = 0;
    // Ends the writes: the chunk holds the first vertices and indices.
    virtual void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices) = 0;
    virtual void DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                           VertexDeclaration* declaration) = 0;
    // End of frame: the memory of this frame's chunks may be reused.
    virtual void Recycle() = 0;
};
