/*
 * Lets an effector on a collider filter its contacts, react to them and, for the area type, push
 * the bodies that touch it. ContactBegan, ContactPreSolved and ContactEnded take Box2D contacts
 * from the collision listener, and the first two recast them from the effector's side. Effectors
 * that need a fixed update keep those records in m_Contacts, which AreaEffector2D::FixedUpdate
 * walks to apply force and drag. The records hold raw body and fixture pointers, so each must be
 * removed when its contact ends.
 */
#include "Runtime/physics/Effector2D.h"

#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <box2d/box2d.h>
#include <cmath>

namespace
{
float Clamp(float value, float low, float high)
{
    // Written as a negated test so that NaN, which fails the comparison, becomes low: a NaN drag
    // turns into 0.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

Effector2D* CachedEffector(const Collider2D& collider)
{
    return collider.GetUsedByEffector() ? collider.GetEffector() : nullptr;
}

EffectorContact2D MakeRecord(b2Contact* contact, Collider2D& effectorSide, Collider2D& other, bool effectorIsA)
{
    EffectorContact2D record;
    b2Fixture* mine = effectorIsA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* theirs = effectorIsA ? contact->GetFixtureB() : contact->GetFixtureA();
    record.effectorBody = mine->GetBody();
    record.effectorCollider = &effectorSide;
    record.effectorFixture = mine;
    record.effectorChildIndex = effectorIsA ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.otherBody = theirs->GetBody();
    record.otherCollider = &other;
    record.otherFixture = theirs;
    record.otherChildIndex = effectorIsA ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.contact = contact;
    record.effectorIsA = effectorIsA ? 1 : 0;
    return record;
}

// Removes one record per call. If both colliders share an effector, ContactBegan stored two for
// the contact, and ContactEnded calls here once for each side.
void RemoveFirstOfContact(Effector2D* effector, b2Contact* contact, dynamic_array<EffectorContact2D>& contacts)
{
    (void)effector;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (contacts[i].contact == contact)
        {
            contacts.erase(contacts.begin() + i);
            return;
        }
    }
}
} // namespace

// ---- Effector2D --------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(Effector2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Effector2D)

Effector2D::Effector2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UseColliderMask(true), m_Contacts(kMemPhysics2D)
{
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

Effector2D::~Effector2D()
{
    m_ManagerNode.Unlink();
}

void Effector2D::OnBeforeDestroy()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UnregisterEffector(*this);
    m_ManagerNode.Unlink();
    Super::OnBeforeDestroy();
}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (mode == 0 || (mode & (kPostLoadCreatedByCode | kPostLoadAnimation)) != 0)
        RefreshColliders();
}

void Effector2D::RegisterWithManagers()
{
    // Only effectors that need a fixed update join the manager's list. UnregisterFromManagers does
    // not repeat the test, so it also runs for those that never joined.
    if (RequiresFixedUpdate())
    {
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->RegisterEffector(*this);
    }
}

void Effector2D::UnregisterFromManagers()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UnregisterEffector(*this);
}

// Box2D keeps a filter decision until a contact is flagged again, so the game object's colliders
// are refiltered for a changed mask to reach contacts that already exist.
void Effector2D::RefreshColliders()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    Velto::GameObject& go = GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(go.GetComponentClassIDAtIndex(i), kClassCollider2D))
            continue;
        Collider2D& collider = static_cast<Collider2D&>(go.GetComponentAtIndex(i));
        if (collider.GetEnabled() && collider.GetUsedByEffector() && collider.GetFixtureCount() > 0)
            collider.RefilterFixtures();
    }
}

void Effector2D::ContactBegan(b2Contact* contact, Collider2D& effectorSide, Collider2D& other, bool effectorIsA)
{
    Effector2D* effector = CachedEffector(effectorSide);
    if (effector == nullptr)
        return;
    EffectorContact2D record = MakeRecord(contact, effectorSide, other, effectorIsA);
    // Stored even while the effector is disabled, so that once enabled again it knows the contacts
    // that began meanwhile.
    if (effector->RequiresFixedUpdate())
        effector->m_Contacts.push_back(record);
    if (effector->GetEnabled())
        effector->OnContactBegin(record);
}

void Effector2D::ContactPreSolved(b2Contact* contact, Collider2D& effectorSide, Collider2D& other, bool effectorIsA)
{
    Effector2D* effector = CachedEffector(effectorSide);
    if (effector == nullptr)
        return;
    EffectorContact2D record = MakeRecord(contact, effectorSide, other, effectorIsA);
    if (effector->GetEnabled())
        effector->OnContactPreSolve(record);
}

void Effector2D::ContactEnded(b2Contact* contact)
{
    for (b2Fixture* fixture : {contact->GetFixtureA(), contact->GetFixtureB()})
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider == nullptr)
            continue;
        // The cached effector, whatever usedByEffector says now: the flag may
        // have been cleared while the contact lasted, and its record must go.
        if (Effector2D* effector = collider->GetEffector())
            RemoveFirstOfContact(effector, contact, effector->m_Contacts);
    }
}

