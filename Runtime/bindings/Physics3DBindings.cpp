// VeltoEngine.Physics and the 3D colliders: the native side of their
// internal calls, registered in this order.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/AABB.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"

#include <cmath>
#include <cstring>

namespace
{
// The managed RaycastHit: the native record with the collider as a reference.
struct ManagedRaycastHit
{
    // Laid out to match the managed struct byte for byte; the order differs from the 2D record,
    // with the face index and distance ahead of the uv pair.
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex;
    float distance;
    Vector2f uv;
    ScriptingObjectPtr collider;
};
// The sum is 12 + 12 for the vectors, 4 + 4 for the index and distance, 8 for uv and 8 for the
// reference, which makes 48 and leaves the reference aligned on 40.
static_assert(sizeof(ManagedRaycastHit) == 48, "managed RaycastHit layout");

ManagedRaycastHit ToManaged(const PhysicsQueryHit& hit)
{
    // Positional like its 2D counterpart, so the order here must follow the struct's declaration.
    return ManagedRaycastHit{hit.point, hit.normal, hit.faceIndex, hit.distance, hit.uv,
                             GetOrCreateScriptingObject(hit.collider)};
}

// The unit ray, or false for a direction of length 1e-5 or less.
bool UnitRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is refused as well, since any
    // comparison with NaN is false. It also keeps the division below away from zero.
    if (!(length > 1e-5f))
        return false;
    // A direction of (0, 0, 2) has length 2 and becomes (0, 0, 1), so hit distances are measured
    // in world units however long the script's vector was. On failure ray is left unchanged.
    ray = Ray(origin, direction / length);
    return true;
}

ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction,
                                                            ManagedRaycastHit* hit, float maxDistance,
                                                            int32_t layerMask, int32_t triggerMode)
{
    // Cleared before the early returns, so a miss never leaves an old collider in the caller's
    // struct. The other fields are not reset and mean something only when the result is 1.
    hit->collider = nullptr;
    Ray ray;
    PhysXRaycast* raycast = GetPhysXRaycast();
    // A missing physics module and a direction too short to use both count as a miss, not as an
    // error.
    if (raycast == nullptr || !UnitRay(*origin, *direction, ray))
        return 0;
    PhysicsQueryHit found;
    if (!raycast->Raycast(ray, layerMask, triggerMode, found, maxDistance))
        return 0;
    *hit = ToManaged(found);
    return 1;
}

ScriptingArrayPtr Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction,
                                                          float maxDistance, int32_t layerMask, int32_t triggerMode)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr elementClass = common != nullptr ? common->raycastHit : nullptr;
    dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
    Ray ray;
    PhysXRaycast* raycast = GetPhysXRaycast();
    // When this test fails the list stays empty, so scripts receive an array of length 0, the same
    // as for a ray that meets nothing.
    if (raycast != nullptr && UnitRay(*origin, *direction, ray))
        raycast->RaycastAll(ray, layerMask, triggerMode, hits, maxDistance);
    const int count = static_cast<int>(hits.size());
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(ManagedRaycastHit), count);
    // If the array could not be created the loop body never runs and null is returned.
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        const ManagedRaycastHit element = ToManaged(hits[i]);
        // Copies the complete record into its slot; the stride given to the address function must
        // equal the element size used to create the array.
        std::memcpy(GetScriptingArrayElementAddress(array, i, sizeof element), &element, sizeof element);
    }
    return array;
}

void Collider_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* value)
{
    *value = ResolveSelf<Collider>(self)->GetBounds();
}

void MeshCollider_Set_Custom_PropSharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Resolved before the mesh is read, so a destroyed collider raises even when the mesh is null.
    MeshCollider* collider = ResolveSelf<MeshCollider>(self);
    // Starts at 0 so that a null mesh passes ID 0. Otherwise the ID is read from byte 16 of the
    // managed object, the same place the 2D bindings read it from, and no native mesh is needed.
    InstanceID id = 0;
    if (mesh != nullptr)
        std::memcpy(&id, reinterpret_cast<const char*>(mesh) + 16, sizeof id);
    collider->SetSharedMesh(id);
}
} // namespace

// Has to run before scripts use the 3D physics calls, as this table is what connects the managed
// names to the private functions above.
void RegisterPhysics3DBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast},
        {"VeltoEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_CUSTOM_INTERNAL_CALL_RaycastAll},
        {"VeltoEngine.Collider::INTERNAL_get_bounds", &Collider_CUSTOM_INTERNAL_get_bounds},
        {"VeltoEngine.MeshCollider::set_sharedMesh", &MeshCollider_Set_Custom_PropSharedMesh},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
