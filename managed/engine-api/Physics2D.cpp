// The managed 2D physics API: forwards to the engine's internal calls.
#include "managed/engine-api/Physics2D.h"

#include <limits>

namespace VeltoEngine
{
namespace
{
// Used as an open end for the depth range in the casts that take no depth limits.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The internal calls below that take a System.Boolean are made through an int32_t parameter.
// Converting here gives the engine a full 32-bit value of exactly 1 or 0.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// ---- records -------------------------------------------------------------------------------------
Rigidbody2D* RaycastHit2D::get_rigidbody()
{
    // A hit without a collider gives a null body instead of a call through a null pointer. The
    // body isn't stored in the hit: each call asks the collider for it again, so the answer
    // follows the collider's present state.
    Ref<Collider2D> collider = m_Collider;
    return collider ? collider->get_attachedRigidbody() : nullptr;
}

// Prefers the body over the collider. If a collider sits on a child object and its body on the
// parent, the result is the parent's transform, not the child's.
Transform* RaycastHit2D::get_transform()
{
    // get_rigidbody already covers the missing collider, so a null body means either no collider
    // or a collider without a body. The next step tells these two apart.
    Ref<Rigidbody2D> body = get_rigidbody();
    if (body)
        return body->get_transform();
    // Reached when there is no body, as with static scenery; the collider's own transform then
    // stands in.
    Ref<Collider2D> collider = m_Collider;
    if (collider)
        return collider->get_transform();
    // Neither body nor collider: the hit refers to nothing, and callers have to expect null.
    return nullptr;
}

// Uses the same preference as RaycastHit2D::get_transform, body before collider, but takes the
// body from the stored field instead of asking the collider for it.
GameObject* Collision2D::get_gameObject()
{
    Ref<Rigidbody2D> body = m_Rigidbody;
    if (body)
        return body->get_gameObject();
    Ref<Collider2D> collider = m_Collider;
    return collider->get_gameObject();
}

// ---- Physics2D -----------------------------------------------------------------------------------
void Physics2D::INTERNAL_get_gravity(Vector2& value)
{
    // Gravity belongs to the whole 2D world, so the call has no object argument, just the address
    // to fill.
    AMBREL_ICALL("VeltoEngine.Physics2D::INTERNAL_get_gravity(VeltoEngine.Vector2&)", void (*)(Vector2*))(&value);
}

// The setter also takes its vector by reference: the engine's signature asks for an address, even
// though the value travels inward here.
void Physics2D::INTERNAL_set_gravity(Vector2& value)
{
    AMBREL_ICALL("VeltoEngine.Physics2D::INTERNAL_set_gravity(VeltoEngine.Vector2&)", void (*)(Vector2*))(&value);
}

Vector2 Physics2D::get_gravity()
{
    // Starts at zero, so a defined vector is returned whatever the engine writes.
    Vector2 value{0.0f, 0.0f};
    INTERNAL_get_gravity(value);
    return value;
}

// The by-value parameter is a local with an address, which the reference parameter of the internal
// form needs. A caller can therefore pass a temporary.
void Physics2D::set_gravity(Vector2 value)
{
    INTERNAL_set_gravity(value);
}

// The flag works both ways: true makes the pair ignore each other, false lets them collide again.
void Physics2D::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    // The text says System.Boolean while the pointer type says int32_t; ToICallBool bridges the
    // two.
    AMBREL_ICALL("VeltoEngine.Physics2D::IgnoreCollision(VeltoEngine.Collider2D,VeltoEngine.Collider2D,System.Boolean)",
                 void (*)(Collider2D*, Collider2D*, int32_t))
    (collider1, collider2, ToICallBool(ignore));
}

// Returns nothing, unlike the 3D cast with its bool. The outcome has to be read from the hit
// record, which is the last argument here and not the third.
void Physics2D::INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance, int32_t layerMask,
                                               float minDepth, float maxDepth, RaycastHit2D& hit)
{
    AMBREL_ICALL("VeltoEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(VeltoEngine.Vector2&,VeltoEngine.Vector2&,"
                 "System.Single,System.Int32,System.Single,System.Single,VeltoEngine.RaycastHit2D&)",
                 void (*)(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*))
    (&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}

// The same arguments as the single cast without the hit record, since the engine returns an array
// of hits instead.
ambrel::ArrayOf<RaycastHit2D>* Physics2D::INTERNAL_CALL_RaycastAll(Vector2& origin, Vector2& direction, float distance,
                                                                   int32_t layerMask, float minDepth, float maxDepth)
{
    return AMBREL_ICALL("VeltoEngine.Physics2D::INTERNAL_CALL_RaycastAll(VeltoEngine.Vector2&,VeltoEngine.Vector2&,"
                        "System.Single,System.Int32,System.Single,System.Single)",
                        ambrel::ArrayOf<RaycastHit2D> * (*)(Vector2*, Vector2*, float, int32_t, float, float))(
        &origin, &direction, distance, layerMask, minDepth, maxDepth);
}

// Hands the hit back by value. There is no separate success flag, so a caller tells a miss by
// looking at the record, for instance at its collider.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    // Initialised before the call, so that a field the engine leaves alone doesn't hold stray
    // stack contents, which matters most for the collider pointer that get_rigidbody and
    // get_transform follow.
    RaycastHit2D hit{};
    INTERNAL_CALL_Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

// Without limits the depth range runs from minus to plus infinity, so an object at depth -500 and
// one at 20 are both within it. The six arguments select the full overload, so the call doesn't
// return to this one.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

// Goes straight to the internal call with the same open depth range as the short Raycast, so both
// consider the same depths.
ambrel::ArrayOf<RaycastHit2D>* Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                     int32_t layerMask)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}

