// Coroutines of script components: every kind of yielded value, waiting on
// another coroutine, stopping, the owner's deactivation, and the release of
// records whose managed Coroutine objects are finalized on another thread.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <algorithm>
#include <thread>
#include <vector>

using namespace scripttest;

namespace
{
// Looks for the whole entry, prefix such as "R:" included, anywhere in the journal. It tells
// nothing about order or repetition, so tests that depend on those compare the journal itself.
bool Saw(const std::string& entry)
{
    return std::find(Journal().begin(), Journal().end(), entry) != Journal().end();
}

// The members are initialized in the order they are declared: the object first, then the script
// that needs it, and last the count that both must precede.
struct RoutineWorld : ScriptWorld
{
    Velto::GameObject& go = NewGameObject("Routines");
    MonoBehaviour* routines = AddScript(go, "Routines", Plan{"R", {}});
    // The count is global rather than per behaviour, so the tests compare with this starting value
    // and not with zero.
    size_t baseline = GetLiveCoroutineRecordCount();
};
} // namespace

TEST(Coroutines, EveryYieldKindResumesAtItsPoint)
{
    struct YieldCase
    {
        const char* method;
        const char* first;
        const char* resumed;
        double dt;
        // With 0 here, the check for "not yet" just repeats the one made right after the start.
        int framesWithout; // frames after which it has not resumed yet
        int framesWith;    // frames after which it has
    };
    // The row for seconds brackets its wait instead of naming one exact frame: at 0.1 per frame it
    // must still wait after 3 frames (0.3) and must have resumed after 7 (0.7). The other rows
    // must resume within a single frame.
    const YieldCase cases[] = {
        {"YieldNull", "null 0", "null 1", 0.02, 0, 1},        {"YieldInt", "int 0", "int 1", 0.02, 0, 1},
        {"YieldZeroSeconds", "zero 0", "zero 1", 0.02, 0, 1}, {"YieldSeconds", "seconds 0", "seconds 1", 0.1, 3, 7},
        {"YieldFixed", "fixed 0", "fixed 1", 0.02, 0, 1},     {"YieldEndOfFrame", "end 0", "end 1", 0.02, 0, 1},
    };
    for (const YieldCase& c : cases)
    {
        RoutineWorld world;
        Coroutine* record = CallScript(*world.routines, c.method);
        EXPECT_NE(record, nullptr) << c.method << ": a waiting coroutine is returned";
        EXPECT_TRUE(Saw(std::string("R:") + c.first)) << c.method << ": the first step runs inside the start";
        EXPECT_FALSE(Saw(std::string("R:") + c.resumed)) << c.method << ": not during the start";
        world.Frames(c.framesWithout, c.dt);
        EXPECT_FALSE(Saw(std::string("R:") + c.resumed)) << c.method << " after " << c.framesWithout;
        // Runs just the remaining frames, so the total is framesWith: for YieldSeconds 3 frames
        // have passed and 4 more follow.
        world.Frames(c.framesWith - c.framesWithout, c.dt);
        EXPECT_TRUE(Saw(std::string("R:") + c.resumed)) << c.method << " after " << c.framesWith;
        // Resuming once is not the end of every routine: YieldNull, for one, has a further step,
        // "null 2". These frames let the enumerator run out before the records are counted.
        world.Frames(3, c.dt);
        EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline) << c.method << ": the ended record is freed";
        EXPECT_EQ(world.routines->GetCoroutineCount(), 0u) << c.method;
    }
}

TEST(Coroutines, YieldingNullStepsOncePerFrameAfterTheUpdate)
{
    RoutineWorld world;
    CallScript(*world.routines, "YieldNull");
    world.Frame();
    // Comparing the whole journal also rules out a second step in the same frame, which looking
    // for "null 1" alone would miss.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:null 0", "R:null 1"}));
    world.Frame();
    EXPECT_EQ(Journal().back(), "R:null 2");
}

TEST(Coroutines, AnEnumeratorThatEndsInItsFirstStepGivesNoRecord)
{
    RoutineWorld world;
    // Null here means that the coroutine has already ended, not that it was refused; the journal
    // entry checked next proves that its step ran.
    EXPECT_EQ(CallScript(*world.routines, "EndsAtOnce"), nullptr);
    EXPECT_TRUE(Saw("R:ends"));
    EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline);
}

TEST(Coroutines, YieldingACoroutineResumesWhenItEnds)
{
    RoutineWorld world;
    CallScript(*world.routines, "YieldCoroutine");
    // Both entries are there before any frame: the inner coroutine runs its first step while the
    // outer one is still being started.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:outer 0", "R:inner 0"}));
    // One frame has to be enough for both. A waiter that was merely queued again when the inner
    // coroutine ended would need a second frame for "outer 1".
    world.Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"R:outer 0", "R:inner 0", "R:inner 1", "R:outer 1"}))
        << "the waiter steps at once when the inner coroutine ends";
}

