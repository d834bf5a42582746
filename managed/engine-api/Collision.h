#pragma once
// VeltoEngine.Collision and VeltoEngine.ContactPoint: what a script's
// collision message receives. The engine fills both from a physics collision
// record; scripts only read them.
#include <cstdint>

#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
// The engine writes these 32 bytes straight into the contacts array.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
};
static_assert(sizeof(ContactPoint) == 32, "the engine writes contact points as 32 bytes");

// The body and collider are the other side's; they stay System.Object until
// the managed physics classes exist.
struct Collision : Object
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Object* m_Rigidbody;
    Object* m_Collider;
    ambrel::ArrayOf<ContactPoint>* m_Contacts;
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::ContactPoint, "VeltoEngine", "ContactPoint")
AMBREL_MANAGED_NAME(VeltoEngine::Collision, "VeltoEngine", "Collision")
