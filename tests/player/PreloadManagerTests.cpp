// The loading thread's queue: priorities, first-in first-out integration,
// forced completion, stopping with queued work, references released on
// either thread. These run under the thread sanitizer as well.
#include "Runtime/player/PreloadManager.h"

#include "core/threads/Thread.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/player/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The shared event list that both the loading thread and the main thread write to, so access goes
// through the mutex. Get returns a copy, which lets a test walk the events without holding the
// lock while the loading thread may still be adding to them.
struct Journal
{
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// Counts destructor runs of RecordingOperation. It is atomic because the last release can happen
// on either thread. It is also shared by the whole process, so a test that reads it sets it to 0
// first.
std::atomic<int> gDestroyed{0};

// An operation whose behaviour the test steers through its public fields. The atomic flags may be
// changed while the loading thread is at work; gate and blocksLoader are plain and must be set
// before AddToQueue. The creator keeps the reference it got from new, so the object can be
// inspected after the queue has dropped its own, and must release it at the end. The journal is
// held by reference and has to outlive the operation.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(Journal& journal, std::string name, int priority = 0) : m_Journal(journal), m_Name(name)
    {
        SetPriority(priority);
    }
    ~RecordingOperation() override { gDestroyed.fetch_add(1); }

    // started is set before the wait at the gate, so a test can tell that the loading thread has
    // taken the operation while it is still held there. The journal entry and producedValue come
    // only after the gate has opened.
    void Perform() override
    {
        started.store(true);
        if (gate != nullptr)
            while (!gate->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_Journal.Add("perform " + m_Name);
        // Written by the loading thread, read by the main thread after it sees
        // the state change: the sanitizer checks that it is published.
        producedValue = 42;
    }
    bool IsReadyForIntegration(int) override { return ready.load(); }
    // producedValue stays a plain int on purpose of the check: as an atomic it would be
    // synchronised by itself, and the sanitizer could no longer notice a state change that fails
    // to publish it.
    void IntegrateMainThread() override
    {
        m_Journal.Add("integrate " + m_Name);
        EXPECT_EQ(producedValue, 42);
    }
    bool MustCompleteNextFrame() override { return mustComplete.load(); }
    bool CanProceedWithoutIntegration() override { return !blocksLoader; }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }

    // Null means Perform does not wait. Otherwise it points at an atomic owned by the test, which
    // must live until Perform has returned.
    std::atomic<bool>* gate = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> ready{true};
    std::atomic<bool> mustComplete{false};
    std::atomic<bool> allowActivation{true};
    // True makes CanProceedWithoutIntegration answer false, so the loading thread has to wait for
    // this operation's integration before it takes the next one.
    bool blocksLoader = false;
    int producedValue = 0;

private:
    Journal& m_Journal;
    std::string m_Name;
};

