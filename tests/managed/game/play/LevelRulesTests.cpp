// The level rules in a playing world: the throw count (N throws bring N
// bodies, then stored extra throws, then the level is lost), nothing spent
// or saved once the level has ended, a last target hit in the frame in which
// the last throw runs out winning, targets and their hits, the body list,
// and the settings a spawn applies.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Canvas.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "managed/game/common/EventTracker.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelDisplay.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/services/GameSettings.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace levelrulestest
{
namespace VE = VeltoEngine;
// Shared log that the probes append to in call order, so comparing the whole vector checks the
// order of messages as well as their content. It outlives a single test; SetUp empties it, and a
// test that runs several cases has to empty it between them.
std::vector<std::string> gNotes;

// Notes the messages a body receives and the events a level raises.
struct LevelProbe : VE::MonoBehaviour
{
    // The note starts with the name of the object the probe sits on, so a probe added to a body
    // shows that this very body got the message.
    void PlayExpression() { gNotes.push_back(leveltest::NameOf(get_gameObject()) + ":expression"); }
    void OnEvent(ambrel::Object*) { gNotes.push_back("event"); }
    void OnHit(Game::Target* target) { gNotes.push_back("hit " + leveltest::NameOf(target->get_gameObject())); }
    void OnBroken() { gNotes.push_back("broken"); }
    void OnWon(ambrel::Object* name)
    {
        // A null argument is written as the text null, so a win raised without a level name shows
        // up as a mismatch in the log instead of a crash. Any other argument is cast to a string
        // unchecked.
        gNotes.push_back("won " + (name ? ambrel::StringToUTF8(static_cast<ambrel::String*>(name)) : "null"));
    }
    void OnEnded(ambrel::Object*) { gNotes.push_back("ended"); }
};
} // namespace levelrulestest

AMBREL_MANAGED_NAME(levelrulestest::LevelProbe, "Tests", "LevelProbe")

