#pragma once
// A playing world for the managed UI: the engine API, the UI assembly and
// the tests' own scripts ("Assembly - UITests.dll") as the scripting
// manager's images, the time and delayed-call managers, a manual clock and
// PlayerLoop frames. Game objects are made through the managed API, as UI
// code sees them; the test scripts write what they receive into one journal.
#include "managed/engine-api/Behaviours.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class InputManager;
class TimeManager;
class DelayedCallManager;

namespace uitest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - UITests.dll";

std::vector<std::string>& Journal();
// The game object's name, or "null" / "destroyed".
std::string NameOf(VE::EngineObject* object);
// The input manager of its slot, made there when there is none, with no key,
// button or axis held.
InputManager* ClearedInputManager();

class UIWorld
{
public:
    UIWorld();
    ~UIWorld();
    UIWorld(const UIWorld&) = delete;
    UIWorld& operator=(const UIWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02);

    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    // A root made elsewhere, destroyed with the world.
    void Own(VE::GameObject* root);
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }

    TimeManager& Time() { return *m_Time; }
    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// Entries whose message contains the text, from the log callback.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace uitest
