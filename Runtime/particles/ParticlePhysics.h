#pragma once
// What the particle simulation reads of a 3D physics world: its gravity and
// its batched segment query. A 3D physics module stores its objects with
// Service<IPhysicsGravity>::Set and Service<IRaycast>::Set
// (core/base/Service.h); without one, particles fall with the
// default gravity and world collisions find nothing.
#include "core/math/Vector3.h"
#include "core/base/Service.h"

#include <cstdint>

class IPhysicsGravity
{
public:
    virtual ~IPhysicsGravity() = default;
    // The world's gravity, in world space.
    virtual Vector3f GetGravity() const = 0;
};

// A segment of the batched query.
struct CollisionRay
{
    int32_t index; // the caller's own tag, not read by the query
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(CollisionRay) == 28, "a segment is 28 bytes");

struct CollisionRayHit
{
    int32_t index; // of the segment in the input array
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t rigidbodyOrColliderInstanceID; // the collider's own when it has no rigid body
};
static_assert(sizeof(CollisionRayHit) == 36, "a hit is 36 bytes");

// Particle jobs call it from the job workers, several at once.
class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The closest hit of each segment that hits, at most one per segment,
    // into hits (room for count); returns how many were written. Segments of
    // length 1e-6 or less never hit. triggerMode 0 leaves trigger colliders
    // to the physics settings.
    virtual int BatchSegmentCast(const CollisionRay* segments, int count, CollisionRayHit* hits, uint32_t layerMask,
                                 bool staticOnly, int triggerMode) = 0;
};
