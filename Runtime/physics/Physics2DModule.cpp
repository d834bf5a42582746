#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/services/ModuleServices.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/CollisionRecord.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2D.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"

void RegisterPhysics2DClasses()
{
    RegisterClassCallbacks(kClassPhysics2DSettings, &Physics2DSettings::RegisterClass,
                           &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
    RegisterClassCallbacks(kClassRigidbody2D, &Rigidbody2D::RegisterClass, &Rigidbody2D::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(kClassCollider2D, &Collider2D::RegisterClass, &Collider2D::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(kClassCircleCollider2D, &CircleCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassPolygonCollider2D, &PolygonCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassBoxCollider2D, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassPhysicsMaterial2D, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassEdgeCollider2D, &EdgeCollider2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassEffector2D, &Effector2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassAreaEffector2D, &AreaEffector2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterPhysics2D()
{
    AddModuleClassRegistration(&RegisterPhysics2DClasses);
    SetCollisionConverter(&CollisionRecordToManaged);
}

void Physics2DFixedStepHook()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->FixedUpdate();
}

void Physics2DInterpolateHook()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->Interpolate();
}
