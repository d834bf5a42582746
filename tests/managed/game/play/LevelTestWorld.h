#pragma once
// A playing world for the game's scripts: the engine API, the UI library, the
// game's assembly and the tests' own scripts as the scripting manager's
// images, the time, delayed-call and 2D physics managers, a manual clock and
// PlayerLoop frames. Game objects are made through the managed API, as the
// scripts see them.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;
class Physics2DSettings;
class AnimationClip;
class AnimatorController;

namespace leveltest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - GameTests.dll";

// The game object's name, or "null" / "destroyed".
std::string NameOf(VE::EngineObject* object);
ambrel::String* Str(const char* text);

class LevelWorld
{
public:
    LevelWorld();
    ~LevelWorld();
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt (its fixed steps included).
    void Frame(double dt = 1.0 / 60.0);
    void Frames(int count, double dt = 1.0 / 60.0);

    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    // A root made elsewhere (an instantiated copy), destroyed with the world.
    void Own(VE::GameObject* root);
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }
    // Game objects with 2D physics parts at (x, y).
    VE::GameObject* NewBall(const char* name, float x, float y, float radius, bool trigger = false,
                            bool withBody = true);
    VE::GameObject* NewBox(const char* name, float x, float y, float width, float height, bool trigger = false);
    void SetPosition(VE::GameObject* go, float x, float y, float z = 0.0f);
    void SetTag(VE::GameObject* go, const char* tag);
    // An orthographic camera at z = -10 looking along +z, 5 units above and
    // below its centre.
    VE::Camera* NewCamera(VE::GameObject* go);
    // The launcher character: an animator whose controller has the level's
    // ready parameter (false at start).
    VE::GameObject* NewCharacter(const char* name, VE::GameObject* parent = nullptr);
    // A thrown body to instantiate: tagged as a player, with a rigid body, a
    // circle collider of that radius, ThrownBody and BodyLives, under an
    // inactive holder so that the original itself never plays.
    VE::GameObject* NewBodyPrefab(const char* name, float radius = 0.25f);

    TimeManager& Time() { return *m_Time; }
    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    Physics2DSettings* m_Physics;
    std::vector<AnimationClip*> m_Clips;
    AnimatorController* m_Controller = nullptr;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// Entries from the log callback, kept out of the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace leveltest
