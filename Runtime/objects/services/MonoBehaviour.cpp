#include "Runtime/objects/services/MonoBehaviour.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/services/ScriptingObjects.h"

#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(TextAsset)
VELTO_IMPLEMENT_OBJECT_CLASS(MonoScript)
VELTO_IMPLEMENT_OBJECT_CLASS(MonoBehaviour)
VELTO_IMPLEMENT_OBJECT_CLASS(MonoManager)

TextAsset::~TextAsset() {}

MonoScript::MonoScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_Class(nullptr), m_ScriptTypeState(kScriptTypeValid),
      m_IsEditorScript(false)
{
}

MonoScript::~MonoScript() {}

int MonoScript::GetScriptTypeState() const
{
    if (m_Class == nullptr)
        return kScriptTypeNoClassInfo;
    return m_ScriptTypeState;
}

void MonoScript::SetClass(ScriptingClassPtr klass)
{
    m_Class = klass;
    m_ClassName = ScriptingClassGetName(klass);
    m_Namespace = ScriptingClassGetNamespace(klass);
}

EngineString MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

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
    if (klass == nullptr)
        return;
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
        SetInstanceIDOfScriptingObject(instance, GetInstanceID());
        SetCachedPtrOfScriptingObject(instance, this);
        SetScriptingObject(instance);
    }
    if (instance == nullptr)
        ErrorStringObject(
            FormatString("The script behaviour '%s' could not be instantiated!", ScriptingClassGetName(klass)),
            GetInstanceID());
}

void MonoBehaviour::SetScriptByInstanceID(InstanceID scriptID)
{
    MonoScript* script = dynamic_instanceid_cast<MonoScript>(InstanceIDToObject(scriptID));
    SetScript(script ? script->GetClass() : nullptr, nullptr, script);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass)
{
    SetScript(klass, nullptr, FindMonoScriptForClass(klass));
}

EngineString MonoBehaviour::GetScriptClassName() const
{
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
    if (nameSpace == nullptr || *nameSpace == 0)
        return name;
    return EngineString(nameSpace) + "." + name;
}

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

int GetScriptExecutionOrder(InstanceID id)
{
    MonoBehaviour* behaviour = CastToMonoBehaviour(InstanceIDToObject(id));
    if (behaviour == nullptr)
        return 0;
    MonoScript* script = behaviour->GetScript();
    return script ? script->GetExecutionOrder() : 0;
}

MonoManager::~MonoManager() {}

ScriptingClassPtr MonoManager::GetClassForClassID(ClassID classID) const
{
    auto it = m_ClassIDToClass.find(classID);
    return it == m_ClassIDToClass.end() ? nullptr : it->second;
}

void MonoManager::SetClassForClassID(ClassID classID, ScriptingClassPtr klass)
{
    m_ClassIDToClass[classID] = klass;
}

MonoManager* GetMonoManagerPtr()
{
    return dynamic_instanceid_cast<MonoManager>(GetGlobalManagerPointer(kMonoManagerSlot));
}

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    std::vector<Object*> scripts;
    FindAllObjectsDerivedFrom(kClassMonoScript, scripts, true);
    for (Object* obj : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(obj);
        if (script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindMonoScriptByClassName(const char* className)
{
    if (className == nullptr)
        return nullptr;
    std::vector<Object*> scripts;
    FindAllObjectsDerivedFrom(kClassMonoScript, scripts, true);
    for (Object* obj : scripts)
    {
        MonoScript* script = static_cast<MonoScript*>(obj);
        if (script->GetScriptClassName() == className)
            return script;
    }
    return nullptr;
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = NewObject<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->SetClass(klass);
    script->SetName(ScriptingClassGetName(klass));
    script->PostLoad(kPostLoadCreatedByCode);
    return script;
}
