// Event groups: closing by count, flag, age, pause with flush and stop; what
// is saved and what is offered to the dispatcher; the four slots; the
// handler's job queue.
#include "Runtime/online/cloud/CloudEventHandler.h"
#include "Runtime/online/cloud/CloudJobScheduler.h"
#include "tests/online/cloud/CloudTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VeltoEngine::CloudWebService;
using namespace cloudtest;

namespace
{
class CloudEventHandlerTest : public ::testing::Test
{
protected:
    // The handler is left initialized but not started, so each test chooses its own header, count
    // limit and seconds.
    void SetUp() override
    {
        ASSERT_TRUE(handler.Initialize(folder.Path().c_str(), &jobs));
        handler.SetListener(&listener);
    }
    void TearDown() override { jobs.RunAll(); }

    // Returns whether the handler took the event. The creator's reference is released either way,
    // so a refused event does not leak.
    bool Queue(const std::string& text, uint32_t flags = 0)
    {
        CloudEvent* event = new CloudEvent(text.data(), text.size(), flags);
        const bool queued = handler.QueueEvent(event);
        event->Release();
        return queued;
    }
    std::string EventsFileOf(const std::string& directory) { return ReadFile(folder / directory + "/e"); }

    // The handler is declared last and so destroyed first, before the listener, job queue and
    // folder it was given.
    ScratchFolder folder;
    ManualScheduler jobs;
    RecordingListener listener;
    CloudEventHandler handler;
};
} // namespace

TEST_F(CloudEventHandlerTest, AGroupClosesWhenFullAndTheNextEventOpensANewOne)
{
    // With a limit of 3 the third event closes the group, and the fourth must land in a new one.
    ASSERT_TRUE(handler.Start("{\"h\":1}", 3, 300));
    for (const char* text : {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}", "{\"d\":4}"})
        ASSERT_TRUE(Queue(text));
    jobs.RunAll();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(listener.ready[0].texts, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
    EXPECT_EQ(EventsFileOf(listener.ready[0].directory), "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
    EXPECT_EQ(ReadFile(folder / listener.ready[0].directory + "/s"), "{\"h\":1}");
    const int current = handler.GetCurrentGroupIndex();
    // The count of slots doubles as the index meaning that no group is open, so it must be ruled
    // out before it is used to fetch a group.
    ASSERT_NE(current, CloudEventHandler::kGroupCount);
    EXPECT_EQ(handler.GetGroup(current).GetEventCount(), 1u);
    EXPECT_NE(handler.GetGroup(current).GetGroupId(), listener.ready[0].id);
}

TEST_F(CloudEventHandlerTest, FlagOneClosesTheGroupAtOnce)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue("{\"a\":1}");
    // The flagged event joins the group before the close, so it is the last line of the file with
    // its flags in front.
    Queue("{\"s\":1}", kCloudEventCloseGroup);
    jobs.RunAll();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(EventsFileOf(listener.ready[0].directory), "{\"a\":1}\n(1){\"s\":1}\n");
    EXPECT_EQ(handler.GetCurrentGroupIndex(), CloudEventHandler::kGroupCount);
}

TEST_F(CloudEventHandlerTest, FlagTwoSavesAtOnceAndReportsTheFirstWrite)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue("{\"a\":1}", kCloudEventSaveGroup);
    jobs.RunAll();
    ASSERT_EQ(listener.created.size(), 1u);
    EXPECT_EQ(EventsFileOf(listener.created[0]), "(2){\"a\":1}\n");
    // This event is not saved by itself; the next flagged one writes it along. The second save
    // rewrites the same directory, so the listener hears of a creation only once and the file
    // holds all three events in order.
    Queue("{\"b\":2}");
    Queue("{\"c\":3}", kCloudEventSaveGroup);
    jobs.RunAll();
    EXPECT_EQ(listener.created.size(), 1u);
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{listener.created[0]});
    EXPECT_EQ(EventsFileOf(listener.created[0]), "(2){\"a\":1}\n{\"b\":2}\n(2){\"c\":3}\n");
    EXPECT_TRUE(listener.ready.empty());
}

