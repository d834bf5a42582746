/*
 * Connects particle systems to the renderer scene: it draws them alone or in batches, keeps their
 * bounds and caches the meshes used as particles. The simulation reaches it through a table of
 * hooks, and its visibility callbacks in turn cull and resume the system. Cached meshes are packed
 * from slot 0, each with a 16-bit triangle list, and links in the meshes' user lists tell the
 * renderer when one is deleted. Drawing first waits for the particle jobs, since it reads what
 * they write.
 */
#include "Runtime/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/math/Matrix3x3.h"
#include "core/math/Quaternion.h"
#include "core/math/TriangleStrip.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/particles/internal/ParticleDrawCalls.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"

VELTO_IMPLEMENT_OBJECT_CLASS(ParticleSystemRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystemRenderer)

namespace
{
void MeshDeletedHandler(Object* receiver, int, MessageData* data)
{
    // A message without data gives a null mesh, which ForgetMesh ignores.
    const Mesh* mesh = data != nullptr ? static_cast<const Mesh*>(data->value.pointer) : nullptr;
    static_cast<ParticleSystemRenderer*>(receiver)->ForgetMesh(mesh);
}

// Turns a box and encloses the result in an axis-aligned one; moved is the centre to be turned.
// Taking absolute matrix entries adds up the furthest reach on each axis: 90 degrees about z turn
// the extent (3, 1, 2) into (1, 3, 2).
AABB RotateBox(const AABB& box, const Vector3f& moved, const Quaternionf& rotation)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(rotation, m);
    Vector3f extent;
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m.Get(r, 0)) * box.m_Extent.x + std::fabs(m.Get(r, 1)) * box.m_Extent.y +
                    std::fabs(m.Get(r, 2)) * box.m_Extent.z;
    return AABB(m.MultiplyVector3(moved), extent);
}

// ---- the particle system's renderer hooks

bool GetRendererInfo(const ParticleSystem& system, ParticleRendererInfo& out)
{
    const ParticleSystemRenderer* renderer = FindParticleRenderer(system);
    // On failure out keeps the values the caller gave it.
    if (renderer == nullptr)
        return false;
    const ParticleRendererSettings& s = renderer->GetSettings();
    out.renderMode = s.renderMode;
    out.velocityScale = s.velocityScale;
    out.lengthScale = s.lengthScale;
    return true;
}

void EnsureRotationAxisOfDraw(ParticleSystem& system)
{
    EnsureRotationAxisForDraw(system, true);
}

// The drawing system's renderer takes the merged bounds of everything it
// draws, whichever of its systems finished last.
void HandBounds(ParticleSystem& system)
{
    ParticleSystem* drawing = FindDrawingSystem(system);
    if (drawing == nullptr)
        return;
    ParticleSystemRenderer* renderer = FindParticleRenderer(*drawing);
    if (renderer == nullptr)
        return;
    MinMaxAABB box;
    MergeDrawnBounds(*drawing, box, true);
    renderer->SetLocalAABB(box.ToAABB());
}

bool IsInScene(const ParticleSystem& system)
{
    const ParticleSystemRenderer* renderer = FindParticleRenderer(system);
    // A scene handle of -1 means the renderer is not registered.
    return renderer != nullptr && renderer->GetSceneHandle() != -1;
}

const ClassRegistrationRow kParticleRendererRows[] = {
    {kClassParticleSystemRenderer, &ParticleSystemRenderer::RegisterClass, &ParticleSystemRenderer::InitializeClass,
     nullptr, nullptr},
};
} // namespace

AABB TransformAABBNoScale(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    // Turns first and moves second: centre (1, 0, 0), turned 90 degrees about z and moved by (5,
    // 0, 0), ends at (5, 1, 0).
    AABB out = RotateBox(box, box.m_Center, rotation);
    out.m_Center = out.m_Center + position;
    return out;
}

AABB InverseTransformAABBNoScale(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    // Undoes the steps in reverse order, with the conjugate as the inverse of a unit rotation. The
    // centre comes back, but the extent may grow: a unit extent turned by 45 degrees about z and
    // back becomes 2 in x and y.
    return RotateBox(box, box.m_Center - position, Conjugate(rotation));
}

void RegisterParticleRendering()
{
    AddClassRegistrationRows(kParticleRendererRows);
    // Static, because the service keeps a pointer to the table. The entries are matched to the
    // struct's fields by order alone.
    static const ParticleRendererHooks kHooks{&GetRendererInfo, &EnsureRotationAxisOfDraw, &HandBounds, &IsInScene};
    Service<const ParticleRendererHooks>::Set(&kHooks);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode)
{
    m_ReflectionProbeUsage = 0;
    // Stays off until UpdateSceneRegistration finds a particle system on the same object.
    m_Renderable = false;
    // Each link needs its owner before RebuildCachedMeshes puts it into a mesh's user list.
    for (DependentLink& link : m_MeshUsers)
        link.owner = this;
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (dynamic_array<uint16_t>& indices : m_MeshIndices)
        indices.clear_dealloc();
}

