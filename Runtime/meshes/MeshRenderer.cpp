#include "Runtime/meshes/MeshRenderer.h"

#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer)

namespace
{
void FilterAddedComponentHandler(Object* receiver, int, MessageData*)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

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
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterMessageHandler(kClassMeshFilter, kOnDidAddComponent, &FilterAddedComponentHandler,
                           kOnDidAddComponent.parameterType);
}

void MeshFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    AssignMeshToRenderer();
}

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
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMeshID(m_Mesh.GetInstanceID());
}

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

void MeshRenderer::SetSharedMeshID(InstanceID mesh)
{
    m_SharedMeshID = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = PPtr<Mesh>::FromInstanceID(m_SharedMeshID).Get();
    if (mesh == m_CachedMesh)
        return;
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_CachedMesh = mesh;
    TransformChanged();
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
    m_MeshNode.Clear();
    Super::OnBeforeDestroy();
}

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
    DrawMeshSubset(channels, *m_CachedMesh, static_cast<uint32_t>(subsetIndex), GetAdditionalVertexStreams());
}

void MeshRenderer::RenderBatched(const void* batch, int count, const VertexChannelBindings& channels)
{
    const RenderBatchEntry* entries = static_cast<const RenderBatchEntry*>(batch);
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < count; ++i)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(entries[i].renderer);
        if (renderer == nullptr || renderer->m_CachedMesh == nullptr)
            continue;
        device.SetWorldMatrixAndType(entries[i].matrix, uint32_t(entries[i].transformType));
        renderer->Render(entries[i].subsetIndex, channels);
    }
}

int MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && !m_SubsetIndices.empty() ? m_CachedMesh->GetInstanceID() : 0;
}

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
