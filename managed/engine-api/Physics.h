/*
 * Declares the 3D collider types and the static ray cast functions that scripts call. A cast
 * starts in one of the public overloads, which narrow down to a single form taking vectors, and
 * that form hands addresses to an INTERNAL_CALL function that enters the engine. A single cast
 * fills the caller's RaycastHit, while RaycastAll returns a managed array of the same record. No
 * state is kept here apart from the hit records themselves, so their layout is the contract
 * between both sides.
 */
#pragma once
// The managed 3D physics API: ray casts with their RaycastHit record, the
// collider's bounds and the mesh collider's mesh. Thin wrappers over
// internal calls; the engine writes RaycastHit by this layout.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
// A forward declaration is enough, since the header uses Mesh only through a pointer.
struct Mesh;

struct Collider : Component
{
    Bounds get_bounds();
    // The by-reference form that get_bounds calls with a local to fill.
    void INTERNAL_get_bounds(Bounds& value);
};

struct MeshCollider : Collider
{
    void set_sharedMesh(Mesh* value);
};

// Empty, yet needed as a distinct type for its own registration and managed name.
struct SphereCollider : Collider
{
};

// 48 bytes, written by the engine.
struct RaycastHit
{
    // Member order is part of the layout: reordering could keep the size at 48 and still make the
    // accessors read the wrong values.
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Collider* m_Collider;

    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    float get_distance() { return m_Distance; }
    Collider* get_collider() { return m_Collider; }
};
// 12 + 12 + 4 + 4 + 8 + 8 = 48, with the collider pointer at offset 40. The sum relies on 8-byte
// pointers.
static_assert(sizeof(RaycastHit) == 48, "the engine writes ray hits as 48 bytes");

struct Physics
{
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static ambrel::ArrayOf<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static ambrel::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction);
    static ambrel::ArrayOf<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                               float maxDistance, int32_t layerMask,
                                               QueryTriggerInteraction queryTriggerInteraction);
    static ambrel::ArrayOf<RaycastHit>* INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction,
                                                                 float maxDistance, int32_t layerMask,
                                                                 QueryTriggerInteraction queryTriggerInteraction);
};
} // namespace VeltoEngine

// These names repeat the ones used at registration, and the two must stay equal.
AMBREL_MANAGED_NAME(VeltoEngine::Collider, "VeltoEngine", "Collider")
AMBREL_MANAGED_NAME(VeltoEngine::MeshCollider, "VeltoEngine", "MeshCollider")
AMBREL_MANAGED_NAME(VeltoEngine::SphereCollider, "VeltoEngine", "SphereCollider")
AMBREL_MANAGED_NAME(VeltoEngine::RaycastHit, "VeltoEngine", "RaycastHit")
AMBREL_MANAGED_NAME(VeltoEngine::Physics, "VeltoEngine", "Physics")
