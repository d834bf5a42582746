// A scene built by the data builder holds a script component whose events
// carry stored listeners of every listener mode, one event written by an
// older build under the former field names; after the player loads the
// scene, invoking the events calls the receiver's methods with the stored
// arguments, in stored order.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Events.h"
#include "tools/databuild/DataBuilder.h"
#include "tests/tools/databuild/SampleSceneStart.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace eventscene
{
using ambrel::List;
using ambrel::String;
using VeltoEngine::EngineObject;
using namespace VeltoEngine::Events;

// The log the tests compare, one entry for each call in the order made. It is global because the
// events reach the receiver's methods through the managed runtime, which gives them no other way
// to report.
std::vector<std::string> gCalls;

// The target of the stored listeners. Each method takes a different argument kind and logs its
// name with the value, so one string shows both which method ran and what it was given.
struct Receiver : VeltoEngine::MonoBehaviour
{
    void OnEvent() { gCalls.push_back("event"); }
    void OnNone() { gCalls.push_back("none"); }
    void OnInt(int32_t v) { gCalls.push_back("int " + std::to_string(v)); }
    // std::to_string prints six decimals, so a stored 0.25 is logged as "float 0.250000".
    void OnFloat(float v) { gCalls.push_back("float " + std::to_string(v)); }
    void OnString(String* s) { gCalls.push_back("string " + (s ? ambrel::StringToUTF8(s) : std::string("null"))); }
    void OnBool(bool b) { gCalls.push_back(b ? "bool true" : "bool false"); }
    void OnObject(EngineObject* o)
    {
        gCalls.push_back(o == nullptr ? "object null" : "object " + ambrel::StringToUTF8(o->get_name()));
    }
};

// The current script: both events of the current classes.
struct EventSource : VeltoEngine::MonoBehaviour
{
    PersistentEvent* onFire;
    PersistentEvent* onReady;
    void Ctor()
    {
        // Registered as ".ctor" below, so an instance built through its constructor starts with
        // two empty events instead of null ones.
        onFire = NewPersistentEvent();
        onReady = NewPersistentEvent();
    }
};

// The classes of an older build, with the event fields' former names.
struct OldArguments : ambrel::Object
{
    // These names are what the stored data is known by, so they must stay as they are. Most differ
    // from the current ones, such as intArgument or floatArgument against m_FloatArgument, while
    // m_BoolArgument is spelled the same in both.
    EngineObject* objectArgument;
    String* objectArgumentAssemblyTypeName;
    int32_t intArgument;
    float floatArgument;
    String* stringArgument;
    bool m_BoolArgument;
};
// Stands against the current PersistentListener: instance for m_Target, methodName for
// m_MethodName, mode for m_Mode and arguments for m_Arguments. The mode uses the current enum, so
// its stored numbers mean the same in both.
struct OldListener : ambrel::Object
{
    EngineObject* instance;
    String* methodName;
    ListenerMode mode;
    OldArguments* arguments;
    int32_t m_Enabled;
};
// The C++ field is a bare List with no element type; the registration below supplies it.
struct OldGroup : ambrel::Object
{
    List* m_Listeners;
};
struct OldEvent : ambrel::Object
{
    OldGroup* m_PersistentListeners;
    String* m_TypeName;
};
// Its field names equal those of EventSource, which lets data written from this layout load into
// that class. Just onFire has the old event type; onReady already has the current one, so a single
// component covers both forms.
struct EventSourceV1 : VeltoEngine::MonoBehaviour
{
    OldEvent* onFire;
    PersistentEvent* onReady;
};
} // namespace eventscene

// The same namespace and name pairs appear in the DefineClass calls below, so a renamed class has
// to change in both places.
AMBREL_MANAGED_NAME(eventscene::Receiver, "Tests", "EventReceiver")
AMBREL_MANAGED_NAME(eventscene::EventSource, "Tests", "EventSource")
AMBREL_MANAGED_NAME(eventscene::OldArguments, "Legacy", "ListenerArguments")
AMBREL_MANAGED_NAME(eventscene::OldListener, "Legacy", "PersistentListener")
AMBREL_MANAGED_NAME(eventscene::OldGroup, "Legacy", "PersistentListenerGroup")
AMBREL_MANAGED_NAME(eventscene::OldEvent, "Legacy", "PersistentEvent")
AMBREL_MANAGED_NAME(eventscene::EventSourceV1, "Tests", "EventSourceV1")

