// VeltoEngine.Physics2D and the 2D physics components: the native side of
// their internal calls, registered in this order.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/LogAssert.h"
#include "core/math/Vector2.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <cstring>

namespace
{
// The managed RaycastHit2D: the native record with the collider as a reference.
struct ManagedRaycastHit2D
{
    // Field order and types are a binary contract with the managed struct, because instances are
    // written straight into managed memory. Moving or resizing a field here without the same
    // change on the managed side would scramble what scripts read.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    // A managed reference, not a native Collider2D pointer, which is why the native record cannot
    // simply be copied and ToManaged has to build this one.
    ScriptingObjectPtr collider;
};
// Three vectors of 8 bytes, two floats of 4 and an 8-byte reference give 24 + 8 + 8 = 40 with no
// padding. The check stops the build if a field change or a different pointer size breaks that.
static_assert(sizeof(ManagedRaycastHit2D) == 40, "managed RaycastHit2D layout");

// Both the single raycast and the array builder convert through here, so one change covers both
// results.
ManagedRaycastHit2D ToManaged(const RaycastHit2D& hit)
{
    // The values are matched to fields by position, so this list has to follow the declaration
    // order of ManagedRaycastHit2D. Swapping distance and fraction, both floats, would still
    // compile.
    return ManagedRaycastHit2D{hit.centroid, hit.point,    hit.normal,
                               hit.distance, hit.fraction, GetOrCreateScriptingObject(hit.collider)};
}

// A managed engine object's native pointer without the null check.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    // Returns null for a null reference instead of raising as ResolveSelf does, so the callee must
    // accept null. The cast is unchecked, so T has to match the managed parameter's type.
    return object ? static_cast<T*>(GetCachedPtrOfScriptingObject(object)) : nullptr;
}

// Reads the ID from the managed object's own memory, so it needs no native pointer and also works
// for a reference whose native object is absent. A null reference maps to 0.
InstanceID InstanceIDOfManaged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return 0;
    InstanceID id;
    // The ID is taken from byte 16 of the managed object, so this depends on the managed class
    // keeping that field there. memcpy reads the bytes without treating the object as a native
    // type.
    std::memcpy(&id, reinterpret_cast<const char*>(object) + 16, sizeof id);
    return id;
}

// Gives a view into the managed array, not a copy: the pointer is good only while the array is, so
// callers use it at once and do not store it. The count comes back through the reference.
const Vector2f* ArrayPoints(ScriptingArrayPtr array, int& count)
{
    // A null array counts as an empty one, so the callers need no null check of their own.
    count = array ? GetScriptingArrayLength(array) : 0;
    // The address of element 0 is requested only when there is one. An array of three points gives
    // count 3 and a pointer to the first, while an empty or null array gives count 0 and nullptr.
    return count > 0 ? static_cast<const Vector2f*>(GetScriptingArrayElementAddress(array, 0, sizeof(Vector2f)))
                     : nullptr;
}

ScriptingArrayPtr MakeRaycastHit2DArray(const RaycastHits2D& hits)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The element class is null when the common classes are not available, and the array function
    // is left to deal with that.
    ScriptingClassPtr elementClass = common ? common->raycastHit2D : nullptr;
    const int count = static_cast<int>(hits.size());
    // The element size passed here must be the size of the managed struct, as the loop below
    // copies elements of exactly that size. With no hits this asks for an array of length 0.
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(ManagedRaycastHit2D), count);
    // The null test on the array sits in the loop condition, so a failed creation skips the
    // copying and the function returns null.
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        // Conversion may create a wrapper for the collider, so the record is completed in a local
        // first and then copied into its slot in one step.
        const ManagedRaycastHit2D element = ToManaged(hits[i]);
        std::memcpy(GetScriptingArrayElementAddress(array, i, sizeof element), &element, sizeof element);
    }
    return array;
}

// ---- VeltoEngine.Physics2D ----
void Physics2D_CUSTOM_INTERNAL_get_gravity(Vector2f* value)
{
    // Without a settings object the getter still answers, with a downward pull of 9.81, so scripts
    // always receive a defined vector.
    const Physics2DSettings* settings = GetPhysics2DSettings();
    *value = settings ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
}

void Physics2D_CUSTOM_INTERNAL_set_gravity(const Vector2f* value)
{
    // Without a settings object the new value is dropped, and a following read returns the
    // getter's fallback.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(*value);
}

void Physics2D_CUSTOM_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, ScriptingBool ignore)
{
    // Null colliders are not filtered out here; NativeOrNull hands them to the manager as null
    // pointers. Without a manager the call does nothing.
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->SetIgnoreCollision(NativeOrNull<Collider2D>(collider1), NativeOrNull<Collider2D>(collider2),
                                    ignore != 0);
}

void Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                                     int32_t layerMask, float minDepth, float maxDepth,
                                                     ManagedRaycastHit2D* hit)
{
    // Both a missing manager and a ray that finds nothing leave *hit untouched, so the caller's
    // struct has to hold a meaningful "no hit" value before the call.
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2D found;
    // Room for one hit is offered, so a return of 1 means that found was filled. The arguments are
    // reordered on the way: distance comes after the mask and the result buffer in the manager's
    // signature.
    if (manager != nullptr &&
        manager->Raycast(*origin, *direction, layerMask, &found, 1, distance, minDepth, maxDepth) == 1)
        *hit = ToManaged(found);
}

ScriptingArrayPtr Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction,
                                                            float distance, int32_t layerMask, float minDepth,
                                                            float maxDepth)
{
    // The native hits live in temporary memory and are converted into a managed array before this
    // function ends, so nothing refers to them afterwards.
    RaycastHits2D hits(kMemTempAlloc);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RaycastAll(*origin, *direction, layerMask, hits, distance, minDepth, maxDepth);
    // A missing manager leaves the list empty, so it takes the same path as a ray that hits
    // nothing and yields an array of length 0.
    return MakeRaycastHit2DArray(hits);
}

// ---- VeltoEngine.Rigidbody2D ----
void Rigidbody2D_CUSTOM_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector2f* value)
{
    *value = ResolveSelf<Rigidbody2D>(self)->GetVelocity();
}

void Rigidbody2D_CUSTOM_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector2f* value)
{
    // ResolveSelf runs for each access, so a script holding a destroyed body gets an exception and
    // not a call through a stale pointer.
    ResolveSelf<Rigidbody2D>(self)->SetVelocity(*value);
}

float Rigidbody2D_Get_Custom_PropGravityScale(ScriptingObjectPtr self)
{
    return ResolveSelf<Rigidbody2D>(self)->GetGravityScale();
}

void Rigidbody2D_Set_Custom_PropGravityScale(ScriptingObjectPtr self, float value)
{
    ResolveSelf<Rigidbody2D>(self)->SetGravityScale(value);
}

ScriptingBool Rigidbody2D_CUSTOM_IsSleeping(ScriptingObjectPtr self)
{
    // Reads the body's state without changing it; the two calls below are the ones that switch it.
    return ResolveSelf<Rigidbody2D>(self)->IsSleeping() ? 1 : 0;
}

void Rigidbody2D_CUSTOM_Sleep(ScriptingObjectPtr self)
{
    ResolveSelf<Rigidbody2D>(self)->Sleep();
}

void Rigidbody2D_CUSTOM_WakeUp(ScriptingObjectPtr self)
{
    ResolveSelf<Rigidbody2D>(self)->WakeUp();
}

void Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce(ScriptingObjectPtr self, const Vector2f* force, int32_t mode)
{
    // The mode is passed as a bare integer, so its meaning and the handling of unknown values
    // belong to Rigidbody2D::AddForce.
    ResolveSelf<Rigidbody2D>(self)->AddForce(*force, mode);
}

// ---- VeltoEngine.Collider2D and subclasses ----
void Collider2D_Set_Custom_PropIsTrigger(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<Collider2D>(self)->SetIsTrigger(value != 0);
}

void Collider2D_Set_Custom_PropUsedByEffector(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<Collider2D>(self)->SetUsedByEffector(value != 0);
}

ScriptingObjectPtr Collider2D_Get_Custom_PropAttachedRigidbody(ScriptingObjectPtr self)
{
    // For a collider without a body the pointer handed on is null, and no exception is raised
    // here.
    return GetOrCreateScriptingObject(ResolveSelf<Collider2D>(self)->GetAttachedRigidbody());
}

ScriptingObjectPtr Collider2D_Get_Custom_PropSharedMaterial(ScriptingObjectPtr self)
{
    // The settings' default material is not the collider's.
    return GetOrCreateScriptingObject(ResolveSelf<Collider2D>(self)->m_Material.Get());
}

void Collider2D_Set_Custom_PropSharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    // The material is assigned by instance ID and not by pointer, so its native object need not be
    // resolved first. Assigning null passes ID 0, which clears the reference.
    ResolveSelf<Collider2D>(self)->SetMaterial(InstanceIDOfManaged(value));
}

float CircleCollider2D_Get_Custom_PropRadius(ScriptingObjectPtr self)
{
    return ResolveSelf<CircleCollider2D>(self)->GetRadius();
}

void CircleCollider2D_Set_Custom_PropRadius(ScriptingObjectPtr self, float value)
{
    // No limit is applied here, so any clamping of zero or negative radii has to happen in
    // SetRadius.
    ResolveSelf<CircleCollider2D>(self)->SetRadius(value);
}

