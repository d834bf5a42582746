#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/player/stages/PlayerLoopStages.h"

namespace
{
void CleanupPhysicsClass()
{
    DropAllSharedCollisionMeshes();
    PhysicsManager::CleanupPhysics();
}

const ClassRegistrationRow kPhysics3DClassRows[] = {
    {kClassPhysicsManager, &PhysicsManager::RegisterClass, &PhysicsManager::InitializePhysics, nullptr,
     &CleanupPhysicsClass},
    {kClassCollider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr, nullptr},
    {kClassMeshCollider, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass, nullptr, nullptr},
    {kClassSphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr},
};

// What the object model and the network views ask of 3D physics. No capsule
// collider class exists in this build, so no object reaches the
// capsule-height operation.
class PhysicsModule : public IPhysics
{
public:
    // Placed, then turned (an off-unit rotation is refused there), then moving.
    void SetRigidbodyState(Object& object, const RigidbodyState& state) override
    {
        Rigidbody& body = static_cast<Rigidbody&>(object);
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidbodyState(const Object& object, RigidbodyState& state) override
    {
        const Rigidbody& body = static_cast<const Rigidbody&>(object);
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }
    void SetCapsuleHeight(Object&, float) override {}
};

PhysicsModule* gModule = nullptr;

void CreatePhysicsModule()
{
    gModule = new PhysicsModule();
    Service<IPhysics>::Set(gModule);
}

void DestroyPhysicsModule()
{
    Service<IPhysics>::Set(nullptr);
    delete gModule;
    gModule = nullptr;
}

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
}

void RegisterPhysicsModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.registeredUnused.Register(&NoPhysicsModuleWork);
    lists.initialize.Register(&CreatePhysicsModule);
    lists.cleanup.Register(&DestroyPhysicsModule);
}
