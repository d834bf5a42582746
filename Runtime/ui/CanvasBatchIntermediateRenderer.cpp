/*
 * Puts one canvas batch into a camera's or the scene's list of renderers for a frame. Create takes
 * a block from a shared pool, fills in the buffers and sort value, runs the base set-up and adds
 * the object to its list; the caller then appends one draw range per sub-batch. When the list's
 * owner draws it, Render replays the ranges in the order they were added, setting each range's
 * property block just before its draw. Deleting the object gives its block back to the same pool.
 */
#include "Runtime/ui/CanvasBatchIntermediateRenderer.h"

#include "Runtime/camera/Camera.h"
#include "core/memory/FixedBlockPool.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"

#include <new>

namespace
{
// The renderers of one frame come and go by the hundred: one pool, kept by
// the global pool list until shutdown.
FixedBlockPool& RendererPool()
{
    static FixedBlockPool* pool = []
    {
        FixedBlockPool* p = velto::NewWithLabel<FixedBlockPool>(kMemPoolAlloc, true, "CanvasBatchIntermediateRenderer",
                                                                 uint32_t(sizeof(CanvasBatchIntermediateRenderer)),
                                                                 65536u, kMemPoolAlloc, 16);
        RegisterFixedBlockPool(p);
        return p;
    }();
    return *pool;
}
} // namespace

void ApplyCanvasPropertyBlock(GfxDevice& device, const ShaderPropertyBlock& block)
{
    // A block with no entries or with more than 16 sets nothing. The entries live on this
    // function's stack, so the device has to take what it needs from them during the call.
    constexpr size_t kStackEntries = 16;
    const size_t count = block.GetDescriptorCount();
    if (count == 0 || count > kStackEntries)
        return;
    GfxPropertyEntry entries[kStackEntries];
    const ShaderPropertyBlock::Descriptor* d = block.GetDescriptors();
    for (size_t i = 0; i < count; ++i)
        entries[i] =
            GfxPropertyEntry{d[i].name, d[i].rows, d[i].columns, d[i].textureDimension, d[i].arraySize, d[i].offset};
    device.SetPropertyBlock(GfxPropertyBlock{entries, count, block.GetValues(), block.GetValueCount(), block.GetHash()});
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_Ranges(kMemRenderer) {}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer() = default;

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    VertexBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t vertexStride, IndexBuffer* indexBuffer,
    const Matrix4x4f& worldMatrix, uint16_t sortingValue, const AABB& localBounds, InstanceID material, int layer,
    bool castShadows, bool receiveShadows, Camera* camera)
{
    // The memory is a raw pool block, hence the placement new; the class's own operator delete is
    // its counterpart, so an ordinary delete returns the block.
    void* memory = RendererPool().Allocate();
    CanvasBatchIntermediateRenderer* r = new (memory) CanvasBatchIntermediateRenderer();
    r->m_VertexBuffer = vertexBuffer;
    r->m_Declaration = declaration;
    r->m_VertexStride = vertexStride;
    r->m_IndexBuffer = indexBuffer;
    r->m_SortingValue = sortingValue;
    r->Initialize(worldMatrix, localBounds, material, layer, castShadows, receiveShadows);
    if (camera != nullptr)
        camera->GetIntermediateRenderers().Add(r);
    else
        GetRendererScene().GetIntermediateRenderers().Add(r);
    return r;
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    RendererPool().Deallocate(block);
}

void CanvasBatchIntermediateRenderer::AddDrawRange(const DrawBuffersRange& range, const ShaderPropertyBlock* properties)
{
    // The overflow array is used only once the four inline places are full, which keeps the order:
    // the fifth range is index 4 and reads m_Ranges[0].
    if (m_InlineCount < kInlineRanges)
    {
        m_Inline[m_InlineCount++] = DrawRange{range, properties};
        return;
    }
    m_Ranges.push_back(DrawRange{range, properties});
}

void CanvasBatchIntermediateRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    if (m_VertexBuffer == nullptr || m_IndexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream{m_VertexBuffer, m_VertexStride};
    const size_t count = GetDrawRangeCount();
    for (size_t i = 0; i < count; ++i)
    {
        const DrawRange& r = GetDrawRange(i);
        // The block has to reach the device before the draw it belongs to, so ranges with
        // different blocks cannot share one DrawBuffers call.
        if (r.properties != nullptr)
            ApplyCanvasPropertyBlock(device, *r.properties);
        device.DrawBuffers(m_IndexBuffer, &stream, 1, &r.range, 1, m_Declaration, channels);
    }
}
