#pragma once
// The 3D physics module: the physics manager, the sphere and mesh colliders
// and the ray queries over the rigid-body platform (Platform/physx). Other
// folders include this header and Colliders.h (the collider classes) and
// PhysicsManager.h (the settings), Rigidbody.h (the body); the *Internal.h
// headers (platform callbacks, cooking) are for this folder and its tests.
#include "core/math/Plane.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/particles/ParticlePhysics.h"

#include <cstdint>

class Collider;
struct ModuleCallbackLists;
namespace Velto
{
class GameObject;
}

// Adds the rows of the manager and collider classes (the manager's class
// initialisation creates the platform objects and the queries), the
// module's loop hooks and its IPhysics.
void RegisterPhysics3D();
// The module row's work: its initialisation stores the module's IPhysics,
// its clean-up clears it. Programs that start no player run it into lists
// of their own.
void RegisterPhysicsModuleCallbacks(ModuleCallbackLists& lists);

// One ray hit; also the layout of the managed VeltoEngine.RaycastHit, whose
// collider field the bindings replace by the collider's managed object.
struct PhysicsQueryHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex; // in the collider's source mesh; -1 off a triangle mesh
    float distance;
    Vector2f uv; // barycentric coordinates on the triangle
    Collider* collider;
};
static_assert(sizeof(PhysicsQueryHit) == 48, "the managed RaycastHit is 48 bytes");

// Whether a query reports trigger colliders (VeltoEngine.QueryTriggerInteraction).
enum QueryTriggerInteraction : int
{
    kQueryTriggerUseGlobal = 0, // the physics manager's m_QueriesHitTriggers
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// The ray queries against the main scene. The particles' batched segment
// cast reaches it through Service<IRaycast>; the bindings and the camera's
// mouse ray through GetPhysXRaycast. Main thread, except the segment cast,
// which particle jobs call while no step runs.
class PhysXRaycast : public IRaycast
{
public:
    // The closest hit of the unit-direction ray within maxDistance (an
    // infinite one is cast as the largest float).
    bool Raycast(const Ray& ray, int32_t layerMask, int triggerMode, PhysicsQueryHit& out, float maxDistance);
    // Every hit, appended to out in the order the scene reports them.
    void RaycastAll(const Ray& ray, int32_t layerMask, int triggerMode, dynamic_array<PhysicsQueryHit>& out,
                    float maxDistance);
    // The hit collider's attached body's game object, else the collider's;
    // null without a collider.
    Velto::GameObject* GetHitGameObject(const PhysicsQueryHit& hit) const;
    int BatchSegmentCast(const CollisionRay* segments, int count, CollisionRayHit* hits, uint32_t layerMask,
                         bool staticOnly, int triggerMode) override;
};

// Null before physics start-up and after its clean-up.
PhysXRaycast* GetPhysXRaycast();