// Steps the main thread until the queue is empty or a second has passed.
void PumpUntilEmpty(PreloadOperationQueue& queue)
{
    // The step count bounds the wait, so a queue that does not drain leads to a failed check and
    // not to a hang. Nothing is reported here: callers have to check the outcome themselves.
    for (int i = 0; i < 1000 && queue.HasPendingOperations(); ++i)
    {
        queue.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The user data of the two callbacks below. Resumes and cleanups are counted apart because a
// record may have to be released without its coroutine being resumed. A second call of either
// shows up as a count of 2.
struct CoroutineRecord
{
    int resumed = 0;
    int cleaned = 0;
    Object* resumedWith = nullptr;
};
void ResumeCoroutine(Object* owner, void* user)
{
    static_cast<CoroutineRecord*>(user)->resumed++;
    static_cast<CoroutineRecord*>(user)->resumedWith = owner;
}
void CleanupCoroutineRecord(void* user)
{
    static_cast<CoroutineRecord*>(user)->cleaned++;
}
} // namespace

TEST(PreloadQueue, EqualPrioritiesRunInQueueingOrderAndHigherOnesFirst)
{
    Journal journal;
    PreloadOperationQueue queue;
    // The names are out of priority order so that sorting is visible: e (3) comes first, then b
    // and d (both 1) in queueing order, then a and c (both 0) in queueing order.
    std::vector<RecordingOperation*> ops = {
        new RecordingOperation(journal, "a", 0), new RecordingOperation(journal, "b", 1),
        new RecordingOperation(journal, "c", 0), new RecordingOperation(journal, "d", 1),
        new RecordingOperation(journal, "e", 3)};
    for (RecordingOperation* op : ops)
        queue.AddToQueue(op);
    // Nothing starts before the main thread's next step.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The sleep above gives a thread that was wrongly started by AddToQueue the time to journal
    // something.
    EXPECT_FALSE(queue.GetThread().IsRunning());
    EXPECT_TRUE(journal.Get().empty());

    queue.WaitForAllToComplete();
    const std::vector<std::string> expected = {"perform e", "integrate e", "perform b", "integrate b",
                                               "perform d", "integrate d", "perform a", "integrate a",
                                               "perform c", "integrate c"};
    // Only the perform entries are compared. The loading thread may go on to further operations
    // before the main thread integrates the first, so where the integrate entries fall between
    // them depends on timing. The rfind call from position 0 matches only at the start of the
    // string.
    std::vector<std::string> performed;
    for (const std::string& e : journal.Get())
        if (e.rfind("perform", 0) == 0)
            performed.push_back(e);
    EXPECT_EQ(performed, (std::vector<std::string>{"perform e", "perform b", "perform d", "perform a", "perform c"}));
    for (RecordingOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(op->GetRefCount(), 1) << "the queue dropped its reference";
        op->Release();
    }
    (void)expected;
}

TEST(PreloadQueue, AnIdleFrameDoesNotStartTheThread)
{
    PreloadOperationQueue queue;
    EXPECT_EQ(queue.GetIntegrationBudget(), 4);
    queue.UpdatePreloading();
    EXPECT_FALSE(queue.GetThread().IsRunning());
    EXPECT_FALSE(queue.HasPendingOperations());
}

TEST(PreloadQueue, BudgetFollowsTheLoadingThreadPriority)
{
    // Indexed by priority, 0 to 5. Priorities 3 and 5 give the same 4 as priority 1, while 0, 2
    // and 4 give 2, 10 and 50.
    const int expected[] = {2, 4, 10, 4, 50, 4};
    for (int priority = 0; priority <= 5; ++priority)
        EXPECT_EQ(PreloadOperationQueue::GetBudgetForPriority(priority), expected[priority]) << priority;
}

TEST(PreloadQueue, DisallowedActivationHoldsBackLaterOperationsUntilForced)
{
    Journal journal;
    PreloadOperationQueue queue;
    RecordingOperation* scene = new RecordingOperation(journal, "scene");
    scene->allowActivation = false;
    RecordingOperation* next = new RecordingOperation(journal, "next");
    CoroutineRecord waiting;
    next->SetCoroutineCallback(&ResumeCoroutine, nullptr, &waiting, &CleanupCoroutineRecord);
    queue.AddToQueue(scene);
    queue.AddToQueue(next);
    // Waits until the second operation has been performed although the first is still held, which
    // shows that the loading thread does not stop at an operation that is merely not activated.
    for (int i = 0; i < 200 && next->GetState() != kPreloadPerformed; ++i)
    {
        queue.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(next->GetState(), kPreloadPerformed);
    // Both are performed by now, so if the second could overtake the first, one of these updates
    // would integrate it.
    for (int i = 0; i < 5; ++i)
        queue.UpdatePreloading();
    EXPECT_FALSE(scene->IsDone());
    EXPECT_FALSE(next->IsDone()) << "integration is first in, first out";
    EXPECT_EQ(waiting.cleaned, 0);

    scene->SetAllowSceneActivation(true);
    // One update is enough for both: the first no longer holds the line, and the second was
    // performed long before.
    queue.UpdatePreloading();
    EXPECT_TRUE(scene->IsDone());
    EXPECT_TRUE(next->IsDone());
    // A null owner resolves to nothing: the coroutine is not resumed but its
    // record is released.
    EXPECT_EQ(waiting.resumed, 0);
    EXPECT_EQ(waiting.cleaned, 1);
    EXPECT_FALSE(next->HasCoroutineCallback());
    scene->Release();
    next->Release();

    // A forced completion ignores the flag.
    RecordingOperation* held = new RecordingOperation(journal, "held");
    held->allowActivation = false;
    queue.AddToQueue(held);
    queue.WaitForAllToComplete();
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(queue.GetThread().GetPriority(), kBelowNormalPriority) << "the priority is restored";
    held->Release();
}

// On a fixed clock a load takes the same frames however slowly the loading
// thread reads: the frame's update waits for it; a load held back by its
// script still waits for its script.
TEST(PreloadQueue, WithLoadsCompletingInTheirFrameOneUpdateFinishesASlowLoad)
{
    Journal journal;
    PreloadOperationQueue queue;
    // The switch is static and so applies to every queue in the process. It must be turned off
    // again below, or updates in later tests would wait for their loads too. The checks in between
    // are EXPECT for that reason: a failing ASSERT would return before the reset.
    PreloadOperationQueue::SetLoadsCompleteInTheirFrame(true);
    std::atomic<bool> gate{false};
    RecordingOperation* slow = new RecordingOperation(journal, "slow");
    slow->gate = &gate;
    RecordingOperation* after = new RecordingOperation(journal, "after");
    queue.AddToQueue(slow);
    queue.AddToQueue(after);
    // The gate needs a thread of its own, as the main thread is expected to be waiting inside
    // UpdatePreloading when it opens. Opened after that call on the main thread, it would leave
    // both sides waiting for each other.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.store(true);
    });
    queue.UpdatePreloading();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(after->IsDone()) << "what follows it in the queue too";
    opener.join();

    RecordingOperation* held = new RecordingOperation(journal, "held");
    held->allowActivation = false;
    queue.AddToQueue(held);
    // The update has to return with the operation unfinished. Waiting for loads in their frame
    // does not override the activation flag, unlike WaitForAllToComplete in the test before.
    queue.UpdatePreloading();
    EXPECT_FALSE(held->IsDone());
    held->SetAllowSceneActivation(true);
    queue.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    PreloadOperationQueue::SetLoadsCompleteInTheirFrame(false);
    for (RecordingOperation* op : {slow, after, held})
        op->Release();
}