TEST(Coroutines, OnlyOneCoroutineMayWaitForAnother)
{
    RoutineWorld world;
    monotest::LogRecorder log;
    // Leaves its Coroutine object where KeptCoroutine() and later script calls find it, so that
    // two different behaviours can wait on the same one.
    CallScript(*world.routines, "StartKept");
    MonoBehaviour* second = world.AddScript(world.go, "Routines", Plan{"S", {}});
    // The order of the two calls decides the outcome: R comes first and takes the only place for a
    // waiter, S is turned down and logs the message.
    CallScript(*world.routines, "WaitOnKept");
    CallScript(*second, "WaitOnKept");
    EXPECT_EQ(log.Count("Another coroutine is already waiting for this coroutine!"), 1u);
    world.Frames(2);
    EXPECT_TRUE(Saw("R:wait 1"));
    EXPECT_FALSE(Saw("S:wait 1")) << "the refused waiter never resumes";
}

TEST(Coroutines, YieldingAFinishedCoroutineOverAndOverDoesNotRecurse)
{
    RoutineWorld world;
    CallScript(*world.routines, "StartKept");
    // Lets the kept coroutine end. Its record stays readable afterwards because the managed object
    // still refers to it, and being done is the precondition of the loop below.
    world.Frames(2);
    ASSERT_NE(KeptCoroutine(), nullptr);
    ASSERT_TRUE(KeptCoroutine()->record->done);
    // 100000 immediate resumptions in one step: a nested call per resumption
    // would exhaust the stack.
    EXPECT_EQ(CallScript(*world.routines, "YieldFinishedMany"), nullptr);
    // All the resumptions took place inside the start, which is why it returned null as for
    // EndsAtOnce. This entry shows that the loop got to its end.
    EXPECT_TRUE(Saw("R:many done"));
}

TEST(Coroutines, StoppingFromInsideItsOwnStepEndsIt)
{
    RoutineWorld world;
    CallScript(*world.routines, "StartStopsItself");
    // More frames than the routine needs to reach the stop, so a coroutine that was still queued
    // would have had time to write "stops 2".
    world.Frames(3);
    EXPECT_TRUE(Saw("R:stops 1")) << "the step that stops it finishes";
    EXPECT_FALSE(Saw("R:stops 2"));
    EXPECT_EQ(world.routines->GetCoroutineCount(), 0u);
    // Ending and freeing are separate: the behaviour's list is empty by now, yet the record may be
    // read as long as its managed object holds it.
    EXPECT_TRUE(KeptCoroutine()->record->done) << "the managed object keeps the record";
}

TEST(Coroutines, AnExceptionInAStepIsLoggedAndEndsTheCoroutine)
{
    RoutineWorld world;
    monotest::LogRecorder log;
    CallScript(*world.routines, "Throws");
    world.Frames(2);
    EXPECT_EQ(log.Count("in step"), 1u);
    // An exception has to release the record just as a normal end does; otherwise the count would
    // stay above the baseline.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline);
}

TEST(Coroutines, DisablingKeepsThemDeactivatingStopsThem)
{
    RoutineWorld world;
    CallScript(*world.routines, "YieldSeconds");
    world.routines->SetEnabled(false);
    // 8 frames of 0.1 make 0.8, past the 7 frames within which the same routine must resume in the
    // table of yield kinds.
    world.Frames(8, 0.1);
    EXPECT_TRUE(Saw("R:seconds 1")) << "a disabled behaviour's coroutines run on";

    // The first half has written "seconds 1". Left in the journal, it would make the final check
    // fail whatever the deactivation did.
    Journal().clear();
    world.routines->SetEnabled(true);
    CallScript(*world.routines, "YieldSeconds");
    world.go.SetActive(false);
    // Checked before any frame runs: the coroutines have to be gone when SetActive returns, not at
    // the next update.
    EXPECT_EQ(world.routines->GetCoroutineCount(), 0u);
    // Activating the object again must not revive the wait, and the 8 frames after it give a
    // surviving one enough time to show itself.
    world.go.SetActive(true);
    world.Frames(8, 0.1);
    EXPECT_FALSE(Saw("R:seconds 1")) << "deactivation stopped it";
    EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline);
}