AMBREL_REGISTER(LevelRulesTestClasses)
{
    using levelrulestest::LevelProbe;
    // The tests find OnHit, OnEvent, OnWon and OnEnded by these strings, so a handler renamed in
    // the struct has to be renamed here and in the lookups too.
    ambrel::DefineClass<LevelProbe>(leveltest::kTestAssembly, "Tests", "LevelProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&LevelProbe::PlayExpression>("PlayExpression")
        .Method<&LevelProbe::OnEvent>("OnEvent")
        .Method<&LevelProbe::OnHit>("OnHit")
        .Method<&LevelProbe::OnBroken>("OnBroken")
        .Method<&LevelProbe::OnWon>("OnWon")
        .Method<&LevelProbe::OnEnded>("OnEnded");
}

namespace
{
using namespace levelrulestest;
using leveltest::NameOf;
using leveltest::Str;
using Lines = std::vector<std::string>;

// Reaches the engine object behind a managed wrapper, so a test can read the value the engine
// holds and not just what the wrapper reports. The cast is unchecked: the caller names the right
// native type and passes a wrapper whose native object is still alive.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

class LevelRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNotes.clear();
        NewWorld();
    }
    void TearDown() override { w.reset(); }
    // The old world is destroyed before the new one is built; assigning straight over w would
    // construct the second world while the first was still alive. Only endScreen is cleared here.
    // The prefab and character pointers stay stale until NewLevel sets them, so Ready must not be
    // called between the two.
    void NewWorld()
    {
        w.reset();
        w = std::make_unique<leveltest::LevelWorld>();
        endScreen = nullptr;
    }
    leveltest::LevelWorld& world() { return *w; }

    // The settings of a run with that many stored extra throws.
    Game::GameSettings* NewSettings(int32_t extraThrows)
    {
        // The stored count is written before the component is created, so the settings find this
        // number whenever they read it.
        PlayerPrefs::SetInt(Game::GameSettings::kExtraThrowsKey, extraThrows);
        auto* settings = world().Add<Game::GameSettings>(world().NewGameObject("Settings"));
        settings->language = 42; // no language to apply: the scene has no language manager
        return settings;
    }
    // A level with its end screen, character and body prefab; a target
    // level's targets are made first by the caller.
    template <typename Controller> Controller* NewLevel(int32_t throws)
    {
        // Each call replaces endScreen, prefab and character. With two levels in one world the
        // fixture's pointers belong to the later one.
        endScreen = world().Add<Game::LevelEndScreen>(world().NewGameObject("EndScreen"));
        prefab = world().NewBodyPrefab("Body");
        character = world().NewCharacter("Launcher");
        // The fields below are filled in before any frame runs, so the level already has its
        // prefab, character and throw count when it starts.
        auto* level = world().Add<Controller>(world().NewGameObject("Level"));
        level->bodyPrefab = prefab->GetComponent<Game::ThrownBody>();
        level->character = character;
        // This is the count before the first body has taken its share. A level made with 1 reads 0
        // after two frames, and one made with 3 reads 2.
        level->throwsLeft = throws;
        return level;
    }
    Game::Target* NewTarget(const char* name, float x, float y)
    {
        return world().Add<Game::Target>(world().NewBox(name, x, y, 1.0f, 1.0f, true));
    }
    // The character's animator flag serves as the level's signal that the next body may come.
    bool Ready() { return character->GetComponent<VE::Animator>()->GetBool(Str(Game::kReadyParameter)); }

    // A body as the level brings it, counted as thrown once it has started.
    VE::GameObject* SpawnThrown(Game::LevelController* level, VE::Vector3 at = VE::Vector3{0.0f, 0.0f, 0.0f})
    {
        // The check is an EXPECT with a manual return because gtest's ASSERT macros only work in
        // functions returning void. On failure the caller gets null.
        VE::GameObject* body = level->Spawn(at);
        EXPECT_NE(body, nullptr);
        if (body == nullptr)
            return nullptr;
        world().Own(body);
        world().Frame();
        // Set after the frame in which the body starts, and set directly, so no real throw is
        // needed. Targets count hits from thrown bodies only, so without this flag the tests' hits
        // would be ignored.
        body->GetComponent<Game::ThrownBody>()->thrown = true;
        return body;
    }
    // Brings bodies as the level signals them; each is gone a frame after
    // its throw. Returns how many came before the level ended.
    int PlayOut(Game::LevelController* level, int limit = 300)
    {
        int brought = 0;
        world().Frame(); // the level starts
        // The limit keeps a level that never ends from hanging the test; the caller's check of
        // playing then fails instead. It counts rounds and not frames: a round that brings a body
        // runs three frames, an idle one runs one.
        for (int frame = 0; frame < limit && level->playing; ++frame)
        {
            // Both conditions are needed: the former body must have left the list and the level
            // must have signalled for another. Spawning on either alone would bring more bodies
            // than there are throws.
            if (!level->HasBodies() && Ready())
            {
                VE::GameObject* body = SpawnThrown(level);
                ++brought;
                world().Frame();
                // Destroy takes effect at the end of a frame, so the body leaves during the frame
                // run below.
                VE::EngineObject::Destroy(body);
            }
            world().Frame();
        }
        return brought;
    }

    // Owns the world. The raw pointers below refer to objects inside it and are not valid after it
    // is reset.
    std::unique_ptr<leveltest::LevelWorld> w;
    Game::LevelEndScreen* endScreen = nullptr;
    VE::GameObject* prefab = nullptr;
    VE::GameObject* character = nullptr;
};

