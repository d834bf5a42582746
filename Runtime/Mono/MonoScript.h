#pragma once
// The asset naming one managed script class by assembly, namespace and class
// name. Resolving it holds the class's shared MonoScriptCache.
#include "Runtime/Mono/TextAsset.h"
#include "core/memory/EngineString.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <type_traits>

class TypeCheckedReadTransfer;

struct MonoScriptCache;

// Load states of a script asset as the component rules read them.
enum ScriptTypeState : int
{
    kScriptTypeValid = 0,
    kScriptTypeNoClassInfo = -1,
    kScriptTypeNotBehaviourState = -2,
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

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    // Names a class; refers to no other object.
    bool ShouldSkipReferenceScan() const override { return true; }
    const EngineString& GetDefinedName() const override { return m_ClassName; }

    void Init(const EngineString& scriptText, const EngineString& className, const EngineString& nameSpace,
              const EngineString& assemblyName, bool isEditorScript);
    void InitFromClass(ScriptingClassPtr klass);
    // Resolves the class by its names and holds its record.
    void Rebuild();
    void RebuildCache(ScriptingClassPtr klass);

    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClassPtr GetClass() const;
    // -1 without a record.
    int GetScriptType() const;
    // The state the component rules check: derived from the script type,
    // unless the content pipeline recorded its own (a file-name mismatch).
    int GetScriptTypeState() const;
    void SetScriptTypeState(int state) { m_RecordedState = state; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editor) { m_IsEditorScript = editor; }

    // Names the class and resolves it at once (scripts made by code).
    void SetClass(ScriptingClassPtr klass);
    const EngineString& GetScriptClassName() const { return m_ClassName; }
    const EngineString& GetNameSpace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    EngineString GetScriptFullClassName() const;

    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript;
    int m_RecordedState; // 1: none recorded
};

// The name and the script's own fields; TextAsset's text is not stored.
template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    if constexpr (std::is_same_v<TransferFunction, TypeCheckedReadTransfer>)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            EngineString identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            if (identifier == "Velto Engine Special")
            {
                m_AssemblyName = "VeltoEngine.dll";
                m_Namespace = "VeltoEngine";
            }
            else if (identifier == "Velto Editor Special")
            {
                m_AssemblyName = "VeltoEditor.dll";
                m_Namespace = "VeltoEditor";
            }
            else
                m_AssemblyName = "Assembly - " + identifier + ".dll";
        }
    }
}

MonoScript* CastToMonoScript(Object* object);
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// The scripting manager's set of loaded scripts.
void AddScriptToManager(MonoScript& script);
MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClassName(const char* className);