TEST(Coroutines, StartingOnAnInactiveObjectIsRefused)
{
    ScriptWorld world;
    monotest::LogRecorder log;
    Velto::GameObject& go = world.NewGameObject("Sleeping", false);
    MonoBehaviour* routines = world.AddScript(go, "Routines", Plan{"R", {}});
    ASSERT_NE(routines, nullptr);
    // The enumerator is made by hand, so that StartCoroutineManaged is called directly and its
    // null result can be seen here.
    ScriptingMethodPtr method = FindScriptingMethod(routines->GetScriptClass(), "YieldNull", 0);
    ScriptingInvocation invocation(method);
    invocation.target = routines->GetInstance();
    ScriptingObjectPtr enumerator = invocation.Invoke();
    EXPECT_EQ(routines->StartCoroutineManaged(enumerator), nullptr);
    EXPECT_EQ(log.Count("Coroutine couldn't be started because the the game object 'Sleeping' is inactive!"),
              1u);
}

// The finalizer of a managed Coroutine runs on the collector's thread; the
// records are main-thread data, so the release waits for the main thread.
TEST(Coroutines, ReleaseFromAnotherThreadWaitsForTheMainThread)
{
    RoutineWorld world;
    CallScript(*world.routines, "StartKept");
    world.Frames(2);
    ManagedCoroutine* managed = KeptCoroutine();
    ASSERT_NE(managed, nullptr);
    Coroutine* record = managed->record;
    ASSERT_TRUE(record->done);
    // This count includes the finished record, which its managed object still holds. The release
    // should therefore bring it down by exactly one, to live - 1.
    const size_t live = GetLiveCoroutineRecordCount();

    std::thread finalizer([record] { ReleaseCoroutineFromManaged(record); });
    // Joined before anything is checked, so the main thread reads the counts with no other thread
    // at work on them.
    finalizer.join();
    // The managed object no longer points at it: nothing releases it twice.
    managed->record = nullptr;
    // Clears the static as well, so nothing later reaches a managed object that has no record any
    // more.
    KeptCoroutine() = nullptr;
    EXPECT_EQ(GetPendingCoroutineReleaseCount(), 1u);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), live) << "not freed on the other thread";
    // The frame is what carries out the pending release: the queue goes from 1 to 0 and the record
    // is freed with it.
    world.Frame();
    EXPECT_EQ(GetPendingCoroutineReleaseCount(), 0u);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), live - 1) << "freed by the player loop";
}

TEST(Coroutines, AFinalizedCoroutineObjectReleasesItsRecordThroughTheMainThread)
{
    RoutineWorld world;
    CallScript(*world.routines, "StartKept");
    world.Frames(2);
    const size_t live = GetLiveCoroutineRecordCount();
    // Makes sure that there is a finished record left to release; without one, the comparison with
    // live - 1 would prove nothing.
    ASSERT_GT(live, world.baseline);
    ManagedCoroutine* managed = KeptCoroutine();
    ASSERT_NE(managed, nullptr);
    // The finalizer belongs to the class of the managed object, so the Coroutine is viewed as a
    // plain ambrel object to get at it.
    ambrel::Object* object = reinterpret_cast<ambrel::Object*>(managed);
    ASSERT_NE(object->klass->finalizer, nullptr) << "the managed Coroutine has a finalizer";

    // When the collector finds the object unreachable is up to the collector:
    // run its finalizer the way the collector's thread does, at a known point.
    // The static keeps the object alive meanwhile, so the collector cannot run
    // it a second time.
    std::thread finalizerThread(
        [object]
        {
            // A native thread has to be attached to the domain while it runs managed code, and is
            // detached before it ends.
            ambrel::Thread* attached = ambrel::AttachThread(ambrel::GetDomain());
            object->klass->finalizer(object);
            ambrel::DetachThread(attached);
        });
    finalizerThread.join();
    // The record has been handed over by now. With the pointer cleared, a later real finalization
    // finds nothing to release a second time.
    managed->record = nullptr;
    KeptCoroutine() = nullptr;
    EXPECT_EQ(GetPendingCoroutineReleaseCount(), 1u);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), live) << "not freed on the finalizer's thread";
    world.Frame();
    EXPECT_EQ(GetPendingCoroutineReleaseCount(), 0u);
    // An upper bound, not an exact count: the test still passes if further records are freed in
    // the same frame.
    EXPECT_LE(GetLiveCoroutineRecordCount(), live - 1) << "freed by the player loop";
}

TEST(Coroutines, StoppingTheWaitedForCoroutineEndsTheWaiter)
{
    RoutineWorld world;
    CallScript(*world.routines, "StartKept");
    CallScript(*world.routines, "WaitOnKept");
    ASSERT_NE(KeptCoroutine(), nullptr);
    // Stops the inner coroutine while the other one waits for it. The wait then can't be
    // fulfilled, so the waiter has to be ended as well, without a step.
    world.routines->StopCoroutine(KeptCoroutine()->record);
    EXPECT_TRUE(KeptCoroutine()->record->done);
    world.Frames(3);
    EXPECT_TRUE(Saw("R:wait 0"));
    EXPECT_FALSE(Saw("R:wait 1")) << "the waiter never resumes";
    EXPECT_EQ(world.routines->GetCoroutineCount(), 0u);
    // Two records were made. The waiter's is freed, while the stopped one's remains because
    // KeptCoroutine() still refers to its managed object, which gives baseline + 1.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline + 1) << "only the kept record, for its managed object";
}

