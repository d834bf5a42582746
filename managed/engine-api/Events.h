#pragma once
// Serializable events of script components and their call layer: listeners
// stored in scene data (resolved by reflection on the first invoke after
// construction or loading) run first, in stored order, then listeners added
// in code, in order of adding. Main thread only.
//
// The one-argument and wider forms are generic classes ("PersistentEvent`1",
// "EventCall`1", "CachedArgumentCall`1", "EventAction`1"...): one C++ type per
// arity, whose managed class is the generic instance for the argument types.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>
#include <vector>

namespace VeltoEngine::Events
{
using ambrel::Array;
using ambrel::ArrayOf;
using ambrel::Class;
using ambrel::Delegate;
using ambrel::List;
using ambrel::Method;

constexpr const char* kEventsNamespace = "VeltoEngine.Events";
// The engine API's assembly as the type-name lookup appends it.
constexpr const char* kEngineAssemblyQualifier = "VeltoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Call state of a new listener; 0 never calls it.
constexpr int32_t kCallStateNew = 2;
constexpr int32_t kCallStateOff = 0;
constexpr int kMaxEventArguments = 4;

enum class ListenerMode : int32_t
{
    EventArguments = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

// ---- delegate types ------------------------------------------------------------
struct EventAction : Delegate
{
};

// ---- calls -------------------------------------------------------------------------
// Base of every call object; no fields. Invoke and Find dispatch on the class.
struct EventCallBase : Object
{
    void Ctor() {}
    // Null target or method: ArgumentNullException naming it.
    void Ctor(Object* target, const Method* method);
    // Abstract: the call classes supply it; Invoke runs the one of this
    // object's class.
    using InvokeMethod = ambrel::InterfaceMethod<EventCallBase, "Invoke", void(ArrayOf<Object*>*)>;
    void Invoke(ArrayOf<Object*>* args);
    bool Find(Object* target, const Method* method);
    // Null delegate: NullReferenceException. A destroyed engine-object target
    // is false; a null or plain managed target is true.
    static bool AllowInvoke(Ref<Delegate> d);
    // Null, or an instance (a boxed value) of type; else ArgumentException.
    static void CheckArgumentType(Object* argument, const Class* type);
};

// EventCall: an EventAction without arguments.
struct EventCall : EventCallBase
{
    EventAction* Delegate;

    void Ctor(Object* target, const Method* method);
    void CtorWithDelegate(EventAction* action);
    void Invoke(ArrayOf<Object*>* args);
};

// EventCall`1 to EventCall`4: one delegate of EventAction`N of the same
// argument types.
struct EventCallN : EventCallBase
{
    ambrel::Delegate* Delegate;

    void Ctor(Object* target, const Method* method);
    void CtorWithDelegate(ambrel::Delegate* action);
    void Invoke(ArrayOf<Object*>* args);
    // The event argument classes of the EventCall`N this call is.
    const std::vector<Class*>& Arguments() const;
    int Arity() const;
};

// CachedArgumentCall`1: an EventCall`1 whose argument is stored with it.
struct CachedArgumentCall : EventCallN
{
    ArrayOf<Object*>* m_StoredArguments;

    // argument: the address of a value of T, or the reference itself.
    void Ctor(EngineObject* target, const Method* method, void* argument);
    void Invoke(ArrayOf<Object*>* args);
};

// The calls of one event: persistent ones, runtime ones and the cached
// execution list (persistent, then runtime).
struct EventCallList : Object
{
    List* m_PersistentCalls;
    List* m_RuntimeCalls;
    List* m_ExecutingCalls;
    bool m_NeedsUpdate;

    void Ctor();
    void AddPersistentCall(EventCallBase* call);
    void AddListener(EventCallBase* call);
    void RemoveListener(Object* target, const Method* method);
    void ClearPersistentCalls();
    void ClearRuntimeCalls();
    void Invoke(ArrayOf<Object*>* args);
};

// ---- stored listeners ----------------------------------------------------------------
struct ListenerArguments : Object
{
    EngineObject* m_ObjectArgument;
    String* m_ObjectArgumentAssemblyTypeName;
    int32_t m_IntArgument;
    float m_FloatArgument;
    String* m_StringArgument;
    bool m_BoolArgument;

    void OnBeforeSerialize() { TidyTypeName(); }
    void OnAfterDeserialize() { TidyTypeName(); }
    // Drops the version, culture and key parts of the stored type name.
    void TidyTypeName();
};

struct PersistentEventBase;

struct PersistentListener : Object
{
    EngineObject* m_Target;
    String* m_MethodName;
    ListenerMode m_Mode;
    ListenerArguments* m_Arguments;
    int32_t m_CallState;

    void Ctor();
    EngineObject* get_target() { return m_Target; }
    String* get_methodName() { return m_MethodName; }
    ListenerMode get_mode() { return m_Mode; }
    ListenerArguments* get_arguments() { return m_Arguments; }
    bool IsValid();
    // Null when the listener is off or its method cannot be found.
    EventCallBase* GetRuntimeCall(PersistentEventBase* event);
    static EventCallBase* CreateObjectArgumentCall(EngineObject* target, const Method* method,
                                                   ListenerArguments* arguments);
};

struct PersistentListenerGroup : Object
{
    List* m_ListenerList;

