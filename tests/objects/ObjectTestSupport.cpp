/*
 * Starts the object model once per process with the test classes added, and gives tests components
 * that write what they receive into one shared list. Messages reach that list through handlers
 * registered in the InitializeClass functions, while virtual calls such as PostLoad and Deactivate
 * append to it directly, so a single sequence shows both kinds in order. Nothing here clears the
 * list, so a test clears it before the step it measures. EnsureObjectModel must have run before
 * objects are made; the gtest environment, NewGameObject, StartupLog and the playworld hook all
 * lead to it.
 */
#include "tests/objects/ObjectTestSupport.h"

#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"
#include "tools/playworld/Engine.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

namespace objects_test
{
void (*gAfterMessage)(Object* receiver) = nullptr;

namespace
{
std::vector<LogEntry> gStartupLog;

void Record(Object* receiver, int messageID, MessageData* data)
{
    // Only an int payload is read. A message with another parameter type is recorded with 0, which
    // looks the same as a real int 0.
    ReceivedMessages().push_back(Received{GetMessageName(messageID), receiver->GetInstanceID(),
                                          data->type == kMessageParamInt ? data->GetInt() : 0});
    // The entry is already in the list here, so the hook can find the message that triggered it.
    if (gAfterMessage != nullptr)
        gAfterMessage(receiver);
}

// Records under a prefixed name so that a test can tell this handler from the Record the base
// class registers. It doesn't call gAfterMessage.
void RecordDerivedLayers(Object* receiver, int, MessageData*)
{
    ReceivedMessages().push_back(Received{"Derived:OnLayersChanged", receiver->GetInstanceID(), 0});
}

bool CatchAllQuery(Object*, int, MessageData*)
{
    return true;
}
} // namespace


std::vector<Received>& ReceivedMessages()
{
    static std::vector<Received> received;
    return received;
}

// Copies the names in arrival order; receiver 0 means no filter. With "A" recorded for 5 and "B"
// for 7, passing 5 gives {"A"} and passing 0 gives {"A", "B"}.
std::vector<std::string> ReceivedNames(InstanceID receiver)
{
    std::vector<std::string> names;
    for (const Received& r : ReceivedMessages())
    {
        if (receiver == 0 || r.receiver == receiver)
            names.push_back(r.message);
    }
    return names;
}

VELTO_IMPLEMENT_OBJECT_CLASS(TestRecorder)
VELTO_IMPLEMENT_OBJECT_CLASS(TestRecorderDerived)
VELTO_IMPLEMENT_OBJECT_CLASS(TestWrongParameter)
VELTO_IMPLEMENT_OBJECT_CLASS(TestCatchAll)
VELTO_IMPLEMENT_OBJECT_CLASS(TestBehaviour)
VELTO_IMPLEMENT_OBJECT_CLASS(TestAudioFilter)

void TestRecorder::InitializeClass()
{
    // Each message is registered with its own parameterType, so handler and message agree on the
    // payload.
    for (const EngineMessage* message :
         {&kOnDidAddComponent, &kOnDidRemoveComponent, &kOnTransformParentChanged, &kOnTransformChildrenChanged,
          &kOnLayersChanged, &kOnRectTransformDimensionsChange, &kOnRectTransformRemoved,
          &kOnBeforeTransformParentChanged, &kOnCollisionEnter})
        RegisterMessageHandler(kClassTestRecorder, *message, &Record, message->parameterType);
    RegisterMessageHandler(kClassTestRecorder, kOnTransformChanged, &Record, kMessageParamInt);
}

std::atomic<int> TestRecorder::destroyed{0};

TestRecorder::~TestRecorder()
{
    // Relaxed order is enough for a bare count: no increment is lost between threads, but reading
    // it says nothing about other memory.
    destroyed.fetch_add(1, std::memory_order_relaxed);
}

void (*TestRecorder::everyPostLoad)(TestRecorder& self, int mode) = nullptr;
void (*TestRecorder::everyPrepare)(TestRecorder& self) = nullptr;

void TestRecorder::OnBeforeDestroy()
{
    Velto::Component::OnBeforeDestroy();
    if (everyPrepare != nullptr)
        everyPrepare(*this);
}

void TestRecorder::PostLoad(int mode)
{
    // The shared hook runs before the entry is written and the recorder's own hook after it, so
    // messages they cause land on either side of "PostLoad".
    if (everyPostLoad != nullptr)
        everyPostLoad(*this, mode);
    postLoadModes.push_back(mode);
    ReceivedMessages().push_back(Received{"PostLoad", GetInstanceID(), mode});
    if (onPostLoad != nullptr)
        onPostLoad(*this, mode);
}

void TestRecorder::Deactivate(int mode)
{
    ReceivedMessages().push_back(Received{"Deactivate", GetInstanceID(), mode});
    if (onDeactivate != nullptr)
    {
        // Cleared before the call: if the callback leads back into Deactivate, the inner call
        // finds null, records its entry and returns instead of running the callback again.
        auto callback = onDeactivate;
        onDeactivate = nullptr;
        callback(*this);
    }
}

void TestRecorder::WillBeDestroyed()
{
    ReceivedMessages().push_back(Received{"WillBeDestroyed", GetInstanceID(), 0});
}

void TestRecorderDerived::InitializeClass()
{
    RegisterMessageHandler(kClassTestRecorderDerived, kOnLayersChanged, &RecordDerivedLayers, 0);
}

void TestWrongParameter::InitializeClass()
{
    RegisterMessageHandler(kClassTestWrongParameter, kOnTransformChanged, &Record, kMessageParamFloat);
}

void TestCatchAll::InitializeClass()
{
    RegisterAllMessagesHandler(kClassTestCatchAll, &Record, &CatchAllQuery);
}

TestBehaviour::TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

TestBehaviour::~TestBehaviour()
{
    // The handles are members, so they must leave the manager lists before their memory goes.
    // After UnregisterFromManagers this is a second removal, which RemoveFromList has to tolerate.
    updateHandle.RemoveFromList();
    fixedHandle.RemoveFromList();
    lateHandle.RemoveFromList();
}

std::vector<std::string>& TestBehaviour::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void TestBehaviour::Update()
{
    Calls().push_back(std::string("Update:") + GetName());
    if (onUpdate != nullptr)
        onUpdate(*this);
}

void TestBehaviour::FixedUpdate()
{
    Calls().push_back(std::string("FixedUpdate:") + GetName());
}

void TestBehaviour::LateUpdate()
{
    Calls().push_back(std::string("LateUpdate:") + GetName());
}

void TestBehaviour::RegisterWithManagers()
{
    ++registerCount;
    GetBehaviourManager().AddBehaviour(*this, updateHandle, executionOrder);
    GetFixedBehaviourManager().AddBehaviour(*this, fixedHandle, executionOrder);
    GetLateBehaviourManager().AddBehaviour(*this, lateHandle, executionOrder);
}

void TestBehaviour::UnregisterFromManagers()
{
    ++unregisterCount;
    updateHandle.RemoveFromList();
    fixedHandle.RemoveFromList();
    lateHandle.RemoveFromList();
}

namespace
{
struct ExtraTestClass
{
    ClassID classID;
    ClassCallback registerClass;
    ClassCallback initialize;
};
std::vector<ExtraTestClass>& ExtraTestClasses()
{
    // A local static is built on first use, so registrars in other source files can add to it
    // during static initialisation, whose order across files isn't fixed.
    static std::vector<ExtraTestClass> classes;
    return classes;
}
}

TestClassRegistrar::TestClassRegistrar(ClassID classID, ClassCallback registerClass, ClassCallback initialize)
{
    // Only queues the class. EnsureObjectModel walks the queue once, so a registrar built after
    // that has no effect.
    ExtraTestClasses().push_back(ExtraTestClass{classID, registerClass, initialize});
}

void EnsureObjectModel()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a call that comes back here during start-up returns at once instead
    // of starting over.
    done = true;
    RunStartupEntries();
    InitializeObjectModel();
    RegisterAllClasses();
    RegisterClassCallbacks(kClassTestRecorder, &TestRecorder::RegisterClass, &TestRecorder::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(kClassTestRecorderDerived, &TestRecorderDerived::RegisterClass,
                           &TestRecorderDerived::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(kClassTestCatchAll, &TestCatchAll::RegisterClass, &TestCatchAll::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(kClassTestBehaviour, &TestBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(kClassTestAudioFilter, &TestAudioFilter::RegisterClass, nullptr, nullptr, nullptr);
    for (const ExtraTestClass& c : ExtraTestClasses())
        RegisterClassCallbacks(c.classID, c.registerClass, c.initialize, nullptr, nullptr);
    // Every class, the queued ones included, is registered before this point. The handler registry
    // must exist before the class initialisers add handlers to it, and it is finalized after the
    // last of them.
    InitializeAllClasses();
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    {
        // A class a program adds may be refused with a logged error (the
        // message tests' wrong-parameter class): its tests read it here.
        LogCapture startup;
        CallClassInitializers();
        FinalizeMessageHandlers();
        // Copied while the capture is still alive, because it ends with this block.
        gStartupLog = startup.Entries();
    }
}

const std::vector<LogEntry>& StartupLog()
{
    EnsureObjectModel();
    return gStartupLog;
}

Velto::GameObject& NewGameObject(const char* name, bool active)
{
    EnsureObjectModel();
    Velto::GameObject& go = CreateGameObjectWithHideFlags(name, active, 0, "Transform", nullptr);
    return go;
}

Transform& TransformOf(Velto::GameObject& go)
{
    return go.GetTransform();
}

void DestroyNow(Object* obj)
{
    // The wait matters to tests that read TestRecorder::destroyed, since destructors may run on
    // another thread.
    DestroyObjectImmediate(obj, true);
    WaitForBatchDeletes();
}

namespace
{
class ObjectModelEnvironment : public testing::Environment
{
public:
    void SetUp() override { EnsureObjectModel(); }
};

// gtest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
// A playing world made before the environment starts (or in a program
// without one) starts the object model with the test classes too.
const bool gWorldsStartHere = (playworld::SetObjectModelStart(&EnsureObjectModel), true);
} // namespace
} // namespace objects_test
