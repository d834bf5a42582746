/*
 * Runs script components in a small playing world and records what they receive. ScriptWorld sets
 * up the scripting tables and managers, AddScript attaches a script with its plan, and Frame
 * advances the clock and runs the player loop. Messages come back through Note, which writes the
 * journal, and Perform, which then carries out the plan. Journal and plans are process-wide and
 * cleared by the constructor, so only one world should be alive at a time.
 */
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

namespace scripttest
{
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

std::map<int32_t, Plan>& Plans()
{
    static std::map<int32_t, Plan> plans;
    return plans;
}

namespace
{
// The plan of the script being added: its instance ID is known only once
// it exists, and Awake may run before AddComponent returns.
bool gHasPending = false;
Plan gPending;

// Gives the waiting plan to the first new instance that speaks. ID 0 and instances that already
// have a plan are passed over, so older scripts sending messages during AddComponent don't take
// it.
void BindPending(int32_t instanceID)
{
    if (!gHasPending || instanceID == 0 || Plans().count(instanceID) != 0)
        return;
    Plans()[instanceID] = gPending;
    gHasPending = false;
}
} // namespace

void Note(int32_t instanceID, const std::string& what)
{
    // Must come before the lookup, or a message sent while the script is being added would be
    // labelled "?".
    BindPending(instanceID);
    auto it = Plans().find(instanceID);
    const std::string label = it != Plans().end() ? it->second.label : (instanceID == 0 ? "static" : "?");
    Journal().push_back(label + ":" + what);
}

void Perform(int32_t instanceID, const char* message)
{
    Note(instanceID, message);
    auto it = Plans().find(instanceID);
    if (it == Plans().end())
        return;
    auto hook = it->second.hooks.find(message);
    if (hook != it->second.hooks.end())
    {
        // A copy: the hook may destroy the behaviour, and its plan with it.
        const std::function<void()> run = hook->second;
        run();
        // Looked up again because the hook may have erased the plan, which would leave the old
        // iterator dangling.
        it = Plans().find(instanceID);
        if (it == Plans().end())
            return;
    }
    auto action = it->second.actions.find(message);
    if (action == it->second.actions.end())
        return;
    // Goes through the instance ID because the hook may have destroyed the behaviour; a null here
    // ends the call without an action.
    MonoBehaviour* self = CastToMonoBehaviour(Object::IDToPointer(instanceID));
    if (self == nullptr)
        return;
    switch (action->second)
    {
        case Action::None:
            break;
        case Action::DestroyGameObject:
            DestroyObjectImmediate(self->GetGameObjectPtr(), false);
            break;
        case Action::DestroySelf:
            // self is gone after this, as it may be after destroying the game object, so nothing
            // below the switch may use it.
            DestroyObjectImmediate(self, false);
            break;
        case Action::DisableSelf:
            self->SetEnabled(false);
            break;
        case Action::DeactivateGameObject:
            self->GetGameObjectPtr()->SetActive(false);
            break;
        case Action::Throw:
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException",
                                               (std::string("thrown in ") + message).c_str()));
    }
}

ScriptingClassPtr ScriptClass(const char* name)
{
    return FindScriptingClass("Assembly - Tests.dll", "Tests", name);
}

Coroutine* CallScript(MonoBehaviour& behaviour, const char* methodName)
{
    // Matches methods without parameters only; a missing one fails the test but still returns null
    // instead of calling through it.
    ScriptingMethodPtr method = FindScriptingMethod(behaviour.GetScriptClass(), methodName, 0);
    EXPECT_NE(method, nullptr) << methodName;
    return method ? behaviour.CallMethodOrStartCoroutine(method, nullptr) : nullptr;
}

ScriptWorld::ScriptWorld()
{
    monotest::StartBridgeForTests();
    objects_test::EnsureObjectModel();
    m_Images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - Tests.dll"),
                ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
    // Receives the addresses of members, so the destructor must reset the tables before the world
    // goes away.
    SetScriptingManagerTables(&m_Images, &m_Common);
    {
        // The engine's managed API is not complete yet: missing entries log.
        objects_test::LogCapture quiet;
        FillCommonScriptingClasses(m_Common);
    }
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    Journal().clear();
    Plans().clear();
}

ScriptWorld::~ScriptWorld()
{
    // What the kept managed Coroutine's finalizer would do.
    if (ManagedCoroutine* kept = KeptCoroutine())
    {
        // The record is released before the pointers are cleared, so the managed object no longer
        // refers to it when the next world starts.
        if (kept->record != nullptr)
            ReleaseCoroutineFromManaged(kept->record);
        kept->record = nullptr;
        KeptCoroutine() = nullptr;
    }
    // IDs are kept instead of pointers: an object the test already destroyed resolves to null and
    // is skipped.
    for (InstanceID id : m_GameObjects)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    Plans().clear();
}

void ScriptWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

void ScriptWorld::Frames(int count, double dt)
{
    for (int i = 0; i < count; ++i)
        Frame(dt);
}

Velto::GameObject& ScriptWorld::NewGameObject(const char* name, bool active)
{
    Velto::GameObject& go = CreateGameObjectWithHideFlags(name, active, 0, "Transform", nullptr);
    m_GameObjects.push_back(go.GetInstanceID());
    return go;
}

MonoBehaviour* ScriptWorld::AddScript(Velto::GameObject& go, const char* className, Plan plan)
{
    ScriptingClassPtr klass = ScriptClass(className);
    EXPECT_NE(klass, nullptr) << className;
    // Set before AddComponent, because Awake can already ask for the plan.
    gPending = plan;
    gHasPending = true;
    Velto::Component* component = AddComponent(go, kClassMonoBehaviour, klass, nullptr);
    MonoBehaviour* behaviour = CastToMonoBehaviour(component);
    // Covers scripts that noted nothing while being added; if Awake already bound the plan, this
    // does nothing.
    if (behaviour != nullptr)
        BindPending(behaviour->GetInstanceID());
    // Drops an unclaimed plan, for instance after a failed add, so that the next script can't pick
    // it up.
    gHasPending = false;
    return behaviour;
}
} // namespace scripttest
