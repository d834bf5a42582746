#pragma once
// The module operations the object model calls: physics sets a capsule
// collider's height, audio follows the player's pause state. Each module
// implements its interface and stores it in its module slot.
#include "Runtime/core/utility/ModuleInterfaces.h"

class Object;

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void SetCapsuleHeight(Object& collider, float height) = 0;
};

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPaused(bool paused) = 0;
    // A single scene load is about to destroy the previous scene.
    virtual void BeforeLevelUnload() {}
};

// The particle module: finishes the frame's pending particle update, so that
// what reads its systems (their renderers' bounds among them) sees it whole.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncAndUpdateAll() = 0;
};

// The 2D physics module (Runtime/physics): the player loop's fixed step and
// interpolation, the managed collision of a collision message, and the 2D
// part of the camera's mouse ray test. Main thread only.
struct ContactRecord2D;
struct ScriptingObjectHeader;
typedef ScriptingObjectHeader* ScriptingObjectPtr;
struct RaycastHit2D;
struct Ray;
namespace Velto
{
class GameObject;
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
    // The managed Collision2D of a collision message's record, oriented
    // toward the side the message is being sent to.
    virtual ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record) = 0;
    // 0 or 1 hit, written to hit.
    virtual int GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D* hit, float distance) = 0;
    virtual Velto::GameObject* GetCollisionGameObject(const RaycastHit2D& hit) = 0;
};
