// Persistent events, their stored listeners, the call objects and call lists,
// the event delegate types and the API marker attributes.
#include "managed/engine-api/Events.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

namespace VeltoEngine::Events
{
namespace
{
using ambrel::SystemType;

constexpr uint16_t kVirtual = ambrel::kMethodPublic | ambrel::kMethodVirtual;
// Instance, Public and NonPublic: the listener methods may be private.
constexpr int32_t kListenerBindingFlags = ambrel::kBindingInstance | ambrel::kBindingPublic | ambrel::kBindingNonPublic;
// Pins the sum to the values of .NET's BindingFlags: Instance 4, Public 16 and NonPublic 32 make
// 52. A change to one of the ambrel constants stops the build here instead of changing which
// listener methods are found.
static_assert(kListenerBindingFlags == 52);

constexpr const char* kWrongArgumentCount = "Passed argument 'args' is invalid size. Expected size is %d";
constexpr const char* kWrongArgumentType = "Passed argument 'args' is of the wrong type. Type:%s Expected:%s";
constexpr const char* kToStringSeparator = " ";

ambrel::Class* EventsClass(const char* name)
{
    return ambrel::FindClass(ambrel::FindImage(kEngineAssembly), kEventsNamespace, name);
}

// Classes that the event code compares against or instantiates, with the three families indexed by
// argument count. Slot 0 holds the plain class and slots 1 to kMaxEventArguments hold open generic
// definitions, which must go through CloseOver before an object is made from them.
struct EventClasses
{
    Class* eventN[kMaxEventArguments + 1];  // [0] PersistentEvent, [n] PersistentEvent`n
    Class* callN[kMaxEventArguments + 1];   // [0] EventCall, [n] EventCall`n
    Class* actionN[kMaxEventArguments + 1]; // [0] EventAction, [n] EventAction`n
    Class* cachedArgumentCall;
    Class* engineObject;
    Class* systemObject;
    Class* int32;
    Class* single;
    Class* string;
    Class* boolean;
};

// The table is filled on the first call and kept for the rest of the run. The classes must
// therefore be registered before any event code runs: what a lookup returns that first time is
// never looked up again.
const EventClasses& Classes()
{
    static const EventClasses classes = []
    {
        EventClasses c{};
        c.eventN[0] = EventsClass("PersistentEvent");
        c.callN[0] = EventsClass("EventCall");
        c.actionN[0] = EventsClass("EventAction");
        for (int n = 1; n <= kMaxEventArguments; ++n)
        {
            // Generic classes carry their argument count after a backtick, so n = 2 gives
            // "PersistentEvent`2", "EventCall`2" and "EventAction`2", the names used in the
            // registration below.
            const std::string suffix = "`" + std::to_string(n);
            c.eventN[n] = EventsClass(("PersistentEvent" + suffix).c_str());
            c.callN[n] = EventsClass(("EventCall" + suffix).c_str());
            c.actionN[n] = EventsClass(("EventAction" + suffix).c_str());
        }
        c.cachedArgumentCall = EventsClass("CachedArgumentCall`1");
        c.engineObject = ManagedClassOf<EngineObject>();
        c.systemObject = ambrel::FindClass(ambrel::GetCorlib(), "System", "Object");
        c.int32 = ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
        c.single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
        c.string = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
        c.boolean = ambrel::FindClass(ambrel::GetCorlib(), "System", "Boolean");
        return c;
    }();
    return classes;
}

// Copies a plain array of classes into the vector that the class library's lookups take. With a
// count of 0 the pointer is never read, so null is fine for a method without parameters.
std::vector<Class*> ClassVector(const Class* const* types, int count)
{
    std::vector<Class*> v;
    for (int i = 0; i < count; ++i)
        v.push_back(const_cast<Class*>(types[i]));
    return v;
}

List* NewCallList()
{
    return ambrel::NewList(ManagedClassOf<EventCallBase>());
}

ArrayOf<Object*>* NewObjectArray(uintptr_t length)
{
    return static_cast<ArrayOf<Object*>*>(ambrel::NewArray(Classes().systemObject, length));
}

// The generic instance of `definition` closed over the argument classes of
// `shape` (the same classes an event or call was made with).
Class* CloseOver(Class* definition, const std::vector<Class*>& arguments)
{
    return ambrel::GetGenericInstance(definition, arguments);
}

// The object as passed for a parameter of class `type`: the unboxed data of a
// value (a null element is a NullReferenceException) or the reference.
void* ArgumentPointer(Object* element, const Class* type)
{
    if (!type->valueType)
        return element;
    if (element == nullptr)
        RaiseNullReference();
    return ambrel::Unbox(element);
}

// Runs the delegate and passes its exception on to the caller. EventCallList::Invoke has no
// handler around its calls, so a listener that throws keeps the listeners after it from running in
// that pass.
void InvokeAction(Delegate* action, void** args)
{
    Object* exception = nullptr;
    ambrel::InvokeDelegate(action, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// Step A of listener resolution: the parameter type a stored object argument
// is passed as; the engine object type when nothing else resolves.
const Class* ObjectArgumentType(ListenerArguments* arguments)
{
    const Class* type = Classes().engineObject;
    if (arguments == nullptr || arguments->m_ObjectArgumentAssemblyTypeName == nullptr ||
        arguments->m_ObjectArgumentAssemblyTypeName->length == 0)
        return type;
    const std::string name = ambrel::StringToUTF8(arguments->m_ObjectArgumentAssemblyTypeName);
    ambrel::Image* engine = ambrel::FindImage(kEngineAssembly);
    Class* found = nullptr;
    // A name without a comma has no assembly part, so the engine assembly is tried first by
    // appending its qualifier. A name that has one, such as "Game.Item, Game", skips this and goes
    // to the lookup as it stands, which is also the second try for a short name.
    if (name.find(',') == std::string::npos)
        found = ambrel::GetTypeByName((name + ", " + kEngineAssemblyQualifier).c_str(), engine);
    if (found == nullptr)
        found = ambrel::GetTypeByName(name.c_str(), engine);
    return found ? found : type;
}

// Counts one running invocation for as long as it lives. The destructor also runs when a
// listener's exception unwinds the stack, so the depth returns to its old value; a count left too
// high would make every later invocation look nested. Copying is deleted because a copy would
// decrement a second time.
struct InvokeDepthGuard
{
    int32_t& depth;
    explicit InvokeDepthGuard(int32_t& d) : depth(d) { ++depth; }
    ~InvokeDepthGuard() { --depth; }
    InvokeDepthGuard(const InvokeDepthGuard&) = delete;
    InvokeDepthGuard& operator=(const InvokeDepthGuard&) = delete;
};
} // namespace

// ---- EventCallBase -----------------------------------------------------------------
void EventCallBase::Ctor(Object* target, const Method* method)
{
    // Only checks its inputs and stores nothing; the derived constructors call it before they
    // create their delegate. A null target is refused, so calls built from a target and a method
    // are for instance methods, while the constructors that take a finished delegate skip this
    // check.
    if (target == nullptr)
        ambrel::RaiseArgumentNull("target");
    if (method == nullptr)
        ambrel::RaiseArgumentNull("method");
}

// Dispatches through InvokeMethod, which is registered as abstract on this class, so that the
// Invoke of the object's own class runs.
void EventCallBase::Invoke(ArrayOf<Object*>* args)
{
    InvokeMethod::Call(this, args);
}

// A match needs the same target object, compared by address, and the same method. Because the
// delegate is read through EventCall whatever the real class is, a new call class must also keep
// its delegate in that place.
bool EventCallBase::Find(Object* target, const Method* method)
{
    // Every call class keeps its delegate as its first field.
    Ref<ambrel::Delegate> d = static_cast<EventCall*>(this)->Delegate;
    return d->target == target && d->method == method;
}

// Decides whether a call may still run. A null target (a static method) and a target that is no
// engine object always may; an engine object may only while its m_CachedPtr is set. Calls refused
// here are skipped without an error.
bool EventCallBase::AllowInvoke(Ref<Delegate> d)
{
    Object* target = d->target;
    if (target == nullptr || !ambrel::IsSubclassOf(target->klass, Classes().engineObject))
        return true;
    return static_cast<EngineObject*>(target)->m_CachedPtr != nullptr;
}

// Null passes for every type, value types included. For those the error comes later, when
// EventCallN::Invoke converts the argument and ArgumentPointer finds nothing to unbox.
void EventCallBase::CheckArgumentType(Object* argument, const Class* type)
{
    if (type == nullptr)
        ambrel::RaiseArgumentNull("type");
    if (argument == nullptr || ambrel::IsSubclassOf(argument->klass, type))
        return;
    // The buffer is fixed, so snprintf cuts off the message when two long type names would not fit
    // in 512 bytes.
    char message[512];
    std::snprintf(message, sizeof message, kWrongArgumentType,
                  ambrel::GetTypeFullName(&argument->klass->byValue).c_str(),
                  ambrel::GetTypeFullName(&type->byValue).c_str());
    RaiseArgument(message);
}

// ---- EventCall -----------------------------------------------------------------------
void EventCall::Ctor(Object* target, const Method* method)
{
    // The checks come first so that a null target or method is reported by name before a delegate
    // is made from it.
    EventCallBase::Ctor(target, method);
    Delegate = static_cast<EventAction*>(ambrel::CreateDelegate(Classes().actionN[0], target, method));
}

void EventCall::CtorWithDelegate(EventAction* action)
{
    Delegate = action;
}

// The arguments are ignored on purpose. A NoArgument listener of a PersistentEvent`2 gets one of
// these calls, and the event still hands its two values to every call in the list.
void EventCall::Invoke(ArrayOf<Object*>*)
{
    if (AllowInvoke(Delegate))
        InvokeAction(Delegate, nullptr);
}

// ---- EventCall`N -------------------------------------------------------------------------
const std::vector<Class*>& EventCallN::Arguments() const
{
    // The EventCall`N instance in the chain: this class, or the base of a
    // CachedArgumentCall`1 or of a named subclass.
    const EventClasses& c = Classes();
    // Climbs from the object's own class until the generic definition is one of EventCall`1 to
    // EventCall`N. For a CachedArgumentCall`1 over Int32 the first step doesn't match, but its
    // parent is EventCall`1 over Int32, so the result is the single class Int32.
    for (const Class* k = klass; k != nullptr; k = k->parent)
        for (int n = 1; n <= kMaxEventArguments; ++n)
            if (k->genericDefinition == c.callN[n])
                return k->genericArguments;
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::vector<Class*> none;
    return none;
}

int EventCallN::Arity() const
{
    return static_cast<int>(Arguments().size());
}

void EventCallN::Ctor(Object* target, const Method* method)
{
    EventCallBase::Ctor(target, method);
    const std::vector<Class*>& arguments = Arguments();
    // An empty list means that no EventCall`N was found in the chain. It has to be refused before
    // the next statement, where a size of 0 would pick the non-generic EventAction.
    if (arguments.empty())
        RaiseArgument("The call class has no event arguments.");
    Delegate = ambrel::CreateDelegate(CloseOver(Classes().actionN[arguments.size()], arguments), target, method);
}

void EventCallN::CtorWithDelegate(ambrel::Delegate* action)
{
    Delegate = action;
}

// Works in a fixed order: count, types, target, conversion. Wrong arguments therefore raise even
// when the target is gone and the call would have been skipped, and nothing is unboxed for a call
// that will not run.
void EventCallN::Invoke(ArrayOf<Object*>* args)
{
    const std::vector<Class*>& types = Arguments();
    const int n = static_cast<int>(types.size());
    // The length must match exactly. A call with two event arguments raises on null, on one value
    // and on three, with "Expected size is 2" in the message.
    if (args == nullptr || args->length != static_cast<uintptr_t>(n))
    {
        char message[128];
        std::snprintf(message, sizeof message, kWrongArgumentCount, n);
        RaiseArgument(message);
    }
    for (int k = 0; k < n; ++k)
        CheckArgumentType((*args)[static_cast<size_t>(k)], types[static_cast<size_t>(k)]);
    if (!AllowInvoke(Delegate))
        return;
    // The fixed size is enough because Arguments only returns lists of classes derived from
    // EventCall`1 to EventCall`N, N being kMaxEventArguments. The entries for value types point
    // into the boxes held by args, so they are good only while those boxes live.
    void* converted[kMaxEventArguments];
    for (int k = 0; k < n; ++k)
        converted[k] = ArgumentPointer((*args)[static_cast<size_t>(k)], types[static_cast<size_t>(k)]);
    InvokeAction(Delegate, converted);
}

// ---- CachedArgumentCall`1 ---------------------------------------------------------------
void CachedArgumentCall::Ctor(EngineObject* target, const Method* method, void* argument)
{
    m_StoredArguments = NewObjectArray(1);
    // Must run before Arguments()[0] is read, since it raises when the class has no event
    // arguments. After it the list has at least one entry.
    EventCallN::Ctor(target, method);
    const Class* type = Arguments()[0];
    (*m_StoredArguments)[0] =
        type->valueType ? ambrel::Box(const_cast<Class*>(type), argument) : static_cast<Object*>(argument);
}

// Drops what the event passed and uses the stored array of one element instead. A listener stored
// with the int 3 on an event that is invoked with 0.5 receives 3, and the checks in
// EventCallN::Invoke then run against the stored value.
void CachedArgumentCall::Invoke(ArrayOf<Object*>*)
{
    EventCallN::Invoke(m_StoredArguments);
}

// ---- EventCallList -----------------------------------------------------------------------
void EventCallList::Ctor()
{
    m_PersistentCalls = NewCallList();
    m_RuntimeCalls = NewCallList();
    m_ExecutingCalls = NewCallList();
    m_NeedsUpdate = true;
}

// Touches only the source list. The merged list is left alone until the next Invoke, so adding a
// call is possible while a pass over it is running.
void EventCallList::AddPersistentCall(EventCallBase* call)
{
    ambrel::ListAdd(m_PersistentCalls, call);
    m_NeedsUpdate = true;
}

void EventCallList::AddListener(EventCallBase* call)
{
    ambrel::ListAdd(m_RuntimeCalls, call);
    m_NeedsUpdate = true;
}

// Only calls added by code are searched; calls made from stored listeners stay. All duplicates go,
// not just the first.
void EventCallList::RemoveListener(Object* target, const Method* method)
{
    // Every match is found before anything is removed, so a call whose Find
    // throws leaves the list as it was.
    int32_t matches = 0;
    for (int32_t i = 0; i < m_RuntimeCalls->size; ++i)
        if (static_cast<EventCallBase*>(ambrel::ListGet(m_RuntimeCalls, i))->Find(target, method))
            ++matches;
    // Runs from the end so that a removal doesn't shift the entries still to be visited, and stops
    // once the counted matches are gone. With calls A, B, A and a search for A, matches is 2:
    // index 2 is removed, index 1 is kept, index 0 is removed.
    for (int32_t i = m_RuntimeCalls->size; matches > 0 && i-- > 0;)
        if (static_cast<EventCallBase*>(ambrel::ListGet(m_RuntimeCalls, i))->Find(target, method))
        {
            ambrel::ListRemoveAt(m_RuntimeCalls, i);
            --matches;
        }
    m_NeedsUpdate = true;
}

void EventCallList::ClearPersistentCalls()
{
    ambrel::ListClear(m_PersistentCalls);
    m_NeedsUpdate = true;
}

// Leaves the calls made from stored listeners in place; ClearPersistentCalls is the counterpart
// for those.
void EventCallList::ClearRuntimeCalls()
{
    ambrel::ListClear(m_RuntimeCalls);
    m_NeedsUpdate = true;
}

// Walks the merged list, not the two source lists. A listener added or removed by a running
// listener therefore counts from the next Invoke, unless a nested Invoke on this list rebuilds it
// during the pass.
void EventCallList::Invoke(ArrayOf<Object*>* args)
{
    if (m_NeedsUpdate)
    {
        // Stored listeners are copied first and listeners added by code after them, each group in
        // the order it was added; this is the order in which they run.
        ambrel::ListClear(m_ExecutingCalls);
        for (int32_t i = 0; i < m_PersistentCalls->size; ++i)
            ambrel::ListAdd(m_ExecutingCalls, ambrel::ListGet(m_PersistentCalls, i));
        for (int32_t i = 0; i < m_RuntimeCalls->size; ++i)
            ambrel::ListAdd(m_ExecutingCalls, ambrel::ListGet(m_RuntimeCalls, i));
        m_NeedsUpdate = false;
    }
    // The count is read again before every step: a nested invoke may have
    // rebuilt the list.
    for (int32_t i = 0; i < m_ExecutingCalls->size; ++i)
        static_cast<EventCallBase*>(ambrel::ListGet(m_ExecutingCalls, i))->Invoke(args);
}

// ---- ListenerArguments ---------------------------------------------------------------------
void ListenerArguments::TidyTypeName()
{
    if (m_ObjectArgumentAssemblyTypeName == nullptr || m_ObjectArgumentAssemblyTypeName->length == 0)
        return;
    // Compiled once and kept, because building a regex costs far more than using it.
    static const std::regex kVersion(", Version=[0-9.]+");
    static const std::regex kCulture(", Culture=[A-Za-z0-9-]+");
    static const std::regex kPublicKeyToken(", PublicKeyToken=[A-Za-z0-9]+");
    std::string name = ambrel::StringToUTF8(m_ObjectArgumentAssemblyTypeName);
    // regex_replace replaces every occurrence, so the parts inside the type arguments of a generic
    // name go as well.
    for (const std::regex* pattern : {&kVersion, &kCulture, &kPublicKeyToken})
        name = std::regex_replace(name, *pattern, "");
    m_ObjectArgumentAssemblyTypeName = ambrel::NewString(name.c_str());
}

// ---- PersistentListener -----------------------------------------------------------------------
void PersistentListener::Ctor()
{
    m_Arguments = static_cast<ListenerArguments*>(ambrel::NewObject(ManagedClassOf<ListenerArguments>()));
    m_CallState = kCallStateNew;
}

// Both a target and a method name that isn't empty are needed. The target is tested with
// CompareBaseObjects instead of a plain pointer check, so the engine's own notion of a null object
// decides.
bool PersistentListener::IsValid()
{
    return !EngineObject::CompareBaseObjects(m_Target, nullptr) && m_MethodName != nullptr && m_MethodName->length > 0;
}

// Turns a stored listener into a call that can run. It returns null when there is no event, when
// the listener is switched off, when no fitting method is found or when the mode is unknown;
// PersistentListenerGroup::Initialize leaves such listeners out.
EventCallBase* PersistentListener::GetRuntimeCall(PersistentEventBase* event)
{
    if (event == nullptr || m_CallState == kCallStateOff)
        return nullptr;
    const Method* method = event->FindListenerMethod(this);
    if (method == nullptr)
        return nullptr;
    const EventClasses& c = Classes();
    // Builds a CachedArgumentCall`1 over the given class. Value types are passed by address and
    // boxed in the constructor, so a later change to the listener's stored number has no effect
    // until the calls are rebuilt.
    auto cached = [&](Class* type, void* value) -> EventCallBase*
    {
        auto* call = static_cast<CachedArgumentCall*>(ambrel::NewObject(CloseOver(c.cachedArgumentCall, {type})));
        call->Ctor(m_Target, method, value);
        return call;
    };
    ListenerArguments* a = m_Arguments;
    switch (m_Mode)
    {
        // The only mode that forwards the event's own values, so the event makes the call, closed
        // over its own argument classes.
        case ListenerMode::EventArguments:
            return event->MakeCall(m_Target, method);
        case ListenerMode::NoArgument:
        {
            auto* call = static_cast<EventCall*>(ambrel::NewObject(c.callN[0]));
            call->Ctor(m_Target, method);
            return call;
        }
        case ListenerMode::ObjectArgument:
            return CreateObjectArgumentCall(m_Target, method, a);
        case ListenerMode::IntArgument:
            return cached(c.int32, &a->m_IntArgument);
        case ListenerMode::FloatArgument:
            return cached(c.single, &a->m_FloatArgument);
        case ListenerMode::StringArgument:
            return cached(c.string, a->m_StringArgument);
        case ListenerMode::BoolArgument:
            return cached(c.boolean, &a->m_BoolArgument);
    }
    return nullptr;
}

EventCallBase* PersistentListener::CreateObjectArgumentCall(EngineObject* target, const Method* method,
                                                            ListenerArguments* arguments)
{
    // FindListenerMethod gets its parameter type from the same helper, so the method that was
    // found and the class of the call agree on the type of the argument.
    const Class* type = ObjectArgumentType(arguments);
    Class* callClass = CloseOver(Classes().cachedArgumentCall, {const_cast<Class*>(type)});
    Object* value = arguments ? arguments->m_ObjectArgument : nullptr;
    // A stored object the parameter cannot take is passed as null.
    if (!EngineObject::CompareBaseObjects(static_cast<EngineObject*>(value), nullptr) &&
        !ambrel::IsAssignableFrom(type, value->klass))
        value = nullptr;
    auto* call = static_cast<CachedArgumentCall*>(ambrel::NewObject(callClass));
    if (call == nullptr)
        RaiseArgument("The object argument's type cannot make a call.");
    // A stored object can't fill a value-type parameter, so the constructor gets zeroed memory to
    // box. The buffer has the full instance size, object header included, and is thus larger than
    // the value that is read from it.
    if (type->valueType)
    {
        // A value-type parameter gets its default value.
        std::vector<char> zero(static_cast<size_t>(type->instanceSize), 0);
        call->Ctor(target, method, zero.data());
    }
    else
        call->Ctor(target, method, value);
    return call;
}

// ---- PersistentListenerGroup --------------------------------------------------------------------
void PersistentListenerGroup::Ctor()
{
    m_ListenerList = ambrel::NewList(ManagedClassOf<PersistentListener>());
}

void PersistentListenerGroup::Initialize(EventCallList* calls, PersistentEventBase* event)
{
    // No list means no stored listeners, and the event then has only the calls added by code.
    if (m_ListenerList == nullptr)
        return;
    for (int32_t i = 0; i < m_ListenerList->size; ++i)
    {
        auto* listener = static_cast<PersistentListener*>(ambrel::ListGet(m_ListenerList, i));
        if (listener == nullptr || !listener->IsValid())
            continue;
        // Calls are added in the order of the stored list, which becomes their order of
        // invocation. A listener without a usable method is passed over and doesn't hold up the
        // ones after it.
        if (EventCallBase* call = listener->GetRuntimeCall(event))
            calls->AddPersistentCall(call);
    }
}

// ---- PersistentEventBase ---------------------------------------------------------------------------
void PersistentEventBase::Ctor()
{
    // Starts dirty so that the stored listeners are turned into calls at the first Invoke and not
    // here, where they have yet to be filled in.
    m_CallsDirty = true;
    m_Calls = static_cast<EventCallList*>(ambrel::NewObject(ManagedClassOf<EventCallList>()));
    m_Calls->Ctor();
    m_PersistentListenerGroup =
        static_cast<PersistentListenerGroup*>(ambrel::NewObject(ManagedClassOf<PersistentListenerGroup>()));
    m_PersistentListenerGroup->Ctor();
    // Uses the object's runtime class, so a named subclass stores its own name and not that of the
    // base.
    m_TypeName = ambrel::NewString(ambrel::GetAssemblyQualifiedName(klass).c_str());
}

// Freshly read listener data makes the calls built from the old data stale, so they are dropped
// here and rebuilt at the next Invoke. Listeners added by code are kept.
void PersistentEventBase::OnAfterDeserialize()
{
    MarkPersistentCallsDirty();
    m_TypeName = ambrel::NewString(ambrel::GetAssemblyQualifiedName(klass).c_str());
}

void PersistentEventBase::MarkPersistentCallsDirty()
{
    if (m_Calls == nullptr)
    {
        // Data read into an object made without its constructor.
        m_Calls = static_cast<EventCallList*>(ambrel::NewObject(ManagedClassOf<EventCallList>()));
        m_Calls->Ctor();
    }
    // The old calls must go when the flag is set, because the rebuild only appends. Left in place,
    // each stored listener would run twice after the next rebuild.
    m_Calls->ClearPersistentCalls();
    m_CallsDirty = true;
}

// Does the work once for each time the flag was set; further invocations return at the first test.
// An event without a listener group just clears the flag.
void PersistentEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!m_CallsDirty)
        return;
    if (m_PersistentListenerGroup != nullptr)
        m_PersistentListenerGroup->Initialize(m_Calls, this);
    m_CallsDirty = false;
}

// Calls added here go to the runtime list and survive MarkPersistentCallsDirty, which clears only
// the list of stored listeners.
void PersistentEventBase::AddCall(EventCallBase* call)
{
    m_Calls->AddListener(call);
}

void PersistentEventBase::RemoveListener(Object* target, const Method* method)
{
    m_Calls->RemoveListener(target, method);
}

// Despite its name it leaves the stored listeners in place: only the runtime list is cleared.
void PersistentEventBase::RemoveAllListeners()
{
    m_Calls->ClearRuntimeCalls();
}

void PersistentEventBase::Invoke(ArrayOf<Object*>* args)
{
    // Must come before the call list runs. A rebuild goes through AddPersistentCall, which marks
    // the merged list as outdated, and EventCallList::Invoke then takes the new calls in during
    // the same pass.
    RebuildPersistentCallsIfNeeded();
    m_Calls->Invoke(args);
}

// The object argument's type is resolved whatever the mode is, but FindMethod reads it only for
// ObjectArgument.
const Method* PersistentEventBase::FindListenerMethod(PersistentListener* listener)
{
    const Class* type = ObjectArgumentType(listener->m_Arguments);
    return FindMethod(listener->m_MethodName, listener->m_Target, listener->m_Mode,
                      ambrel::GetSystemType(const_cast<Class*>(type)));
}

// Maps the listener's mode to the parameter list that the method must have. With the name
// "SetCount", IntArgument looks for SetCount(Int32), NoArgument for SetCount() and EventArguments
// for the event's own argument classes. An unknown mode gives null.
const Method* PersistentEventBase::FindMethod(String* name, Object* target, ListenerMode mode, SystemType* argumentType)
{
    const std::string text = name ? ambrel::StringToUTF8(name) : std::string();
    const EventClasses& c = Classes();
    const Class* type = nullptr;
    switch (mode)
    {
        case ListenerMode::EventArguments:
            return FindEventMethod(name, target);
        case ListenerMode::NoArgument:
            return FindValidMethod(target, text.c_str(), nullptr, 0);
        case ListenerMode::ObjectArgument:
            // Without a type the parameter is taken to be the engine's base object class, the same
            // fallback that ObjectArgumentType uses.
            type = argumentType ? argumentType->type : c.engineObject;
            break;
        case ListenerMode::IntArgument:
            type = c.int32;
            break;
        case ListenerMode::FloatArgument:
            type = c.single;
            break;
        case ListenerMode::StringArgument:
            type = c.string;
            break;
        case ListenerMode::BoolArgument:
            type = c.boolean;
            break;
        default:
            return nullptr;
    }
    return FindValidMethod(target, text.c_str(), &type, 1);
}

// Asks the target's class first and then each parent, so the match nearest to the target's own
// class wins. The climb ends before System.Object, and null means that no class on the way had a
// fitting method.
const Method* PersistentEventBase::FindValidMethod(Ref<Object> target, const char* name, const Class* const* types,
                                                   int count)
{
    const std::vector<Class*> wanted = ClassVector(types, count);
    for (const Class* c = target->klass; c != nullptr && c != Classes().systemObject; c = c->parent)
    {
        const Method* m = ambrel::GetMethod(c, name, kListenerBindingFlags, wanted);
        if (m == nullptr)
            continue;
        // The lookup's match counts only if each parameter is primitive exactly when the wanted
        // class is. Looking for Int32, a method that takes Object is passed over and the climb
        // goes on to the parent class.
        bool agree = true;
        for (int i = 0; i < count && agree; ++i)
            agree = ambrel::IsPrimitive(wanted[static_cast<size_t>(i)]) ==
                    ambrel::IsPrimitive(ambrel::GetParameterClass(m, static_cast<size_t>(i), c));
        // A method without parameters has nothing to compare and is taken as it is.
        if (agree || m->params.empty())
            return m;
    }
    return nullptr;
}

// Managed entry to the same search. A null array means no parameters, while a null element stays
// in its place as a null class so that the others keep their positions.
const Method* PersistentEventBase::FindValidMethod(Object* target, String* name, ArrayOf<SystemType*>* argumentTypes)
{
    std::vector<const Class*> types;
    if (argumentTypes)
        for (SystemType* t : *argumentTypes)
            types.push_back(t ? t->type : nullptr);
    const std::string text = name ? ambrel::StringToUTF8(name) : std::string();
    return FindValidMethod(target, text.c_str(), types.data(), static_cast<int>(types.size()));
}

// Gives the full type name twice with a space between, so an event class Game.Hit prints as
// "Game.Hit Game.Hit".
String* PersistentEventBase::ToString()
{
    const std::string name = ambrel::GetTypeFullName(&klass->byValue);
    return ambrel::Concat(name, kToStringSeparator, name);
}

// Finds how many arguments the event passes by climbing to PersistentEvent or to one of its
// generic forms. It returns 0 for the plain event, 1 to kMaxEventArguments for a generic one and
// -1 when neither is in the chain. types then points into the class's own argument list and must
// not be freed.
int PersistentEventBase::Arity(const Class* const** types) const
{
    const EventClasses& c = Classes();
    for (const Class* k = klass; k != nullptr; k = k->parent)
    {
        if (k == c.eventN[0])
        {
            *types = nullptr;
            return 0;
        }
        for (int n = 1; n <= kMaxEventArguments; ++n)
            if (k->genericDefinition == c.eventN[n])
            {
                *types = k->genericArguments.data();
                return n;
            }
    }
    *types = nullptr;
    return -1;
}

// The method must take exactly the event's arguments: a PersistentEvent`2 over Int32 and String
// looks for name(Int32, String), and a plain event for name().
const Method* PersistentEventBase::FindEventMethod(String* name, Object* target)
{
    const Class* const* types = nullptr;
    const int n = Arity(&types);
    if (n < 0)
        return nullptr;
    const std::string text = name ? ambrel::StringToUTF8(name) : std::string();
    return FindValidMethod(target, text.c_str(), types, n);
}

// Makes a call whose delegate has the same argument classes as the event, which is what the type
// checks in EventCallN::Invoke rely on. FindEventMethod is its counterpart and finds the method
// with the same list.
EventCallBase* PersistentEventBase::MakeCall(Object* target, const Method* method)
{
    const Class* const* types = nullptr;
    const int n = Arity(&types);
    const EventClasses& c = Classes();
    if (n == 0)
    {
        auto* call = static_cast<EventCall*>(ambrel::NewObject(c.callN[0]));
        call->Ctor(target, method);
        return call;
    }
    // Has to be tested before n is used as an index into callN.
    if (n < 0)
        return nullptr;
    auto* call = static_cast<EventCallN*>(ambrel::NewObject(CloseOver(c.callN[n], ClassVector(types, n))));
    call->Ctor(target, method);
    return call;
}

// ---- PersistentEvent ------------------------------------------------------------------------------------
void PersistentEvent::Ctor()
{
    // A plain event passes this one empty array at every invocation, so invoking it allocates no
    // argument array.
    m_InvokeArray = NewObjectArray(0);
    PersistentEventBase::Ctor();
}

// Wraps a finished delegate. Its target and method stay readable through the delegate, and that is
// how RemoveListener finds the call again later.
EventCallBase* PersistentEvent::MakeCall(EventAction* action)
{
    auto* call = static_cast<EventCall*>(ambrel::NewObject(Classes().callN[0]));
    call->CtorWithDelegate(action);
    return call;
}

void PersistentEvent::AddListener(EventAction* call)
{
    AddCall(MakeCall(call));
}

void PersistentEvent::Invoke()
{
    PersistentEventBase::Invoke(m_InvokeArray);
}

// ---- PersistentEvent`N ------------------------------------------------------------------------------------
const std::vector<Class*>& PersistentEventN::Arguments() const
{
    // The PersistentEvent`N instance in the chain (a named event class
    // derives from one).
    const EventClasses& c = Classes();
    // Mirrors EventCallN::Arguments for events. For a named class derived from PersistentEvent`1
    // over String, the first step doesn't match and the parent yields the single class String.
    for (const Class* k = klass; k != nullptr; k = k->parent)
        for (int n = 1; n <= kMaxEventArguments; ++n)
            if (k->genericDefinition == c.eventN[n])
                return k->genericArguments;
    static const std::vector<Class*> none;
    return none;
}

void PersistentEventN::Ctor()
{
    // The argument count is fixed by the class, so one array of that length can be reused by every
    // outermost invocation.
    m_InvokeArray = NewObjectArray(Arguments().size());
    PersistentEventBase::Ctor();
}

// Each entry of arguments is the object itself for a reference type and a pointer to the raw value
// for a value type. They are turned into an object array here because every call takes its
// arguments in that one form.
void PersistentEventN::InvokeWith(void** arguments)
{
    const std::vector<Class*>& types = Arguments();
    ArrayOf<Object*>* array = m_InvokeArray;
    // A nested invoke gets its own array; the outer one keeps its values.
    const bool nested = m_InvokeDepth > 0;
    if (nested)
        array = NewObjectArray(types.size());
    for (size_t k = 0; k < types.size(); ++k)
    {
        Class* type = types[k];
        Object*& slot = (*array)[k];
        if (!type->valueType)
            slot = static_cast<Object*>(arguments[k]);
        else if (!nested && slot != nullptr && slot->klass == type)
            // The box never leaves the call layer (calls unbox it), so the
            // outermost invocation refills it instead of boxing anew.
            std::memcpy(ambrel::Unbox(slot), arguments[k], static_cast<size_t>(type->instanceSize) - sizeof(Object));
        else
            slot = ambrel::Box(type, arguments[k]);
    }
    // Created once the array is filled and kept until all listeners have returned or one has
    // thrown.
    InvokeDepthGuard guard(m_InvokeDepth);
    PersistentEventBase::Invoke(array);
}

// Closed over the event's own argument classes, so the array that InvokeWith fills has the length
// and types that the call checks for.
EventCallBase* PersistentEventN::MakeCallFromDelegate(Delegate* call)
{
    const std::vector<Class*>& types = Arguments();
    auto* made = static_cast<EventCallN*>(ambrel::NewObject(CloseOver(Classes().callN[types.size()], types)));
    made->CtorWithDelegate(call);
    return made;
}

void PersistentEventN::AddListener(Delegate* call)
{
    AddCall(MakeCallFromDelegate(call));
}

// Matches by target and method, not by the delegate object. A second delegate made for the same
// object and method removes the listener too, along with any duplicates of it.
void PersistentEventN::RemoveListener(Ref<Delegate> call)
{
    PersistentEventBase::RemoveListener(call->target, call->method);
}

// ---- construction from C++ ----------------------------------------------------------------------------------
Class* PersistentEventClass(std::initializer_list<Class*> arguments)
{
    // The size is checked before it is used as an index. No arguments gives the plain, non-generic
    // class, and more than kMaxEventArguments gives null.
    if (arguments.size() == 0 || arguments.size() > static_cast<size_t>(kMaxEventArguments))
        return arguments.size() == 0 ? Classes().eventN[0] : nullptr;
    return CloseOver(Classes().eventN[arguments.size()], std::vector<Class*>(arguments));
}

// Follows the same size rules as PersistentEventClass, so an event class and its action class can
// be asked for with the same list.
Class* EventActionClass(std::initializer_list<Class*> arguments)
{
    if (arguments.size() == 0 || arguments.size() > static_cast<size_t>(kMaxEventArguments))
        return arguments.size() == 0 ? Classes().actionN[0] : nullptr;
    return CloseOver(Classes().actionN[arguments.size()], std::vector<Class*>(arguments));
}

PersistentEvent* NewPersistentEvent()
{
    auto* e = static_cast<PersistentEvent*>(ambrel::NewObject(Classes().eventN[0]));
    // NewObject runs no constructor here, so Ctor has to be called before the event is used; it
    // creates the call list that AddListener and Invoke work on.
    e->Ctor();
    return e;
}

PersistentEventN* NewPersistentEvent(std::initializer_list<Class*> arguments)
{
    auto* e = static_cast<PersistentEventN*>(ambrel::NewObject(PersistentEventClass(arguments)));
    // Too many argument classes make PersistentEventClass return null. The check must stay ahead
    // of Ctor, which needs an object to work on.
    if (e == nullptr)
        RaiseArgument("A persistent event takes one to four arguments.");
    e->Ctor();
    return e;
}

Delegate* NewEventAction(Class* actionClass, Object* target, const Method* method)
{
    return ambrel::CreateDelegate(actionClass, target, method);
}
} // namespace VeltoEngine::Events

