// The thrown body: scripted touches through the camera's 2D physics
// raycaster press, pull and release it into one impulse of the clamped
// pull; a thrown body ignores further input; it rests once per stop (a body
// lying still loses one life, the top of a throw straight up is no rest)
// and is removed after its last rest; contacts with sprite polygons raise
// ContactEvent, every launch ThrowEvent.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/ui/EventData.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace bodytest
{
// Counts the broadcasts of the events it listens to.
struct EventCounter : VE::MonoBehaviour
{
    int32_t count;
    void Note(ambrel::Object*) { ++count; }
};
} // namespace bodytest

AMBREL_MANAGED_NAME(bodytest::EventCounter, "PlayTests", "EventCounter")

AMBREL_REGISTER(ThrownBodyTestClasses)
{
    using namespace ambrel;
    DefineClass<bodytest::EventCounter>("Assembly - PlayTests.dll", "PlayTests", "EventCounter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&bodytest::EventCounter::Note>("Note");
}

namespace
{
using namespace bodytest;
using Game::BodyLives;
using Game::GameMessenger;
using Game::ThrownBody;
namespace UI = VeltoEngine::UI;

struct Body
{
    VE::GameObject* go;
    VE::Rigidbody2D* rigidbody;
    ThrownBody* thrown;
    BodyLives* lives;
};

Body NewBody(BodyWorld& world, float x, float y)
{
    Body b;
    b.go = world.NewGameObject("Body");
    b.rigidbody = world.NewBall(b.go, x, y, 0.5f);
    b.thrown = world.Add<ThrownBody>(b.go);
    b.lives = world.Add<BodyLives>(b.go);
    return b;
}

EventCounter* Listen(BodyWorld& world, const char* event)
{
    auto* counter = world.Add<EventCounter>(world.NewGameObject(event));
    GameMessenger::AddListener(event, counter->get_gameObject(), GameMessenger::Callback(counter, "Note"));
    return counter;
}

VE::Vector2 Momentum(BodyWorld& world, const Body& b)
{
    return b.rigidbody->get_velocity() * world.MassOf(b.rigidbody);
}

// Press on the body's centre, drag in steps to the release point, lift.
std::string Pull(float fromX, float fromY, float toX, float toY)
{
    std::string s = "0 down 1 " + TouchRig::Point(fromX, fromY) + "\n";
    for (int i = 1; i <= 4; ++i)
    {
        const float f = float(i) / 4.0f;
        s += std::to_string(1 + i) + " move 1 " + TouchRig::Point(fromX + (toX - fromX) * f, fromY + (toY - fromY) * f) +
             "\n";
    }
    return s + "7 up 1\n";
}

TEST(ThrownBodyInput, APressDragAndReleaseThrowsWithTheClampedPull)
{
    struct Case
    {
        const char* name;
        float bodyX, bodyY, toX, toY;
        VE::Vector2 impulse; // with the default throw force of 10
    } cases[] = {
        {"a pull of 2", 0.0f, 2.0f, 0.0f, 0.0f, {0.0f, 20.0f}},
        {"a pull of exactly the longest", 0.0f, 4.0f, 0.0f, 1.0f, {0.0f, 30.0f}},
        {"a pull of 8 is cut to the longest", 0.0f, 4.0f, 0.0f, -4.0f, {0.0f, 30.0f}},
        {"an oblique pull of 4.47", 0.0f, 3.0f, -2.0f, -1.0f, {13.4164f, 26.8328f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BodyWorld world;
        TouchRig rig(world);
        Body b = NewBody(world, c.bodyX, c.bodyY);
        EventCounter* throws = Listen(world, GameMessenger::ThrowEvent);
        world.Frame();

        LogRecorder log;
        std::string errors;
        ASSERT_TRUE(StartInputReplay(Pull(c.bodyX, c.bodyY, c.toX, c.toY), errors)) << errors;
        bool aimed = false;
        int frame = 0;
        for (; frame < 20 && !b.thrown->thrown; ++frame)
        {
            EngineBeforeFrame();
            world.Frame();
            aimed = aimed || b.thrown->aiming;
        }
        ASSERT_TRUE(b.thrown->thrown) << "launched on release";
        EXPECT_TRUE(aimed) << "aiming between press and release";
        EXPECT_FALSE(b.thrown->aiming);
        // Read in the release frame, before gravity acts on the new velocity.
        const VE::Vector2 momentum = Momentum(world, b);
        EXPECT_NEAR(momentum.x, c.impulse.x, 0.05f);
        EXPECT_NEAR(momentum.y, c.impulse.y, 0.05f);
        EXPECT_LE(b.thrown->pull.get_magnitude(), b.thrown->maxPull + 1e-5f);
        const VE::Vector3 up = b.go->get_transform()->get_up();
        EXPECT_NEAR(up.x, c.impulse.get_normalized().x, 1e-3f) << "the top points along the throw";
        EXPECT_NEAR(up.y, c.impulse.get_normalized().y, 1e-3f);
        EXPECT_EQ(throws->count, 1);
        EXPECT_EQ(log.Count("No sound clip for PullStart"), 1u);
        EXPECT_EQ(log.Count("No sound clip for Launch"), 1u);
    }
}

TEST(ThrownBodyInput, AShortPullOrAThrownBodyLaunchesNothing)
{
    BodyWorld world;
    TouchRig rig(world);
    Body b = NewBody(world, 0.0f, 2.0f);
    EventCounter* throws = Listen(world, GameMessenger::ThrowEvent);
    world.Frame();

    // A tap on the centre and a pull of 0.4: cancelled presses.
    rig.Play("0 tap 1 " + TouchRig::Point(0.0f, 2.0f) + "\n", 4);
    EXPECT_FALSE(b.thrown->thrown);
    rig.Play(Pull(0.0f, 2.0f, 0.0f, 1.6f), 10);
    EXPECT_FALSE(b.thrown->thrown);
    EXPECT_FALSE(b.thrown->aiming);
    EXPECT_NEAR(b.thrown->pull.y, 0.4f, 1e-3f);
    EXPECT_EQ(b.rigidbody->get_velocity().get_magnitude(), 0.0f) << "the waiting body is kept still";
    EXPECT_EQ(throws->count, 0);

    // Thrown, the body takes no press or drag; a release only ends the aiming.
    b.thrown->Throw(VE::Vector3{0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(b.thrown->thrown);
    EXPECT_EQ(throws->count, 1);
    auto* record = static_cast<UI::PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<UI::PointerEventRecord>()));
    record->Ctor(rig.system);
    UI::RaycastHitInfo hit{};
    hit.m_Raycaster = rig.raycaster;
    hit.m_WorldPosition = VE::Vector3{0.0f, -3.0f, 0.0f};
    record->set_pointerCurrentRaycast(hit);
    record->set_pointerPressRaycast(hit);
    const VE::Vector3 pullBefore = b.thrown->pull;
    b.thrown->HandlePointerDown(record);
    b.thrown->HandleDrag(record);
    EXPECT_FALSE(b.thrown->aiming);
    EXPECT_EQ(b.thrown->pull.y, pullBefore.y);
    b.thrown->aiming = true;
    b.thrown->HandlePointerUp(record);
    EXPECT_FALSE(b.thrown->aiming);
    EXPECT_EQ(throws->count, 1) << "launched once";
}

// The UI event system calls a kind's operation on the body's class: each
// press, drag and release handler is found there, under its one name.
TEST(ThrownBodyInput, EachPointerKindFindsTheBodysOneHandler)
{
    BodyWorld world;
    struct Kind
    {
        const ambrel::Class* kind;
        const char* operation;
    } kinds[] = {
        {ambrel::ClassOf<UI::IPointerDownTarget>(), "HandlePointerDown"},
        {ambrel::ClassOf<UI::IDragTarget>(), "HandleDrag"},
        {ambrel::ClassOf<UI::IPointerUpTarget>(), "HandlePointerUp"},
    };
    const ambrel::Class* body = ambrel::ClassOf<ThrownBody>();
    for (const Kind& k : kinds)
    {
        SCOPED_TRACE(k.operation);
        const ambrel::Method* operation = ambrel::DeclaredMethod(k.kind, k.operation, 1);
        ASSERT_NE(operation, nullptr);
        const ambrel::Method* handler = ambrel::GetVirtualMethod(body, operation);
        ASSERT_NE(handler, operation) << "the body implements the kind";
        EXPECT_EQ(handler->klass, body);
        int registrations = 0;
        for (const ambrel::Method* m : body->methods)
            registrations += m->invoker == handler->invoker ? 1 : 0;
        EXPECT_EQ(registrations, 1) << "the handler is registered under one name";
    }
}

TEST(ThrownBodyRest, AWaitingBodyThatIsPushedIsPutBackToSleep)
{
    BodyWorld world;
    Body b = NewBody(world, 0.0f, 0.0f);
    world.Frames(2);
    ASSERT_TRUE(b.rigidbody->IsSleeping());
    b.rigidbody->WakeUp();
    b.rigidbody->set_velocity(VE::Vector2{3.0f, 0.0f});
    world.Frame();
    EXPECT_TRUE(b.rigidbody->IsSleeping());
    EXPECT_EQ(b.rigidbody->get_velocity().get_magnitude(), 0.0f);
    EXPECT_NEAR(b.go->get_transform()->get_position().x, 0.0f, 1e-4f);
}

// A body whose rigid body is gone only turns along its pull; given a rigid
// body again, it is stepped again (a waiting one is put to sleep).
TEST(ThrownBodyRest, WithoutItsRigidBodyABodyOnlyTurnsAlongThePullUntilItHasOneAgain)
{
    BodyWorld world;
    Body b = NewBody(world, 0.0f, 0.0f);
    VE::Transform* t = b.go->get_transform();
    b.thrown->pull = VE::Vector3{2.0f, 0.0f, 0.0f};
    world.Frames(2);
    EXPECT_NEAR(t->get_up().y, 1.0f, 1e-4f) << "stepped as a body: the pull turns nothing";

    VE::EngineObject::DestroyImmediate(b.rigidbody);
    world.Frame();
    EXPECT_NEAR(t->get_up().x, 1.0f, 1e-4f) << "turned along the pull";

    t->set_up(VE::Vector3::get_up());
    auto* again = world.Add<VE::Rigidbody2D>(b.go);
    b.thrown->body = again;
    again->WakeUp();
    world.Frame();
    EXPECT_TRUE(again->IsSleeping()) << "the new rigid body is stepped";
    EXPECT_NEAR(t->get_up().y, 1.0f, 1e-4f);
}

// A floor whose top is at y = -4; a body lying on it, thrown with a nudge.
class RestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.NewWall("Floor", 0.0f, -4.5f, 20.0f, 1.0f);
        b = NewBody(world, 0.0f, -3.5f);
        world.Frame();
    }
    // Frames until the body has lain still for a while (or is gone).
    void Settle(int frames = 60) { world.Frames(frames); }
    void Kick(float up)
    {
        b.rigidbody->set_velocity(VE::Vector2{0.0f, up});
    }
    bool Gone() { return !VE::EngineObject::op_Implicit(b.go); }

    BodyWorld world;
    Body b;
};

TEST_F(RestTest, EachStopTakesOneRestHoweverLongTheBodyLiesStill)
{
    LogRecorder log;
    b.lives->restsLeft = 3;
    b.thrown->Throw(VE::Vector3{0.0f, 0.01f, 0.0f});
    Settle(150); // three seconds on the floor
    EXPECT_EQ(b.lives->restsLeft, 2) << "one stop, one rest";
    EXPECT_TRUE(b.thrown->get_enabled());

    Kick(3.0f);
    world.Frames(5);
    EXPECT_EQ(b.lives->restsLeft, 2) << "in flight";
    Settle();
    EXPECT_EQ(b.lives->restsLeft, 1) << "the second stop";
    EXPECT_FALSE(Gone());

    Kick(3.0f);
    for (int frame = 0; frame < 100 && b.thrown->get_enabled(); ++frame)
        world.Frame();
    EXPECT_EQ(b.lives->restsLeft, 0);
    EXPECT_FALSE(b.thrown->get_enabled()) << "the last rest ends the launcher's steps";
    EXPECT_TRUE(b.rigidbody->IsSleeping());
    EXPECT_EQ(log.Count("No sound clip for BodyRemoved"), 1u);
    world.Frames(45);
    EXPECT_FALSE(Gone()) << "removeDelay is 1 second";
    world.Frames(10);
    EXPECT_TRUE(Gone());
}

TEST_F(RestTest, TheLevelListsTheBodyFromItsStartUntilItIsGone)
{
    // The controller's own update needs a launcher character; only its list matters here.
    auto* level = world.Add<Game::LevelController>(world.NewGameObject("Level"));
    level->set_enabled(false);
    VE::GameObject* second = world.NewGameObject("Second");
    world.NewBall(second, 3.0f, -3.5f, 0.5f);
    world.Add<ThrownBody>(second);
    world.Add<BodyLives>(second);
    for (VE::GameObject* go : {b.go, second})
        NativeOf<Velto::GameObject>(go).SetTag(uint16_t(GetTagManager().StringToTag(Game::playerTag)));
    world.Frame();
    ASSERT_EQ(level->bodies->size, 1) << "only the body that started once the level was there";
    b.thrown->RegisterWithLevel(); // as its start would have, had the level been there
    ASSERT_EQ(level->bodies->size, 2);

    b.lives->restsLeft = 1;
    b.thrown->Throw(VE::Vector3{0.0f, 0.01f, 0.0f});
    for (int frame = 0; frame < 100 && b.thrown->get_enabled(); ++frame)
        world.Frame();
    ASSERT_FALSE(b.thrown->get_enabled()) << "rested for the last time";
    EXPECT_EQ(level->bodies->size, 2) << "still in play until it is gone";
    world.Frames(55);
    ASSERT_TRUE(Gone());
    ASSERT_EQ(level->bodies->size, 1);
    EXPECT_EQ(ambrel::ListGet(level->bodies, 0), second);
}

TEST_F(RestTest, TheTopOfAThrowStraightUpIsNoRest)
{
    // Weak gravity keeps the body slow around the top for about 0.4 s, far
    // longer than a stop needs while touching something.
    b.rigidbody->set_gravityScale(0.1f);
    b.thrown->Throw(VE::Vector3{0.0f, 0.1f, 0.0f});
    float highest = -10.0f;
    bool wasSlowUp = false;
    for (int frame = 0; frame < 400 && !Gone(); ++frame)
    {
        world.Frame();
        if (Gone())
            break;
        const float y = b.go->get_transform()->get_position().y;
        if (y > highest)
            highest = y;
        if (y > -3.2f && b.rigidbody->get_velocity().get_magnitude() <= b.thrown->restSpeed)
        {
            wasSlowUp = true;
            EXPECT_EQ(b.lives->restsLeft, 1) << "still alive at the top, y " << y;
            EXPECT_TRUE(b.thrown->get_enabled());
        }
    }
    EXPECT_GT(highest, -3.2f) << "the body rose";
    EXPECT_TRUE(wasSlowUp) << "and was slow near its top";
    EXPECT_EQ(b.lives->restsLeft, 0) << "it rested after it landed";
    EXPECT_TRUE(Gone());
}

TEST_F(RestTest, ABodyHeldStillInTheAirRestsAfterTheLongerDelay)
{
    b.rigidbody->set_gravityScale(0.0f);
    world.SetPosition(b.go, 0.0f, 0.0f);
    b.lives->restsLeft = 2;
    b.thrown->Throw(VE::Vector3{0.0f, 0.001f, 0.0f});
    world.Frames(int(b.thrown->floatingRestDelay / kFrame) - 5);
    EXPECT_EQ(b.lives->restsLeft, 2);
    world.Frames(10);
    EXPECT_EQ(b.lives->restsLeft, 1);
}

// A thrown body's speed is capped to maxSpeed in each step, and whether it
// counts as slow is judged on the capped speed, not on what gravity made of
// it since: a falling body capped below restSpeed rests as if it lay still.
TEST_F(RestTest, AThrownBodyIsCappedToItsTopSpeedAndTheCapDecidesWhetherItIsSlow)
{
    struct Case
    {
        float maxSpeed;
        bool rests;
    };
    const Case cases[] = {{100.0f, false}, {2.0f, false}, {0.1f, true}};
    // What gravity adds to the capped speed in one step.
    const float oneStep = 9.81f * float(kFrame) + 1e-3f;
    float x = 50.0f; // away from the floor: nothing to land on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxSpeed);
        Body body = NewBody(world, x += 10.0f, 0.0f);
        body.lives->restsLeft = 2;
        world.Frame();
        body.thrown->maxSpeed = c.maxSpeed;
        body.thrown->Throw(VE::Vector3{0.0f, 0.0f, 0.0f});
        body.rigidbody->set_velocity(VE::Vector2{0.0f, 6.0f});
        world.Frames(int(body.thrown->floatingRestDelay / kFrame) + 10);
        EXPECT_LE(body.rigidbody->get_velocity().get_magnitude(), c.maxSpeed + oneStep);
        EXPECT_EQ(body.lives->restsLeft, c.rests ? 1 : 2);
    }
}

TEST_F(RestTest, ContactsWithSpritePolygonsRaiseContactEvent)
{
    EventCounter* contacts = Listen(world, GameMessenger::ContactEvent);
    b.thrown->Throw(VE::Vector3{0.0f, 0.01f, 0.0f});
    world.Frames(20);
    EXPECT_EQ(contacts->count, 0) << "the floor is a plain box";

    // A sprite block above: a polygon collider with a sprite renderer.
    VE::GameObject* block = world.NewGameObject("Block");
    world.SetPosition(block, 0.0f, 0.0f);
    auto* polygon = block->AddComponent<VE::PolygonCollider2D>();
    auto* square = static_cast<ambrel::ArrayOf<VE::Vector2>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector2>(), 4));
    (*square)[0] = {-1.0f, -0.5f};
    (*square)[1] = {1.0f, -0.5f};
    (*square)[2] = {1.0f, 0.5f};
    (*square)[3] = {-1.0f, 0.5f};
    polygon->set_points(square);
    block->AddComponent<VE::SpriteRenderer>();
    Kick(12.0f);
    world.Frames(30);
    EXPECT_EQ(contacts->count, 1);
}
} // namespace
