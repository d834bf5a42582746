/*
 * Runs real threads against the thread wrapper, the priority mapping, the main-thread record,
 * sleeping, tick conversion, the recursive mutex and the counting semaphore. Thread bodies are
 * plain functions that get a void pointer to an object on the test's stack, so a test waits for
 * the thread before that object goes out of scope. Results come back through atomics, or through
 * plain fields read after the thread has ended. The main-thread record and the time base outlive a
 * single test, so a test that changes them must leave usable values behind.
 */
#include <atomic>
#include <cstring>
#include <pthread.h>

#include <gtest/gtest.h>

#include "core/base/CurrentThread.h"
#include "core/base/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "core/threads/TimeBase.h"
#include "tests/core/threads/TestHelpers.h"

namespace
{
struct RunRecord
{
    std::atomic<bool> ranOnOtherThread{false};
    // pthread_getname_np needs room for at least 16 bytes on Linux: 15 characters and the null.
    // The thread writes this without a lock, so read it after WaitForExit.
    char name[16] = {};
    std::atomic<int> polls{0};
    // Must be set before Run, because the body dereferences it without a check.
    Thread* thread = nullptr;
};

void* RecordAndWaitForQuit(void* userData)
{
    RunRecord* record = static_cast<RunRecord*>(userData);
    record->ranOnOtherThread = !IsMainThread();
    pthread_getname_np(pthread_self(), record->name, sizeof(record->name));
    // The quit check comes first, so a thread told to quit early may leave polls at 0. A test that
    // needs a poll has to wait for one before it asks.
    while (!record->thread->IsQuitSignaled())
    {
        record->polls++;
        ThreadSleep(0.001);
    }
    return reinterpret_cast<void*>(42);
}
}

TEST(Thread, RunsNamedUntilAskedToQuit)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    RunRecord record;
    record.thread = &thread;
    // Longer than the system's 15 characters: cut, not refused.
    thread.SetName("CloudJobScheduler::FileSystemJobQueue");
    thread.Run(&RecordAndWaitForQuit, &record);
    EXPECT_TRUE(thread.IsRunning());
    // Quit only once the thread has polled, however slowly it got going.
    while (record.polls.load() == 0)
        ThreadSleep(0.001);
    // The body loops until quit is signalled, so it is ended with 1; bodies that return by
    // themselves are waited for with 0.
    thread.WaitForExit(1);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasThread());
    EXPECT_TRUE(record.ranOnOtherThread);
    // The first 15 of the name's 37 characters.
    EXPECT_STREQ(record.name, "CloudJobSchedul");
    EXPECT_GT(record.polls.load(), 0);
}

TEST(Thread, WaitForExitOnAThreadNeverRunLogsNothing)
{
    Thread thread;
    // Capturing starts after the Thread is built, so the text compared below comes from
    // WaitForExit.
    threads_test::LogCapture capture;
    thread.WaitForExit(0);
    EXPECT_EQ(capture.Take(), "");
    EXPECT_FALSE(thread.IsRunning());
}

namespace
{
// Holds JoinSelf back until Run has returned on the creating thread, so that the self-join meets a
// completely started Thread.
std::atomic<bool> gSelfJoinGo{false};

void* JoinSelf(void* userData)
{
    while (!gSelfJoinGo)
        ThreadSleep(0.001);
    static_cast<Thread*>(userData)->Join();
    return nullptr;
}
}

TEST(Thread, JoiningItselfLogsBothErrorsAndClearsTheHandle)
{
    Thread thread;
    thread.SetName("Selfish");
    threads_test::LogCapture capture;
    thread.Run(&JoinSelf, &thread);
    gSelfJoinGo = true;
    // Polling leaves the handle alone, so the HasThread check below shows what the self-join did
    // and not the effect of a join from this side.
    while (thread.IsRunning())
        ThreadSleep(0.001);
    // Take also ends the capture, so it has to wait until the thread has logged both messages.
    const std::string log = capture.Take();
    const size_t self = log.find("***Thread 'Selfish' tried to join itself!***");
    const size_t error = log.find("Error joining threads: ");
    ASSERT_NE(self, std::string::npos) << log;
    ASSERT_NE(error, std::string::npos) << log;
    // Take puts all of stdout before stderr, so positions reflect the order of writing when both
    // messages went to the same stream.
    EXPECT_LT(self, error);
    EXPECT_FALSE(thread.HasThread());
    // Reusable afterwards.
    RunRecord record;
    record.thread = &thread;
    thread.Run(&RecordAndWaitForQuit, &record);
    // No wait for a first poll is needed here: ranOnOtherThread is set ahead of the loop, even if
    // quit is seen at once.
    thread.WaitForExit(1);
    EXPECT_TRUE(record.ranOnOtherThread);
}

