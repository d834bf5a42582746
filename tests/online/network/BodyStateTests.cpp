#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace network_test;

namespace
{
// The player has no body class; this program syncs bodies.
objects_test::TestClassRegistrar gBodyRegistrar(kClassRigidbody, &Rigidbody::RegisterClass);

// The physics module's interface in its slot for one test, as start-up
// stores it.
struct PhysicsModuleScope
{
    PhysicsModuleScope()
    {
        RegisterPhysicsModuleCallbacks(lists);
        lists.initialize.Invoke();
    }
    ~PhysicsModuleScope() { lists.cleanup.Invoke(); }
    ModuleCallbackLists lists;
};

// A body with a sphere collider (which gives it its actor), not simulated:
// what it holds is what the view set.
Rigidbody& MakeBody(const char* name, const Vector3f& at)
{
    Velto::GameObject& go = objects_test::NewGameObject(name);
    go.GetTransform().SetPosition(at);
    AddComponent(go, kClassRigidbody, nullptr, nullptr);
    AddComponent(go, kClassSphereCollider, nullptr, nullptr);
    static_cast<Collider*>(go.FindComponentDerivedFrom(kClassSphereCollider))->PostLoad(0);
    Rigidbody& body = *static_cast<Rigidbody*>(go.FindComponentDerivedFrom(kClassRigidbody));
    EXPECT_NE(body.GetActor(), nullptr) << name;
    return body;
}

struct BodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity, angularVelocity;
};

BodyState StateOf(const Rigidbody& body)
{
    return {body.GetPosition(), body.GetRotation(), body.GetVelocity(), body.GetAngularVelocity()};
}

void Set(Rigidbody& body, const BodyState& s)
{
    body.SetPosition(s.position);
    body.SetRotation(s.rotation);
    body.SetVelocity(s.velocity);
    body.SetAngularVelocity(s.angularVelocity);
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

bool Near(const Quaternionf& a, const Quaternionf& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f &&
           std::fabs(a.w - b.w) < 1e-4f;
}

bool Follows(const Rigidbody& body, const BodyState& s)
{
    BodyState now = StateOf(body);
    return Near(now.position, s.position) && Near(now.rotation, s.rotation) && Near(now.velocity, s.velocity) &&
           Near(now.angularVelocity, s.angularVelocity);
}

// Both peers of one session, a body on each and a server-owned view on each
// observing it.
struct BodySession
{
    explicit BodySession(int mode)
    {
        server.manager->SetSendRate(1000);
        client.manager->SetSendRate(1000);
        connected = ConnectPair(server, client);
        sent = &MakeBody("server's body", Vector3f(0, 0, 0));
        shown = &MakeBody("client's body", Vector3f(50, 0, 0));
        NetworkViewID id = server.manager->GetViewIDAllocator().AllocateServerViewID();
        onServer = &AddView(sent->GetGameObject(), *server.manager);
        onClient = &AddView(shown->GetGameObject(), *client.manager);
        for (auto [view, body] : {std::pair{onServer, sent}, std::pair{onClient, shown}})
        {
            view->SetStateSynchronization(mode);
            view->SetObserved(body);
            view->SetViewID(id);
        }
    }
    ~BodySession()
    {
        for (Rigidbody* body : {sent, shown})
            objects_test::DestroyNow(&body->GetGameObject());
    }
    bool PumpUntil(const std::function<bool()>& done) { return Pump({server.manager, client.manager}, done); }
    void PumpFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            server.manager->NetworkUpdate();
            client.manager->NetworkUpdate();
            raknet::SleepMS(5);
        }
    }

    PhysicsModuleScope physics;
    Peer server, client;
    bool connected = false;
    Rigidbody* sent = nullptr;
    Rigidbody* shown = nullptr;
    NetworkView* onServer = nullptr;
    NetworkView* onClient = nullptr;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// The owner's body state (world position, rotation, velocity, angular
