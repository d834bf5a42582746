// A level played the way the player plays it: scripted touches through the
// platform's touch table, the UI event system's touch module and a 2D physics
// raycaster press, pull and release the thrown body, which flies through a
// level built from spline pieces with colliders: past a pickup, through a
// force area that bends its path, into a target. The level is won and the
// progress, saved at the level's end, reads back in the next run's settings.
// A level whose throws all miss is lost and leaves the progress as it was.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/kits/curvy/Curvy.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/GameManager.h"
#include "managed/engine-api/Materials.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/services/GameSettings.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playtest
{
namespace VE = VeltoEngine;

// Stands in for the level-end screen's progress step: a won level is
// completed with three stars and the next level opens, then the settings are
// saved.
struct ProgressOnWin : VE::MonoBehaviour
{
    void OnLevelWon(ambrel::Object*)
    {
        Game::GameSettings* s = Game::GameSettings::Instance;
        s->RaiseLevelState(s->lastGroupNumber, s->lastLevelNumber, 5);
        s->RaiseLevelState(s->lastGroupNumber, s->lastLevelNumber + 1, Game::LevelProgress::kOpen);
        s->Save();
    }
};
} // namespace playtest

AMBREL_MANAGED_NAME(playtest::ProgressOnWin, "Tests", "ProgressOnWin")

AMBREL_REGISTER(PlayTestClasses)
{
    using playtest::ProgressOnWin;
    ambrel::DefineClass<ProgressOnWin>(leveltest::kTestAssembly, "Tests", "ProgressOnWin")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&ProgressOnWin::OnLevelWon>("OnLevelWon");
}