// ---- Rigidbody2D ---------------------------------------------------------------------------------
void Rigidbody2D::INTERNAL_get_velocity(Vector2& value)
{
    // An instance call: the body goes first, as the implicit object of the managed method, and the
    // text in parentheses therefore doesn't list it.
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::INTERNAL_get_velocity(VeltoEngine.Vector2&)",
                 void (*)(Rigidbody2D*, Vector2*))
    (this, &value);
}

void Rigidbody2D::INTERNAL_set_velocity(Vector2& value)
{
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::INTERNAL_set_velocity(VeltoEngine.Vector2&)",
                 void (*)(Rigidbody2D*, Vector2*))
    (this, &value);
}

// Reads through a local, as get_gravity does, and gives the caller a copy. Changing that copy
// doesn't move the body; it has to be passed to set_velocity.
Vector2 Rigidbody2D::get_velocity()
{
    Vector2 value{0.0f, 0.0f};
    INTERNAL_get_velocity(value);
    return value;
}

// Replaces the whole vector. To change one component, read the velocity, edit it and set it again.
void Rigidbody2D::set_velocity(Vector2 value)
{
    INTERNAL_set_velocity(value);
}

float Rigidbody2D::get_gravityScale()
{
    return AMBREL_ICALL("VeltoEngine.Rigidbody2D::get_gravityScale()", float (*)(Rigidbody2D*))(this);
}

// Passed on unchecked, so zero and negative scales reach the engine as they are.
void Rigidbody2D::set_gravityScale(float value)
{
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::set_gravityScale(System.Single)", void (*)(Rigidbody2D*, float))
    (this, value);
}

bool Rigidbody2D::IsSleeping()
{
    // The result is received as an int32_t and compared with zero, so any nonzero answer counts as
    // true and the C++ bool is always a proper one.
    return AMBREL_ICALL("VeltoEngine.Rigidbody2D::IsSleeping()", int32_t(*)(Rigidbody2D*))(this) != 0;
}

void Rigidbody2D::Sleep()
{
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::Sleep()", void (*)(Rigidbody2D*))(this);
}

void Rigidbody2D::WakeUp()
{
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::WakeUp()", void (*)(Rigidbody2D*))(this);
}

