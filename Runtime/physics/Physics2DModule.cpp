/*
 * Registers the 2D physics classes with the engine, hooks the 2D step and the interpolation into
 * the player loop, and publishes the converter for collision records. RegisterPhysics2D is the
 * single entry point; the world itself is made by the settings class's InitializeClass, which is
 * reached through the class table. The two loop hooks keep no pointer of their own: they look up
 * the IPhysics2DWorld service on each call.
 */
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/CollisionRecord.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
// A null entry means the class has no such hook. The settings row is the one with a cleanup, which
// takes down the world and the manager that its InitializeClass made.
const ClassRegistrationRow kPhysics2DClassRows[] = {
    {kClassPhysics2DSettings, &Physics2DSettings::RegisterClass, &Physics2DSettings::InitializeClass, nullptr,
     &Physics2DSettings::CleanupClass},
    {kClassRigidbody2D, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr, nullptr},
    {kClassCollider2D, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr, nullptr},
    {kClassCircleCollider2D, &CircleCollider2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassPolygonCollider2D, &PolygonCollider2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassBoxCollider2D, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassPhysicsMaterial2D, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassEdgeCollider2D, &EdgeCollider2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassEffector2D, &Effector2D::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAreaEffector2D, &AreaEffector2D::RegisterClass, nullptr, nullptr, nullptr},
};

// The world and the module object come from the settings class's
// initialisation, so the module lists have nothing of physics to run; the row
// keeps its place in them.
void NoPhysics2DModuleWork() {}

void RegisterPhysics2DModuleCallbacks(ModuleCallbackLists& lists)
{
    lists.registeredUnused.Register(&NoPhysics2DModuleWork);
    lists.initialize.Register(&NoPhysics2DModuleWork);
    lists.cleanup.Register(&NoPhysics2DModuleWork);
}

const ModuleRegistrationRow kPhysics2DModuleRows[] = {
    {"Physics2D", &RegisterPhysics2DModuleCallbacks},
};
} // namespace

void RegisterPhysics2D()
{
    AddClassRegistrationRows(kPhysics2DClassRows);
    AddModuleRegistrationRows(kPhysics2DModuleRows);
    AddPlayerLoopCallback(kStageFixedPhysics, kOrderPhysics2D, &Physics2DFixedStepHook);
    AddPlayerLoopCallback(kStageInterpolate, kOrderPhysics2D, &Physics2DInterpolateHook);
    // Static, because the service is given its address: a plain local would leave a dangling
    // pointer once this function returns.
    static const CollisionConverter kCollisionConverter{&CollisionRecordToManaged};
    Service<const CollisionConverter>::Set(&kCollisionConverter);
}

void Physics2DFixedStepHook()
{
    // The slot can be empty, before the manager exists or after it is gone; the step is then
    // skipped.
    if (IPhysics2DWorld* physics = Service<IPhysics2DWorld>::Get())
        physics->FixedUpdate();
}

void Physics2DInterpolateHook()
{
    if (IPhysics2DWorld* physics = Service<IPhysics2DWorld>::Get())
        physics->Interpolate();
}
