// The stored forms of the 3D physics classes read from arbitrary bytes: the
// first byte picks the class (the sphere and mesh colliders and the physics
// manager, the 3D classes the player registers) and the reader (native, swapped, or type-checked against
// the current layout). Reading must fail cleanly or give an object whose
// values are usable: the values of a sphere or mesh collider read from
// damaged bytes go to a live collider, which makes its shape of them, and a
// manager's settings stay in range.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>

namespace
{
using transfer_read::Require;

// A collider of the values read, live on a game object: its shape made,
// resized and scaled, then destroyed with it.
void ExerciseSphere(int kind, const uint8_t* data, size_t size)
{
    SphereCollider* read = NewObject<SphereCollider>();
    read->Reset();
    transfer_read::ReadStoredForm(*read, kind, data, size);
    read->CheckConsistency();
    Velto::GameObject& go = CreateGameObject("Sphere", "Transform", "SphereCollider", nullptr);
    SphereCollider* live = go.QueryComponent<SphereCollider>();
    Require(live != nullptr);
    live->SetRadius(read->GetRadius());
    live->SetCenter(read->GetCenter());
    live->SetIsTrigger(read->GetIsTrigger());
    go.GetTransform().SetLocalScale(Vector3f(2.0f, -0.5f, 1e-3f));
    live->GetBounds();
    DestroyObjectImmediate(&go, true);
    DestroySingleObject(read);
}

void ExerciseMeshCollider(int kind, const uint8_t* data, size_t size)
{
    MeshCollider* read = NewObject<MeshCollider>();
    read->Reset();
    transfer_read::ReadStoredForm(*read, kind, data, size);
    read->CheckConsistency();
    // The mesh the collider names is not there; it cooks a small one.
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint16_t triangles[] = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    mesh->SetVertices(points, 4);
    mesh->SetIndices(triangles, 12, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    Velto::GameObject& go = CreateGameObject("Mesh", "Transform", "MeshCollider", nullptr);
    MeshCollider* live = go.QueryComponent<MeshCollider>();
    Require(live != nullptr);
    live->SetConvex(read->GetConvex());
    live->SetIsTrigger(read->GetIsTrigger());
    live->SetSharedMesh(read->GetSharedMesh());
    live->SetSharedMesh(mesh->GetInstanceID());
    go.GetTransform().SetLocalScale(Vector3f(-3.0f, 1.0f, 0.25f));
    DestroyObjectImmediate(&go, true);
    DestroySingleObject(mesh);
    DestroySingleObject(read);
}

void ExerciseManager(int kind, const uint8_t* data, size_t size)
{
    PhysicsManager* manager = NewObject<PhysicsManager>();
    manager->Reset();
    transfer_read::ReadStoredForm(*manager, kind, data, size);
    manager->CheckConsistency();
    Require(manager->GetSolverIterationCount() >= 1 && manager->GetSolverIterationCount() <= 100);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            manager->GetIgnoreLayerCollision(a, b);
    DestroySingleObject(manager);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1 || GetPhysicsSDK() == nullptr)
        return 0;
    const int kind = data[0] % 3;
    switch ((data[0] / 3) % 3)
    {
        case 0:
            ExerciseSphere(kind, data + 1, size - 1);
            break;
        case 1:
            ExerciseMeshCollider(kind, data + 1, size - 1);
            break;
        default:
            ExerciseManager(kind, data + 1, size - 1);
            break;
    }
    return 0;
}
