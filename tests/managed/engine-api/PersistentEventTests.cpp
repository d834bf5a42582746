// Persistent events: stored listeners resolved by reflection, runtime
// listeners, the call layer's checks, and the type-name lookup they use.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "managed/engine-api/Events.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace eventtest
{
using ambrel::Object;
using ambrel::String;
using VeltoEngine::EngineObject;
using namespace VeltoEngine::Events;

std::vector<std::string> gCalls;

struct EventTargetBase : EngineObject
{
    void OnBasePrivate() { gCalls.push_back("base"); }
};

struct EventTarget : EventTargetBase
{
    static PersistentEventN* s_Reentered;

    void OnNone() { gCalls.push_back("none"); }
    void OnInt(int32_t v) { gCalls.push_back("int " + std::to_string(v)); }
    void OnFloat(float v) { gCalls.push_back("float " + std::to_string(v)); }
    void OnString(String* s) { gCalls.push_back("string " + apitest::Text(s)); }
    void OnBool(bool b) { gCalls.push_back(b ? "bool true" : "bool false"); }
    void OnObject(EngineObject* o)
    {
        gCalls.push_back(o ? "object " + std::to_string(o->m_InstanceID) : "object null");
    }
    void OnStringOnly(String*) { gCalls.push_back("string-only"); }
    int32_t OnResult() { return 1; }
    void OnThrow() { VeltoEngine::RaiseArgument("listener failed"); }
    // Invokes its own event once more from inside a listener.
    void OnFloatReenter(float v)
    {
        gCalls.push_back("reenter " + std::to_string(v));
        if (PersistentEventN* e = s_Reentered)
        {
            s_Reentered = nullptr;
            Invoke(e, 9.0f);
        }
    }
};
PersistentEventN* EventTarget::s_Reentered = nullptr;

struct OtherTarget : EngineObject
{
};

// A named event class, as components declare theirs.
struct FloatEvent : PersistentEventN
{
};
} // namespace eventtest

AMBREL_MANAGED_NAME(eventtest::EventTargetBase, "Tests", "EventTargetBase")
AMBREL_MANAGED_NAME(eventtest::EventTarget, "Tests", "EventTarget")
AMBREL_MANAGED_NAME(eventtest::OtherTarget, "Tests", "OtherTarget")
AMBREL_MANAGED_NAME(eventtest::FloatEvent, "Tests", "FloatEvent")