void ParticleSystemRenderer::InitializeClass()
{
    // The parameter type is passed on so that the handler learns which mesh is going; it has up to
    // four to tell apart.
    RegisterMessageHandler(kClassParticleSystemRenderer, kOnDidModifyMeshDelete, &MeshDeletedHandler,
                           kOnDidModifyMeshDelete.parameterType);
}

void ParticleSystemRenderer::OnBeforeDestroy()
{
    // Leaves the meshes' user lists, so that none of them still points to this renderer.
    for (DependentLink& link : m_MeshUsers)
        link.Clear();
    Super::OnBeforeDestroy();
}

void ParticleSystemRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The mesh references are loaded by now and can be resolved to cached pointers.
    RebuildCachedMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_Settings.maxParticleSize > 0.0f))
        m_Settings.maxParticleSize = 0.0f; // NaN too
    // NaN fails this test too and becomes 0; 1.5 becomes 1.
    if (!(m_Settings.normalDirection >= 0.0f))
        m_Settings.normalDirection = 0.0f;
    else if (m_Settings.normalDirection > 1.0f)
        m_Settings.normalDirection = 1.0f;
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Settings = ParticleRendererSettings();
    for (int i = 0; i < kParticleRendererMeshSlots; ++i)
    {
        m_Meshes[i] = PPtr<Mesh>();
        m_CachedMeshes[i] = nullptr;
        m_MeshUsers[i].Clear();
        m_MeshIndices[i].clear();
    }
    m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    // Replays the time missed since CullIfInvisible culled the system; one that was not culled is
    // unaffected.
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (ParticleSystem* system = go->QueryComponent<ParticleSystem>())
            system->ResumeAfterCull();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (ParticleSystem* system = go->QueryComponent<ParticleSystem>())
            system->CullIfInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // m_LocalBounds holds the box last handed to SetLocalAABB and is the only source of the local
    // box.
    m_LocalAABB = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    // Particles live in the game object's unscaled space: the world box is
    // the local one moved and turned, never scaled.
    Transform* t = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    // Without a game object the matrix is the identity and the world box equals the local one.
    if (m_TransformDirty)
    {
        m_WorldMatrix = t != nullptr ? t->GetLocalToWorldMatrixNoScale() : Matrix4x4f(Matrix4x4f::IdentityTag{});
        m_TransformType = 0;
    }
    // Has to come before the world box, which is built from the local one.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_WorldAABB = t != nullptr ? TransformAABBNoScale(m_LocalAABB, t->GetPosition(), t->GetRotation()) : m_LocalAABB;
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    Velto::GameObject* go = GetGameObjectPtr();
    // Without a particle system there is nothing to draw, so the object is not made renderable.
    if (go != nullptr && go->QueryComponent<ParticleSystem>() != nullptr)
    {
        SetRenderable(true);
        TransformChanged();
    }
    else
        QueueSceneRegistration(false);
    Super::UpdateSceneRegistration();
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& bounds)
{
    // Only stored here; UpdateLocalAABB copies it when the bounds are next refreshed.
    m_LocalBounds = bounds;
    QueueSceneRegistration(true);
}

void ParticleSystemRenderer::RebuildCachedMeshes()
{
    // Counts the usable meshes, which move down over gaps: with meshes in slots 0 and 2 only, the
    // cache fills slots 0 and 1.
    int packed = 0;
    // All links are dropped before any is added, since a packed slot may differ from the slot the
    // mesh was linked through before.
    for (int j = 0; j < kParticleRendererMeshSlots; ++j)
    {
        m_CachedMeshes[j] = nullptr;
        m_MeshUsers[j].Clear();
    }
    for (int j = 0; j < kParticleRendererMeshSlots; ++j)
    {
        Mesh* mesh = m_Meshes[j].Get();
        if (mesh == nullptr)
            continue;
        // Only meshes with exactly one submesh are used. Here j is never below packed, so the
        // clear cannot wipe a list already filled in this pass.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_MeshIndices[j].clear();
            continue;
        }
        const int i = packed++;
        m_CachedMeshes[i] = mesh;
        dynamic_array<uint16_t>& out = m_MeshIndices[i];
        out.clear();
        const SubMesh& sub = mesh->GetSubMesh(0);
        const uint16_t* indices = mesh->GetSubMeshIndexData(0);
        // Missing index data counts as zero indices. Such a mesh, like one of another topology,
        // still takes a slot but has an empty triangle list.
        const int count = indices != nullptr ? static_cast<int>(sub.indexCount) : 0;
        if (sub.topology == kMeshTopologyTriangles)
            out.assign(indices, indices + count);
        else if (sub.topology == kMeshTopologyTriangleStrip)
        {
            // The triangles are counted first to size the buffer at three indices each, so 4
            // triangles need 12.
            out.resize_uninitialized(size_t(CountStripTriangles(indices, count)) * 3);
            ConvertStripToTriangles(indices, count, out.data());
        }
        // A mesh set in several slots is linked only through the first of them, so the renderer is
        // in its user list once.
        bool linked = false;
        for (int k = 0; k < i; ++k)
            linked = linked || m_CachedMeshes[k] == mesh;
        if (!linked)
            mesh->GetUserList().AddLink(m_MeshUsers[i]);
    }
    // Drops lists left in the unused slots by an earlier build.
    for (int j = packed; j < kParticleRendererMeshSlots; ++j)
        m_MeshIndices[j].clear();
}