// Owners with waiting coroutines destroyed while the batch-delete thread runs
// their destructors: the waits are dropped on the main thread, no step runs
// for them, every record is freed, and nothing on the deletion thread touches
// a record (the thread sanitizer build checks that).
TEST(Coroutines, OwnersDestroyedThroughTheBatchThreadDropTheirWaits)
{
    // The inner block makes the world go away before the thread is stopped, so whatever its
    // teardown destroys still finds the thread running.
    StartBatchDeleteThread();
    {
        RoutineWorld world;
        std::vector<Velto::GameObject*> owners;
        for (int i = 0; i < 64; ++i)
        {
            Velto::GameObject& go = world.NewGameObject("Owner");
            MonoBehaviour* owner = world.AddScript(go, "Routines", Plan{"O", {}});
            // Two waits per owner, so dropping just the first one would be noticed: 64 owners with
            // 2 each give the 128 records expected below.
            CallScript(*owner, "YieldNull");
            CallScript(*owner, "YieldNull");
            owners.push_back(&go);
        }
        EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline + 128);
        // Drops the entries of the 128 first steps, so that a single later step is enough to make
        // the journal non-empty.
        Journal().clear();
        for (Velto::GameObject* go : owners)
            DestroyObjectImmediate(go, true);
        world.Frames(3);
        // The destructors run on the other thread; waiting here means the counts are read after
        // they have finished.
        WaitForBatchDeletes();
        EXPECT_TRUE(Journal().empty()) << "no step runs for a destroyed owner";
        EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline) << "every dropped wait released its record";
    }
    StopBatchDeleteThread();
}

// Waits for the next frame have a list of their own in the delayed-call
// queue: stopping a coroutine while it waits there, in each way, ends it
// without another step and frees its record.
TEST(Coroutines, StoppingOneThatWaitsForTheNextFrameEndsItThere)
{
    struct StopCase
    {
        const char* name;
        // A plain function pointer will do because the lambdas capture nothing: the world and the
        // record reach them as arguments.
        void (*stop)(RoutineWorld& world, Coroutine* record);
    };
    const StopCase cases[] = {
        {"by its record", [](RoutineWorld& w, Coroutine* record) { w.routines->StopCoroutine(record); }},
        {"by its enumerator",
         [](RoutineWorld& w, Coroutine* record) { w.routines->StopCoroutineByEnumerator(record->enumerator); }},
        {"all of the behaviour's", [](RoutineWorld& w, Coroutine*) { w.routines->StopAllCoroutines(); }},
        {"by deactivating the owner", [](RoutineWorld& w, Coroutine*) { w.go.SetActive(false); }},
        {"by destroying the owner", [](RoutineWorld& w, Coroutine*) { DestroyObjectImmediate(w.routines, false); }},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RoutineWorld world;
        // Other calls may be queued already, so the wait is recognized by the difference of one
        // that it makes.
        const size_t queued = GetDelayedCallManager().GetQueuedCount();
        Coroutine* record = CallScript(*world.routines, "YieldNull");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), queued + 1);
        c.stop(world, record);
        // Read before any frame: the stop itself has to take the wait out of the queue, not leave
        // it there to be skipped later.
        EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), queued) << "its wait left the queue";
        world.Frames(3);
        EXPECT_EQ(Journal(), (std::vector<std::string>{"R:null 0"})) << "no step after the stop";
        EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline);
    }
}

// The waits for the next frame and the other waits of the same due time
// resume in the order they were made.
TEST(Coroutines, NullAndZeroSecondWaitsResumeInTheOrderTheyWereMade)
{
    // Both orders are needed. If one kind of wait always went first, one of the two rounds would
    // still pass.
    for (bool nullFirst : {true, false})
    {
        RoutineWorld world;
        CallScript(*world.routines, nullFirst ? "YieldNull" : "YieldZeroSeconds");
        CallScript(*world.routines, nullFirst ? "YieldZeroSeconds" : "YieldNull");
        Journal().clear();
        world.Frame();
        // Both entries have to come from the same frame, as the two waits fall due together; only
        // their order depends on which was made first.
        EXPECT_EQ(Journal(), nullFirst ? (std::vector<std::string>{"R:null 1", "R:zero 1"})
                                       : (std::vector<std::string>{"R:zero 1", "R:null 1"}));
        world.Frames(2);
        EXPECT_EQ(GetLiveCoroutineRecordCount(), world.baseline);
    }
}
