/*
 * Exercises three facilities that live for the whole process: the ordered table of start-up and
 * shutdown entries, the fixed-size callback lists, and global objects whose creation moment is
 * chosen by a mode. Registrars and objects at namespace scope are in place before main, so the
 * tests share one table and call RunShutdownEntries first where they need a known state. The
 * registered functions append to recording vectors, which a test clears just before the pass it
 * measures and compares right after it.
 */
#include "core/log/CallbackArray.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/LabelledGlobalObject.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> gCalls;

void RecordInit(void* userData)
{
    // The user data must be a zero-terminated string; it is what tells the entries apart, since
    // they share this function.
    gCalls.push_back("init " + std::string(static_cast<const char*>(userData)));
}
void RecordCleanup(void* userData)
{
    gCalls.push_back("cleanup " + std::string(static_cast<const char*>(userData)));
}

// Non-const arrays, because user data travels as a plain void pointer. They have static storage,
// so the pointers stay valid for each later pass.
char kFive[] = "5";
char kOne[] = "1";
char kThree[] = "3";
char kLate[] = "late";
char kCleanupOnly[] = "cleanup-only";
char kAdder[] = "adder";
char kNested[] = "nested";

// Registered by static initialization, like every engine unit does.
StartupShutdownRegistrar gFive(&RecordInit, &RecordCleanup, 5, kFive);
// Registered as 5, 1, 3 on purpose: a pass in registration order would record "init 5" first and
// fail.
StartupShutdownRegistrar gOne(&RecordInit, &RecordCleanup, 1, kOne);
StartupShutdownRegistrar gThree(&RecordInit, &RecordCleanup, 3, kThree);
// Order 4 with no init: it must be missing from the start-up record yet still clean up between 5
// and 3.
StartupShutdownRegistrar gCleanupOnly(nullptr, &RecordCleanup, 4, kCleanupOnly);

// An init that registers another entry while the table runs (once per process).
void AddWhileRunning(void* userData)
{
    RecordInit(userData);
    // The entry stays in the table across restarts, so without this flag each new start-up would
    // add another "late" one. Order 100 lies behind the running entry's 6, so the same pass still
    // reaches it.
    static bool added = false;
    if (!added)
        AddStartupShutdownEntry(&RecordInit, &RecordCleanup, 100, kLate);
    added = true;
}
StartupShutdownRegistrar gAdder(&AddWhileRunning, &RecordCleanup, 6, kAdder);

// An init that starts the start-up pass again from inside it.
void NestedRun(void* userData)
{
    RecordInit(userData);
    RunStartupEntries();
}
// Order 2 puts the nested pass in the middle of the outer one, with entries both done and pending.
// Its null cleanup keeps it out of the shutdown record.
StartupShutdownRegistrar gNested(&NestedRun, nullptr, 2, kNested);

TEST(StartupShutdownTest, RunsInitsByOrderOnceAndCleanupsInReverse)
{
    // Other tests of this program may have started the engine already.
    RunShutdownEntries();
    // Orders 1, 2, 3, 5, 6 and 100. Each name appears once, so the nested pass must not make any
    // init run twice.
    const std::vector<std::string> inits{"init 1", "init nested", "init 3", "init 5", "init adder", "init late"};
    gCalls.clear();
    RunStartupEntries();
    EXPECT_EQ(inits, gCalls);

    gCalls.clear();
    // A second start-up without a shutdown in between must call nothing.
    RunStartupEntries();
    EXPECT_TRUE(gCalls.empty());

    // Cleanups run last entry first, whether or not the entry had an init.
    RunShutdownEntries();
    // Orders 100, 6, 5, 4, 3, 1; order 2 is absent because it has no cleanup.
    EXPECT_EQ((std::vector<std::string>{"cleanup late", "cleanup adder", "cleanup 5", "cleanup cleanup-only",
                                        "cleanup 3", "cleanup 1"}),
              gCalls);

    // After shutdown the engine can start again.
    gCalls.clear();
    RunStartupEntries();
    EXPECT_EQ(inits, gCalls);
}

