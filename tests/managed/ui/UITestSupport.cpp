/*
 * Builds and tears down the world that the managed UI tests run in. The constructor starts the
 * engine API and object model, selects the script assemblies and puts fresh time and delayed-call
 * managers in their slots; the destructor destroys the recorded root objects first and empties
 * those slots last. The journal is shared by the whole process and is cleared at both ends, so
 * entries do not pass from one world to the next.
 */
#include "tests/managed/ui/UITestSupport.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

namespace uitest
{
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

InputManager* ClearedInputManager()
{
    InputManager* input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
    if (input == nullptr)
    {
        input = NewObject<InputManager>();
        input->Reset();
        // The world's destructor does not empty this slot, so later calls can find the same
        // manager and only reset its input.
        SetManagerSlot(kInputManagerSlot, input);
    }
    input->ResetInput();
    return input;
}

std::string NameOf(VE::EngineObject* object)
{
    if (object == nullptr)
        return "null";
    if (!VE::EngineObject::op_Implicit(object))
        return "destroyed";
    return ambrel::StringToUTF8(object->get_name());
}

UIWorld::UIWorld()
{
    apitest::StartEngineApi();
    objects_test::EnsureObjectModel();
    bindingtest::UseScriptAssemblies({"VeltoEngine.dll", "VeltoEngine.UI.dll", kTestAssembly});
    m_Time = NewObject<TimeManager>();
    m_Time->ResetTime(true);
    m_Calls = NewObject<DelayedCallManager>();
    SetManagerSlot(kTimeManagerSlot, m_Time);
    SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
    Journal().clear();
}

UIWorld::~UIWorld()
{
    // Roots are looked up by ID because a test may already have destroyed one; an ID without an
    // object is skipped.
    for (int32_t id : m_Roots)
        if (Object* go = Object::IDToPointer(id))
            DestroyObjectImmediate(go, true);
    // The scene's managed objects give back what they hold natively (text
    // generators) before the process's leak check.
    ambrel::CollectGarbage();
    ambrel::WaitForPendingFinalizers();
    // The managers go only after the objects and finalizers are done, and their slots are emptied
    // so that nobody reads a freed manager.
    m_Calls->ClearAll();
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    SetManagerSlot(kDelayedCallManagerSlot, nullptr);
    SetScriptingManagerTables(nullptr, nullptr);
    Journal().clear();
}

void UIWorld::Frame(double dt)
{
    clock.Advance(dt);
    PlayerLoop();
}

VE::GameObject* UIWorld::NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    // A child goes down with its parent, so only roots are recorded. A child detached later is not
    // in the list and needs Own.
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Roots.push_back(go->m_InstanceID);
    return go;
}

void UIWorld::Own(VE::GameObject* root)
{
    m_Roots.push_back(root->m_InstanceID);
}
} // namespace uitest
