/*
 * Collects a chunk's vertices and indices in staging arrays, then writes them to the command
 * stream on release and a separate draw command afterwards. The expected order is GetChunk,
 * ReleaseChunk, then any number of DrawChunk calls. GetChunk decides between staging and
 * forwarding, and the other two follow that choice, so one chunk never mixes both paths.
 */
#include "Runtime/gfx/threaded/ThreadedDynamicVBO.h"

#include "Runtime/gfx/threaded/GfxCommandPayloads.h"
#include "Runtime/gfx/threaded/GfxCommands.h"
#include "Runtime/gfx/threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_Vertices(kMemGfxThread), m_Indices(kMemGfxThread)
{
}

// Leaves both arrays empty, which ReleaseChunk relies on: GetChunk does not touch the indices of a
// non-indexed chunk, so leftover ones would make it look like an indexed chunk with nothing in it.
void ThreadedDynamicVBO::FreeStaging()
{
    m_Vertices.clear_dealloc();
    m_Indices.clear_dealloc();
}

bool ThreadedDynamicVBO::GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                                  GfxPrimitiveType topology)
{
    m_Forwarding = !m_Client.IsRecordingCommands();
    if (m_Forwarding)
        return m_Client.GetRealDevice()->GetDynamicVBO().GetChunk(chunk, stride, maxVertices, maxIndices, topology);

    m_Stride = stride;
    m_Topology = topology;
    bool ok = true;
    chunk.stride = stride;
    chunk.topology = topology;
    if (maxVertices != 0)
    {
        m_Vertices.resize_uninitialized(size_t(maxVertices) * stride);
        chunk.vertices = m_Vertices.data();
        ok = chunk.vertices != nullptr;
    }
    if (maxIndices != 0)
    {
        m_Indices.resize_uninitialized(maxIndices);
        chunk.indices = m_Indices.data();
        ok = ok && chunk.indices != nullptr;
    }
    else
    {
        chunk.indices = nullptr;
    }
    m_ChunkValid = ok;
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices)
{
    if (m_Forwarding)
        return m_Client.GetRealDevice()->GetDynamicVBO().ReleaseChunk(chunk, vertices, indices);

    m_VertexCount = vertices;
    m_IndexCount = indices;
    m_ChunkValid = false;
    chunk.vertexCount = vertices;
    chunk.indexCount = indices;
    // Nothing is taken from the real VBO before the worker's GetChunk, so an
    // empty release has nothing to give back.
    if (vertices == 0 || (m_Indices.size() != 0 && indices == 0))
    {
        m_HasDraw = false;
        FreeStaging();
        return;
    }
    const size_t vertexBytes = size_t(vertices) * m_Stride;
    // Refuses counts beyond what GetChunk reserved. With a stride of 32 and 100 vertices reserved,
    // 3200 bytes are staged; releasing 101 would need 3232, so nothing is sent and later draws are
    // skipped.
    if (vertexBytes > m_Vertices.size() || indices > m_Indices.size())
    {
        m_HasDraw = false;
        FreeStaging();
        return;
    }
    m_HasDraw = true;
    m_Client.WriteCommand(kGfxCmd_DynamicVBOReleaseChunk);
    m_Client.WriteValue(GfxCmdChunkRelease{m_Stride, vertices, indices, m_Topology, chunk.handle});
    ProducerConsumerStream& stream = m_Client.GetCurrentStream();
    stream.WriteStreamingData(m_Vertices.data(), vertexBytes, 4, kGfxStreamingChunkSize);
    // Indices are 16-bit, so 6 of them take 12 bytes. A non-indexed chunk sends no second piece.
    if (indices != 0)
        stream.WriteStreamingData(m_Indices.data(), size_t(indices) * 2, 4, kGfxStreamingChunkSize);
    m_Client.Submit();
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                                   VertexDeclaration* declaration)
{
    if (m_Forwarding)
        return m_Client.GetRealDevice()->GetDynamicVBO().DrawChunk(chunk, bindings, RealOf(declaration));
    // The last release shipped no geometry, so there is nothing to draw.
    if (!m_HasDraw)
        return;
    m_Client.BeforeDrawCall();
    // A zero count in the chunk falls back to the count given at the last release.
    const uint32_t vertexCount = chunk.vertexCount != 0 ? chunk.vertexCount : m_VertexCount;
    const uint32_t indexCount = chunk.indexCount != 0 ? chunk.indexCount : m_IndexCount;
    GfxCmdChunkDraw c{};
    c.bindings = bindings;
    c.declaration = ToGfxPtr(declaration);
    c.handle = chunk.handle;
    c.stride = m_Stride;
    c.topology = m_Topology;
    c.vertexCount = vertexCount;
    c.indexCount = indexCount;
    m_Client.WriteCommand(kGfxCmd_DynamicVBODrawChunk);
    m_Client.WriteValue(c);
    m_Client.Submit();
}

void ThreadedDynamicVBO::Recycle()
{
    m_Client.RecycleDynamicVBO();
}
