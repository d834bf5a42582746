/*
 * Declares the C++ side of the 2D physics types, so that engine-written records and internal-call
 * wrappers agree on layouts and signatures. Ray queries take their vectors by value in the public
 * form and by reference in the INTERNAL_CALL form, which delivers a hit through its last
 * parameter; the caller then reads the record through small getters. Collisions travel the other
 * way, from the engine to a script, as a Collision2D holding an array of ContactPoint2D. Bodies,
 * colliders and effectors declare no fields here, so their state is reached through get and set
 * methods.
 */
#pragma once
// The managed 2D physics API: Physics2D's settings and queries, Rigidbody2D,
// the Collider2D family, PhysicsMaterial2D, the effectors and the records in
// which ray hits and collisions reach scripts. Thin wrappers over internal
// calls; the engine writes the records by these layouts.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
// The int32_t base fixes the enum at four bytes, the width at which INTERNAL_CALL_AddForce takes
// it.
enum class ForceMode2D : int32_t
{
    Force = 0,
    Impulse = 1,
};

// Declared ahead because the records below hold pointers to these types. A pointer needs no
// complete type, but code that looks inside one must come after its definition.
struct Rigidbody2D;
struct Collider2D;

// 40 bytes, written by the engine.
struct RaycastHit2D
{
    // The vectors sit at offsets 0, 8 and 16, the floats at 24 and 28 and the collider pointer at
    // 32. Moving a field would make the getters read the wrong bytes. The centroid has no getter.
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Collider2D* m_Collider;

    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
    float get_fraction() { return m_Fraction; }
    Collider2D* get_collider() { return m_Collider; }
    Rigidbody2D* get_rigidbody();
    Transform* get_transform();
};
// With 8-byte pointers, 3 * 8 + 2 * 4 + 8 = 40. The check catches a changed size, not two swapped
// fields of equal size.
static_assert(sizeof(RaycastHit2D) == 40, "the engine writes ray hits as 40 bytes");

// 32 bytes, written by the engine: the other party's collider, then the receiver's own.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OwnCollider;

    Vector2 get_point() { return m_Point; }
    Vector2 get_normal() { return m_Normal; }
    Collider2D* get_collider() { return m_Collider; }
    // Despite the name, this returns the receiver's own collider; the other party's comes from
    // get_collider().
    Collider2D* get_otherCollider() { return m_OwnCollider; }
};
// 8 + 8 + 8 + 8 = 32. Exchanging the two collider pointers would still pass this check and would
// swap the two parties.
static_assert(sizeof(ContactPoint2D) == 32, "the engine writes contact points as 32 bytes");

// Made by the engine for a collision message, oriented toward the receiver.
struct Collision2D : Object
{
    // As an Object this is a managed instance reached by pointer, unlike the plain structs above.
    // No size check guards its fields, so their order has to be kept by hand.
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    ambrel::ArrayOf<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    ambrel::ArrayOf<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    bool get_enabled() { return m_Enabled; }
    GameObject* get_gameObject();
};

struct Physics2D
{
    static Vector2 get_gravity();
    static void set_gravity(Vector2 value);
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore);
    // The short form turns the ignoring on; passing false takes the three-argument form.
    static void IgnoreCollision(Collider2D* collider1, Collider2D* collider2)
    {
        IgnoreCollision(collider1, collider2, true);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    // Has no depth parameters, although the internal call behind the name takes both minDepth and
    // maxDepth.
    static ambrel::ArrayOf<RaycastHit2D>* RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                     int32_t layerMask);

    // Vectors cross into the engine by reference, so even the setter needs a named variable to
    // bind to.
    static void INTERNAL_get_gravity(Vector2& value);
    static void INTERNAL_set_gravity(Vector2& value);
    static void INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance, int32_t layerMask,
                                               float minDepth, float maxDepth, RaycastHit2D& hit);
    static ambrel::ArrayOf<RaycastHit2D>* INTERNAL_CALL_RaycastAll(Vector2& origin, Vector2& direction, float distance,
                                                                   int32_t layerMask, float minDepth, float maxDepth);
};

