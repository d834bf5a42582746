#pragma once
// A playing world for script components: the engine's managed assembly and
// the test scripts ("Assembly - Tests.dll") as the scripting manager's images,
// the time and delayed-call managers, a manual clock, and PlayerLoop frames.
// The test scripts write what they receive into one journal.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/GameObject.h"
#include "tests/player/PlayerTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;

namespace scripttest
{
// What the test scripts saw: "label:Message".
std::vector<std::string>& Journal();
void Note(int32_t instanceID, const std::string& what);

// What a script does when it receives a message (keyed by the message name).
enum class Action
{
    None,
    DestroyGameObject,
    DestroySelf,
    DisableSelf,
    DeactivateGameObject,
    Throw,
};
struct Plan
{
    std::string label;
    std::map<std::string, Action> actions;
    // Run after the note and before the action (keyed by the message name).
    std::map<std::string, std::function<void()>> hooks = {};
};
// The plan of a behaviour, by its instance ID; behaviours without one are "?".
std::map<int32_t, Plan>& Plans();
// Runs a plan's action for the message (after noting it).
void Perform(int32_t instanceID, const char* message);

ScriptingClassPtr ScriptClass(const char* name);

// Calls a parameterless method of the script; an IEnumerator result starts a
// coroutine of the behaviour (null when it ended in its first step).
Coroutine* CallScript(MonoBehaviour& behaviour, const char* methodName);
// The managed Coroutine the test scripts keep in a static.
struct ManagedCoroutine
{
    void* klass;
    void* monitor;
    Coroutine* record;
};
ManagedCoroutine*& KeptCoroutine();

class ScriptWorld
{
public:
    ScriptWorld();
    ~ScriptWorld();

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02);
    void Frames(int count, double dt = 0.02);

    Velto::GameObject& NewGameObject(const char* name, bool active = true);
    // Adds the script to the game object with the plan (label = plan label).
    MonoBehaviour* AddScript(Velto::GameObject& go, const char* className, Plan plan = Plan());

    CommonScriptingClasses& Common() { return m_Common; }
    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<ScriptingImagePtr> m_Images;
    CommonScriptingClasses m_Common;
    std::vector<InstanceID> m_GameObjects;
};
} // namespace scripttest
