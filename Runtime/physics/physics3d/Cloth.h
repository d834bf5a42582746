#pragma once
// Cloth: simulates the mesh of the SkinnedMeshRenderer on its game object as
// a platform cloth. Every welded vertex is a particle; the skinned pose of
// each frame limits how far each particle may move (max distance) and how
// deep it may sink (collision-sphere distance); sphere and capsule colliders
// push it. The player registers no cloth class; programs that register one
// reach it through IPhysics::UpdateClothSkinning.
#include "Platform/physx/PhysX.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>
#include <vector>

class SphereCollider;
class CapsuleCollider;
class SkinnedMeshRenderer;

struct ClothSphereColliderPair
{
    PPtr<SphereCollider> first;
    PPtr<SphereCollider> second;
};

// Per particle: how far it may leave its skinned position, and how far
// behind the skinned surface its separation sphere sits.
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
};

class Cloth : public Velto::Component
{
    VELTO_OBJECT_CLASS(Cloth, Velto::Component, kClassCloth, "Cloth", false)
public:
    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;
    void OnBeforeDestroy() override;

    void Initialize();
    void ReleaseCloth();
    void ApplyParameters();
    void UpdateSkinning(const Vector3f* positions, const Vector3f* normals, size_t stride);
    void ReadBack();

    // Out-of-range values log an error and are replaced (see Cloth.cpp).
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value);
    void SetInertiaScale(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(uint32_t value);
    void SetSleepThreshold(float value);
    void SetSimulationWeight(float value) { m_SimulationWeight = value; }
    void RequestReset() { m_ResetRequested = true; }

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    uint32_t GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    std::vector<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    std::vector<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    std::vector<PPtr<CapsuleCollider>>& GetCapsuleColliders() { return m_CapsuleColliders; }
    // Welded particles and 16-bit triangles after degenerate ones are gone.
    const std::vector<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const std::vector<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const std::vector<uint16_t>& GetTriangles() const { return m_Triangles; }
    physx::PxCloth* GetPlatformCloth() const { return m_Cloth; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    Vector3f GetBoundsCenter() const { return m_BoundsCenter; }
    Vector3f GetBoundsExtents() const { return m_BoundsExtents; }
    // The renderer-frame spheres last given to the platform cloth.
    const std::vector<physx::PxClothCollisionSphere>& GetCollisionSpheres() const { return m_Spheres; }

    // One normal per particle: the area-weighted sum of its faces,
    // normalised; (0, 0, 0) when shorter than 1e-5.
    static void ComputeNormals(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& triangles,
                               std::vector<Vector3f>& normals);
    // Drops triangles with two equal corners (the last triangle moves in).
    static void RemoveDegenerateTriangles(std::vector<uint16_t>& triangles);

private:
    SkinnedMeshRenderer* FindRenderer() const;
    void SetupColliders();
    void UpdateColliders();
    void RefreshBounds();
    void SetMotionConstraints(const Vector3f* positions, size_t stride, float scale);
    void SetSeparationConstraints(const Vector3f* positions, const Vector3f* normals, size_t stride, float scale);

    float m_BendingStiffness = 1;
    float m_StretchingStiffness = 1;
    bool m_UseTethers = false;
    bool m_UseGravity = true;
    float m_Damping = 0;
    float m_InertiaScale = 1;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0;
    bool m_UseContinuousCollision = false;
    bool m_UseVirtualParticles = false;
    uint32_t m_SolverFrequency = 300;
    float m_SleepThreshold = 0.1f;
    float m_SimulationWeight = 1;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    std::vector<ClothSphereColliderPair> m_SphereColliders;
    std::vector<PPtr<CapsuleCollider>> m_CapsuleColliders;
    int32_t m_MeshID = 0;
    size_t m_RenderVertexCount = 0;
    std::vector<Vector3f> m_ParticlePositions;
    std::vector<uint16_t> m_Triangles;
    std::vector<uint16_t> m_RenderRemap;
    std::vector<Vector3f> m_ParticleNormals;
    physx::PxCloth* m_Cloth = nullptr;
    // By instance ID: either component may be destroyed first.
    PPtr<SkinnedMeshRenderer> m_Renderer;
    Vector3f m_BoundsCenter, m_BoundsExtents;
    Vector3f m_RendererPosition;
    // The last skinned buffers the renderer gave.
    Vector3f* m_SkinPositions = nullptr;
    Vector3f* m_SkinNormals = nullptr;
    size_t m_SkinStride = 0;
    bool m_HasFixedParticles = false;
    bool m_ResetRequested = false;
    size_t m_ParticleCount = 0;
    // The constraint centres last given (for the read-back blend).
    std::vector<Vector3f> m_MotionCentres;
    // Unique sphere colliders and the capsule colliders at set-up, then
    // capsules as sphere index pairs; a collider destroyed since gives
    // spheres of radius 0, so the indices hold.
    std::vector<PPtr<SphereCollider>> m_UniqueSpheres;
    std::vector<PPtr<CapsuleCollider>> m_SetupCapsules;
    std::vector<std::pair<uint32_t, uint32_t>> m_Capsules;
    std::vector<physx::PxClothCollisionSphere> m_Spheres;
};
