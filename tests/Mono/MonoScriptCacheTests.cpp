// The script-class records: script types, the method table with its checks,
// sharing and release, and the registry built from two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/ScriptCacheTestClasses.h"

namespace
{
// Gives each test a started script runtime and a MonoManager of its own. A record acquired in a
// test is a counted reference, so the test itself has to release it; TearDown only deletes the
// manager.
class ScriptCache : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first: it starts the object model that NewObject relies on and installs the
        // common classes that RebuildClassIDMap works with.
        monotest::StartScriptCacheTests();
        manager = NewObject<MonoManager>();
        // Creating the manager is enough to make it the current one; no slot is set by hand here.
        ASSERT_EQ(GetMonoManagerPtr(), manager);
        manager->RebuildClassIDMap();
    }
    void TearDown() override
    {
        // A test may delete the manager itself and leave nullptr here, as the last round of the
        // class-map test does.
        if (manager != nullptr)
            DeleteObject(manager);
    }

    // Turns a message name into its index in a record's method table. The named slots fill the
    // first kScriptMessageSlotCount entries and the registered messages follow in ID order, so
    // message ID 0 sits at index kScriptMessageSlotCount and ID 5 five entries later.
    static int MessageSlot(const char* name)
    {
        return kScriptMessageSlotCount + GetMessageHandlerRegistry().MessageNameToID(name);
    }
    // Looks up the expected handle by name alone. The count of -1 matches methods whatever their
    // parameters: the tests use it for Update with none, OnCollisionEnter with one and
    // OnRenderImage with two.
    static ScriptingMethodPtr Method(const char* klass, const char* name)
    {
        return FindScriptingMethod(monotest::TestClass(klass), name, -1);
    }
    MonoManager* manager = nullptr;
};

