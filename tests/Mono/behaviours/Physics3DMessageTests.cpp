// 3D collision and trigger messages reaching scripts over frames of the
// player loop: a body falls onto the ground and through a trigger zone.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "managed/engine-api/Collision.h"
#include "managed/engine-api/Physics.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace scripttest
{
// Goes from the managed wrapper to the native object it caches, and from there to the game object
// that owns the component. A null wrapper, an empty cached pointer and an object that is not a
// component all end as "?", since dynamic_cast turns a null pointer into null and the last test
// covers all three.
std::string OtherName(VeltoEngine::Object* managed)
{
    auto* engine = reinterpret_cast<VeltoEngine::EngineObject*>(managed);
    Object* native = engine != nullptr ? static_cast<Object*>(engine->m_CachedPtr) : nullptr;
    auto* component = dynamic_cast<Velto::Component*>(native);
    return component != nullptr ? component->GetGameObject().GetName() : "?";
}

// Journals each physics message under the script's name. The enter forms add "<" and the other
// object's name, as in "Ball:CollisionEnter<Ground", so a test can tell who met whom. The stay and
// exit forms leave the name out and can only be counted.
struct PhysicsReceiver : VeltoEngine::MonoBehaviour
{
    // A collision hands over a report whose collider has to be taken out first, while the trigger
    // methods get the collider itself.
    void OnCollisionEnter(VeltoEngine::Collision* c) { Note(m_InstanceID, "CollisionEnter<" + OtherName(c->m_Collider)); }
    void OnCollisionStay(VeltoEngine::Collision*) { Note(m_InstanceID, "CollisionStay"); }
    void OnCollisionExit(VeltoEngine::Collision*) { Note(m_InstanceID, "CollisionExit"); }
    void OnTriggerEnter(VeltoEngine::Collider* other)
    {
        Note(m_InstanceID, "TriggerEnter<" + OtherName(reinterpret_cast<VeltoEngine::Object*>(other)));
    }
    void OnTriggerStay(VeltoEngine::Collider*) { Note(m_InstanceID, "TriggerStay"); }
    void OnTriggerExit(VeltoEngine::Collider*) { Note(m_InstanceID, "TriggerExit"); }
};
} // namespace scripttest

AMBREL_MANAGED_NAME(scripttest::PhysicsReceiver, "Tests", "PhysicsReceiver")

AMBREL_REGISTER(PhysicsReceiverTestClass)
{
    using scripttest::PhysicsReceiver;
    // The class name here is the one the fixture passes to AddScript, and the assembly is one of
    // those it lists for the scripting manager. A handler added to the struct needs its own line
    // here to be registered under its message name.
    ambrel::DefineClass<PhysicsReceiver>("Assembly - Tests.dll", "Tests", "PhysicsReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&PhysicsReceiver::OnCollisionEnter>("OnCollisionEnter")
        .Method<&PhysicsReceiver::OnCollisionStay>("OnCollisionStay")
        .Method<&PhysicsReceiver::OnCollisionExit>("OnCollisionExit")
        .Method<&PhysicsReceiver::OnTriggerEnter>("OnTriggerEnter")
        .Method<&PhysicsReceiver::OnTriggerStay>("OnTriggerStay")
        .Method<&PhysicsReceiver::OnTriggerExit>("OnTriggerExit");
}

namespace
{
using namespace scripttest;

// The player has no body class; this program simulates bodies.
objects_test::TestClassRegistrar gBodyRegistrar(kClassRigidbody, &Rigidbody::RegisterClass);

// Compares whole entries, so an enter entry is found only when the name after "<" is given too.
size_t Count(const std::string& entry)
{
    return static_cast<size_t>(std::count(Journal().begin(), Journal().end(), entry));
}

// Puts a physics manager and a scripting manager into their global slots for each test, and builds
// scenes out of spheres that carry a journaling script.
class Physics3DMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysicsScene(), nullptr);
        m_Manager = NewObject<PhysicsManager>();
        SetManagerSlot(kPhysicsManagerSlot, m_Manager);
        // Wrappers of the colliders come from the scripting manager's class map.
        m_Mono = NewObject<MonoManager>();
        // The names have to be in place before PostLoad runs, and the manager enters its slot only
        // once it is loaded.
        m_Mono->GetAssemblyNames() = {"VeltoEngine.dll", "Assembly - Tests.dll"};
        m_Mono->PostLoad(kPostLoadFromFile);
        SetManagerSlot(kMonoManagerSlot, m_Mono);
        Journal().clear();
    }
    void TearDown() override
    {
        // The objects go first, while both managers are still in their slots. The world member is
        // destroyed only after TearDown, too late for that. Each slot is then emptied before its
        // manager is destroyed, so it never points at a dead object.
        for (Velto::GameObject* go : m_Objects)
            DestroyObjectImmediate(go, true);
        SetManagerSlot(kPhysicsManagerSlot, nullptr);
        DestroySingleObject(m_Manager);
        SetManagerSlot(kMonoManagerSlot, nullptr);
        DestroySingleObject(m_Mono);
    }
    // Without a body the sphere gets only a collider and stays where it is put, as the ground and
    // the zone do. With one it is moved by the simulation.
    Velto::GameObject& Sphere(const char* name, const Vector3f& at, float radius, bool body, bool trigger)
    {
        Velto::GameObject& go = world.NewGameObject(name);
        go.GetTransform().SetPosition(at);
        // Recorded so that TearDown destroys it. A sphere left out of this list would outlive the
        // managers.
        m_Objects.push_back(&go);
        world.AddScript(go, "PhysicsReceiver", Plan{name, {}});
        if (body)
            AddComponent(go, kClassRigidbody, nullptr, nullptr);
        SphereCollider* s = static_cast<SphereCollider*>(AddComponent(go, kClassSphereCollider, nullptr, nullptr));
        s->SetRadius(radius);
        s->PostLoad(0);
        s->SetIsTrigger(trigger);
        return go;
    }

    ScriptWorld world;
    PhysicsManager* m_Manager = nullptr;
    MonoManager* m_Mono = nullptr;
    std::vector<Velto::GameObject*> m_Objects;
};

