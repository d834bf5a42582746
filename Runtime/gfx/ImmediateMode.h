#pragma once
// Old-style begin/vertex/end drawing: vertices in one 88-byte format, drawn
// in batches of at most 768 straight from mapped memory (the device's own
// buffer or a dynamic-VBO chunk).
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;

struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88);

enum : uint32_t
{
    kImmediateVertexStride = sizeof(ImmediateVertexData),
    kImmediateMaxVertices = 768,
    kImmediateBufferBytes = kImmediateMaxVertices * kImmediateVertexStride,
    kImmediateQuadIndexCount = kImmediateMaxVertices / 4 * 6,
};
static_assert(kImmediateBufferBytes == 67584);

class ImmediateModeState
{
public:
    explicit ImmediateModeState(GfxDevice& device);

    void Begin(GfxPrimitiveType type, const VertexChannelBindings* bindings);
    void Vertex(float x, float y, float z);
    void End();
    void Shape(int shape, const VertexChannelBindings* bindings, float x, float y, float z, float size);

    // The attributes of the next vertex back to normal 0, white, uv 0.
    void ResetAttributes();
    // Deletes the own vertex and quad index buffers through the device.
    void ReleaseBuffers();

    bool IsOpen() const { return m_Write != nullptr; }
    GfxPrimitiveType GetType() const { return m_Type; }
    uint32_t GetVertexCount() const { return m_Count; }
    const VertexChannelBindings& GetDefaultBindings() const { return m_DefaultBindings; }
    static const VertexChannelsLayout& GetVertexLayout();

    ImmediateVertexData current;

private:
    void Map();
    void Draw();

    GfxDevice& m_Device;
    VertexChannelBindings m_Bindings;
    VertexChannelBindings m_DefaultBindings;
    bool m_UseDynamicVBO;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_QuadIndexBuffer = nullptr;
    uint8_t* m_Write = nullptr;
    DynamicVBOChunk m_Chunk;
    ImmediateVertexData m_SavedStripVertex;
    GfxPrimitiveType m_Type = kPrimitiveTriangles;
    uint32_t m_Count = 0;
};