AMBREL_REGISTER(PersistentEventTestClasses)
{
    using namespace ambrel;
    using eventtest::EventTarget;
    const char* dll = "EventTests.dll";
    DefineClass<eventtest::EventTargetBase>(dll, "Tests", "EventTargetBase")
        .Parent("VeltoEngine", "Object")
        .Method<&eventtest::EventTargetBase::OnBasePrivate>("OnBasePrivate", kMethodPrivate);
    DefineClass<EventTarget>(dll, "Tests", "EventTarget")
        .Parent("Tests", "EventTargetBase")
        .Method<&EventTarget::OnNone>("OnNone")
        .Method<&EventTarget::OnInt>("OnInt")
        .Method<&EventTarget::OnFloat>("OnFloat", kMethodPrivate)
        .Method<&EventTarget::OnString>("OnString")
        .Method<&EventTarget::OnBool>("OnBool")
        .Method<&EventTarget::OnObject>("OnObject")
        .Method<&EventTarget::OnStringOnly>("OnStringOnly")
        .Method<&EventTarget::OnResult>("OnResult")
        .Method<&EventTarget::OnThrow>("OnThrow")
        .Method<&EventTarget::OnFloatReenter>("OnFloatReenter");
    DefineClass<eventtest::OtherTarget>(dll, "Tests", "OtherTarget").Parent("VeltoEngine", "Object");
    DefineClass<eventtest::FloatEvent>(dll, "Tests", "FloatEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Single"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
}

// The event bindings' registration of former field names.
void RegisterPersistentEventSerialization();

namespace
{
using namespace eventtest;
using ambrel::Class;

int gFakeNative = 0;

class PersistentEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        gCalls.clear();
    }

    template <typename T> static T* Live(int32_t instanceID)
    {
        auto* o = static_cast<T*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<T>()));
        o->m_InstanceID = instanceID;
        o->m_CachedPtr = &gFakeNative;
        return o;
    }

    struct Listener
    {
        ListenerMode mode;
        const char* method;
        EngineObject* target = nullptr; // the fixture's target when null
        int32_t callState = kCallStateNew;
        int32_t i = 0;
        float f = 0.0f;
        const char* s = nullptr;
        bool b = false;
        EngineObject* object = nullptr;
        const char* typeName = nullptr;
    };

    void AddListeners(PersistentEventBase* event, const std::vector<Listener>& listeners)
    {
        for (const Listener& l : listeners)
        {
            auto* p =
                static_cast<PersistentListener*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<PersistentListener>()));
            p->Ctor();
            p->m_Target = l.target ? l.target : target;
            p->m_MethodName = l.method ? ambrel::NewString(l.method) : nullptr;
            p->m_Mode = l.mode;
            p->m_CallState = l.callState;
            p->m_Arguments->m_IntArgument = l.i;
            p->m_Arguments->m_FloatArgument = l.f;
            p->m_Arguments->m_StringArgument = l.s ? ambrel::NewString(l.s) : nullptr;
            p->m_Arguments->m_BoolArgument = l.b;
            p->m_Arguments->m_ObjectArgument = l.object;
            p->m_Arguments->m_ObjectArgumentAssemblyTypeName = l.typeName ? ambrel::NewString(l.typeName) : nullptr;
            ambrel::ListAdd(event->m_PersistentListenerGroup->m_ListenerList, p);
        }
    }

    static const ambrel::Method* MethodOf(const char* name)
    {
        return ambrel::GetMethod(VeltoEngine::ManagedClassOf<EventTarget>(), name, 52, {FloatClass()});
    }
    static Class* FloatClass() { return ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"); }

    EventTarget* target = Live<EventTarget>(100);
};

TEST_F(PersistentEvents, StoredListenersResolveByModeAndRunInStoredOrder)
{
    EventTarget* dead = Live<EventTarget>(300);
    dead->m_CachedPtr = nullptr;
    EventTarget* argument = Live<EventTarget>(200);
    PersistentEvent* event = NewPersistentEvent();
    event->Invoke(); // nothing stored: builds nothing, calls nothing
    EXPECT_TRUE(gCalls.empty());

    AddListeners(event,
                 {
                     {ListenerMode::NoArgument, "OnNone"},
                     {ListenerMode::IntArgument, "OnInt", nullptr, kCallStateNew, 7},
                     {ListenerMode::IntArgument, "OnStringOnly"}, // no int overload: skipped
                     {ListenerMode::FloatArgument, "OnFloat", nullptr, kCallStateNew, 0, 2.5f},
                     {ListenerMode::StringArgument, "OnString", nullptr, kCallStateNew, 0, 0, "a"},
                     {ListenerMode::StringArgument, "OnString", nullptr, kCallStateNew, 0, 0, "b"},
                     {ListenerMode::BoolArgument, "OnBool", nullptr, kCallStateNew, 0, 0, nullptr, true},
                     {ListenerMode::ObjectArgument, "OnObject", nullptr, kCallStateNew, 0, 0, nullptr, false, argument,
                      "Tests.EventTarget, EventTests, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"},
                     // A stored object the parameter type does not take goes in as null.
                     {ListenerMode::ObjectArgument, "OnObject", nullptr, kCallStateNew, 0, 0, nullptr, false, argument,
                      "Tests.OtherTarget, EventTests"},
                     // Unresolvable type name: the engine object type.
                     {ListenerMode::ObjectArgument, "OnObject", nullptr, kCallStateNew, 0, 0, nullptr, false, argument,
                      "No.Such.Type"},
                     {ListenerMode::NoArgument, "OnNone", nullptr, kCallStateOff},
                     {ListenerMode::NoArgument, ""},
                     {ListenerMode::NoArgument, "OnNone", dead},
                     {ListenerMode::NoArgument, "Missing"},
                     {ListenerMode::NoArgument, "OnBasePrivate"}, // non-public on a base class
                     {ListenerMode::EventArguments, "OnNone"},
                     {static_cast<ListenerMode>(9), "OnNone"},
                 });
    event->Invoke();
    EXPECT_TRUE(gCalls.empty()) << "the calls were built at the first invoke";
    event->OnAfterDeserialize(); // as after loading
    event->Invoke();
    const std::vector<std::string> expected = {"none",      "int 7",      "float 2.500000", "string a",   "string b",
                                               "bool true", "object 200", "object null",    "object 200", "base",
                                               "none"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_FALSE(event->m_CallsDirty);

    // Built once: a second invoke reuses the calls; a target destroyed since is skipped.
    gCalls.clear();
    target->m_CachedPtr = nullptr;
    event->Invoke();
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PersistentEvents, OneArgumentEventPassesItsArgumentOrTheStoredOne)
{
    PersistentEventN* event = NewPersistentEvent({FloatClass()});
    AddListeners(event, {{ListenerMode::EventArguments, "OnFloat"},
                         {ListenerMode::FloatArgument, "OnFloat", nullptr, kCallStateNew, 0, 1.5f},
                         {ListenerMode::EventArguments, "OnInt"}}); // the event's float finds no OnInt(float)
    ambrel::Delegate* runtime = NewEventAction(EventActionClass({FloatClass()}), target, MethodOf("OnFloat"));
    event->AddListener(runtime);
    Invoke(event, 5.0f);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"float 5.000000", "float 1.500000", "float 5.000000"}));
    EXPECT_NE(event->ToString(), nullptr);
    EXPECT_NE(apitest::Text(event->m_TypeName).find("PersistentEvent`1"), std::string::npos);
}

