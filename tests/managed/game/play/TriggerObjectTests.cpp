// The level's trigger objects acting on thrown bodies in a playing world: a
// pickup's rests, a splitter's three bodies, gravity flips, size changes,
// slow zones, player zones, a target's break, impact sounds and dragging.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/ui/EventData.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace triggertest
{
namespace VE = VeltoEngine;
// Shared by the probes of one test, in call order. Tests compare the whole list, so an unexpected
// extra note fails them as surely as a missing one.
std::vector<std::string> gNotes;

// Stands in for a game script that listens: a zone's message or a break delegate ends in one of
// its methods, which leaves a note. The zone note carries the object's name, so a test can tell
// which object was reached.
struct ZoneProbe : VE::MonoBehaviour
{
    void OnPlayerZone() { gNotes.push_back(leveltest::NameOf(get_gameObject()) + ":zone"); }
    void OnBroken() { gNotes.push_back("broken"); }
};
} // namespace triggertest

AMBREL_MANAGED_NAME(triggertest::ZoneProbe, "Tests", "ZoneProbe")

AMBREL_REGISTER(TriggerObjectTestClasses)
{
    using triggertest::ZoneProbe;
    // The quoted method names are what lookups at run time use, such as
    // DeclaredMethod(probe->klass, "OnBroken", 0) below. Changing one here without its users
    // breaks the call, though the C++ still compiles.
    ambrel::DefineClass<ZoneProbe>(leveltest::kTestAssembly, "Tests", "ZoneProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&ZoneProbe::OnPlayerZone>("OnPlayerZone")
        .Method<&ZoneProbe::OnBroken>("OnBroken");
}

namespace
{
using namespace triggertest;
using leveltest::NameOf;
using Lines = std::vector<std::string>;

// Most tests call a trigger's OnTriggerEnter2D directly and place the trigger at y 5 or 50, away
// from the bodies, so that stepping the world adds no entry of its own. The splitter and impact
// sound tests rely on real contacts instead.
class TriggerTest : public ::testing::Test
{
protected:
    // The list is global and outlives a test, so notes of an earlier one would spoil the exact
    // comparisons.
    void SetUp() override { gNotes.clear(); }

    // A thrown body at (x, y) with that velocity, tagged as a player.
    VE::GameObject* NewBody(const char* name, float x, float y, VE::Vector2 velocity = VE::Vector2{0.0f, 0.0f})
    {
        VE::GameObject* go = world.NewBall(name, x, y, 0.25f);
        world.SetTag(go, Game::playerTag);
        // Set by hand instead of through Throw, which would add an impulse and raise ThrowEvent.
        // It must be set before the first frame, because a body still waiting to be thrown is put
        // back to sleep and would lose the velocity given below.
        world.Add<Game::ThrownBody>(go)->thrown = true;
        world.Add<Game::BodyLives>(go);
        auto* body = go->GetComponent<VE::Rigidbody2D>();
        // Without gravity the velocity set next stays as it is until a trigger or a contact
        // changes it.
        body->set_gravityScale(0.0f);
        body->set_velocity(velocity);
        return go;
    }
    static VE::Collider2D* ColliderOf(VE::GameObject* go) { return go->GetComponent<VE::Collider2D>(); }
    static VE::Vector2 VelocityOf(VE::GameObject* go) { return go->GetComponent<VE::Rigidbody2D>()->get_velocity(); }

    leveltest::LevelWorld world;
};

TEST_F(TriggerTest, APickupGivesARestAtEveryEntryOfABody)
{
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f);
    VE::GameObject* stone = world.NewBall("Stone", 5.0f, 0.0f, 0.2f);
    auto* pickup = world.Add<Game::RestPickup>(world.NewBox("Pickup", 0.0f, 5.0f, 1.0f, 1.0f, true));
    leveltest::LogRecorder quiet; // no audio listener in the scene
    // Read instead of assumed, so the test holds whatever number of rests a body starts with.
    // Three entries follow, but the stone has no BodyLives and is no player, hence rests + 2.
    const int32_t rests = body->GetComponent<Game::BodyLives>()->restsLeft;
    pickup->OnTriggerEnter2D(ColliderOf(body));
    pickup->OnTriggerEnter2D(ColliderOf(body));
    pickup->OnTriggerEnter2D(ColliderOf(stone));
    EXPECT_EQ(body->GetComponent<Game::BodyLives>()->restsLeft, rests + 2);
}

TEST_F(TriggerTest, ASplitterTurnsABodyIntoThreeThatPartBeforeTheyCollide)
{
    auto* level = world.Add<Game::LevelController>(world.NewGameObject("Level"));
    // The level is stepped in this test, and its update needs a launcher character.
    level->character = world.NewCharacter("Launcher");
    level->throwsLeft = 5;
    auto* splitter = world.Add<Game::Splitter>(world.NewBox("Splitter", 2.0f, 0.0f, 0.5f, 2.0f, true));
    VE::Physics2D::set_gravity(VE::Vector2{0.0f, 0.0f});
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f, VE::Vector2{6.0f, 0.0f});
    leveltest::LogRecorder quiet;
    int frames = 0;
    // Stops in the first frame that lists the source and both copies, so the velocities below are
    // read right after the split. The limit of 60 frames ends the loop if no split happens.
    while (level->bodies->size < 3 && frames++ < 60)
        world.Frame();
    ASSERT_EQ(level->bodies->size, 3) << "the copies register with the level";
    // A disabled collider raises no entries, so the three bodies, still close to the splitter,
    // cannot split again.
    EXPECT_FALSE(splitter->ownCollider->get_enabled()) << "closed while bodies are in play";
    EXPECT_EQ(VE::Physics2D::get_gravity(), (VE::Vector2{0.0f, 0.0f}));
    const VE::Vector2 v = VelocityOf(body);
    std::vector<float> angles;
    for (int32_t i = 0; i < level->bodies->size; ++i)
    {
        auto* go = static_cast<VE::GameObject*>(ambrel::ListGet(level->bodies, i));
        if (go == body)
            continue;
        EXPECT_TRUE(go->GetComponent<Game::ThrownBody>()->thrown) << "a copy takes no input";
        const VE::Vector2 c = VelocityOf(go);
        EXPECT_NEAR(c.get_magnitude(), v.get_magnitude(), 0.05f);
        // Radians to degrees. The source flies along +x at angle 0, so copies with its speed of 6
        // turned by 45 degrees move at about (4.24, 4.24) and (4.24, -4.24).
        angles.push_back(std::atan2(c.y, c.x) * 57.29578f);
        // The splitter made the copies, not the fixture's world, so they are handed over to it
        // here.
        world.Own(go);
    }
    ASSERT_EQ(angles.size(), 2u);
    // The order of the copies in the level's list is not part of the check, so the lower angle is
    // put first.
    std::sort(angles.begin(), angles.end());
    EXPECT_NEAR(angles[0], -45.0f, 1.0f);
    EXPECT_NEAR(angles[1], 45.0f, 1.0f);

    // Apart they fly; the source keeps its course.
    world.Frames(20);
    EXPECT_NEAR(VelocityOf(body).y, 0.0f, 1e-3f);
    EXPECT_GT(VelocityOf(body).x, 5.0f);
    level->ClearBodies();
    world.Frames(2);
    EXPECT_TRUE(splitter->ownCollider->get_enabled()) << "open again once no body is in play";
}

