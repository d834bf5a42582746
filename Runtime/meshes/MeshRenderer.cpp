/*
 * Connects a game object's mesh to drawing. A filter holds the mesh reference and pushes it into
 * the renderer beside it; the renderer resolves it to a cached pointer that bounds, single draws
 * and batches all read. A new reference runs UpdateCachedMesh, which also joins the renderer to
 * the mesh's user list, and mesh messages come back through the handlers registered in
 * InitializeClass. Drawing goes through Render for one subset, or through RenderBatched, which
 * describes a run of renderers to the device's batcher through a source object that lives only for
 * that call.
 */
#include "Runtime/meshes/MeshRenderer.h"

#include "core/math/VertexKernels.h"
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"

#include <algorithm>
#include <vector>

VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer)

namespace
{
void FilterAddedComponentHandler(Object* receiver, int, MessageData*)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

// Serves both the bounds message and the general mesh message: either way the renderer reacts as
// if its transform had changed.
void MeshChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->TransformChanged();
}

void MeshDeletedHandler(Object* receiver, int, MessageData*)
{
    static_cast<MeshRenderer*>(receiver)->ForgetMesh();
}
} // namespace

// MeshFilter -----------------------------------------------------------------

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::InitializeClass()
{
    // Data that stores the reference under m_LodMesh is read into m_Mesh.
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    // Repeats the hand-over on this message, so the filter and the renderer need not be added in a
    // fixed order.
    RegisterMessageHandler(kClassMeshFilter, kOnDidAddComponent, &FilterAddedComponentHandler,
                           kOnDidAddComponent.parameterType);
}

void MeshFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    AssignMeshToRenderer();
}

// Stores the reference, then pushes it to the renderer on the same game object without comparing
// first. Without a game object or renderer only the filter's own reference changes, and
// AssignMeshToRenderer passes it on later.
void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(go->FindComponentExact(kClassMeshRenderer)))
            renderer->SetSharedMeshID(mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(go->FindComponentExact(kClassMeshRenderer));
    // Comparing IDs first keeps a repeated call, such as one after load and one after a component
    // is added, from resolving the mesh again.
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
}

// Gives the mesh that belongs to this filter. When InstantiateForOwner answers with a mesh of
// another ID, that one replaces the shared reference here and in the renderer, so that changes
// made through the result show up in what is drawn.
Mesh* MeshFilter::GetOwnedMesh()
{
    Mesh* mesh = Mesh::InstantiateForOwner(m_Mesh.Get(), *this);
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(mesh->GetInstanceID());
    return mesh;
}

void MeshFilter::SetOwnedMesh(Mesh* mesh)
{
    SetSharedMesh(mesh ? mesh->GetInstanceID() : 0);
}

template <class TF> void MeshFilter::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(MeshFilter)

// MeshRenderer ---------------------------------------------------------------

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassMeshRenderer, kOnDidModifyMeshBounds, &MeshChangedHandler,
                           kOnDidModifyMeshBounds.parameterType);
    RegisterMessageHandler(kClassMeshRenderer, kOnDidModifyMesh, &MeshChangedHandler, kOnDidModifyMesh.parameterType);
    RegisterMessageHandler(kClassMeshRenderer, kOnDidModifyMeshDelete, &MeshDeletedHandler,
                           kOnDidModifyMeshDelete.parameterType);
}

// The cached pointer is derived from this ID, so both are updated together.
void MeshRenderer::SetSharedMeshID(InstanceID mesh)
{
    m_SharedMeshID = mesh;
    UpdateCachedMesh();
}

// Resolves the mesh ID to a pointer and, if that differs from the cached one, moves the renderer
// over to the new mesh. An ID that resolves to nothing leaves the cache null, which the bounds and
// draw methods accept.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(m_SharedMeshID).Get();
    if (mesh == m_CachedMesh)
        return;
    // The subset remap indexes the old mesh's submeshes, so it goes with that mesh. Coming from no
    // mesh it is kept, so the first resolve does not wipe a remap that is already set.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    // The pointer changes before the notification, so bounds computed from then on use the new
    // mesh.
    m_CachedMesh = mesh;
    TransformChanged();
    // The node leaves the old mesh's list before it joins another; with a null mesh it stays
    // unlinked.
    m_MeshNode.Clear();
    if (mesh != nullptr)
        mesh->GetUserList().AddLink(m_MeshNode);
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const
{
    return m_AdditionalVertexStreams.Get();
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(mesh);
}

void MeshRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::OnBeforeDestroy()
{
    // Unlinked before the base class tears down, so the mesh's user list does not keep a node of a
    // renderer that is going away.
    m_MeshNode.Clear();
    Super::OnBeforeDestroy();
}

// Takes the whole mesh's box when there is no remap, otherwise the union of the submeshes that the
// materials map to. No mesh, or no material with a valid submesh, gives a zero-sized box at the
// origin.
void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh == nullptr)
    {
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (m_SubsetIndices.empty())
    {
        m_LocalAABB = m_CachedMesh->GetLocalAABB();
        return;
    }
    const uint32_t submeshes = m_CachedMesh->GetSubMeshCount();
    MinMaxAABB box;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        // A remap past the submesh table contributes nothing.
        const uint32_t subset = static_cast<uint32_t>(GetSubsetIndex(i));
        // The unsigned cast lets this one test reject negative indices too.
        if (subset >= submeshes)
            continue;
        const AABB& b = m_CachedMesh->GetSubMesh(subset).localAABB;
        box.Encapsulate(b.GetMin());
        box.Encapsulate(b.GetMax());
    }
    m_LocalAABB = box.IsValid() ? box.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void MeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The draw consumes a block that was handed over. If nothing was drawn the block is dropped,
    // so that it cannot be left for a later, unrelated draw.
    const bool handed = ApplyPropertyBlock(device);
    if (!DrawSubset(subsetIndex, channels) && handed)
        DropPropertyBlock(device);
}

namespace
{
// The mesh side of the device's batcher for a run of MeshRenderers.
class MeshRendererBatchSource : public BatchRendererSource
{
public:
    // Keeps the pass by reference and the instances by pointer, so both must outlive the source.
    // There is one buffer slot per instance, and the vector is never resized.
    MeshRendererBatchSource(GfxDevice& device, const VertexChannelBindings& pass, const BatchInstance* first,
                            int count)
        : m_Device(device), m_Pass(pass), m_First(first), m_Buffers(size_t(count))
    {
    }

    // Fills in what the batcher needs to decide how to draw one instance. With no mesh or no
    // submeshes it returns early and leaves info as it was passed in.
    void GetMeshInfo(const BatchInstance& instance, uint32_t filled, BatchMeshInfo& info) override
    {
        // The renderers lie far apart: one a few instances ahead is asked
        // for while this one is read.
        constexpr ptrdiff_t kAhead = 4;
        // The index comes from the address, so instance must be an element of the array given to
        // the constructor, not a copy. With 10 instances, index 5 prefetches 9, and from index 6
        // on nothing is left to prefetch.
        const ptrdiff_t at = &instance - m_First;
        if (at + kAhead < ptrdiff_t(m_Buffers.size()))
            Of(m_First[at + kAhead]).PrefetchForBatch();
        MeshRenderer& renderer = Of(instance);
        Mesh* mesh = renderer.GetCachedMesh();
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
            return;
        // The same clamp as in DrawMeshBuffersSubset, so a batched and a single draw choose the
        // same submesh.
        const uint32_t subset = std::min(mesh->GetSubMeshCount() - 1, uint32_t(instance.subMeshIndex));
        const SubMesh& sm = mesh->GetSubMesh(subset);
        Mesh* second = renderer.GetAdditionalVertexStreams();
        // Each instance fills its own slot, so describing the next one does not overwrite the
        // buffers this info refers to.
        MeshBuffers& buffers = m_Buffers[size_t(&instance - m_First)];
        mesh->GetMeshBuffers(buffers, m_Pass.sourceMask, second);
        info.hasMesh = buffers.indexBuffer != nullptr;
        info.hasVertexData = mesh->GetVertexCount() != 0;
        info.hasIndexData = mesh->GetSubMeshIndexData(subset) != nullptr && sm.indexCount != 0;
        info.hasPropertyBlock = HasValues(renderer);
        info.staticBatchID = uint32_t(renderer.GetStaticBatchMeshID());
        info.topology = sm.topology;
        info.firstVertex = sm.firstVertex;
        info.vertexCount = sm.vertexCount;
        info.indexCount = sm.indexCount;
        // Must be set before DescribeVertices runs below, which reads its channel mask from info.
        info.channels = mesh->GetChannelMask() & filled;
        // Without a buffer for stream 0 the mesh itself is the key, so two such meshes do not look
        // alike through a shared null.
        info.vertexBufferKey = mesh->GetStreamBuffer(0) != nullptr ? static_cast<const void*>(mesh->GetStreamBuffer(0))
                                                                   : static_cast<const void*>(mesh);
        info.indices = mesh->GetSubMeshIndexData(subset);
        info.indexBuffer = buffers.indexBuffer;
        info.streams = buffers.streams;
        info.streamCount = buffers.streamCount;
        info.declaration = buffers.declaration;
        const bool tessellation = m_Device.IsShaderActive(kShaderHull) || m_Device.IsShaderActive(kShaderDomain);
        info.range = mesh->GetSubMeshForDraw(subset, tessellation);
        // Only one interleaved stream in the default formats goes through the
        // batch transform; anything else is drawn by itself.
        info.hasExtraStreams = second != nullptr || sm.baseVertex != 0 || !DescribeVertices(*mesh, info);
    }

