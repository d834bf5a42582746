/*
 * Binds a native script component to its managed instance and carries engine events into the
 * script's methods. A script cache supplies the method table indexed by slot; the instance is
 * created or adopted from it, and managers, delayed calls and messages then reach the script
 * through those slots. Registration runs Awake and OnEnable and queues Start, which otherwise runs
 * just before the first update or render callback. Any script call may destroy the component, so
 * methods copy the managed instance to a local and test it with Alive before touching members
 * again. Script cache, GUI state and audio filter belong to the component and are released on its
 * way out.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/FeatureServices.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/TransferBase.h"

#include <cstdlib>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(MonoBehaviour)

namespace
{
const CommonScriptingClasses& Common()
{
    // Stands in until the class table exists, so callers test the single entry they need for null
    // and not the table.
    static const CommonScriptingClasses empty;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common ? *common : empty;
}
} // namespace

MonoBehaviour::MonoBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true), m_Destroying(false),
      m_ScriptCache(nullptr), m_Methods(nullptr), m_MethodCount(0), m_GUIState(nullptr), m_AudioFilter(nullptr)
{
    // The GUI and render-object lists link nodes, not behaviours; this back pointer is how a list
    // walk finds its way from a node to the script.
    for (BehaviourListNode* node : {&m_GUINode, &m_RenderObjectNode})
        node->behaviour = this;
}

namespace
{
// Records still listed lose their owner; their last release frees them.
void OrphanCoroutines(CoroutineListNode& list)
{
    // A null next is a head that was not linked yet and a head pointing at itself is an empty
    // ring; both end the loop. Each pass unlinks the first record, so the head is read afresh
    // instead of being stepped past a removed node.
    while (list.next != nullptr && list.next != &list)
    {
        Coroutine* c = CoroutineFromListNode(list.next);
        c->RemoveFromList();
        c->owner = nullptr;
    }
}
} // namespace

MonoBehaviour::~MonoBehaviour()
{
    // The deleter was handed over together with the state, so freeing it does not need the GUI
    // service to be present still.
    if (m_GUIState != nullptr && m_GUIStateDeleter != nullptr)
        m_GUIStateDeleter(m_GUIState);
    m_GUIState = nullptr;
    // Normally done when the object left the instance-ID map.
    OrphanCoroutines(m_Coroutines);
    // The nodes and handles are members of this object: one left linked would leave its list
    // pointing into freed memory.
    RemoveFromManagers();
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache::Release(m_ScriptCache);
        m_ScriptCache = nullptr;
    }
}

// ---- binding -------------------------------------------------------------------------
void MonoBehaviour::SetScript(InstanceID scriptID, ScriptingObjectPtr instance)
{
    // Setting the script already bound keeps the instance, and clearing one that is already clear
    // (ID 0) counts as the same case. Only the missing-script warning can come of it.
    if (scriptID == m_Script.GetInstanceID() && (m_ScriptCache != nullptr || scriptID == 0))
    {
        CheckScriptMissing();
        return;
    }
    m_Script = PPtr<MonoScript>::FromInstanceID(scriptID);
    MonoScript* script = m_Script.Get();
    RebuildScriptInstance(script ? script->GetClass() : nullptr, instance);
}

// Binds a script asset that is already at hand, without following a PPtr to reach it, which is
// what BindStoredScriptBeforeRead needs. With no asset given, the class alone decides through
// SetScriptClass.
void MonoBehaviour::SetScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    if (script == nullptr)
    {
        SetScriptClass(klass, instance);
        return;
    }
    // Nothing to do for the same asset with a cache in place, unless the caller brings an instance
    // other than the one bound now.
    if (script->GetInstanceID() == m_Script.GetInstanceID() && m_ScriptCache != nullptr &&
        (instance == nullptr || instance == GetScriptingObject()))
        return;
    m_Script = PPtr<MonoScript>(script);
    // The managers' lists were chosen from the old class's methods and may hold a direct call to
    // the old instance, so a running script leaves them before the swap and joins again with the
    // new method table.
    const bool wasRunning = IsAddedToManagers();
    if (wasRunning)
        UnregisterFromManagers();
    CreateScriptInstance(script->GetClass() ? script->GetClass() : klass, instance, script);
    if (wasRunning)
        RegisterWithManagers();
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        CheckScriptMissing();
        return;
    }
    // A class that has a usable script asset is bound through the asset's ID, so that m_Script
    // refers to it.
    MonoScript* script = FindMonoScriptForClass(klass);
    if (script != nullptr)
    {
        if (script->GetScriptCache() != nullptr && IsValidScriptType(script->GetScriptType()))
        {
            SetScript(script->GetInstanceID(), instance);
            return;
        }
        ErrorStringObject(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                       "ScriptableObject.",
                                       ScriptingClassGetName(klass)),
                          GetInstanceID());
    }
    RebuildScriptInstance(klass, instance);
}

void MonoBehaviour::BindStoredScriptBeforeRead()
{
    if (GetScriptingObject() != nullptr || m_Script.GetInstanceID() != 0)
        return;
    PersistentManager* manager = GetPersistentManagerPtr();
    // Without a manager the ID stays 0 and the next test returns, so the manager is known to be
    // non-null where the asset is loaded below.
    const InstanceID scriptID = manager ? manager->GetStoredScriptID(GetInstanceID()) : 0;
    if (scriptID == 0)
        return;
    // No PPtr may be followed inside a read: the script asset (which refers
    // to nothing) is read here on this thread when it is not yet.
    Object* found = Object::IDToPointerThreadSafe(scriptID);
    if (found == nullptr)
        found = manager->LoadObjectThreaded(scriptID);
    MonoScript* script = dynamic_instanceid_cast<MonoScript>(found);
    if (script != nullptr && script->GetClass() != nullptr)
        SetScript(script->GetClass(), nullptr, script);
}

// Gives this object the source's script, by asset ID when there is one and by bare class
// otherwise. Passing no instance makes a new one, so the two components do not share a managed
// object; field values are not copied here.
void MonoBehaviour::CopyScriptFrom(const MonoBehaviour& source)
{
    if (source.m_Script.Get() != nullptr)
        SetScript(source.m_Script.GetInstanceID(), nullptr);
    else
        SetScriptClass(source.GetScriptClass(), nullptr);
}

void MonoBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    const bool wasRunning = IsAddedToManagers();
    if (wasRunning)
        UnregisterFromManagers();
    CreateScriptInstance(klass, instance, m_Script.Get());
    if (wasRunning)
        RegisterWithManagers();
}

// Drops the old instance, acquires the cache for the class and then ends in one of three ways. An
// unusable script type leaves the cache set but no instance and an empty method table; a given
// instance is adopted; otherwise a new object is allocated, connected and constructed. The asset's
// class, when it has one, takes precedence over the class passed in.
void MonoBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    ReleaseScriptInstance();
    if (script != nullptr && script->GetClass() != nullptr)
        klass = script->GetClass();
    m_ScriptCache = AcquireMonoScriptCache(klass, this);
    // No cache is reported the same way as a class that was not found, so the warning below has a
    // reason to print in both cases.
    const int type = m_ScriptCache ? m_ScriptCache->scriptType : kScriptTypeClassNotFound;
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
            WarningStringObject(FormatScriptTypeError(type, GetScriptFullClassName().c_str()), GetInstanceID());
        return;
    }
    // These point into the cache record's own vector, so they are valid only while the record is
    // held and must be cleared whenever it is released.
    m_Methods = m_ScriptCache->methods.data();
    m_MethodCount = m_ScriptCache->methods.size();
    if (instance != nullptr)
    {
        // An instance handed in already exists on the managed side; connecting it is enough, and
        // its constructor is not run from here.
        ConnectScriptingWrapper(instance, *this);
        return;
    }
    ScriptingObjectPtr created = NewScriptingObject(m_ScriptCache->klass);
    if (created == nullptr)
    {
        if (IsWorldPlaying())
            WarningStringObject(
                FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()),
                GetInstanceID());
        return;
    }
    // Bound before the constructor runs, so that it can reach its native object.
    ConnectScriptingWrapper(created, *this);
    // A constructor that throws is logged, but the object stays connected and the component keeps
    // it as its instance.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectInit(created, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceIDOfScriptingObject(created), "");
}

// Undoes CreateScriptInstance. The method pointer is cleared before the cache goes because it
// points into the record, and the member is cleared before Release so that nothing reached from
// there finds the old record. Calling it with nothing bound is harmless: each part is tested
// first.
void MonoBehaviour::ReleaseScriptInstance()
{
    if (GetScriptingObject() != nullptr)
        SetScriptingObject(nullptr);
    m_Methods = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* record = m_ScriptCache;
        m_ScriptCache = nullptr;
        MonoScriptCache::Release(record);
    }
    // Normally unregistered around this; never leave a direct call to the old instance.
    RefreshDirectUpdates();
}

// Warns only while the world is playing; a missing script outside play mode is left silent.
void MonoBehaviour::CheckScriptMissing()
{
    if ((m_ScriptCache == nullptr || m_ScriptCache->klass == nullptr) && IsWorldPlaying())
        WarningStringObject("The referenced script on this Behaviour is missing!", GetInstanceID());
}

// ---- queries ---------------------------------------------------------------------------
ScriptingClassPtr MonoBehaviour::GetScriptClass() const
{
    return m_ScriptCache ? m_ScriptCache->klass : nullptr;
}

const char* MonoBehaviour::GetScriptClassNameOrNull() const
{
    ScriptingClassPtr klass = GetScriptClass();
    return klass ? ScriptingClassGetName(klass) : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    // -1 means no cache at all, which differs from a cache whose script type is not valid: in that
    // case the cache's own value comes back.
    return m_ScriptCache ? m_ScriptCache->scriptType : -1;
}

namespace
{
// Looks only among objects already in memory and does not load the asset, so the name queries
// below can be used in log messages without starting a read.
MonoScript* FindLoadedScript(InstanceID id)
{
    return dynamic_instanceid_cast<MonoScript>(Object::IDToPointerThreadSafe(id));
}
} // namespace

EngineString MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = FindLoadedScript(m_Script.GetInstanceID()))
        return script->GetScriptClassName();
    if (ScriptingClassPtr klass = GetScriptClass())
        return EngineString(ScriptingClassGetName(klass));
    return EngineString();
}

// Prefers the loaded asset's own answer and builds the name from the class otherwise: namespace
// "Game" and class "Enemy" give "Game.Enemy", an empty namespace gives just "Enemy", and no class
// gives an empty string.
EngineString MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = FindLoadedScript(m_Script.GetInstanceID()))
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr)
        return EngineString();
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    EngineString name(ScriptingClassGetName(klass));
    if (nameSpace == nullptr || *nameSpace == 0)
        return name;
    return EngineString(nameSpace) + "." + name;
}

ScriptingMethodPtr MonoBehaviour::GetMethod(int slot) const
{
    // One comparison covers both ends of the range: a slot of -1 becomes the largest size_t and
    // fails the test like any slot past the end. With no table the count is 0, so every slot
    // answers null.
    return static_cast<size_t>(slot) < m_MethodCount ? m_Methods[slot] : nullptr;
}

bool MonoBehaviour::IsInstanceAlive() const
{
    return Alive(GetScriptingObject());
}

// Tells whether a managed object still has its native side. It is static and takes the instance so
// that it can be asked after a script call, when the component itself may be gone and reading a
// member through it would touch freed memory.
bool MonoBehaviour::Alive(ScriptingObjectPtr instance)
{
    return instance != nullptr && GetCachedPtrOfScriptingObject(instance) != nullptr;
}

// A persistent state machine behaviour that is not shared between animators serves as a template.
// Registration, updates, image filters and messages all turn away from it, so its script callbacks
// do not run on the asset.
bool MonoBehaviour::IsStateMachineTemplate() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour &&
           !m_ScriptCache->sharedBetweenAnimators && IsPersistent();
}

// Objects that live without a game object: PostLoad gives them Awake and OnEnable, and
// DisableForUnload their OnDisable. Templates are excluded, so they get neither.
bool MonoBehaviour::IsScriptableObjectInstance() const
{
    if (m_ScriptCache == nullptr || IsStateMachineTemplate())
        return false;
    return m_ScriptCache->isStateMachineBehaviour || m_ScriptCache->scriptType == kScriptTypeScriptableObjectDerived;
}

ObjectGUIState* MonoBehaviour::GetOrCreateGUIState()
{
    // With the GUI module absent the state stays null and the next call tries again, so a module
    // that starts later is still picked up.
    if (m_GUIState == nullptr)
        if (IIMGUI* gui = Service<IIMGUI>::Get())
            m_GUIState = gui->CreateObjectGUIState(m_GUIStateDeleter);
    return m_GUIState;
}

// Creates the filter on first need, and only for an active object whose script has the audio
// callback. Once the filter exists these two conditions are no longer asked, so its unit can still
// be reached after deactivation, for example to bypass it.
FMOD::DSP* MonoBehaviour::GetOrCreateAudioFilterDSP()
{
    IAudioFilters* audio = Service<IAudioFilters>::Get();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioFilter == nullptr)
    {
        if (GetMethod(kSlotOnAudioFilterRead) == nullptr || !IsActive())
            return nullptr;
        m_AudioFilter = audio->CreateAudioCustomFilter(this);
    }
    return m_AudioFilter != nullptr ? audio->GetOrCreateDSPFromCustomFilter(m_AudioFilter) : nullptr;
}

FMOD::DSP* MonoBehaviour::GetAudioFilterDSP() const
{
    IAudioFilters* audio = Service<IAudioFilters>::Get();
    return audio != nullptr && m_AudioFilter != nullptr ? audio->GetDSPFromAudioCustomFilter(m_AudioFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    // A unit that is not null proves the audio service is present, which is why the service is
    // used without a test of its own. RegisterWithManagers clears the bypass and
    // UnregisterFromManagers sets it.
    if (FMOD::DSP* dsp = GetOrCreateAudioFilterDSP())
        Service<IAudioFilters>::Get()->SetBypassOnDSP(dsp, bypass);
}

const char* MonoBehaviour::GetName() const
{
    // On a game object the name is the base class's business; only an object without one, such as
    // a scriptable object, uses its own m_Name. SetName makes the same split, so both sides must
    // stay in step.
    if (GetGameObjectPtr() != nullptr)
        return Behaviour::GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Behaviour::SetName(name);
    else
        m_Name = name ? name : "";
}

// ---- calling the script ------------------------------------------------------------------
bool MonoBehaviour::CallMethodNoArgs(ScriptingMethodPtr method)
{
    ScriptingObjectPtr instance = GetScriptingObject();
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = ScriptingMethodIsInstance(method) ? instance : nullptr;
    // Taken before the call, while the instance is known; without one, the component's own ID is
    // used.
    invocation.contextInstanceID = instance ? GetInstanceIDOfScriptingObject(instance) : GetInstanceID();
    if (ScriptingMethodGetParamCount(method) != 0)
        return true;
    invocation.InvokeIfArgumentsMatch();
    return invocation.exception == nullptr;
}

// The result says whether a method was found and called, not whether it succeeded: a script that
// throws still gives true. Only a method without parameters is considered.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr || GetScriptingObject() == nullptr)
        return false;
    ScriptingMethodPtr method = FindScriptingMethodByName(klass, name, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    CallMethodNoArgs(method);
    return true;
}

namespace
{
// Builds the log text for a call whose argument cannot fit. A null argument counts as none, so a
// method with two parameters called with null reports "no parameters but the function requires 2".
EngineString ArgumentCountMismatch(const char* name, const char* className, int params, bool hasArgument)
{
    EngineString message = FormatString("Failed to call function %s of class %s\n", name, className);
    message += hasArgument
                   ? FormatString("Calling function %s with 1 parameter but the function requires %d.", name, params)
                   : FormatString("Calling function %s with no parameters but the function requires %d.", name, params);
    return message;
}

bool IsNumericElement(int e)
{
    // Relies on the element type values running without a gap from Boolean to R8, so char and the
    // integer widths in between count as numeric too.
    return e >= kScriptingElementTypeBoolean && e <= kScriptingElementTypeR8;
}

// Gives the class used to box a converted number. Null, for another type or before the class table
// is there, makes the caller fall back to reflection.
ScriptingClassPtr ElementClass(int e)
{
    const CommonScriptingClasses& c = Common();
    switch (e)
    {
        case kScriptingElementTypeR8:
            return c.systemDouble;
        case kScriptingElementTypeR4:
            return c.systemSingle;
        case kScriptingElementTypeI4:
            return c.systemInt32;
        default:
            return nullptr;
    }
}
} // namespace

// Calls a method with at most one argument. A method without parameters is invoked and the
// argument ignored; a null argument or more than one parameter is logged and gives null. Otherwise
// the argument is matched to the parameter's element type, converting between int, float and
// double where needed, and passed directly. Whatever does not match goes through managed
// reflection, which looks the method up again by name.
ScriptingObjectPtr MonoBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                           ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr instance = GetScriptingObject();
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = GetInstanceID();
    // The exception goes back to the caller instead of the log. With a null out pointer it ends in
    // the local and is dropped, so a caller who cares must pass one, as CallMethodOrStartCoroutine
    // does.
    invocation.logException = false;
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exception ? exception : &local;
    *out = nullptr;
    const int params = ScriptingMethodGetParamCount(method);
    if (params == 0)
        return invocation.Invoke(out);
    VELTO_FAIL_IF_MODE_V(argument == nullptr || params > 1,
                         ArgumentCountMismatch(ScriptingMethodGetName(method), GetScriptClassName().c_str(), params,
                                               argument != nullptr),
                         kLogModeError, GetInstanceID(), nullptr);
    ScriptingTypePtr paramType = ScriptingMethodGetParamType(method, 0);
    const int d = ScriptingTypeGetElementType(paramType);
    ScriptingClassPtr paramClass = ScriptingClassFromType(paramType);
    ScriptingClassPtr v = GetScriptingObjectClass(argument);
    const int argElement = v ? ScriptingTypeGetElementType(ScriptingClassGetType(v)) : 0;
    ScriptingObjectPtr converted = nullptr;
    bool passed = false;
    if (IsNumericElement(d))
    {
        // Equal types need no conversion: the call gets the address of the value inside the
        // caller's box.
        if (argElement == d)
        {
            invocation.arguments.AddStruct(ScriptingObjectUnbox(argument));
            passed = true;
        }
        else
        {
            const void* raw = ScriptingObjectUnbox(argument);
            // Double serves as the common step because it holds every int32 and every float
            // exactly; precision is lost only in the final cast. A boxed int 7 for a float
            // parameter becomes 7.0 and then 7.0f, and a boxed double 2.9 for an int parameter
            // becomes 2, cut toward zero.
            double asDouble = 0.0;
            bool convertible = true;
            if (argElement == kScriptingElementTypeR4)
                asDouble = *static_cast<const float*>(raw);
            else if (argElement == kScriptingElementTypeR8)
                asDouble = *static_cast<const double*>(raw);
            else if (argElement == kScriptingElementTypeI4)
                asDouble = *static_cast<const int32_t*>(raw);
            else
                convertible = false;
            // Only int, float and double convert into one another. An int given to a long
            // parameter, for instance, leaves passed false and takes the reflection path.
            const bool allowed =
                convertible && ((d == kScriptingElementTypeR8 &&
                                 (argElement == kScriptingElementTypeR4 || argElement == kScriptingElementTypeI4)) ||
                                (d == kScriptingElementTypeR4 &&
                                 (argElement == kScriptingElementTypeR8 || argElement == kScriptingElementTypeI4)) ||
                                (d == kScriptingElementTypeI4 &&
                                 (argElement == kScriptingElementTypeR8 || argElement == kScriptingElementTypeR4)));
            if (allowed && ElementClass(d) != nullptr)
            {
                // Boxing reads the bytes from the start of the union as the target type, so
                // exactly the member that matches the parameter type is written.
                union
                {
                    double d;
                    float f;
                    int32_t i;
                } value;
                if (d == kScriptingElementTypeR8)
                    value.d = asDouble;
                else if (d == kScriptingElementTypeR4)
                    value.f = static_cast<float>(asDouble);
                else
                    value.i = static_cast<int32_t>(asDouble);
                converted = ScriptingObjectBox(ElementClass(d), &value);
                invocation.arguments.AddStruct(ScriptingObjectUnbox(converted));
                passed = true;
            }
        }
    }
    else if (d == kScriptingElementTypeString)
    {
        if (argElement == kScriptingElementTypeString)
        {
            invocation.arguments.AddObject(argument);
            passed = true;
        }
    }
    else if (d == kScriptingElementTypeValueType)
    {
        // Structs must match exactly: there is no subclassing among them, and the raw bytes of
        // another type would be read with the wrong layout.
        if (v == paramClass)
        {
            invocation.arguments.AddStruct(ScriptingObjectUnbox(argument));
            passed = true;
        }
    }
    else if (d == kScriptingElementTypeClass)
    {
        // A class parameter accepts its own type or a derived one; any other object is left to
        // reflection rather than passed with a type the method does not expect.
        if (v != nullptr && paramClass != nullptr && ScriptingClassIsSubclassOf(v, paramClass))
        {
            invocation.arguments.AddObject(argument);
            passed = true;
        }
    }
    else if (d == kScriptingElementTypeObject)
    {
        invocation.arguments.AddObject(argument);
        passed = true;
    }
    if (passed)
    {
        ScriptingObjectPtr result = invocation.Invoke(out);
        (void)converted; // kept on the stack for the collector until here
        return result;
    }
    // The fallback hands instance, method name and argument to a managed helper. It covers
    // parameter kinds that have no branch above, such as arrays. If the helper is not known, the
    // result is null and no exception is set.
    ScriptingInvocation reflection(Common().setupCoroutine_InvokeMember);
    if (reflection.method == nullptr)
        return nullptr;
    reflection.logException = false;
    reflection.contextInstanceID = GetInstanceID();
    reflection.arguments.AddObject(instance);
    reflection.arguments.AddString(ScriptingMethodGetName(method));
    reflection.arguments.AddObject(argument);
    return reflection.Invoke(out);
}

// Runs a script method and turns what it returns into a coroutine. The instance is kept in a local
// because the call may destroy this component; a null return value, an exception or a destroyed
// component gives null.
Coroutine* MonoBehaviour::CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingObjectPtr instance = GetScriptingObject();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, instance ? GetInstanceIDOfScriptingObject(instance) : 0, "");
        return nullptr;
    }
    // The call may have destroyed this behaviour.
    if (result != nullptr && Alive(instance))
        return StartCoroutineFromResult(method, result);
    return nullptr;
}

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_DidStart)
        return;
    // Set before the script runs, so a callback that comes back here from inside Start, or a Start
    // that throws, does not cause a second run.
    m_DidStart = true;
    ScriptingObjectPtr instance = GetScriptingObject();
    // Looked up before Main is called, while this component is certain to exist.
    ScriptingMethodPtr start = GetMethod(kSlotCoroutineStart);
    if (ScriptingMethodPtr main = GetMethod(kSlotCoroutineMain))
    {
        CallMethodOrStartCoroutine(main, nullptr);
        // Main may have destroyed the component, in which case Start must not be called on it.
        if (!Alive(instance))
            return;
    }
    if (start != nullptr)
        CallMethodOrStartCoroutine(start, nullptr);
}

void MonoBehaviour::CallAwake()
{
    // Set first, like m_DidStart, so that script code which reactivates the object from within
    // Awake does not run Awake again.
    m_DidAwake = true;
    ScriptingObjectPtr instance = GetScriptingObject();
    // An Awake that throws leaves the script half set up, so it is disabled instead of being
    // updated in that state. The Alive test comes before SetEnabled because Awake may also have
    // destroyed it.
    if (ScriptingMethodPtr awake = GetMethod(kSlotAwake))
        if (!CallMethodNoArgs(awake) && Alive(instance))
            SetEnabled(false);
}

// ---- managers ----------------------------------------------------------------------------
void MonoBehaviour::AddToManagers()
{
    const int order = GetScriptExecutionOrder(GetInstanceID());
    // A script joins only the lists it has a method for, so one without Update costs the update
    // pass nothing.
    if (GetMethod(kSlotUpdate))
        GetBehaviourManager().AddBehaviour(*this, m_UpdateHandle, order);
    if (GetMethod(kSlotFixedUpdate))
        GetFixedBehaviourManager().AddBehaviour(*this, m_FixedUpdateHandle, order);
    if (GetMethod(kSlotLateUpdate))
        GetLateBehaviourManager().AddBehaviour(*this, m_LateUpdateHandle, order);
    // The render-object and GUI lists belong to the camera and GUI modules;
    // a script joins when its module is present.
    if (GetMethod(kSlotRenderObject))
        if (const RenderObjectBehaviours* renderObjects = Service<const RenderObjectBehaviours>::Get())
            m_RenderObjectNode.InsertBefore(renderObjects->list());
    if (GetMethod(kSlotOnGUI))
        if (IIMGUI* gui = Service<IIMGUI>::Get())
            gui->RegisterGUIScript(m_GUINode);
}

// Runs on unregistering, before destruction and again in the destructor, so it has to accept
// handles and nodes that are already unlinked.
void MonoBehaviour::RemoveFromManagers()
{
    for (BehaviourUpdateHandle* handle : {&m_UpdateHandle, &m_FixedUpdateHandle, &m_LateUpdateHandle})
        handle->RemoveFromList();
    for (BehaviourListNode* node : {&m_GUINode, &m_RenderObjectNode})
        node->RemoveFromList();
}

// Gives the managers a short cut past CallUpdateMethod, and an empty record when the full path is
// needed. A script that has not started gets the empty one, since only the full path runs Start
// before the first update.
BehaviourDirectUpdate MonoBehaviour::GetDirectUpdate(BehaviourUpdateKind kind) const
{
    const int slot = kind == kBehaviourFixedUpdate  ? kSlotFixedUpdate
                     : kind == kBehaviourLateUpdate ? kSlotLateUpdate
                                                    : kSlotUpdate;
    // CallUpdateMethod once Start ran, for an active game object. State
    // machine behaviours (whose templates never update) keep the full path.
    ScriptingObjectPtr instance = GetScriptingObject();
    ScriptingMethodPtr method = GetMethod(slot);
    if (instance == nullptr || !m_DidStart || method == nullptr || m_ScriptCache == nullptr ||
        m_ScriptCache->isStateMachineBehaviour || !ScriptingCanInvokePrepared(method, instance))
        return BehaviourDirectUpdate{};
    return BehaviourDirectUpdate{&ScriptingInvokePreparedForBehaviour, instance, method};
}

// The handles hold copies of the instance and method pointers. They must be refreshed whenever
// either changes, or a pass would call into the old instance; with no instance bound this clears
// all three.
void MonoBehaviour::RefreshDirectUpdates()
{
    m_UpdateHandle.SetDirectUpdate(GetDirectUpdate(kBehaviourUpdate));
    m_FixedUpdateHandle.SetDirectUpdate(GetDirectUpdate(kBehaviourFixedUpdate));
    m_LateUpdateHandle.SetDirectUpdate(GetDirectUpdate(kBehaviourLateUpdate));
}

void MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    // The call was queued by instance ID, so the object is cast here and anything that is not a
    // script component is ignored. CallStartIfNeeded does nothing if an update has already run
    // Start.
    if (MonoBehaviour* behaviour = CastToMonoBehaviour(object))
        behaviour->CallStartIfNeeded();
}

// The camera must sit on the same game object as the script. Testing the method first lets scripts
// without the image callback skip the component search.
Velto::Component* MonoBehaviour::FindImageFilterCamera() const
{
    if (GetMethod(kSlotOnRenderImage) == nullptr)
        return nullptr;
    Velto::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->FindComponentDerivedFrom(kClassCamera) : nullptr;
}

void MonoBehaviour::EnableImageFilter()
{
    Velto::Component* camera = FindImageFilterCamera();
    const ScriptImageFilterHost* host = Service<const ScriptImageFilterHost>::Get();
    if (camera == nullptr || host == nullptr)
        return;
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderImage);
    const CommonScriptingClasses& common = Common();
    // Both flags come from attributes on the script's method. An attribute class that is not known
    // counts as absent, and the filter is still added.
    const bool toLDR = common.imageEffectTransformsToLDR != nullptr &&
                       ScriptingMethodHasAttribute(method, common.imageEffectTransformsToLDR);
    const bool opaque =
        common.imageEffectOpaque != nullptr && ScriptingMethodHasAttribute(method, common.imageEffectOpaque);
    host->add(*this, *camera, toLDR, opaque);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    ScriptingObjectPtr instance = GetScriptingObject();
    if (instance == nullptr || IsStateMachineTemplate())
        return;
    // A camera can render before the script's first update, so Start is brought forward here; it
    // may destroy the script, hence the test that follows.
    CallStartIfNeeded();
    ScriptingMethodPtr method = GetMethod(kSlotOnRenderImage);
    if (method == nullptr || !Alive(instance))
        return;
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = GetInstanceIDOfScriptingObject(instance);
    invocation.arguments.AddObject(GetOrCreateScriptingObject(source));
    invocation.arguments.AddObject(GetOrCreateScriptingObject(destination));
    invocation.Invoke();
}

// Brings a script into play in a fixed order: queue Start, join the update lists, Awake once,
// OnEnable, then the image and audio filters. After each script call it stops if the component was
// destroyed or disabled, so a script that turns itself off in Awake gets no OnEnable and no
// filters from here.
void MonoBehaviour::RegisterWithManagers()
{
    if (GetScriptingObject() == nullptr || IsStateMachineTemplate())
        return;
    // Queued even though updates run Start themselves, because a script may have Start but no
    // update method to trigger it.
    if (GetMethod(kSlotCoroutineStart) || GetMethod(kSlotCoroutineMain))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CallDelayed(&MonoBehaviour::DelayedStartCall, GetInstanceID(), nullptr, nullptr,
                               kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame, -10.0f, 0.0f);
    AddToManagers();
    ScriptingObjectPtr instance = GetScriptingObject();
    if (!m_DidAwake)
    {
        CallAwake();
        // Alive must stay on the left: it reads only the local instance, and GetEnabled may be
        // asked only once the component is known to exist. The same holds for the test after
        // OnEnable.
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
    {
        if (IsActive())
            CallMethodNoArgs(onEnable);
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    EnableImageFilter();
    SetAudioFilterBypass(false);
}

// Mirrors RegisterWithManagers. The lists are left first, so no update pass reaches the script
// while OnDisable runs; then come the image filter, the disable callbacks, the queued Start and
// the audio bypass.
void MonoBehaviour::UnregisterFromManagers()
{
    RemoveFromManagers();
    if (GetScriptingObject() != nullptr)
        if (Velto::Component* camera = FindImageFilterCamera())
            if (const ScriptImageFilterHost* host = Service<const ScriptImageFilterHost>::Get())
                host->remove(*this, *camera);
    if (IsStateMachineTemplate())
        return;
    ScriptingObjectPtr instance = GetScriptingObject();
    // A script whose Awake has not run was not enabled either, so it gets no OnDisable.
    if (Alive(instance) && m_DidAwake)
    {
        // Fetched before OnDisable is called: that call may destroy this component, and the method
        // table could not be read afterwards.
        ScriptingMethodPtr internal = GetMethod(kSlotOnDisableINTERNAL);
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethodNoArgs(onDisable);
        if (internal != nullptr && Alive(instance))
            CallMethodNoArgs(internal);
    }
    if (!Alive(instance))
        return;
    // Withdraws the Start queued on registration; a script disabled before its first frame would
    // otherwise be started while off. Function and ID must be the ones passed to CallDelayed.
    if (GetMethod(kSlotCoroutineStart) || GetMethod(kSlotCoroutineMain))
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    SetAudioFilterBypass(true);
}

// ---- engine entry points -------------------------------------------------------------------
void MonoBehaviour::PostLoad(int mode)
{
    if (GetScriptingObject() == nullptr)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    const bool goActive = IsActive();
    const bool isTemplate = IsStateMachineTemplate();
    if ((mode & kPostLoadAnimation) != 0 && goActive && !isTemplate)
        if (ScriptingMethodPtr applied = GetMethod(kSlotOnDidApplyAnimationProperties))
            CallMethodNoArgs(applied);
    if (!isTemplate && GetEnabled() && goActive)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    // Disabling a script holds back OnEnable and updates but not Awake: only an inactive game
    // object delays that.
    const bool awakeOnObject = !isTemplate && !m_DidAwake && goActive;
    const bool scriptable = !m_DidAwake && IsScriptableObjectInstance();
    if (!awakeOnObject && !scriptable)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    ScriptingObjectPtr instance = GetScriptingObject();
    CallAwake();
    if (!Alive(instance))
        return;
    if (scriptable)
    {
        if (ScriptingMethodPtr onEnable = GetMethod(kSlotOnEnable))
            CallMethodNoArgs(onEnable);
        if (!Alive(instance))
            return;
    }
    Behaviour::PostLoad(mode);
}

void MonoBehaviour::Deactivate(int deactivationMode)
{
    // Stopped before the base class deactivates, so no waiting coroutine is resumed on an inactive
    // object.
    StopAllCoroutines();
    Behaviour::Deactivate(deactivationMode);
}

// Gives the script its last callbacks while the object can still be used. OnDestroy goes only to a
// script whose Awake ran, so the two stay paired.
void MonoBehaviour::WillBeDestroyed()
{
    VELTO_FAIL_IF_MODE(m_Destroying,
                       "DestroyImmediate should not be called on the same game object when destroying a "
                       "MonoBehaviour",
                       kLogModeError, GetInstanceID());
    // Raised before any script code: an OnDestroy that calls DestroyImmediate on the same object
    // comes back here and is stopped with an error instead of running the callbacks twice.
    m_Destroying = true;
    if (GetScriptingObject() == nullptr || !m_DidAwake)
        return;
    ScriptingObjectPtr instance = GetScriptingObject();
    ScriptingMethodPtr onDestroy = GetMethod(kSlotOnDestroy);
    // A scriptable object is not taken off managers the way a component is, so its disable
    // callbacks are run here, ahead of OnDestroy.
    if (GetScriptType() == kScriptTypeScriptableObjectDerived)
    {
        ScriptingMethodPtr internal = GetMethod(kSlotOnDisableINTERNAL);
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethodNoArgs(onDisable);
        if (internal != nullptr && Alive(instance))
            CallMethodNoArgs(internal);
    }
    if (onDestroy != nullptr && Alive(instance))
        CallMethodNoArgs(onDestroy);
}

void MonoBehaviour::OnBeforeDestroy()
{
    // We have just left the instance-ID map: the records must not reach us
    // any more, and the destructor may run on the batch-delete thread, so
    // the main thread lets go of them here.
    OrphanCoroutines(m_Coroutines);
    RemoveFromManagers();
    // Its unit is released before the object goes: the mixer calls into
    // this behaviour until then.
    if (m_AudioFilter != nullptr)
    {
        if (IAudioFilters* audio = Service<IAudioFilters>::Get())
            audio->DestroyAudioCustomFilter(m_AudioFilter);
        m_AudioFilter = nullptr;
    }
    Behaviour::OnBeforeDestroy();
    // Released here so that the destructor, possibly on another thread, finds a null cache and has
    // nothing left to give back. The method table goes with it, and GetMethod answers null from
    // now on.
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* record = m_ScriptCache;
        m_ScriptCache = nullptr;
        m_Methods = nullptr;
        m_MethodCount = 0;
        MonoScriptCache::Release(record);
    }
}

// Runs a scriptable object's disable callbacks before it is unloaded. The result tells whether the
// object still exists: true with nothing to disable, false when a callback destroyed it.
bool MonoBehaviour::DisableForUnload()
{
    if (m_Script.Get() == nullptr || GetScriptingObject() == nullptr)
        return true;
    ScriptingObjectPtr instance = GetScriptingObject();
    if (IsScriptableObjectInstance())
    {
        ScriptingMethodPtr internal = GetMethod(kSlotOnDisableINTERNAL);
        if (ScriptingMethodPtr onDisable = GetMethod(kSlotOnDisable))
            CallMethodNoArgs(onDisable);
        if (internal != nullptr && Alive(instance))
            CallMethodNoArgs(internal);
    }
    return Alive(instance);
}

void MonoBehaviour::ContextReset()
{
    // The script's Reset fills in default values for editing, so it is not called while the world
    // plays.
    if (GetScriptingObject() != nullptr && !IsWorldPlaying())
        CallMethodByName("Reset");
}

// The full path of all three update callbacks: Start first if it has not run, then the method,
// provided the game object is active. GetDirectUpdate skips these tests only once they are
// settled, so a condition added here has to be considered there as well.
void MonoBehaviour::CallUpdateMethod(int slot)
{
    ScriptingObjectPtr instance = GetScriptingObject();
    if (instance == nullptr || IsStateMachineTemplate())
        return;
    // Only a call into the script can destroy this object here: the instance
    // (which points at us while it is ours) is tested again after Start only.
    if (!m_DidStart)
    {
        CallStartIfNeeded();
        if (!Alive(instance))
            return;
    }
    ScriptingMethodPtr method = GetMethod(slot);
    if (method == nullptr)
        return;
    // The game object's cached answer, without a call, when it has one.
    const Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // The cache has three states: unknown asks IsActive, 0 means inactive and stops here, and any
    // other value means active and goes on to the call.
    const int active = go->GetActiveCache();
    if (active == Velto::GameObject::kActiveUnknown ? !go->IsActive() : active == 0)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = GetScriptingObject();
    invocation.contextInstanceID = GetInstanceID();
    invocation.Invoke();
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::RenderObject()
{
    if (GetScriptingObject() == nullptr)
        return;
    // Kept in a local for the test after Start, which may destroy this component.
    ScriptingObjectPtr instance = GetScriptingObject();
    CallStartIfNeeded();
    if (!Alive(instance))
        return;
    if (ScriptingMethodPtr method = GetMethod(kSlotRenderObject))
        if (IsActive())
            CallMethodNoArgs(method);
}

// Returns 1 when the script used up the GUI event and 0 otherwise, including when it has no OnGUI
// or the GUI module is absent.
int MonoBehaviour::CallOnGUI(int layoutType, int skinMode)
{
    ScriptingMethodPtr method = GetMethod(kSlotOnGUI);
    if (GetScriptingObject() == nullptr || method == nullptr)
        return 0;
    CallStartIfNeeded();
    IIMGUI* gui = Service<IIMGUI>::Get();
    ObjectGUIState* state = GetOrCreateGUIState();
    if (gui == nullptr || state == nullptr || GetScriptingObject() == nullptr)
        return 0;
    // A script that turned automatic layout off runs without it.
    if (!m_UseGUILayout)
        layoutType = 0;
    return gui->DoGUI(*state, layoutType, skinMode, method, 0, GetInstanceID()) ? 1 : 0;
}

// Condenses the messages a script listens to into bits, so that a sender can pass over objects
// that would ignore the event. Without an instance or a message registry the answer is 0.
int MonoBehaviour::GetMessageInterest() const
{
    if (GetScriptingObject() == nullptr || !HasMessageHandlerRegistry())
        return 0;
    const MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    auto has = [&](const char* name)
    {
        const int id = registry.MessageNameToID(name);
        // Message methods follow the fixed slots in the table: message ID 3 sits at
        // kScriptMessageSlotCount + 3. A name the registry does not know gives a negative ID and
        // counts as not handled.
        return id >= 0 && GetMethod(kScriptMessageSlotCount + id) != nullptr;
    };
    int bits = 0;
    if (has("OnCollisionStay"))
        bits |= 0x1;
    // Some messages share a bit: enter and exit here, and all three 2D collision messages below. A
    // set bit therefore says that at least one of them is handled, not which one.
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        bits |= 0x2;
    if (has("OnWillRenderObject"))
        bits |= 0x10;
    if (has("OnAnimatorMove"))
        bits |= 0x40;
    if (has("OnAnimatorIK"))
        bits |= 0x80;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        bits |= 0x100;
    if (has("OnTriggerStay"))
        bits |= 0x200;
    return bits;
}

// ---- engine messages -------------------------------------------------------------------------
void MonoBehaviour::HandleNotification(Object* receiver, int messageIndex, MessageData* data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    if (self.IsStateMachineTemplate() || self.GetScriptingObject() == nullptr)
        return;
    ScriptingMethodPtr method = self.GetMethod(kScriptMessageSlotCount + messageIndex);
    if (method == nullptr)
        return;
    // Disabled scripts still receive messages, except those whose registration asks for enabled
    // receivers only.
    if (!self.GetEnabled() &&
        (GetMessageHandlerRegistry().GetMessage(messageIndex).options & kMessageSendToEnabledScriptsOnly) != 0)
        return;
    ScriptingInvocation invocation(method);
    invocation.target = self.GetScriptingObject();
    invocation.contextInstanceID = self.GetInstanceID();
    const int type = data ? data->type : kMessageParamNone;
    switch (type)
    {
        case kMessageParamNone:
            break;
        case kMessageParamInt:
            invocation.arguments.AddInt(data->GetInt());
            break;
        case kMessageParamBool:
            invocation.arguments.AddBool(data->value.intValue != 0);
            break;
        case kMessageParamFloat:
            invocation.arguments.AddFloat(data->GetFloat());
            break;
        case kMessageParamManagedObject:
        {
            ScriptingObjectPtr value = data->scriptingObjectData;
            // Checked before the call because the direct invocation passes the object as it is. A
            // null value has no class to compare, and a method without parameters takes no
            // argument, so both skip the check.
            if (value != nullptr && ScriptingMethodGetParamCount(method) > 0)
            {
                ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetParamType(method, 0));
                ScriptingClassPtr actual = GetScriptingObjectClass(value);
                VELTO_FAIL_IF_MODE(expected != nullptr && !ScriptingClassIsSubclassOf(actual, expected),
                                   FormatString("%s couldn't be called because the expected parameter %s "
                                                "doesn't match %s.",
                                                ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                                ScriptingClassGetName(actual)),
                                   kLogModeError, self.GetInstanceID());
            }
            invocation.arguments.AddObject(value);
            break;
        }
        case kMessageParamCollision:
            invocation.arguments.AddObject(ConvertCollisionToManaged(data->GetPointer<const CollisionRecord>()));
            break;
        case kMessageParamCollision2D:
        {
            // The 2D physics module makes the managed collision, on demand.
            ScriptingObjectPtr collision = data->scriptingObjectData;
            // A collision object already made for this message is reused; only without one is the
            // contact record converted. With the physics module absent the script receives null.
            IPhysics2D* physics = Service<IPhysics2D>::Get();
            if (collision == nullptr && physics != nullptr && data->value.pointer != nullptr)
                collision = physics->CreateCollision2D(*data->GetPointer<const ContactRecord2D>());
            invocation.arguments.AddObject(collision);
            break;
        }
        default:
            invocation.arguments.AddObject(GetOrCreateScriptingObject(data->GetPointer<Object>()));
            break;
    }
    // The argument was added without asking what the method declares, so a script that leaves the
    // parameter out of its signature depends on this step.
    invocation.AdjustArgumentCount();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // The target in the invocation is tested rather than self, because the message may have
    // destroyed the receiver.
    if (result != nullptr && exception == nullptr && Alive(invocation.target))
        self.StartCoroutineFromResult(method, result);
}

bool MonoBehaviour::CanHandleNotification(Object* receiver, int messageIndex, MessageData*)
{
    const MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    // Answers only whether a method exists. HandleNotification can still drop the message for a
    // disabled script or a template.
    return self.GetScriptingObject() != nullptr && self.GetMethod(kScriptMessageSlotCount + messageIndex) != nullptr;
}

ScriptingMethodPtr MonoBehaviour::FindMessageMethod(const char* name) const
{
    ScriptingObjectPtr instance = GetScriptingObject();
    if (instance == nullptr)
        return nullptr;
    // Searches the class of the live instance, not the slot table, so it also finds methods that
    // are not engine messages. A null name is searched as an empty one.
    return FindScriptingMethodByName(GetScriptingObjectClass(instance), name ? name : "", kScriptingMethodInstanceOnly);
}

// ---- Invoke ------------------------------------------------------------------------------------
namespace
{
// The queued call outlives the caller's string, so it gets its own copy. Null becomes an empty
// string. The memory comes from malloc and has to go back through free, as FreeName does.
char* CopyName(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (length > 0)
        std::memcpy(copy, name, length);
    copy[length] = 0;
    return copy;
}

void FreeName(void* name)
{
    std::free(name);
}

void InvokeCallback(Object* object, void* name)
{
    // The name is looked up only when the call comes due, so a name without a matching method
    // passes silently: the result of CallMethodByName is not used.
    MonoBehaviour* behaviour = CastToMonoBehaviour(object);
    if (behaviour != nullptr && behaviour->GetScriptingObject() != nullptr)
        behaviour->CallMethodByName(static_cast<const char*>(name));
}
} // namespace

// Matches one queued call against the name being cancelled, exactly and with regard to case. Both
// sides are copies made by CopyName and so are not null.
bool InvokeNameEquals(void* callUserData, void* matchData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}

// Queues a call by method name, once or repeating. The queue takes ownership of the copied name
// and frees it through FreeName.
void MonoBehaviour::InvokeDelayed(const char* name, float time, float repeatRate)
{
    char* copy = CopyName(name);
    // Zero means a single call. A rate of 0.5 repeats, while 0.000001 or a negative rate is
    // refused, since the queue would have to repeat with practically no pause.
    if (repeatRate > 0.00001f || repeatRate == 0.0f)
    {
        GetDelayedCallManager().CallDelayed(&InvokeCallback, GetInstanceID(), copy, &FreeName,
                                            kRunFixedFrameRate | kRunDynamicFrameRate, time, repeatRate);
        return;
    }
    // No queued call took over the copy, so it is freed here, before the exception is raised.
    std::free(copy);
    RaiseVeltoException("Invoke repeat rate has to be larger than 0.00001F)");
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    char* copy = CopyName(name);
    // Cancels only this object's calls that go through InvokeCallback, so its coroutine
    // continuations and queued Start in the same manager are left alone. The copy serves the
    // comparison only and stays ours to free.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &InvokeCallback, &InvokeNameEquals, copy);
    std::free(copy);
}

// ---- class registration --------------------------------------------------------------------------
void MonoBehaviour::InitializeClass()
{
    RegisterAllMessagesHandler(kClassMonoBehaviour, &MonoBehaviour::HandleNotification,
                               &MonoBehaviour::CanHandleNotification);
    // The renamed fields are recorded with the transfer framework's table.
    InitializeMonoBehaviourAnimationBinding();
}

void MonoBehaviour::CleanupClass()
{
    CleanupMonoBehaviourAnimationBinding();
}

// ---- free functions --------------------------------------------------------------------------------
MonoBehaviour* CastToMonoBehaviour(Object* obj)
{
    return dynamic_instanceid_cast<MonoBehaviour>(obj);
}

// Answers 0, the default order, for an ID that is not a script component and for a component
// without a script asset.
int GetScriptExecutionOrder(InstanceID id)
{
    MonoBehaviour* behaviour = CastToMonoBehaviour(Object::IDToPointer(id));
    if (behaviour == nullptr)
        return 0;
    MonoScript* script = behaviour->GetScript();
    return script ? script->GetExecutionOrder() : 0;
}

// Gives an object made by code the steps a loaded one would have: native defaults, then the
// script's own Reset, then PostLoad. PostLoad comes last because it may run Awake, which should
// see the values already set.
void InitializeObjectCreatedByCode(Object& object)
{
    object.Reset();
    object.ContextReset();
    object.PostLoad(kPostLoadCreatedByCode);
}

ScriptingArrayPtr GetScriptRequiredComponents(ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = Common().attributeHelperEngine_GetRequiredComponents;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // A helper that throws gives null, the same answer as no helper or no class, so callers have
    // one case to handle.
    return exception ? nullptr : result;
}

ScriptingObjectPtr ScriptingObjectFromInstanceID(InstanceID id, int transferFlags)
{
    if (id == 0)
        return nullptr;
    // Outside threaded serialization the ordinary lookup will do. During it, the thread-safe map
    // is tried first and the persistent manager is asked only for an object that is not there.
    if ((transferFlags & kThreadedSerialization) == 0)
        return GetOrCreateScriptingObject(InstanceIDToObject(id));
    Object* object = Object::IDToPointerThreadSafe(id);
    if (object == nullptr)
        if (PersistentManager* manager = GetPersistentManagerPtr())
            object = manager->GetOrProduceObject(id);
    return object ? GetOrCreateScriptingObject(object) : nullptr;
}