TEST_F(TriggerTest, TwoGravityFlipsRestoreTheGravity)
{
    auto* flip = world.Add<Game::GravityFlip>(world.NewBox("Flip", 0.0f, 5.0f, 1.0f, 1.0f, true));
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f);
    // Gravity belongs to the whole physics world and not to one body, so the test sets its own
    // starting value before the first flip.
    VE::Physics2D::set_gravity(VE::Vector2{0.0f, -9.81f});
    flip->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_NEAR(VE::Physics2D::get_gravity().y, 9.81f, 1e-4f);
    EXPECT_NEAR(VE::Physics2D::get_gravity().x, 0.0f, 1e-4f);
    flip->OnTriggerEnter2D(ColliderOf(world.NewBall("Stone", 5.0f, 0.0f, 0.2f)));
    EXPECT_NEAR(VE::Physics2D::get_gravity().y, 9.81f, 1e-4f) << "only bodies flip it";
    // Despite its name, the flag does not keep a body from flipping gravity: this entry takes y
    // from 9.81 back to -9.81.
    flip->ignoreBody = true;
    flip->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_NEAR(VE::Physics2D::get_gravity().y, -9.81f, 1e-4f);
}

TEST_F(TriggerTest, ASizeChangerBringsABodyOneSizeUpOrDown)
{
    struct Case
    {
        // The sizes are 0.6, 1 and 2. A change moves one step along them, and the last case of
        // each row shows that the largest and the smallest stay as they are.
        bool grows;
        float from, to;
    } cases[] = {
        {true, 0.6f, 1.0f}, {true, 1.0f, 2.0f}, {true, 2.0f, 2.0f},
        {false, 1.0f, 0.6f}, {false, 2.0f, 1.0f}, {false, 0.6f, 0.6f},
    };
    leveltest::LogRecorder quiet;
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.grows ? "growing " : "shrinking ") + std::to_string(c.from));
        auto* changer = world.Add<Game::SizeChanger>(world.NewBox("Changer", 0.0f, 50.0f, 1.0f, 1.0f, true));
        changer->grows = c.grows;
        // Checks the choice of size by itself, before the entry below checks that the tween really
        // ends there.
        EXPECT_FLOAT_EQ(changer->TargetScale(c.from, c.from), c.to);
        ++n;
        // All cases share one world, so each body gets its own place, from x 10 to x 60, where it
        // touches no earlier one.
        VE::GameObject* body = NewBody(("Body" + std::to_string(n)).c_str(), 10.0f * float(n), 0.0f);
        body->get_transform()->set_localScale(VE::Vector3{c.from, c.from, c.from});
        changer->OnTriggerEnter2D(ColliderOf(body));
        world.Frames(12); // past the 0.1 s tween
        const VE::Vector3 scale = body->get_transform()->get_localScale();
        EXPECT_NEAR(scale.x, c.to, 1e-4f);
        EXPECT_NEAR(scale.y, c.to, 1e-4f);
        EXPECT_NEAR(scale.z, c.to, 1e-4f);
    }
}