TEST(Thread, PriorityMapsOntoThePolicyRange)
{
    struct Case
    {
        int32_t priority;
        int expected;
    } cases[] = {{kHighPriority, 47}, {kNormalPriority, 31}, {kBelowNormalPriority, 15}, {kLowPriority, 0}, {3, 0}};
    // With minimum 0, maximum 47 and default 31, high maps to the maximum and normal to the
    // default. Below normal is midway between minimum and default, (0 + 31) / 2 = 15; low and the
    // value 3 give the minimum. The odd range below works alike: (10 + 15) / 2 = 12.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSystemThreadPriority(c.priority, 0, 47, 31), c.expected) << c.priority;
    // Odd range: integer division toward the minimum.
    EXPECT_EQ(ComputeSystemThreadPriority(kBelowNormalPriority, 10, 20, 15), 12);
}

TEST(Thread, SetPriorityOnARunningThreadIsKept)
{
    Thread thread;
    RunRecord record;
    record.thread = &thread;
    thread.SetPriority(kLowPriority);
    thread.Run(&RecordAndWaitForQuit, &record);
    // Priority is set once before Run and again on the live thread; the getter must report the
    // later value.
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    thread.WaitForExit(1);
}

// A thread that lowers its own priority first thing reads the handle and
// priorities its creator stores after starting it (the thread build reports
// the race when the thread does not wait for them).
void* LowerOwnPriority(void* self)
{
    static_cast<Thread*>(self)->SetPriority(kBelowNormalPriority);
    return nullptr;
}

TEST(Thread, AThreadMaySetItsOwnPriorityAsItStarts)
{
    // Whether the body overtakes the creator depends on scheduling, so eight fresh threads give
    // the race several chances.
    for (int i = 0; i < 8; ++i)
    {
        Thread thread;
        thread.Run(&LowerOwnPriority, &thread);
        thread.WaitForExit(0);
        EXPECT_EQ(thread.GetPriority(), kBelowNormalPriority);
    }
}

// Each thread keeps its answer: a main thread recorded later, from another
// thread, must still change it on both.
TEST(CurrentThread, IsMainThreadFollowsTheMainThreadRecordedLater)
{
    // Recording this thread first makes the test independent of what ran before it.
    SetMainThreadId();
    ASSERT_TRUE(IsMainThread());
    ASSERT_TRUE(IsMainThread()); // the kept answer
    struct Probe
    {
        // Both fields start as the opposite of what is expected, so a body that did nothing would
        // fail the checks.
        bool before = true, afterSet = false;
    } probe;
    pthread_t other;
    ASSERT_EQ(pthread_create(
                  &other, nullptr,
                  [](void* p) -> void* {
                      Probe& probe = *static_cast<Probe*>(p);
                      probe.before = IsMainThread();
                      SetMainThreadId();
                      probe.afterSet = IsMainThread();
                      return nullptr;
                  },
                  &probe),
              0);
    // The join also orders the thread's plain writes to probe before the reads below.
    pthread_join(other, nullptr);
    EXPECT_FALSE(probe.before);
    EXPECT_TRUE(probe.afterSet);
    EXPECT_FALSE(IsMainThread());
    // The recorded thread has ended; take the role back so that later tests run with this thread
    // as the main one.
    SetMainThreadId();
    EXPECT_TRUE(IsMainThread());
}

