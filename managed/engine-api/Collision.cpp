/*
 * Registers the contact point and the collision with the class library, tying each managed field
 * name to the C++ member that holds its data.
 */
#include "managed/engine-api/Collision.h"

AMBREL_CLASSES(VeltoEngineCollision)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    constexpr const char* kEngine = "VeltoEngine.dll";
    // Registered as a value type, so a contacts array holds the points inline, not as references.
    DefineValueType<ContactPoint>(kEngine, "VeltoEngine", "ContactPoint")
        .Field("m_Point", &ContactPoint::m_Point)
        .Field("m_Normal", &ContactPoint::m_Normal)
        .Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID)
        .Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID);
    DefineClass<Collision>(kEngine, "VeltoEngine", "Collision")
        .Field("m_Impulse", &Collision::m_Impulse)
        .Field("m_RelativeVelocity", &Collision::m_RelativeVelocity)
        .Field("m_Rigidbody", &Collision::m_Rigidbody)
        .Field("m_Collider", &Collision::m_Collider)
        .Field("m_Contacts", &Collision::m_Contacts);
}