TEST_F(CloudEventHandlerTest, PauseClosesTheOpenGroupOnlyWhenFlushing)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue("{\"a\":1}");
    jobs.RunAll();
    // Without a flush the group stays open in its slot. The second Start carries on with it, which
    // is why the event queued before this pause appears in the group flushed later.
    ASSERT_TRUE(handler.Pause(false));
    jobs.RunAll();
    EXPECT_TRUE(listener.ready.empty());
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    ASSERT_TRUE(handler.Pause(true));
    EXPECT_TRUE(listener.ready.empty()) << "the flush runs on the job thread";
    jobs.RunAll();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(listener.ready[0].texts, std::vector<std::string>{"{\"a\":1}"});
    EXPECT_FALSE(handler.Pause(true)) << "only a running handler pauses";
}

TEST_F(CloudEventHandlerTest, StopWithQueuedEventsLetsTheLastOneCloseAndSaveTheGroup)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue("{\"a\":1}");
    Queue("{\"b\":2}");
    // No job has run yet, so both events are still queued at the stop. Closing the group at this
    // point would lose them; the job of the last event has to do it.
    ASSERT_TRUE(handler.Stop());
    EXPECT_FALSE(Queue("{\"late\":1}")) << "a stopped handler takes no events";
    jobs.RunAll();
    EXPECT_TRUE(listener.ready.empty()) << "the dispatcher is not told after a stop";
    const std::vector<std::string> saved = FolderNames(folder.Path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(EventsFileOf(saved[0]), "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(handler.GetCurrentGroupIndex(), CloudEventHandler::kGroupCount);
}

TEST_F(CloudEventHandlerTest, StopWithNothingQueuedClosesTheOpenGroup)
{
    ASSERT_TRUE(handler.Start("{}", 300, 300));
    Queue("{\"a\":1}");
    // Runs the event's job first, so the group is open and the queue empty. No later event job can
    // close the group, and the stop has to see to it.
    jobs.RunAll();
    ASSERT_TRUE(handler.Stop());
    jobs.RunAll();
    EXPECT_EQ(FolderNames(folder.Path()).size(), 1u);
    EXPECT_TRUE(listener.ready.empty());
    EXPECT_EQ(handler.GetCurrentGroupIndex(), CloudEventHandler::kGroupCount);
}

TEST_F(CloudEventHandlerTest, TheTimerClosesAGroupAfterItsSeconds)
{
    ManualClock clock;
    ASSERT_TRUE(handler.Start("{}", 300, 10));
    Queue("{\"a\":1}");
    jobs.RunAll();
    // The group's age counts from this call, not from the moment the event was queued. The steps
    // below bring it to 9.9 seconds, under the limit of 10, and then to 10.1, over it.
    handler.UpdateTimer(); // the timer starts counting here
    ManualClock::seconds += 9.9;
    handler.UpdateTimer();
    jobs.RunAll();
    EXPECT_TRUE(listener.ready.empty());
    ManualClock::seconds += 0.2;
    handler.UpdateTimer();
    jobs.RunAll();
    ASSERT_EQ(listener.ready.size(), 1u);
}

TEST_F(CloudEventHandlerTest, ZeroSecondsClosesOnTheFirstFrameAndPausedTimersDoNotRun)
{
    ManualClock clock;
    ASSERT_TRUE(handler.Start("{}", 300, 0));
    Queue("{\"a\":1}");
    jobs.RunAll();
    handler.UpdateTimer();
    jobs.RunAll();
    EXPECT_EQ(listener.ready.size(), 1u);
    Queue("{\"b\":2}");
    jobs.RunAll();
    // The second group is past its limit of zero seconds from the start, so only the pause keeps
    // the update below from closing it.
    handler.Pause(false);
    ManualClock::seconds += 100;
    handler.UpdateTimer();
    jobs.RunAll();
    EXPECT_EQ(listener.ready.size(), 1u);
}

TEST_F(CloudEventHandlerTest, AGroupTheDispatcherHoldsKeepsItsSlotSoTheFifthOpenGroupDropsItsEvent)
{
    struct Holder : RecordingListener
    {
        void OnGroupReady(CloudEventGroup& group) override
        {
            // Marking the group before recording it stands in for a dispatcher that is still
            // sending: the handler must not reuse the slot once the call returns.
            group.heldByDispatcher = true;
            RecordingListener::OnGroupReady(group);
        }
    } holder;
    handler.SetListener(&holder);
    // A limit of 1 gives each event its own group. Events 0 to 3 fill the four slots, and event 4
    // finds none free, so it reaches neither the listener nor the folder.
    ASSERT_TRUE(handler.Start("{}", 1, 300));
    for (int i = 0; i < 5; ++i)
        Queue("{\"i\":" + std::to_string(i) + "}");
    jobs.RunAll();
    EXPECT_EQ(holder.ready.size(), 4u);
    for (int i = 0; i < CloudEventHandler::kGroupCount; ++i)
        EXPECT_TRUE(handler.GetGroup(i).inUse);
    EXPECT_EQ(FolderNames(folder.Path()).size(), 4u);
}

TEST_F(CloudEventHandlerTest, StatesRefuseWhatTheyDoNotAllow)
{
    CloudEventHandler fresh;
    // A handler that was never initialized cannot start.
    EXPECT_FALSE(fresh.Start("{}", 1, 1));
    EXPECT_FALSE(Queue("{}")) << "ready, not running";
    EXPECT_FALSE(handler.Stop());
    EXPECT_TRUE(handler.Start("{}", 1, 1));
    EXPECT_TRUE(handler.Start("{\"other\":1}", 5, 5)) << "running: true, nothing changes";
    EXPECT_FALSE(handler.Initialize(folder.Path().c_str(), &jobs));
    // Shutdown is accepted from the running state and only once; afterwards events are refused.
    EXPECT_TRUE(handler.Shutdown());
    EXPECT_FALSE(handler.Shutdown());
    EXPECT_FALSE(Queue("{}"));
}

TEST_F(CloudEventHandlerTest, SavingOverTheArchiveCapDropsOlderGroups)
{
    handler.SetArchiveMaxBytes(600);
    // The old events file has 501 bytes and the new one 207. Either fits under 600 alone but not
    // both, so the save must drop the old group.
    WriteFile(folder / "100.00000001/e", std::string(500, 'o') + "\n");
    ASSERT_TRUE(handler.Start("{}", 1, 300));
    Queue("{\"" + std::string(200, 'n') + "\":1}");
    jobs.RunAll();
    ASSERT_EQ(listener.ready.size(), 1u);
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{listener.ready[0].directory});
}