void ParticleSystemRenderer::ForgetMesh(const Mesh* mesh)
{
    if (mesh == nullptr)
        return;
    // Goes through all slots, as one mesh may fill several. The references in m_Meshes stay
    // untouched; only the cache forgets the mesh.
    for (int i = 0; i < kParticleRendererMeshSlots; ++i)
    {
        if (m_CachedMeshes[i] != mesh)
            continue;
        m_CachedMeshes[i] = nullptr;
        m_MeshUsers[i].Clear();
        m_MeshIndices[i].clear();
    }
    // Keep the packed order: the usable meshes stay from slot 0 on.
    int to = 0;
    for (int i = 0; i < kParticleRendererMeshSlots; ++i)
    {
        if (m_CachedMeshes[i] == nullptr)
            continue;
        // With A, B and C cached and B forgotten, C moves from slot 2 to slot 1. The target is
        // always empty, because to never passes i.
        if (to != i)
        {
            m_CachedMeshes[to] = m_CachedMeshes[i];
            m_CachedMeshes[i] = nullptr;
            m_MeshIndices[to].swap(m_MeshIndices[i]);
            m_MeshIndices[i].clear();
            // A link belongs to its slot and cannot move with the mesh, so it is taken out and the
            // new slot's link added. An unlinked duplicate stays unlinked, which keeps one link
            // per mesh.
            if (m_MeshUsers[i].IsLinked())
            {
                m_MeshUsers[i].Clear();
                m_CachedMeshes[to]->GetUserList().AddLink(m_MeshUsers[to]);
            }
        }
        ++to;
    }
}

void ParticleSystemRenderer::Render(int, const VertexChannelBindings& channels)
{
    // The particle jobs must be done before their particles are counted and drawn.
    SyncAndUpdateAllParticleSystems();
    Velto::GameObject* go = GetGameObjectPtr();
    ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
    if (system == nullptr || !IsDrawnRenderMode(m_Settings.renderMode))
        return;
    const size_t count = CountDrawnParticles(*system, true);
    // Returns before the property block is applied, so an empty system leaves the device state
    // alone.
    if (count == 0)
        return;
    ApplyPropertyBlock(GetGfxDevice());
    DrawParticleSystem(*system, *this, channels, nullptr, count);
}

void ParticleSystemRenderer::RenderBatched(const void* batch, int count, const VertexChannelBindings& channels)
{
    SyncAndUpdateAllParticleSystems();
    const RenderBatchEntry* entries = static_cast<const RenderBatchEntry*>(batch);
    // A negative count gives an empty list, and the loop does not run.
    std::vector<int64_t> counts(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        Velto::GameObject* go = entries[i].renderer->GetGameObjectPtr();
        ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
        const bool drawn = IsDrawnRenderMode(static_cast<ParticleSystemRenderer*>(entries[i].renderer)->GetSettings().renderMode);
        // -1 marks an entry that cannot be drawn, as distinct from 0 for a system with no
        // particles at the moment.
        counts[size_t(i)] = system != nullptr && drawn ? int64_t(CountDrawnParticles(*system, true)) : -1;
    }
    std::vector<ParticleBatchGroup> groups;
    GroupParticleBatch(counts.data(), count, groups);
    // Each group is a run of neighbouring entries, given by its first index and its length.
    for (const ParticleBatchGroup& g : groups)
        DrawParticleBatch(entries + g.first, g.count, g.particles, channels);
}

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleRendererSettings& s = m_Settings;
    transfer.Transfer(s.renderMode, "m_RenderMode");
    transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.velocityScale, "m_VelocityScale");
    transfer.Transfer(s.lengthScale, "m_LengthScale");
    transfer.Transfer(s.sortingFudge, "m_SortingFudge");
    transfer.Transfer(s.normalDirection, "m_NormalDirection");
    transfer.Transfer(s.sortMode, "m_SortMode");
    // The first mesh is stored under a name without a number, so the four cannot be transferred in
    // a loop over numbered names. PostLoad builds the cache from them.
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}
