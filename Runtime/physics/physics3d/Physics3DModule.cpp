/*
 * Ties the 3D physics code to the engine's start-up tables and player loop. The manager's class
 * row creates and tears down the platform, while the module row creates one stateless IPhysics
 * object and publishes it through Service<IPhysics> for the rest of the engine. Four loop hooks
 * drive the manager: it steps at the fixed rate, and interpolation and cloth have stages of their
 * own. Hooks and forwarders look the manager or SDK up on each call, so they do nothing or return
 * a neutral value while it is absent.
 */
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/physics/CollisionRecord.h"
#include "Runtime/physics/physics3d/Cloth.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
void CleanupPhysicsClass()
{
    // The shared meshes go first, while the platform that CleanupPhysics releases still exists.
    DropAllSharedCollisionMeshes();
    PhysicsManager::CleanupPhysics();
}

// Only the manager's row carries a clean-up, so the teardown of the platform runs once for all the
// classes listed here.
const ClassRegistrationRow kPhysics3DClassRows[] = {
    {kClassPhysicsManager, &PhysicsManager::RegisterClass, &PhysicsManager::InitializePhysics, nullptr,
     &CleanupPhysicsClass},
    {kClassCollider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr},
    {kClassMeshCollider, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass, nullptr, nullptr},
    {kClassSphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr},
};

// The module interface: no state of its own, each operation forwards to the
// manager, a collider, a body, cooking, a cloth or the platform.
class PhysicsModule final : public IPhysics
{
public:
    PhysicsModule() = default;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // Placed, then turned (an off-unit rotation is refused there), then moving.
    void SetRigidbodyState(Object& object, const RigidbodyState& state) override
    {
        // The cast is unchecked: object must be a Rigidbody.
        Rigidbody& body = static_cast<Rigidbody&>(object);
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidbodyState(const Object& object, RigidbodyState& out) override
    {
        const Rigidbody& body = static_cast<const Rigidbody&>(object);
        out.position = body.GetPosition();
        out.rotation = body.GetRotation();
        out.velocity = body.GetVelocity();
        out.angularVelocity = body.GetAngularVelocity();
    }
    Vector3f GetRigidbodyVelocity(const Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() override
    {
        // Without a manager gravity reads as zero, not as the default of -9.81.
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
    }
    void SetCapsuleHeight(Object& collider, float height) override
    {
        // An object that is not a capsule collider is left unchanged.
        if (CapsuleCollider* capsule = dynamic_instanceid_cast<CapsuleCollider>(&collider))
            capsule->SetHeight(height);
    }
    ScriptingObjectPtr ConvertCollisionToScripting(const CollisionRecord* record) override
    {
        return CollisionRecordToManaged(record);
    }
    int32_t GetColliderMaterialInstanceID(const Collider& collider) override { return collider.GetMaterial(); }
    int32_t GetMeshColliderMeshInstanceID(const MeshCollider& collider) override { return collider.GetSharedMesh(); }
    void* CreateMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags) override
    {
        // The leading :: picks the free function; without it the method would call itself without
        // end.
        return ::CreateMeshFromMesh(mesh, convex, matrix, flags);
    }
    void CookMesh(const Mesh& mesh, bool convex, int cookingOptions, dynamic_array<uint8_t>& out) override
    {
        ::CookMesh(mesh, convex, cookingOptions, out);
    }
    void UpdateClothSkinning(Object& object, const Vector3f* positions, const Vector3f* normals, size_t stride,
                             bool finish) override
    {
        Cloth* cloth = dynamic_instanceid_cast<Cloth>(&object);
        if (cloth == nullptr)
            return;
        // Each call hands over the skinned vertices, but the simulated ones are read back only on
        // the call that finishes.
        cloth->UpdateSkinning(positions, normals, stride);
        if (finish)
            cloth->ReadBack();
    }
    void ReleaseObject(physx::PxBase* object) override
    {
        if (object != nullptr)
            object->release();
    }
    physx::PxHeightField* CreateHeightFieldFromStream(physx::PxInputStream& stream) override
    {
        physx::PxPhysics* sdk = GetPhysicsSDK();
        return sdk != nullptr ? sdk->createHeightField(stream) : nullptr;
    }
    void ReleaseTriangleMesh(physx::PxTriangleMesh* mesh) override
    {
        // A triangle mesh is reference counted in PhysX: this drops one reference, and shapes
        // still using the mesh keep it alive.
        if (mesh != nullptr)
            mesh->release();
    }
    void ReleaseConvexMesh(physx::PxConvexMesh* mesh) override
    {
        if (mesh != nullptr)
            mesh->release();
    }
    void* CreateMeshFromStream(bool convex, const uint8_t* bytes, int32_t size) override
    {
        return ::CreateMeshFromStream(convex, bytes, size);
    }
    // Frees raw memory and runs no destructor, so the pointer must come from plain operator new;
    // null is allowed.
    void DeleteObject(void* pointer) override { ::operator delete(pointer); }
};

// Owned here; the service holds only a borrowed pointer.
PhysicsModule* gModule = nullptr;

void CreatePhysicsModule()
{
    gModule = velto::NewWithLabel<PhysicsModule>(kMemPhysics);
    Service<IPhysics>::Set(gModule);
}

void DestroyPhysicsModule()
{
    // Withdrawn before the delete, so that the service never hands out a dead module.
    Service<IPhysics>::Set(nullptr);
    velto::DeleteWithLabel(gModule, kMemPhysics);
    gModule = nullptr;
}

// Gives the registeredUnused list an entry that has no effect.
void NoPhysicsModuleWork() {}

const ModuleRegistrationRow kPhysics3DModuleRows[] = {
    {"Physics", &RegisterPhysicsModuleCallbacks},
};

void FixedStepHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SimulateFixedStep();
}

void InterpolateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InterpolatePoses();
}

// Cloth advances by the frame's delta, not by the fixed step.
void ClothPassHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->UpdateClothPass(GetGameClock().deltaTime);
}

// Takes back the poses InterpolateHook displayed, so that the transforms hold the simulated ones
// again.
void FirstFixedStepHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedPoses();
}
} // namespace

void RegisterPhysics3D()
{
    AddClassRegistrationRows(kPhysics3DClassRows);
    AddModuleRegistrationRows(kPhysics3DModuleRows);
    AddPlayerLoopCallback(kStageFixedPhysics, kOrderPhysics3D, &FixedStepHook);
    AddPlayerLoopCallback(kStageInterpolate, kOrderPhysics3D, &InterpolateHook);
    AddPlayerLoopCallback(kStageFirstFixedStep, kOrderPhysics3D, &FirstFixedStepHook);
    // After the audio update, with a valid device.
    AddPlayerLoopCallback(kStagePreRenderDevice, kOrderPhysics3D, &ClothPassHook);
}

void RegisterPhysicsModuleCallbacks(ModuleCallbackLists& lists)
{
    // Each run of initialize needs one run of cleanup, since gModule holds a single instance.
    lists.registeredUnused.Register(&NoPhysicsModuleWork);
    lists.initialize.Register(&CreatePhysicsModule);
    lists.cleanup.Register(&DestroyPhysicsModule);
}
