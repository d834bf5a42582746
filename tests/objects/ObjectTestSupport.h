#pragma once
// Shared helpers of the object-model tests: the engine start-up steps of the
// object model (once per process), a log capture, and small test classes that
// record the messages and calls they receive.
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace objects_test
{
// Runs the start-up table, registers the build's classes plus the test
// classes, builds the registry, messages and manager slots. Idempotent.
void EnsureObjectModel();

using LogEntry = velto::test::LogEntry;

// A test program adds classes of its own from a static initialiser: they are
// registered with the others by EnsureObjectModel.
struct TestClassRegistrar
{
    TestClassRegistrar(ClassID classID, ClassCallback registerClass, ClassCallback initialize = nullptr);
};

// The log entries of the object model's start-up (the refused test handler).
const std::vector<LogEntry>& StartupLog();

// Object-model tests read each entry's mode and object.
class LogCapture : public velto::test::ScopedLogCapture
{
public:
    LogCapture() : ScopedLogCapture(Source::kPreprocess, Console::kEcho) {}
};

// What the recording classes saw, in order.
struct Received
{
    std::string message;
    InstanceID receiver;
    int intData;
};
std::vector<Received>& ReceivedMessages();
std::vector<std::string> ReceivedNames(InstanceID receiver = 0);
// Runs after every message a recorder receives while set.
extern void (*gAfterMessage)(Object* receiver);

enum : ClassID
{
    kClassTestRecorder = 305,
    kClassTestRecorderDerived = 306,
    kClassTestWrongParameter = 307,
    kClassTestCatchAll = 308,
    kClassTestBehaviour = 309,
    // An ID the component rules give a required AudioBehaviour; the build
    // registers no class under it.
    kClassTestAudioFilter = 165,
};

// Handles the hierarchy and component messages and records them.
class TestRecorder : public Velto::Component
{
    VELTO_OBJECT_CLASS(TestRecorder, Velto::Component, kClassTestRecorder, "TestRecorder", false)
public:
    TestRecorder(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    void WillBeDestroyed() override;
    std::vector<int> postLoadModes;
    // Called from Deactivate, once (re-entrancy tests).
    void (*onDeactivate)(TestRecorder& self) = nullptr;
    void (*onPostLoad)(TestRecorder& self, int mode) = nullptr;
    ~TestRecorder() override;
    // Destructors run so far (on whichever thread ran them).
    static std::atomic<int> destroyed;
    // Called for every recorder's PostLoad while set.
    static void (*everyPostLoad)(TestRecorder& self, int mode);
    // Called for every recorder leaving the object model while set.
    static void (*everyPrepare)(TestRecorder& self);
    void OnBeforeDestroy() override;
};

// Registers nothing of its own but OnLayersChanged: inherits the rest.
class TestRecorderDerived : public TestRecorder
{
    VELTO_OBJECT_CLASS(TestRecorderDerived, TestRecorder, kClassTestRecorderDerived, "TestRecorderDerived", false)
public:
    TestRecorderDerived(MemoryLabel label, ObjectCreationMode mode) : TestRecorder(label, mode) {}
    static void InitializeClass();
};

// Declares "OnTransformChanged" with a float parameter: never receives it.
class TestWrongParameter : public Velto::Component
{
    VELTO_OBJECT_CLASS(TestWrongParameter, Velto::Component, kClassTestWrongParameter, "TestWrongParameter", false)
public:
    TestWrongParameter(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
};

// A catch-all handler like the script component's.
class TestCatchAll : public Velto::Component
{
    VELTO_OBJECT_CLASS(TestCatchAll, Velto::Component, kClassTestCatchAll, "TestCatchAll", false)
public:
    TestCatchAll(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
};

// A behaviour that joins the three update lists under its execution order.
class TestBehaviour : public Behaviour
{
    VELTO_OBJECT_CLASS(TestBehaviour, Behaviour, kClassTestBehaviour, "TestBehaviour", false)
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~TestBehaviour() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    int executionOrder = 0;
    int registerCount = 0;
    int unregisterCount = 0;
    void (*onUpdate)(TestBehaviour& self) = nullptr;
    BehaviourUpdateHandle updateHandle;
    BehaviourUpdateHandle fixedHandle;
    BehaviourUpdateHandle lateHandle;
    static std::vector<std::string>& Calls();
};

// Stands in for an audio filter: requires the abstract AudioBehaviour.
class TestAudioFilter : public Velto::Component
{
    VELTO_OBJECT_CLASS(TestAudioFilter, Velto::Component, kClassTestAudioFilter, "TestAudioFilter", false)
public:
    TestAudioFilter(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
};

// A game object with a Transform, active unless told otherwise.
Velto::GameObject& NewGameObject(const char* name, bool active = true);
Transform& TransformOf(Velto::GameObject& go);
// Adds a component of the class without the rule checks.
template <class T> T& AddTestComponent(Velto::GameObject& go)
{
    T* component = NewObject<T>();
    component->Reset();
    go.AttachComponent(*component);
    return *component;
}
// Destroys a hierarchy at once and waits for its memory to be released.
void DestroyNow(Object* obj);

// For a test that sets the run-time ID counter: puts it back below every ID
// drawn so far, so that objects made after the test never meet one still
// alive under the ID they draw.
class KeptInstanceIDCounter
{
public:
    KeptInstanceIDCounter() : m_Saved(GetRunTimeInstanceIDCounter()) {}
    ~KeptInstanceIDCounter() { SetRunTimeInstanceIDCounter(std::min(m_Saved, GetRunTimeInstanceIDCounter())); }
    KeptInstanceIDCounter(const KeptInstanceIDCounter&) = delete;
    KeptInstanceIDCounter& operator=(const KeptInstanceIDCounter&) = delete;

private:
    InstanceID m_Saved;
};
} // namespace objects_test
