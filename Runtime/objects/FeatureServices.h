#pragma once
// What the object model and the features call of the optional feature
// modules: 3D physics (bodies, colliders, collision meshes, cloth), audio
// follows the player's pause state. Each module implements its interface and
// stores it with Service<I>::Set (core/base/Service.h) when it
// initialises; null means the module is absent and the caller skips the call.
// Main thread.
#include "core/base/Service.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

class Object;
class Mesh;
class Matrix4x4f;
class Rigidbody;
class Collider;
class MeshCollider;
struct CollisionRecord;
namespace physx
{
class PxBase;
class PxInputStream;
class PxHeightField;
class PxTriangleMesh;
class PxConvexMesh;
} // namespace physx

// A body's pose and motion as network synchronisation stores it.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};
static_assert(sizeof(RigidbodyState) == 52, "13 floats: position, rotation, velocity, angular velocity");

// The 3D physics module (Runtime/physics/physics3d). Code outside it reaches
// bodies, colliders, cooking and cloth only through these operations.
class IPhysics
{
public:
    virtual ~IPhysics() = default;
    // Position, rotation (a rotation that is not unit length is refused),
    // velocity, angular velocity, in that order.
    // The body is an object of the body class (class 54).
    virtual void SetRigidbodyState(Object& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(const Object& body, RigidbodyState& out) = 0;
    virtual Vector3f GetRigidbodyVelocity(const Rigidbody& body) = 0;
    // The physics manager's gravity; zero without a manager.
    virtual Vector3f GetGravity() = 0;
    // Does nothing for an object that is not a capsule collider.
    virtual void SetCapsuleHeight(Object& collider, float height) = 0;
    // The managed "Collision" of a collision message; null for a null record.
    virtual ScriptingObjectPtr ConvertCollisionToScripting(const CollisionRecord* record) = 0;
    virtual int32_t GetColliderMaterialInstanceID(const Collider& collider) = 0;
    virtual int32_t GetMeshColliderMeshInstanceID(const MeshCollider& collider) = 0;
    // A convex or triangle platform mesh cooked from the mesh, or null.
    virtual void* CreateMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int flags) = 0;
    // The cooked bytes; out is left empty when the mesh cannot be cooked.
    virtual void CookMesh(const Mesh& mesh, bool convex, int cookingOptions, dynamic_array<uint8_t>& out) = 0;
    // Skinned positions (and normals, or null) every stride bytes; finish
    // reads the simulated vertices back. Nothing for an object that is not
    // a cloth.
    virtual void UpdateClothSkinning(Object& cloth, const Vector3f* positions, const Vector3f* normals, size_t stride,
                                     bool finish) = 0;
    // Nothing for null.
    virtual void ReleaseObject(physx::PxBase* object) = 0;
    virtual physx::PxHeightField* CreateHeightFieldFromStream(physx::PxInputStream& stream) = 0;
    virtual void ReleaseTriangleMesh(physx::PxTriangleMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(physx::PxConvexMesh* mesh) = 0;
    // Reads cooked bytes in place: a convex mesh when convex is true, else a
    // triangle mesh; null (and one platform error) for damaged bytes.
    virtual void* CreateMeshFromStream(bool convex, const uint8_t* bytes, int32_t size) = 0;
    // Frees storage from the global operator new; nothing for null.
    virtual void DeleteObject(void* pointer) = 0;
};

// The audio module (Runtime/Audio). The player's pause and clean-up calls
// are IAudioPlayerEvents (Runtime/Audio/Audio.h), the script filters'
// IAudioFilters (Runtime/Mono/FeatureServices.h).
class IAudio
{
public:
    virtual ~IAudio() = default;
    // The player's pause state: every source pauses.
    virtual void SetPlayerPause(bool paused) = 0;
};