// ---- registration -------------------------------------------------------------------------------------------------
namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::Events;

// Invokers of generic members: the arguments arrive as pointers already.
ambrel::Object* InvokeEventWith(const ambrel::Method*, void* target, void** args)
{
    // The pointers already have the form that InvokeWith expects, so they go through unchanged.
    // Null is returned because the managed Invoke is void.
    static_cast<PersistentEventN*>(target)->InvokeWith(args);
    return nullptr;
}

ambrel::Object* InvokeActionWith(const ambrel::Method*, void* target, void** args)
{
    InvokeAction(static_cast<ambrel::Delegate*>(target), args);
    return nullptr;
}

ambrel::Object* CachedCallCtor(const ambrel::Method*, void* target, void** args)
{
    // The three arguments arrive in different forms: the target as the object itself, the method
    // as a pointer to an IntPtr value that must be dereferenced once, and the stored argument in
    // the form that the constructor takes for its type.
    static_cast<CachedArgumentCall*>(target)->Ctor(static_cast<EngineObject*>(args[0]),
                                                   *static_cast<const ambrel::Method**>(args[1]), args[2]);
    return nullptr;
}

// A null Type becomes a null class, which CheckArgumentType reports as a null "type" argument.
void CheckArgumentTypeOf(ambrel::Object* argument, ambrel::SystemType* type)
{
    EventCallBase::CheckArgumentType(argument, type ? type->type : nullptr);
}