    void ApplyPropertyBlock(const BatchInstance& instance) override { Of(instance).ApplyPropertyBlock(m_Device); }

    void DrawSingle(const BatchInstance& instance) override
    {
        MeshRenderer& renderer = Of(instance);
        // The batcher handed the block just before; the draw takes it.
        if (!renderer.DrawSubset(instance.subMeshIndex, m_Pass) && HasValues(renderer))
            Renderer::DropPropertyBlock(m_Device);
    }

    // Describes a vertex with the given channels in the default formats. DescribeVertices accepts
    // only those formats, so the stride and declaration here match what the batch transform is
    // fed. False means there is no declaration for this set of channels.
    bool GetBatchVertexFormat(uint32_t channels, uint32_t* stride, VertexDeclaration** declaration) override
    {
        *stride = uint32_t(CalculateStride(channels, kDefaultChannelFormats));
        LazyVertexFormat format;
        format.channels = channels;
        *declaration = format.Get()->GetVertexDeclaration(channels);
        return *declaration != nullptr;
    }

    // The device may read the vertices after this call (threaded): a held
    // reference, released in command order, keeps them alive until then.
    void ReleaseMeshData(const BatchInstance& instance) override
    {
        if (Mesh* mesh = Of(instance).GetCachedMesh())
            m_Device.ReleaseSharedMeshData(mesh->AcquireSharedMeshData());
    }

    bool PassReadsNormals() const override { return (m_Pass.sourceMask & kChannelMaskNormal) != 0; }

private:
    // Only a block with values is handed to the device.
    static bool HasValues(const MeshRenderer& renderer)
    {
        return renderer.GetCustomProperties() != nullptr && renderer.GetCustomProperties()->GetDescriptorCount() != 0;
    }
    // The pointer was stored from a MeshRenderer* in RenderBatched, so the cast back from void
    // gives the same object; storing a base class pointer there would break this.
    static MeshRenderer& Of(const BatchInstance& instance)
    {
        return *static_cast<MeshRenderer*>(const_cast<void*>(instance.renderer));
    }

