#pragma once
// The script component, its script asset and the scripting manager, as the
// object model uses them. The scripting bridge fills in what runs scripts
// (joining the update lists, calling methods); this is the state it works on.
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>
#include <unordered_map>

class TextAsset : public NamedObject
{
    VELTO_OBJECT_CLASS(TextAsset, NamedObject, kClassTextAsset, "TextAsset", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
    }

protected:
    EngineString m_Script;
};

// Load states of a script asset's class.
enum ScriptTypeState : int
{
    kScriptTypeValid = 0,
    kScriptTypeNoClassInfo = -1,
    kScriptTypeClassNameMismatch = -3,
    kScriptTypeAbstract = -4,
    kScriptTypeInterface = -5,
    kScriptTypeGeneric = -6,
    kScriptTypeNotBehaviour = -7,
};

class MonoScript : public TextAsset
{
    VELTO_OBJECT_CLASS(MonoScript, TextAsset, kClassMonoScript, "MonoScript", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode);
    ~MonoScript() override;

    // -1 while the script has no class; else the state the bridge recorded.
    int GetScriptTypeState() const;
    void SetScriptTypeState(int state) { m_ScriptTypeState = state; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editor) { m_IsEditorScript = editor; }

    ScriptingClassPtr GetClass() const { return m_Class; }
    void SetClass(ScriptingClassPtr klass);
    const EngineString& GetScriptClassName() const { return m_ClassName; }
    const EngineString& GetNameSpace() const { return m_Namespace; }
    EngineString GetScriptFullClassName() const;

    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_Namespace, "m_Namespace");
        transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    }

private:
    int32_t m_ExecutionOrder;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    ScriptingClassPtr m_Class;
    int m_ScriptTypeState;
    bool m_IsEditorScript;
};

class MonoBehaviour : public Behaviour
{
    VELTO_OBJECT_CLASS(MonoBehaviour, Behaviour, kClassMonoBehaviour, "MonoBehaviour", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void WillBeDestroyed() override { m_WillBeDestroyed = true; }
    bool IsWillBeDestroyed() const { return m_WillBeDestroyed; }
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}

    static void InitializeClass();

    // Stores the script object and its class; creates the managed instance
    // (or attaches the given one) when the runtime can.
    void SetScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void SetScriptByInstanceID(InstanceID scriptID);
    void SetScriptClass(ScriptingClassPtr klass);
    MonoScript* GetScript() const { return m_Script.Get(); }
    PPtr<MonoScript> GetScriptPPtr() const { return m_Script; }
    ScriptingClassPtr GetScriptClass() const { return m_ScriptClass; }
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    ScriptingObjectPtr GetInstance() const { return GetScriptingObject(); }

    // A clone gets the source's script before any field is read.
    static void SetupCloneScript(MonoBehaviour& clone, const MonoBehaviour& source);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
    }

private:
    PPtr<MonoScript> m_Script;
    ScriptingClassPtr m_ScriptClass;
    EngineString m_Name;
    bool m_WillBeDestroyed;
};

MonoBehaviour* CastToMonoBehaviour(Object* obj);

// The execution order of a script component's script; 0 for anything else.
int GetScriptExecutionOrder(InstanceID id);

class MonoManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(MonoManager, GlobalGameManager, kClassMonoManager, "MonoManager", false)
public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~MonoManager() override;

    // The managed class mapped to a native class (the scripts' wrappers).
    ScriptingClassPtr GetClassForClassID(ClassID classID) const;
    void SetClassForClassID(ClassID classID, ScriptingClassPtr klass);

private:
    std::unordered_map<ClassID, ScriptingClassPtr> m_ClassIDToClass;
};

typedef MonoManager ScriptingManager;

// The scripting manager of slot 5, or null. The common managed classes and
// methods are the bridge's table (GetCommonScriptingClassesPtr).
MonoManager* GetMonoManagerPtr();
MonoManager& GetMonoManager();

MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClassName(const char* className);
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