TEST_F(TriggerTest, ASlowZoneHalvesTheSpeedAtEachEntryAndLogsEveryEntry)
{
    auto* zone = world.Add<Game::SlowZone>(world.NewBox("Slow", 0.0f, 50.0f, 1.0f, 1.0f, true));
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f, VE::Vector2{8.0f, -4.0f});
    VE::GameObject* stone = world.NewBall("Stone", 5.0f, 0.0f, 0.2f);
    // The stone must be moving, or a zone that wrongly halved its speed would go unnoticed.
    stone->GetComponent<VE::Rigidbody2D>()->set_velocity(VE::Vector2{2.0f, 0.0f});
    leveltest::LogRecorder log;
    zone->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_EQ(VelocityOf(body), (VE::Vector2{4.0f, -2.0f}));
    zone->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_EQ(VelocityOf(body), (VE::Vector2{2.0f, -1.0f}));
    zone->OnTriggerEnter2D(ColliderOf(stone));
    EXPECT_EQ(VelocityOf(stone), (VE::Vector2{2.0f, 0.0f})) << "only bodies slow down";
    // Two entries of the body and one of the stone: the line is logged even for an object that is
    // not slowed.
    EXPECT_EQ(log.CountExact(Game::SlowZone::kEnterLine), 3u);
}