    // The batch transform reads position at 0, a normal at 12, the other
    // channels as one run of words, and a tangent; all in the default formats.
    static bool DescribeVertices(const Mesh& mesh, BatchMeshInfo& info)
    {
        const VertexData& vd = mesh.GetVertexData();
        const ChannelInfo* channels = vd.GetChannels();
        const uint8_t* bytes = vd.GetDataPtr();
        const uint32_t mask = info.channels;
        // The transform reads vertices from memory, so a mesh without its CPU copy is refused, as
        // is one without positions.
        if (bytes == nullptr || !(mask & kChannelMaskVertex))
            return false;
        const StreamInfo& stream = vd.GetStreams()[0];
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            const ChannelInfo& ch = channels[c];
            // Only channels in the mask are checked; one outside it may sit in another stream or
            // format without ruling the mesh out.
            if (ch.stream != 0 || ch.format != kDefaultChannelFormats[c].format ||
                ch.dimension != kDefaultChannelFormats[c].dimension)
                return false;
        }
        for (int unit = 0; unit < 4; ++unit)
        {
            info.texCoordFormat[unit] = channels[kShaderChannelTexCoord0 + unit].format;
            info.texCoordDimension[unit] = channels[kShaderChannelTexCoord0 + unit].dimension;
        }
        const bool normal = (mask & kChannelMaskNormal) != 0;
        const bool tangent = (mask & kChannelMaskTangent) != 0;
        // A tangent without a normal is refused, because the set number chosen below has no value
        // for that combination.
        if (channels[kShaderChannelVertex].offset != 0 || (normal && channels[kShaderChannelNormal].offset != 12) ||
            (tangent && !normal))
            return false;
        // Walks color to the last texture coordinate in channel order and requires each to start
        // where the one before ended. A 4-byte color at 24 and an 8-byte coordinate at 28 give
        // offset 24 and 12 bytes, so 3 words; the same coordinate at 32 leaves a gap and fails.
        uint32_t extraOffset = 0, extraBytes = 0;
        for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            const uint32_t size = uint32_t(GetChannelFormatSize(channels[c].format) * channels[c].dimension);
            if (extraBytes == 0)
                extraOffset = channels[c].offset;
            else if (channels[c].offset != extraOffset + extraBytes)
                return false;
            extraBytes += size;
        }
        // The device's batch transform copies at most five further words.
        if (extraBytes / 4 > kTransformVertexMaxExtra)
            return false;
        // 0 is position alone, 1 adds the normal, and 2 adds normal and tangent.
        const int set = tangent ? 2 : normal ? 1 : 0;
        // Points into the mesh's own bytes, not a copy, so they must stay alive while the batch is
        // drawn.
        info.vertices = BatchVertexSource{bytes + stream.offset, stream.stride, set, extraOffset, extraBytes / 4,
                                          tangent ? uint32_t(channels[kShaderChannelTangent].offset) : 0u};
        return true;
    }

    GfxDevice& m_Device;
    const VertexChannelBindings& m_Pass;
    const BatchInstance* m_First;
    std::vector<MeshBuffers> m_Buffers;
};
} // namespace

// Answers whether a draw reached the device; callers that handed over a property block rely on
// this to know if it was consumed. A negative index wraps when cast and ends up at the last
// submesh.
bool MeshRenderer::DrawSubset(int subsetIndex, const VertexChannelBindings& channels)
{
    return m_CachedMesh != nullptr &&
           DrawMeshSubset(channels, *m_CachedMesh, static_cast<uint32_t>(subsetIndex), GetAdditionalVertexStreams());
}

// Copies the untyped entries into batcher instances and runs the batcher over them. The batch
// pointer must lead to at least count RenderBatchEntry elements whose renderers are all
// MeshRenderers, since nothing here checks their type.
void MeshRenderer::RenderBatched(const void* batch, int count, const VertexChannelBindings& channels)
{
    const RenderBatchEntry* entries = static_cast<const RenderBatchEntry*>(batch);
    if (count <= 0)
        return;
    std::vector<BatchInstance> instances(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        instances[size_t(i)].matrix = entries[i].matrix;
        instances[size_t(i)].renderer = static_cast<MeshRenderer*>(entries[i].renderer);
        instances[size_t(i)].subMeshIndex = entries[i].subsetIndex;
        instances[size_t(i)].transformFlags = uint32_t(entries[i].transformType);
    }
    GfxDevice& device = GetGfxDevice();
    // The source points into the instances vector, which must not grow or move until the batcher
    // returns.
    MeshRendererBatchSource source(device, channels, instances.data(), count);
    RenderMeshRenderersBatched(device, source, instances.data(), count, true, channels);
}

// Non-zero only for a renderer with a subset remap, which is how the batcher's staticBatchID tells
// renderers sharing one combined mesh from ordinary ones.
int MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && !m_SubsetIndices.empty() ? m_CachedMesh->GetInstanceID() : 0;
}

// Renderers of the same mesh share this key; 0 stands for no mesh.
int MeshRenderer::GetMeshBatchKey() const
{
    return m_CachedMesh != nullptr ? static_cast<int>(m_CachedMesh->GetMeshID()) : 0;
}

template <class TF> void MeshRenderer::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(MeshRenderer)
