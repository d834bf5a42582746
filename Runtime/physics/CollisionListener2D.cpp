/*
 * Turns Box2D contacts, which come per fixture, into one record per collider pair, and from those
 * records sends the 2D trigger and collision messages. ShouldCollide decides beforehand whether
 * two fixtures may touch. BeginContact, PreSolve and EndContact then count touches, copy the
 * contact geometry and move the record between states. DispatchMessages later copies the records
 * into a separate list and sends from that, so callbacks can change the map without upsetting the
 * loop. Code that destroys a collider or rigidbody must remove its records first, because both the
 * map and the list hold raw pointers.
 */
#include "Runtime/physics/internal/CollisionListener2D.h"

#include "Runtime/objects/MessageHandler.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <box2d/box2d.h>
#include <cstring>

namespace
{
// The fixture's user data is read back as a Collider2D pointer, so that exact pointer type must
// have been stored there. It is null for a fixture with no collider, which the callers test for.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

bool IsActiveAndEnabled(const Collider2D* collider)
{
    return collider != nullptr && collider->IsActive() && collider->GetEnabled();
}

// The body a collider's contact velocity is measured on.
b2Body* BodyOf(const Rigidbody2D* rigidbody)
{
    if (rigidbody != nullptr && rigidbody->GetBody() != nullptr)
        return rigidbody->GetBody();
    return GetGroundBody2D();
}

// Velocity of the body at world point p: its linear velocity plus the part from spin. At 2 radians
// per second, a point 3 to the right of the centre of mass gains (0, 6).
b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& p)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    return body->GetLinearVelocity() + b2Cross(body->GetAngularVelocity(), p - body->GetWorldCenter());
}
} // namespace

// Puts the collider with the lower instance ID first, so that both contact orders find the same
// record: IDs 40 and 12 give the key (12, 40) whichever way round they come.
ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b)
{
    if (b->GetInstanceID() < a->GetInstanceID())
        return ColliderPair2D{b, a};
    return ColliderPair2D{a, b};
}

uint32_t HashColliderPairIDs(uint32_t i1, uint32_t i2)
{
    uint32_t h = (i1 + 0x7ED55D16u) + (i1 << 12);
    h = h ^ 0xC761C23Cu ^ (h >> 19) ^ i2;
    h = (h + 0x165667B1u) + (h << 5);
    return (h + 0xD3A2646Cu) ^ (h << 9);
}

size_t ColliderPair2DHash::operator()(const ColliderPair2D& pair) const
{
    // The empty and deleted keys are not objects.
    const uintptr_t first = reinterpret_cast<uintptr_t>(pair.first);
    if (first == 0 || first == ~uintptr_t(0))
        return static_cast<size_t>(first);
    // Hashing a real key reads both colliders, so a record must leave the map before either of its
    // colliders is freed.
    return HashColliderPairIDs(static_cast<uint32_t>(pair.first->GetInstanceID()),
                               static_cast<uint32_t>(pair.second->GetInstanceID()));
}

// ---- Filter ------------------------------------------------------------------------------------

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Neither body dynamic: only a sensor may touch.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // A side counts as masked when it has a cached effector that uses its own collider mask. One
    // masked side is enough to replace the settings' layer matrix with the effector test below.
    const bool maskedA =
        a->GetUsedByEffector() && a->GetEffector() != nullptr && a->GetEffector()->GetUseColliderMask();
    const bool maskedB =
        b->GetUsedByEffector() && b->GetEffector() != nullptr && b->GetEffector()->GetUseColliderMask();
    if (maskedA || maskedB)
    {
        if (!Effector2D::AllowsCollision(*a, *b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (settings->GetIgnoreLayerCollision(static_cast<int>(a->GetGameObject().GetLayer()),
                                              static_cast<int>(b->GetGameObject().GetLayer())))
            return false;
    }
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}

// ---- Listener ----------------------------------------------------------------------------------

CollisionListener2D::CollisionListener2D() : m_Dispatch(kMemPhysics2D)
{
    // The map needs both marker keys before its first use. BeginContact turns away null colliders,
    // so no real pair can equal either.
    m_Contacts.set_empty_key(ColliderPair2D{nullptr, nullptr});
    m_Contacts.set_deleted_key(
        ColliderPair2D{reinterpret_cast<Collider2D*>(~uintptr_t(0)), reinterpret_cast<Collider2D*>(~uintptr_t(0))});
}

CollisionListener2D::~CollisionListener2D() = default;

const ContactRecord2D* CollisionListener2D::FindRecord(Collider2D* a, Collider2D* b) const
{
    auto it = m_Contacts.find(MakeColliderPair2D(a, b));
    return it == m_Contacts.end() ? nullptr : &it->second;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr)
        return;
    // Both sides may have an effector, so each is offered the contact from its own viewpoint,
    // before the record reads IsEnabled.
    Effector2D::ContactBegan(contact, *a, *b, true);
    Effector2D::ContactBegan(contact, *b, *a, false);

    const ColliderPair2D key = MakeColliderPair2D(a, b);
    auto it = m_Contacts.find(key);
    bool resumed = false;
    if (it != m_Contacts.end())
    {
        ContactRecord2D& record = it->second;
        record.enabled = contact->IsEnabled() ? 1 : 0;
        // Another pair of fixtures of two colliders already touching: it adds to the count and
        // causes no second enter.
        if (record.state == kContactEnter || record.state == kContactStay)
        {
            ++record.touchCount;
            return;
        }
        // A record being recreated carries on as stay, so rebuilding a collider's fixtures does
        // not send an exit and a new enter. Records in the none or exit state start again as
        // enter.
        resumed = record.state == kContactRecreating;
    }
    else
    {
        ContactRecord2D zero;
        std::memset(&zero, 0, sizeof zero);
        it = m_Contacts.insert(std::make_pair(key, zero)).first;
    }
    ContactRecord2D& record = it->second;
    record.rigidbodyA = a->GetAttachedRigidbody();
    record.rigidbodyB = b->GetAttachedRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    record.touchCount = 1;
    record.reverse = 0;
    record.state = resumed ? kContactStay : kContactEnter;
    record.isTrigger = (fixtureA->IsSensor() || fixtureB->IsSensor()) ? 1 : 0;
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
    // A resumed pair keeps its flag, because EndContact needs it to know that an exit is owed for
    // an enter already sent.
    if (!resumed)
        record.dispatched = 0;
    record.enabled = contact->IsEnabled() ? 1 : 0;
}

