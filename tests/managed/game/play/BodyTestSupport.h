#pragma once
// A playing world for the thrown body's scripts: the engine API, the UI and
// game support assemblies and the game's assembly as the scripting
// manager's images; the time, delayed-call and 2D physics managers with
// gravity; a manual clock and PlayerLoop frames of 1/50 s, one fixed step
// each; a sound table without clips, so that each sound played logs
// "No sound clip for <id>". Game objects are made through the managed API, as the scripts see
// them; native helpers set what the managed API does not (collider radius,
// camera set-up).
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Physics2D.h"
#include "Platform/uikit/InputTouch.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;
class Physics2DSettings;
class Object;
class InputManager;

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

template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

class BodyWorld
{
public:
    BodyWorld();
    ~BodyWorld();
    BodyWorld(const BodyWorld&) = delete;
    BodyWorld& operator=(const BodyWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = kFrame);
    void Frames(int count);
    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }
    void SetPosition(VE::GameObject* go, float x, float y, float z = 0.0f);
    // A dynamic body with a circle collider of that radius at (x, y).
    VE::Rigidbody2D* NewBall(VE::GameObject* go, float x, float y, float radius);
    // A static box collider of that size centred at (x, y).
    VE::GameObject* NewWall(const char* name, float x, float y, float width, float height);
    float MassOf(VE::Rigidbody2D* body);
    // An orthographic camera at z = -10 looking along +z, showing 5 units
    // above and below its centre.
    VE::Camera* NewCamera(VE::GameObject* go);

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    Physics2DSettings* m_Physics;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
    player_test::ManualClock m_Clock;
};

// Touches the way the player gets them: a 640 x 960 screen seen through a
// 320 x 480 view (a device point is two pixels, y turned down), an input
// script played before each frame, an event system with its touch module
// and a camera with a 2D physics raycaster at the origin, 96 pixels a unit.
class TouchRig
{
public:
    explicit TouchRig(BodyWorld& world);
    ~TouchRig();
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
    InputManager* m_Input = nullptr;
    InputView m_View;
};

// Log lines of the callback, kept silent.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace bodytest
