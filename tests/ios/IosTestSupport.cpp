/*
 * Gives the tests a small managed assembly and an engine to run it in. Messages sent to a receiver
 * object call methods that append text to one shared list, which the tests then compare.
 * NewReceiver starts the engine when needed, so a test can begin with it, clear the list and send
 * its messages. The engine is started once per process and stays up for later tests.
 */
#include "tests/ios/IosTestSupport.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace iostest
{
using ambrel::Object;

// The native layout of the managed base object. ScriptBase and Receiver add no fields, so their
// instances have this same layout.
struct EngineObject : Object
{
    int32_t instanceID;
    void* cachedPtr;
};

struct ScriptBase : EngineObject
{
};

// Turns a message argument into text that shows both type and value. Whatever is not null, Int32,
// Single or String is read as an array, so other types must not be passed. An array holding 7 and
// null gives "[int 7,null]", and a float of 1.5 gives "float 1.500000".
std::string Describe(Object* value)
{
    if (value == nullptr)
        return "null";
    ScriptingClassPtr klass = GetScriptingObjectClass(reinterpret_cast<ScriptingObjectPtr>(value));
    const std::string name = ScriptingClassGetName(klass);
    // A boxed number is read 16 bytes into the object, which relies on the object header having
    // exactly that size.
    const char* payload = reinterpret_cast<const char*>(value) + 16;
    if (name == "Int32")
        return "int " + std::to_string(*reinterpret_cast<const int32_t*>(payload));
    if (name == "Single")
        return "float " + std::to_string(*reinterpret_cast<const float*>(payload));
    if (name == "String")
        return "'" + ambrel::StringToUTF8(static_cast<ambrel::String*>(value)) + "'";
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(value);
    std::string text = "[";
    for (int i = 0; i < GetScriptingArrayLength(array); ++i)
        text += (i ? "," : "") + Describe(reinterpret_cast<Object*>(GetScriptingArrayElement(array, i)));
    return text + "]";
}

// The target of the messages. Each method appends to the shared list as it runs, so the list also
// shows the order of delivery.
struct Receiver : ScriptBase
{
    void OnText(ambrel::String* s) { ios_test::Received().push_back("OnText:" + ambrel::StringToUTF8(s)); }
    void OnValue(Object* value) { ios_test::Received().push_back("OnValue:" + Describe(value)); }
    void Ping() { ios_test::Received().push_back("Ping"); }
    void OnApplicationPause(bool paused)
    {
        ios_test::Received().push_back(std::string("OnApplicationPause:") + (paused ? "true" : "false"));
    }
    // Answers through a plug-in at once: arrives in the same drain.
    void Relay(ambrel::String*)
    {
        // Recorded before the send, so "Relay" precedes the relayed text however soon that message
        // is delivered.
        ios_test::Received().push_back("Relay");
        SendMessageFromNative("Target", "OnText", "relayed");
    }
    // Waits for a plug-in thread that sends a message.
    void WaitForProducer(ambrel::String*)
    {
        // Bounded, so a drain that keeps the queue locked fails the test
        // instead of hanging it.
        auto sent = std::make_shared<std::promise<void>>();
        // The thread's lambda holds its own reference to the promise. After a timeout the thread
        // may still set it when this method has long returned.
        std::future<void> done = sent->get_future();
        std::thread producer(
            [sent]
            {
                SendMessageFromNative("Target", "OnText", "from thread");
                sent->set_value();
            });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            // Destroying a thread object that is still joinable ends the process, so the stuck
            // producer is detached first.
            producer.detach();
            ios_test::Received().push_back("WaitForProducer timed out");
            return;
        }
        producer.join();
        ios_test::Received().push_back("WaitForProducer");
    }
};
} // namespace iostest

