#pragma once
// The playing world of the game's and the kits' script tests: the engine API
// and the named assemblies as the scripting manager's images, the tag, time
// and delayed-call managers, a manual clock and PlayerLoop frames; on request
// 2D physics with gravity, the director, built-in resources, preferences in a
// file of their own (empty at the start) and a fresh tween engine. Game
// objects are made through the managed API, as the scripts see them; roots
// and resources made through the world go away with it.
// A folder's world derives from this one and adds its own objects; input
// scripts play on a TouchScreen.
#include "Platform/uikit/InputTouch.h"
#include "Runtime/objects/ScriptingTypes.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;
class Physics2DSettings;
class Object;
class InputManager;
class BuildSettings;
class Mesh;

namespace gameworld
{
namespace VE = VeltoEngine;

template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

struct WorldOptions
{
    // Opened after "VeltoEngine.dll", in this order; one the build lacks is
    // passed over.
    std::vector<const char*> assemblies = {};
    // The frame of Frame() and Frames(count).
    double frameTime = 0.02;
    // The time manager's fixed step; 0 keeps its own.
    float fixedDeltaTime = 0.0f;
    bool physics2D = false;
    bool director = false;
    // A resource manager for built-in resources, when none is set.
    bool resources = false;
    // Preferences in "<prefsName>-prefs-<pid>.txt" of the temp folder,
    // emptied at both ends; null leaves the preferences alone.
    const char* prefsName = nullptr;
    // The tween engine emptied at both ends.
    bool resetTweens = false;
    // The camera manager cleared at the end.
    bool clearCameras = false;
    // A garbage collection with its finalizers at the end, once the objects
    // are gone.
    bool collectAtEnd = false;
    // Clears the statics scripts keep between scenes; run after the set-up
    // and last at the end.
    std::function<void()> resetStatics = nullptr;
};

class GameTestWorld
{
public:
    explicit GameTestWorld(WorldOptions options);
    ~GameTestWorld();
    GameTestWorld(const GameTestWorld&) = delete;
    GameTestWorld& operator=(const GameTestWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt (its fixed steps included).
    void Frame() { Frame(m_Options.frameTime); }
    void Frame(double dt);
    void Frames(int count) { Frames(count, m_Options.frameTime); }
    void Frames(int count, double dt);

    // A root when parent is null, destroyed with the world.
    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    // A root made elsewhere (an instantiated copy), destroyed with the world.
    void Own(VE::GameObject* root);
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        EXPECT_NE(component, nullptr) << ambrel::ManagedName<T>::name;
        return component;
    }
    // A component on a new inactive object (a root when parent is null), set
    // up, then activated (Awake, OnEnable), as a scene load does.
    template <typename T, typename Setup> T* AddScript(const char* name, VE::GameObject* parent, Setup&& setup)
    {
        VE::GameObject* go = NewGameObject(name, parent);
        go->SetActive(false);
        T* script = go->AddComponent<T>();
        setup(script);
        go->SetActive(true);
        return script;
    }
    void SetPosition(VE::GameObject* go, float x, float y, float z = 0.0f);
    // An orthographic camera at z = -10 looking along +z, showing 5 units
    // above and below its centre.
    VE::Camera* NewCamera(VE::GameObject* go);
    // A text asset among the built-in resources at path, until the world ends
    // (a destroyed asset's entry is passed over by loads).
    void AddTextResource(std::string path, const std::string& text);

    TimeManager& Time() { return *m_Time; }
    const std::string& PrefsPath() const { return m_PrefsPath; }
    player_test::ManualClock clock;

protected:
    // The roots gone now (a derived world frees what they use after them).
    void DestroyRoots();
    void OwnRoot(int32_t instanceID) { m_Roots.push_back(instanceID); }
    WorldOptions m_Options;

private:
    std::vector<int32_t> m_Assets; // instance IDs, destroyed with the world
    std::string m_PrefsPath;
    std::vector<ScriptingImagePtr> m_Images;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    Physics2DSettings* m_Physics = nullptr;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// Touches the way the player gets them, for input scripts played before
// frames: a 640 x 960 screen seen through a 320 x 480 view (a device point is
// two pixels, y turned down) and the player's input host; replays and
// injected touches end with it.
class TouchScreen
{
public:
    TouchScreen();
    ~TouchScreen();
    TouchScreen(const TouchScreen&) = delete;
    TouchScreen& operator=(const TouchScreen&) = delete;

private:
    InputManager* m_Input = nullptr;
    InputView m_View;
};

// Entries from the log callback, kept out of the console.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};

// The tween engine as a fresh world finds it: no driver, nothing running.
void ResetTweens();

// The game object's name, or "null" / "destroyed".
std::string NameOf(VE::EngineObject* object);

// The input manager (its input reset) and the build settings (a release
// build) that key-driven scripts read, made when the process has none yet.
InputManager* ResetInputManager();
BuildSettings* ResetBuildSettings();

// A triangle with two blend-shape channels, "First" and "Second", for faces.
Mesh* NewTwoShapeMesh();
} // namespace gameworld
