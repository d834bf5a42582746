// A damaged mesh cooked for a mesh collider: the stored mesh is read from
// the bytes (the first byte picks the reader, a hull or a triangle mesh, and
// whether the collider's scale is baked in), its collision data is taken and
// cooked, and the cooked bytes made into the platform's mesh, which takes a
// ray. Whatever the mesh holds, cooking must refuse it or make a sound mesh:
// no crash, no index outside the vertices, no unbounded allocation.
#include "Platform/physx/PhysX.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <vector>

namespace
{
using transfer_read::Require;

void Release(void* made, bool convex)
{
    if (made == nullptr)
        return;
    if (convex)
        static_cast<physx::PxConvexMesh*>(made)->release();
    else
        static_cast<physx::PxTriangleMesh*>(made)->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1 || GetPhysicsSDK() == nullptr)
        return 0;
    const int kind = data[0] % 3;
    const bool convex = (data[0] / 3) % 2 != 0;
    const int flags = (data[0] / 6) % 2 != 0 ? 5 : 0; // scaled and flipped
    Mesh* mesh = NewObject<Mesh>();
    transfer_read::ReadStoredForm(*mesh, kind, data + 1, size - 1);
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices, remap;
    if (ExtractCollisionData(*mesh, vertices, indices, remap))
    {
        Require(indices.size() % 3 == 0 || !convex);
        for (uint16_t i : indices)
            Require(i < vertices.size());
    }
    Matrix4x4f matrix;
    matrix.MakeScale(Vector3f(-2.0f, 0.5f, 3.0f));
    MemoryStream cooked(nullptr, 0);
    if (CookCollisionMesh(*mesh, convex, matrix, flags, cooked))
    {
        void* made = CreateMeshFromStream(convex, cooked.GetBuffer(), int32_t(cooked.GetLength()));
        Release(made, convex);
    }
    // The path a collider takes: cooked and made in one go.
    Release(CreateMeshFromMesh(*mesh, convex, matrix, flags), convex);
    DestroySingleObject(mesh);
    return 0;
}