TEST(ThreadSleep, SplitsSecondsAndTruncatesToMicroseconds)
{
    struct Case
    {
        double seconds;
        long wholeSeconds;
        long nanoseconds;
    } cases[] = {{1.5, 1, 500000000}, {0.0000004, 0, 0}, {0.0000016, 0, 1000}, {2.0, 2, 0}, {0.25, 0, 250000000}};
    // Truncation rather than rounding: 0.0000016 s is 1.6 microseconds, kept as 1, so 1000 ns,
    // while 0.4 microseconds becomes 0.
    for (const Case& c : cases)
    {
        const timespec t = ThreadSleepDuration(c.seconds);
        EXPECT_EQ(long(t.tv_sec), c.wholeSeconds) << c.seconds;
        EXPECT_EQ(t.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(TimeBase, ConvertsTicksWithTheCachedBase)
{
    SetTimeBaseForTests(125, 3);
    EXPECT_EQ(TicksToNanoseconds(3), 125u);
    // No overflow for large tick counts.
    EXPECT_EQ(TicksToNanoseconds(3000000000000000ull), 125000000000000000ull);
    // A zero denominator has to give 0 and not a division by zero.
    SetTimeBaseForTests(5, 0);
    EXPECT_EQ(TicksToNanoseconds(1000), 0u);
    // With both parts 0, 1000 ticks read as 1000 ns. This setting stays in force for the real
    // clock reading below and for later tests.
    SetTimeBaseForTests(0, 0);
    EXPECT_EQ(TicksToNanoseconds(1000), 1000u);
    const uint64_t a = GetMonotonicTicks();
    ThreadSleep(0.002);
    // Only a lower bound of 2 ms is checked, since a sleep may overrun by any amount on a busy
    // machine.
    EXPECT_GE(TicksToNanoseconds(GetMonotonicTicks() - a), 2000000u);
}

namespace
{
struct MutexProbe
{
    Mutex* mutex;
    // 1 means the lock was taken, 0 that it was refused, and -1 that the body never stored an
    // answer.
    std::atomic<int> result{-1};
};

void* TryTakeMutex(void* userData)
{
    MutexProbe* probe = static_cast<MutexProbe*>(userData);
    const bool taken = probe->mutex->TryLock();
    if (taken)
        probe->mutex->Unlock();
    probe->result = taken ? 1 : 0;
    return nullptr;
}

// The owner of a recursive mutex can lock it again, so asking from another thread is what shows
// whether it is held. WaitForExit returns before probe leaves the stack, and the probing thread
// undoes a successful lock, so the mutex is left as it was found.
int ProbeFromOtherThread(Mutex& mutex)
{
    MutexProbe probe;
    probe.mutex = &mutex;
    Thread thread;
    thread.Run(&TryTakeMutex, &probe);
    thread.WaitForExit(0);
    return probe.result;
}
}

TEST(Mutex, RecursiveLockNeedsAsManyUnlocks)
{
    Mutex mutex;
    // The depth goes 1, 2, then 1 after the first Unlock, where other threads are still refused,
    // and 0 after the second.
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    EXPECT_EQ(ProbeFromOtherThread(mutex), 0);
    mutex.Unlock();
    EXPECT_EQ(ProbeFromOtherThread(mutex), 1);
    {
        MutexAutoLock lock(mutex);
        EXPECT_EQ(ProbeFromOtherThread(mutex), 0);
    }
    EXPECT_EQ(ProbeFromOtherThread(mutex), 1);
}

namespace
{
struct PingPong
{
    Semaphore ping;
    Semaphore pong;
    std::atomic<int> rounds{0};
};

void* Ponger(void* userData)
{
    PingPong* p = static_cast<PingPong*>(userData);
    // The count must match the loop in the test; with unequal counts one side would wait forever.
    for (int i = 0; i < 100; ++i)
    {
        p->ping.WaitForSignal();
        p->rounds++;
        p->pong.Signal();
    }
    return nullptr;
}
}

TEST(Semaphore, CountsSignalsAcrossThreads)
{
    PingPong p;
    Thread thread;
    thread.Run(&Ponger, &p);
    for (int i = 0; i < 100; ++i)
    {
        p.ping.Signal();
        p.pong.WaitForSignal();
        // Exact and not merely a minimum: Ponger adds one before it signals pong, then blocks
        // until the next ping.
        EXPECT_EQ(p.rounds.load(), i + 1);
    }
    thread.WaitForExit(0);

    // Signals are counted, and Reset drops them.
    Semaphore s;
    // Both signals come before any wait, so the second wait would hang if signals were merged into
    // one.
    s.Signal();
    s.Signal();
    s.WaitForSignal();
    s.WaitForSignal();
    s.Signal();
    s.Reset();
    s.Signal();
    s.WaitForSignal();
}