    void Ctor();
    void Initialize(EventCallList* calls, PersistentEventBase* event);
};

// ---- events --------------------------------------------------------------------------
struct PersistentEventBase : Object
{
    EventCallList* m_Calls;
    PersistentListenerGroup* m_PersistentListenerGroup;
    String* m_TypeName;
    bool m_CallsDirty;

    void Ctor();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    void MarkPersistentCallsDirty();
    void RebuildPersistentCallsIfNeeded();
    void AddCall(EventCallBase* call);
    void RemoveListener(Object* target, const Method* method);
    void RemoveAllListeners();
    void Invoke(ArrayOf<Object*>* args);
    const Method* FindListenerMethod(PersistentListener* listener);
    const Method* FindMethod(String* name, Object* target, ListenerMode mode, SystemType* argumentType);
    String* ToString();
    // Dispatch of the two abstract operations on the event's class.
    const Method* FindEventMethod(String* name, Object* target);
    EventCallBase* MakeCall(Object* target, const Method* method);

    static const Method* FindValidMethod(Object* target, String* name, ArrayOf<SystemType*>* argumentTypes);
    static const Method* FindValidMethod(Ref<Object> target, const char* name, const Class* const* types, int count);
    // The number of event arguments and their classes (null for none).
    int Arity(const Class* const** types) const;
};

// PersistentEvent: no arguments.
struct PersistentEvent : PersistentEventBase
{
    ArrayOf<Object*>* m_InvokeArray;

    void Ctor();
    void AddListener(EventAction* call);
    void Invoke();
    static EventCallBase* MakeCall(EventAction* action);
};

// PersistentEvent`1 to `4. Each invocation passes its own argument array: a
// nested invoke of the same event from one of its listeners gets a fresh one,
// so the outer invocation's remaining listeners keep the outer arguments.
struct PersistentEventN : PersistentEventBase
{
    ArrayOf<Object*>* m_InvokeArray;
    int32_t m_InvokeDepth;

    void Ctor();
    // The event argument classes of the PersistentEvent`N this event is.
    const std::vector<Class*>& Arguments() const;
    // One pointer per argument: the address of a value or the reference.
    void InvokeWith(void** arguments);
    void AddListener(Delegate* call);
    void RemoveListener(Ref<Delegate> call);
    EventCallBase* MakeCallFromDelegate(Delegate* call);
};

// ---- construction from C++ ---------------------------------------------------------------
// The generic instances for the argument classes.
Class* PersistentEventClass(std::initializer_list<Class*> arguments);
Class* EventActionClass(std::initializer_list<Class*> arguments);
PersistentEvent* NewPersistentEvent();
PersistentEventN* NewPersistentEvent(std::initializer_list<Class*> arguments);
// A delegate of the event's action type bound to target and method, with the
// binding checks of delegate creation.
Delegate* NewEventAction(Class* actionClass, Object* target, const Method* method);
// A call object of the one-argument event from a C++ value.
template <typename T> void Invoke(PersistentEventN* event, T value)
{
    if constexpr (std::is_pointer_v<T>)
    {
        void* args[] = {static_cast<void*>(value)};
        event->InvokeWith(args);
    }
    else
    {
        void* args[] = {&value};
        event->InvokeWith(args);
    }
}

// ---- API markers ------------------------------------------------------------------------
// WebCamDevice: name and flags; bit 1 is the front-facing camera.
struct WebCamDevice
{
    String* m_Name;
    int32_t m_Flags;

    String* get_name() { return m_Name; }
    bool get_isFrontFacing() { return (m_Flags & 1) != 0; }
};
} // namespace VeltoEngine::Events

AMBREL_MANAGED_NAME(VeltoEngine::Events::ListenerMode, "VeltoEngine.Events", "ListenerMode")
AMBREL_MANAGED_NAME(VeltoEngine::Events::EventAction, "VeltoEngine.Events", "EventAction")
AMBREL_MANAGED_NAME(VeltoEngine::Events::EventCallBase, "VeltoEngine.Events", "EventCallBase")
AMBREL_MANAGED_NAME(VeltoEngine::Events::EventCall, "VeltoEngine.Events", "EventCall")
AMBREL_MANAGED_NAME(VeltoEngine::Events::EventCallList, "VeltoEngine.Events", "EventCallList")
AMBREL_MANAGED_NAME(VeltoEngine::Events::ListenerArguments, "VeltoEngine.Events", "ListenerArguments")
AMBREL_MANAGED_NAME(VeltoEngine::Events::PersistentListener, "VeltoEngine.Events", "PersistentListener")
AMBREL_MANAGED_NAME(VeltoEngine::Events::PersistentListenerGroup, "VeltoEngine.Events", "PersistentListenerGroup")
AMBREL_MANAGED_NAME(VeltoEngine::Events::PersistentEventBase, "VeltoEngine.Events", "PersistentEventBase")
AMBREL_MANAGED_NAME(VeltoEngine::Events::PersistentEvent, "VeltoEngine.Events", "PersistentEvent")
AMBREL_MANAGED_NAME(VeltoEngine::Events::WebCamDevice, "VeltoEngine", "WebCamDevice")
