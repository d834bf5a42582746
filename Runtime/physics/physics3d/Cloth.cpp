/*
 * Simulates a skinned mesh as PhysX cloth and writes the result back into the renderer's vertices.
 * Initialize builds particles, fabric and colliders from the mesh; UpdateSkinning then feeds the
 * skinned pose in as constraints and remembers the buffers, and ReadBack overwrites those buffers
 * with the simulated particles. Particles are fewer than or equal to render vertices, and
 * m_RenderRemap leads from a vertex to its particle. Particle positions and collision spheres are
 * in the renderer's frame without scale. The parameter setters store their value first, so they
 * work before a cloth exists, and ApplyParameters replays them on a new one.
 */
#include "Runtime/physics/physics3d/Cloth.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// The largest finite float, used as a distance that sets no limit; comparisons with < kUnlimited
// tell limited particles from free ones.
constexpr float kUnlimited = 3.4028235e38f;
const char* const kAtLeast0 = "value must be greater than or equal to 0";
const char* const kAtMost1 = "value must be smaller than or equal to 1";

// Logs and clamps a value that must lie in [0, 1].
float UnitRange(float value, InstanceID id)
{
    VELTO_FAIL_IF_MODE_V(value < 0, kAtLeast0, kLogModeError, id, 0);
    VELTO_FAIL_IF_MODE_V(value > 1, kAtMost1, kLogModeError, id, 1);
    return value;
}

// Has no upper bound: -0.5 is logged and becomes 0, while 20 passes unchanged.
float NotNegative(float value, InstanceID id)
{
    VELTO_FAIL_IF_MODE_V(value < 0, kAtLeast0, kLogModeError, id, 0);
    return value;
}

PxVec3 Px(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

PxQuat Px(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

Vector3f FromPx(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The stride is in bytes, so positions and normals can be read from interleaved vertices. The
// caller must keep i within the buffer.
const Vector3f& At(const Vector3f* base, size_t stride, size_t i)
{
    return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(base) + i * stride);
}

Vector3f& At(Vector3f* base, size_t stride, size_t i)
{
    return *reinterpret_cast<Vector3f*>(reinterpret_cast<uint8_t*>(base) + i * stride);
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Cloth)

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}

Cloth::~Cloth() = default;

// The cloth goes before the base class runs, because ReleaseCloth may have to look up the renderer
// through the game object.
void Cloth::OnBeforeDestroy()
{
    ReleaseCloth();
    Super::OnBeforeDestroy();
}

// --- Parameters ------------------------------------------------------------------

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = UnitRange(value, GetInstanceID());
    if (m_Cloth == nullptr)
        return;
    // The configuration is read, changed and written back so that its other fields keep their
    // values.
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

// A value of 0 or less is replaced by 0, as the message leaves the
// replacement open.
void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0)
    {
        ErrorStringObject("value must be greater than 0", GetInstanceID());
        value = 0;
    }
    else if (value > 1)
    {
        ErrorStringObject(kAtMost1, GetInstanceID());
        value = 1;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // Stretching covers two fabric phases; bending has its own setter, and the remaining phase
    // type is left alone.
    for (PxClothFabricPhaseType::Enum type : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(type);
        config.stiffness = value;
        m_Cloth->setStretchConfig(type, config);
    }
}

// Tethers hold particles to fixed ones, so their stiffness is 1 only if Initialize found at least
// one fixed particle. The wish is stored regardless and takes effect when a later set-up has one.
void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(PxClothTetherConfig(value && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The PhysX flag disables gravity, hence the negation.
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = UnitRange(value, GetInstanceID());
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = UnitRange(value, GetInstanceID());
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = NotNegative(value, GetInstanceID());
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, value);
}