TEST_F(PersistentEvents, NamedEventsAndCachedCallsDeriveFromTheirGenericBases)
{
    ambrel::Image* engine = ambrel::FindImage("VeltoEngine.dll");
    Class* int32 = ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
    Class* cachedOfInt = ambrel::GetGenericInstance(
        ambrel::FindClass(engine, "VeltoEngine.Events", "CachedArgumentCall`1"), {int32});
    Class* callOfInt =
        ambrel::GetGenericInstance(ambrel::FindClass(engine, "VeltoEngine.Events", "EventCall`1"), {int32});
    ASSERT_NE(cachedOfInt, nullptr);
    EXPECT_EQ(cachedOfInt->parent, callOfInt);
    EXPECT_EQ(ambrel::GetTypeFullName(callOfInt->fields[0]->type), "VeltoEngine.Events.EventAction`1<System.Int32>");
    EXPECT_EQ(cachedOfInt->fields.size(), 1u) << "the delegate field is inherited";

    // A named event class: constructed, stored listeners and runtime ones run
    // with the event's argument or the stored one.
    Class* named = VeltoEngine::ManagedClassOf<FloatEvent>();
    EXPECT_EQ(named->parent, PersistentEventClass({FloatClass()}));
    auto* event = static_cast<PersistentEventN*>(ambrel::NewObject(named));
    ambrel::Object* exception = nullptr;
    ambrel::RunDefaultConstructor(event, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(event->m_InvokeArray, nullptr);
    EXPECT_EQ(event->m_InvokeArray->length, 1u);
    AddListeners(event, {{ListenerMode::EventArguments, "OnFloat"},
                         {ListenerMode::IntArgument, "OnInt", nullptr, kCallStateNew, 4}});
    event->AddListener(NewEventAction(EventActionClass({FloatClass()}), target, MethodOf("OnFloat")));
    const ambrel::Method* invoke =
        ambrel::GetMethod(named, "Invoke", ambrel::kBindingInstance | ambrel::kBindingPublic, {FloatClass()});
    ASSERT_NE(invoke, nullptr);
    float value = 5.0f;
    void* args[] = {&value};
    ambrel::Invoke(invoke, event, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"float 5.000000", "int 4", "float 5.000000"}));
    EXPECT_NE(apitest::Text(event->m_TypeName).find("Tests.FloatEvent"), std::string::npos);
}