TEST_F(LevelRulesTest, ALevelOfNThrowsBringsNBodiesThenStoredExtraThrowsThenIsLost)
{
    struct Case
    {
        // The expected number of bodies is throws plus extra: 2 throws and 2 stored ones give 4.
        // Without settings only throws counts.
        int32_t throws, extra;
        bool settings;
        int bodies;
    } cases[] = {
        {3, 0, true, 3},
        {1, 0, true, 1}, // one body: not lost before any body comes
        {0, 0, true, 0},
        {2, 2, true, 4}, // each stored extra throw buys one more body
        {0, 1, true, 1},
        {2, 0, false, 2}, // no settings in the scene: no extra throws
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.throws) + " throws, " + std::to_string(c.extra) + " extra");
        // SetUp runs once for the whole test, so each case needs its own world; otherwise the
        // ended level and the settings of the case before would still be in the scene.
        NewWorld();
        Game::GameSettings* settings = c.settings ? NewSettings(c.extra) : nullptr;
        Game::LevelController* level = NewLevel<Game::LevelController>(c.throws);
        EXPECT_EQ(PlayOut(level), c.bodies);
        EXPECT_FALSE(level->playing) << "lost once no throw is left for the next body";
        EXPECT_EQ(level->throwsLeft, 0);
        EXPECT_EQ(endScreen->shownResult, 2) << "the lost screen";
        EXPECT_TRUE(endScreen->get_gameObject()->get_activeSelf());
        if (settings != nullptr)
        {
            EXPECT_EQ(settings->extraThrows, 0);
            // The default of -1 tells a missing key apart from a saved 0.
            EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kExtraThrowsKey, -1), 0)
                << "every spent extra throw is saved";
        }
    }
}

TEST_F(LevelRulesTest, AfterTheLevelEndedNothingSpendsOrSavesThrows)
{
    Game::GameSettings* settings = NewSettings(3);
    Game::Target* target = NewTarget("Target", 0.0f, -50.0f);
    auto* level = NewLevel<Game::TargetLevelController>(1);
    // Two frames bring the level past its start to the point where its only throw is taken and the
    // character is ready.
    world().Frames(2);
    ASSERT_TRUE(level->playing);
    ASSERT_TRUE(Ready());
    VE::GameObject* body = SpawnThrown(level);
    // Spawn is called directly without waiting for the ready signal, which puts two bodies in play
    // when the level ends.
    VE::GameObject* second = SpawnThrown(level);
    target->OnTriggerEnter2D(body->GetComponent<VE::Collider2D>());
    // The hit alone does not end the level; the win is noticed in the next frame.
    world().Frame();
    ASSERT_FALSE(level->playing);
    EXPECT_EQ(endScreen->shownResult, 1) << "won";
    EXPECT_EQ(endScreen->shownThrowsLeft, 0);
    // Holds as soon as one of the two bodies is disabled. It does not say which of them the level
    // treats as current.
    EXPECT_FALSE(body->GetComponent<Game::ThrownBody>()->get_enabled() &&
                 second->GetComponent<Game::ThrownBody>()->get_enabled())
        << "the current body stops";

    PlayerPrefs::SetInt(Game::GameSettings::kExtraThrowsKey, 99); // a save would write 3 over it
    // With no bodies and no throws left, a level still in play would now turn to the three stored
    // throws. The ten frames give it ample time to do so.
    level->ClearBodies();
    world().Frames(10);
    EXPECT_FALSE(level->HasBodies());
    EXPECT_EQ(level->throwsLeft, 0);
    EXPECT_EQ(settings->extraThrows, 3) << "an ended level spends no stored throw";
    EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kExtraThrowsKey, -1), 99) << "and saves nothing";
    // A late loss must not replace the result already shown, so it stays 1 for won and does not
    // become 2 for lost.
    level->Lose();
    EXPECT_EQ(endScreen->shownResult, 1) << "the first end stands";
}

TEST_F(LevelRulesTest, ALastTargetHitInTheFrameTheLastThrowRunsOutWins)
{
    Game::Target* target = NewTarget("Target", 0.0f, -50.0f);
    auto* level = NewLevel<Game::TargetLevelController>(1);
    world().Frames(2);
    ASSERT_EQ(level->throwsLeft, 0) << "the only throw went to the first body";
    VE::GameObject* body = SpawnThrown(level);
    world().Frame();
    // In one frame: the target is hit and the last body leaves.
    target->OnTriggerEnter2D(body->GetComponent<VE::Collider2D>());
    // After this both ends are due at once: every target is hit, and no body or throw is left. The
    // next frame has to look at the win first, or a winning last throw would count as a loss.
    level->ClearBodies();
    world().Frame();
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(endScreen->shownResult, 1) << "won, not lost";
}