// One virtual particle per triangle, at its centre.
void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    if (!value)
    {
        m_Cloth->setVirtualParticles(0, nullptr, 0, nullptr);
        return;
    }
    const size_t triangles = m_Triangles.size() / 3;
    // Four numbers per virtual particle: three particle indices and an index into the weight
    // table. Two triangles give eight numbers.
    std::vector<PxU32> indices(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        indices[t * 4 + 0] = m_Triangles[t * 3 + 0];
        indices[t * 4 + 1] = m_Triangles[t * 3 + 1];
        indices[t * 4 + 2] = m_Triangles[t * 3 + 2];
        // The table passed below has one entry, a third for each corner, so each virtual particle
        // uses weight 0.
        indices[t * 4 + 3] = 0;
    }
    const PxVec3 third(1.0f / 3, 1.0f / 3, 1.0f / 3);
    m_Cloth->setVirtualParticles(static_cast<PxU32>(triangles), indices.data(), 1, &third);
}

// The value is unsigned, so 0 is the only one to refuse.
void Cloth::SetSolverFrequency(uint32_t value)
{
    if (value == 0)
    {
        ErrorStringObject("value must be greater than or equal to 1", GetInstanceID());
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(static_cast<float>(value));
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = NotNegative(value, GetInstanceID());
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Goes through the setters rather than PhysX directly, so stored values are range-checked again
// and any correction is kept. Needs m_Triangles and m_HasFixedParticles of the current mesh, which
// the virtual particles and tethers read.
void Cloth::ApplyParameters()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// --- Mesh helpers ------------------------------------------------------------------

void Cloth::ComputeNormals(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& triangles,
                           std::vector<Vector3f>& normals)
{
    normals.assign(positions.size(), Vector3f(0, 0, 0));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        // Left unnormalised on purpose of the sum: the length is twice the triangle's area, so
        // large triangles weigh more in a shared vertex's normal.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (Vector3f& n : normals)
    {
        const float length = Magnitude(n);
        // A particle in no triangle, or whose faces cancel out, gets a zero normal instead of a
        // division by almost nothing.
        n = length < 1e-5f ? Vector3f(0, 0, 0) : n / length;
    }
}

// Drops triangles that use an index twice by moving the last triangle into their place, so the
// order is not kept. For {0,1,2, 3,3,4, 5,6,7} the second is overwritten by 5,6,7 and the count
// falls from 9 to 6. Indices beyond a multiple of three are cut off.
void Cloth::RemoveDegenerateTriangles(std::vector<uint16_t>& triangles)
{
    size_t count = triangles.size() - triangles.size() % 3;
    for (size_t t = 0; t < count;)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a != b && b != c && a != c)
        {
            t += 3;
            continue;
        }
        std::copy(triangles.begin() + (count - 3), triangles.begin() + count, triangles.begin() + t);
        // t stays where it is, because the triangle just moved in has not been tested yet.
        count -= 3;
    }
    triangles.resize(count);
}

SkinnedMeshRenderer* Cloth::FindRenderer() const
{
    Velto::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<SkinnedMeshRenderer*>(go->FindComponentDerivedFrom(kClassSkinnedMeshRenderer))
                         : nullptr;
}

// Needs a live cloth. The factor 1 asks for bounds without enlargement; a minimum of -1 and a
// maximum of 3 on an axis become centre 1 and extent 2.
void Cloth::RefreshBounds()
{
    const PxBounds3 b = m_Cloth->getWorldBounds(1.0f);
    m_BoundsCenter = (FromPx(b.minimum) + FromPx(b.maximum)) * 0.5f;
    m_BoundsExtents = (FromPx(b.maximum) - FromPx(b.minimum)) * 0.5f;
}

// --- Set-up ------------------------------------------------------------------------

void Cloth::ReleaseCloth()
{
    if (m_Cloth != nullptr)
    {
        // Fetched while the cloth still exists, and released after it because the cloth refers to
        // the fabric.
        PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        if (fabric != nullptr)
            fabric->release();
        m_Cloth = nullptr;
    }
    SkinnedMeshRenderer* renderer = m_Renderer.Get();
    if (renderer == nullptr)
        renderer = FindRenderer();
    // The renderer is only detached if it still points here, so another cloth that took it over is
    // not disturbed.
    if (renderer != nullptr && renderer->GetCloth() == this)
        renderer->SetCloth(nullptr);
    m_Renderer = PPtr<SkinnedMeshRenderer>();
    m_ParticleCount = 0;
}