// Scene data of a named event class under the group's former name is read
// into the group, as for the generic event classes.
TEST(PersistentEventData, NamedEventClassesReadTheFormerGroupName)
{
    apitest::StartEngineApi();
    RegisterPersistentEventSerialization();
    for (const char* type : {"PersistentEvent`1", "FloatEvent"})
    {
        const std::set<std::string>* former =
            FindRenamedFields(GetRenamedFieldRegistry(), type, "m_PersistentListenerGroup");
        ASSERT_NE(former, nullptr) << type;
        EXPECT_EQ(former->count("m_PersistentListeners"), 1u) << type;
    }
}

TEST_F(PersistentEvents, NestedInvokeKeepsTheOuterArguments)
{
    PersistentEventN* event = NewPersistentEvent({FloatClass()});
    AddListeners(event, {{ListenerMode::EventArguments, "OnFloatReenter"}, {ListenerMode::EventArguments, "OnFloat"}});
    EventTarget::s_Reentered = event;
    Invoke(event, 5.0f);
    // The inner invocation runs both listeners with 9; the outer one goes on with 5.
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"reenter 5.000000", "reenter 9.000000", "float 9.000000", "float 5.000000"}));
}

TEST_F(PersistentEvents, RuntimeListenersAddRemoveAndClear)
{
    PersistentEventN* event = NewPersistentEvent({FloatClass()});
    AddListeners(event, {{ListenerMode::EventArguments, "OnFloat"}});
    ambrel::Delegate* d = NewEventAction(EventActionClass({FloatClass()}), target, MethodOf("OnFloat"));
    event->AddListener(d);
    event->AddListener(d); // twice: runs twice
    Invoke(event, 1.0f);
    EXPECT_EQ(gCalls.size(), 3u);

    // Removal takes both runtime calls, never the persistent one of the same method.
    gCalls.clear();
    event->RemoveListener(d);
    Invoke(event, 1.0f);
    EXPECT_EQ(gCalls.size(), 1u);

    // A different delegate object for the same target and method matches.
    event->AddListener(d);
    gCalls.clear();
    event->RemoveListener(NewEventAction(EventActionClass({FloatClass()}), target, MethodOf("OnFloat")));
    Invoke(event, 1.0f);
    EXPECT_EQ(gCalls.size(), 1u);

    event->AddListener(d);
    event->RemoveAllListeners();
    gCalls.clear();
    Invoke(event, 1.0f);
    EXPECT_EQ(gCalls.size(), 1u) << "the persistent call stays";
}

TEST_F(PersistentEvents, ListenerAddedDuringInvokeRunsFromTheNextInvoke)
{
    PersistentEvent* event = NewPersistentEvent();
    static PersistentEvent* s_Event;
    static EventTarget* s_Target;
    s_Event = event;
    s_Target = target;
    struct Adder
    {
        static void Add()
        {
            const ambrel::Method* none =
                ambrel::GetMethod(VeltoEngine::ManagedClassOf<EventTarget>(), "OnNone", 52, {});
            s_Event->AddListener(static_cast<EventAction*>(NewEventAction(EventActionClass({}), s_Target, none)));
        }
    };
    // A runtime call through a static method (a null delegate target always runs).
    ambrel::Method adder{};
    adder.name = "Add";
    adder.klass = VeltoEngine::ManagedClassOf<EventTarget>();
    adder.flags = ambrel::kMethodPublic | ambrel::kMethodStatic;
    adder.returnType = &ambrel::FindClass(ambrel::GetCorlib(), "System", "Void")->byValue;
    adder.invoker = [](const ambrel::Method*, void*, void**) -> ambrel::Object*
    {
        Adder::Add();
        return nullptr;
    };
    event->AddListener(static_cast<EventAction*>(ambrel::NewDelegate(EventActionClass({}), nullptr, &adder)));
    event->Invoke();
    EXPECT_TRUE(gCalls.empty());
    event->Invoke();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"none"}));
}

