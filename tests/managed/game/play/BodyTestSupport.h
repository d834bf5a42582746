#pragma once
// A playing world for the thrown body's scripts: the engine API, the UI and
// game support assemblies and the game's assembly as the scripting
// manager's images; the time, delayed-call and 2D physics managers with
// gravity; a manual clock and PlayerLoop frames of 1/50 s, one fixed step
// each. Game objects are made through the managed API, as the scripts see
// them; native helpers set what the managed API does not (collider radius,
// camera set-up).
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <vector>

class TimeManager;
class DelayedCallManager;
class Physics2DSettings;
class Object;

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

// Log lines of the callback, kept silent.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace bodytest
