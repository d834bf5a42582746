/*
 * Tests the bridge between native and managed code: the internal-call registry, typed calls
 * through it, runtime start-up, thread attachment and the assembly load step. Native functions
 * enter the registry by name, and managed call sites find them through a resolver that looks them
 * up there. Registry, runtime and log hooks are process-wide, so the tests use names of their own,
 * and those that touch the runtime first call StartBridgeForTests. The thread tests share a table
 * of four attach entries and leave it empty by detaching as often as they attached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <filesystem>
#include <thread>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

namespace
{
int FirstFunction()
{
    return 1;
}
int SecondFunction()
{
    return 2;
}

// A name registered without a parameter list answers for any signature: "ToString()" and
// "ToString(System.String)" both reach FirstFunction. A name registered with a list is matched in
// full. Unknown, empty and null names give null.
TEST(InternalCallRegistry, ResolvesBothNameFormsAndKeepsTheLastRegistration)
{
    RegisterInternalCall("Tests.Registry::ToString", &FirstFunction);
    RegisterInternalCall("Tests.Registry::Exact(System.Int32)", &SecondFunction);
    const struct
    {
        const char* name;
        const void* expected;
    } cases[] = {
        {"Tests.Registry::ToString()", reinterpret_cast<const void*>(&FirstFunction)},
        {"Tests.Registry::ToString", reinterpret_cast<const void*>(&FirstFunction)},
        {"Tests.Registry::ToString(System.String)", reinterpret_cast<const void*>(&FirstFunction)},
        {"Tests.Registry::Exact(System.Int32)", reinterpret_cast<const void*>(&SecondFunction)},
        {"Tests.Registry::Missing", nullptr},
        {"Tests.Registry::Missing()", nullptr},
        {"Tests.Registry::toString()", nullptr}, // byte-wise
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupInternalCall(c.name), c.expected) << c.name;
    EXPECT_EQ(LookupInternalCall(nullptr), nullptr);

    // Registering the same name again replaces the function, so later lookups no longer see
    // FirstFunction.
    RegisterInternalCall("Tests.Registry::ToString", &SecondFunction);
    EXPECT_EQ(LookupInternalCall("Tests.Registry::ToString()"), reinterpret_cast<const void*>(&SecondFunction));
}

void DeclaredTwiceA() {}
void DeclaredTwiceB() {}
// Both lines put a stub under one name, which gives the stub run exactly one duplicate to report.
// Another duplicate name among the stubs would break the tests that expect a single log entry.
VELTO_INTERNAL_CALL("Tests.Registry::DeclaredTwice", DeclaredTwiceA)
VELTO_INTERNAL_CALL("Tests.Registry::DeclaredTwice", DeclaredTwiceB)

TEST(InternalCallRegistry, StubRunReportsANameRegisteredTwice)
{
    monotest::LogRecorder log;
    RegisterAllInternalCalls();
    EXPECT_EQ(log.Count("Internal call Tests.Registry::DeclaredTwice is registered twice"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u); // every other name once
    // Two stubs share one name, so N stubs fill N - 1 names. The check is "at least" because names
    // registered directly by other tests may be counted too.
    EXPECT_GE(GetInternalCallCount(), GetInternalCallStubCount() - 1);
}

int TableFunctionA()
{
    return 3;
}
int TableFunctionB()
{
    return 4;
}

TEST(InternalCallRegistry, TablesJoinTheStubRunAndCountEveryRow)
{
    // Static storage keeps the rows valid after the test returns, which matters if a later stub
    // run reads them again.
    static const InternalCallEntry kRows[] = {
        {"Tests.Table::A", &TableFunctionA},
        {"Tests.Table::B", &TableFunctionB},
    };
    const size_t before = GetInternalCallStubCount();
    AddInternalCallTable(kRows, 2);
    // A null table adds nothing even with a count of 3, and neither does a real table with a count
    // of 0. Only the first call moves the stub count, by 2.
    AddInternalCallTable(nullptr, 3);
    AddInternalCallTable(kRows, 0);
    EXPECT_EQ(GetInternalCallStubCount(), before + 2);

    monotest::LogRecorder log;
    RegisterAllInternalCalls();
    EXPECT_EQ(LookupInternalCall("Tests.Table::A()"), reinterpret_cast<const void*>(&TableFunctionA));
    EXPECT_EQ(LookupInternalCall("Tests.Table::B(System.Int32)"), reinterpret_cast<const void*>(&TableFunctionB));
    // The stubs of this file declare one name twice; the table adds no other.
    EXPECT_EQ(log.Entries().size(), 1u);
}

// A native function named with the engine's types, called from managed code
// named with its own: the object and string handles, a bool for a 32-bit
// flag, an enumeration, a reference for a pointer and a value record.
struct ManagedVector
{
    float x, y, z;
};
// The underlying type has to stay int32_t, since the native side receives the mode as a plain
// int32_t.
enum class ManagedMode : int32_t
{
    Second = 2,
};
struct NativeVector
{
    float x, y, z;
};
// NativeMix stores the handles it was given here, so that the test can compare them after the
// call.
ScriptingObjectHeader* gSeenSelf = nullptr;
ScriptingObjectHeader* gSeenText = nullptr;

// Spreads its arguments over the results so that each one can be checked. With flag true, mode
// Second and value {1, 2, 3} it returns {1, 2, 3}, made of the flag, the mode and value.z, and
// sets out to {2, 4, 6}.
NativeVector NativeMix(ScriptingObjectPtr self, ICallString text, int32_t flag, int32_t mode, NativeVector& out,
                       NativeVector value)
{
    gSeenSelf = self;
    gSeenText = text.str;
    out = NativeVector{value.x * 2, value.y * 2, value.z * 2};
    return NativeVector{float(flag), float(mode), value.z};
}

TEST(InternalCalls, ReachTheNativeFunctionThroughItsOwnType)
{
    RegisterInternalCall("Tests.Abi::Mix", &NativeMix);
    // The resolver has to be in place before the AMBREL_ICALL below runs, because that is how the
    // call site turns its name into a function.
    ambrel::SetInternalCallResolver(&LookupInternalCallTarget);
    // Made-up addresses are enough here: NativeMix only stores the handles and never reads through
    // them.
    ambrel::Object* self = reinterpret_cast<ambrel::Object*>(uintptr_t(0x1000));
    ambrel::String* text = reinterpret_cast<ambrel::String*>(uintptr_t(0x2000));
    ManagedVector out{};
    const ManagedVector got =
        AMBREL_ICALL("Tests.Abi::Mix(Tests.Abi,System.String,System.Boolean,Tests.Mode,Tests.Vector&,Tests.Vector)",
                     ManagedVector (*)(ambrel::Object*, ambrel::String*, bool, ManagedMode, ManagedVector&,
                                       ManagedVector))(self, text, true, ManagedMode::Second, out,
                                                       ManagedVector{1, 2, 3});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gSeenSelf), 0x1000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gSeenText), 0x2000u);
    EXPECT_EQ(got.x, 1.0f);
    EXPECT_EQ(got.y, 2.0f);
    EXPECT_EQ(got.z, 3.0f);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 6.0f);
}

int32_t NativeCount(int32_t value)
{
    return value + 1;
}

// A managed declaration that differs from the native function (here a float
// for an int) would call it with garbage: it stops the process instead.
TEST(InternalCallsDeathTest, ACallDeclaredWithOtherTypesThanTheNativeFunctionStops)
{
    // The threadsafe style runs the death test in a freshly started process instead of a bare
    // fork, which matters because this program also runs threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RegisterInternalCall("Tests.Abi::Count", &NativeCount);
    ambrel::SetInternalCallResolver(&LookupInternalCallTarget);
    // The matching declaration works, 41 + 1 = 42, so the death below comes from the types and not
    // from the registration.
    EXPECT_EQ(AMBREL_ICALL("Tests.Abi::Count(System.Int32)", int32_t (*)(int32_t))(41), 42);
    // "Tests.Abi::Count" was registered without a parameter list, so the lookup accepts the
    // System.Single form too. It is the comparison of function types that has to stop the call.
    EXPECT_DEATH(AMBREL_ICALL("Tests.Abi::Count(System.Single)", int32_t (*)(float))(41.0f),
                 "internal call .* called as .*, registered as ");
}

// Takes a running runtime down, fails to start it on an empty folder, then starts it on a real
// one. The last step also leaves the runtime up for the tests that follow.
TEST(ScriptingRuntime, StartUpFailsWithoutMetadataAndSucceedsWithIt)
{
    monotest::StartBridgeForTests();
    // Shutdown takes the stack-trace hook out of the log first.
    SetLogPreprocessHook(&StackTraceLogHook);
    ShutdownScriptingRuntime();
    // SetLogPreprocessHook returns the hook it replaces, so null here means that shutdown had
    // already removed StackTraceLogHook.
    EXPECT_EQ(SetLogPreprocessHook(nullptr), nullptr);
    EXPECT_FALSE(IsScriptingRuntimeInitialized());
    const std::string empty = velto::test::MakeManagedDataFolder() + "-empty";
    std::filesystem::create_directories(empty);
    const char* argv[] = {""};
    {
        monotest::LogRecorder log;
        EXPECT_FALSE(InitializeScriptingRuntime(empty.c_str(), empty.c_str(), 1, argv));
        EXPECT_EQ(log.Count("missing"), 1u);
    }
    // A failed start must leave nothing half initialised, or the second attempt below would not
    // begin from a clean state.
    EXPECT_FALSE(ambrel::IsInitialized());
    const std::string data = velto::test::MakeManagedDataFolder();
    EXPECT_TRUE(InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv));
    EXPECT_TRUE(ambrel::IsInitialized());
    EXPECT_NE(GetCurrentScriptingThread(), nullptr); // the main thread belongs to the runtime
    EXPECT_EQ(ambrel::GetDataDirectory(), data);
    std::filesystem::remove_all(empty);
}

// Attaching is counted per thread. Three attaches return the same entry with count 3, the first
// two detaches only lower the count, and the third releases the runtime thread. A fourth detach
// has nothing to undo and returns false. A new thread is used because the main thread already
// belongs to the runtime.
TEST(ScriptingThreadAttach, NestedAttachesShareOneRuntimeThread)
{
    monotest::StartBridgeForTests();
    std::thread worker([] {
        EXPECT_EQ(GetCurrentScriptingThread(), nullptr);
        ScriptingThreadAttachEntry* first = AttachCurrentThreadToScripting(GetScriptingDomain());
        ASSERT_NE(first, nullptr);
        ScriptingThreadPtr runtimeThread = GetCurrentScriptingThread();
        EXPECT_NE(runtimeThread, nullptr);
        EXPECT_EQ(AttachCurrentThreadToScripting(GetScriptingDomain()), first);
        EXPECT_EQ(AttachCurrentThreadToScripting(GetScriptingDomain()), first);
        EXPECT_EQ(first->count, 3);
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(GetCurrentScriptingThread(), runtimeThread);
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(GetCurrentScriptingThread(), nullptr);
        EXPECT_FALSE(DetachCurrentThreadFromScripting());
    });
    worker.join();
}

TEST(ScriptingThreadAttach, ANestedAttachFindsItsOwnEntryBehindAFreedOne)
{
    monotest::StartBridgeForTests();
    // The barrier orders the two threads in three phases: A attaches before B, B attaches before A
    // detaches, and A has detached before B attaches again. Without this order, B could take entry
    // 0 and the case under test would not arise.
    std::barrier sync(2);
    ScriptingThreadAttachEntry* bEntry = nullptr;
    std::thread a([&] {
        ASSERT_NE(AttachCurrentThreadToScripting(GetScriptingDomain()), nullptr); // takes entry 0
        sync.arrive_and_wait();                                                   // B takes entry 1
        sync.arrive_and_wait();
        EXPECT_TRUE(DetachCurrentThreadFromScripting()); // frees entry 0
        sync.arrive_and_wait();
    });
    std::thread b([&] {
        sync.arrive_and_wait();
        bEntry = AttachCurrentThreadToScripting(GetScriptingDomain());
        ASSERT_NE(bEntry, nullptr);
        sync.arrive_and_wait();
        // Passing this third barrier means that A has freed entry 0.
        sync.arrive_and_wait();
        ScriptingThreadPtr runtimeThread = GetCurrentScriptingThread();
        // Entry 0 is free now; the nested attach must still land on B's entry.
        EXPECT_EQ(AttachCurrentThreadToScripting(GetScriptingDomain()), bEntry);
        // One first attach and one nested attach on the same entry. A search that stopped at the
        // first free entry would have left this count at 1.
        EXPECT_EQ(bEntry->count, 2);
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(GetCurrentScriptingThread(), runtimeThread); // still attached
        EXPECT_TRUE(DetachCurrentThreadFromScripting());
        EXPECT_EQ(GetCurrentScriptingThread(), nullptr);
    });
    a.join();
    b.join();
}

// There are four attach entries, so of five threads holding on at once exactly one gets null.
// Which thread that is depends on scheduling, so only the totals are checked.
TEST(ScriptingThreadAttach, AFifthConcurrentThreadIsNotAttached)
{
    monotest::StartBridgeForTests();
    constexpr int kThreads = 5;
    std::barrier attached(kThreads);
    std::atomic<int> got{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            ScriptingThreadAttachEntry* e = AttachCurrentThreadToScripting(GetScriptingDomain());
            (e ? got : refused).fetch_add(1);
            // Without this wait, an early thread could detach and free its entry for the fifth,
            // and no thread would be refused.
            attached.arrive_and_wait(); // everyone holds what they got
            if (e)
                EXPECT_TRUE(DetachCurrentThreadFromScripting());
            else
                EXPECT_FALSE(DetachCurrentThreadFromScripting());
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(got.load(), 4);
    EXPECT_EQ(refused.load(), 1);
}

// Eight threads compete for four entries, 200 rounds each, to stress taking and freeing entries
// under contention.
TEST(ScriptingThreadAttach, ManyThreadsAttachAndDetachRepeatedly)
{
    monotest::StartBridgeForTests();
    std::vector<std::thread> threads;
    std::atomic<int> calls{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
            {
                // A null result is normal here when all entries are taken. The round is skipped
                // without a detach, since there is no attach to balance.
                if (AttachCurrentThreadToScripting(GetScriptingDomain()) == nullptr)
                    continue;
                // Managed strings are made and read only between attach and detach.
                if (ScriptingStringPtr s = NewScriptingString("attached"))
                    calls.fetch_add(ScriptingStringToUTF8(s) == "attached" ? 1 : 0);
                EXPECT_TRUE(DetachCurrentThreadFromScripting());
            }
        });
    for (auto& t : threads)
        t.join();
    // How many of the 1600 rounds get an entry depends on timing, so the test asks only that some
    // did.
    EXPECT_GT(calls.load(), 0);
}
}

namespace
{
int gCatcherCalls = 0;
// Counts before raising, because control does not come back from Raise.
void RegisterUECatcher()
{
    ++gCatcherCalls;
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "catcher"));
}
}

// Puts the handler class into LoadStep.dll, the one assembly in the test's list that can be
// opened, so the load step finds RegisterUECatcher there.
AMBREL_REGISTER(LoadStepTestClasses)
{
    ambrel::DefineClass("LoadStep.dll", "VeltoEngine", "UnhandledExceptionHandler", sizeof(ambrel::Object))
        .Method<&RegisterUECatcher>("RegisterUECatcher");
}

namespace
{
TEST(ScriptingLoadStep, OpensAssembliesByIndexAndRegistersTheCatcher)
{
    monotest::StartBridgeForTests();
    monotest::LogRecorder log;
    ScriptingImagePtr earlier = ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll");
    // Filling the table with a known image makes the three outcomes distinguishable: replaced,
    // kept, or set to null.
    std::vector<ScriptingImagePtr> images(4, earlier); // entries of an earlier load
    SetScriptingManagerTables(&images, &monotest::TestCommonClasses());
    const std::vector<EngineString> names = {"LoadStep.dll", "", "Missing.dll"};
    // Each name belongs to the image at its index. Index 0 is opened, index 1 is empty and stays
    // as it was, index 2 cannot be found and becomes null, and index 3 has no name and is cut off.
    LoadScriptingAssemblies(names, images);
    ASSERT_EQ(images.size(), 3u); // surplus dropped
    EXPECT_EQ(images[0], ScriptingOpenAssembly(GetScriptingDomain(), "LoadStep.dll"));
    EXPECT_EQ(images[1], earlier); // an empty name keeps its entry
    EXPECT_EQ(images[2], nullptr);
    EXPECT_EQ(gCatcherCalls, 1);
    ASSERT_EQ(log.Entries().size(), 1u); // the catcher's exception, logged; start-up goes on
    EXPECT_EQ(log.Entries()[0].type, kLogTypeException);
    // The manager tables point at the local images vector, so they have to be replaced before it
    // goes out of scope.
    monotest::StartBridgeForTests(); // the usual tables back
}
}
