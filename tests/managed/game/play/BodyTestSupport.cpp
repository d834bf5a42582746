/*
 * Provides a running physics world, simple bodies and walls to put in it, and a scripted finger.
 * TouchRig needs a finished BodyWorld, since it adds its event system and camera there. World
 * positions become device points in script lines, and Play then replays those lines, pairing an
 * engine input step with each world frame.
 */
#include "tests/managed/game/play/BodyTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "managed/ui/TouchInputModule.h"

#include <box2d/box2d.h>
#include <cstdio>

namespace bodytest
{
BodyWorld::BodyWorld()
    : GameTestWorld({.assemblies = {"VeltoEngine.UI.dll", "Assembly - GameSupport.dll", "Assembly - Game.dll",
                                    "Assembly - PlayTests.dll"},
                     .frameTime = kFrame,
                     .fixedDeltaTime = float(kFrame),
                     .physics2D = true,
                     .resetTweens = true,
                     .clearCameras = true,
                     .collectAtEnd = true})
{
    // A sound table without rows: every sound played logs its missing clip.
    auto* table = VE::ScriptableObject::CreateInstance<Game::SoundTable>();
    table->entries = ambrel::NewList(ambrel::ClassOf<Game::SoundEntry>());
    Game::SoundPlayer::soundTable = table;
    // The clock starts where the time manager expects a first frame.
    Frame(kFrame);
}

BodyWorld::~BodyWorld()
{
    // This body runs before the base class destructor, so the cleanup happens while the base world
    // is still up.
    gameworld::ResetTweens();
    // The conversion is false for a missing or already destroyed table, so a test may dispose of
    // it first.
    if (VE::EngineObject::op_Implicit(Game::SoundPlayer::soundTable))
        VE::EngineObject::DestroyImmediate(Game::SoundPlayer::soundTable);
    // The static outlives this world and must not keep pointing at its table.
    Game::SoundPlayer::soundTable = nullptr;
}

VE::Rigidbody2D* BodyWorld::NewBall(VE::GameObject* go, float x, float y, float radius)
{
    SetPosition(go, x, y);
    auto* body = Add<VE::Rigidbody2D>(go);
    auto* circle = Add<VE::CircleCollider2D>(go);
    circle->set_radius(radius);
    return body;
}

VE::GameObject* BodyWorld::NewWall(const char* name, float x, float y, float width, float height)
{
    VE::GameObject* go = NewGameObject(name);
    SetPosition(go, x, y);
    // No rigid body is added, so the wall stays put. The position is its centre: at y 1.5 with
    // height 1, the lower face is at y 1.0.
    Velto::Component* box = AddComponent(NativeOf<Velto::GameObject>(go), kClassBoxCollider2D, nullptr, nullptr);
    static_cast<BoxCollider2D*>(box)->SetSize(Vector2f(width, height));
    return go;
}

float BodyWorld::MassOf(VE::Rigidbody2D* body)
{
    return NativeOf<Rigidbody2D>(body).GetBody()->GetMass();
}

TouchRig::TouchRig(BodyWorld& w) : world(w)
{
    VE::GameObject* events = world.NewGameObject("Events");
    system = world.Add<VE::UI::EventSystem>(events);
    module = world.Add<VE::UI::TouchInputModule>(events);
    VE::GameObject* eye = world.NewGameObject("Eye");
    camera = world.NewCamera(eye);
    raycaster = world.Add<VE::UI::Physics2DRaycaster>(eye);
}

std::string TouchRig::Point(float x, float y)
{
    char text[64];
    // The world origin maps to (160, 240) at 48 points a unit, with y turned over because device y
    // grows downwards. World (0, -1.2) gives "160 297.6".
    std::snprintf(text, sizeof text, "%g %g", 48.0f * x + 160.0f, 240.0f - 48.0f * y);
    return text;
}

void TouchRig::Play(const std::string& script, int frames)
{
    std::string errors;
    // A failed ASSERT leaves only Play; the calling test carries on.
    ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
    for (int i = 0; i < frames; ++i)
    {
        // Input goes first, so that the touches due are there when the frame's scripts run.
        EngineBeforeFrame();
        world.Frame();
    }
    // The frame count must cover the whole script, or this check fails.
    EXPECT_TRUE(IsInputReplayFinished());
}
} // namespace bodytest
