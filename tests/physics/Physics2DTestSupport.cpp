/*
 * Sets up and clears the 2D physics state around each test and records the contact messages that
 * probe components receive. SetUp puts fresh settings and a time manager into their slots, Make
 * builds objects, and Step runs the manager's fixed update, which leads to the probe handlers.
 * Each handler turns the message data into an event as its receiver sees it, adds it to one global
 * list and then calls the optional hook. Tests read and clear that list between steps. TearDown
 * destroys the objects first, then checks that the world is empty, and frees the managers last.
 */
#include "tests/physics/Physics2DTestSupport.h"

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <box2d/box2d.h>

namespace physics_test
{
namespace
{
// Shared by all probes and handed out by reference. A reference to one element may dangle once
// another step appends to the list.
std::vector<ProbeEvent> gEvents;

// Null becomes 0, which is how a collider without a rigidbody appears in an event.
InstanceID IDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// The cast relies on the handlers being registered for the probe class alone.
void Record(Object* receiver, const char* message, MessageData* data)
{
    ContactProbe2D& probe = *static_cast<ContactProbe2D*>(receiver);
    // The receiver is the game object's ID, not the probe's, because ProbeLog looks the name up
    // from it.
    ProbeEvent event{message, probe.GetGameObject().GetInstanceID(), 0, 0, Vector2f(0, 0), Vector2f(0, 0)};
    if (data->type == kMessageParamCollision2D)
    {
        const ContactRecord2D& r = *data->GetPointer<ContactRecord2D>();
        // One record serves both sides of a pair. When reverse is set, the other party is B and
        // the vectors change sign, so a normal of (0, 1) is recorded as (0, -1).
        const bool reverse = r.reverse != 0;
        event.otherCollider = IDOf(reverse ? r.colliderB : r.colliderA);
        event.otherRigidbody = IDOf(reverse ? r.rigidbodyB : r.rigidbodyA);
        const float sign = reverse ? -1.0f : 1.0f;
        event.normal = Vector2f(r.normal.x * sign, r.normal.y * sign);
        event.relativeVelocity = Vector2f(r.relativeVelocity.x * sign, r.relativeVelocity.y * sign);
    }
    else
        event.otherCollider = IDOf(data->GetPointer<Object>());
    // Stored before the hook runs, so the hook finds the event in the list. It is passed the local
    // copy, which stays valid even if the hook clears or grows the list.
    gEvents.push_back(event);
    if (ContactProbe2D::onMessage)
        ContactProbe2D::onMessage(probe, event);
}

// The text comes from the macro argument, so the recorded name has no "On": the log reads
// "CollisionEnter2D@Ball".
#define VELTO_PROBE_HANDLER(Message)                                                                                   \
    void On##Message(Object* receiver, int, MessageData* data)                                                         \
    {                                                                                                                  \
        Record(receiver, #Message, data);                                                                              \
    }
VELTO_PROBE_HANDLER(CollisionEnter2D)
VELTO_PROBE_HANDLER(CollisionStay2D)
VELTO_PROBE_HANDLER(CollisionExit2D)
VELTO_PROBE_HANDLER(TriggerEnter2D)
VELTO_PROBE_HANDLER(TriggerStay2D)
VELTO_PROBE_HANDLER(TriggerExit2D)
#undef VELTO_PROBE_HANDLER

objects_test::TestClassRegistrar gProbeRegistrar(kClassContactProbe2D, &ContactProbe2D::RegisterClass,
                                                 &ContactProbe2D::InitializeClass);
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(ContactProbe2D)

void (*ContactProbe2D::onMessage)(ContactProbe2D& self, const ProbeEvent& event) = nullptr;

void ContactProbe2D::InitializeClass()
{
    // The last argument names the kind of data a handler takes. Record branches on it: collision
    // messages carry a contact record, trigger messages the other collider itself.
    RegisterMessageHandler(kClassContactProbe2D, kOnCollisionEnter2D, &OnCollisionEnter2D, kMessageParamCollision2D);
    RegisterMessageHandler(kClassContactProbe2D, kOnCollisionStay2D, &OnCollisionStay2D, kMessageParamCollision2D);
    RegisterMessageHandler(kClassContactProbe2D, kOnCollisionExit2D, &OnCollisionExit2D, kMessageParamCollision2D);
    RegisterMessageHandler(kClassContactProbe2D, kOnTriggerEnter2D, &OnTriggerEnter2D, kClassCollider2D);
    RegisterMessageHandler(kClassContactProbe2D, kOnTriggerStay2D, &OnTriggerStay2D, kClassCollider2D);
    RegisterMessageHandler(kClassContactProbe2D, kOnTriggerExit2D, &OnTriggerExit2D, kClassCollider2D);
}

std::vector<ProbeEvent>& ProbeEvents()
{
    return gEvents;
}

std::vector<std::string> ProbeLog()
{
    std::vector<std::string> out;
    for (const ProbeEvent& e : gEvents)
    {
        // Names are looked up when the log is read, not when the event was recorded. An object
        // destroyed in between shows as "?", so read the log before destroying receivers.
        Object* go = Object::IDToPointer(e.receiver);
        out.push_back(e.message + "@" + (go ? go->GetName() : "?"));
    }
    return out;
}

void Physics2DTest::SetUp()
{
    objects_test::EnsureObjectModel();
    ASSERT_NE(GetWorld2D(), nullptr);
    ASSERT_NE(GetPhysics2DManager(), nullptr);
    m_Settings = NewObject<Physics2DSettings>();
    m_Settings->Reset();
    SetManagerSlot(kPhysics2DSettingsSlot, m_Settings);
    m_Settings->ApplyGravity();
    m_Time = NewObject<TimeManager>();
    // Fixes the step length, so a count of steps stands for a known time: Step(30) is half a
    // second.
    m_Time->SetFixedDeltaTime(1.0f / 60.0f);
    SetManagerSlot(kTimeManagerSlot, m_Time);
    gEvents.clear();
    ContactProbe2D::onMessage = nullptr;
}

void Physics2DTest::TearDown()
{
    // Destroying objects below must not run a hook that a failed test left behind.
    ContactProbe2D::onMessage = nullptr;
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if (Object::IDToPointer((*it)->GetInstanceID()) == *it)
            objects_test::DestroyNow(*it);
    }
    m_Objects.clear();
    // Every test leaves the world as it found it: the ground body alone.
    EXPECT_EQ(GetWorld2D()->GetBodyCount(), 1);
    EXPECT_EQ(GetGroundBody2D()->GetFixtureList(), nullptr);
    EXPECT_EQ(GetCollisionListener2D()->GetRecordCount(), 0u);
    // The slots are emptied before the objects are freed, so they don't point at dead managers.
    SetManagerSlot(kPhysics2DSettingsSlot, nullptr);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    DestroySingleObject(m_Settings);
    DestroySingleObject(m_Time);
    gEvents.clear();
}

Velto::GameObject& Physics2DTest::Make(const char* name, const Vector3f& position,
                                       std::initializer_list<ClassID> components)
{
    Velto::GameObject& go = objects_test::NewGameObject(name);
    // Placed before any component is added, so bodies and colliders join an object that is already
    // in position.
    go.GetTransform().SetPosition(position);
    for (ClassID id : components)
        AddComponent(go, id, nullptr, nullptr);
    m_Objects.push_back(&go);
    return go;
}

void Physics2DTest::Step(int count)
{
    // Calls the fixed update directly, without a player loop. Stepping the Box2D world on its own
    // would skip the dispatch of messages.
    for (int i = 0; i < count; ++i)
        GetPhysics2DManager()->FixedUpdate();
}

void Physics2DTest::Destroy(Velto::GameObject& go)
{
    // Taken off the list before it is freed, as TearDown reads every pointer still in there.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), &go), m_Objects.end());
    objects_test::DestroyNow(&go);
}
} // namespace physics_test