// The managed names differ from the native ones: ScriptBase is "Behaviour" to scripts. The same
// strings appear in the class definitions and lookups below and must match them.
AMBREL_MANAGED_NAME(iostest::EngineObject, "IosTest", "EngineObject")
AMBREL_MANAGED_NAME(iostest::ScriptBase, "IosTest", "Behaviour")
AMBREL_MANAGED_NAME(iostest::Receiver, "IosTest", "Receiver")

AMBREL_REGISTER(IosTestClasses)
{
    using namespace ambrel;
    using namespace iostest;
    DefineClass<EngineObject>("IosTest.dll", "IosTest", "EngineObject");
    DefineClass<ScriptBase>("IosTest.dll", "IosTest", "Behaviour").Parent("IosTest", "EngineObject");
    // These strings are the names that messages are matched against, so renaming one here means
    // changing its senders too.
    DefineClass<Receiver>("IosTest.dll", "IosTest", "Receiver")
        .Parent("IosTest", "Behaviour")
        .Method<&Receiver::OnText>("OnText")
        .Method<&Receiver::OnValue>("OnValue")
        .Method<&Receiver::Ping>("Ping")
        .Method<&Receiver::OnApplicationPause>("OnApplicationPause")
        .Method<&Receiver::Relay>("Relay")
        .Method<&Receiver::WaitForProducer>("WaitForProducer");
}

namespace ios_test
{
namespace
{
// Both tables are handed to the scripting manager by address, so they live for the whole process
// and not inside the start function.
std::vector<ScriptingImagePtr> gImages;
CommonScriptingClasses gCommon;
} // namespace

void StartEngineForTests()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work begins, so a start that failed is not tried again by the next test.
    started = true;
    StartObjectModelClasses();

    // The process id keeps test programs that run at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velto-ios-managed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Metadata");
    std::string error;
    // The metadata is written from the registered classes and has to exist before the runtime
    // starts, because the runtime is pointed at this folder.
    ASSERT_TRUE(ambrel::WriteMetadataFile((root / "Metadata" / "global-metadata.dat").string().c_str(), &error))
        << error;
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime(root.string().c_str(), root.string().c_str(), 1, argv));
    // The folder is needed just for startup; the assemblies are opened below after it is gone.
    std::filesystem::remove_all(root);
    gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "IosTest.dll"),
               ScriptingOpenAssembly(GetScriptingDomain(), "mscorlib.dll")};
    SetScriptingManagerTables(&gImages, &gCommon);
    // Filled after the table was registered, which works because the manager was given its
    // address.
    gCommon.monoBehaviour = FindScriptingClass("IosTest.dll", "IosTest", "Behaviour");
    gCommon.systemObject = FindScriptingClass("mscorlib.dll", "System", "Object");
    gCommon.systemInt32 = FindScriptingClass("mscorlib.dll", "System", "Int32");
    gCommon.systemSingle = FindScriptingClass("mscorlib.dll", "System", "Single");
    gCommon.systemString = FindScriptingClass("mscorlib.dll", "System", "String");
    gCommon.systemBoolean = FindScriptingClass("mscorlib.dll", "System", "Boolean");
}

std::vector<std::string>& Received()
{
    // Built on first use and returned by reference, so receivers and tests work on the same list.
    static std::vector<std::string> received;
    return received;
}

// The name is what messages address the object by. The caller has to destroy the object, or it
// stays around for later tests.
Velto::GameObject& NewReceiver(const char* name, bool active)
{
    StartEngineForTests();
    Velto::GameObject& go = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
    EngineString error;
    Velto::Component* added =
        AddComponent(go, kClassMonoBehaviour, FindScriptingClass("IosTest.dll", "IosTest", "Receiver"), &error);
    // An ASSERT can't be used here because it returns without a value, and this function returns a
    // reference.
    EXPECT_NE(added, nullptr) << error.c_str();
    // The object is created active and switched off after the component is attached, so an
    // inactive receiver is otherwise built the same way.
    if (!active)
        go.SetActive(false);
    return go;
}

} // namespace ios_test
