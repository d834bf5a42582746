#pragma once
// MeshFilter names the mesh of a game object; MeshRenderer draws it, one
// submesh per material slot. The two meet only through the game object: the
// filter pushes its mesh into the MeshRenderer beside it. Main thread.
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/DependentList.h"

class Mesh;

class MeshFilter : public Velto::Component
{
    VELTO_OBJECT_CLASS(MeshFilter, Velto::Component, kClassMeshFilter, "MeshFilter", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshFilter() override;
    void PostLoad(int mode) override;

    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    // A mesh owned by this filter: its own copy of the shared mesh.
    Mesh* GetOwnedMesh();
    void SetOwnedMesh(Mesh* mesh);
    void AssignMeshToRenderer();

    static void InitializeClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Mesh;
};

class MeshRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(MeshRenderer, Renderer, kClassMeshRenderer, "MeshRenderer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void UpdateLocalAABB() override;

    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    // The draw of Render without the property block; whether it drew.
    bool DrawSubset(int subsetIndex, const VertexChannelBindings& channels);
    bool CanDynamicBatch() const override { return true; }
    // batch: RenderBatchEntry[count] of mesh renderers. The device's batcher
    // merges runs of small like meshes into one draw, statically batched
    // runs into one draw of ranges, and draws the rest one by one.
    void RenderBatched(const void* batch, int count, const VertexChannelBindings& channels) override;
    int GetStaticBatchMeshID() const override;
    int GetMeshBatchKey() const override;

    void SetSharedMeshID(InstanceID mesh);
    InstanceID GetSharedMeshID() const { return m_SharedMeshID; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetAdditionalVertexStreams() const;
    void SetAdditionalVertexStreams(Mesh* mesh);
    void UpdateCachedMesh();
    void ForgetMesh() { m_CachedMesh = nullptr; }
    // The mesh, streams and subsets a batch reads, which lie past the lines
    // PrefetchForDraw asks for.
    void PrefetchForBatch() const
    {
        __builtin_prefetch(&m_CachedMesh);
        __builtin_prefetch(&m_AdditionalVertexStreams);
        __builtin_prefetch(&GetSubsetIndices());
    }

    static void InitializeClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    DependentLink m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    InstanceID m_SharedMeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