// Stand-ins for members whose C++ form takes a class rather than a Type.
const ambrel::Method* FindValidMethodManaged(ambrel::Object* target, ambrel::String* name,
                                             ambrel::ArrayOf<ambrel::SystemType*>* types)
{
    return PersistentEventBase::FindValidMethod(target, name, types);
}

// The C++ constructors share the name Ctor across overloads and classes; small functions with an
// explicit self give the registration one unambiguous address for each.
void EventCallBaseCtor(EventCallBase* self, ambrel::Object* target, const ambrel::Method* method)
{
    self->Ctor(target, method);
}

void EventCallBaseDefaultCtor(EventCallBase* self)
{
    self->Ctor();
}

void EventCallCtorWithDelegate(EventCall* self, EventAction* action)
{
    self->CtorWithDelegate(action);
}

void EventCallCtor(EventCall* self, ambrel::Object* target, const ambrel::Method* method)
{
    self->Ctor(target, method);
}

void EventCallNCtor(EventCallN* self, ambrel::Object* target, const ambrel::Method* method)
{
    self->Ctor(target, method);
}

// WebCamDevice is registered as a value type, so self points at the struct and not at an object
// with a header.
String* WebCamDeviceName(WebCamDevice* self)
{
    return self->get_name();
}

bool WebCamDeviceFrontFacing(WebCamDevice* self)
{
    return self->get_isFrontFacing();
}