// The folder is measured once and then counted as groups are saved; the cap
// still holds after every group, the oldest going first, also for groups
// that were there before the handler started.
TEST_F(CloudEventHandlerTest, TheArchiveStaysUnderItsCapAsGroupsAreSaved)
{
    // Each group takes about 310 bytes with its header, so thirty of them come to more than twice
    // the cap. The first trim is due at the ninth group: 1501 + 9 x 309 = 4282.
    constexpr uint64_t kCap = 4000;
    handler.SetArchiveMaxBytes(kCap);
    WriteFile(folder / "100.00000001/e", std::string(1500, 'o') + "\n");
    ASSERT_TRUE(handler.Start("{}", 1, 300));
    std::vector<std::string> saved;
    for (int i = 0; i < 30; ++i)
    {
        Queue("{\"" + std::string(300, char('a' + i % 26)) + "\":" + std::to_string(i) + "}");
        jobs.RunAll();
        // Has to hold before the listener's last entry is read below.
        ASSERT_EQ(listener.ready.size(), size_t(i) + 1);
        saved.push_back(listener.ready.back().directory);
        uint64_t total = 0;
        for (const std::string& name : FolderNames(folder.Path()))
            total += CloudGroupDirectorySize((folder.Path() + "/" + name).c_str());
        // Checked after every save, because a running count that drifted from the real sizes could
        // pass a check made only at the end.
        ASSERT_LE(total, kCap) << "after group " << i;
    }
    const std::vector<std::string> left = FolderNames(folder.Path());
    EXPECT_EQ(std::count(left.begin(), left.end(), "100.00000001"), 0) << "the oldest went first";
    EXPECT_EQ(std::count(left.begin(), left.end(), saved.back()), 1) << "the newest stays";
    // Eight groups are about 2480 bytes, which a trim that emptied the folder each time would not
    // reliably leave.
    EXPECT_GE(left.size(), 8u) << "trimmed to a lower mark, not emptied";
}