TEST_F(LevelRulesTest, TargetsCountTheirHitsAndTheLevelIsWonWhenEveryTargetIsHit)
{
    Game::Target* a = NewTarget("A", 0.0f, -50.0f);
    Game::Target* b = NewTarget("B", 3.0f, -50.0f);
    // Target A keeps its default of one hit, so the pair covers a target used up at once and one
    // that needs two.
    b->hitsLeft = 2;
    VE::GameObject* other = world().NewBall("Stone", 0.0f, -60.0f, 0.2f);
    auto* level = NewLevel<Game::TargetLevelController>(3);
    world().Frames(2);
    ASSERT_EQ(level->targets->size, 2);
    // This probe sits on its own object and hears the delegate and the messenger event. The second
    // one, added to the body below, is there to catch the expression message.
    auto* probe = world().Add<LevelProbe>(world().NewGameObject("Probe"));
    // The delegate is bound to A only, so hits on B never add a hit line to the log.
    a->add_onHit(static_cast<Game::TargetHitHandler*>(ambrel::NewDelegate(
        ambrel::ClassOf<Game::TargetHitHandler>(), probe, ambrel::DeclaredMethod(probe->klass, "OnHit", 1))));
    Game::GameMessenger::AddListener(Game::GameMessenger::TargetHitEvent, probe->get_gameObject(),
                                     Game::GameMessenger::Callback(probe, "OnEvent"));
    VE::GameObject* body = SpawnThrown(level);
    world().Add<LevelProbe>(body);
    auto* collider = body->GetComponent<VE::Collider2D>();

    a->OnTriggerEnter2D(other->GetComponent<VE::Collider2D>());
    EXPECT_EQ(a->hitsLeft, 1) << "only thrown bodies count";
    b->OnTriggerEnter2D(collider);
    EXPECT_EQ(b->hitsLeft, 1);
    EXPECT_TRUE(gNotes.empty()) << "the first of two hits changes nothing visible";
    a->OnTriggerEnter2D(collider);
    // Fixes the order of one completing hit: the target's own delegate, then the message to the
    // body, then the event for all listeners.
    EXPECT_EQ(gNotes, (Lines{"hit A", NameOf(body) + ":expression", "event"}));
    world().Frame();
    EXPECT_TRUE(level->playing) << "B is not used up yet";
    b->OnTriggerEnter2D(collider);
    world().Frame();
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(endScreen->shownResult, 1);
    a->OnTriggerEnter2D(collider);
    // A went from 1 to 0 with its first counted hit and to -1 with this one, so code that asks
    // whether a target is used up has to accept values below zero.
    EXPECT_EQ(a->hitsLeft, -1) << "a target keeps counting";
    // Counts just this line, because B's last hit may have added notes of its own in between.
    EXPECT_EQ(std::count(gNotes.begin(), gNotes.end(), "hit A"), 2) << "and repeats its hit";
}

TEST_F(LevelRulesTest, ATargetLevelWithoutTargetsCanOnlyBeLost)
{
    auto* level = NewLevel<Game::TargetLevelController>(2);
    world().Frames(2);
    // An empty list must not pass as every target hit, or such a level would be won in its first
    // frame.
    EXPECT_EQ(level->targets->size, 0);
    EXPECT_EQ(PlayOut(level), 2);
    EXPECT_EQ(endScreen->shownResult, 2);
}