TEST_F(PersistentEvents, LoadingNewListenersRebuildsBeforeRuntimeOnes)
{
    PersistentEvent* event = NewPersistentEvent();
    AddListeners(event, {{ListenerMode::NoArgument, "OnNone"}});
    const ambrel::Method* none = ambrel::GetMethod(VeltoEngine::ManagedClassOf<EventTarget>(), "OnNone", 52, {});
    event->AddListener(static_cast<EventAction*>(NewEventAction(EventActionClass({}), target, none)));
    event->Invoke();
    EXPECT_EQ(gCalls.size(), 2u);

    ambrel::ListClear(event->m_PersistentListenerGroup->m_ListenerList);
    AddListeners(event, {{ListenerMode::IntArgument, "OnInt", nullptr, kCallStateNew, 3}});
    event->OnAfterDeserialize();
    gCalls.clear();
    event->Invoke();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"int 3", "none"}));
}

TEST_F(PersistentEvents, FailuresLeaveInvokeAndStopTheCallsAfterThem)
{
    struct Case
    {
        const char* what;
        std::vector<Listener> listeners;
        std::string exception;
        std::vector<std::string> calls;
        bool stillDirty;
    };
    const std::vector<Case> cases = {
        {"method with a result",
         {{ListenerMode::NoArgument, "OnNone"}, {ListenerMode::NoArgument, "OnResult"}},
         "ArgumentException",
         {},
         true},
        {"listener throws",
         {{ListenerMode::NoArgument, "OnThrow"}, {ListenerMode::NoArgument, "OnNone"}},
         "ArgumentException",
         {},
         false},
        {"all fine", {{ListenerMode::NoArgument, "OnNone"}}, "", {"none"}, false},
    };
    for (const Case& c : cases)
    {
        gCalls.clear();
        PersistentEvent* event = NewPersistentEvent();
        AddListeners(event, c.listeners);
        EXPECT_EQ(apitest::ManagedExceptionOf([&] { event->Invoke(); }), c.exception) << c.what;
        EXPECT_EQ(gCalls, c.calls) << c.what;
        EXPECT_EQ(event->m_CallsDirty, c.stillDirty) << c.what;
    }

    // A null runtime delegate stops the invocation there.
    gCalls.clear();
    PersistentEvent* event = NewPersistentEvent();
    event->AddListener(nullptr);
    AddListeners(event, {{ListenerMode::NoArgument, "OnNone"}});
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { event->Invoke(); }), "NullReferenceException");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"none"})) << "persistent calls run first";
}

TEST_F(PersistentEvents, CallsCheckTheirArguments)
{
    Class* single = FloatClass();
    Class* callClass = ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::FindImage("VeltoEngine.dll"), "VeltoEngine.Events", "EventCall`1"), {single});
    auto* call = static_cast<EventCallN*>(ambrel::NewObject(callClass));
    call->Ctor(target, MethodOf("OnFloat"));
    Class* object = ambrel::FindClass(ambrel::GetCorlib(), "System", "Object");
    auto array = [&](std::initializer_list<ambrel::Object*> items)
    {
        auto* a = static_cast<ambrel::ArrayOf<ambrel::Object*>*>(ambrel::NewArray(object, items.size()));
        size_t i = 0;
        for (ambrel::Object* o : items)
            (*a)[i++] = o;
        return a;
    };
    const float two = 2.0f;
    const int32_t three = 3;
    ambrel::Object* boxedFloat = ambrel::Box(single, &two);
    ambrel::Object* boxedInt = ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &three);
    struct Case
    {
        ambrel::ArrayOf<ambrel::Object*>* args;
        const char* exception;
    };
    for (const Case& c :
         {Case{array({}), "ArgumentException"}, Case{array({boxedFloat, boxedFloat}), "ArgumentException"},
          Case{array({boxedInt}), "ArgumentException"}, Case{array({nullptr}), "NullReferenceException"},
          Case{array({boxedFloat}), ""}})
        EXPECT_EQ(apitest::ManagedExceptionOf([&] { call->Invoke(c.args); }), c.exception);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"float 2.000000"}));

    // Find compares the delegate's target by reference.
    EXPECT_TRUE(call->Find(target, MethodOf("OnFloat")));
    EventTarget* sameObjectOtherWrapper = Live<EventTarget>(100);
    EXPECT_FALSE(call->Find(sameObjectOtherWrapper, MethodOf("OnFloat")));

    // Null target or method: ArgumentNullException.
    auto* empty = static_cast<EventCallN*>(ambrel::NewObject(callClass));
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { empty->Ctor(nullptr, MethodOf("OnFloat")); }), "ArgumentNullException");
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { empty->Ctor(target, nullptr); }), "ArgumentNullException");
}

