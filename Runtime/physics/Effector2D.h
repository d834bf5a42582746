/*
 * Declares the effector base class with its contact record, and one concrete effector with force
 * and drag settings. Static hooks taking a Box2D contact and both colliders are the way in for
 * collision events, and the contacts being followed sit in m_Contacts. Physics2DManager links
 * effectors through m_ManagerNode and, before each world step, runs FixedUpdate on those whose
 * m_Contacts is not empty. Derived classes adjust the rest by overriding the small query methods.
 */
#pragma once
// Effectors: behaviours that decide which other colliders their game
// object's colliders may touch (the collider mask), follow those contacts and
// act on the touching bodies every fixed step. Main thread only.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/serialize/SerializeTraits.h"
#include "Runtime/physics/Physics2DManager.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class b2Contact;
class Collider2D;

// One contact sorted by role instead of Box2D's A and B, so effector code need not test which side
// it is on. The pointers are plain and own nothing, so a record must not outlive its b2Contact,
// which Box2D may reuse after destroying the contact.
struct EffectorContact2D
{
    b2Body* effectorBody;
    Collider2D* effectorCollider;
    b2Fixture* effectorFixture;
    // A Box2D chain shape has one child per edge, so a fixture alone does not tell which piece is
    // touching.
    int32_t effectorChildIndex;
    b2Body* otherBody;
    Collider2D* otherCollider;
    b2Fixture* otherFixture;
    int32_t otherChildIndex;
    b2Contact* contact;
    // Box2D's contact normal points from A to B; this tells whether it points away from the
    // effector or towards it.
    uint8_t effectorIsA;
};

class Effector2D : public Behaviour
{
    VELTO_OBJECT_CLASS(Effector2D, Behaviour, kClassEffector2D, "Effector2D", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Effector2D(MemoryLabel label, ObjectCreationMode mode);
    ~Effector2D() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Reset() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_UseColliderMask, "m_UseColliderMask", 1);
        transfer.Align();
        transfer.Transfer(m_ColliderMask, "m_ColliderMask", 1);
    }

    virtual void OnContactBegin(EffectorContact2D&) {}
    virtual void OnContactPreSolve(EffectorContact2D&) {}
    // The behaviour's own fixed update stays as it is; the manager calls this one.
    using Behaviour::FixedUpdate;
    // Called before the world steps, so a force applied here already acts in the same step.
    virtual void FixedUpdate(float timeStep) = 0;
    virtual bool RequiresFixedUpdate() const { return false; }
    virtual bool IsColliderExcluded(const Collider2D&) const { return false; }
    virtual bool UsesColliderMaskQuery() const { return true; }
    virtual bool UsesAreaQuery() const { return false; }
    virtual bool UsesSurfaceQuery() const { return false; }
    void RefreshColliders();

    // Contact hooks of the collision listener.
    static void ContactBegan(b2Contact* contact, Collider2D& effectorSide, Collider2D& other, bool effectorIsA);
    static void ContactPreSolved(b2Contact* contact, Collider2D& effectorSide, Collider2D& other, bool effectorIsA);
    static void ContactEnded(b2Contact* contact);
    // The collider mask test of the contact filter.
    static bool AllowsCollision(const Collider2D& a, const Collider2D& b);
    static bool AllowsCollisionOneSided(const Collider2D& collider, const Collider2D& other);

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    const dynamic_array<EffectorContact2D>& GetContacts() const { return m_Contacts; }

    bool m_UseColliderMask;
    BitField m_ColliderMask;
    Physics2DListNode m_ManagerNode;

protected:
    dynamic_array<EffectorContact2D> m_Contacts;
};

class AreaEffector2D : public Effector2D
{
    VELTO_OBJECT_CLASS(AreaEffector2D, Effector2D, kClassAreaEffector2D, "AreaEffector2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AreaEffector2D(MemoryLabel label, ObjectCreationMode mode);
    ~AreaEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    using Effector2D::FixedUpdate;
    void FixedUpdate(float timeStep) override;
    bool RequiresFixedUpdate() const override { return true; }
    bool UsesAreaQuery() const override { return true; }
    bool UsesSurfaceQuery() const override { return false; }

    // Version 2; older data had the angle in world space and called it
    // m_ForceDirection (a renamed field).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
        transfer.Align();
        transfer.Transfer(m_ForceAngle, "m_ForceAngle");
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Align();
        // Compiled only for transfer types that can report a stored version. It runs after the
        // fields are read, so for version 1 data the true set here replaces whatever was read and
        // the angle keeps its world-space meaning.
        if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        {
            if (transfer.IsStoredVersionAtMost(1))
                m_UseGlobalAngle = true;
        }
    }

    void SetForceAngle(float angle);
    void SetForceMagnitude(float magnitude);
    void SetForceVariation(float variation);
    // Advances the generator (xorshift128) and returns the new w.
    uint32_t NextRandom();

    bool m_UseGlobalAngle;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceTarget;
    // State of the generator. Four zero words would stay zero under xorshift, and NextRandom would
    // then return 0 each time.
    uint32_t m_Random[4];
};