TEST_F(LevelRulesTest, TheBodyListTakesPlayersOnlyAndAClearedBodyCountsAsFinished)
{
    auto* level = NewLevel<Game::LevelController>(3);
    VE::GameObject* button = world().NewGameObject("ClearButton");
    world().Add<Game::ClearBodiesButton>(button);
    world().Frames(2);
    // Three throws less the one set aside for the first body.
    ASSERT_EQ(level->throwsLeft, 2);
    EXPECT_FALSE(button->get_activeSelf()) << "hidden from the start";
    // The object lacks the tag that bodies carry, so the call leaves the list empty.
    level->RegisterBody(world().NewGameObject("Untagged"));
    EXPECT_FALSE(level->HasBodies());

    VE::GameObject* body = SpawnThrown(level);
    ASSERT_TRUE(level->HasBodies()) << "the body registers itself when it starts";
    EXPECT_EQ(NameOf(body->get_transform()->get_parent()->get_gameObject()), "Level");
    Game::ClearBodiesButton::Show();
    EXPECT_TRUE(button->get_activeSelf());
    world().Frames(3);
    EXPECT_EQ(level->throwsLeft, 2) << "no throw is spent while a body is in play";
    static_cast<Game::ClearBodiesButton*>(button->GetComponent<Game::ClearBodiesButton>())->OnClick();
    // The list is emptied during the click itself, while the object lives on until the frame ends.
    EXPECT_FALSE(level->HasBodies());
    EXPECT_FALSE(button->get_activeSelf());
    world().Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(body)) << "destroyed at the end of the frame";
    EXPECT_EQ(level->throwsLeft, 1) << "the cleared body counted as finished";

    VE::GameObject* next = SpawnThrown(level);
    Game::ClearBodiesButton::Show();
    // This body is destroyed directly and not through the button, so the list has to notice the
    // loss by itself.
    VE::EngineObject::Destroy(next);
    world().Frame();
    EXPECT_FALSE(level->HasBodies());
    EXPECT_FALSE(button->get_activeSelf()) << "the last body's leaving hides the button";
}

// The controllers keep their own list: the one found is the awake one of
// the lowest instance ID whose object is active, as a search of the scene
// would find, and a destroyed one leaves the list.
TEST_F(LevelRulesTest, TheLevelInPlayIsTheActiveAwakeControllerAndADestroyedOneLeavesTheList)
{
    EXPECT_EQ(Game::LevelController::FindActive(), nullptr) << "no level yet";
    auto* first = NewLevel<Game::LevelController>(3);
    auto* second = world().Add<Game::TargetLevelController>(world().NewGameObject("Second level"));
    world().Frame();
    // The test compares the IDs and does not assume that the object made first has the lower one.
    Game::LevelController* lower = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    Game::LevelController* higher = lower == first ? second : first;
    EXPECT_EQ(Game::LevelController::FindActive(), lower);

    // The controller stays alive while inactive, and the search has to pass over it.
    lower->get_gameObject()->SetActive(false);
    EXPECT_EQ(Game::LevelController::FindActive(), higher) << "an inactive level is not in play";
    lower->get_gameObject()->SetActive(true);
    EXPECT_EQ(Game::LevelController::FindActive(), lower);

    // Immediate destruction lets the next line check the search without running a frame.
    VE::EngineObject::DestroyImmediate(lower->get_gameObject());
    EXPECT_EQ(Game::LevelController::FindActive(), higher);
    // The size is compared with its value just before the destruction, so the check does not
    // depend on what else the list holds.
    const int32_t left = Game::LevelController::awake->size;
    VE::EngineObject::DestroyImmediate(higher->get_gameObject());
    EXPECT_EQ(Game::LevelController::FindActive(), nullptr);
    EXPECT_EQ(Game::LevelController::awake->size, left - 1) << "the destroyed controller left the list";
}