// DefaultValue: an object value; equal to another DefaultValue with an equal
// value (two nulls are equal); hashes as its value.
struct DefaultValueAttribute : ambrel::Object
{
    ambrel::Object* DefaultValue;

    void Ctor(ambrel::String* value) { DefaultValue = value; }
    ambrel::Object* get_Value() { return DefaultValue; }
    bool Equals(ambrel::Object* obj);
    int32_t GetHashCode();
};

// Null equals only null. Two strings compare by text and two boxed values of the same class bit
// for bit, so two boxes of the Int32 5 are equal, while an Int32 5 and a Single 5 have different
// classes and are not. All other objects must be the same instance.
bool ValuesEqual(ambrel::Object* a, ambrel::Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->klass == b->klass && a->klass->elementType == ambrel::kElementString)
        return ambrel::StringToUTF8(static_cast<ambrel::String*>(a)) ==
               ambrel::StringToUTF8(static_cast<ambrel::String*>(b));
    if (a->klass == b->klass && a->klass->valueType)
        return std::memcmp(ambrel::Unbox(a), ambrel::Unbox(b),
                           static_cast<size_t>(a->klass->instanceSize) - sizeof(ambrel::Object)) == 0;
    return a == b;
}

bool DefaultValueAttribute::Equals(ambrel::Object* obj)
{
    auto* other = As<DefaultValueAttribute>(obj);
    // other is null when obj is no DefaultValueAttribute, and the answer is then false.
    return other != nullptr && ValuesEqual(DefaultValue, other->DefaultValue);
}