TEST(StartupShutdownDeathTest, FullTableStopsTheProcess)
{
    // This style runs the statement in a freshly started copy of the test program, so the entries
    // added below never reach the table of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            for (int i = 0; i <= kMaxStartupShutdownEntries; ++i)
                AddStartupShutdownEntry(nullptr, nullptr, i, nullptr);
        },
        "");
    // The count in the parent is still below the limit, so the table stays usable for the other
    // tests.
    EXPECT_LT(GetStartupShutdownEntryCount(), kMaxStartupShutdownEntries);
}

std::vector<int> gInvoked;
void First()
{
    gInvoked.push_back(1);
}
void Second()
{
    gInvoked.push_back(2);
}
void Third()
{
    gInvoked.push_back(3);
}

TEST(CallbackArrayTest, FullListLogsAndRefuses)
{
    velto::test::ScopedLogCapture console(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    // The offset of 100 keeps log types apart from the ids 1 to 3 that the callbacks record in the
    // same vector.
    LogCallback recordType = [](const char*, const char*, LogType type) { gInvoked.push_back(100 + type); };
    SetLogCallbackHook(recordType, true);
    gInvoked.clear();

    CallbackArray list;
    // Filling the list with one function also shows that duplicates are accepted and take a slot
    // each.
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        EXPECT_TRUE(list.Register(&First));
    EXPECT_FALSE(list.Register(&Second));
    // The hook writes to gInvoked, so it is taken out before the list is invoked.
    SetLogCallbackHook(nullptr, false);

    EXPECT_EQ(kMaxCallback, list.GetCount());
    const std::vector<velto::test::ConsoleLine> lines = console.TakeConsole();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].text.find("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(std::vector<int>{100 + kLogTypeError}, gInvoked);

    gInvoked.clear();
    list.Invoke();
    // Parentheses matter: this is kMaxCallback copies of 1, not a two-element list. No 2 may
    // appear, as the refused callback was not stored.
    EXPECT_EQ(std::vector<int>(kMaxCallback, 1), gInvoked);
}

TEST(CallbackArrayTest, UnregisterRemovesFirstOccurrenceAndCloses)
{
    struct Case
    {
        const char* name;
        std::vector<void (*)()> registered;
        void (*removed)();
        std::vector<int> invoked;
    };
    // In the second row {2, 1, 2} must become {1, 2}: only the first match goes and the rest keep
    // their order. Filling the gap with the last entry would give {2, 1}.
    const Case cases[] = {
        {"middle of three", {&First, &Second, &Third}, &Second, {1, 3}},
        {"registered twice", {&Second, &First, &Second}, &Second, {1, 2}},
        {"not registered", {&First, &Third}, &Second, {1, 3}},
        {"only entry", {&First}, &First, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CallbackArray list;
        for (void (*callback)() : c.registered)
            list.Register(callback);
        list.Unregister(c.removed);
        ASSERT_EQ(c.invoked.size(), list.GetCount());
        // The slot just past the end must read as null after the removal.
        EXPECT_EQ(nullptr, list.Get(list.GetCount()));
        gInvoked.clear();
        list.Invoke();
        EXPECT_EQ(c.invoked, gInvoked);
    }
}

std::vector<std::string> gLevelCalls;
void OnLevel(int handle, AwakeFromLoadQueue& queue, int mode)
{
    (void)queue;
    gLevelCalls.push_back(std::to_string(handle) + "/" + std::to_string(mode));
}
void OnLevelAgain(int handle, AwakeFromLoadQueue&, int)
{
    gLevelCalls.push_back("again " + std::to_string(handle));
}
void SelfRemoving()
{
    // Recorded before the removal, while the entry is still registered.
    gInvoked.push_back(9);
    GetGlobalCallbacks().levelLoadFinished.Unregister(&SelfRemoving);
}

TEST(CallbackArrayTest, GlobalListsPassTheirArgumentsInSlotOrder)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks, &GetGlobalCallbacks());

    callbacks.beforeLevelPostLoad.Register(&OnLevel);
    callbacks.beforeLevelPostLoad.Register(&OnLevelAgain);
    // Only a reference is needed here; neither callback reads the queue.
    alignas(16) unsigned char fakeQueue[16];
    gLevelCalls.clear();
    callbacks.beforeLevelPostLoad.Invoke(101, *reinterpret_cast<AwakeFromLoadQueue*>(fakeQueue), 1);
    EXPECT_EQ((std::vector<std::string>{"101/1", "again 101"}), gLevelCalls);
    // The lists are global to the process, so the test takes its callbacks out again.
    callbacks.beforeLevelPostLoad.Unregister(&OnLevel);
    callbacks.beforeLevelPostLoad.Unregister(&OnLevelAgain);
    EXPECT_TRUE(callbacks.beforeLevelPostLoad.IsEmpty());

    // A callback may remove itself while its list runs.
    callbacks.levelLoadFinished.Register(&SelfRemoving);
    callbacks.levelLoadFinished.Register(&First);
    gInvoked.clear();
    callbacks.levelLoadFinished.Invoke();
    EXPECT_EQ(1u, callbacks.levelLoadFinished.GetCount());
    callbacks.levelLoadFinished.Unregister(&First);
}