// Builds the cloth anew from the renderer's mesh. Each early return leaves m_Cloth null and the
// particle count 0, which makes UpdateSkinning and ReadBack do nothing. The renderer is linked
// before the mesh is examined, so the link can exist without a simulated cloth.
void Cloth::Initialize()
{
    ReleaseCloth();
    SkinnedMeshRenderer* renderer = FindRenderer();
    VELTO_FAIL_IF_MODE(renderer == nullptr, "Cannot initialize Cloth: Missing SkinnedMeshRenderer component",
                       kLogModeError, GetInstanceID());
    m_Renderer = renderer;
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform& transform = renderer->GetTransform();
    m_RendererPosition = transform.GetPosition();
    // Coefficients belong to the mesh they were made for.
    if (m_MeshID != 0 && Object::IDToPointer(m_MeshID) != nullptr &&
        (mesh->GetInstanceID() != m_MeshID ||
         (m_RenderVertexCount != 0 && mesh->GetVertexCount() != m_RenderVertexCount)))
        m_Coefficients.clear();
    m_MeshID = mesh->GetInstanceID();
    VELTO_FAIL_IF_MODE(!ExtractCollisionData(*mesh, m_ParticlePositions, m_Triangles, m_RenderRemap),
                       "Cannot initialize Cloth: Unable to extract collision mesh", kLogModeError, GetInstanceID());
    m_RenderVertexCount = m_RenderRemap.size();
    RemoveDegenerateTriangles(m_Triangles);
    ComputeNormals(m_ParticlePositions, m_Triangles, m_ParticleNormals);
    const size_t count = m_ParticlePositions.size();
    // Existing coefficients are kept by index; if the particle count differs, the list is cut or
    // filled with default entries.
    m_Coefficients.resize(count);
    m_HasFixedParticles = false;
    std::vector<PxClothParticle> particles(count);
    bool anyFree = false;
    for (size_t i = 0; i < count; ++i)
    {
        const bool free = m_Coefficients[i].maxDistance > 0;
        // An inverse weight of 0 means infinite mass: a particle whose maximum distance is 0 or
        // less is not moved by the solver.
        particles[i] = PxClothParticle(Px(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        anyFree = anyFree || free;
        m_HasFixedParticles = m_HasFixedParticles || !free;
    }
    // Besides skipping a pointless simulation, this rules out an empty particle list before
    // particles[0] is addressed below.
    VELTO_FAIL_IF_MODE(!anyFree, "All cloth particles are fixed so the Cloth component is not initialized",
                       kLogModeMessage, 0);
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetOrCreateClothScene();
    PxClothMeshDesc desc;
    desc.points = {static_cast<PxU32>(count), sizeof(PxClothParticle), particles.data()};
    // Positions and inverse weights are read from the same array, which is why both use the
    // particle size as stride.
    desc.invMasses = {static_cast<PxU32>(count), sizeof(PxClothParticle), &particles[0].invWeight};
    desc.triangles = {static_cast<PxU32>(m_Triangles.size() / 3), 3 * sizeof(uint16_t), m_Triangles.data()};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    const PxVec3 gravity = scene != nullptr ? scene->getGravity() : PxVec3(0, -9.81f, 0);
    // The particles are in the renderer's frame, so gravity is turned into it by the inverse
    // rotation. The fabric cooker uses this direction to tell vertical from horizontal threads.
    const Vector3f down = RotateVectorByQuat(Conjugate(transform.GetRotation()), FromPx(gravity));
    PxClothFabric* fabric = sdk != nullptr ? PxClothFabricCreate(*sdk, desc, Px(down), true) : nullptr;
    VELTO_FAIL_IF_MODE(fabric == nullptr, "Cannot initialize Cloth: Could not create PhysX PxClothFabric",
                       kLogModeError, GetInstanceID());
    m_Cloth = sdk->createCloth(PxTransform(), *fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
    {
        // No cloth holds the fabric at this point, so it has to be released here.
        fabric->release();
        return;
    }
    m_ParticleCount = count;
    // Must follow the creation of the cloth, as it hands spheres and capsules to m_Cloth.
    SetupColliders();
    m_Cloth->userData = this;
    if (scene != nullptr)
        scene->addActor(*m_Cloth);
    // Buffers from an earlier set-up may not fit the new remap; ReadBack waits until
    // UpdateSkinning supplies new ones.
    m_SkinPositions = m_SkinNormals = nullptr;
    m_SkinStride = 0;
    RefreshBounds();
    ApplyParameters();
}

// Sphere pairs of two different colliders are capsules between them.
void Cloth::SetupColliders()
{
    m_UniqueSpheres.clear();
    m_SetupCapsules.clear();
    m_Capsules.clear();
    // A sphere collider shared by several pairs gets one slot, found by instance ID.
    auto indexOf = [&](SphereCollider* s) -> uint32_t {
        for (size_t i = 0; i < m_UniqueSpheres.size(); ++i)
            if (m_UniqueSpheres[i].GetInstanceID() == s->GetInstanceID())
                return static_cast<uint32_t>(i);
        m_UniqueSpheres.emplace_back(s);
        return static_cast<uint32_t>(m_UniqueSpheres.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        SphereCollider* first = pair.first;
        SphereCollider* second = pair.second;
        const uint32_t a = first != nullptr ? indexOf(first) : 0;
        const uint32_t b = second != nullptr ? indexOf(second) : 0;
        // A pair with one collider, or the same one twice, adds just a sphere. This also keeps the
        // placeholder index 0 of a missing collider from being used.
        if (first != nullptr && second != nullptr && first != second)
            m_Capsules.emplace_back(a, b);
    }
    uint32_t next = static_cast<uint32_t>(m_UniqueSpheres.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
        if (capsule.Get() != nullptr)
        {
            m_SetupCapsules.push_back(capsule);
            m_Capsules.emplace_back(next, next + 1);
            next += 2;
        }
    UpdateColliders();
    // The spheres go in before the capsules, which refer to them by index.
    m_Cloth->setCollisionSpheres(m_Spheres.data(), static_cast<PxU32>(m_Spheres.size()));
    for (const auto& [a, b] : m_Capsules)
        m_Cloth->addCollisionCapsule(a, b);
}

// Spheres in the renderer's frame (its world-to-local matrix without scale).
void Cloth::UpdateColliders()
{
    m_Spheres.clear();
    SkinnedMeshRenderer* renderer = m_Renderer.Get();
    if (renderer == nullptr)
        return;
    const Matrix4x4f toLocal = renderer->GetTransform().GetWorldToLocalMatrixNoScale();
    for (const PPtr<SphereCollider>& pointer : m_UniqueSpheres)
    {
        const SphereCollider* sphere = pointer.Get();
        if (sphere == nullptr)
            m_Spheres.emplace_back(PxVec3(), 0.0f);
        else
            m_Spheres.emplace_back(Px(toLocal.MultiplyPoint3(sphere->GetWorldCenter())), sphere->GetScaledRadius());
    }
    for (const PPtr<CapsuleCollider>& pointer : m_SetupCapsules)
    {
        const CapsuleCollider* capsule = pointer.Get();
        if (capsule == nullptr)
        {
            m_Spheres.emplace_back(PxVec3(), 0.0f);
            m_Spheres.emplace_back(PxVec3(), 0.0f);
            continue;
        }
        const float r = capsule->GetScaledRadius(), half = capsule->GetScaledCylinderLength() * 0.5f;
        // The collider's rotation already maps x to the capsule's direction, so half the cylinder
        // length along x gives the offset of the cap centres.
        const Vector3f axis = RotateVectorByQuat(capsule->GetWorldRotation(), Vector3f(half, 0, 0));
        const Vector3f centre = capsule->GetWorldCenter();
        m_Spheres.emplace_back(Px(toLocal.MultiplyPoint3(centre + axis)), r);
        m_Spheres.emplace_back(Px(toLocal.MultiplyPoint3(centre - axis)), r);
    }
}

// --- Per frame ---------------------------------------------------------------------

void Cloth::SetMotionConstraints(const Vector3f* positions, size_t stride, float scale)
{
    std::vector<PxClothParticleMotionConstraint> constraints(m_ParticleCount);
    for (PxClothParticleMotionConstraint& c : constraints)
        c.radius = kUnlimited;
    bool constrained = false;
    for (size_t v = 0; v < m_RenderRemap.size(); ++v)
    {
        const uint16_t p = m_RenderRemap[v];
        if (p >= m_ParticleCount)
            continue;
        constraints[p].pos = Px(At(positions, stride, v));
        // Several vertices can share a particle. The radius is taken afresh from the coefficient
        // each time, so the scale is applied once and not once per vertex.
        constraints[p].radius = m_Coefficients[p].maxDistance;
        if (constraints[p].radius < kUnlimited)
        {
            constraints[p].radius *= scale;
            constrained = true;
        }
    }
    m_MotionCentres.resize(m_ParticleCount);
    for (size_t p = 0; p < m_ParticleCount; ++p)
        m_MotionCentres[p] = FromPx(constraints[p].pos);
    if (constrained || m_SimulationWeight != 1)
    {
        // With every radius unlimited the constraints only carry the centres
        // the read-back blends towards.
        m_Cloth->setMotionConstraints(constraints.data());
    }
    else if (m_Cloth->getNbMotionConstraints() > 0)
        m_Cloth->setMotionConstraints(nullptr);
}

// Places a sphere behind each skinned vertex, against its normal, that the particle must stay out
// of. With g = 5, a maximum distance of 1 and a sphere distance of 0.5, e is 2 and d is 2.5: at
// scale 1 the surface lies 0.5 behind the vertex. Needs a live renderer and mesh.
void Cloth::SetSeparationConstraints(const Vector3f* positions, const Vector3f* normals, size_t stride, float scale)
{
    const Mesh* mesh = m_Renderer.Get()->GetMesh();
    const float g = Magnitude(mesh->GetLocalAABB().m_Extent);
    std::vector<PxClothParticleSeparationConstraint> constraints(m_ParticleCount);
    bool constrained = false;
    for (size_t v = 0; v < m_RenderRemap.size(); ++v)
    {
        const uint16_t p = m_RenderRemap[v];
        if (p >= m_ParticleCount)
            continue;
        const ClothConstrainCoefficients& k = m_Coefficients[p];
        // The mesh extent caps the radius, so an unlimited maximum distance does not produce an
        // infinite sphere.
        const float e = std::min(g, 2 * k.maxDistance);
        const float d = k.collisionSphereDistance + e;
        float radius = e;
        if (d < kUnlimited)
        {
            radius *= scale;
            constrained = true;
        }
        constraints[p].pos = Px(At(positions, stride, v) - At(normals, stride, v) * d);
        constraints[p].radius = radius;
    }
    if (constrained)
        m_Cloth->setSeparationConstraints(constraints.data());
    else if (m_Cloth->getNbSeparationConstraints() > 0)
        m_Cloth->setSeparationConstraints(nullptr);
}

// The skinned buffers are the renderer's; the read-back writes the simulated
// vertices into them.
void Cloth::UpdateSkinning(const Vector3f* positions, const Vector3f* normals, size_t stride)
{
    SkinnedMeshRenderer* renderer = m_Renderer.Get();
    if (renderer == nullptr)
        renderer = FindRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh != nullptr && (mesh->GetInstanceID() != m_MeshID ||
                            (m_RenderVertexCount != 0 && mesh->GetVertexCount() != m_RenderVertexCount)))
        Initialize();
    // Read again, since Initialize may have replaced or cleared the link.
    renderer = m_Renderer.Get();
    if (m_Cloth == nullptr || positions == nullptr || renderer == nullptr)
        return;
    Transform& transform = renderer->GetTransform();
    const PxTransform target(Px(transform.GetPosition()), Px(transform.GetRotation()));
    m_Cloth->setTargetPose(target);
    // While the world is not playing, this runs on each update and the cloth simply follows the
    // skinned pose.
    if (m_ResetRequested || !IsWorldPlaying())
    {
        m_ResetRequested = false;
        PxClothParticleData* data = m_Cloth->lockParticleData(PxClothParticleDataFlag::eWRITE);
        if (data != nullptr)
        {
            // Copied so that the inverse weights survive; only the positions are replaced.
            std::vector<PxClothParticle> particles(data->particles, data->particles + m_ParticleCount);
            for (size_t v = 0; v < m_RenderRemap.size(); ++v)
                if (m_RenderRemap[v] < m_ParticleCount)
                    particles[m_RenderRemap[v]].pos = Px(At(positions, stride, v));
            data->unlock();
            // Current and previous positions are the same, so the particles start without
            // velocity.
            m_Cloth->setParticles(particles.data(), particles.data());
        }
        // Moves the cloth to the target at once and drops the interpolation, so the jump does not
        // act on the particles as motion.
        m_Cloth->setGlobalPose(target);
        m_Cloth->clearInterpolation();
    }
    const Vector3f s = transform.GetLossyScale();
    // Constraint radii are single numbers, so the three scales are averaged: (1, 2, 3) gives 2,
    // and a distance of 0.5 becomes 1.
    const float scale = (s.x + s.y + s.z) / 3;
    SetMotionConstraints(positions, stride, scale);
    if (normals != nullptr)
        SetSeparationConstraints(positions, normals, stride, scale);
    // ReadBack writes through these pointers later, so the buffers must stay valid and writable
    // until then.
    m_SkinPositions = const_cast<Vector3f*>(positions);
    m_SkinNormals = const_cast<Vector3f*>(normals);
    m_SkinStride = stride;
    UpdateColliders();
    if (!m_Spheres.empty())
        m_Cloth->setCollisionSpheres(m_Spheres.data(), static_cast<PxU32>(m_Spheres.size()));
}

// Copies the particles into the buffers remembered by the last UpdateSkinning, and does nothing if
// there are none.
void Cloth::ReadBack()
{
    // The buffers are the renderer's skinned vertices: gone with it.
    if (m_Renderer.Get() == nullptr)
        m_SkinPositions = m_SkinNormals = nullptr;
    if (m_SkinPositions == nullptr || m_Cloth == nullptr)
        return;
    PxClothParticleData* data = m_Cloth->lockParticleData(PxClothParticleDataFlag::eREAD);
    if (data == nullptr)
        return;
    // Asked of the platform cloth: a cloth made again since has none.
    const bool blend = m_SimulationWeight != 1 && m_Cloth->getNbMotionConstraints() > 0 &&
                       m_MotionCentres.size() == m_ParticleCount;
    const float w = m_SimulationWeight;
    for (size_t p = 0; p < m_ParticleCount; ++p)
    {
        const Vector3f simulated = FromPx(data->particles[p].pos);
        // Weight 1 is pure simulation and 0 pure skinning: at 0.25, a simulated 4 and a centre of
        // 0 give 1.
        m_ParticlePositions[p] = blend ? simulated * w + m_MotionCentres[p] * (1 - w) : simulated;
    }
    // Vertices that share a particle get the same position, which keeps seams closed.
    for (size_t v = 0; v < m_RenderRemap.size(); ++v)
        if (m_RenderRemap[v] < m_ParticleCount)
            At(m_SkinPositions, m_SkinStride, v) = m_ParticlePositions[m_RenderRemap[v]];
    if (m_SkinNormals != nullptr)
    {
        // Uses the blended positions, so the normals match the surface that is drawn.
        ComputeNormals(m_ParticlePositions, m_Triangles, m_ParticleNormals);
        for (size_t v = 0; v < m_RenderRemap.size(); ++v)
            if (m_RenderRemap[v] < m_ParticleCount)
                At(m_SkinNormals, m_SkinStride, v) = m_ParticleNormals[m_RenderRemap[v]];
    }
    data->unlock();
    RefreshBounds();
}