// Static in the managed signature, so the body is an ordinary first parameter and does appear in
// the text, in contrast to the velocity calls above.
void Rigidbody2D::INTERNAL_CALL_AddForce(Rigidbody2D* self, Vector2& force, ForceMode2D mode)
{
    // The mode is received by the engine as int32_t, which matches the underlying type given to
    // ForceMode2D at registration.
    AMBREL_ICALL("VeltoEngine.Rigidbody2D::INTERNAL_CALL_AddForce(VeltoEngine.Rigidbody2D,VeltoEngine.Vector2&,"
                 "VeltoEngine.ForceMode2D)",
                 void (*)(Rigidbody2D*, Vector2*, int32_t))
    (self, &force, static_cast<int32_t>(mode));
}

// Passes itself as the explicit body and its local copy of the force by reference.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode)
{
    INTERNAL_CALL_AddForce(this, force, mode);
}

// ---- PhysicsMaterial2D ---------------------------------------------------------------------------
float PhysicsMaterial2D::get_bounciness()
{
    return AMBREL_ICALL("VeltoEngine.PhysicsMaterial2D::get_bounciness()", float (*)(PhysicsMaterial2D*))(this);
}

// No range check takes place here; the value goes to the engine unchanged.
void PhysicsMaterial2D::set_bounciness(float value)
{
    AMBREL_ICALL("VeltoEngine.PhysicsMaterial2D::set_bounciness(System.Single)", void (*)(PhysicsMaterial2D*, float))
    (this, value);
}

void PhysicsMaterial2D::set_friction(float value)
{
    AMBREL_ICALL("VeltoEngine.PhysicsMaterial2D::set_friction(System.Single)", void (*)(PhysicsMaterial2D*, float))
    (this, value);
}

// ---- colliders -----------------------------------------------------------------------------------
void Collider2D::set_isTrigger(bool value)
{
    // The object pointer comes first, then the flag widened to 32 bits.
    AMBREL_ICALL("VeltoEngine.Collider2D::set_isTrigger(System.Boolean)", void (*)(Collider2D*, int32_t))
    (this, ToICallBool(value));
}

void Collider2D::set_usedByEffector(bool value)
{
    AMBREL_ICALL("VeltoEngine.Collider2D::set_usedByEffector(System.Boolean)", void (*)(Collider2D*, int32_t))
    (this, ToICallBool(value));
}

// May be null for a collider with no body, a case that RaycastHit2D::get_transform relies on when
// it falls back to the collider.
Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    return AMBREL_ICALL("VeltoEngine.Collider2D::get_attachedRigidbody()", Rigidbody2D * (*)(Collider2D*))(this);
}

// Yields a pointer to the material and not a copy, so set_bounciness or set_friction on the result
// acts on that very object.
PhysicsMaterial2D* Collider2D::get_sharedMaterial()
{
    return AMBREL_ICALL("VeltoEngine.Collider2D::get_sharedMaterial()", PhysicsMaterial2D * (*)(Collider2D*))(this);
}

// Null is not filtered out here and is passed on like any other value.
void Collider2D::set_sharedMaterial(PhysicsMaterial2D* value)
{
    AMBREL_ICALL("VeltoEngine.Collider2D::set_sharedMaterial(VeltoEngine.PhysicsMaterial2D)",
                 void (*)(Collider2D*, PhysicsMaterial2D*))
    (this, value);
}

float CircleCollider2D::get_radius()
{
    return AMBREL_ICALL("VeltoEngine.CircleCollider2D::get_radius()", float (*)(CircleCollider2D*))(this);
}

void CircleCollider2D::set_radius(float value)
{
    AMBREL_ICALL("VeltoEngine.CircleCollider2D::set_radius(System.Single)", void (*)(CircleCollider2D*, float))
    (this, value);
}

// The managed array is handed over as one pointer. Its length travels inside the array object, so
// no count is passed.
void EdgeCollider2D::set_points(ambrel::ArrayOf<Vector2>* value)
{
    AMBREL_ICALL("VeltoEngine.EdgeCollider2D::set_points(VeltoEngine.Vector2[])",
                 void (*)(EdgeCollider2D*, ambrel::ArrayOf<Vector2>*))
    (this, value);
}