namespace
{
struct OrderLog
{
    const CloudJobScheduler* scheduler = nullptr;
    // Written without a lock: the vector relies on the very promise under test, that no two jobs
    // overlap.
    std::vector<std::pair<int, int>> ran; // (producer, its sequence number); the jobs run one at a time
    int offWorker = 0;
};
struct OrderedJob
{
    OrderLog* log;
    int producer;
    int sequence;
};
void RunOrderedJob(void* userData)
{
    OrderedJob* job = static_cast<OrderedJob*>(userData);
    job->log->ran.emplace_back(job->producer, job->sequence);
    job->log->offWorker += job->log->scheduler->IsWorkerThread() ? 0 : 1;
}
} // namespace

// Scheduling takes no lock; the jobs of several schedulers still run one at a
// time, each scheduler's in its order, and Stop runs those still queued.
TEST(CloudJobSchedulerTest, JobsRunOneAtATimeInEachSchedulersOrder)
{
    constexpr int kProducers = 4, kJobs = 3000;
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    OrderLog log;
    log.scheduler = &scheduler;
    // Sized once before the threads start, so the job addresses handed to the scheduler stay
    // valid. Each producer writes only its own stretch; job 5 of producer 2 is at 2 x 3000 + 5 =
    // 6005.
    std::vector<OrderedJob> jobs(size_t(kProducers) * kJobs);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kJobs; ++i)
            {
                OrderedJob& job = jobs[size_t(p) * kJobs + size_t(i)];
                job = OrderedJob{&log, p, i};
                scheduler.ScheduleJob(&RunOrderedJob, &job);
            }
        });
    // Every job must be scheduled before the stop, since a stopped scheduler runs jobs on the spot
    // and several producers could then run theirs at once.
    for (std::thread& t : producers)
        t.join();
    ASSERT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.Stop()) << "already stopped";
    ASSERT_EQ(log.ran.size(), size_t(kProducers) * kJobs);
    // Holds the next number expected from each producer. Jobs of different producers may mix
    // freely, but a gap, a repeat or a swap within one producer fails.
    std::vector<int> next(kProducers, 0);
    for (const auto& [producer, sequence] : log.ran)
        ASSERT_EQ(sequence, next[size_t(producer)]++) << "producer " << producer;
    // Some jobs may run off the worker, so the count need only stay below 12000, which means at
    // least one ran on it.
    EXPECT_LT(log.offWorker, kProducers * kJobs) << "the worker ran them";
    // The worker yields its processor to the threads that schedule.
    struct Niceness
    {
        int value = 0;
        static void Read(void* self)
        {
            // On Linux a thread id given to getpriority yields that thread's own nice value, so
            // the job must read it from inside the worker.
            static_cast<Niceness*>(self)->value = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        }
    } worker;
    ASSERT_TRUE(scheduler.Start());
    scheduler.ScheduleJob(&Niceness::Read, &worker);
    // The stop works through the queue, so the value is set before it is read.
    ASSERT_TRUE(scheduler.Stop());
    EXPECT_GE(worker.value, 10) << "the background nice value";
    // Jobs that find the worker asleep (the queue dry for longer than it
    // waits) wake it, one after another and from several threads at once.
    ASSERT_TRUE(scheduler.Start());
    std::atomic<int> done{0};
    // A lambda without captures converts to the plain function pointer the scheduler takes; the
    // counter travels through the void pointer.
    const auto count = [](void* counter) { static_cast<std::atomic<int>*>(counter)->fetch_add(1); };
    for (int round = 1; round <= 20; ++round)
    {
        std::vector<std::thread> wakers;
        for (int p = 0; p < 3; ++p)
            wakers.emplace_back([&] { scheduler.ScheduleJob(count, &done); });
        for (std::thread& t : wakers)
            t.join();
        // The deadline turns a missed wake-up into a failed check instead of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (done.load() < 3 * round && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_EQ(done.load(), 3 * round) << "round " << round << ": a job left waiting";
        // Odd rounds pause for 2 ms to give the worker time to fall asleep; even rounds go
        // straight on, so the next jobs may arrive while it is still waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 ? 2 : 0));
    }
    ASSERT_TRUE(scheduler.Stop());
    // A stopped scheduler runs a job at once.
    OrderedJob late{&log, 0, kJobs};
    // The job has run by the time this call returns. Its number, 3000, is one past the highest
    // used above, so the last entry can only be this one.
    scheduler.ScheduleJob(&RunOrderedJob, &late);
    EXPECT_EQ(log.ran.back(), std::make_pair(0, kJobs));
}