// Constant-initialized, so it already holds 0 when gAtOnce builds its object during static
// initialization.
int gLive = 0;
struct Counted
{
    Counted() { ++gLive; }
    ~Counted() { --gLive; }
    // Raises the alignment of the type to 64, above the 16 and 32 requested below; the 7 shows
    // that the constructor ran.
    alignas(64) int value = 7;
};

LabelledGlobalObject<Counted> gAtStartup("AtStartup", "Tests", kMemLabelUtility, 16, kLabelledGlobalCreateAtStartup, 0);
LabelledGlobalObject<Counted> gAtOnce("AtOnce", "Tests", kMemLabelManager, 16, kLabelledGlobalCreateNow, 0);
// Snapshots taken during static initialization. They must follow the two objects, since
// definitions in one source file are initialized in order.
const bool gAtStartupExistedBeforeMain = gAtStartup.Get() != nullptr;
const bool gAtOnceExistedBeforeMain = gAtOnce.Get() != nullptr;
LabelledGlobalObject<Counted> gOnFirstUse("OnFirstUse", "Tests", kMemLabelManager, 16, kLabelledGlobalCreateOnFirstUse,
                                          0);
LabelledGlobalObject<Counted> gLongName("A name of exactly forty characters long!",
                                        "An area name that is much too long", kMemLabelUtility, 32,
                                        kLabelledGlobalCreateAtStartup, 0);

TEST(LabelledGlobalObjectTest, CreatedAndDestroyedByTheirMode)
{
    // Before start-up only the immediate one exists.
    EXPECT_TRUE(gAtOnceExistedBeforeMain);
    EXPECT_FALSE(gAtStartupExistedBeforeMain);

    RunShutdownEntries();
    EXPECT_EQ(0, gLive);
    EXPECT_EQ(nullptr, gAtOnce.Get());
    RunStartupEntries();
    ASSERT_NE(nullptr, gAtStartup.Get());
    EXPECT_EQ(7, gAtStartup.Get()->value);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(gAtStartup.Get()) % 64); // the type's alignment wins
    EXPECT_EQ(nullptr, gOnFirstUse.Get());
    Counted* first = gOnFirstUse.GetOrCreate();
    EXPECT_EQ(first, gOnFirstUse.GetOrCreate());
    EXPECT_EQ(nullptr, gAtOnce.Get()); // created once, at static initialization
    // gAtStartup, gLongName and gOnFirstUse; gAtOnce was destroyed by the shutdown and is not made
    // again.
    EXPECT_EQ(3, gLive);

    RunShutdownEntries();
    EXPECT_EQ(0, gLive);
    EXPECT_EQ(nullptr, gAtOnce.Get());
    EXPECT_EQ(nullptr, gAtStartup.Get());
    EXPECT_EQ(nullptr, gOnFirstUse.Get());
    gAtOnce.Destroy(); // harmless when gone
}

TEST(LabelledGlobalObjectTest, KeepsLabelAlignmentAndCutNames)
{
    // Names are cut to 31 characters, for the object and the area alike.
    EXPECT_STREQ("A name of exactly forty charact", gLongName.GetName());
    EXPECT_EQ(31u, std::string(gLongName.GetName()).size());
    EXPECT_STREQ("An area name that is much too l", gLongName.GetAreaName());
    EXPECT_EQ(kMemLabelUtility, gLongName.GetLabel());
    // 32 was requested, but the 64 of Counted is larger.
    EXPECT_EQ(64, gLongName.GetAlignment());
    EXPECT_STREQ("AtOnce", gAtOnce.GetName());
    EXPECT_EQ(kMemLabelManager, gAtOnce.GetLabel());
}
} // namespace
