// The managed 3D physics API: forwards to the engine's internal calls.
#include "managed/engine-api/Physics.h"

#include "managed/engine-api/Meshes.h"

namespace VeltoEngine
{
// Structs cross into the engine by address and the enum as a plain int32_t, so the pointer type
// below differs from this parameter list although both stand for the same managed signature. The
// order of arguments must stay the same in the text, the pointer type and the call.
bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                             float maxDistance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    return AMBREL_ICALL("VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast(VeltoEngine.Vector3&,VeltoEngine.Vector3&,"
                        "VeltoEngine.RaycastHit&,System.Single,System.Int32,VeltoEngine.QueryTriggerInteraction)",
                        bool (*)(Vector3*, Vector3*, RaycastHit*, float, int32_t, int32_t))(
        &origin, &direction, &hitInfo, maxDistance, layerMask, static_cast<int32_t>(queryTriggerInteraction));
}

// The hits come back as a managed array that the engine supplies, so there is no hitInfo
// parameter. The pointer is handed on untouched, without a check for null or for an empty array.
ambrel::ArrayOf<RaycastHit>* Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                               int32_t layerMask,
                                                               QueryTriggerInteraction queryTriggerInteraction)
{
    return AMBREL_ICALL("VeltoEngine.Physics::INTERNAL_CALL_RaycastAll(VeltoEngine.Vector3&,VeltoEngine.Vector3&,"
                        "System.Single,System.Int32,VeltoEngine.QueryTriggerInteraction)",
                        ambrel::ArrayOf<RaycastHit> * (*)(Vector3*, Vector3*, float, int32_t, int32_t))(
        &origin, &direction, maxDistance, layerMask, static_cast<int32_t>(queryTriggerInteraction));
}

// Origin and direction arrive by value, which gives the internal call two local copies to take the
// address of. The caller's vectors can't change through them, while hitInfo is the caller's own
// record and is written in place.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// Unpacks the ray and joins the overload above, so a cast by ray and a cast by origin and
// direction take the same path to the engine.
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.origin, ray.direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// Supplies UseGlobal for the trigger choice, which leaves it to the project-wide setting. The call
// has five arguments and so resolves to the ray overload with the explicit interaction, not back
// to this one.
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Raycast(ray, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

// The end point of the RaycastAll overloads: both ray forms arrive here before the internal call
// is made.
ambrel::ArrayOf<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

ambrel::ArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
{
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
}

// Mirrors the short Raycast: the same UseGlobal default, then two more steps through the ray
// overload and the vector overload.
ambrel::ArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
{
    return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

// The bounds are returned through a reference because the internal call has no return value and
// fills the struct behind the pointer.
void Collider::INTERNAL_get_bounds(Bounds& value)
{
    AMBREL_ICALL("VeltoEngine.Collider::INTERNAL_get_bounds(VeltoEngine.Bounds&)", void (*)(Collider*, Bounds*))
    (this, &value);
}

Bounds Collider::get_bounds()
{
    // Zeroed first, so the result is defined even for a field the engine doesn't write.
    Bounds value{};
    INTERNAL_get_bounds(value);
    return value;
}

// The mesh pointer is passed on without a test, so a null value reaches the engine as null.
void MeshCollider::set_sharedMesh(Mesh* value)
{
    AMBREL_ICALL("VeltoEngine.MeshCollider::set_sharedMesh(VeltoEngine.Mesh)", void (*)(MeshCollider*, Mesh*))
    (this, value);
}
} // namespace VeltoEngine

// Registers the types with the runtime by name. The strings must follow the managed names, since a
// typo in one of them still compiles.
AMBREL_CLASSES(VeltoEnginePhysics)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // The six fields are listed in memory order. m_FaceID and m_UV are registered as fields
    // although no accessor is registered for them.
    DefineValueType<RaycastHit>(kEngineAssembly, "VeltoEngine", "RaycastHit")
        .Field("m_Point", &RaycastHit::m_Point, kFieldPrivate)
        .Field("m_Normal", &RaycastHit::m_Normal, kFieldPrivate)
        .Field("m_FaceID", &RaycastHit::m_FaceID, kFieldPrivate)
        .Field("m_Distance", &RaycastHit::m_Distance, kFieldPrivate)
        .Field("m_UV", &RaycastHit::m_UV, kFieldPrivate)
        .Field("m_Collider", &RaycastHit::m_Collider, kFieldPrivate)
        .Method<&RaycastHit::get_point>("get_point")
        .Method<&RaycastHit::get_normal>("get_normal")
        .Method<&RaycastHit::get_distance>("get_distance")
        .Method<&RaycastHit::get_collider>("get_collider");
    DefineClass<Collider>(kEngineAssembly, "VeltoEngine", "Collider")
        .Parent("VeltoEngine", "Component")
        .Method<&Collider::get_bounds>("get_bounds")
        .Method<&Collider::INTERNAL_get_bounds>("INTERNAL_get_bounds");
    // Its parent is Collider, matching the C++ base, so get_bounds is registered once on Collider
    // and not repeated here.
    DefineClass<MeshCollider>(kEngineAssembly, "VeltoEngine", "MeshCollider")
        .Parent("VeltoEngine", "Collider")
        .Method<&MeshCollider::set_sharedMesh>("set_sharedMesh");
    // Adds no methods of its own; what it offers comes through Collider.
    DefineClass<SphereCollider>(kEngineAssembly, "VeltoEngine", "SphereCollider").Parent("VeltoEngine", "Collider");
    using RaycastFull = bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t, QueryTriggerInteraction);
    using RaycastRay = bool (*)(Ray, RaycastHit&, float, int32_t, QueryTriggerInteraction);
    using RaycastRayShort = bool (*)(Ray, RaycastHit&, float, int32_t);
    using AllFull = ambrel::ArrayOf<RaycastHit>* (*)(Vector3, Vector3, float, int32_t, QueryTriggerInteraction);
    using AllRay = ambrel::ArrayOf<RaycastHit>* (*)(Ray, float, int32_t, QueryTriggerInteraction);
    using AllRayShort = ambrel::ArrayOf<RaycastHit>* (*)(Ray, float, int32_t);
    // Physics has no instance data, so its size is that of a bare object. Sealed together with
    // abstract is how .NET metadata marks a static class. The casts to the aliases above pick one
    // overload each, because the address of an overloaded function is ambiguous without a target
    // type; three entries then share the name Raycast and three RaycastAll.
    DefineClass(kEngineAssembly, "VeltoEngine", "Physics", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<static_cast<RaycastFull>(&Physics::Raycast)>("Raycast")
        .Method<static_cast<RaycastRay>(&Physics::Raycast)>("Raycast")
        .Method<static_cast<RaycastRayShort>(&Physics::Raycast)>("Raycast")
        .Method<static_cast<AllFull>(&Physics::RaycastAll)>("RaycastAll")
        .Method<static_cast<AllRay>(&Physics::RaycastAll)>("RaycastAll")
        .Method<static_cast<AllRayShort>(&Physics::RaycastAll)>("RaycastAll")
        .Method<&Physics::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast")
        .Method<&Physics::INTERNAL_CALL_RaycastAll>("INTERNAL_CALL_RaycastAll");
}
