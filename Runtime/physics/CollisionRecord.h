#pragma once
// One touching shape pair reported by a 3D physics step. The physics manager
// buffers these during the step and hands each one, by pointer, as the data of
// the collision messages once the step is over; it owns the contact list and
// frees it after the dispatch.
#include "core/math/Vector3.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>

namespace Velto
{
class Component;
}

// Bodies and colliders are held as components until the physics classes
// exist; a null collider marks a shape removed before the report.
struct CollisionContact
{
    CollisionContact* next;
    Velto::Component* thisCollider;  // shape 0
    Velto::Component* otherCollider; // shape 1
    Vector3f point;
    Vector3f normal;
};

struct CollisionRecord
{
    int32_t events;          // pair events: 4 touch found, 8 touch persists, 16 touch lost
    uint8_t swapped;         // 0 while the message goes to side 0, 1 while it goes to side 1
    Velto::Component* body0; // null for a static actor
    Velto::Component* body1;
    Velto::Component* collider0;
    Velto::Component* collider1;
    Vector3f impulse;
    Vector3f relativeVelocity;  // velocity of body 0 minus that of body 1
    CollisionContact* contacts; // first contact, in report order
    uint64_t contactCount;
};

// The managed "Collision" of a record (GameObjectHelpers.h names the rules);
// physics stores it as the object model's collision converter.
ScriptingObjectPtr CollisionRecordToManaged(const CollisionRecord* record);