// Has the same shape as the edge version but its own engine entry, as the signature text names the
// declaring class.
void PolygonCollider2D::set_points(ambrel::ArrayOf<Vector2>* value)
{
    AMBREL_ICALL("VeltoEngine.PolygonCollider2D::set_points(VeltoEngine.Vector2[])",
                 void (*)(PolygonCollider2D*, ambrel::ArrayOf<Vector2>*))
    (this, value);
}

// Sets one outline out of several, chosen by index. Neither the index nor the array is checked on
// this side, so the caller keeps the index in line with the count given to set_pathCount.
void PolygonCollider2D::SetPath(int32_t index, ambrel::ArrayOf<Vector2>* points)
{
    AMBREL_ICALL("VeltoEngine.PolygonCollider2D::SetPath(System.Int32,VeltoEngine.Vector2[])",
                 void (*)(PolygonCollider2D*, int32_t, ambrel::ArrayOf<Vector2>*))
    (this, index, points);
}

// Sets how many outlines the polygon has, which the indexes passed to SetPath refer to.
void PolygonCollider2D::set_pathCount(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.PolygonCollider2D::set_pathCount(System.Int32)", void (*)(PolygonCollider2D*, int32_t))
    (this, value);
}

// ---- effectors -----------------------------------------------------------------------------------
void AreaEffector2D::set_forceAngle(float value)
{
    AMBREL_ICALL("VeltoEngine.AreaEffector2D::set_forceAngle(System.Single)", void (*)(AreaEffector2D*, float))
    (this, value);
}

// Decides how the angle from set_forceAngle is read: in world space when true, otherwise relative
// to the object.
void AreaEffector2D::set_useGlobalAngle(bool value)
{
    AMBREL_ICALL("VeltoEngine.AreaEffector2D::set_useGlobalAngle(System.Boolean)", void (*)(AreaEffector2D*, int32_t))
    (this, ToICallBool(value));
}

void AreaEffector2D::set_forceMagnitude(float value)
{
    AMBREL_ICALL("VeltoEngine.AreaEffector2D::set_forceMagnitude(System.Single)", void (*)(AreaEffector2D*, float))
    (this, value);
}

// Goes to the engine separately from the magnitude; nothing here combines the two values.
void AreaEffector2D::set_forceVariation(float value)
{
    AMBREL_ICALL("VeltoEngine.AreaEffector2D::set_forceVariation(System.Single)", void (*)(AreaEffector2D*, float))
    (this, value);
}
} // namespace VeltoEngine

