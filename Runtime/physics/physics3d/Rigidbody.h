#pragma once
// The body side of 3D physics: one dynamic platform actor that carries the
// shapes of the colliders below it. The player registers no body class
// (class ID 54); programs that simulate bodies register it themselves with
// Rigidbody::RegisterClass before the classes are set up. Main thread only.
#include "Platform/physx/PhysX.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameObject.h"

#include <vector>

struct InterpolationRecord
{
    InterpolationRecord* prev = nullptr;
    InterpolationRecord* next = nullptr;
    Vector3f previousPosition{0, 0, 0};
    Quaternionf previousRotation{0, 0, 0, 1};
    class Rigidbody* body = nullptr;
    int skip = 1;
};

enum : int
{
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 0x10,
    kFreezeRotationY = 0x20,
    kFreezeRotationZ = 0x40,
    kFreezePosition = 14,
    kFreezeRotation = 0x70,
};

// One wheel of a body's vehicle: where it sits (its Transform and the centre
// in it) and its suspension, in the wheel's unscaled units. The collider,
// when there is one, is the wheel's shape on the body.
struct RigidbodyWheel
{
    const Transform* transform = nullptr;
    Vector3f center{0, 0, 0};
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    float forceAppPointDistance = 0.0f;
    // 0 the wheel hangs at full droop at rest, 1 fully compressed.
    float targetPosition = 0.5f;
    class Collider* collider = nullptr;
};

class Rigidbody : public Velto::Component
{
    VELTO_OBJECT_CLASS(Rigidbody, Velto::Component, kClassRigidbody, "Rigidbody", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;
    void OnBeforeDestroy() override;
    void Deactivate(int deactivationMode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    void Create(bool addToScene);
    void ReleaseActor(bool reattach);
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }

    int GetCollisionDetectionMode() const { return m_CollisionDetectionMode; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    bool IsKinematic() const { return m_IsKinematic; }
    float GetMass() const { return m_Mass; }
    bool HasAutomaticMass() const { return m_AutomaticMass; }
    int GetInterpolation() const { return m_Interpolation; }
    int GetConstraints() const { return m_Constraints; }
    bool IsSleeping() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    InterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    int GetPendingMoveFlags() const { return m_PendingMoves; }

    void SetMass(float mass);
    void SetVelocity(const Vector3f& v);
    void SetAngularVelocity(const Vector3f& w);
    void SetPosition(const Vector3f& p);
    void SetRotation(const Quaternionf& q);
    void SetIsKinematic(bool kinematic);
    void SetUseGravity(bool gravity);
    void SetConstraints(int bits);
    void SetCollisionDetectionMode(int mode);
    void SetDetectCollisions(bool detect);
    void SetInertiaTensor(const Vector3f& tensor);
    void SetInterpolation(int mode);
    void MovePosition(const Vector3f& p);
    void MoveRotation(const Quaternionf& q);
    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdateInterpolation();
    void WakeUpActor();
    // A body that drives a vehicle has its vehicle's shapes tagged again.
    void MarkDirty();
    uint32_t GetVehicleIndex() const { return m_VehicleIndex; }
    void SetVehicleIndex(uint32_t index) { m_VehicleIndex = index; }
    // The centre-of-mass pose, relative to the body; setting either part
    // turns the automatic mass off.
    void SetCenterOfMass(const Vector3f& position);
    void SetInertiaTensorRotation(const Quaternionf& rotation);

    // The vehicle this body carries (not owned) and its wheels, one per wheel
    // of the vehicle's simulation data; their suspension follows the body.
    void SetVehicle(physx::PxVehicleWheels* vehicle, std::vector<RigidbodyWheel> wheels);
    physx::PxVehicleWheels* GetVehicle() const { return m_Vehicle; }
    // Each enabled wheel's share of the body's mass, from its place.
    void RecomputeSprungMasses();
    // The wheel's radius, suspension and force points, scaled by its
    // Transform and placed from the centre of mass.
    void UpdateWheelSuspensionGeometry(uint32_t wheel);

private:
    void RecreateColliderShapes();

    physx::PxRigidDynamic* m_Actor = nullptr;
    physx::PxVehicleWheels* m_Vehicle = nullptr;
    std::vector<RigidbodyWheel> m_Wheels;
    uint32_t m_VehicleIndex = 0xFFFFFFFFu;
    InterpolationRecord* m_InterpolationRecord = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int m_Constraints = 0;
    int m_CollisionDetectionMode = 0;
    int m_AppliedCollisionDetectionMode = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    int m_Interpolation = 0;
    int m_PendingMoves = 0;
};
