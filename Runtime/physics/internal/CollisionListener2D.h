#pragma once
// 2D contacts per pair of colliders: which colliders may touch (the contact
// filter), the touching pairs followed through a step (the contact listener)
// and the collision and trigger messages sent after it. Main thread only.
#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"

#include <box2d/b2_world_callbacks.h>
#include <cstdint>
#include <sparsehash/dense_hash_map>

class Collider2D;
class Rigidbody2D;

// Two colliders, the one with the lower instance ID first.
struct ColliderPair2D
{
    Collider2D* first;
    Collider2D* second;
    bool operator==(const ColliderPair2D& other) const { return first == other.first && second == other.second; }
};

ColliderPair2D MakeColliderPair2D(Collider2D* a, Collider2D* b);

struct ColliderPair2DHash
{
    size_t operator()(const ColliderPair2D& pair) const;
};
// The hash of two instance IDs (first four mixing steps of a 32-bit integer hash).
uint32_t HashColliderPairIDs(uint32_t first, uint32_t second);

enum ContactState2D : uint32_t
{
    kContactNone = 0,
    kContactEnter = 1,
    kContactExit = 2,
    kContactStay = 3,
    kContactRecreating = 4,
};

// One touching pair of colliders; copied whole into the dispatch list.
struct ContactRecord2D
{
    Rigidbody2D* rigidbodyA;
    Rigidbody2D* rigidbodyB;
    Collider2D* colliderA;
    Collider2D* colliderB;
    uint32_t pointCount; // manifold points of the last pre-solve
    int32_t touchCount;  // touching fixture pairs of this collider pair
    Vector2f normal;     // from A to B
    Vector2f points[2];
    float separations[2];
    Vector2f relativeVelocity; // B minus A at point 0
    uint32_t state;            // ContactState2D
    uint8_t reverse;           // set while the A side receives its messages
    uint8_t isTrigger;
    uint8_t dispatched;
    uint8_t enabled;
};
static_assert(sizeof(ContactRecord2D) == 88, "contact records are copied on every dispatch");

class ContactFilter2D final : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class CollisionListener2D final : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact*, const b2ContactImpulse*) override {}

    // Sends the messages of the step (immediate destruction forbidden by the caller).
    void DispatchMessages();

    // Live records of the collider go to state (recreating or none); its
    // pending dispatch entries are cancelled.
    void SetColliderState(const Collider2D& collider, ContactState2D state);
    void RemoveCollider(const Collider2D& collider);
    void RemoveRigidbody(const Rigidbody2D& rigidbody);

    const ContactRecord2D* FindRecord(Collider2D* a, Collider2D* b) const;
    size_t GetRecordCount() const { return m_Contacts.size(); }
    bool IsDispatching() const { return m_Dispatching; }

private:
    typedef google::dense_hash_map<ColliderPair2D, ContactRecord2D, ColliderPair2DHash> ContactMap;
    void CancelPending(const Collider2D* collider, const Rigidbody2D* rigidbody);
    void SendEntry(ContactRecord2D& entry);

    ContactMap m_Contacts;
    dynamic_array<ContactRecord2D> m_Dispatch;
    bool m_Dispatching = false;
};