TEST(PreloadQueue, AnOperationThatMustCompleteNextFrameCompletesTheWholeQueue)
{
    Journal journal;
    PreloadOperationQueue queue;
    // The operation in front is not allowed to activate, so an ordinary update would stop at it.
    // The urgent one behind it can only finish in a single update if the forced completion covers
    // what is queued ahead as well.
    RecordingOperation* slow = new RecordingOperation(journal, "slow");
    slow->allowActivation = false;
    RecordingOperation* urgent = new RecordingOperation(journal, "urgent");
    urgent->mustComplete = true;
    queue.AddToQueue(slow);
    queue.AddToQueue(urgent);
    queue.UpdatePreloading();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    slow->Release();
    urgent->Release();
}

TEST(PreloadQueue, AnOperationThatCannotProceedBlocksTheLoaderUntilIntegrated)
{
    Journal journal;
    PreloadOperationQueue queue;
    // Performed but not ready, this operation stays between its two halves for as long as the test
    // wants, which keeps the loading thread blocked for the check below.
    RecordingOperation* collect = new RecordingOperation(journal, "collect");
    collect->blocksLoader = true;
    collect->ready = false;
    RecordingOperation* after = new RecordingOperation(journal, "after");
    queue.AddToQueue(collect);
    queue.AddToQueue(after);
    for (int i = 0; i < 200 && collect->GetState() != kPreloadPerformed; ++i)
    {
        queue.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without this pause the check would pass simply because the loading thread had no time to
    // take the next operation.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(after->GetState(), kPreloadQueued) << "the next operation waits for the integration";
    collect->ready = true;
    PumpUntilEmpty(queue);
    const std::vector<std::string> events = journal.Get();
    // An ASSERT, since the lines below index into the list. The full order is perform collect,
    // integrate collect, perform after, integrate after.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], "integrate collect");
    EXPECT_EQ(events[2], "perform after");
    collect->Release();
    after->Release();
}

TEST(PreloadQueue, StopFinishesTakenWorkAndDropsWhatNeverRan)
{
    Journal journal;
    gDestroyed = 0;
    std::atomic<bool> gate{false};
    RecordingOperation* running = new RecordingOperation(journal, "running");
    running->gate = &gate;
    RecordingOperation* queued1 = new RecordingOperation(journal, "queued1");
    RecordingOperation* queued2 = new RecordingOperation(journal, "queued2");
    CoroutineRecord waiting;
    queued1->SetCoroutineCallback(&ResumeCoroutine, nullptr, &waiting, &CleanupCoroutineRecord);
    {
        // The queue gets an inner scope so that its destructor has run, after the explicit Stop,
        // before the last references are dropped and counted.
        PreloadOperationQueue queue;
        queue.AddToQueue(running);
        queue.UpdatePreloading();
        // The loading thread takes it and waits at the gate.
        while (!running->started.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queue.AddToQueue(queued1);
        queue.AddToQueue(queued2);
        // The gate opens only once the stop is under way, so the loading
        // thread never reaches the queued operations however it is scheduled.
        std::thread opener([&] {
            // Stop has to wait for the operation held at the gate, so the main thread cannot open
            // it. Polling the quit signal ties the opening to the stop itself and not to a guessed
            // delay.
            while (!queue.GetThread().IsQuitSignaled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gate.store(true);
        });
        queue.Stop();
        opener.join();
        EXPECT_FALSE(queue.GetThread().IsRunning());
        EXPECT_FALSE(queue.HasPendingOperations());
        // The operation already taken is both performed and integrated within Stop, as the journal
        // confirms below. The two others keep their queued state and lose only the queue's
        // reference, and the waiting coroutine is released without being resumed.
        EXPECT_TRUE(running->IsDone());
        EXPECT_EQ(queued1->GetState(), kPreloadQueued);
        EXPECT_EQ(queued1->GetRefCount(), 1);
        EXPECT_EQ(queued2->GetRefCount(), 1);
        EXPECT_EQ(waiting.resumed, 0);
        EXPECT_EQ(waiting.cleaned, 1);
    }
    const std::vector<std::string> events = journal.Get();
    EXPECT_EQ(events, (std::vector<std::string>{"perform running", "integrate running"}));
    running->Release();
    queued1->Release();
    queued2->Release();
    // Each of the three releases above was the last one: the finished operation and the two that
    // never ran are deleted alike.
    EXPECT_EQ(gDestroyed.load(), 3);
}

TEST(PreloadQueue, TheLastReferenceMayBeDroppedOnEitherThread)
{
    Journal journal;
    gDestroyed = 0;
    PreloadOperationQueue queue;
    constexpr int kCount = 40;
    std::vector<RecordingOperation*> ops;
    for (int i = 0; i < kCount; ++i)
        ops.push_back(new RecordingOperation(journal, "op" + std::to_string(i)));
    // Everything is queued before the other thread starts releasing. From then on the queue's own
    // reference must keep each operation alive, since the creator's may go before the operation
    // has even been performed.
    for (RecordingOperation* op : ops)
        queue.AddToQueue(op);
    // Another thread drops the creators' references while the main thread
    // integrates; whichever release comes last deletes.
    std::thread releaser([&] {
        // One release every 200 microseconds spreads 40 of them over at least 8 milliseconds, so
        // they overlap with the main thread's steps. No operation may be touched after its release
        // here, because it may already be deleted.
        for (RecordingOperation* op : ops)
        {
            op->Release();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    PumpUntilEmpty(queue);
    releaser.join();
    EXPECT_FALSE(queue.HasPendingOperations());
    // Exactly 40: fewer would mean a leaked operation, more a double deletion.
    EXPECT_EQ(gDestroyed.load(), kCount);
}

TEST(PreloadQueue, AnOperationMayBeQueuedFromAnotherThread)
{
    Journal journal;
    PreloadOperationQueue queue;
    std::vector<RecordingOperation*> ops;
    for (int i = 0; i < 20; ++i)
        ops.push_back(new RecordingOperation(journal, "t" + std::to_string(i)));
    std::thread producer([&] {
        for (RecordingOperation* op : ops)
            queue.AddToQueue(op);
    });
    // The main thread keeps stepping while the other one adds, so additions meet updates at
    // varying moments.
    for (int i = 0; i < 200; ++i)
    {
        queue.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Joined before the final pump. Otherwise the queue could look empty and end the pump while
    // operations were still to be added.
    producer.join();
    PumpUntilEmpty(queue);
    for (RecordingOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        op->Release();
    }
}

TEST(AsyncOperationCoroutine, ResumesALiveOwnerOnceAndCleansUpWithoutResumingWhenStopped)
{
    loading_test::EnsureObjectModel();
    Journal journal;
    Velto::GameObject& owner = CreateGameObjectWithHideFlags("Owner", true, 0, "Transform", nullptr);
    // Lives on the stack and starts with one reference, so it must not be released down to zero,
    // which would delete it.
    RecordingOperation op(journal, "x");
    CoroutineRecord record;
    op.SetCoroutineCallback(&ResumeCoroutine, &owner, &record, &CleanupCoroutineRecord);
    op.InvokeCoroutine();
    // The first call used up the callback, so this one must do nothing: the counts below stay at
    // 1.
    op.InvokeCoroutine();
    EXPECT_EQ(record.resumed, 1);
    EXPECT_EQ(record.resumedWith, &owner);
    EXPECT_EQ(record.cleaned, 1);

    // An owner destroyed while waiting is not resumed.
    CoroutineRecord gone;
    op.SetCoroutineCallback(&ResumeCoroutine, &owner, &gone, &CleanupCoroutineRecord);
    // The owner goes between registration and invocation. The operation therefore has to find out
    // at invocation whether the owner still exists, and may not pass on a stale pointer.
    DestroyObjectImmediate(&owner, false);
    op.InvokeCoroutine();
    EXPECT_EQ(gone.resumed, 0);
    EXPECT_EQ(gone.cleaned, 1);

    CoroutineRecord cleaned;
    op.SetCoroutineCallback(&ResumeCoroutine, nullptr, &cleaned, &CleanupCoroutineRecord);
    op.CleanupCoroutine();
    op.CleanupCoroutine();
    EXPECT_EQ(cleaned.resumed, 0);
    EXPECT_EQ(cleaned.cleaned, 1);
    // The stack object must not be deleted by the queue: it never saw it.
    EXPECT_EQ(op.GetRefCount(), 1);
    // Takes the count from 1 to 2 and back to 1, so the pair runs without reaching the deletion at
    // zero.
    op.Retain();
    op.Release();
}