struct Rigidbody2D : Component
{
    Vector2 get_velocity();
    void set_velocity(Vector2 value);
    void INTERNAL_get_velocity(Vector2& value);
    void INTERNAL_set_velocity(Vector2& value);
    float get_gravityScale();
    void set_gravityScale(float value);
    bool IsSleeping();
    void Sleep();
    void WakeUp();
    void AddForce(Vector2 force, ForceMode2D mode);
    void AddForce(Vector2 force) { AddForce(force, ForceMode2D::Force); }
    // Static, with the body as an explicit first argument, where the INTERNAL_ velocity methods
    // above are instance methods.
    static void INTERNAL_CALL_AddForce(Rigidbody2D* self, Vector2& force, ForceMode2D mode);
};

struct PhysicsMaterial2D : EngineObject
{
    float get_bounciness();
    void set_bounciness(float value);
    // Friction can be set but not read back through this type; bounciness has both directions.
    void set_friction(float value);
};

struct Collider2D : Behaviour
{
    void set_isTrigger(bool value);
    void set_usedByEffector(bool value);
    Rigidbody2D* get_attachedRigidbody();
    PhysicsMaterial2D* get_sharedMaterial();
    void set_sharedMaterial(PhysicsMaterial2D* value);
};

struct CircleCollider2D : Collider2D
{
    float get_radius();
    void set_radius(float value);
};

struct EdgeCollider2D : Collider2D
{
    void set_points(ambrel::ArrayOf<Vector2>* value);
};

struct PolygonCollider2D : Collider2D
{
    void set_points(ambrel::ArrayOf<Vector2>* value);
    // Addresses one path by index, whereas set_points takes no index.
    void SetPath(int32_t index, ambrel::ArrayOf<Vector2>* points);
    void set_pathCount(int32_t value);
};

// Adds nothing to Behaviour; it gives effectors a common base, as in the managed hierarchy.
struct Effector2D : Behaviour
{
};

struct AreaEffector2D : Effector2D
{
    void set_forceAngle(float value);
    void set_useGlobalAngle(bool value);
    void set_forceMagnitude(float value);
    void set_forceVariation(float value);
};
} // namespace VeltoEngine

// Ties each type above to its managed namespace and name. The first argument is the qualified C++
// name, since these lines stand outside the namespace.
AMBREL_MANAGED_NAME(VeltoEngine::ForceMode2D, "VeltoEngine", "ForceMode2D")
AMBREL_MANAGED_NAME(VeltoEngine::RaycastHit2D, "VeltoEngine", "RaycastHit2D")
AMBREL_MANAGED_NAME(VeltoEngine::ContactPoint2D, "VeltoEngine", "ContactPoint2D")
AMBREL_MANAGED_NAME(VeltoEngine::Collision2D, "VeltoEngine", "Collision2D")
AMBREL_MANAGED_NAME(VeltoEngine::Physics2D, "VeltoEngine", "Physics2D")
AMBREL_MANAGED_NAME(VeltoEngine::Rigidbody2D, "VeltoEngine", "Rigidbody2D")
AMBREL_MANAGED_NAME(VeltoEngine::PhysicsMaterial2D, "VeltoEngine", "PhysicsMaterial2D")
AMBREL_MANAGED_NAME(VeltoEngine::Collider2D, "VeltoEngine", "Collider2D")
AMBREL_MANAGED_NAME(VeltoEngine::CircleCollider2D, "VeltoEngine", "CircleCollider2D")
AMBREL_MANAGED_NAME(VeltoEngine::EdgeCollider2D, "VeltoEngine", "EdgeCollider2D")
AMBREL_MANAGED_NAME(VeltoEngine::PolygonCollider2D, "VeltoEngine", "PolygonCollider2D")
AMBREL_MANAGED_NAME(VeltoEngine::Effector2D, "VeltoEngine", "Effector2D")
AMBREL_MANAGED_NAME(VeltoEngine::AreaEffector2D, "VeltoEngine", "AreaEffector2D")