bool Effector2D::AllowsCollisionOneSided(const Collider2D& collider, const Collider2D& other)
{
    // A collider that does not use an effector raises no objection. One that does, but has no
    // effector cached, refuses the contact.
    if (!collider.GetUsedByEffector())
        return true;
    const Effector2D* effector = collider.GetEffector();
    if (effector == nullptr || effector->IsColliderExcluded(other) || other.GetGameObjectPtr() == nullptr)
        return false;
    // For layer 5 the bit tested is 0x20. Masking with 31 keeps the shift in range.
    if ((effector->m_ColliderMask.m_Bits & (1u << (other.GetGameObject().GetLayer() & 31))) == 0)
        return false;
    const b2Body* body = other.GetBody();
    return body != nullptr && body->GetType() != b2_staticBody;
}

bool Effector2D::AllowsCollision(const Collider2D& a, const Collider2D& b)
{
    return a.GetEnabled() && b.GetEnabled() && AllowsCollisionOneSided(a, b) && AllowsCollisionOneSided(b, a);
}

// ---- AreaEffector2D ----------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(AreaEffector2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AreaEffector2D)

AreaEffector2D::AreaEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode)
{
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = 0;
    // The seed 0 spread by s(n+1) = 1812433253 * s(n) + 1.
    m_Random[0] = 0;
    // With all four words zero, NextRandom would return zero for ever, so at least one must be
    // set. Reset leaves the words alone and the sequence runs on.
    m_Random[1] = 1;
    m_Random[2] = 0x6C078966u;
    m_Random[3] = 0x714ACB3Fu;
}

AreaEffector2D::~AreaEffector2D() = default;

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = 0;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Brings stored values into the ranges the setters keep, so a range changed here must be
    // changed there too. An angle of 400 becomes 359.9999; it is limited, not wrapped round to 40.
    m_ForceAngle = Clamp(m_ForceAngle, -359.9999f, 359.9999f);
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -1e6f, 1e6f);
    m_ForceVariation = Clamp(m_ForceVariation, -1e6f, 1e6f);
    m_Drag = Clamp(m_Drag, 0.0f, 1e6f);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, 1e6f);
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
}

void AreaEffector2D::SetForceAngle(float angle)
{
    m_ForceAngle = Clamp(angle, -359.9999f, 359.9999f);
}

void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = Clamp(magnitude, -1e6f, 1e6f);
}

void AreaEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = Clamp(variation, -1e6f, 1e6f);
}

// Xorshift with four words of state: the oldest is mixed into the newest and the rest move down
// one place. From the starting seed the first t is 0 and the first result is 0x714AC516.
uint32_t AreaEffector2D::NextRandom()
{
    const uint32_t t = m_Random[0] ^ (m_Random[0] << 11);
    m_Random[0] = m_Random[1];
    m_Random[1] = m_Random[2];
    m_Random[2] = m_Random[3];
    m_Random[3] = m_Random[3] ^ (m_Random[3] >> 19) ^ t ^ (t >> 8);
    return m_Random[3];
}

void AreaEffector2D::FixedUpdate(float dt)
{
    // Drawn before the test for contacts, so the sequence moves on by one each step whether or not
    // anything touches.
    const uint32_t w = NextRandom();
    float theta = m_ForceAngle * 0.017453292f;
    if (!m_UseGlobalAngle && GetGameObjectPtr() != nullptr)
        theta += ZAngleOfRotation(GetTransform().GetRotation());
    if (m_Contacts.empty())
        return;
    // The low 23 bits scaled to the range 0 to 1. The first draw gives about 0.584, so a magnitude
    // of 10 with a variation of 4 makes about 12.34. The contacts of one step share this one
    // force.
    const float r = static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f;
    const float magnitude = m_ForceMagnitude + m_ForceVariation * r;
    const b2Vec2 force(magnitude * std::cos(theta), magnitude * std::sin(theta));
    for (size_t i = 0; i < m_Contacts.size(); ++i)
    {
        const EffectorContact2D& record = m_Contacts[i];
        b2Body* body = record.otherBody;
        if (m_ForceTarget == 1)
        {
            b2AABB box;
            record.otherFixture->GetShape()->ComputeAABB(&box, body->GetTransform(), record.otherChildIndex);
            if (body->GetType() == b2_dynamicBody)
            {
                body->SetAwake(true);
                const b2Vec2 c = box.GetCenter();
                body->ApplyForceToCenter(force, true);
                // Force at the centre of mass plus this torque equals the same force applied at
                // the centre of the fixture's box. An offset of (1, 0) and a force of (0, 10) give
                // a torque of 10.
                body->ApplyTorque(b2Cross(c - body->GetWorldCenter(), force), true);
            }
        }
        else if (body->GetType() == b2_dynamicBody)
        {
            body->SetAwake(true);
            body->ApplyForceToCenter(force, true);
        }
        if (m_Drag > 0.0f && body->GetType() != b2_staticBody)
        {
            // Dividing, rather than subtracting, slows the body without turning it back. With drag
            // 5 and a step of 0.02 the divisor is 1.1, so a speed of 10 becomes about 9.09.
            const b2Vec2 v = (1.0f / (m_Drag * dt + 1.0f)) * body->GetLinearVelocity();
            body->SetLinearVelocity(v);
            if (v.x != 0.0f || v.y != 0.0f)
                body->SetAwake(true);
        }
        // Kinematic bodies are damped too; a body with fixed rotation has no spin to slow.
        if (m_AngularDrag > 0.0f && body->GetType() != b2_staticBody && !body->IsFixedRotation())
        {
            const float av = body->GetAngularVelocity() / (m_AngularDrag * dt + 1.0f);
            body->SetAngularVelocity(av);
            if (av != 0.0f)
                body->SetAwake(true);
        }
    }
}
