#pragma once
// The script component: a Behaviour naming a managed class through its script
// asset, holding the managed instance of that class and the class's shared
// method record, and calling the script's messages through that record.
// Main thread only, except binding while a file is read on the loading thread.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "core/base/Service.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>
#include <type_traits>

class AudioCustomFilter;
namespace FMOD
{
class DSP;
}

struct Coroutine;
struct MonoScriptCache;
struct MessageData;

// The owner's list of running coroutines; a coroutine's first member is its node.
struct CoroutineListNode
{
    CoroutineListNode* prev = nullptr;
    CoroutineListNode* next = nullptr;
    bool IsInList() const { return next != nullptr; }
};

// The immediate-mode GUI module's per-behaviour control-ID list (the module
// makes and frees it).
class ObjectGUIState;

class MonoBehaviour : public Behaviour
{
    VELTO_OBJECT_CLASS(MonoBehaviour, Behaviour, kClassMonoBehaviour, "MonoBehaviour", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MonoBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    // Object
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void ContextReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasVariableLayout() const override { return true; }

    // Component
    int GetMessageInterest() const override;
    void WillBeDestroyed() override;
    void Deactivate(int deactivationMode) override;
    bool IsWillBeDestroyed() const { return m_Destroying; }

    // Behaviour
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;
    // Once started: the update method's invocation, made by the pass itself.
    BehaviourDirectUpdate GetDirectUpdate(BehaviourUpdateKind kind) const override;

    static void InitializeClass();
    static void CleanupClass();

    // ---- binding the class and the managed instance ----
    void SetScript(InstanceID scriptID, ScriptingObjectPtr instance = nullptr);
    // Binds to a script asset already at hand (also on the loading thread).
    void SetScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void SetScriptByInstanceID(InstanceID scriptID) { SetScript(scriptID, nullptr); }
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void CopyScriptFrom(const MonoBehaviour& source);
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance);
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
    void ReleaseScriptInstance();
    void CheckScriptMissing();
    // Loading thread: a component produced for this load whose data is read
    // later binds the script its file names now, so that references to it
    // read before it find its managed instance. Nothing once it has a script.
    void BindStoredScriptBeforeRead();

    // ---- queries ----
    MonoScript* GetScript() const { return m_Script.Get(); }
    PPtr<MonoScript> GetScriptPPtr() const { return m_Script; }
    ScriptingClassPtr GetScriptClass() const;
    int GetScriptType() const;
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    ScriptingObjectPtr GetInstance() const { return GetScriptingObject(); }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingMethodPtr GetMethod(int slot) const;
    // The managed instance still points at this object. After a call into the
    // script, test the instance taken before the call with Alive: the call may
    // have destroyed this object.
    bool IsInstanceAlive() const;
    static bool Alive(ScriptingObjectPtr instance);
    bool IsStateMachineTemplate() const;
    bool IsScriptableObjectInstance() const;
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // Null while the GUI module is absent.
    ObjectGUIState* GetOrCreateGUIState();