// Ties the C++ types above to their managed names. Parents are named by string, so each must be
// kept equal to the C++ base by hand.
AMBREL_CLASSES(VeltoEnginePhysics2D)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // Registered with int32_t as its underlying type, the same width INTERNAL_CALL_AddForce casts
    // to.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "ForceMode2D");
    // The value type returned by Raycast. Body and transform appear among the methods but not
    // among the fields, because they are worked out from m_Collider on demand.
    DefineValueType<RaycastHit2D>(kEngineAssembly, "VeltoEngine", "RaycastHit2D")
        .Field("m_Centroid", &RaycastHit2D::m_Centroid, kFieldPrivate)
        .Field("m_Point", &RaycastHit2D::m_Point, kFieldPrivate)
        .Field("m_Normal", &RaycastHit2D::m_Normal, kFieldPrivate)
        .Field("m_Distance", &RaycastHit2D::m_Distance, kFieldPrivate)
        .Field("m_Fraction", &RaycastHit2D::m_Fraction, kFieldPrivate)
        .Field("m_Collider", &RaycastHit2D::m_Collider, kFieldPrivate)
        .Method<&RaycastHit2D::get_point>("get_point")
        .Method<&RaycastHit2D::get_normal>("get_normal")
        .Method<&RaycastHit2D::get_distance>("get_distance")
        .Method<&RaycastHit2D::get_fraction>("get_fraction")
        .Method<&RaycastHit2D::get_collider>("get_collider")
        .Method<&RaycastHit2D::get_rigidbody>("get_rigidbody")
        .Method<&RaycastHit2D::get_transform>("get_transform");
    // Holds two colliders, one for each side of the contact, so the accessors must not be swapped
    // when this list is edited.
    DefineValueType<ContactPoint2D>(kEngineAssembly, "VeltoEngine", "ContactPoint2D")
        .Field("m_Point", &ContactPoint2D::m_Point, kFieldPrivate)
        .Field("m_Normal", &ContactPoint2D::m_Normal, kFieldPrivate)
        .Field("m_Collider", &ContactPoint2D::m_Collider, kFieldPrivate)
        .Field("m_OwnCollider", &ContactPoint2D::m_OwnCollider, kFieldPrivate)
        .Method<&ContactPoint2D::get_point>("get_point")
        .Method<&ContactPoint2D::get_normal>("get_normal")
        .Method<&ContactPoint2D::get_collider>("get_collider")
        .Method<&ContactPoint2D::get_otherCollider>("get_otherCollider");
    // A class and not a value type, unlike the two records above, so scripts share one object by
    // reference. get_gameObject has no field behind it: it is derived from the first two.
    DefineClass<Collision2D>(kEngineAssembly, "VeltoEngine", "Collision2D")
        .Field("m_Rigidbody", &Collision2D::m_Rigidbody, kFieldPrivate)
        .Field("m_Collider", &Collision2D::m_Collider, kFieldPrivate)
        .Field("m_Contacts", &Collision2D::m_Contacts, kFieldPrivate)
        .Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, kFieldPrivate)
        .Field("m_Enabled", &Collision2D::m_Enabled, kFieldPrivate)
        .Method<&Collision2D::get_rigidbody>("get_rigidbody")
        .Method<&Collision2D::get_collider>("get_collider")
        .Method<&Collision2D::get_contacts>("get_contacts")
        .Method<&Collision2D::get_relativeVelocity>("get_relativeVelocity")
        .Method<&Collision2D::get_enabled>("get_enabled")
        .Method<&Collision2D::get_gameObject>("get_gameObject");
    using IgnoreWithFlag = void (*)(Collider2D*, Collider2D*, bool);
    using IgnorePair = void (*)(Collider2D*, Collider2D*);
    using RaycastFull = RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float);
    using RaycastShort = RaycastHit2D (*)(Vector2, Vector2, float, int32_t);
    // Static in the managed sense, like Physics: sealed, abstract and the size of a bare object.
    // IgnoreCollision and Raycast need the casts to name one overload, while RaycastAll has a
    // single form and needs none.
    DefineClass(kEngineAssembly, "VeltoEngine", "Physics2D", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&Physics2D::get_gravity>("get_gravity")
        .Method<&Physics2D::set_gravity>("set_gravity")
        .Method<static_cast<IgnoreWithFlag>(&Physics2D::IgnoreCollision)>("IgnoreCollision")
        .Method<static_cast<IgnorePair>(&Physics2D::IgnoreCollision)>("IgnoreCollision")
        .Method<static_cast<RaycastFull>(&Physics2D::Raycast)>("Raycast")
        .Method<static_cast<RaycastShort>(&Physics2D::Raycast)>("Raycast")
        .Method<&Physics2D::RaycastAll>("RaycastAll")
        .Method<&Physics2D::INTERNAL_get_gravity>("INTERNAL_get_gravity")
        .Method<&Physics2D::INTERNAL_set_gravity>("INTERNAL_set_gravity")
        .Method<&Physics2D::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast")
        .Method<&Physics2D::INTERNAL_CALL_RaycastAll>("INTERNAL_CALL_RaycastAll");
    using AddForceWithMode = void (Rigidbody2D::*)(Vector2, ForceMode2D);
    using AddForcePlain = void (Rigidbody2D::*)(Vector2);
    // AddForce is registered twice, with and without a mode. These aliases are member function
    // pointers, since the methods run on an instance, whereas the Physics2D ones are plain
    // function pointers.
    DefineClass<Rigidbody2D>(kEngineAssembly, "VeltoEngine", "Rigidbody2D")
        .Parent("VeltoEngine", "Component")
        .Method<&Rigidbody2D::get_velocity>("get_velocity")
        .Method<&Rigidbody2D::set_velocity>("set_velocity")
        .Method<&Rigidbody2D::INTERNAL_get_velocity>("INTERNAL_get_velocity")
        .Method<&Rigidbody2D::INTERNAL_set_velocity>("INTERNAL_set_velocity")
        .Method<&Rigidbody2D::get_gravityScale>("get_gravityScale")
        .Method<&Rigidbody2D::set_gravityScale>("set_gravityScale")
        .Method<&Rigidbody2D::IsSleeping>("IsSleeping")
        .Method<&Rigidbody2D::Sleep>("Sleep")
        .Method<&Rigidbody2D::WakeUp>("WakeUp")
        .Method<static_cast<AddForceWithMode>(&Rigidbody2D::AddForce)>("AddForce")
        .Method<static_cast<AddForcePlain>(&Rigidbody2D::AddForce)>("AddForce")
        .Method<&Rigidbody2D::INTERNAL_CALL_AddForce>("INTERNAL_CALL_AddForce");
    // Derives from Object and not from Component: a material is an asset that colliders refer to,
    // not a part attached to a game object.
    DefineClass<PhysicsMaterial2D>(kEngineAssembly, "VeltoEngine", "PhysicsMaterial2D")
        .Parent("VeltoEngine", "Object")
        .Method<&PhysicsMaterial2D::get_bounciness>("get_bounciness")
        .Method<&PhysicsMaterial2D::set_bounciness>("set_bounciness")
        .Method<&PhysicsMaterial2D::set_friction>("set_friction");
    // The parent is Behaviour, where the 3D Collider has Component. The shape classes below name
    // this class as their parent and so don't repeat its methods.
    DefineClass<Collider2D>(kEngineAssembly, "VeltoEngine", "Collider2D")
        .Parent("VeltoEngine", "Behaviour")
        .Method<&Collider2D::set_isTrigger>("set_isTrigger")
        .Method<&Collider2D::set_usedByEffector>("set_usedByEffector")
        .Method<&Collider2D::get_attachedRigidbody>("get_attachedRigidbody")
        .Method<&Collider2D::get_sharedMaterial>("get_sharedMaterial")
        .Method<&Collider2D::set_sharedMaterial>("set_sharedMaterial");
    DefineClass<CircleCollider2D>(kEngineAssembly, "VeltoEngine", "CircleCollider2D")
        .Parent("VeltoEngine", "Collider2D")
        .Method<&CircleCollider2D::get_radius>("get_radius")
        .Method<&CircleCollider2D::set_radius>("set_radius");
    DefineClass<EdgeCollider2D>(kEngineAssembly, "VeltoEngine", "EdgeCollider2D")
        .Parent("VeltoEngine", "Collider2D")
        .Method<&EdgeCollider2D::set_points>("set_points");
    // set_points and SetPath are both registered, for a single outline and for an indexed one.
    DefineClass<PolygonCollider2D>(kEngineAssembly, "VeltoEngine", "PolygonCollider2D")
        .Parent("VeltoEngine", "Collider2D")
        .Method<&PolygonCollider2D::set_points>("set_points")
        .Method<&PolygonCollider2D::SetPath>("SetPath")
        .Method<&PolygonCollider2D::set_pathCount>("set_pathCount");
    // A common base without methods of its own; it links AreaEffector2D to Behaviour.
    DefineClass<Effector2D>(kEngineAssembly, "VeltoEngine", "Effector2D").Parent("VeltoEngine", "Behaviour");
    // Exposes setters alone, so scripts can configure the effector through these entries but not
    // read the values back.
    DefineClass<AreaEffector2D>(kEngineAssembly, "VeltoEngine", "AreaEffector2D")
        .Parent("VeltoEngine", "Effector2D")
        .Method<&AreaEffector2D::set_forceAngle>("set_forceAngle")
        .Method<&AreaEffector2D::set_useGlobalAngle>("set_useGlobalAngle")
        .Method<&AreaEffector2D::set_forceMagnitude>("set_forceMagnitude")
        .Method<&AreaEffector2D::set_forceVariation>("set_forceVariation");
}