// velocity) follows on the other peer's body, in the delta-compressed and the
// unreliable modes, and again when each part changes alone.
TEST(NetworkBodyState, ABodysStateFollowsOnTheOtherPeer)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        BodySession session(mode);
        ASSERT_TRUE(session.connected);
        const float h = std::sqrt(0.5f);
        BodyState steps[] = {
            {{1, 2, 3}, {0, h, 0, h}, {4, -5, 6}, {0.5f, 0, -0.25f}},
            {{-7, 2, 3}, {0, h, 0, h}, {4, -5, 6}, {0.5f, 0, -0.25f}},
            {{-7, 2, 3}, {h, 0, 0, h}, {4, -5, 6}, {0.5f, 0, -0.25f}},
            {{-7, 2, 3}, {h, 0, 0, h}, {0, 0, 1}, {0.5f, 0, -0.25f}},
            {{-7, 2, 3}, {h, 0, 0, h}, {0, 0, 1}, {0, 3, 0}},
        };
        for (const BodyState& s : steps)
        {
            Set(*session.sent, s);
            ASSERT_TRUE(Follows(*session.sent, s)) << "the sending body holds what was set";
            EXPECT_TRUE(session.PumpUntil([&] { return Follows(*session.shown, s); }))
                << "position " << s.position.x << ", velocity " << s.velocity.z << ", angular " << s.angularVelocity.y;
        }
        EXPECT_TRUE(session.onClient->HasReceivedInitialState());
    }
}

// Without the physics module a body view has no state: nothing moves.
TEST(NetworkBodyState, WithoutThePhysicsModuleABodySendsNothing)
{
    BodySession session(2);
    ASSERT_TRUE(session.connected);
    session.physics.lists.cleanup.Invoke();
    ASSERT_EQ(Service<IPhysics>::Get(), nullptr);
    Set(*session.sent, {{1, 2, 3}, {0, 0, 0, 1}, {1, 0, 0}, {0, 0, 0}});
    session.PumpFrames(20);
    EXPECT_TRUE(Near(session.shown->GetPosition(), Vector3f(50, 0, 0)));
    EXPECT_TRUE(Near(session.shown->GetVelocity(), Vector3f(0, 0, 0)));
    session.physics.lists.initialize.Invoke();
}

namespace
{
// A sender that writes the given floats in the body's order (position,
// rotation, velocity, angular velocity) instead of a body's state.
struct ForgedBody
{
    std::vector<float> values;
    static void Write(void* self, BitstreamPacker& packer, const NetworkMessageInfo&)
    {
        for (float& v : static_cast<ForgedBody*>(self)->values)
            packer.Serialize(v);
    }
};
} // namespace

// What a peer sends a body is checked: a NaN or infinite place or speed
// leaves the body as it was with one log line (it would spread through the
// simulation), a rotation off unit length is refused by the body, and a
// record cut short sets what it holds and leaves the rest.
TEST(NetworkBodyState, ABodyRefusesWhatItCannotHold)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float h = std::sqrt(0.5f);
    const BodyState before{{50, 0, 0}, {0, h, 0, h}, {0, 1, 0}, {0, 0, 2}};
    struct Case
    {
        const char* what;
        std::vector<float> values;
        BodyState expected;
        const char* logged; // the one refusal it logs; null: none
    } cases[] = {
        {"a NaN position", {kNaN, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, before, "not finite"},
        {"an infinite velocity", {1, 1, 1, 0, 0, 0, 1, inf, 0, 0, 0, 0, 0}, before, "not finite"},
        {"a NaN angular velocity", {1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, kNaN, 0}, before, "not finite"},
        {"a rotation twice unit length",
         {1, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0},
         {{1, 1, 1}, before.rotation, {0, 0, 0}, {0, 0, 0}},
         "unit length"},
        {"a position alone", {3, 4, 5}, {{3, 4, 5}, before.rotation, before.velocity, before.angularVelocity}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BodySession session(2);
        ASSERT_TRUE(session.connected);
        Set(*session.shown, before);
        ForgedBody forged{c.values};
        session.onServer->SetSerializer(&ForgedBody::Write, &forged);
        velto::test::ScopedLogCapture capture;
        ASSERT_TRUE(session.PumpUntil([&] { return session.onClient->HasReceivedInitialState(); }));
        session.PumpFrames(5);
        EXPECT_TRUE(Follows(*session.shown, c.expected))
            << "at " << session.shown->GetPosition().x << ", moving " << session.shown->GetVelocity().x;
        for (const char* refusal : {"not finite", "unit length"})
        {
            bool found = false;
            for (const velto::test::LogEntry& e : capture.Entries())
                found = found || e.message.find(refusal) != std::string::npos;
            EXPECT_EQ(found, c.logged != nullptr && std::string(c.logged) == refusal) << refusal;
        }
    }
}