// Refreshes the pair's geometry before the solver acts on the contact. Box2D makes no such call
// for sensors, so trigger pairs keep a point count of zero. With several fixture contacts per
// pair, the last one handled overwrites the others.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    Effector2D::ContactPreSolved(contact, *a, *b, true);
    Effector2D::ContactPreSolved(contact, *b, *a, false);
    auto it = m_Contacts.find(MakeColliderPair2D(a, b));
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    // Read after the effectors have run, because they may have just disabled the contact for this
    // step.
    record.enabled = contact->IsEnabled() ? 1 : 0;
    if (record.state != kContactEnter && record.state != kContactStay && record.state != kContactRecreating)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    record.pointCount = static_cast<uint32_t>(manifold->pointCount);
    b2WorldManifold world;
    world.Initialize(manifold, contact->GetFixtureA()->GetBody()->GetTransform(),
                     contact->GetFixtureA()->GetShape()->m_radius, contact->GetFixtureB()->GetBody()->GetTransform(),
                     contact->GetFixtureB()->GetShape()->m_radius);
    // The stored sides are the record's, which may be the contact's reversed.
    const bool flipped = record.colliderA != a;
    // Box2D's normal runs from the contact's fixture A to B. If the record holds the colliders the
    // other way round, (0, 1) is stored as (0, -1).
    const float sign = flipped ? -1.0f : 1.0f;
    record.normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    const b2Vec2 p = world.points[0];
    const b2Vec2 vA = VelocityAt(BodyOf(record.rigidbodyA), p);
    const b2Vec2 vB = VelocityAt(BodyOf(record.rigidbodyB), p);
    record.relativeVelocity = Vector2f(vB.x - vA.x, vB.y - vA.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Effector2D::ContactEnded(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    auto it = m_Contacts.find(MakeColliderPair2D(a, b));
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    // Post-decrement: with two fixture contacts the first end takes the count from 2 to 1 and
    // returns, and the second takes it from 1 to 0 and goes on.
    if (record.touchCount-- != 1)
        return;
    if (IsActiveAndEnabled(a) && IsActiveAndEnabled(b))
    {
        // The recreating state is left as it is, so that a following BeginContact can resume the
        // pair; if none comes, DispatchMessages sends the exit.
        if (record.state == kContactEnter || record.state == kContactExit || record.state == kContactStay)
        {
            // A touch that began and ended before any dispatch leaves no trace, since scripts
            // never got its enter.
            if (record.dispatched)
                record.state = kContactExit;
            else
                m_Contacts.erase(it);
        }
    }
    else
        record.state = kContactNone;
}

// Marks the list's copies instead of erasing them, because DispatchMessages may be walking that
// list by index.
void CollisionListener2D::CancelPending(const Collider2D* collider, const Rigidbody2D* rigidbody)
{
    for (ContactRecord2D& entry : m_Dispatch)
    {
        if ((collider != nullptr && (entry.colliderA == collider || entry.colliderB == collider)) ||
            (rigidbody != nullptr && (entry.rigidbodyA == rigidbody || entry.rigidbodyB == rigidbody)))
            entry.state = kContactNone;
    }
}

void CollisionListener2D::SetColliderState(const Collider2D& collider, ContactState2D state)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        if (it->second.state != kContactNone && (it->first.first == &collider || it->first.second == &collider))
            it->second.state = state;
    }
    CancelPending(&collider, nullptr);
}