int32_t DefaultValueAttribute::GetHashCode()
{
    auto hashOf = [](const ambrel::Object* o)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(o);
        return static_cast<int32_t>(p ^ (p >> 32));
    };
    if (DefaultValue == nullptr)
        return hashOf(this);
    if (DefaultValue->klass->elementType == ambrel::kElementString)
    {
        return ambrel::StringHashCode(static_cast<ambrel::String*>(DefaultValue));
    }
    return hashOf(DefaultValue);
}

// Holds one string for an attribute. It is registered as FormerlySerializedAsAttribute and is also
// the C++ base of TypeRuleAttribute, so m_Value has the same place in both.
struct StringAttribute : ambrel::Object
{
    ambrel::String* m_Value;
    void Ctor(ambrel::String* value) { m_Value = value; }
    ambrel::String* get_Value() { return m_Value; }
};

// TypeRuleAttribute: a rule given by name or by its number 0 to 3.
struct TypeRuleAttribute : StringAttribute
{
    void CtorFromNumber(int32_t rule)
    {
        static const char* const kRules[] = {"TypeIsAssignableFrom", "TypeEquals", "TypeIsSubclassOf",
                                             "TypeIsInterface"};
        // The number is an index into the table: 2 stores "TypeIsSubclassOf". Numbers outside 0 to
        // 3 store an empty string and raise nothing.
        m_Value = rule >= 0 && rule < 4 ? ambrel::NewString(kRules[rule]) : ambrel::NewString("");
    }
};