TEST_F(ScriptCache, ScriptTypesAndTheirMessages)
{
    // One class and what the cache must make of it. A null klass stands for a script whose class
    // can't be found, and an empty message means that the type is usable.
    struct Case
    {
        const char* klass;
        int type;
        const char* message;
    };
    const Case cases[] = {
        {"Mover", kScriptTypeMonoBehaviourDerived, ""},
        {"Asset", kScriptTypeScriptableObjectDerived, ""},
        {"Unrelated", kScriptTypeNotInitialized,
         "The class named 'Tests.Unrelated' is not derived from MonoBehaviour or ScriptableObject!"},
        {"AbstractScript", kScriptTypeClassIsAbstract,
         "The class named 'Tests.AbstractScript' is abstract. The script class can't be abstract!"},
        {nullptr, kScriptTypeClassNotFound, "The referenced script on this Behaviour is missing!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.klass ? c.klass : "no class");
        monotest::LogRecorder log;
        // Even a null class yields a record, which carries the reason in scriptType and has to be
        // released like any other.
        MonoScriptCache* record = AcquireMonoScriptCache(c.klass ? monotest::TestClass(c.klass) : nullptr, nullptr);
        EXPECT_EQ(record->scriptType, c.type);
        // The sign of the type decides: zero and above is usable, below zero is a failure. Failed
        // records also keep an empty method table, so an index into it is only valid after this
        // check.
        EXPECT_EQ(IsValidScriptType(record->scriptType), c.type >= 0);
        EXPECT_EQ(record->methods.empty(), c.type < 0);
        const std::string fullName = c.klass ? std::string("Tests.") + c.klass : "";
        EXPECT_EQ(FormatScriptTypeError(record->scriptType, fullName.c_str()), c.message);
        MonoScriptCache::Release(record);
    }
    // An empty class name is replaced by 'Unknown' in the text.
    EXPECT_EQ(FormatScriptTypeError(kScriptTypeClassIsGeneric, ""),
              "The class named 'Unknown' is generic. Generic MonoBehaviours are not supported!");
    // A type that has no error text gives an empty string, whatever the name.
    EXPECT_EQ(FormatScriptTypeError(3, "X"), "");
}

TEST_F(ScriptCache, NamedSlotsAndMessageSlotsKeepOnlyMethodsThatFit)
{
    // The recorder must exist before the record is acquired, because the signature errors are
    // logged while the method table is built.
    monotest::LogRecorder log;
    MonoScriptCache* mover = AcquireMonoScriptCache(monotest::TestClass("Mover"), manager);
    // The table has its full size even though Mover fills few entries; a slot without a fitting
    // method holds nullptr.
    ASSERT_EQ(mover->methods.size(),
              static_cast<size_t>(kScriptMessageSlotCount + GetMessageHandlerRegistry().GetMessageCount()));
    EXPECT_EQ(mover->GetMethod(kSlotUpdate), Method("Mover", "Update"));
    // A coroutine Start is started as one, never called as a plain method.
    EXPECT_EQ(mover->GetMethod(kSlotStart), nullptr);
    // The same Start handle is found under the coroutine slot, since Mover's Start returns an
    // iterator.
    EXPECT_EQ(mover->GetMethod(kSlotCoroutineStart), Method("Mover", "Start"));
    EXPECT_EQ(mover->GetMethod(kSlotLateUpdate), nullptr);
    EXPECT_EQ(mover->GetMethod(kSlotAwake), nullptr);
    EXPECT_EQ(mover->GetMethod(kSlotOnRenderImage), nullptr);
    // Static methods never fill a slot.
    EXPECT_EQ(mover->GetMethod(kSlotMain), nullptr);
    EXPECT_EQ(mover->GetMethod(MessageSlot("OnCollisionEnter")), Method("Mover", "OnCollisionEnter"));
    // Mover declares this parameter as the root object type. A parameter wider than Collision can
    // still receive one, so the method is kept.
    EXPECT_EQ(mover->GetMethod(MessageSlot("OnCollisionExit")), Method("Mover", "OnCollisionExit"));
    EXPECT_EQ(mover->GetMethod(MessageSlot("OnTriggerEnter")), Method("Mover", "OnTriggerEnter"))
        << "Collider derives from Component";
    EXPECT_EQ(mover->GetMethod(MessageSlot("OnJointBreak")), Method("Mover", "OnJointBreak"));
    // Each of these exists on Mover but has a wrong parameter type or count. The method is dropped
    // and its slot stays empty, while the rest of the class keeps working.
    for (const char* rejected : {"OnCollisionStay", "OnApplicationPause", "OnBecameVisible", "OnLevelWasLoaded"})
        EXPECT_EQ(mover->GetMethod(MessageSlot(rejected)), nullptr) << rejected;

    // Errors of named slots carry the class name, those of registered messages don't. The texts
    // are compared whole, line breaks included.
    const std::vector<std::string> expected = {
        "Script error (Mover): LateUpdate() can not be a coroutine.",
        "Script error (Mover): Awake() can not take parameters.",
        "Script error (Mover): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
        "ignored.",
        "Script error: OnCollisionStay\nThis message parameter has to be of type: Collision\nThe message will be "
        "ignored.",
        "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.",
        "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnLevelWasLoaded\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    std::vector<std::string> logged;
    for (const monotest::LogRecord& r : log.Entries())
        logged.push_back(r.message);
    // Looks for each text exactly once, in any order, so the test doesn't depend on the order in
    // which slots are filled.
    for (const std::string& message : expected)
        EXPECT_EQ(std::count(logged.begin(), logged.end(), message), 1) << message;
    // Together with the counts above this rules out an eighth entry: the static Main is passed
    // over without an error.
    EXPECT_EQ(logged.size(), expected.size());
    for (const monotest::LogRecord& r : log.Entries())
        EXPECT_EQ(r.type, kLogTypeError);

    // A plain Start fills both start slots; the most derived method wins.
    MonoScriptCache* plain = AcquireMonoScriptCache(monotest::TestClass("Derived"), nullptr);
    // Derived declares no Start of its own, so the lookup climbs to Plain and returns Plain's
    // handle.
    EXPECT_EQ(plain->GetMethod(kSlotStart), Method("Plain", "Start"));
    EXPECT_EQ(plain->GetMethod(kSlotCoroutineStart), Method("Plain", "Start"));
    EXPECT_EQ(plain->GetMethod(kSlotOnRenderImage), Method("Plain", "OnRenderImage"));
    EXPECT_EQ(plain->GetMethod(kSlotFixedUpdate), Method("Derived", "FixedUpdate"));
    EXPECT_FALSE(plain->isStateMachineBehaviour);
    // The attribute sits on Plain and isn't taken over by its subclass; the record of Plain
    // itself, acquired next, has the flag set.
    EXPECT_FALSE(plain->sharedBetweenAnimators);
    MonoScriptCache* attributed = AcquireMonoScriptCache(monotest::TestClass("Plain"), nullptr);
    EXPECT_TRUE(attributed->sharedBetweenAnimators);
    MonoScriptCache::Release(attributed);
    MonoScriptCache* machine = AcquireMonoScriptCache(monotest::TestClass("Machine"), nullptr);
    // Machine gets the flag through its parent class, with no attribute involved.
    EXPECT_TRUE(machine->isStateMachineBehaviour);
    for (MonoScriptCache* r : {mover, plain, machine})
        MonoScriptCache::Release(r);
}

// A native-class parameter is checked by the engine's classes themselves: the
// same with a manager's class-ID map, with a manager that has none yet (a data
// build's) and with no manager.
TEST_F(ScriptCache, NativeClassParametersAreCheckedWithOrWithoutAClassMap)
{
    enum Manager
    {
        kMapped,
        kUnmapped,
        kNone
    };
    // The order matters: the mapped round uses the manager from SetUp, and the later rounds each
    // delete the manager that the round before left.
    for (Manager state : {kMapped, kUnmapped, kNone})
    {
        SCOPED_TRACE(state);
        if (state != kMapped)
        {
            DeleteObject(manager);
            // RebuildClassIDMap is left out on purpose, which is what makes this manager unmapped.
            manager = state == kUnmapped ? NewObject<MonoManager>() : nullptr;
            // Also covers the last round: once the manager is deleted, the current pointer has to
            // be null again.
            ASSERT_EQ(GetMonoManagerPtr(), manager);
        }
        monotest::LogRecorder log;
        // Each round acquires and releases, so the table is built anew under the new manager
        // state. A record kept from an earlier round would be shared and would log nothing.
        MonoScriptCache* record = AcquireMonoScriptCache(monotest::TestClass("Toucher"), nullptr);
        EXPECT_EQ(record->GetMethod(MessageSlot("OnTriggerEnter")), Method("Toucher", "OnTriggerEnter"));
        EXPECT_EQ(record->GetMethod(MessageSlot("OnTriggerStay")), Method("Toucher", "OnTriggerStay"))
            << "a native base takes the collider";
        // RenderTexture is neither Collider nor one of its bases, so a collider can't be passed
        // and the slot stays empty.
        EXPECT_EQ(record->GetMethod(MessageSlot("OnTriggerExit")), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Script error: OnTriggerExit\nThis message parameter has to "
                                                           "be of type: Collider\nThe message will be ignored."});
        MonoScriptCache::Release(record);
    }
}

TEST_F(ScriptCache, SignatureCheckNamesTheExpectedTypes)
{
    monotest::LogRecorder log;
    // The expected types are compared position by position. Plain's method takes two
    // RenderTextures, so the first entry fits and the second doesn't, which is enough to refuse
    // it.
    const ScriptingClassPtr types[] = {monotest::EngineClass("RenderTexture"), monotest::EngineClass("Collision")};
    EXPECT_FALSE(
        CheckMessageMethodSignature(Method("Plain", "OnRenderImage"), monotest::TestClass("Plain"), types, 2, nullptr));
    ASSERT_EQ(log.Entries().size(), 1u);
    // The error lists all the expected types, not just the one that failed.
    EXPECT_EQ(log.Entries()[0].message, "Script error(Plain): OnRenderImage.\nThe function parameters have to be of "
                                        "type: RenderTexture and Collision.\nThe function will be ignored.");
    const ScriptingClassPtr fits[] = {monotest::EngineClass("RenderTexture"), monotest::EngineClass("RenderTexture")};
    EXPECT_TRUE(
        CheckMessageMethodSignature(Method("Plain", "OnRenderImage"), monotest::TestClass("Plain"), fits, 2, nullptr));
}

TEST_F(ScriptCache, RecordsAreSharedAndGoWithTheirLastHolder)
{
    // Compared with a baseline instead of zero, so records held elsewhere don't disturb the
    // counts.
    const size_t before = GetScriptCacheCount();
    ScriptingClassPtr klass = monotest::TestClass("Plain");
    MonoScriptCache* a = AcquireMonoScriptCache(klass, nullptr);
    MonoScriptCache* b = AcquireMonoScriptCache(klass, nullptr);
    EXPECT_EQ(a, b);
    // Two holders plus the registry's own reference make 3. Releasing a leaves 2 and the record
    // stays; releasing b leaves only the registry's, and the record is removed.
    EXPECT_EQ(a->refCount.load(), 3);
    // The lookup adds no reference: two releases are still enough to remove the record. Its result
    // is therefore only good while somebody holds the record.
    EXPECT_EQ(manager->FindScriptCache(GetScriptClassKeyHash(klass), klass), a);
    MonoScriptCache::Release(a);
    EXPECT_EQ(GetScriptCacheCount(), before + 1);
    MonoScriptCache::Release(b);
    EXPECT_EQ(GetScriptCacheCount(), before);
    // From here on a and b point to a freed record, so the check goes by class.
    EXPECT_EQ(manager->FindScriptCache(GetScriptClassKeyHash(klass), klass), nullptr);
    // Held again: a new record.
    MonoScriptCache* again = AcquireMonoScriptCache(klass, nullptr);
    // One holder and the registry.
    EXPECT_EQ(again->refCount.load(), 2);
    MonoScriptCache::Release(again);
}

// The registry is searched by hash, so two classes with equal hashes can only be told apart by
// comparing the class as well.
TEST_F(ScriptCache, ClassesWhoseKeysHashAlikeKeepTheirOwnRecords)
{
    ScriptingClassPtr first = monotest::TestClass("HashTwin330");
    ScriptingClassPtr second = monotest::TestClass("HashTwin166078");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A key is built from image file, namespace and class name, joined by colons.
    EXPECT_EQ(GetScriptClassKey(first), "TestEngine.dll:Tests:HashTwin330");
    // A precondition: if the hashes differed, the rest would pass without testing a collision.
    ASSERT_EQ(GetScriptClassKeyHash(first), GetScriptClassKeyHash(second));
    MonoScriptCache* a = AcquireMonoScriptCache(first, nullptr);
    MonoScriptCache* b = AcquireMonoScriptCache(second, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->klass, first);
    EXPECT_EQ(b->klass, second);
    // The twins register different methods, Start on the first and FixedUpdate on the second, so a
    // mixed-up record would show in its table too.
    EXPECT_NE(a->GetMethod(kSlotStart), nullptr);
    EXPECT_EQ(b->GetMethod(kSlotStart), nullptr);
    EXPECT_NE(b->GetMethod(kSlotFixedUpdate), nullptr);
    // Releasing one leaves the other registered.
    MonoScriptCache::Release(a);
    EXPECT_EQ(FindScriptCache(GetScriptClassKeyHash(second), second), b);
    MonoScriptCache::Release(b);
}

TEST_F(ScriptCache, ClassKeys)
{
    EXPECT_EQ(GetScriptClassKey(nullptr), "ClassNotFound");
    // A null class has a fixed key and so a usable hash. 13 is the length of that text without its
    // terminator.
    EXPECT_EQ(GetScriptClassKeyHash(nullptr), MurmurHash2("ClassNotFound", 13, 0xD00DD00Du));
    ScriptingClassPtr inner = monotest::TestClass("Inner");
    // Depending on the lookup, a nested class is found by its bare name or only with the outer
    // class in front; both are accepted.
    if (inner == nullptr)
        inner = monotest::TestClass("Outer+Inner");
    ASSERT_NE(inner, nullptr);
    // The key includes the outer class, so nested classes of the same name in different outer
    // classes get different keys.
    EXPECT_EQ(GetScriptClassKey(inner), "TestEngine.dll:Tests:Outer+Inner");
}

// The loading thread and the main thread resolve scripts at once: both must
// end up with one record per class, each freed exactly when its last holder
// lets go.
TEST_F(ScriptCache, BuiltHeldAndReleasedFromTwoThreads)
{
    const size_t before = GetScriptCacheCount();
    const char* names[] = {"Mover", "Plain", "Derived", "Asset", "HashTwin330", "HashTwin166078"};
    std::vector<ScriptingClassPtr> classes;
    for (const char* n : names)
        classes.push_back(monotest::TestClass(n));
    // Holds both threads at the start line so that their rounds overlap.
    std::atomic<bool> go{false};
    // Each thread appends only to its own vector, so no lock is needed; the vectors are read after
    // the join.
    std::vector<MonoScriptCache*> seen[2];
    auto work = [&](int side)
    {
        // Only the new thread has to attach, and before it touches a class; side 0 runs on the
        // test's own thread.
        ScriptingThreadPtr attached = side == 1 ? ScriptingThreadAttach(GetScriptingDomain()) : nullptr;
        while (!go.load())
            std::this_thread::yield();
        for (int round = 0; round < 200; ++round)
        {
            // The sides are one class apart: in round 0 side 0 takes Mover and side 1 Plain, in
            // round 1 Plain and Derived. They keep meeting on classes that the other has just
            // used.
            ScriptingClassPtr klass = classes[static_cast<size_t>((round + side) % classes.size())];
            MonoScriptCache* record = AcquireMonoScriptCache(klass, nullptr);
            if (record->klass != klass)
                ADD_FAILURE() << "a record of another class";
            // Rounds 0, 3, 6 and so on up to 198 keep their reference, 67 per side. The others let
            // go at once, so records can be freed and rebuilt while the other thread asks for
            // them.
            if (round % 3 == 0)
                seen[side].push_back(record);
            else
                MonoScriptCache::Release(record);
        }
        if (attached)
            ScriptingThreadDetach(attached);
    };
    {
        // Collects the errors that building Mover's table logs from either thread. The block ends
        // after the join, so the recorder outlives both workers.
        monotest::LogRecorder quiet;
        std::thread loading(work, 1);
        go.store(true);
        work(0);
        loading.join();
    }
    for (MonoScriptCache* a : seen[0])
        for (MonoScriptCache* b : seen[1])
        {
            if (a->klass == b->klass)
            {
                EXPECT_EQ(a, b) << "one record per class while held";
            }
        }
    // A record appears once for each reference taken, so the same pointer is released as often as
    // it is listed.
    for (auto& held : seen)
        for (MonoScriptCache* record : held)
            MonoScriptCache::Release(record);
    EXPECT_EQ(GetScriptCacheCount(), before);
}

// Script assets: resolving, re-resolving and letting go.
TEST_F(ScriptCache, ScriptAssetsHoldTheRecordOfTheirClass)
{
    MonoScript* script = NewObject<MonoScript>();
    script->Init("", "Plain", "Tests", "TestEngine.dll", false);
    EXPECT_EQ(manager->GetScripts().count(script->GetInstanceID()), 1u);
    // Until its class is resolved, a script reports the building state.
    EXPECT_EQ(script->GetScriptType(), kScriptTypeBuilding);
    script->PostLoad(2); // read from a file: resolved on the loading thread instead
    EXPECT_EQ(script->GetClass(), nullptr);
    script->PostLoadOnLoadingThread();
    EXPECT_EQ(script->GetClass(), monotest::TestClass("Plain"));
    EXPECT_EQ(script->GetScriptTypeState(), kScriptTypeValid);
    EXPECT_EQ(script->GetScriptFullClassName(), "Tests.Plain");
    EXPECT_EQ(FindMonoScriptForClass(monotest::TestClass("Plain")), script);
    EXPECT_EQ(FindMonoScriptByClassName("Plain"), script);
    // The name lookup is case-sensitive.
    EXPECT_EQ(FindMonoScriptByClassName("plain"), nullptr);
    MonoScriptCache* record = script->GetScriptCache();
    // The script holds one reference and the registry the other.
    EXPECT_EQ(record->refCount.load(), 2);

    MonoScript* made = CreateMonoScriptForClass(monotest::TestClass("Plain"));
    EXPECT_EQ(made->GetScriptCache(), record) << "one record per class";
    EXPECT_EQ(made->GetAssemblyName(), "TestEngine.dll");
    EXPECT_EQ(CastToMonoScript(made), made);
    EXPECT_TRUE(made->ShouldSkipReferenceScan());
    EXPECT_EQ(CastToMonoScript(manager), nullptr);
    DeleteObject(made);
    // The second script took a reference of its own, and deleting it gives back exactly that one.
    EXPECT_EQ(record->refCount.load(), 2);

    // Read before the delete, since the set is checked by ID afterwards.
    const InstanceID id = script->GetInstanceID();
    DeleteObject(script);
    EXPECT_EQ(FindMonoScriptForClass(monotest::TestClass("Plain")), nullptr);
    EXPECT_EQ(manager->GetScripts().count(id), 0u) << "a vanished script leaves the set";
    // The script was the last holder, so the record went with it. The old record pointer is
    // dangling now and the lookup has to go by class.
    EXPECT_EQ(FindScriptCache(GetScriptClassKeyHash(monotest::TestClass("Plain")), monotest::TestClass("Plain")),
              nullptr);
}
} // namespace