void CollisionListener2D::RemoveCollider(const Collider2D& collider)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        // The loop goes on after an erase, which relies on the deleted key: the slot is marked and
        // the iterator stays usable.
        if (it->first.first == &collider || it->first.second == &collider)
            m_Contacts.erase(it);
    }
    CancelPending(&collider, nullptr);
}

void CollisionListener2D::RemoveRigidbody(const Rigidbody2D& rigidbody)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        if (it->second.rigidbodyA == &rigidbody || it->second.rigidbodyB == &rigidbody)
            m_Contacts.erase(it);
    }
    CancelPending(nullptr, &rigidbody);
}

void CollisionListener2D::DispatchMessages()
{
    // Phase 1: the map's records become dispatch entries.
    for (auto it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        ContactRecord2D& record = it->second;
        switch (record.state)
        {
            case kContactNone:
                m_Contacts.erase(it);
                break;
            case kContactEnter:
                record.dispatched = 1;
                // The copy goes out as enter before the map's record moves on to stay; the other
                // order would lose the enter message.
                m_Dispatch.push_back(record);
                record.state = kContactStay;
                break;
            case kContactStay:
            {
                record.dispatched = 1;
                // Stay messages pause when both sides have a sleeping rigidbody. A side without a
                // rigidbody does not count as asleep.
                const bool bothAsleep = record.rigidbodyA != nullptr && record.rigidbodyB != nullptr &&
                                        record.rigidbodyA->IsSleeping() && record.rigidbodyB->IsSleeping();
                if (!bothAsleep)
                    m_Dispatch.push_back(record);
                break;
            }
            case kContactExit:
                m_Dispatch.push_back(record);
                m_Contacts.erase(it);
                break;
            case kContactRecreating:
                record.state = kContactExit;
                m_Dispatch.push_back(record);
                m_Contacts.erase(it);
                break;
            default:
                m_Contacts.erase(it);
                break;
        }
    }

    // Phase 2: the messages. Callbacks may cancel entries (state none), never add any.
    m_Dispatching = true;
    for (size_t i = 0; i < m_Dispatch.size(); ++i)
        SendEntry(m_Dispatch[i]);
    m_Dispatching = false;
    m_Dispatch.clear_dealloc();
}

void CollisionListener2D::SendEntry(ContactRecord2D& entry)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool stops = settings != nullptr && settings->m_ChangeStopsCallbacks;
    const uint32_t state = entry.state;
    if (state == kContactNone)
        return;
    const bool trigger = entry.isTrigger != 0;
    const EngineMessage& message = state == kContactEnter  ? (trigger ? kOnTriggerEnter2D : kOnCollisionEnter2D)
                                   : state == kContactExit ? (trigger ? kOnTriggerExit2D : kOnCollisionExit2D)
                                                           : (trigger ? kOnTriggerStay2D : kOnCollisionStay2D);
    // Rigidbody A, collider A, rigidbody B, collider B; a collider sharing
    // its rigidbody's game object receives through it.
    Velto::Component* receivers[4] = {
        entry.rigidbodyA,
        (entry.rigidbodyA != nullptr && entry.colliderA != nullptr &&
         entry.rigidbodyA->GetGameObjectPtr() == entry.colliderA->GetGameObjectPtr())
            ? nullptr
            : entry.colliderA,
        entry.rigidbodyB,
        (entry.rigidbodyB != nullptr && entry.colliderB != nullptr &&
         entry.rigidbodyB->GetGameObjectPtr() == entry.colliderB->GetGameObjectPtr())
            ? nullptr
            : entry.colliderB,
    };
    bool first = true;
    for (int side = 0; side < 4; ++side)
    {
        Velto::Component* receiver = receivers[side];
        if (receiver == nullptr)
            continue;
        // A callback may have cancelled the entry since the last send, so the state is read
        // afresh. If the setting asks for it, the remaining receivers get nothing.
        if (!first && stops && (entry.state == kContactNone || entry.state == kContactRecreating))
            return;
        first = false;
        if (receiver->GetGameObjectPtr() == nullptr)
            continue;
        const bool aSide = side < 2;
        MessageData data;
        if (trigger)
            data = MessageData::Pointer(aSide ? entry.colliderB : entry.colliderA, kClassCollider2D);
        else
        {
            // One entry serves both sides, so the flag must be set again before each send to tell
            // which side is reading.
            entry.reverse = aSide ? 1 : 0;
            data = MessageData::Pointer(&entry, kMessageParamCollision2D);
        }
        receiver->SendMessage(message, data);
    }
}