// ObjectStack: a class-library stack with room for 16.
struct ObjectStack : ambrel::Stack
{
    void Ctor() { ambrel::Stack::Ctor(16); }
};
} // namespace

AMBREL_MANAGED_NAME(DefaultValueAttribute, "VeltoEngine.Internal", "DefaultValueAttribute")
AMBREL_MANAGED_NAME(StringAttribute, "VeltoEngine", "FormerlySerializedAsAttribute")
AMBREL_MANAGED_NAME(TypeRuleAttribute, "VeltoEngine", "TypeRuleAttribute")
AMBREL_MANAGED_NAME(ObjectStack, "VeltoEngine", "ObjectStack")

AMBREL_CLASSES(VeltoEngineEvents)
{
    using namespace ambrel;
    const char* ns = kEventsNamespace;
    const TypeRef object{"System", "Object"};
    const TypeRef voidType{"System", "Void"};
    const TypeRef intPtr{"System", "IntPtr"};
    const TypeRef engineObject{"VeltoEngine", "Object"};
    // These stand for the type parameters of the generic class being defined, counted from 0: in
    // EventAction`2, t0 is the first and t1 the second.
    const TypeRef t0{"", "!0"}, t1{"", "!1"}, t2{"", "!2"}, t3{"", "!3"};
    constexpr uint32_t kSerializableClass = kTypePublic | kTypeSerializable;
    // Carries the same flags as any private field. What marks such a field for serialization is
    // the SerializeField attribute added after it.
    constexpr uint16_t kSerializedPrivate = kFieldPrivate;
    // For state that is rebuilt at run time, such as call lists and argument arrays, and so has no
    // place in stored data.
    constexpr uint16_t kNotSerialized = kFieldPrivate | kFieldNotSerialized;
    const TypeRef asyncResult{"System", "IAsyncResult"};
    const TypeRef asyncCallback{"System", "AsyncCallback"};
    const TypeRef stringType{"System", "String"};
    const TypeRef boolType{"System", "Boolean"};
    // Gives a delegate class its three standard members. BeginInvoke takes the delegate's own
    // parameters followed by a callback and a state object, so {t0, t1} becomes (T0, T1,
    // AsyncCallback, Object), while EndInvoke takes the IAsyncResult that BeginInvoke returned.
    auto callbackMembers = [&](ClassBuilder builder, std::initializer_list<TypeRef> params,
                               ambrel::Invoker invoker = &ambrel::InvokeDelegateInvoker)
    {
        std::vector<TypeRef> begin(params);
        begin.push_back(asyncCallback);
        begin.push_back(object);
        builder.Parent("System", "MulticastDelegate")
            .RawMethod("Invoke", voidType, params, invoker, kVirtual)
            .RawMethodOf("BeginInvoke", asyncResult, std::move(begin), &ambrel::BeginInvokeInvoker, kVirtual)
            .RawMethod("EndInvoke", voidType, {asyncResult}, &ambrel::EndInvokeInvoker, kVirtual);
    };

    // Serialization markers the script-object serialization reads.
    DefineClass(kEngineAssembly, "VeltoEngine", "SerializeField", sizeof(Object)).Parent("System", "Attribute");
    // On a class: all its private fields are serialized.
    DefineClass(kEngineAssembly, "VeltoEngine", "SerializePrivateVariables", sizeof(Object))
        .Parent("System", "Attribute");
    DefineInterface(kEngineAssembly, "VeltoEngine", "ISerializationCallbackReceiver")
        .AbstractMethod("OnBeforeSerialize", voidType, {})
        .AbstractMethod("OnAfterDeserialize", voidType, {});
    DefineClass<StringAttribute>(kEngineAssembly, "VeltoEngine", "FormerlySerializedAsAttribute")
        .Parent("System", "Attribute")
        .Field("m_oldName", &StringAttribute::m_Value, kFieldPrivate)
        .Method<&StringAttribute::Ctor>(".ctor")
        .Method<&StringAttribute::get_Value>("get_oldName");

    DefineEnum<int32_t>(kEngineAssembly, ns, "ListenerMode");

    // Delegate types: the argument-less action and its generic forms.
    callbackMembers(DefineClass<EventAction>(kEngineAssembly, ns, "EventAction"), {}, &InvokeActionWith);
    // Every form has the size of Delegate, because the type arguments change only the signature of
    // Invoke and add no fields.
    callbackMembers(DefineGeneric(kEngineAssembly, ns, "EventAction`1", 1, sizeof(Delegate)), {t0}, &InvokeActionWith);
    callbackMembers(DefineGeneric(kEngineAssembly, ns, "EventAction`2", 2, sizeof(Delegate)), {t0, t1},
                    &InvokeActionWith);
    callbackMembers(DefineGeneric(kEngineAssembly, ns, "EventAction`3", 3, sizeof(Delegate)), {t0, t1, t2},
                    &InvokeActionWith);
    callbackMembers(DefineGeneric(kEngineAssembly, ns, "EventAction`4", 4, sizeof(Delegate)), {t0, t1, t2, t3},
                    &InvokeActionWith);

    // Calls.
    DefineClass<EventCallBase>(kEngineAssembly, ns, "EventCallBase")
        .Abstract()
        .InstanceMethod<&EventCallBaseDefaultCtor>(".ctor")
        .InstanceMethod<&EventCallBaseCtor>(".ctor")
        .Abstract<EventCallBase::InvokeMethod>()
        .AbstractMethod("Find", TypeRefOf<bool>(), {object, intPtr})
        .Method<&EventCallBase::AllowInvoke>("AllowInvoke", kMethodPrivate | kMethodStatic)
        .Method<&CheckArgumentTypeOf>("CheckArgumentType", kMethodPrivate | kMethodStatic);
    DefineClass<EventCall>(kEngineAssembly, ns, "EventCall")
        .Parent(ns, "EventCallBase")
        .Field("Delegate", &EventCall::Delegate, kFieldPrivate)
        .InstanceMethod<&EventCallCtor>(".ctor")
        .InstanceMethod<&EventCallCtorWithDelegate>(".ctor")
        .Method<&EventCall::Invoke>("Invoke", kVirtual)
        .Method<&EventCallBase::Find>("Find", kVirtual);
    // These tables are read at n - 1 and have four entries. Raising kMaxEventArguments means
    // extending each of them, as well as the event tables further down and the list of EventAction
    // forms above.
    const char* const callNames[] = {"EventCall`1", "EventCall`2", "EventCall`3", "EventCall`4"};
    const char* const actionNames[] = {"EventAction`1", "EventAction`2", "EventAction`3", "EventAction`4"};
    const std::initializer_list<TypeRef> callArguments[] = {{t0}, {t0, t1}, {t0, t1, t2}, {t0, t1, t2, t3}};
    // The delegate is placed at offset 16, directly behind the object header. EventCallBase::Find
    // reads it there through EventCall, so the offset has to agree with the C++ structs.
    for (int n = 1; n <= kMaxEventArguments; ++n)
        DefineGeneric(kEngineAssembly, ns, callNames[n - 1], n, sizeof(EventCallN))
            .Parent(ns, "EventCallBase")
            .FieldOfGenericType("Delegate", TypeRef{ns, actionNames[n - 1]}, callArguments[n - 1], 16, kFieldPrivate)
            .InstanceMethod<&EventCallNCtor>(".ctor")
            .Method<&EventCallN::Invoke>("Invoke", kVirtual)
            .Method<&EventCallBase::Find>("Find", kVirtual);
    // The stored argument's class is the instance's argument (the C++
    // object is the same for every T).
    DefineGeneric(kEngineAssembly, ns, "CachedArgumentCall`1", 1, sizeof(CachedArgumentCall))
        .Parent(ns, "EventCall`1", {t0})
        .FieldOfType("m_StoredArguments", TypeRef{"System", "Object", 1}, 24, kFieldPrivate)
        .RawMethod(".ctor", voidType, {engineObject, intPtr, t0}, &CachedCallCtor)
        .Method<&CachedArgumentCall::Invoke>("Invoke", kVirtual)
        .Method<&EventCallBase::Find>("Find", kVirtual);
    // The list fields are given by number, 16, 24 and 32, so the compiler can't check them. They
    // must follow the order and size of the C++ members, and a field put in between moves them.
    DefineClass<EventCallList>(kEngineAssembly, ns, "EventCallList")
        .FieldOfGenericType("m_PersistentCalls", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "EventCallBase"}}, 16, kNotSerialized)
        .FieldOfGenericType("m_RuntimeCalls", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "EventCallBase"}}, 24, kNotSerialized)
        .FieldOfGenericType("m_ExecutingCalls", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "EventCallBase"}}, 32, kNotSerialized)
        .Field("m_NeedsUpdate", &EventCallList::m_NeedsUpdate, kFieldPrivate)
        .Method<&EventCallList::Ctor>(".ctor")
        .Method<&EventCallList::AddPersistentCall>("AddPersistentCall")
        .Method<&EventCallList::AddListener>("AddListener")
        .Method<&EventCallList::RemoveListener>("RemoveListener")
        .Method<&EventCallList::ClearPersistentCalls>("ClearPersistentCalls")
        .Method<&EventCallList::ClearRuntimeCalls>("ClearRuntimeCalls")
        .Method<&EventCallList::Invoke>("Invoke");

    // Stored listeners: serialized fields with their former names.
    DefineClass<ListenerArguments>(kEngineAssembly, ns, "ListenerArguments")
        .Flags(kSerializableClass)
        .Implements("VeltoEngine", "ISerializationCallbackReceiver")
        .Field("m_ObjectArgument", &ListenerArguments::m_ObjectArgument, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_ObjectArgumentAssemblyTypeName", &ListenerArguments::m_ObjectArgumentAssemblyTypeName,
               kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_IntArgument", &ListenerArguments::m_IntArgument, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_FloatArgument", &ListenerArguments::m_FloatArgument, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_StringArgument", &ListenerArguments::m_StringArgument, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_BoolArgument", &ListenerArguments::m_BoolArgument, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&ListenerArguments::OnBeforeSerialize>("OnBeforeSerialize", kVirtual)
        .Method<&ListenerArguments::OnAfterDeserialize>("OnAfterDeserialize", kVirtual)
        .Method<&ListenerArguments::TidyTypeName>("TidyTypeName", kMethodPrivate);
    // Each FieldAttribute belongs to the Field just before it, so a field and its attributes must
    // be moved together.
    DefineClass<PersistentListener>(kEngineAssembly, ns, "PersistentListener")
        .Flags(kSerializableClass)
        .Field("m_Target", &PersistentListener::m_Target, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_MethodName", &PersistentListener::m_MethodName, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_Mode", &PersistentListener::m_Mode, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_Arguments", &PersistentListener::m_Arguments, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_CallState", &PersistentListener::m_CallState, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&PersistentListener::Ctor>(".ctor")
        .Method<&PersistentListener::get_target>("get_target")
        .Method<&PersistentListener::get_methodName>("get_methodName")
        .Method<&PersistentListener::get_mode>("get_mode")
        .Method<&PersistentListener::get_arguments>("get_arguments")
        .Method<&PersistentListener::IsValid>("IsValid")
        .Method<&PersistentListener::GetRuntimeCall>("GetRuntimeCall")
        .Method<&PersistentListener::CreateObjectArgumentCall>("CreateObjectArgumentCall",
                                                               kMethodPrivate | kMethodStatic);
    DefineClass<PersistentListenerGroup>(kEngineAssembly, ns, "PersistentListenerGroup")
        .Flags(kSerializableClass)
        .FieldOfGenericType("m_ListenerList", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "PersistentListener"}}, 16, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&PersistentListenerGroup::Ctor>(".ctor")
        .Method<&PersistentListenerGroup::Initialize>("Initialize");

    // Events.
    DefineClass<PersistentEventBase>(kEngineAssembly, ns, "PersistentEventBase")
        .Flags(kSerializableClass | kTypeAbstract)
        .Implements("VeltoEngine", "ISerializationCallbackReceiver")
        .Field("m_Calls", &PersistentEventBase::m_Calls, kNotSerialized)
        .Field("m_PersistentListenerGroup", &PersistentEventBase::m_PersistentListenerGroup, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Field("m_TypeName", &PersistentEventBase::m_TypeName, kSerializedPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_CallsDirty", &PersistentEventBase::m_CallsDirty, kNotSerialized)
        .Method<&PersistentEventBase::Ctor>(".ctor")
        .AbstractMethod("FindEventMethod", intPtr, {TypeRef{"System", "String"}, object})
        .AbstractMethod("MakeCall", TypeRef{ns, "EventCallBase"}, {object, intPtr})
        .Method<&PersistentEventBase::OnBeforeSerialize>("OnBeforeSerialize", kVirtual)
        .Method<&PersistentEventBase::OnAfterDeserialize>("OnAfterDeserialize", kVirtual)
        .Method<&PersistentEventBase::MarkPersistentCallsDirty>("MarkPersistentCallsDirty")
        .Method<&PersistentEventBase::RebuildPersistentCallsIfNeeded>("RebuildPersistentCallsIfNeeded")
        .Method<&PersistentEventBase::AddCall>("AddCall")
        .Method<static_cast<void (PersistentEventBase::*)(ambrel::Object*, const ambrel::Method*)>(
            &PersistentEventBase::RemoveListener)>("RemoveListener")
        .Method<&PersistentEventBase::RemoveAllListeners>("RemoveAllListeners")
        .Method<static_cast<void (PersistentEventBase::*)(ambrel::ArrayOf<ambrel::Object*>*)>(
            &PersistentEventBase::Invoke)>("Invoke", kMethodFamily)
        .Method<&PersistentEventBase::FindListenerMethod>("FindListenerMethod")
        .Method<&PersistentEventBase::FindMethod>("FindMethod")
        .Method<&FindValidMethodManaged>("FindValidMethod")
        .Method<&PersistentEventBase::ToString>("ToString", kVirtual);
    // MakeCall is registered twice: the virtual form builds a call from a target and a method, and
    // the private static one wraps an EventAction.
    DefineClass<PersistentEvent>(kEngineAssembly, ns, "PersistentEvent")
        .Flags(kSerializableClass)
        .Parent(ns, "PersistentEventBase")
        .Field("m_InvokeArray", &PersistentEvent::m_InvokeArray, kNotSerialized)
        .Method<&PersistentEvent::Ctor>(".ctor")
        .Method<&PersistentEvent::AddListener>("AddListener")
        .Method<static_cast<void (PersistentEvent::*)()>(&PersistentEvent::Invoke)>("Invoke")
        .Method<&PersistentEventBase::FindEventMethod>("FindEventMethod", kVirtual)
        .Method<static_cast<EventCallBase* (PersistentEventBase::*)(ambrel::Object*, const ambrel::Method*)>(
            &PersistentEventBase::MakeCall)>("MakeCall", kVirtual)
        .Method<static_cast<EventCallBase* (*)(EventAction*)>(&PersistentEvent::MakeCall)>(
            "MakeCall", kMethodPrivate | kMethodStatic);
    const char* const eventNames[] = {"PersistentEvent`1", "PersistentEvent`2", "PersistentEvent`3",
                                      "PersistentEvent`4"};
    const std::initializer_list<TypeRef> invokeParams[] = {{t0}, {t0, t1}, {t0, t1, t2}, {t0, t1, t2, t3}};
    // Invoke is registered as a raw method because its parameters are the class's own type
    // arguments. InvokeEventWith takes them as pointers and hands them to InvokeWith, which looks
    // up the actual classes for each object.
    for (int n = 1; n <= kMaxEventArguments; ++n)
        DefineGeneric(kEngineAssembly, ns, eventNames[n - 1], n, sizeof(PersistentEventN))
            .Flags(kSerializableClass)
            .Parent(ns, "PersistentEventBase")
            .Field("m_InvokeArray", &PersistentEventN::m_InvokeArray, kNotSerialized)
            .Field("m_InvokeDepth", &PersistentEventN::m_InvokeDepth, kNotSerialized)
            .Method<&PersistentEventN::Ctor>(".ctor")
            .Method<&PersistentEventN::AddListener>("AddListener")
            .Method<&PersistentEventN::RemoveListener>("RemoveListener")
            .RawMethod("Invoke", voidType, invokeParams[n - 1], &InvokeEventWith)
            .Method<&PersistentEventBase::FindEventMethod>("FindEventMethod", kVirtual)
            .Method<static_cast<EventCallBase* (PersistentEventBase::*)(ambrel::Object*, const ambrel::Method*)>(
                &PersistentEventBase::MakeCall)>("MakeCall", kVirtual);

    // Callback delegates, the web-camera record and the API markers. Every
    // delegate type has Invoke and the asynchronous BeginInvoke / EndInvoke.
    callbackMembers(DefineClass<Delegate>(kEngineAssembly, "VeltoEngine", "AdsCallback"), {});
    // No invoker is passed for these callback types, so they use the default
    // InvokeDelegateInvoker; only the EventAction family goes through InvokeActionWith.
    callbackMembers(DefineGeneric(kEngineAssembly, "VeltoEngine", "AdsCallback`2", 2, sizeof(Delegate)), {t0, t1});
    callbackMembers(DefineClass<Delegate>(kEngineAssembly, "VeltoEngine", "StringFlagCallback"),
                    {stringType, boolType});
    callbackMembers(DefineClass<Delegate>(kEngineAssembly, "VeltoEngine", "WillRenderCanvasesHandler"), {});
    DefineValueType<WebCamDevice>(kEngineAssembly, "VeltoEngine", "WebCamDevice")
        .Field("m_Name", &WebCamDevice::m_Name, kFieldPrivate)
        .Field("m_Flags", &WebCamDevice::m_Flags, kFieldPrivate)
        .InstanceMethod<&WebCamDeviceName>("get_name")
        .InstanceMethod<&WebCamDeviceFrontFacing>("get_isFrontFacing");
    DefineClass<DefaultValueAttribute>(kEngineAssembly, "VeltoEngine.Internal", "DefaultValueAttribute")
        .Parent("System", "Attribute")
        .Field("DefaultValue", &DefaultValueAttribute::DefaultValue, kFieldPrivate)
        .Method<&DefaultValueAttribute::Ctor>(".ctor")
        .Method<&DefaultValueAttribute::get_Value>("get_Value")
        .Method<&DefaultValueAttribute::Equals>("Equals", kVirtual)
        .Method<&DefaultValueAttribute::GetHashCode>("GetHashCode", kVirtual);
    DefineClass(kEngineAssembly, "VeltoEngine.Internal", "DefaultsOverloadMarker", sizeof(Object))
        .Parent("System", "Attribute");
    // The managed parent is Attribute, although the C++ struct derives from StringAttribute. The
    // C++ base only supplies the m_Value field and the constructor that takes a string.
    DefineClass<TypeRuleAttribute>(kEngineAssembly, "VeltoEngine", "TypeRuleAttribute")
        .Parent("System", "Attribute")
        .Field("m_Value", &TypeRuleAttribute::m_Value, kFieldPrivate)
        .Method<&TypeRuleAttribute::Ctor>(".ctor")
        .Method<&TypeRuleAttribute::CtorFromNumber>(".ctor");
    DefineClass<ObjectStack>(kEngineAssembly, "VeltoEngine", "ObjectStack")
        .Parent("System.Collections", "Stack")
        .Method<&ObjectStack::Ctor>(".ctor");
}