namespace
{
using namespace playtest;
using leveltest::Str;
using VE::Vector2;
using VE::Vector3;

VE::Material* NewFillMaterial()
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(ambrel::NewString(
        "Shader \"Tests/Area\" {\nProperties { _Angle (\"a\", Float) = 0 _TintColor (\"t\", Color) = (1,1,1,1) }\n"
        "SubShader {\nPass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    return m;
}

// The level's layout, in world units; the camera shows x from -3.33 to 3.33
// and y from -5 to 5. The body is thrown straight up from its spawn point; a
// force area above it pushes it right, towards the target, which a straight
// flight passes by.
struct Layout
{
    static constexpr float kSpawnX = -2.0f, kSpawnY = -3.0f;
    static constexpr float kPullToY = -4.5f; // 1.5 below the body: thrown up
    static constexpr float kPickupY = -1.5f;
    static constexpr float kAreaBottom = -0.5f, kAreaTop = 1.5f;
    static constexpr float kTargetLeft = -1.4f, kTargetRight = 1.0f, kTargetBottom = 2.0f, kTargetTop = 4.0f;
};

class PlayTest : public ::testing::Test
{
protected:
    void SetUp() override { touches.emplace(); }
    void TearDown() override
    {
        w.reset();
        touches.reset();
    }

    // A new run of the game: the world, the settings of the stored
    // preferences, the event system and the camera that sees the level.
    void NewRun()
    {
        w.reset();
        w = std::make_unique<leveltest::LevelWorld>();
        settings = world().Add<Game::GameSettings>(world().NewGameObject("Settings"));
        settings->language = 42; // no language to apply: no language manager here
        VE::GameObject* events = world().NewGameObject("Events");
        world().Add<VE::UI::EventSystem>(events);
        world().Add<VE::UI::TouchInputModule>(events);
        VE::GameObject* eye = world().NewGameObject("Eye");
        world().NewCamera(eye);
        world().Add<VE::UI::Physics2DRaycaster>(eye);
    }
    leveltest::LevelWorld& world() { return *w; }

    // A closed straight piece through the corners, with its spline collider
    // (a trigger when asked); `area` makes it a force area pushing that way.
    VE::GameObject* NewPiece(const char* name, std::vector<Vector2> corners, bool area = false, float angle = 0.0f,
                             float strength = 0.0f)
    {
        VE::GameObject* go = world().NewGameObject(name);
        go->SetActive(false);
        auto* spline = world().Add<Curvy::Spline>(go);
        spline->set_Closed(true);
        auto* piece = world().Add<Game::LevelPiece>(go);
        piece->hasFill = area;
        piece->fillMaterial = NewFillMaterial();
        Curvy::ControlPoint* last = nullptr;
        for (Vector2 c : corners)
        {
            last = spline->Add(last);
            last->get_transform()->set_position(Vector3{c.x, c.y, 0.0f});
        }
        if (area)
        {
            auto* force = world().Add<Game::SplineForceArea>(go);
            force->spline = spline;
            force->forceAngle = angle;
            force->forceStrength = strength;
        }
        else
            world().Add<Game::SplinePolygonCollider>(go)->spline = spline;
        go->SetActive(true);
        return go;
    }
    static std::vector<Vector2> Box(float left, float bottom, float right, float top)
    {
        return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    }

    // Walls, floor and ceiling of spline pieces, a pickup on the way up, the
    // force area when asked, a breakable target, and the level's rules.
    Game::TargetLevelController* NewLevel(int32_t throws, bool withArea, bool withPickup = true)
    {
        using L = Layout;
        NewPiece("Floor", Box(-3.4f, -5.4f, 3.4f, -4.9f));
        NewPiece("Ceiling", Box(-3.4f, 4.9f, 3.4f, 5.4f));
        NewPiece("LeftWall", Box(-3.8f, -5.4f, -3.3f, 5.4f));
        NewPiece("RightWall", Box(3.3f, -5.4f, 3.8f, 5.4f));
        if (withArea)
            NewPiece("Wind", Box(-3.3f, L::kAreaBottom, -0.5f, L::kAreaTop), true, 90.0f, 3.0f);
        if (withPickup)
            pickup = world().Add<Game::RestPickup>(
                world().NewBox("Pickup", L::kSpawnX, L::kPickupY, 0.5f, 0.5f, true));
        VE::GameObject* targetObject =
            world().NewBox("Target", 0.5f * (L::kTargetLeft + L::kTargetRight), 0.5f * (L::kTargetBottom + L::kTargetTop),
                           L::kTargetRight - L::kTargetLeft, L::kTargetTop - L::kTargetBottom, true);
        target = world().Add<Game::Target>(targetObject);
        target->breakEffect = world().Add<Game::TargetBreak>(targetObject);

        endScreen = world().Add<Game::LevelEndScreen>(world().NewGameObject("EndScreen"));
        VE::GameObject* prefab = world().NewBodyPrefab("Body");
        VE::GameObject* character = world().NewCharacter("Launcher");
        auto* level = world().Add<Game::TargetLevelController>(world().NewGameObject("Level"));
        level->bodyPrefab = prefab->GetComponent<Game::ThrownBody>();
        level->character = character;
        level->throwsLeft = throws;
        // The level's physics: no pull down, a light throw.
        level->applySettings = true;
        level->gravityScale = 0.0f;
        level->throwForce = 5.0f;
        ready = [character] {
            return character->GetComponent<VE::Animator>()->GetBool(Str(Game::kReadyParameter));
        };
        auto* progress = world().Add<ProgressOnWin>(world().NewGameObject("Progress"));
        Game::GameMessenger::AddListener(Game::GameMessenger::LevelWonEvent, progress->get_gameObject(),
                                         Game::GameMessenger::Callback(progress, "OnLevelWon"));
        Frame(); // the level starts
        return level;
    }

    // The device point over a world point: 48 points a unit, y turned down.
    static std::string Point(float x, float y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", 48.0f * x + 160.0f, 240.0f - 48.0f * y);
        return text;
    }
    void Frame()
    {
        EngineBeforeFrame();
        world().Frame(0.02);
    }
    // Spawns the next body where the level signals it, as the tap spawner
    // does, and throws it with a scripted press, pull and release.
    VE::GameObject* SpawnAndThrow(Game::LevelController* level)
    {
        using L = Layout;
        for (int i = 0; i < 10 && !ready(); ++i)
            Frame();
        EXPECT_TRUE(ready()) << "the next body is signalled";
        VE::GameObject* body = level->Spawn(Vector3{L::kSpawnX, L::kSpawnY, 0.0f});
        EXPECT_NE(body, nullptr);
        world().Own(body);
        Frame(); // the body starts and registers
        std::string script = "0 down 1 " + Point(L::kSpawnX, L::kSpawnY) + "\n";
        for (int i = 1; i <= 4; ++i)
            script += std::to_string(1 + i) + " move 1 " +
                      Point(L::kSpawnX, L::kSpawnY + (L::kPullToY - L::kSpawnY) * float(i) / 4.0f) + "\n";
        script += "7 up 1\n";
        std::string errors;
        EXPECT_TRUE(StartInputReplay(script, errors)) << errors;
        for (int i = 0; i < 9; ++i)
            Frame();
        EXPECT_TRUE(IsInputReplayFinished());
        EXPECT_TRUE(body->GetComponent<Game::ThrownBody>()->thrown) << "released: thrown";
        return body;
    }

    // Frames until the predicate holds (at most `limit`), noting the body's
    // path; false when it never held.
    template <typename P> bool RunUntil(P done, VE::GameObject* body, int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            if (done())
                return true;
            if (VE::EngineObject::op_Implicit(body))
                path.push_back(body->get_transform()->get_position());
            Frame();
        }
        return done();
    }
    // The body's x where its path crossed the height.
    float XAt(float y) const
    {
        for (size_t i = 1; i < path.size(); ++i)
            if (path[i - 1].y < y && path[i].y >= y)
                return path[i - 1].x +
                       (path[i].x - path[i - 1].x) * (y - path[i - 1].y) / (path[i].y - path[i - 1].y);
        return NAN;
    }

    std::optional<gameworld::TouchScreen> touches;
    std::unique_ptr<leveltest::LevelWorld> w;
    Game::GameSettings* settings = nullptr;
    Game::LevelEndScreen* endScreen = nullptr;
    Game::RestPickup* pickup = nullptr;
    Game::Target* target = nullptr;
    std::function<bool()> ready;
    std::vector<Vector3> path;
};

TEST_F(PlayTest, AThrowBentByTheForceAreaBreaksTheTargetWinsAndTheProgressIsKept)
{
    using L = Layout;
    // The same throw without the force area flies straight up past the target.
    NewRun();
    {
        leveltest::LogRecorder quiet; // sounds without clips and listener
        Game::TargetLevelController* level = NewLevel(1, false);
        VE::GameObject* body = SpawnAndThrow(level);
        EXPECT_EQ(body->GetComponent<Game::BodyLives>()->restsLeft, 1);
        // Up to the ceiling, where it stops (and, with the pickup's rest, stays).
        RunUntil([&] { return !path.empty() && path.back().y > L::kTargetTop + 0.5f; }, body, 200);
        world().Frames(10);
        EXPECT_NEAR(XAt(L::kAreaTop + 1.0f), L::kSpawnX, 0.02f) << "a straight flight";
        EXPECT_EQ(target->hitsLeft, 1) << "missed";
        EXPECT_TRUE(level->playing);
    }
    const float straightX = XAt(L::kTargetBottom);
    path.clear();

    NewRun();
    leveltest::LogRecorder quiet;
    Game::TargetLevelController* level = NewLevel(2, true);
    settings->lastGroupNumber = 1;
    settings->lastLevelNumber = 1;
    VE::GameObject* body = SpawnAndThrow(level);
    VE::GameObject* targetObject = target->get_gameObject();
    auto* lives = body->GetComponent<Game::BodyLives>();
    EXPECT_TRUE(RunUntil([&] { return lives->restsLeft == 2; }, body, 100)) << "the pickup on the way gave a rest";
    ASSERT_TRUE(RunUntil([&] { return !level->playing; }, body, 400)) << "the level ended";

    // The force area bent the path to the right and into the target.
    const float bentX = XAt(L::kAreaTop);
    EXPECT_NEAR(XAt(L::kAreaBottom), L::kSpawnX, 0.05f) << "straight up to the area";
    EXPECT_GT(bentX, L::kSpawnX + 0.1f) << "pushed right inside it";
    EXPECT_TRUE(std::isnan(straightX) || straightX < L::kTargetLeft);
    EXPECT_LT(target->hitsLeft, 1) << "hit";
    EXPECT_EQ(endScreen->shownResult, 1) << "won";
    EXPECT_EQ(endScreen->shownThrowsLeft, 1) << "with one throw to spare";
    EXPECT_FALSE(body->GetComponent<Game::ThrownBody>()->get_enabled()) << "the winning body stops";
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(targetObject)) << "the target broke";

