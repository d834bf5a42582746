#pragma once
// Where a new particle starts and which way it leaves: thirteen shapes
// sampled from the module's own generator (so a fixed seed repeats its
// shapes), the bounds the emission can reach, and the vertex and area tables
// of a mesh shape. Inline in its system.
#include <cstdint>

#include "core/math/Matrix4x4.h"
#include "core/math/Random.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/particles/internal/ParticleModule.h"

enum ShapeType : int32_t
{
    kShapeSphereVolume = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphereVolume = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBoxVolume = 5,
    kShapeMesh = 6,
    kShapeConeBaseRim = 7,
    kShapeConeFrustumVolume = 8,
    kShapeConeFrustumSurface = 9,
    kShapeCircleArea = 10,
    kShapeCircleRim = 11,
    kShapeLineSegment = 12,
    kShapeTypeCount = 13,
};

enum ShapePlacementMode : int32_t
{
    kPlacementVertex = 0,
    kPlacementEdge = 1,
    kPlacementTriangle = 2,
};

struct MeshEmissionVertex
{
    Vector3f position;
    Vector3f normal;
    uint32_t color;
};
static_assert(sizeof(MeshEmissionVertex) == 28, "an emission vertex is 28 bytes");

struct MeshEmissionTriangle
{
    float area;
    uint16_t index[3];
};
static_assert(sizeof(MeshEmissionTriangle) == 12, "an emission triangle is 12 bytes");

class ShapeModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ShapeModule)
public:
    ShapeModule();
    ~ShapeModule() override;

    int32_t type = kShapeConeBase;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    float arc = 360.0f;
    int32_t placementMode = kPlacementVertex;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;
    RandomState random;

    // Moves each particle [first, count) by a sampled point and turns its
    // velocity (whose length is kept) to the sampled direction.
    void PlaceParticles(const ParticleSystemRunState& state, ParticleArrays& particles,
                        const Matrix4x4f& emitterMatrix, size_t first);
    void ComputeEmissionBounds(const Vector3f& scale, float nearDistance, float farDistance, Vector3f& min,
                               Vector3f& max) const;
    void CheckConsistency();
    void AttachToSystem(Object& owner, const ParticleSystemMainSettings& settings);
    void BuildMeshTables();
    void OnMeshDeleted() { m_MeshPointer = nullptr; }
    void DetachFromMesh();
    void Reseed(const ParticleSystemMainSettings& settings);

    Mesh* GetMesh() const { return m_MeshPointer; }
    const dynamic_array<MeshEmissionVertex>& GetVertexTable() const { return m_Vertices; }
    const dynamic_array<MeshEmissionTriangle>& GetTriangleTable() const { return m_Triangles; }
    float GetTotalArea() const { return m_TotalArea; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // The first layout had no such flag: its cones scattered directions.
        if constexpr (TransferFunction::IsReading())
            if (transfer.IsStoredVersion(1) && type == kShapeConeBase)
                randomDirection = true;
    }

private:
    // Moves particle i by the local point p and turns it to direction d.
    void ApplySample(const ParticleSystemRunState& state, ParticleArrays& particles, const Matrix4x4f& emitter,
                     size_t i, Vector3f p, Vector3f d, bool scatter);
    void SampleMesh(const ParticleSystemRunState& state, ParticleArrays& particles, const Matrix4x4f& emitterMatrix,
                    size_t first);

    Mesh* m_MeshPointer = nullptr;
    dynamic_array<MeshEmissionVertex> m_Vertices;
    dynamic_array<MeshEmissionTriangle> m_Triangles;
    float m_TotalArea = 0.0f;
    DependentLink m_MeshUser;
};