void EdgeCollider2D_Set_Custom_PropPoints(ScriptingObjectPtr self, ScriptingArrayPtr value)
{
    // Self is resolved before the array is looked at, so a destroyed collider raises whatever
    // points were given.
    EdgeCollider2D* edge = ResolveSelf<EdgeCollider2D>(self);
    int count = 0;
    const Vector2f* points = ArrayPoints(value, count);
    // SetPoints judges whether the points are usable, including the nullptr and 0 that come from a
    // null array. A refusal is only logged, so the script carries on after the assignment.
    if (!edge->SetPoints(points, count))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

void PolygonCollider2D_Set_Custom_PropPoints(ScriptingObjectPtr self, ScriptingArrayPtr value)
{
    PolygonCollider2D* polygon = ResolveSelf<PolygonCollider2D>(self);
    int count = 0;
    const Vector2f* points = ArrayPoints(value, count);
    // Replaces the outline with a single path. A null or empty array arrives as nullptr with count
    // 0.
    polygon->GetPolygon()->SetOnePath(points, count);
    // The points were changed directly on the polygon data, so the collider has to be told to
    // rebuild its shapes from them. Leaving this out would let physics go on with the old outline.
    polygon->RefreshShapes();
}

void PolygonCollider2D_CUSTOM_SetPath(ScriptingObjectPtr self, int32_t index, ScriptingArrayPtr points)
{
    // Checked before self is resolved, so a negative index on a null collider reports the index
    // problem. An index of -1 raises; 0 and above go on to SetPath.
    if (index < 0)
        RaiseArgumentException("Path %d does not exist; negative path index is invalid.", index);
    PolygonCollider2D* polygon = ResolveSelf<PolygonCollider2D>(self);
    int count = 0;
    const Vector2f* data = ArrayPoints(points, count);
    // The points are copied into a temporary path because SetPath takes a path object and not a
    // pointer with a count.
    Polygon2D::Path path(kMemTempAlloc);
    // The guard skips the copy when data is nullptr, so a null or empty array sets an empty path
    // at that index.
    if (count > 0)
        path.assign(data, data + count);
    polygon->GetPolygon()->SetPath(index, path);
    polygon->RefreshShapes();
}

void PolygonCollider2D_Set_Custom_PropPathCount(ScriptingObjectPtr self, int32_t count)
{
    // Self comes first here, unlike in SetPath above: a null collider raises the null exception
    // even when the count is negative too.
    PolygonCollider2D* polygon = ResolveSelf<PolygonCollider2D>(self);
    // A negative count would resize the path list to an impossible size.
    if (count < 0)
        RaiseArgumentException("Path count %d is invalid; it cannot be negative.", count);
    // Zero is accepted. As with the other path edits, the shapes are refreshed only after the
    // polygon data has its new size.
    polygon->GetPolygon()->SetPathCount(count);
    polygon->RefreshShapes();
}

// ---- VeltoEngine.PhysicsMaterial2D ----
float PhysicsMaterial2D_Get_Custom_PropBounciness(ScriptingObjectPtr self)
{
    return ResolveSelf<PhysicsMaterial2D>(self)->GetBounciness();
}

void PhysicsMaterial2D_Set_Custom_PropBounciness(ScriptingObjectPtr self, float value)
{
    // Changes the material object itself, so the new value concerns whatever refers to that
    // material, not one collider.
    ResolveSelf<PhysicsMaterial2D>(self)->SetBounciness(value);
}

void PhysicsMaterial2D_Set_Custom_PropFriction(ScriptingObjectPtr self, float value)
{
    ResolveSelf<PhysicsMaterial2D>(self)->SetFriction(value);
}

// ---- VeltoEngine.AreaEffector2D ----
void AreaEffector2D_Set_Custom_PropForceAngle(ScriptingObjectPtr self, float value)
{
    // The angle is passed on as given, without wrapping or a change of unit here.
    ResolveSelf<AreaEffector2D>(self)->SetForceAngle(value);
}

void AreaEffector2D_Set_Custom_PropUseGlobalAngle(ScriptingObjectPtr self, ScriptingBool value)
{
    // Written straight to the field, unlike the neighbouring properties that go through setters,
    // so nothing else runs when the flag changes.
    ResolveSelf<AreaEffector2D>(self)->m_UseGlobalAngle = value != 0;
}

void AreaEffector2D_Set_Custom_PropForceMagnitude(ScriptingObjectPtr self, float value)
{
    ResolveSelf<AreaEffector2D>(self)->SetForceMagnitude(value);
}

void AreaEffector2D_Set_Custom_PropForceVariation(ScriptingObjectPtr self, float value)
{
    // Forwarded without a range check, so negative values reach SetForceVariation as they are.
    ResolveSelf<AreaEffector2D>(self)->SetForceVariation(value);
}
} // namespace