    // The custom audio filter of "OnAudioFilterRead", made by the audio
    // module when the script has the method and its game object is active;
    // its unit, null without a module or a filter.
    FMOD::DSP* GetOrCreateAudioFilterDSP();
    FMOD::DSP* GetAudioFilterDSP() const;
    AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioFilter; }
    void SetAudioFilterBypass(bool bypass);

    // A clone gets the source's script before any field is read.
    static void SetupCloneScript(MonoBehaviour& clone, const MonoBehaviour& source) { clone.CopyScriptFrom(source); }

    // ---- calling the script ----
    bool CallMethodNoArgs(ScriptingMethodPtr method);
    bool CallMethodByName(const char* name);
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                ScriptingExceptionPtr* exception);
    Coroutine* CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    void CallStartIfNeeded();
    void CallAwake();
    bool DisableForUnload();
    void RenderObject();
    // The camera's image-filter callback: Start when due, then "OnRenderImage"
    // with the wrappers of the two render textures (null destination: the
    // camera's final target). Exceptions are logged for this behaviour.
    void RenderImageFilter(Object* source, Object* destination);
    // Runs OnGUI through the GUI module for the current GUI event (layout type 1:
    // automatic layout; skin mode 0: the game skin); 1 when the event was used.
    int CallOnGUI(int layoutType, int skinMode);

    // Engine messages (registered for class 114).
    static void HandleNotification(Object* receiver, int messageIndex, MessageData* data);
    static bool CanHandleNotification(Object* receiver, int messageIndex, MessageData* data);

    // SendMessage: the first instance method of the name in the class and its bases.
    ScriptingMethodPtr FindMessageMethod(const char* name) const;

    // ---- Invoke ----
    void InvokeDelayed(const char* name, float time, float repeatRate);
    void CancelInvoke(const char* name);

    // ---- coroutines ----
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    Coroutine* StartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result);
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method);
    void StopCoroutine(Coroutine* coroutine);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopAllCoroutines();
    CoroutineListNode& GetCoroutineList() { return m_Coroutines; }
    size_t GetCoroutineCount() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    const char* GetScriptClassNameOrNull() const;
    void AddToManagers();
    void RemoveFromManagers();
    // The camera of this game object, when the script has "OnRenderImage".
    Velto::Component* FindImageFilterCamera() const;
    void EnableImageFilter();
    void CallUpdateMethod(int slot);
    // The update lists' entries take what GetDirectUpdate offers now.
    void RefreshDirectUpdates();
    static void DelayedStartCall(Object* object, void* userData);

    // What an update pass reads comes first, next to the object's own
    // fields, so one call touches the object's first two cache lines (a
    // direct call reads only the game object pointer, in the first).
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_Destroying;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodPtr* m_Methods;
    size_t m_MethodCount;
    BehaviourUpdateHandle m_UpdateHandle;
    BehaviourUpdateHandle m_FixedUpdateHandle;
    BehaviourUpdateHandle m_LateUpdateHandle;
    PPtr<MonoScript> m_Script;
    EngineString m_Name;
    CoroutineListNode m_Coroutines;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState;
    void (*m_GUIStateDeleter)(ObjectGUIState*) = nullptr;
    AudioCustomFilter* m_AudioFilter;
};

MonoBehaviour* CastToMonoBehaviour(Object* obj);

// The list that scripts with "OnRenderObject" join while they run,
// Service<const RenderObjectBehaviours>: the camera module fills it at
// registration. Null: they join nothing.
struct RenderObjectBehaviours
{
    BehaviourListNode& (*list)();
};

// Scripts with "OnRenderImage" on a game object with a camera join that
// camera's image filters while they run, Service<const ScriptImageFilterHost>:
// the camera module fills it at registration. Null: they join nothing.
struct ScriptImageFilterHost
{
    void (*add)(MonoBehaviour& filter, Velto::Component& camera, bool transformsToLDR, bool opaque);
    void (*remove)(MonoBehaviour& filter, Velto::Component& camera);
};

// The execution order of a script component's script; 0 for anything else.
int GetScriptExecutionOrder(InstanceID id);

// Reset, ContextReset, then PostLoad as created by code.
void InitializeObjectCreatedByCode(Object& object);

// The managed array of the component types a script class requires; null when
// the helper throws or none are required.
ScriptingArrayPtr GetScriptRequiredComponents(ScriptingClassPtr klass);

// The wrapper of an object referenced from a script field; with transfer flag
// 0x800000 (reading a file) found under the object lock or loaded from its file.
ScriptingObjectPtr ScriptingObjectFromInstanceID(InstanceID id, int transferFlags);

// The method name of a pending Invoke, for cancellation.
bool InvokeNameEquals(void* callUserData, void* matchData);

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    const InstanceID current = m_Script.GetInstanceID();
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    const InstanceID stored = m_Script.GetInstanceID();
    // Readers bind (or only check) the class before the script's fields are
    // read; a reference visit that rewrote the ID rebinds.
    if (transfer.IsReading() || stored != current)
    {
        m_Script = PPtr<MonoScript>::FromInstanceID(current);
        SetScript(stored, nullptr);
    }
    // Field renames registered for the script class apply to its fields.
    if constexpr (std::is_same_v<TransferFunction, TypeCheckedReadTransfer>)
        if (const char* className = GetScriptClassNameOrNull())
            transfer.SetCurrentTypeName(className);
    TransferScriptingObject(transfer, GetInstance(), GetScriptClass(), m_ScriptCache);
}
