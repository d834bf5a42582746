// Managed code failing where the engine calls it, and managed finalizers
// releasing native records while the main thread works.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace faulttest
{
// A native record shared by the main thread and a managed holder.
struct NativeRecord
{
    // One reference for the main thread and one for the managed holder. Whichever lets go last
    // deletes the record.
    std::atomic<int> refs{2};
    int run = 0; // records of an earlier run may be finalized late
};
// Number of the current run. It is atomic because the finalizer thread compares it with a record's
// stamp while the main thread may be raising it.
std::atomic<int> gRun{0};
std::atomic<int> gFreed{0};

// Callable from both threads. fetch_sub returns the value before the subtraction, so 1 means this
// call dropped the last reference: 2 to 1 keeps the record, 1 to 0 deletes it. The acquire-release
// order makes the other thread's writes visible before the delete. Null is accepted, for a holder
// whose record was already released or never set.
void ReleaseRecord(NativeRecord* record)
{
    if (record != nullptr && record->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (record->run == gRun.load(std::memory_order_relaxed))
            gFreed.fetch_add(1, std::memory_order_relaxed);
        delete record;
    }
}

// Runs on the finalizer thread. The record pointer is the first field after the 16-byte object
// header, and clearing it turns a second call into a no-op.
void Holder_CUSTOM_ReleaseNative(ambrel::Object* self)
{
    auto*& record = *reinterpret_cast<NativeRecord**>(reinterpret_cast<char*>(self) + 16);
    ReleaseRecord(record);
    record = nullptr;
}
VELTO_INTERNAL_CALL("Tests.NativeHolder::ReleaseNative", Holder_CUSTOM_ReleaseNative)

struct NativeHolder : ambrel::Object
{
    // Must stay the first field, because the internal call finds it by its offset of 16 and not by
    // name.
    NativeRecord* record;
    static void Finalize(ambrel::Object* o)
    {
        // Goes through the internal call instead of calling ReleaseRecord directly, so the
        // finalizer takes the managed-to-native path under test.
        AMBREL_ICALL("Tests.NativeHolder::ReleaseNative()", void (*)(ambrel::Object*))(o);
    }
};

int gSteps = 0;
// Throws from its constructor and from one message, while another message works. Its managed
// parent is set at registration, not by the C++ base.
struct Faulty : ambrel::Object
{
    int32_t instanceID;
    void* cachedPtr;
    void Ctor() { ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "Exception", "in constructor")); }
    void OnCollisionEnter(ambrel::Object*)
    {
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "in message"));
    }
    void OnBecameVisible() { ++gSteps; }
};
} // namespace faulttest

AMBREL_MANAGED_NAME(faulttest::NativeHolder, "Tests", "NativeHolder")
AMBREL_MANAGED_NAME(faulttest::Faulty, "Tests", "Faulty")

AMBREL_REGISTER(ManagedFaultTestClasses)
{
    using namespace faulttest;
    ambrel::DefineClass<NativeHolder>("TestEngine.dll", "Tests", "NativeHolder").Finalizer(&NativeHolder::Finalize);
    ambrel::DefineClass<Faulty>("TestEngine.dll", "Tests", "Faulty")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Faulty::Ctor>(".ctor")
        .Method<&Faulty::OnCollisionEnter>("OnCollisionEnter")
        .Method<&Faulty::OnBecameVisible>("OnBecameVisible");
}

namespace
{
TEST(ManagedFaults, ConstructorsAndMessagesThatThrowAreLoggedAndTheEngineGoesOn)
{
    monotest::StartScriptCacheTests();
    // Any engine object can own the instance here; the text asset has no other part in the test.
    TextAsset* owner = NewObject<TextAsset>();
    monotest::LogRecorder log;
    ScriptingObjectPtr instance = CreateScriptInstance(monotest::TestClass("Faulty"), *owner);
    ASSERT_NE(instance, nullptr) << "the instance exists even though its constructor threw";
    EXPECT_EQ(owner->GetScriptingObject(), instance);
    // An assertion that ends the test, because the lines below index the entries.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    EXPECT_EQ(log.Entries()[0].message, "Exception: in constructor");

    MessageData collision = MessageData::Pointer(nullptr, kMessageParamCollision);
    CallScriptMessage(*owner, instance, "OnCollisionEnter", &collision);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].type, kLogTypeException);
    EXPECT_EQ(log.Entries()[1].message, "InvalidOperationException: in message");
    faulttest::gSteps = 0;
    CallScriptMessage(*owner, instance, "OnBecameVisible", nullptr);
    EXPECT_EQ(faulttest::gSteps, 1) << "the next message still arrives";
    DeleteObject(owner);
}