TEST_F(TriggerTest, APlayerZoneSendsItsMessageToTheBodyThatEnters)
{
    auto* zone = world.Add<Game::PlayerTriggerZone>(world.NewBox("Zone", 0.0f, 50.0f, 1.0f, 1.0f, true));
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f);
    world.Add<ZoneProbe>(body);
    VE::GameObject* stone = world.NewBall("Stone", 5.0f, 0.0f, 0.2f);
    // The stone gets a probe too, so its missing note shows that the zone passed it over and not
    // that nothing was there to receive the message.
    world.Add<ZoneProbe>(stone);
    leveltest::LogRecorder quiet;
    zone->OnTriggerEnter2D(ColliderOf(stone));
    zone->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_EQ(gNotes, (Lines{"Body:zone"}));
}

TEST_F(TriggerTest, AUsedUpTargetBreaksAndIsGoneAfterTheDelay)
{
    VE::GameObject* go = world.NewBox("Target", 0.0f, 50.0f, 1.0f, 1.0f, true);
    auto* target = world.Add<Game::Target>(go);
    auto* breaks = world.Add<Game::TargetBreak>(go);
    target->breakEffect = breaks;
    auto* probe = world.Add<ZoneProbe>(world.NewGameObject("Probe"));
    // Binds the probe's OnBroken, found by name and with no parameters, as a listener. The note is
    // expected straight after the entry, with no frame between, so the break must call its
    // listeners at once.
    breaks->add_broken(static_cast<Game::TargetBrokenHandler*>(ambrel::NewDelegate(
        ambrel::ClassOf<Game::TargetBrokenHandler>(), probe, ambrel::DeclaredMethod(probe->klass, "OnBroken", 0))));
    VE::GameObject* body = NewBody("Body", 0.0f, 0.0f);
    leveltest::LogRecorder quiet;
    world.Frame();
    target->OnTriggerEnter2D(ColliderOf(body));
    EXPECT_EQ(gNotes, (Lines{"broken"}));
    // 10 frames of 0.02 s make 0.2 s, short of the 0.5 s delay; the 30 after them bring it to 0.8
    // s, well past it.
    world.Frames(10, 0.02);
    EXPECT_TRUE(VE::EngineObject::op_Implicit(go)) << "still there before its delay";
    world.Frames(30, 0.02);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(go)) << "destroyed after 0.5 s";
}

TEST_F(TriggerTest, AnImpactSoundPlaysAtEveryCollision)
{
    auto* sound = world.Add<Game::ImpactSound>(world.NewBox("Floor", 0.0f, -1.0f, 10.0f, 1.0f));
    sound->impactSoundId = Game::SoundId::BumpReaction;
    // This ball keeps its gravity, unlike those from NewBody, and falls onto the floor, whose top
    // is at y -0.5.
    world.NewBall("Stone", 0.0f, 1.0f, 0.25f);
    leveltest::LogRecorder log;
    world.Frames(60);
    // The missing clip's log line, which names the sound, is the evidence that it was requested. A
    // ball may bounce, so the count is only a minimum.
    EXPECT_GE(log.Count(std::string(Game::SoundPlayer::kMissingClipText) + "BumpReaction"), 1u)
        << "the landing asked for its sound";
}

TEST_F(TriggerTest, ADraggedObjectFollowsThePointersWorldPointKeepingItsDepth)
{
    VE::GameObject* go = world.NewGameObject("Handle");
    world.SetPosition(go, 1.0f, 1.0f, 4.0f);
    auto* drag = world.Add<Game::Draggable>(go);
    auto* record = static_cast<VE::UI::PointerEventRecord*>(
        ambrel::NewObject(ambrel::ClassOf<VE::UI::PointerEventRecord>()));
    VE::UI::RaycastHitInfo hit{};
    // The depth of 9 differs from the object's 4 on purpose: x and y come from the pointer while z
    // must stay. Beginning and dragging at the same point also shows that no grab offset is kept,
    // since that would leave the object at (1, 1).
    hit.m_WorldPosition = VE::Vector3{3.0f, -2.0f, 9.0f};
    record->set_pointerCurrentRaycast(hit);
    drag->HandleBeginDrag(record);
    drag->HandleDrag(record);
    drag->HandleEndDrag(record);
    EXPECT_EQ(go->get_transform()->get_position(), (VE::Vector3{3.0f, -2.0f, 4.0f}));
}
} // namespace
