#pragma once
// A playing world for the menu scripts: the engine API, the UI library, the
// tween engine, the kits, the game's assembly and the tests' own as the
// scripting manager's images; the time and delayed-call managers, a manual
// clock and PlayerLoop frames; preferences in a file of their own, empty at
// the start, and a live GameSettings on first-run progress.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/services/GameSettings.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;

namespace menutest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - MenuTests.dll";

std::string NameOf(VE::EngineObject* object);
inline ambrel::String* Str(const char* text)
{
    return ambrel::NewString(text);
}
inline std::string Text(const ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

class MenuWorld
{
public:
    MenuWorld();
    ~MenuWorld();
    MenuWorld(const MenuWorld&) = delete;
    MenuWorld& operator=(const MenuWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02);
    void Frames(int count, double dt = 0.02);

    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    // A root made elsewhere (an instantiated copy), destroyed with the world.
    void Own(VE::GameObject* root) { m_Roots.push_back(root->m_InstanceID); }
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }
    // A UI graphic with the canvas renderer it draws through.
    template <typename T> T* AddGraphic(VE::GameObject* go)
    {
        go->AddComponent<VE::CanvasRenderer>();
        return Add<T>(go);
    }
    // A component on a new inactive child of parent (a root when null); the
    // setup runs before the object is activated (Awake, OnEnable).
    template <typename T, typename Setup> T* AddScript(const char* name, VE::GameObject* parent, Setup&& setup)
    {
        VE::GameObject* go = NewGameObject(name, parent);
        go->SetActive(false);
        T* script = go->AddComponent<T>();
        setup(script);
        go->SetActive(true);
        return script;
    }

    Game::GameSettings* settings = nullptr;
    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// Entries from the log callback, kept out of the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};

// The log's entries that report a scene the build does not have, for that
// scene name.
size_t SceneLoadsAsked(LogRecorder& log, const char* scene);
} // namespace menutest
