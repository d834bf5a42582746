#pragma once
// A component that puts its game object under the 2D simulation: one Box2D
// body (dynamic or kinematic) that carries the fixtures of the colliders on
// the game object and on descendants without a nearer rigidbody. Main thread.
#include "core/math/Quaternion.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/physics/Physics2DManager.h"

class b2Body;
class b2Joint;
class Collider2D;

enum RigidbodyInterpolation2D : uint8_t
{
    kInterpolateNone2D = 0,
    kInterpolate2D = 1,
    kExtrapolate2D = 2,
};

enum RigidbodySleepMode2D : uint8_t
{
    kSleepNever2D = 0,
    kSleepStartAwake2D = 1,
    kSleepStartAsleep2D = 2,
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX2D = 1,
    kFreezePositionY2D = 2,
    kFreezeRotation2D = 4,
};

enum ForceMode2D : int32_t
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1,
};

struct Pose2D
{
    Vector3f position;
    Quaternionf rotation;
};

// The record of root motion handed with "OnAnimatorMoveBuiltin".
struct RootMotion2D
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight;
    bool applied;
};

class Rigidbody2D : public Velto::Component
{
    VELTO_OBJECT_CLASS(Rigidbody2D, Velto::Component, kClassRigidbody2D, "Rigidbody2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody2D() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;

    static void InitializeClass();

    // Version 2; version 1 data also held m_FixedAngle (rotation frozen).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CreateBody();
    void DestroyBody();
    void RecreateChildColliders();
    void UpdateConstraints(bool destroyOnly);
    // The engine's mass rule, run at the end of every Box2D mass reset.
    void ApplyMassRule();

    b2Body* GetBody() const { return m_Body; }
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const; // degrees per second
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void AddForce(const Vector2f& force, int mode);
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    void MoveRotation(float angle);
    void FinishRotationMove();
    // Appends the distinct colliders of the body's fixtures; returns how many.
    int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;

    void OnTransformChanged(int mask);
    void OnAnimatorMove(RootMotion2D& motion);

    // Fields (serialized).
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int32_t m_Constraints;

    // Run-time state used by the manager.
    Physics2DListNode m_BucketNode;
    Physics2DListNode m_InterpolationNode;
    Pose2D m_PreviousPose;
    Pose2D m_CurrentPose;
    Pose2D m_NextPose;
    bool m_Writing = false;
    bool m_HistoryValid = false;
    bool m_AngularMovePending = false;
    float m_SavedAngularVelocity = 0.0f;

private:
    void ApplySettings();
    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeX = nullptr;
    b2Joint* m_FreezeY = nullptr;
    bool m_UpdatingConstraints = false;
};

// The rigidbody a collider on this game object attaches to: its own unless it
// is excluded or inactive, else the nearest active one up the hierarchy.
Rigidbody2D* FindAttachedRigidbody2D(Velto::GameObject& gameObject, const Rigidbody2D* excluded);
// The body angle (radians) about z of a rotation (q negated when w < 0).
float ZAngleOfRotation(const Quaternionf& q);

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = false;
            if (transfer.Transfer(fixedAngle, "m_FixedAngle"))
                m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation2D) : (m_Constraints & ~kFreezeRotation2D);
        }
    }
}