// Managed finalizers run on the runtime's finalizer thread and release their
// native records through an internal call while the main thread retains and
// releases records of its own.
__attribute__((noinline)) void MakeHolders(ScriptingClassPtr klass, std::vector<faulttest::NativeRecord*>& mine,
                                           int count)
{
    // The function is kept out of line so that holder pointers live in a frame that is gone after
    // the return. Inlined, they could linger in the test's own frame, where a conservative
    // collector would take them for live references.
    for (int i = 0; i < count; ++i)
    {
        auto* holder = reinterpret_cast<faulttest::NativeHolder*>(NewScriptingObject(klass));
        holder->record = new faulttest::NativeRecord();
        // Stamped while the local pointer still holds the object, so the finalizer cannot see a
        // record without its run number.
        holder->record->run = faulttest::gRun.load();
        mine.push_back(holder->record);
    }
}

TEST(ManagedFaults, FinalizersReleaseNativeRecordsWhileTheMainThreadRuns)
{
    monotest::StartBridgeForTests();
    ScriptingClassPtr klass = monotest::TestClass("NativeHolder");
    ASSERT_NE(klass, nullptr);
    // The run number rises before the counter is cleared. In the other order, a late record of the
    // previous run could be freed in between and counted for this one.
    faulttest::gRun.fetch_add(1);
    faulttest::gFreed = 0;
    std::vector<faulttest::NativeRecord*> mine;
    MakeHolders(klass, mine, 500);
    ScriptingGCCollect(0); // queues finalizers while the main thread goes on
    MakeHolders(klass, mine, 500);
    // Drops the main thread's half. A record whose holder was already finalized is freed here, the
    // others when their finalizer runs.
    for (faulttest::NativeRecord* record : mine)
        faulttest::ReleaseRecord(record);
    // Several rounds, since a holder that a stale stack value or register protects in one
    // collection may be found dead in the next.
    for (int i = 0; i < 3; ++i)
    {
        ScriptingGCCollect(0);
        ambrel::WaitForPendingFinalizers();
    }
    // The exact number is open because a conservative collector may keep some holders. Two batches
    // of 500 records set the upper bound of 1000.
    EXPECT_GT(faulttest::gFreed.load(), 0);
    EXPECT_LE(faulttest::gFreed.load(), 1000);
    // Holders the conservative collector still sees keep their records until
    // the process ends; the list keeps those reachable for the leak checker.
    static auto* kept = new std::vector<faulttest::NativeRecord*>();
    // Many of these pointers are already freed. They are stored to keep the remaining records
    // reachable and must not be dereferenced.
    kept->insert(kept->end(), mine.begin(), mine.end());
}

// Script assets resolved on the loading thread while the main thread makes
// and resolves scripts of the same classes.
TEST(ManagedFaults, ScriptAssetsResolveOnTheLoadingThreadAndTheMainThreadAtOnce)
{
    monotest::StartScriptCacheTests();
    MonoManager* manager = NewObject<MonoManager>();
    std::vector<MonoScript*> loaded;
    for (int i = 0; i < 40; ++i)
    {
        MonoScript* script = NewObject<MonoScript>();
        // Odd indexes name Plain and even ones Mover. The main thread's loop below uses the same
        // pattern, so loaded[i] and held[i] refer to the same class.
        script->Init("", i % 2 ? "Plain" : "Mover", "Tests", "TestEngine.dll", false);
        loaded.push_back(script);
    }
    monotest::LogRecorder quiet;
    std::thread loading(
        [&]
        {
            // A thread has to be attached to the runtime before it touches managed classes, and it
            // detaches itself when done.
            ScriptingThreadPtr attached = ScriptingThreadAttach(GetScriptingDomain());
            for (MonoScript* script : loaded)
                script->PostLoadOnLoadingThread();
            ScriptingThreadDetach(attached);
        });
    std::vector<MonoScriptCache*> held;
    for (int i = 0; i < 40; ++i)
        held.push_back(AcquireMonoScriptCache(monotest::TestClass(i % 2 ? "Plain" : "Mover"), nullptr));
    // The scripts are written by the loading thread, so they may be read only after the join.
    loading.join();
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        // Equal pointers show that both threads ended up with one shared record per class,
        // whichever of them got there first.
        EXPECT_EQ(loaded[i]->GetScriptCache(), held[i]);
        EXPECT_EQ(loaded[i]->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    }
    // Each acquire above took a reference, so each is given back once.
    for (MonoScriptCache* record : held)
        MonoScriptCache::Release(record);
    for (MonoScript* script : loaded)
        DeleteObject(script);
    DeleteObject(manager);
}
} // namespace
