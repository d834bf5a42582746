#pragma once
// A playing world for the thrown body's scripts: the engine API, the UI and
// game support assemblies and the game's assembly as the scripting
// manager's images; the time, delayed-call and 2D physics managers with
// gravity; a manual clock and PlayerLoop frames of 1/50 s, one fixed step
// each; a sound table without clips, so that each sound played logs
// "No sound clip for <id>". Game objects are made through the managed API, as the scripts see
// them; native helpers set what the managed API does not (collider radius,
// camera set-up).
#include "managed/engine-api/Physics2D.h"
#include "tests/managed/game/GameTestWorld.h"

#include <string>

namespace VeltoEngine::UI
{
struct EventSystem;
struct TouchInputModule;
struct Physics2DRaycaster;
} // namespace VeltoEngine::UI

namespace bodytest
{
namespace VE = VeltoEngine;

constexpr double kFrame = 0.02;

using gameworld::NativeOf;

class BodyWorld : public gameworld::GameTestWorld
{
public:
    BodyWorld();
    ~BodyWorld();

    // A dynamic body with a circle collider of that radius at (x, y).
    VE::Rigidbody2D* NewBall(VE::GameObject* go, float x, float y, float radius);
    // A static box collider of that size centred at (x, y).
    VE::GameObject* NewWall(const char* name, float x, float y, float width, float height);
    float MassOf(VE::Rigidbody2D* body);
};

// Touches the way the player gets them (gameworld::TouchScreen), an input
// script played before each frame, an event system with its touch module
// and a camera with a 2D physics raycaster at the origin, 96 pixels a unit.
class TouchRig
{
public:
    explicit TouchRig(BodyWorld& world);
    TouchRig(const TouchRig&) = delete;
    TouchRig& operator=(const TouchRig&) = delete;

    // The device point over a world point, as "x y" text for a script line.
    static std::string Point(float x, float y);
    // Plays the script over that many frames.
    void Play(const std::string& script, int frames);

    BodyWorld& world;
    VE::UI::EventSystem* system = nullptr;
    VE::UI::TouchInputModule* module = nullptr;
    VE::Camera* camera = nullptr;
    VE::UI::Physics2DRaycaster* raycaster = nullptr;

private:
    gameworld::TouchScreen m_Screen;
};

using gameworld::LogRecorder;
} // namespace bodytest
