#pragma once
// The playing world of the game's scripts, for the level solver and the
// game's and the kits' tests: the engine API and the named assemblies as the
// scripting manager's images, the tag, time and delayed-call managers, a
// manual clock and PlayerLoop frames; on request 2D physics with gravity,
// the director, built-in resources, preferences in a file of their own
// (empty at the start) and a fresh tween engine. Game objects are made
// through the managed API, as the scripts see them; roots and resources made
// through the world go away with it.
// A folder's world derives from this one and adds its own objects. The
// managed runtime and the object model start with the first world
// (tools/playworld/Engine.h).
#include "core/log/Assert.h"
#include "Runtime/objects/ScriptingTypes.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Objects.h"
#include "tools/playworld/ManualClock.h"

#include <functional>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;
class Physics2DSettings;
class Object;

namespace playworld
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

class PlayWorld
{
public:
    explicit PlayWorld(WorldOptions options);
    ~PlayWorld();
    PlayWorld(const PlayWorld&) = delete;
    PlayWorld& operator=(const PlayWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt (its fixed steps included).
    void Frame() { Frame(m_Options.frameTime); }
    void Frame(double dt);
    void Frames(int count) { Frames(count, m_Options.frameTime); }
    void Frames(int count, double dt);

    // A root when parent is null, destroyed with the world.
    VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent = nullptr);
    // A root made elsewhere (an instantiated copy), destroyed with the world.
    void Own(VE::GameObject* root);
    // The component added; null, with the refusal logged, when the object
    // takes none of that class.
    template <typename T> T* Add(VE::GameObject* go)
    {
        T* component = go->AddComponent<T>();
        VELTO_FAIL_IF_V(component == nullptr, std::string("the world could not add a ") + ambrel::ManagedName<T>::name,
                        nullptr);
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
    ManualClock clock;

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

// The tween engine as a fresh world finds it: no driver, nothing running.
void ResetTweens();
} // namespace playworld