AMBREL_REGISTER(PersistentEventSceneScripts)
{
    using namespace ambrel;
    using namespace eventscene;
    // Must stay equal to kAssembly further down, which is the name the class lookup and the build
    // options use.
    const char* dll = "Assembly - EventScene.dll";
    // For the four Legacy classes, which are plain objects held in a component's fields and not
    // components themselves.
    const uint32_t kSerializableClass = kTypePublic | kTypeSerializable;
    // OnNone is registered as private on purpose for the test: a stored listener is still expected
    // to find and call it.
    DefineClass<Receiver>(dll, "Tests", "EventReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Receiver::OnEvent>("OnEvent")
        .Method<&Receiver::OnNone>("OnNone", kMethodPrivate)
        .Method<&Receiver::OnInt>("OnInt")
        .Method<&Receiver::OnFloat>("OnFloat")
        .Method<&Receiver::OnString>("OnString")
        .Method<&Receiver::OnBool>("OnBool")
        .Method<&Receiver::OnObject>("OnObject");
    DefineClass<EventSource>(dll, "Tests", "EventSource")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("onFire", &EventSource::onFire)
        .Field("onReady", &EventSource::onReady)
        .Method<&EventSource::Ctor>(".ctor");
    DefineClass<OldArguments>(dll, "Legacy", "ListenerArguments")
        .Flags(kSerializableClass)
        .Field("objectArgument", &OldArguments::objectArgument)
        .Field("objectArgumentAssemblyTypeName", &OldArguments::objectArgumentAssemblyTypeName)
        .Field("intArgument", &OldArguments::intArgument)
        .Field("floatArgument", &OldArguments::floatArgument)
        .Field("stringArgument", &OldArguments::stringArgument)
        .Field("m_BoolArgument", &OldArguments::m_BoolArgument);
    DefineClass<OldListener>(dll, "Legacy", "PersistentListener")
        .Flags(kSerializableClass)
        .Field("instance", &OldListener::instance)
        .Field("methodName", &OldListener::methodName)
        .Field("mode", &OldListener::mode)
        .Field("arguments", &OldListener::arguments)
        .Field("m_Enabled", &OldListener::m_Enabled);
    // The list's element class is named in full here, with the Legacy namespace, so that the
    // elements are stored with the old listener's fields.
    DefineClass<OldGroup>(dll, "Legacy", "PersistentListenerGroup")
        .Flags(kSerializableClass)
        .FieldOfGenericType("m_Listeners", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"Legacy", "PersistentListener"}}, 16);
    DefineClass<OldEvent>(dll, "Legacy", "PersistentEvent")
        .Flags(kSerializableClass)
        .Field("m_PersistentListeners", &OldEvent::m_PersistentListeners)
        .Field("m_TypeName", &OldEvent::m_TypeName);
    // No constructor is registered, so both events have to be assigned by hand, as FillEvents
    // does.
    DefineClass<EventSourceV1>(dll, "Tests", "EventSourceV1")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("onFire", &EventSourceV1::onFire)
        .Field("onReady", &EventSourceV1::onReady);
}

namespace
{
using namespace eventscene;
const char* const kAssembly = "Assembly - EventScene.dll";

// Allocates by the managed class bound to T and runs no Ctor() itself. Listener() calls it
// afterwards, and the old classes have none, so their fields are filled one by one.
template <class T> T* NewManaged()
{
    return static_cast<T*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<T>()));
}

ambrel::Class* TestClass(const char* nameSpace, const char* name)
{
    return ambrel::FindClass(ambrel::FindImage(kAssembly), nameSpace, name);
}