    // The progress saved at the end reads back in the next run.
    const std::string stored = PlayerPrefs::GetString(Game::GameSettings::kProgressKey, "");
    ASSERT_FALSE(stored.empty());
    Game::GameSettings::Instance = nullptr;
    auto* next = world().Add<Game::GameSettings>(world().NewGameObject("NextRun"));
    next->language = 42;
    ASSERT_EQ(Game::GameSettings::Instance, next);
    EXPECT_EQ(next->GetLevel(1, 1)->state, 5) << "three stars";
    EXPECT_EQ(next->GetLevel(1, 2)->state, Game::LevelProgress::kOpen);
    EXPECT_EQ(next->currentLevel, next->GetLevel(1, 2)) << "the next level is the one to play";
}

TEST_F(PlayTest, ALevelWhoseThrowsAllMissIsLostAndKeepsTheProgress)
{
    NewRun();
    settings->extraThrows = 0;
    leveltest::LogRecorder quiet;
    Game::TargetLevelController* level = NewLevel(2, false, false);
    int thrown = 0;
    for (int round = 0; round < 3 && level->playing; ++round)
    {
        for (int i = 0; i < 200 && level->playing && (level->HasBodies() || !ready()); ++i)
            Frame();
        if (!level->playing)
            break;
        VE::GameObject* body = SpawnAndThrow(level);
        ++thrown;
        ASSERT_TRUE(RunUntil([&] { return !VE::EngineObject::op_Implicit(body); }, body, 800))
            << "the body comes to rest against the ceiling and is removed";
    }
    for (int i = 0; i < 20 && level->playing; ++i)
        Frame();
    EXPECT_EQ(thrown, 2) << "two throws, two bodies";
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(endScreen->shownResult, 2) << "lost";
    EXPECT_EQ(target->hitsLeft, 1);
    EXPECT_EQ(settings->GetLevel(1, 1)->state, Game::LevelProgress::kOpen) << "nothing completed";
    EXPECT_EQ(settings->extraThrows, 0);
}
} // namespace