TEST_F(Physics3DMessages, CollisionsAndTriggersReachScriptsWithTheirStayAndExitForms)
{
    // The ground's top is at y = -50 + 50 = 0. The ball's lowest point starts at 1 - 0.5 = 0.5, so
    // it has half a unit to fall. The zone spans x from 2 to 4, clear of the ball's fall at x = 0.
    Sphere("Ground", Vector3f(0, -50, 0), 50, false, false);
    Sphere("Zone", Vector3f(3, 0, 0), 1, false, true);
    Velto::GameObject& ball = Sphere("Ball", Vector3f(0, 1, 0), 0.5f, true, false);
    Rigidbody& body = *static_cast<Rigidbody*>(ball.FindComponentExact(kClassRigidbody));
    // The steps below drive the body directly, so the test stops here if it has no actor in the
    // simulation.
    ASSERT_NE(body.GetActor(), nullptr);

    world.Frames(40);
    EXPECT_EQ(Count("Ball:CollisionEnter<Ground"), 1u);
    EXPECT_EQ(Count("Ground:CollisionEnter<Ball"), 1u);
    EXPECT_GT(Count("Ball:CollisionStay"), 3u) << "a script with OnCollisionStay asks for stay reports";

    // Thrown sideways through the zone and away from the ground.
    body.SetUseGravity(false);
    // Gravity is already off, so the ball cannot drop back and land a second time. At y = 0.2 with
    // radius 0.5 it still overlaps the ground, and the contact ends only as it rises. At 20
    // sideways and 2 upwards it would be near (3, 0.5) after 0.15 s, inside the zone, and it then
    // flies out on the far side.
    body.SetPosition(Vector3f(0, 0.2f, 0));
    body.SetVelocity(Vector3f(20, 2, 0));
    world.Frames(30);
    // The journal was not cleared after the landing, so a single exit also means that the ball did
    // not lose contact during the first 40 frames.
    EXPECT_EQ(Count("Ball:CollisionExit"), 1u);
    EXPECT_EQ(Count("Ground:CollisionExit"), 1u);
    EXPECT_EQ(Count("Zone:TriggerEnter<Ball"), 1u);
    EXPECT_EQ(Count("Ball:TriggerEnter<Zone"), 1u);
    EXPECT_EQ(Count("Zone:TriggerExit"), 1u);
    EXPECT_EQ(Count("Ball:TriggerExit"), 1u);
}

// The ball starts at the zone's centre, wholly inside it, and without gravity it stays there. The
// enter message must come although the zone's surface was never crossed.
TEST_F(Physics3DMessages, TriggerStayArrivesEveryStepWhileInside)
{
    Sphere("Zone", Vector3f(0, 0, 0), 2, false, true);
    Velto::GameObject& ball = Sphere("Ball", Vector3f(0, 0, 0), 0.5f, true, false);
    static_cast<Rigidbody*>(ball.FindComponentExact(kClassRigidbody))->SetUseGravity(false);
    world.Frames(10);
    EXPECT_EQ(Count("Zone:TriggerEnter<Ball"), 1u);
    // A lower bound, since the ten frames need not match the physics steps one to one.
    EXPECT_GE(Count("Zone:TriggerStay"), 5u) << "the scripts' OnTriggerStay asks for stay";
    EXPECT_GE(Count("Ball:TriggerStay"), 5u);
}
} // namespace
