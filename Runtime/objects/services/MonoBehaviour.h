#pragma once
// The script component as the object model uses it; its script asset and the
// scripting manager live in the scripting bridge (Runtime/Mono). The bridge
// fills in what runs scripts (joining the update lists, calling methods).
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>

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
        TransferScriptingObject(transfer, GetInstance(), m_ScriptClass,
                                GetScript() ? GetScript()->GetScriptCache() : nullptr);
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