TEST_F(LevelRulesTest, ASpawnAppliesTheLevelsSettingsToTheBodyAndTheSharedMaterials)
{
    auto* level = NewLevel<Game::LevelController>(3);
    // The material is created natively and then wrapped. The test world does not own it, so the
    // test destroys both materials itself at the end.
    auto* first = static_cast<VE::PhysicsMaterial2D*>(
        reinterpret_cast<VE::EngineObject*>(GetOrCreateScriptingObject(NewObject<PhysicsMaterial2D>())));
    auto* second = static_cast<VE::PhysicsMaterial2D*>(
        reinterpret_cast<VE::EngineObject*>(GetOrCreateScriptingObject(NewObject<PhysicsMaterial2D>())));
    level->firstMaterial = first;
    level->secondMaterial = second;
    level->applySettings = true;
    level->gravityScale = 0.3f;
    level->throwForce = 7.0f;
    // The four material values all differ, so a value written to the wrong material or property
    // would show.
    level->firstFriction = 0.9f;
    level->firstBounciness = 0.8f;
    level->secondFriction = 0.7f;
    level->secondBounciness = 0.6f;
    // The level is moved off the origin so that world and local positions differ. If the spawn
    // point were taken as local to the level, the body would end up at (7, 4, 0) and not at (2, 3,
    // 0).
    world().SetPosition(level->get_gameObject(), 5.0f, 1.0f);
    world().Frame();
    // Gravity is turned upwards first, so the check after the spawn proves that Spawn sets it and
    // does not merely find it right.
    VE::Physics2D::set_gravity(VE::Vector2{0.0f, 9.81f});
    VE::GameObject* body = level->Spawn(VE::Vector3{2.0f, 3.0f, 0.0f});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(VE::Physics2D::get_gravity(), (VE::Vector2{0.0f, -9.81f})) << "straight down again";
    EXPECT_EQ(level->currentBody, body);
    EXPECT_EQ(body->get_transform()->get_position(), (VE::Vector3{2.0f, 3.0f, 0.0f})) << "kept in the world";
    EXPECT_EQ(body->get_transform()->get_parent(), level->get_transform());
    EXPECT_FLOAT_EQ(body->GetComponent<VE::Rigidbody2D>()->get_gravityScale(), 0.3f);
    EXPECT_FLOAT_EQ(body->GetComponent<Game::ThrownBody>()->throwForce, 7.0f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(first).GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(first).GetBounciness(), 0.8f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(second).GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(second).GetBounciness(), 0.6f);

    level->ResetMaterials();
    // ResetMaterials writes fixed values and does not restore what was there before the spawn.
    // Three of the four properties change; the second material's bounciness keeps the spawned 0.6.
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(first).GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(first).GetBounciness(), 0.5f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(second).GetFriction(), 0.1f);
    EXPECT_FLOAT_EQ(NativeOf<PhysicsMaterial2D>(second).GetBounciness(), 0.6f) << "left as it was";
    DestroySingleObject(static_cast<::Object*>(first->m_CachedPtr));
    DestroySingleObject(static_cast<::Object*>(second->m_CachedPtr));
}

