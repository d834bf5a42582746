#pragma once
// ParticleSystemRenderer: the renderer that draws the particles of the
// ParticleSystem on its game object and of the renderer-less systems below
// it. It keeps up to four meshes ready for mesh particles (one submesh
// each, as triangle lists), reports the bounds the particle update hands it
// (moved and turned with the game object, never scaled) and enters the
// renderer scene only once a ParticleSystem sits beside it. Vertex writing
// is internal/ParticleVertices.h, sorting and drawing internal/ParticleDrawing.h.
// Main thread.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/particles/internal/ParticleRendererSettings.h"

class Mesh;
class ParticleSystem;

class ParticleSystemRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(ParticleSystemRenderer, Renderer, kClassParticleSystemRenderer, "ParticleSystemRenderer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    bool CanDynamicBatch() const override { return m_Settings.renderMode != 4; }
    // batch: RenderBatchEntry[count] of particle renderers.
    void RenderBatched(const void* batch, int count, const VertexChannelBindings& channels) override;
    float GetSortingFudge() const override { return m_Settings.sortingFudge; }

    // In the game object's unscaled space; set by the particle update.
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    void SetLocalAABB(const AABB& bounds);

    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    // Values as a stored file would give them; CheckConsistency repairs them.
    ParticleRendererSettings& GetSettingsForWrite() { return m_Settings; }
    void SetMeshReference(int slot, InstanceID mesh) { m_Meshes[slot].SetInstanceID(mesh); }
    InstanceID GetMeshReference(int slot) const { return m_Meshes[slot].GetInstanceID(); }

    // The packed usable meshes: slot i holds the i-th usable of m_Mesh..m_Mesh3.
    void RebuildCachedMeshes();
    Mesh* GetCachedMesh(int i) const { return m_CachedMeshes[i]; }
    const dynamic_array<uint16_t>& GetCachedMeshIndices(int i) const { return m_MeshIndices[i]; }
    // A cached mesh is being destroyed: every slot holding it lets go.
    void ForgetMesh(const Mesh* mesh);

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    ParticleRendererSettings m_Settings;
    Mesh* m_CachedMeshes[kParticleRendererMeshSlots] = {};
    DependentLink m_MeshUsers[kParticleRendererMeshSlots];
    dynamic_array<uint16_t> m_MeshIndices[kParticleRendererMeshSlots];
    PPtr<Mesh> m_Meshes[kParticleRendererMeshSlots];
    AABB m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

// The box moved by a position and turned by a rotation; the extents take
// the absolute rotation matrix.
AABB TransformAABBNoScale(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
// The inverse: moved by -position, turned by the conjugate rotation.
AABB InverseTransformAABBNoScale(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

// The ParticleSystemRenderer class row and the particle system's renderer
// hooks; called by RegisterParticles.
void RegisterParticleRendering();