// Makes the 2D calls available to scripts, and has to run before any script uses them. The
// functions above are private to this unit, so one without an entry cannot be reached.
void RegisterPhysics2DBindings()
{
    // The names carry the managed class before the double colon, so a property that belongs to a
    // base class, such as isTrigger, is listed once under Collider2D and not again for each shape.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Physics2D::INTERNAL_get_gravity", &Physics2D_CUSTOM_INTERNAL_get_gravity},
        {"VeltoEngine.Physics2D::INTERNAL_set_gravity", &Physics2D_CUSTOM_INTERNAL_set_gravity},
        {"VeltoEngine.Physics2D::IgnoreCollision", &Physics2D_CUSTOM_IgnoreCollision},
        {"VeltoEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &Physics2D_CUSTOM_INTERNAL_CALL_Internal_Raycast},
        {"VeltoEngine.Physics2D::INTERNAL_CALL_RaycastAll", &Physics2D_CUSTOM_INTERNAL_CALL_RaycastAll},
        {"VeltoEngine.Rigidbody2D::INTERNAL_get_velocity", &Rigidbody2D_CUSTOM_INTERNAL_get_velocity},
        {"VeltoEngine.Rigidbody2D::INTERNAL_set_velocity", &Rigidbody2D_CUSTOM_INTERNAL_set_velocity},
        {"VeltoEngine.Rigidbody2D::get_gravityScale", &Rigidbody2D_Get_Custom_PropGravityScale},
        {"VeltoEngine.Rigidbody2D::set_gravityScale", &Rigidbody2D_Set_Custom_PropGravityScale},
        {"VeltoEngine.Rigidbody2D::IsSleeping", &Rigidbody2D_CUSTOM_IsSleeping},
        {"VeltoEngine.Rigidbody2D::Sleep", &Rigidbody2D_CUSTOM_Sleep},
        {"VeltoEngine.Rigidbody2D::WakeUp", &Rigidbody2D_CUSTOM_WakeUp},
        {"VeltoEngine.Rigidbody2D::INTERNAL_CALL_AddForce", &Rigidbody2D_CUSTOM_INTERNAL_CALL_AddForce},
        {"VeltoEngine.Collider2D::set_isTrigger", &Collider2D_Set_Custom_PropIsTrigger},
        {"VeltoEngine.Collider2D::set_usedByEffector", &Collider2D_Set_Custom_PropUsedByEffector},
        {"VeltoEngine.Collider2D::get_attachedRigidbody", &Collider2D_Get_Custom_PropAttachedRigidbody},
        {"VeltoEngine.Collider2D::get_sharedMaterial", &Collider2D_Get_Custom_PropSharedMaterial},
        {"VeltoEngine.Collider2D::set_sharedMaterial", &Collider2D_Set_Custom_PropSharedMaterial},
        {"VeltoEngine.CircleCollider2D::get_radius", &CircleCollider2D_Get_Custom_PropRadius},
        {"VeltoEngine.CircleCollider2D::set_radius", &CircleCollider2D_Set_Custom_PropRadius},
        {"VeltoEngine.EdgeCollider2D::set_points", &EdgeCollider2D_Set_Custom_PropPoints},
        {"VeltoEngine.PolygonCollider2D::set_points", &PolygonCollider2D_Set_Custom_PropPoints},
        {"VeltoEngine.PolygonCollider2D::SetPath", &PolygonCollider2D_CUSTOM_SetPath},
        {"VeltoEngine.PolygonCollider2D::set_pathCount", &PolygonCollider2D_Set_Custom_PropPathCount},
        {"VeltoEngine.PhysicsMaterial2D::get_bounciness", &PhysicsMaterial2D_Get_Custom_PropBounciness},
        {"VeltoEngine.PhysicsMaterial2D::set_bounciness", &PhysicsMaterial2D_Set_Custom_PropBounciness},
        {"VeltoEngine.PhysicsMaterial2D::set_friction", &PhysicsMaterial2D_Set_Custom_PropFriction},
        {"VeltoEngine.AreaEffector2D::set_forceAngle", &AreaEffector2D_Set_Custom_PropForceAngle},
        {"VeltoEngine.AreaEffector2D::set_useGlobalAngle", &AreaEffector2D_Set_Custom_PropUseGlobalAngle},
        {"VeltoEngine.AreaEffector2D::set_forceMagnitude", &AreaEffector2D_Set_Custom_PropForceMagnitude},
        {"VeltoEngine.AreaEffector2D::set_forceVariation", &AreaEffector2D_Set_Custom_PropForceVariation},
    };
    // Dividing the table's size by the size of one entry gives the count, which follows the list
    // automatically.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
