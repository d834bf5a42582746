#pragma once
// A playing world for the managed kits and the game's level scripts: the
// engine API, the UI, the spline kit and the game's assembly as the
// scripting manager's images, the time and delayed-call managers, a manual
// clock and PlayerLoop frames. Game objects are made through the managed
// API, as the scripts see them.
#include "managed/engine-api/Behaviours.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;

namespace kittest
{
namespace VE = VeltoEngine;

class World
{
public:
    // testAssembly: the tests' own scripts, listed with the other images.
    explicit World(const char* testAssembly = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02);
    void Frames(int count, double dt = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }

    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// Log entries, from the log callback, kept from the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace kittest
