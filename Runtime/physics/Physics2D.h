#pragma once
// The 2D physics module: what the rest of the engine calls. The classes live
// in Physics2DSettings.h, Rigidbody2D.h, Collider2D.h and Effector2D.h; the
// world and the queries in Physics2DManager.h. internal/ (the contact filter
// and listener over Box2D) is for this folder and its tests only.
#include "core/base/Service.h"

// The module's registration, called once by the engine's module registration
// (Runtime/player/EngineRegistration.cpp): adds the rows of its ten classes,
// whose initialisation creates the world and the IPhysics2D module object,
// its module row, and the two hooks below to the player loop.
void RegisterPhysics2D();

// The player-loop hooks: once per fixed step, and once per frame after the
// fixed-step loop. They call the registered IPhysics2DWorld, when there is one.
void Physics2DFixedStepHook();
void Physics2DInterpolateHook();

struct RaycastHit2D;
struct Ray;
namespace Velto
{
class GameObject;
}

// The 2D world, stored with Service<IPhysics2DWorld>::Set while it exists
// (beside the bridge's IPhysics2D, Runtime/Mono/FeatureServices.h): the
// player loop's fixed step and interpolation, and the 2D part of the
// camera's mouse ray test. Main thread only.
class IPhysics2DWorld
{
public:
    virtual ~IPhysics2DWorld() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
    // 0 or 1 hit, written to hit.
    virtual int GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D* hit, float distance) = 0;
    virtual Velto::GameObject* GetCollisionGameObject(const RaycastHit2D& hit) = 0;
};