TEST(TypeNameLookup, FindsTypesByFullOrAssemblyQualifiedName)
{
    apitest::StartEngineApi();
    ambrel::Image* engine = ambrel::FindImage("VeltoEngine.dll");
    Class* engineObject = ambrel::FindClass(engine, "VeltoEngine", "Object");
    Class* target = ambrel::FindClass(ambrel::FindImage("EventTests.dll"), "Tests", "EventTarget");
    struct Case
    {
        const char* name;
        Class* expected;
    };
    for (const Case& c : {
             Case{"VeltoEngine.Object", engineObject},
             Case{"VeltoEngine.Object, VeltoEngine", engineObject},
             Case{" VeltoEngine.Object , VeltoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                  engineObject},
             Case{"System.String", ambrel::FindClass(ambrel::GetCorlib(), "System", "String")},
             Case{"Tests.EventTarget", nullptr}, // not in the calling assembly nor the class library
             Case{"Tests.EventTarget, EventTests", target},
             Case{"Tests.EventTarget, NoSuchAssembly", nullptr},
             Case{"VeltoEngine.RectTransform+Edge", ambrel::FindClass(engine, "VeltoEngine", "Edge")},
             Case{"VeltoEngine.Edge", nullptr}, // nested: only by its outer name
             Case{"", nullptr},
             Case{",", nullptr},
             Case{"List`1[[System.Int32]]", nullptr},
         })
        EXPECT_EQ(ambrel::GetTypeByName(c.name, engine), c.expected) << c.name;
    EXPECT_EQ(ambrel::GetAssemblyQualifiedName(engineObject),
              "VeltoEngine.Object, VeltoEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(ambrel::GetTypeByName(ambrel::GetAssemblyQualifiedName(target).c_str(), nullptr), target);
}

TEST(TypeNameLookup, TidyTypeNameDropsVersionCultureAndKey)
{
    apitest::StartEngineApi();
    auto* a = static_cast<ListenerArguments*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<ListenerArguments>()));
    a->m_ObjectArgumentAssemblyTypeName =
        ambrel::NewString("Tests.EventTarget, EventTests, Version=1.0.0.0, Culture=neutral, PublicKeyToken=abc123");
    a->OnBeforeSerialize();
    EXPECT_EQ(apitest::Text(a->m_ObjectArgumentAssemblyTypeName), "Tests.EventTarget, EventTests");
    a->m_ObjectArgumentAssemblyTypeName = nullptr;
    a->OnAfterDeserialize();
    EXPECT_EQ(a->m_ObjectArgumentAssemblyTypeName, nullptr);
}

TEST(ApiMarkers, WebCamFrontFacingIsBitOne)
{
    for (const auto& [flags, front] :
         {std::pair{3, true}, std::pair{2, false}, std::pair{1, true}, std::pair{0, false}})
    {
        WebCamDevice device{nullptr, flags};
        EXPECT_EQ(device.get_isFrontFacing(), front) << flags;
    }
}

// Two callers of one internal-call name share its slot: one lookup in all.
int32_t SlotProbe()
{
    return 42;
}
std::atomic<int> gLookups{0};
void* CountingResolver(const char* name)
{
    gLookups.fetch_add(1);
    return LookupInternalCallTarget(name);
}

TEST(InternalCallSlots, OneLookupPerName)
{
    apitest::StartEngineApi();
    RegisterInternalCall("Tests.SlotProbe::Probe", &SlotProbe);
    ambrel::SetInternalCallResolver(&CountingResolver);
    auto first = [] { return AMBREL_ICALL("Tests.SlotProbe::Probe()", int32_t(*)())(); };
    auto second = [] { return AMBREL_ICALL("Tests.SlotProbe::Probe()", int32_t(*)())(); };
    EXPECT_EQ(first(), 42);
    EXPECT_EQ(second(), 42);
    EXPECT_EQ(first(), 42);
    ambrel::SetInternalCallResolver(&LookupInternalCallTarget);
    EXPECT_EQ(gLookups.load(), 1);
}
} // namespace
