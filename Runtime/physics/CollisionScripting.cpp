/*
 * Builds the managed collision object that a script receives from one native 3D collision record.
 * CollisionRecordToManaged looks up the managed fields by name, picks the side opposite the
 * message's receiver, and copies the values straight into the object's memory at the fields'
 * offsets. The contact list becomes a managed array, filled element by element in a fixed 32-byte
 * layout. The result is null if the record, a class or a field is missing, or if the contact size
 * differs.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/physics/CollisionRecord.h"

#include <climits>
#include <cstring>

// The managed form of a collision report, declared with the object model's
// helpers because script messages carry it.
namespace
{
// One element of the managed contacts array, as the managed value type lays it out.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    InstanceID thisColliderInstanceID;
    InstanceID otherColliderInstanceID;
};
// Elements are copied as raw bytes, so order and sizes must match the managed type: two vectors of
// 12 bytes and two IDs of 4 make 32.
static_assert(sizeof(ManagedContactPoint) == 32, "managed contact point layout");

InstanceID InstanceIDOrZero(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Writes at the field's offset from the start of the object with no check of type or size, so T
// must have exactly the managed field's layout.
template <class T> void WriteScriptingField(ScriptingObjectPtr object, ScriptingFieldPtr field, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

Vector3f Negated(const Vector3f& v)
{
    return Vector3f(-v.x, -v.y, -v.z);
}
} // namespace

ScriptingObjectPtr CollisionRecordToManaged(const CollisionRecord* record)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (record == nullptr || common == nullptr || common->collision == nullptr || common->contactPoint == nullptr)
        return nullptr;
    ScriptingClassPtr collisionClass = common->collision;
    ScriptingFieldPtr impulseField = ScriptingClassGetFieldByName(collisionClass, "m_Impulse");
    ScriptingFieldPtr velocityField = ScriptingClassGetFieldByName(collisionClass, "m_RelativeVelocity");
    ScriptingFieldPtr rigidbodyField = ScriptingClassGetFieldByName(collisionClass, "m_Rigidbody");
    ScriptingFieldPtr colliderField = ScriptingClassGetFieldByName(collisionClass, "m_Collider");
    ScriptingFieldPtr contactsField = ScriptingClassGetFieldByName(collisionClass, "m_Contacts");
    // A class of another shape would be written out of bounds.
    if (impulseField == nullptr || velocityField == nullptr || rigidbodyField == nullptr || colliderField == nullptr ||
        contactsField == nullptr ||
        ScriptingClassGetElementSize(common->contactPoint) != static_cast<int>(sizeof(ManagedContactPoint)))
        return nullptr;

    // The script sees the other side: side 1 while the message goes to side 0.
    const bool swapped = record->swapped != 0;
    Object* body = swapped ? record->body0 : record->body1;
    Object* collider = swapped ? record->collider0 : record->collider1;

    ScriptingObjectPtr collision = NewScriptingObject(collisionClass);
    if (collision == nullptr)
        return nullptr;
    WriteScriptingField(collision, impulseField, record->impulse);
    // The receiver gets the other side's velocity minus its own. With body 0 at 5 and body 1 at 2
    // along x, the record holds 3; side 0 reads -3 and side 1 reads 3.
    WriteScriptingField(collision, velocityField,
                        swapped ? record->relativeVelocity : Negated(record->relativeVelocity));
    WriteScriptingField(collision, rigidbodyField, GetOrCreateScriptingObject(body));
    WriteScriptingField(collision, colliderField, GetOrCreateScriptingObject(collider));

    // The count and the list come from the same report; trust neither beyond the other.
    int count = 0;
    // With a contactCount of 3 but two linked contacts, the count is 2. INT_MAX bounds it because
    // the array length is an int.
    for (const CollisionContact* c = record->contacts;
         c != nullptr && static_cast<uint64_t>(count) < record->contactCount && count < INT_MAX; c = c->next)
        ++count;
    ScriptingArrayPtr contacts =
        NewScriptingArray(common->contactPoint, static_cast<int>(sizeof(ManagedContactPoint)), count);
    const CollisionContact* contact = record->contacts;
    for (int i = 0; i < count; ++i, contact = contact->next)
    {
        const InstanceID thisID = InstanceIDOrZero(contact->thisCollider);
        const InstanceID otherID = InstanceIDOrZero(contact->otherCollider);
        ManagedContactPoint point;
        point.point = contact->point;
        // For side 1 the normal is turned round and the two IDs trade places, so that the "this"
        // collider is the receiver's own.
        point.normal = swapped ? Negated(contact->normal) : contact->normal;
        point.thisColliderInstanceID = swapped ? otherID : thisID;
        point.otherColliderInstanceID = swapped ? thisID : otherID;
        std::memcpy(GetScriptingArrayElementAddress(contacts, i, sizeof point), &point, sizeof point);
    }
    WriteScriptingField(collision, contactsField, contacts);
    return collision;
}