TEST_F(LevelRulesTest, TheThrowsDisplayShowsTheThrowsLeft)
{
    leveltest::LogRecorder quiet; // sounds without clips
    auto* level = NewLevel<Game::LevelController>(3);
    auto* display = world().Add<Game::ThrowsDisplay>(world().NewGameObject("Display"));
    display->level = level;
    // One icon more than there are throws, so the fourth shows that surplus icons are switched
    // off.
    display->icons = static_cast<ambrel::ArrayOf<VE::GameObject*>*>(
        ambrel::NewArray(ambrel::ClassOf<VE::GameObject>(), 4));
    for (int i = 0; i < 4; ++i)
        (*display->icons)[size_t(i)] = world().NewGameObject(("Icon" + std::to_string(i)).c_str());
    // Writes the icons as one digit each, first icon leftmost, so a failed check shows the whole
    // row.
    auto shown = [&]
    {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += (*display->icons)[size_t(i)]->get_activeSelf() ? '1' : '0';
        return s;
    };
    // The player's throws, each body let go from the launcher, then cleared.
    auto throwOne = [&]
    {
        Game::ThrownBody* body = level->LauncherBody();
        // A failed ASSERT in a lambda leaves only the lambda, which is why each call is wrapped in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(body, nullptr);
        world().Own(body->get_gameObject());
        body->Throw(VE::Vector3{0.0f, 0.1f, 0.0f});
        world().Frames(2);
    };
    world().Frames(2);
    // The display can't simply copy throwsLeft, which leaves out the body already waiting: two
    // throws left plus the waiting one light three icons.
    EXPECT_EQ(shown(), "1110") << "three throws, the one waiting on the launcher among them";
    ASSERT_NO_FATAL_FAILURE(throwOne());
    EXPECT_EQ(shown(), "1100") << "two left while the first flies";
    level->ClearBodies();
    world().Frames(2);
    ASSERT_NO_FATAL_FAILURE(throwOne());
    level->ClearBodies();
    // The frames after clearing give the level time to put the next body on the launcher; without
    // it the next throw would find none.
    world().Frames(2);
    EXPECT_EQ(shown(), "1000") << "one left: the last body waits";
    ASSERT_NO_FATAL_FAILURE(throwOne());
    EXPECT_EQ(shown(), "0000") << "none left once the last is thrown";
}
TEST_F(LevelRulesTest, TheEndScreenReportsTheResultAndRaisesTheEndEvents)
{
    auto* probe = world().Add<LevelProbe>(world().NewGameObject("Probe"));
    Game::GameMessenger::AddListener(Game::GameMessenger::LevelWonEvent, probe->get_gameObject(),
                                     Game::GameMessenger::Callback(probe, "OnWon"));
    Game::GameMessenger::AddListener(Game::GameMessenger::LevelEndedEvent, probe->get_gameObject(),
                                     Game::GameMessenger::Callback(probe, "OnEnded"));
    // A static field, set once for both cases. The won event is expected to carry the name
    // unchanged, with its suffix.
    Game::LevelSpawner::currentLevelName = Str("G1_L4(Clone)");
    struct Case
    {
        bool won;
        // A win raises its own event before the general one, while a loss raises just the general
        // one.
        Lines events;
        const char* line;
    } cases[] = {{true, {"won G1_L4(Clone)", "ended"}, Game::TrackerTexts::kLevelWonLine},
                 {false, {"ended"}, Game::TrackerTexts::kLevelLostLine}};
    for (const Case& c : cases)
    {
        gNotes.clear();
        auto* level = NewLevel<Game::LevelController>(2);
        endScreen->get_gameObject()->AddComponent<VE::RectTransform>();
        auto* canvas = endScreen->get_gameObject()->AddComponent<VE::Canvas>();
        ASSERT_NE(canvas, nullptr);
        // Switched off by hand so that the two ShowEndCanvas calls can be told apart: the first
        // must leave it off, the second must turn it on.
        canvas->set_enabled(false);
        world().Frames(2);
        level->ShowEndCanvas();
        EXPECT_FALSE(canvas->get_enabled()) << "not while the level is played";
        // Recording starts after the setup, so the count of one covers just what Win or Lose and
        // the steps after them log.
        leveltest::LogRecorder log;
        if (c.won)
            level->Win();
        else
            level->Lose();
        // No frame runs between the call and this check, so the events have to be raised within
        // Win or Lose.
        EXPECT_EQ(gNotes, c.events);
        EXPECT_EQ(log.CountExact(c.line), 1u);
        EXPECT_EQ(endScreen->shownResult, c.won ? 1 : 2);
        EXPECT_TRUE(endScreen->get_gameObject()->get_activeSelf());
        level->ShowEndCanvas();
        EXPECT_TRUE(canvas->get_enabled());
        // Both cases share one world, so the level and its screen are removed at once; otherwise
        // the second case would run beside an ended level and a second end screen.
        VE::EngineObject::DestroyImmediate(level->get_gameObject());
        VE::EngineObject::DestroyImmediate(endScreen->get_gameObject());
    }
}
} // namespace