// Returns the first script component whose game object has the given name, or null. Components
// without a game object are skipped before the name is read. It relies on the names being unique
// in the scene, as the three in the build options are.
MonoBehaviour* FindLoadedComponent(const char* gameObject)
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassMonoBehaviour, found, true);
    for (Object* o : found)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(o);
        if (behaviour->GetGameObjectPtr() && std::string(behaviour->GetGameObjectPtr()->GetName()) == gameObject)
            return behaviour;
    }
    return nullptr;
}

// A stored listener of the current classes.
PersistentListener* Listener(EngineObject* target, const char* method, ListenerMode mode)
{
    // Ctor() has to run before the fields are set and before FillEvents writes arguments, because
    // m_Arguments is not assigned here and is written through straight away.
    auto* p = NewManaged<PersistentListener>();
    p->Ctor();
    p->m_Target = target;
    p->m_MethodName = ambrel::NewString(method);
    p->m_Mode = mode;
    return p;
}

// The same in the older build's classes.
OldListener* OldStoredListener(EngineObject* target, const char* method, ListenerMode mode)
{
    // With no Ctor() to call, the arguments object and the call state are set here. A caller that
    // wants a disabled listener overwrites m_Enabled afterwards.
    auto* p = NewManaged<OldListener>();
    p->instance = target;
    p->methodName = ambrel::NewString(method);
    p->mode = mode;
    p->arguments = NewManaged<OldArguments>();
    p->m_Enabled = kCallStateNew;
    return p;
}

// Called for the "Events" component while the scene is built. It swaps in an EventSourceV1
// instance and fills onFire with old listeners and onReady with current ones; find gives the other
// script components by name, whose instances become targets and arguments.
void FillEvents(MonoBehaviour& component, const databuild::ScriptComponentLookup& find)
{
    auto* receiver = reinterpret_cast<EngineObject*>(find("Receiver")->GetInstance());
    auto* marker = reinterpret_cast<EngineObject*>(find("Marker")->GetInstance());
    // Written by the older build: the script names the current class, the
    // fields are those of the old one.
    component.RebuildScriptInstance(reinterpret_cast<ScriptingClassPtr>(TestClass("Tests", "EventSourceV1")), nullptr);
    // Read after the rebuild and not before, since the cast holds only once the component's
    // instance has the EventSourceV1 layout.
    auto& v1 = *reinterpret_cast<EventSourceV1*>(component.GetInstance());
    // Event, group and list are made from the outside in, since nothing creates the inner objects
    // of the old classes.
    v1.onFire = NewManaged<OldEvent>();
    v1.onFire->m_PersistentListeners = NewManaged<OldGroup>();
    v1.onFire->m_PersistentListeners->m_Listeners = ambrel::NewList(VeltoEngine::ManagedClassOf<OldListener>());
    List* old = v1.onFire->m_PersistentListeners->m_Listeners;
    OldListener* intListener = OldStoredListener(receiver, "OnInt", ListenerMode::IntArgument);
    intListener->arguments->intArgument = 17;
    OldListener* stringListener = OldStoredListener(receiver, "OnString", ListenerMode::StringArgument);
    stringListener->arguments->stringArgument = ambrel::NewString("from an older build");
    OldListener* objectListener = OldStoredListener(receiver, "OnObject", ListenerMode::ObjectArgument);
    objectListener->arguments->objectArgument = marker;
    // An assembly-qualified type name. The marker's class derives from MonoBehaviour, so the
    // object fits the named type and the call receives it, logged as "object Marker".
    objectListener->arguments->objectArgumentAssemblyTypeName =
        ambrel::NewString("VeltoEngine.MonoBehaviour, VeltoEngine, Version=0.0.0.0, Culture=neutral, "
                          "PublicKeyToken=null");
    // Stored but switched off: it counts towards the list's size of 4 and adds no entry to the
    // log.
    OldListener* off = OldStoredListener(receiver, "OnNone", ListenerMode::NoArgument);
    off->m_Enabled = kCallStateOff;
    // The order of this list is the order in which the calls are expected.
    for (OldListener* l : {intListener, stringListener, objectListener, off})
        ambrel::ListAdd(old, l);

    // Written by the current build.
    v1.onReady = NewPersistentEvent();
    // NewPersistentEvent() has already made the group and its list, so listeners are added to that
    // list and no new one is created.
    List* current = v1.onReady->m_PersistentListenerGroup->m_ListenerList;
    PersistentListener* floatListener = Listener(receiver, "OnFloat", ListenerMode::FloatArgument);
    floatListener->m_Arguments->m_FloatArgument = 0.25f;
    PersistentListener* boolListener = Listener(receiver, "OnBool", ListenerMode::BoolArgument);
    boolListener->m_Arguments->m_BoolArgument = true;
    // The stored type name says Transform while the object is a script component. The listener is
    // still called, with null in place of the object, so "object null" is expected.
    PersistentListener* wrongKind = Listener(receiver, "OnObject", ListenerMode::ObjectArgument);
    wrongKind->m_Arguments->m_ObjectArgument = marker;
    wrongKind->m_Arguments->m_ObjectArgumentAssemblyTypeName = ambrel::NewString("VeltoEngine.Transform");
    // Six listeners are stored and five calls expected: NoSuchMethod names nothing on the
    // receiver, and invoking the event passes over it.
    for (PersistentListener* l : {Listener(receiver, "OnEvent", ListenerMode::EventArguments),
                                  Listener(receiver, "OnNone", ListenerMode::NoArgument), floatListener, boolListener,
                                  wrongKind, Listener(receiver, "NoSuchMethod", ListenerMode::NoArgument)})
        ambrel::ListAdd(current, l);
}

class PersistentEventScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(databuild_test::StartManagedRuntime(m_Plain));
        gCalls.clear();
    }

    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure, so this must cope with a test that
        // stopped anywhere. Once the scene is loaded the player shuts everything down; before
        // that, at most the scripting runtime is ended.
        if (m_Loaded)
            EXPECT_TRUE(PlayerCleanup(true));
        else if (IsScriptingRuntimeInitialized())
            ShutdownScriptingRuntime();
        ResetCurrentDirectory();
        databuild::RemoveTemporaryDataFolder(m_Data);
        databuild::RemoveTemporaryDataFolder(m_Plain);
    }

    std::string m_Plain;
    std::string m_Data;
    bool m_Loaded = false;
};

TEST_F(PersistentEventScene, StoredListenersOfEveryModeCallTheReceiverAfterLoading)
{
    databuild::DataBuildOptions options;
    // Only "Events" has a fill function. "Marker" shares the receiver's class and serves as an
    // object argument that can be told from the target by its name.
    options.scripts = {
        {"Events", kAssembly, "Tests", "EventSource", &FillEvents},
        {"Receiver", kAssembly, "Tests", "EventReceiver"},
        {"Marker", kAssembly, "Tests", "EventReceiver"},
    };
    m_Data = databuild::BuildTemporaryDataFolder(options);
    ASSERT_FALSE(m_Data.empty());
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Data, std::string(GetParentDirectory(m_Data))));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    PlayerLoadFirstScene();
    // Set after the load, so an assertion that fails earlier takes the other branch in TearDown.
    m_Loaded = true;

    MonoBehaviour* events = FindLoadedComponent("Events");
    ASSERT_NE(events, nullptr);
    ASSERT_NE(events->GetInstance(), nullptr);
    // The data was written from an EventSourceV1 instance, yet the component must come back as the
    // current class, or the cast below would read the wrong layout.
    ASSERT_EQ(reinterpret_cast<ambrel::Class*>(events->GetScriptClass()), TestClass("Tests", "EventSource"));
    auto& source = *reinterpret_cast<EventSource*>(events->GetInstance());
    ASSERT_NE(source.onFire, nullptr);
    ASSERT_NE(source.onReady, nullptr);
    EXPECT_EQ(source.onFire->m_PersistentListenerGroup->m_ListenerList->size, 4)
        << "the listeners stored under the former names are read";

    source.onFire->Invoke();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"int 17", "string from an older build", "object Marker"}));
    // Without this the second comparison would also see the three entries left by onFire.
    gCalls.clear();
    source.onReady->Invoke();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"event", "none", "float 0.250000", "bool true", "object null"}));
}
} // namespace
