#pragma once
// The client's dynamic VBO: chunks are plain main-thread memory, shipped to
// the worker when released and drawn there from the real device's own
// dynamic VBO. Without commands being written it forwards to the real one.
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    // Handles are the real VBO's business; the worker takes them there.
    uint32_t AllocateChunkHandle() override { return 0; }
    bool GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                  GfxPrimitiveType topology) override;
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices) override;
    void DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                   VertexDeclaration* declaration) override;
    void Recycle() override;

    bool HasDraw() const { return m_HasDraw; }

private:
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_Stride = 0;
    int32_t m_Topology = 0;
    bool m_ChunkValid = false;
    bool m_HasDraw = false;
    bool m_Forwarding = false;
};
