#pragma once
// A canvas batch as a one-frame renderer: the cameras cull and draw it like
// any other renderer, through the canvas's shared buffers and one draw range
// (with its property block) per sub-batch. Made and destroyed on the main
// thread; the renderer list that holds it destroys it when cleared.
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/meshes/RendererScene.h"

#include <cstdint>

class Camera;
class ShaderPropertyBlock;

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    struct DrawRange
    {
        DrawBuffersRange range;
        const ShaderPropertyBlock* properties; // null: the pass's own values
    };

    // Added to the camera's list, or to the scene's list for every camera
    // when camera is null.
    static CanvasBatchIntermediateRenderer* Create(VertexBuffer* vertexBuffer, VertexDeclaration* declaration,
                                                   uint32_t vertexStride, IndexBuffer* indexBuffer,
                                                   const Matrix4x4f& worldMatrix, uint16_t sortingValue,
                                                   const AABB& localBounds, InstanceID material, int layer,
                                                   bool castShadows, bool receiveShadows, Camera* camera);
    ~CanvasBatchIntermediateRenderer() override;

    // The block (a sub-batch's) must outlive the renderer: it lives until the
    // canvas rebuilds, and every rebuild waits for the frame's draws.
    void AddDrawRange(const DrawBuffersRange& range, const ShaderPropertyBlock* properties);
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }
    uint16_t GetSortingValue() const { return m_SortingValue; }
    uint16_t GetDrawItemTag() const override { return m_SortingValue; }
    size_t GetDrawRangeCount() const { return m_InlineCount + m_Ranges.size(); }
    const DrawRange& GetDrawRange(size_t i) const { return i < m_InlineCount ? m_Inline[i] : m_Ranges[i - m_InlineCount]; }
    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }

    void Render(int subsetIndex, const VertexChannelBindings& channels) override;

    // Blocks come from the renderers' pool; the list that clears the
    // renderer deletes it.
    static void operator delete(void* block);

private:
    CanvasBatchIntermediateRenderer();

    // Most batches have a few sub-batches: those ranges need no allocation.
    static constexpr size_t kInlineRanges = 4;
    DrawRange m_Inline[kInlineRanges] = {};
    size_t m_InlineCount = 0;

    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_IndexBuffer = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    uint32_t m_VertexStride = 0;
    uint16_t m_SortingValue = 0;
    dynamic_array<DrawRange> m_Ranges; // past the inline ones
};

// Hands a property block's values to the device for the next draw.
void ApplyCanvasPropertyBlock(GfxDevice& device, const ShaderPropertyBlock& block);
