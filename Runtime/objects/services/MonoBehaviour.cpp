/*
 * Ties a native behaviour to its script class and its managed instance. The setters and the clone
 * path all end in SetScript, which records the script and class and then creates or adopts the
 * instance. Messages sent to the object are forwarded by name to methods of the script.
 */
#include "Runtime/objects/services/MonoBehaviour.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/services/ScriptingObjects.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(MonoBehaviour)

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ScriptClass(nullptr), m_WillBeDestroyed(false)
{
}

MonoBehaviour::~MonoBehaviour() {}

namespace
{
void ScriptMessageHandler(Object* receiver, int messageID, MessageData* data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    CallScriptMessage(behaviour, behaviour.GetInstance(), GetMessageName(messageID), data);
}

// Needs just the class, not an instance, to tell whether the script handles the message.
bool ScriptMessageQuery(Object* receiver, int messageID, MessageData*)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    return ScriptHasMessageMethod(behaviour.GetScriptClass(), GetMessageName(messageID));
}
} // namespace

void MonoBehaviour::InitializeClass()
{
    RegisterAllMessagesHandler(kClassMonoBehaviour, &ScriptMessageHandler, &ScriptMessageQuery);
}

void MonoBehaviour::SetScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    m_Script = PPtr<MonoScript>(script);
    m_ScriptClass = klass;
    // With no class there is nothing to instantiate; the script reference stored above is kept.
    if (klass == nullptr)
        return;
    // The same instance is already linked. A null instance must go on, because null asks for a new
    // one to be created.
    if (instance == GetScriptingObject() && instance != nullptr)
        return;
    // A behaviour holds one managed instance: let go of the old one first.
    if (GetScriptingObject() != nullptr)
        SetScriptingObject(nullptr);
    if (instance == nullptr)
    {
        instance = CreateScriptInstance(klass, *this);
    }
    else
    {
        // An adopted instance is given this object's ID and native pointer before it is attached,
        // so the managed side leads back here.
        SetInstanceIDOfScriptingObject(instance, GetInstanceID());
        SetCachedPtrOfScriptingObject(instance, this);
        SetScriptingObject(instance);
    }
    // Null here means that creation failed, since an adopted instance is never null.
    if (instance == nullptr)
        ErrorStringObject(
            FormatString("The script behaviour '%s' could not be instantiated!", ScriptingClassGetName(klass)),
            GetInstanceID());
}

void MonoBehaviour::SetScriptByInstanceID(InstanceID scriptID)
{
    MonoScript* script = dynamic_instanceid_cast<MonoScript>(InstanceIDToObject(scriptID));
    // An ID that yields no MonoScript clears both the script and the class.
    SetScript(script ? script->GetClass() : nullptr, nullptr, script);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass)
{
    SetScript(klass, nullptr, FindMonoScriptForClass(klass));
}

EngineString MonoBehaviour::GetScriptClassName() const
{
    // The script asset's name comes first; the class name serves behaviours set up without an
    // asset.
    if (MonoScript* script = GetScript())
        return script->GetScriptClassName();
    return EngineString(ScriptingClassGetName(m_ScriptClass));
}

EngineString MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = GetScript())
        return script->GetScriptFullClassName();
    const char* nameSpace = ScriptingClassGetNamespace(m_ScriptClass);
    EngineString name(ScriptingClassGetName(m_ScriptClass));
    // Namespace "Game" and class "Player" give "Game.Player"; without a namespace the result is
    // "Player", with no leading dot.
    if (nameSpace == nullptr || *nameSpace == 0)
        return name;
    return EngineString(nameSpace) + "." + name;
}

// Passes a null instance so that the clone gets a managed object of its own instead of sharing the
// source's. Field values are not copied here.
void MonoBehaviour::SetupCloneScript(MonoBehaviour& clone, const MonoBehaviour& source)
{
    if (MonoScript* script = source.GetScript())
        clone.SetScript(script->GetClass(), nullptr, script);
    else
        clone.SetScript(source.GetScriptClass(), nullptr, nullptr);
}

MonoBehaviour* CastToMonoBehaviour(Object* obj)
{
    return dynamic_instanceid_cast<MonoBehaviour>(obj);
}

// Answers 0 for an ID that is not a script behaviour and for a behaviour without a script asset.
int GetScriptExecutionOrder(InstanceID id)
{
    MonoBehaviour* behaviour = CastToMonoBehaviour(InstanceIDToObject(id));
    if (behaviour == nullptr)
        return 0;
    MonoScript* script = behaviour->GetScript();
    return script ? script->GetExecutionOrder() : 0;
}

