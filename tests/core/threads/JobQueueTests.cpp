#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>

#include <gtest/gtest.h>

#include "core/base/CurrentThread.h"
#include "core/threads/JobQueue.h"
#include "core/threads/JobRanges.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/Thread.h"
#include "tests/core/threads/TestHelpers.h"

namespace
{
class JobQueueEnvironment : public testing::Environment
{
public:
    void SetUp() override { CreateWorkerJobQueue(); }
    void TearDown() override { DestroyWorkerJobQueue(); }
};
const testing::Environment* const gJobQueueEnvironment = testing::AddGlobalTestEnvironment(new JobQueueEnvironment);

struct RangeRecord
{
    std::atomic<int> runs[1024] = {};
    std::atomic<int> total{0};
    std::atomic<int> completions{0};
    std::atomic<int> totalAtCompletion{-1};
    std::atomic<int> offMainThread{0};
};

void CountIndex(void* userData, unsigned index)
{
    RangeRecord* r = static_cast<RangeRecord*>(userData);
    r->runs[index]++;
    r->total++;
    if (!IsMainThread())
        r->offMainThread++;
}

void RecordCompletion(void* userData)
{
    RangeRecord* r = static_cast<RangeRecord*>(userData);
    r->totalAtCompletion = r->total.load();
    r->completions++;
}

struct Flag
{
    std::atomic<int> value{0};
    std::atomic<int> sawOther{-1};
    const Flag* other = nullptr;
    std::atomic<bool> release{true};
};

// Records whether the other flag was set when this job started.
void SetFlagAfterCheck(void* userData)
{
    Flag* f = static_cast<Flag*>(userData);
    if (f->other)
        f->sawOther = f->other->value.load();
    while (!f->release)
        ThreadSleep(0.0005);
    f->value++;
}

void SlowSetFlag(void* userData)
{
    ThreadSleep(0.02);
    static_cast<Flag*>(userData)->value++;
}
}

TEST(JobQueue, WithoutWorkersTheWaiterRunsEveryJobThenTheCompletion)
{
    WorkerJobQueue queue(0, -1, 0, "NoWorkers");
    EXPECT_EQ(queue.GetWorkerCount(), 0u);
    RangeRecord record;
    JobSyncPoint sync;
    queue.SubmitJobForRange(sync, &CountIndex, &record, 8, &RecordCompletion, 0);
    EXPECT_FALSE(sync.IsEmpty());
    EXPECT_EQ(record.total.load(), 0);
    queue.WaitForJobSyncPoint(sync);
    EXPECT_TRUE(sync.IsEmpty());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(record.runs[i].load(), 1) << i;
    EXPECT_EQ(record.offMainThread.load(), 0);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_EQ(record.totalAtCompletion.load(), 8);
    EXPECT_FALSE(queue.ExecuteOneJob());
}

TEST(JobQueue, WithoutWorkersADependencyRunsFirst)
{
    WorkerJobQueue queue(0, -1, 0, "NoWorkers");
    Flag first, second;
    second.other = &first;
    JobSyncPoint a, b;
    queue.SubmitJob(a, &SetFlagAfterCheck, &first, 0);
    queue.SubmitJobAfter(b, &SetFlagAfterCheck, &second, a, 0);
    queue.WaitForJobSyncPoint(b);
    EXPECT_EQ(second.sawOther.load(), 1);
    EXPECT_EQ(first.value.load(), 1);
    // Already complete: returns at once and clears.
    queue.WaitForJobSyncPoint(a);
    EXPECT_TRUE(a.IsEmpty());
    // The inline dispatch after each wait drains what is left in the queue.
    while (queue.ExecuteOneJob())
    {
    }
}

// Waiting on the end of a long chain nobody has started runs the whole chain
// on the waiter, in order, at a stack depth that does not grow with it (a
// waiter that went down the chain by recursion ran out of stack here), and
// stops once the waited-for step is done.
TEST(JobQueue, WaitingOnALongChainRunsItInOrderWithoutDeepRecursion)
{
    WorkerJobQueue queue(0, -1, 0, "NoWorkers");
    constexpr int kLength = 200000;
    constexpr int kWaitedFor = kLength - 1000;
    struct Chain
    {
        int progress = 0;
        int violations = 0;
    } chain;
    std::vector<JobSyncPoint> syncs(kLength);
    // Each step checks its place through its own record.
    struct Step
    {
        Chain* chain;
        int index;
    };
    std::vector<Step> steps(kLength);
    JobFunc* const checked = [](void* p) {
        Step* s = static_cast<Step*>(p);
        if (s->chain->progress != s->index)
            ++s->chain->violations;
        ++s->chain->progress;
    };
    for (int k = 0; k < kLength; ++k)
    {
        steps[k] = Step{&chain, k};
        if (k == 0)
            queue.SubmitJob(syncs[k], checked, &steps[k], 0);
        else
            queue.SubmitJobAfter(syncs[k], checked, &steps[k], syncs[k - 1], 0);
    }
    queue.WaitForJobSyncPoint(syncs[kWaitedFor]);
    EXPECT_EQ(chain.violations, 0);
    EXPECT_EQ(chain.progress, kWaitedFor + 1) << "the waiter ran past the step it waited for";
    for (JobSyncPoint& s : syncs)
        queue.WaitForJobSyncPoint(s);
    EXPECT_EQ(chain.progress, kLength);
    EXPECT_EQ(chain.violations, 0);
    while (queue.ExecuteOneJob())
    {
    }
}

TEST(JobQueue, WorkerCountIsOneFewerThanTheProcessors)
{
    const int expected = std::min(std::max(GetProcessorCount() - 1, 0), 128);
    EXPECT_EQ(GetJobWorkerCount(), uint32_t(expected));
}

TEST(JobQueue, AQueueMadeWithAWorkerCountHasThatManyWorkersAndRunsItsJobs)
{
    DestroyWorkerJobQueue();
    CreateWorkerJobQueue(1);
    EXPECT_EQ(GetJobWorkerCount(), 1u);
    CreateWorkerJobQueue(3);
    EXPECT_EQ(GetJobWorkerCount(), 1u) << "an existing queue stays";
    RangeRecord record;
    JobSyncPoint sync;
    SubmitJobForRange(sync, &CountIndex, &record, 1000, &RecordCompletion);
    WaitForJobSyncPoint(sync);
    EXPECT_EQ(record.total.load(), 1000);
    EXPECT_EQ(record.completions.load(), 1);
    DestroyWorkerJobQueue();
    CreateWorkerJobQueue();
    const int expected = std::min(std::max(GetProcessorCount() - 1, 0), 128);
    EXPECT_EQ(GetJobWorkerCount(), uint32_t(expected));
}

TEST(JobQueue, RangeRunsEachIndexOnceAndCompletesOnce)
{
    for (int mode : {int(kJobKickQueued), int(kJobKickImmediate)})
    {
        RangeRecord record;
        JobSyncPoint sync;
        SubmitJobForRange(sync, &CountIndex, &record, 1000, &RecordCompletion, mode);
        WaitForJobSyncPoint(sync);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(record.runs[i].load(), 1) << "mode " << mode << " index " << i;
        EXPECT_EQ(record.completions.load(), 1);
        EXPECT_EQ(record.totalAtCompletion.load(), 1000);
    }
}

TEST(JobQueue, JobAfterADependencyStartsOnlyOnceItFinished)
{
    for (int mode : {int(kJobKickQueued), int(kJobKickImmediate)})
    {
        Flag first, second;
        second.other = &first;
        JobSyncPoint a, b;
        SubmitJob(a, &SlowSetFlag, &first, mode);
        SubmitJobAfter(b, &SetFlagAfterCheck, &second, a, mode);
        WaitForJobSyncPoint(b);
        EXPECT_EQ(second.sawOther.load(), 1) << mode;
        WaitForJobSyncPoint(a);
    }
    // Range groups and lists honour it too.
    Flag first;
    JobSyncPoint a, b;
    SubmitJob(a, &SlowSetFlag, &first);
    struct Check
    {
        Flag* first;
        std::atomic<int> early{0};
    } check{&first};
    JobListItem items[3];
    for (JobListItem& item : items)
        item = {[](void* p) {
                    Check* c = static_cast<Check*>(p);
                    if (c->first->value.load() == 0)
                        c->early++;
                },
                &check};
    SubmitJobListAfter(b, items, 3, a);
    WaitForJobSyncPoint(b);
    EXPECT_EQ(check.early.load(), 0);
}

TEST(JobQueue, SubmittingOverARunningGroupWaitsForItFirst)
{
    Flag slow, next;
    JobSyncPoint sync;
    SubmitJob(sync, &SlowSetFlag, &slow);
    SubmitJob(sync, &SetFlagAfterCheck, &next);
    EXPECT_EQ(slow.value.load(), 1);
    WaitForJobSyncPoint(sync);
    EXPECT_EQ(next.value.load(), 1);
}

TEST(JobQueue, EmptyListLeavesAnEmptySyncPoint)
{
    JobSyncPoint sync;
    SubmitJobList(sync, nullptr, 0);
    EXPECT_TRUE(sync.IsEmpty());
    WaitForJobSyncPoint(sync);
}

TEST(JobQueue, StaleSyncPointOfAReusedGroupIsComplete)
{
    // Without workers the waiting thread finishes and recycles the group
    // itself, so the next submission from it gets the same group back.
    WorkerJobQueue queue(0, -1, 0, "NoWorkers");
    Flag done;
    JobSyncPoint sync;
    queue.SubmitJob(sync, &SetFlagAfterCheck, &done, 0);
    const JobSyncPoint stale = sync;
    queue.WaitForJobSyncPoint(sync);
    queue.WaitForJobSyncPoint(sync); // twice: at once
    EXPECT_TRUE(sync.IsEmpty());
    EXPECT_EQ(done.value.load(), 1);

    Flag later;
    JobSyncPoint reused;
    queue.SubmitJob(reused, &SetFlagAfterCheck, &later, 0);
    ASSERT_EQ(reused.group, stale.group);
    EXPECT_NE(reused.generation, stale.generation);
    JobSyncPoint copy = stale;
    queue.WaitForJobSyncPoint(copy); // must not wait for (or run) the new use
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(later.value.load(), 0);
    queue.WaitForJobSyncPoint(reused);
    EXPECT_EQ(later.value.load(), 1);
}

TEST(JobQueue, MainThreadGroupsRunOnlyOnTheMainThread)
{
    RangeRecord record;
    JobSyncPoint sync;
    SubmitJobForRange(sync, &CountIndex, &record, 1, nullptr, kJobKickMainThread);
    ThreadSleep(0.02);
    EXPECT_EQ(record.total.load(), 0);
    EXPECT_TRUE(ExecuteMainThreadJobs());
    EXPECT_FALSE(ExecuteMainThreadJobs());
    EXPECT_EQ(record.total.load(), 1);
    EXPECT_EQ(record.offMainThread.load(), 0);
    WaitForJobSyncPoint(sync);

    // Waiting on one from the main thread runs it there.
    SubmitJobForRange(sync, &CountIndex, &record, 1, nullptr, kJobKickMainThread);
    WaitForJobSyncPoint(sync);
    EXPECT_EQ(record.total.load(), 2);
    EXPECT_EQ(record.offMainThread.load(), 0);
}

TEST(JobBatcher, HoldsJobsUntilKickedAndKicksAtItsMaximum)
{
    constexpr int kJobs = 130;
    std::vector<Flag> flags(kJobs);
    std::vector<JobSyncPoint> syncs(kJobs);
    {
        JobBatcher batcher(0, 64);
        for (int i = 0; i < 10; ++i)
            batcher.SubmitJob(syncs[i], &SetFlagAfterCheck, &flags[i]);
        EXPECT_EQ(batcher.GetPendingJobCount(), 10);
        ThreadSleep(0.03);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(flags[i].value.load(), 0) << "ran before the kick";
        for (int i = 10; i < kJobs; ++i)
        {
            batcher.SubmitJob(syncs[i], &SetFlagAfterCheck, &flags[i]);
            if (i == 62)
            {
                EXPECT_EQ(batcher.GetPendingJobCount(), 63);
            }
            if (i == 63)
            {
                EXPECT_EQ(batcher.GetPendingJobCount(), 0);
            }
        }
        EXPECT_EQ(batcher.GetPendingJobCount(), 2);
        // The two remaining ones are kicked by the destructor.
    }
    for (int i = 0; i < kJobs; ++i)
        WaitForJobSyncPoint(syncs[i]);
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(flags[i].value.load(), 1) << i;
}

TEST(JobBatcher, DependencyIsHonoured)
{
    Flag first, second;
    second.other = &first;
    JobSyncPoint a, b;
    SubmitJob(a, &SlowSetFlag, &first);
    {
        JobBatcher batcher(0, -2);
        batcher.SubmitJobAfter(b, &SetFlagAfterCheck, &second, a);
    }
    WaitForJobSyncPoint(b);
    EXPECT_EQ(second.sawOther.load(), 1);
    WaitForJobSyncPoint(a);
}

TEST(JobGroupList, WaitsForEveryListedGroup)
{
    RangeRecord records[3];
    JobSyncPoint list;
    BeginJobGroupList(list, 2);
    for (RangeRecord& r : records)
        AddJobForRangeToList(list, &CountIndex, &r, 50, JobSyncPoint(), &RecordCompletion);
    // The third found no room: it ran to completion rather than being lost.
    EXPECT_EQ(records[2].completions.load(), 1);
    EndJobGroupList(list);
    EXPECT_FALSE(list.IsEmpty());
    WaitForJobSyncPoint(list);
    for (RangeRecord& r : records)
    {
        EXPECT_EQ(r.total.load(), 50);
        EXPECT_EQ(r.completions.load(), 1);
    }
}

TEST(JobQueue, WithoutTheQueueJobsRunOnTheCaller)
{
    DestroyWorkerJobQueue();
    EXPECT_FALSE(ExecuteOneJobQueueJob());
    EXPECT_FALSE(ExecuteMainThreadJobs());
    EXPECT_EQ(GetJobWorkerCount(), 0u);
    RangeRecord record;
    JobSyncPoint sync;
    SubmitJobForRange(sync, &CountIndex, &record, 5, &RecordCompletion);
    EXPECT_EQ(record.total.load(), 5);
    EXPECT_EQ(record.completions.load(), 1);
    EXPECT_TRUE(sync.IsEmpty());
    CreateWorkerJobQueue();
    EXPECT_EQ(GetJobWorkerCount(), uint32_t(std::min(std::max(GetProcessorCount() - 1, 0), 128)));
}

TEST(JobRanges, RangeCountFollowsWorkersAndMinimum)
{
    struct Case
    {
        uint64_t count, minimum;
        uint32_t workers, expected;
    } cases[] = {
        {1000, 16, 3, 8}, {1000, 16, 0, 1}, {10000, 1, 100, 16}, {0, 16, 3, 0}, {10, 16, 3, 1}, {33, 16, 7, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobRangeCountForWorkers(c.count, c.minimum, c.workers), c.expected)
            << c.count << "/" << c.minimum << " with " << c.workers;
}

TEST(JobRanges, FillCutsEqualRangesWithTheRestInTheLast)
{
    JobRange ranges[16];
    ASSERT_EQ(FillJobRanges(ranges, 10, 3), 3u);
    const JobRange expected[] = {{0, 4, 3}, {4, 4, 3}, {8, 2, 3}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected[i].start);
        EXPECT_EQ(ranges[i].count, expected[i].count);
        EXPECT_EQ(ranges[i].rangeCount, expected[i].rangeCount);
    }
    // Fewer ranges than asked when the per-range size covers it early.
    ASSERT_EQ(FillJobRanges(ranges, 9, 4), 3u);
    EXPECT_EQ(ranges[2].start, 6u);
    EXPECT_EQ(ranges[2].count, 3u);
    EXPECT_EQ(FillJobRanges(ranges, 0, 4), 0u);
    EXPECT_EQ(FillJobRanges(ranges, 5, 0), 0u);
    const uint32_t n = ComputeJobRanges(ranges, 100000, 64);
    uint64_t covered = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        EXPECT_EQ(ranges[i].start, covered);
        covered += ranges[i].count;
    }
    EXPECT_EQ(covered, 100000u);
}

// A claim takes a shrinking share of what is left, but a long group's tail
// goes in runs of 1/256 of its jobs (not one contended claim per job), and a
// short group's tail still a job at a time, so that its threads end together.
TEST(JobRanges, ClaimsShrinkToAFloorThatGrowsWithTheGroup)
{
    struct Case
    {
        uint32_t remaining, count, divisor, expected;
    } cases[] = {
        {100000, 100000, 16, 6250}, // the first run of a long list: its share
        {2000, 100000, 16, 390},    // the share under the floor: the floor
        {10, 100000, 16, 10},       // less than the floor left: all of it
        {1, 100000, 16, 1},
        {10, 200, 16, 1},           // a short list ends a job at a time
        {100, 200, 16, 6},
        {3, 3, 16, 1},
        {7, 7, 1, 7},               // one thread: everything at once
    };
    for (const Case& c : cases)
    {
        const uint32_t take = ClaimRunLength(c.remaining, c.count, c.divisor);
        EXPECT_EQ(take, c.expected) << c.remaining << " left of " << c.count << " over " << c.divisor;
        EXPECT_GE(take, 1u);
        EXPECT_LE(take, c.remaining);
    }
}

TEST(JobRanges, SplitIntoBlocksFillsEachBlockToCapacity)
{
    std::vector<JobBlock> blocks;
    std::vector<JobBlockRange> ranges;
    std::vector<uint32_t> owners;
    JobBlockSplitState<std::vector<JobBlock>> state;
    state.blocks = &blocks;
    state.blockCapacity = 4;
    const JobBlockSplitResult r0 = SplitIntoJobBlocks(state, 3, ranges, owners);
    const JobBlockSplitResult r1 = SplitIntoJobBlocks(state, 6, ranges, owners);
    const JobBlockSplitResult r2 = SplitIntoJobBlocks(state, 0, ranges, owners);
    const JobBlockSplitResult r3 = SplitIntoJobBlocks(state, 5, ranges, owners);
    EXPECT_EQ(r0.firstRange, 0u);
    EXPECT_EQ(r0.rangeCount, 1u);
    EXPECT_EQ(r1.firstRange, 1u);
    EXPECT_EQ(r1.rangeCount, 3u); // 1 fills block 0, 4 fill block 1, 1 opens block 2
    EXPECT_EQ(r2.rangeCount, 0u);
    EXPECT_EQ(r3.firstRange, 4u);
    EXPECT_EQ(r3.rangeCount, 2u); // 3 fill block 2, 2 open block 3
    const JobBlockRange expectedRanges[] = {{0, 3}, {0, 1}, {1, 4}, {5, 1}, {0, 3}, {3, 2}};
    const uint32_t expectedOwners[] = {0, 1, 1, 1, 3, 3};
    ASSERT_EQ(ranges.size(), 6u);
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        EXPECT_EQ(ranges[i].start, expectedRanges[i].start) << i;
        EXPECT_EQ(ranges[i].count, expectedRanges[i].count) << i;
        EXPECT_EQ(owners[i], expectedOwners[i]) << i;
    }
    ASSERT_EQ(blocks.size(), 4u);
    const JobBlock expectedBlocks[] = {{0, 2}, {2, 1}, {3, 2}, {5, 1}};
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ(blocks[i].firstRange, expectedBlocks[i].firstRange) << i;
        EXPECT_EQ(blocks[i].rangeCount, expectedBlocks[i].rangeCount) << i;
    }
}

// ---- stress ----

namespace
{
struct StressGroup
{
    std::atomic<int> done{0};
    int expected = 0;
    StressGroup* dependency = nullptr;
    std::atomic<int> violations{0};
    WorkerJobQueue* queue = nullptr;
    RangeRecord* nested = nullptr;
};

void StressRangeJob(void* userData, unsigned)
{
    StressGroup* g = static_cast<StressGroup*>(userData);
    if (g->dependency && g->dependency->done.load() != g->dependency->expected)
        g->violations++;
    g->done++;
}

// A job that submits a group of its own and waits for it.
void StressNestedJob(void* userData)
{
    StressGroup* g = static_cast<StressGroup*>(userData);
    if (g->dependency && g->dependency->done.load() != g->dependency->expected)
        g->violations++;
    JobSyncPoint inner;
    g->queue->SubmitJobForRange(inner, &CountIndex, g->nested, 16, nullptr, 0);
    g->queue->WaitForJobSyncPoint(inner);
    if (g->nested->total.load() % 16 != 0)
        g->violations++;
    g->done++;
}

void RunJobStress(WorkerJobQueue& queue, double seconds)
{
    std::mt19937 random(1234);
    threads_test::Deadline deadline(seconds);
    long rounds = 0;
    int violations = 0;
    // A fixed number of rounds at least, then as many as the time allows: on
    // a loaded machine (or under a sanitizer) a round may take far longer.
    constexpr long kMinRounds = 12;
    while (rounds < kMinRounds || !deadline.Passed())
    {
        constexpr int kGroups = 8;
        StressGroup groups[kGroups];
        RangeRecord nested[kGroups];
        JobSyncPoint syncs[kGroups];
        JobSyncPoint stale[kGroups];
        for (int i = 0; i < kGroups; ++i)
        {
            StressGroup& g = groups[i];
            g.queue = &queue;
            g.nested = &nested[i];
            const int dependsOn = i > 0 ? int(random() % (i + 1)) - 1 : -1;
            g.dependency = dependsOn >= 0 ? &groups[dependsOn] : nullptr;
            const JobSyncPoint dependency = dependsOn >= 0 ? syncs[dependsOn] : JobSyncPoint();
            const int mode = (random() % 3 == 0) ? kJobKickImmediate : kJobKickQueued;
            if (random() % 4 == 0)
            {
                g.expected = 1;
                queue.SubmitJobAfter(syncs[i], &StressNestedJob, &g, dependency, mode);
            }
            else
            {
                g.expected = 1 + int(random() % 40);
                queue.SubmitJobForRangeAfter(syncs[i], &StressRangeJob, &g, uint32_t(g.expected), dependency,
                                             nullptr, mode);
            }
            stale[i] = syncs[i];
        }
        // Wait in a shuffled order, some twice, then on the stale copies.
        for (int k = 0; k < kGroups; ++k)
        {
            const int i = int(random() % kGroups);
            queue.WaitForJobSyncPoint(syncs[i]);
            EXPECT_EQ(groups[i].done.load(), groups[i].expected);
        }
        for (int i = 0; i < kGroups; ++i)
            queue.WaitForJobSyncPoint(syncs[i]);
        for (int i = 0; i < kGroups; ++i)
        {
            queue.WaitForJobSyncPoint(stale[i]);
            if (groups[i].done.load() != groups[i].expected)
                ++violations;
            violations += groups[i].violations.load();
        }
        ++rounds;
    }
    EXPECT_EQ(violations, 0);
}
}

TEST(JobQueueStress, DependenciesNestedWaitsAndReuse)
{
    // No workers, one worker, several workers: all paths of the wait.
    for (uint32_t workers : {0u, 1u, 3u})
    {
        WorkerJobQueue queue(workers, -1, 0, "StressWorker");
        RunJobStress(queue, 0.35);
    }
}

TEST(JobQueueStress, GlobalQueueFromSeveralSubmittingThreads)
{
    // Two threads submit and wait at once, including through batchers and
    // main-thread groups that only the main thread can run.
    std::atomic<int> violations{0};
    std::atomic<bool> stop{false};
    std::atomic<long> mainThreadRuns{0};
    auto submitter = [&](int seed) {
        std::mt19937 random(seed);
        threads_test::Deadline deadline(1.0);
        while (!deadline.Passed())
        {
            StressGroup a, b;
            a.expected = 1 + int(random() % 30);
            b.expected = 1;
            b.dependency = &a;
            JobSyncPoint sa, sb;
            SubmitJobForRange(sa, &StressRangeJob, &a, uint32_t(a.expected));
            {
                JobBatcher batcher(0, -2);
                batcher.SubmitJobAfter(sb, [](void* p) { StressRangeJob(p, 0); }, &b, sa);
            }
            WaitForJobSyncPoint(sb);
            if (b.done.load() != 1 || b.violations.load() != 0)
                violations++;
            WaitForJobSyncPoint(sa);
            if (a.done.load() != a.expected)
                violations++;
        }
    };
    std::thread t1(submitter, 1), t2(submitter, 2);
    // The main thread meanwhile runs its own groups, which the others'
    // waits never take.
    std::thread stopper([&] {
        t1.join();
        t2.join();
        stop = true;
    });
    while (!stop)
    {
        RangeRecord record;
        JobSyncPoint sync;
        SubmitJobForRange(sync, &CountIndex, &record, 1, nullptr, kJobKickMainThread);
        WaitForJobSyncPoint(sync);
        if (record.offMainThread.load() != 0 || record.total.load() != 1)
            violations++;
        mainThreadRuns++;
        ExecuteOneJobQueueJob();
    }
    stopper.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(mainThreadRuns.load(), 0);
}

// ---- stealing, wake-ups and reuse ----

namespace
{
void SetAtomic(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

void AddIndex(void* userData, unsigned index)
{
    static_cast<std::atomic<int>*>(userData)[index].fetch_add(1);
}

// Spins until the value is reached, without helping; false on time-out.
bool SpinUntil(const std::atomic<int>& value, int expected, double seconds)
{
    threads_test::Deadline deadline(seconds);
    while (value.load() < expected)
    {
        if (deadline.Passed())
            return false;
        std::this_thread::yield();
    }
    return true;
}
}

TEST(JobQueueStress, SleepingWorkersWakeForJobsNobodyWaitsFor)
{
    // Workers fall asleep between rounds; the submitters never help, so a
    // lost wake-up leaves the job unrun and the round times out.
    WorkerJobQueue queue(2, -1, 0, "WakeWorker");
    std::atomic<int> timeouts{0};
    auto submitter = [&](int rounds, double pause) {
        for (int r = 0; r < rounds && timeouts.load() == 0; ++r)
        {
            ThreadSleep(pause);
            std::atomic<int> ran{0};
            JobSyncPoint sync;
            queue.SubmitJobForRange(sync, &AddIndex, nullptr, 0, nullptr, 0); // empty: nothing to wake for
            queue.SubmitJob(sync, &SetAtomic, &ran, r % 2 ? kJobKickImmediate : kJobKickQueued);
            const bool ranAlone = SpinUntil(ran, 1, 5.0);
            queue.WaitForJobSyncPoint(sync);
            if (!ranAlone)
            {
                timeouts++;
                return;
            }
        }
    };
    std::thread other(submitter, 40, 0.0007);
    submitter(60, 0.003);
    other.join();
    EXPECT_EQ(timeouts.load(), 0);
}

namespace
{
// The run state letters of this process's threads named `name`.
std::string ThreadStates(const std::string& name)
{
    std::string states;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return states;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name)
            continue;
        // "pid (comm) S ...": the state follows the closing parenthesis.
        std::ifstream stat(task + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size())
            states += line[close + 2];
    }
    closedir(dir);
    return states;
}

void Nothing(void*) {}

// A list long enough to be streamed, its jobs shared by every worker.
void RunList(WorkerJobQueue& queue)
{
    static const std::vector<JobListItem> items(20000, JobListItem{&Nothing, nullptr});
    JobSyncPoint sync;
    queue.SubmitJobList(sync, items.data(), uint32_t(items.size()), kJobKickImmediate);
    queue.WaitForJobSyncPoint(sync);
}
} // namespace

// More workers than spinners: the ones that find no spinner's place linger
// and sleep without the process-wide barrier while a spinner spins. Lists
// back to back leave them in every state (running, lingering, about to
// sleep, asleep, the spinners timing out) when the lone job comes, and nobody
// helps with it: a wake-up lost on any of those paths times the round out.
TEST(JobQueueStress, WorkersBeyondTheSpinnersWakeForJobsNobodyWaitsFor)
{
    WorkerJobQueue queue(5, -1, 0, "TailWorker");
    const double pauses[] = {0.0, 0.000002, 0.00002, 0.0001, 0.0003, 0.001, 0.004};
    threads_test::Deadline deadline(3.0);
    int rounds = 0, timeouts = 0;
    for (; rounds < 400 && timeouts == 0 && !deadline.Passed(); ++rounds)
    {
        for (int i = 0; i < 1 + rounds % 3; ++i)
            RunList(queue);
        ThreadSleep(pauses[rounds % std::size(pauses)]);
        std::atomic<int> ran{0};
        JobSyncPoint sync;
        queue.SubmitJob(sync, &SetAtomic, &ran, rounds % 2 ? kJobKickImmediate : kJobKickQueued);
        if (!SpinUntil(ran, 1, 5.0))
            timeouts++;
        queue.WaitForJobSyncPoint(sync);
    }
    EXPECT_EQ(timeouts, 0) << "after " << rounds << " rounds";
    EXPECT_GT(rounds, 20);
}

// Lingering and spinning are bounded: once the lists stop, every worker
// sleeps (a worker that kept looking would burn a processor in every idle
// moment of a frame).
TEST(JobQueueStress, IdleWorkersAllEndUpAsleep)
{
    WorkerJobQueue queue(5, -1, 0, "IdleWorker");
    for (int i = 0; i < 50; ++i)
        RunList(queue);
    std::string states;
    threads_test::Deadline deadline(5.0);
    do
    {
        ThreadSleep(0.05);
        states = ThreadStates("IdleWorker");
    } while (states.find('R') != std::string::npos && !deadline.Passed());
    EXPECT_EQ(states, std::string(5, 'S'));
}

TEST(JobQueueStress, LargeGroupsRunEachJobOnceWhileOthersHelp)
{
    WorkerJobQueue queue(3, -1, 0, "HelpWorker");
    constexpr int kRange = 50000;
    constexpr int kList = 700; // beyond what a group holds inline
    std::vector<std::atomic<int>> counts(kRange);
    std::atomic<int> listRuns[kList];
    for (std::atomic<int>& c : listRuns)
        c = 0;
    std::vector<JobListItem> items(kList);
    std::atomic<bool> stop{false};
    // Another thread runs whatever jobs it finds meanwhile.
    std::thread helper([&] {
        while (!stop)
            queue.ExecuteOneJob();
    });
    for (int round = 0; round < 4; ++round)
    {
        for (std::atomic<int>& c : counts)
            c = 0;
        for (int i = 0; i < kList; ++i)
        {
            listRuns[i] = 0;
            items[i] = {&SetAtomic, &listRuns[i]};
        }
        JobSyncPoint range, list;
        queue.SubmitJobForRange(range, &AddIndex, counts.data(), kRange, nullptr, 0);
        queue.SubmitJobList(list, items.data(), kList, 0);
        // The list was copied: changing the caller's array changes nothing.
        for (JobListItem& item : items)
            item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
        queue.WaitForJobSyncPoint(list);
        queue.WaitForJobSyncPoint(range);
        int wrong = 0;
        for (std::atomic<int>& c : counts)
            wrong += c.load() != 1;
        for (std::atomic<int>& c : listRuns)
            wrong += c.load() != 1;
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
    stop = true;
    helper.join();
}

// A long list's jobs are taken from the caller's array while the submitter
// copies it: every job still runs once, none from the array once the submit
// returned, and a dependency holds back every job.
TEST(JobQueueStress, LongListsRunEachJobOnceFromTheCopyAfterTheirDependency)
{
    WorkerJobQueue queue(3, -1, 0, "LongListWorker");
    constexpr int kJobs = 30001; // several slices and a short last one
    struct Run
    {
        std::atomic<int> count{0};
        std::atomic<int> early{0};
        const Flag* dependency = nullptr;
    };
    // Rounds alternate between two sets of records, so that a job taken from
    // the recycled copy of the round before shows up as a run of the wrong set.
    std::vector<Run> sets[2] = {std::vector<Run>(kJobs), std::vector<Run>(kJobs)};
    std::vector<JobListItem> items(kJobs);
    for (int round = 0; round < 6; ++round)
    {
        const bool gated = round % 3 == 1;
        std::vector<Run>& runs = sets[round % 2];
        Flag first;
        JobSyncPoint dependency, list;
        if (gated)
            queue.SubmitJob(dependency, &SlowSetFlag, &first, 0);
        for (std::vector<Run>& set : sets)
            for (Run& r : set)
            {
                r.count = 0;
                r.early = 0;
                r.dependency = gated ? &first : nullptr;
            }
        for (int i = 0; i < kJobs; ++i)
            items[i] = {[](void* p) {
                            Run* r = static_cast<Run*>(p);
                            if (r->dependency && r->dependency->value.load() == 0)
                                r->early++;
                            r->count++;
                        },
                        &runs[i]};
        if (gated)
            queue.SubmitJobListAfter(list, items.data(), kJobs, dependency, 0);
        else
            queue.SubmitJobList(list, items.data(), kJobs, 0);
        for (JobListItem& item : items)
            item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
        queue.WaitForJobSyncPoint(list);
        int wrong = 0, early = 0;
        for (const Run& r : runs)
        {
            wrong += r.count.load() != 1;
            early += r.early.load();
        }
        for (const Run& r : sets[(round + 1) % 2])
            wrong += r.count.load() != 0;
        EXPECT_EQ(wrong, 0) << "round " << round;
        EXPECT_EQ(early, 0) << "round " << round;
        queue.WaitForJobSyncPoint(dependency);
    }
}

// A long list's copy holds each item whole and in place, whatever the length
// (slice boundaries, a short last slice) and whatever the recycled block held
// the round before: the functions alternate per item and swap every round, so
// a half-written, shifted or stale item runs the wrong function or record.
TEST(JobQueueStress, LongListCopiesEveryItemWholeAtEachLength)
{
    WorkerJobQueue queue(2, -1, 0, "CopyWorker");
    const uint32_t lengths[] = {8192, 8193, 8192 + 2048, 8192 + 2048 + 1, 30001};
    auto addOne = [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); };
    auto addTen = [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(10); };
    for (int round = 0; round < 4; ++round)
        for (uint32_t length : lengths)
        {
            std::vector<std::atomic<int>> sums(length);
            std::vector<JobListItem> items(length);
            for (uint32_t i = 0; i < length; ++i)
            {
                const bool one = ((i + uint32_t(round)) & 1) != 0;
                items[i] = {one ? static_cast<JobFunc*>(addOne) : static_cast<JobFunc*>(addTen), &sums[i]};
            }
            JobSyncPoint list;
            queue.SubmitJobList(list, items.data(), length, 0);
            for (JobListItem& item : items)
                item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
            queue.WaitForJobSyncPoint(list);
            int wrong = 0;
            for (uint32_t i = 0; i < length; ++i)
                wrong += sums[i].load() != (((i + uint32_t(round)) & 1) != 0 ? 1 : 10);
            EXPECT_EQ(wrong, 0) << "length " << length << ", round " << round;
        }
}

// Every length, odd or even, and every run a claim cuts from it calls each
// item once and none past its end: each list has records of its own, kept
// over all lists, so an item called twice, skipped, read past the end or
// left over in a recycled copy shows up as a record not at 1.
TEST(JobQueue, ListsOfEveryShortLengthCallEachItemOnce)
{
    constexpr uint32_t kLongest = 40;
    auto addOne = [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); };
    for (uint32_t workers : {0u, 1u, 3u})
    {
        WorkerJobQueue queue(workers, -1, 0, "ShortListWorker");
        std::vector<std::atomic<int>> records(kLongest * (kLongest + 1) / 2);
        std::atomic<int> pastTheEnd{0};
        std::vector<JobListItem> items(kLongest + 1);
        uint32_t base = 0;
        for (uint32_t length = 1; length <= kLongest; base += length, ++length)
        {
            for (uint32_t i = 0; i < length; ++i)
                items[i] = {addOne, &records[base + i]};
            items[length] = {addOne, &pastTheEnd};
            JobSyncPoint list;
            queue.SubmitJobList(list, items.data(), length, 0);
            queue.WaitForJobSyncPoint(list);
        }
        int wrong = 0;
        for (const std::atomic<int>& r : records)
            wrong += r.load() != 1;
        EXPECT_EQ(wrong, 0) << workers << " workers";
        EXPECT_EQ(pastTheEnd.load(), 0) << workers << " workers";
    }
}

// A long list whose items share one function is kept as each user data's
// distance from the first one's, down to the last item that breaks that
// (another function, or user data 2 GiB or more away), and whole from there.
// The user data are numbers the jobs look up, never pointers they follow:
// one rebuilt wrongly, cut at the wrong distance or taken from the wrong
// form shows up as a miss or as a count on the wrong item.
namespace
{
struct UserDataCounts
{
    std::vector<uintptr_t> values; // sorted
    std::vector<std::atomic<int>> counts;
    std::atomic<int> misses{0};

    size_t Slot(uintptr_t value) const
    {
        return size_t(std::lower_bound(values.begin(), values.end(), value) - values.begin());
    }
    void Add(void* userData, int weight)
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(userData);
        const size_t slot = Slot(value);
        if (slot == values.size() || values[slot] != value)
            misses++;
        else
            counts[slot] += weight;
    }
};
UserDataCounts* gUserDataCounts = nullptr;
void AddOneFor(void* userData)
{
    gUserDataCounts->Add(userData, 1);
}
void AddTenFor(void* userData)
{
    gUserDataCounts->Add(userData, 10);
}
}

TEST(JobQueueStress, LongListOfOneFunctionRunsEveryUserDataAtEachBreak)
{
    WorkerJobQueue queue(2, -1, 0, "NarrowWorker");
    constexpr uintptr_t kFirst = uintptr_t(1) << 44;
    constexpr uintptr_t kFits = 0x7fffffff; // the farthest a narrow entry reaches
    enum Break
    {
        kNone,
        kFar,   // user data kFits + 1 above the first
        kBelow, // user data kFits + 2 below the first
        kEdge,  // user data kFits above the first: still narrow
        kOther, // another function
    };
    struct Case
    {
        uint32_t length;
        uint32_t at; // the item that breaks
        Break kind;
    } const cases[] = {
        {8192, 0, kNone},          {8193, 0, kNone},      {30001, 0, kNone},
        {30001, 30000, kFar},      {30001, 0, kFar},      {30001, 12345, kBelow},
        {8194, 8192 - 2048, kFar}, {30001, 12345, kEdge}, {30001, 29999, kOther},
        {30001, 1, kOther},        {8192, 4099, kOther},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 2; ++round)
        {
            UserDataCounts record;
            std::vector<JobListItem> items(c.length);
            for (uint32_t i = 0; i < c.length; ++i)
                items[i] = {&AddOneFor, reinterpret_cast<void*>(kFirst + 16 * uintptr_t(i))};
            if (c.kind == kFar || c.kind == kEdge)
                items[c.at].userData = reinterpret_cast<void*>(kFirst + kFits + (c.kind == kFar ? 1 : 0));
            else if (c.kind == kBelow)
                items[c.at].userData = reinterpret_cast<void*>(kFirst - kFits - 2);
            else if (c.kind == kOther)
                items[c.at].function = &AddTenFor;
            for (const JobListItem& item : items)
                record.values.push_back(reinterpret_cast<uintptr_t>(item.userData));
            std::sort(record.values.begin(), record.values.end());
            record.counts = std::vector<std::atomic<int>>(c.length);
            gUserDataCounts = &record;
            JobSyncPoint list;
            queue.SubmitJobList(list, items.data(), c.length, 0);
            const std::vector<JobListItem> submitted = items;
            for (JobListItem& item : items)
                item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
            queue.WaitForJobSyncPoint(list);
            int wrong = 0;
            for (const JobListItem& item : submitted)
            {
                const size_t slot = record.Slot(reinterpret_cast<uintptr_t>(item.userData));
                wrong += record.counts[slot].load() != (item.function == &AddTenFor ? 10 : 1);
            }
            EXPECT_EQ(record.misses.load(), 0) << "length " << c.length << ", break at " << c.at;
            EXPECT_EQ(wrong, 0) << "length " << c.length << ", break at " << c.at;
            gUserDataCounts = nullptr;
        }
}

// A long list of one job repeated, with at most one item that differs:
// each run once with its own function and user data, whichever part of the
// list it lies in (the copied back, the part taken from the caller's array,
// past the first 512k items).
namespace
{
std::atomic<int> gRepeatedRuns[2];
void CountRepeated(void* userData)
{
    gRepeatedRuns[reinterpret_cast<uintptr_t>(userData)]++;
}
void CountOther(void* userData)
{
    gRepeatedRuns[reinterpret_cast<uintptr_t>(userData)] += 1000;
}
}

TEST(JobQueueStress, LongListOfOneRepeatedJobRunsEachItemOnce)
{
    WorkerJobQueue queue(2, -1, 0, "RepeatedWorker");
    enum Break
    {
        kNone,
        kData,     // user data 1 instead of 0
        kFunction, // another function, same user data
    };
    struct Case
    {
        uint32_t length;
        uint32_t at;
        Break kind;
    } const cases[] = {
        {8192, 0, kNone},        {30001, 0, kNone},         {30001, 30000, kData},   {30001, 0, kData},
        {30001, 2048, kData},    {30001, 4095, kFunction},  {30001, 28672, kData},   {8193, 8192, kFunction},
        {600000, 0, kNone},      {600000, 599999, kData},   {600000, 300000, kData}, {600000, 524288, kFunction},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 2; ++round)
        {
            std::vector<JobListItem> items(c.length, JobListItem{&CountRepeated, nullptr});
            if (c.kind == kData)
                items[c.at].userData = reinterpret_cast<void*>(uintptr_t(1));
            else if (c.kind == kFunction)
                items[c.at].function = &CountOther;
            for (std::atomic<int>& runs : gRepeatedRuns)
                runs = 0;
            JobSyncPoint list;
            queue.SubmitJobList(list, items.data(), c.length, 0);
            for (JobListItem& item : items)
                item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
            queue.WaitForJobSyncPoint(list);
            const int others = c.kind == kNone ? 0 : 1;
            EXPECT_EQ(gRepeatedRuns[0].load(), int(c.length) - others + (c.kind == kFunction ? 1000 : 0))
                << "length " << c.length << ", break at " << c.at;
            EXPECT_EQ(gRepeatedRuns[1].load(), c.kind == kData ? 1 : 0) << "length " << c.length << ", break at " << c.at;
        }
}

// The submit of a long list returns whatever its jobs do: here every job
// waits for the submitter to have returned. A submitter that ran the list's
// jobs, or waited for the workers to let go of the caller's array while they
// run them, would never return.
TEST(JobQueueStress, LongListSubmitReturnsWhileItsJobsWaitForTheSubmitter)
{
    WorkerJobQueue queue(2, -1, 0, "LongListWorker");
    constexpr int kJobs = 20000;
    struct Shared
    {
        std::atomic<int> submitted{0};
        std::atomic<int> timeouts{0};
        std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(kJobs);
    } shared;
    struct Item
    {
        Shared* shared;
        int index;
    };
    std::vector<Item> records(kJobs);
    std::vector<JobListItem> items(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        records[i] = {&shared, i};
        items[i] = {[](void* p) {
                        Item* item = static_cast<Item*>(p);
                        Shared& s = *item->shared;
                        // After one time-out the rest go on, so that a hang ends.
                        if (s.timeouts.load() == 0 && !SpinUntil(s.submitted, 1, 10.0))
                            s.timeouts++;
                        s.runs[item->index]++;
                    },
                    &records[i]};
    }
    JobSyncPoint list;
    queue.SubmitJobList(list, items.data(), kJobs, 0);
    shared.submitted = 1;
    for (JobListItem& item : items)
        item = {[](void*) { ADD_FAILURE() << "ran the caller's changed item"; }, nullptr};
    queue.WaitForJobSyncPoint(list);
    EXPECT_EQ(shared.timeouts.load(), 0);
    int wrong = 0;
    for (const std::atomic<int>& r : shared.runs)
        wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0);
}

TEST(JobBatcher, AGroupWaitedForBeforeTheKickRunsOnTheWaiterOnce)
{
    std::atomic<int> ran{0};
    JobSyncPoint sync;
    {
        JobBatcher batcher(0, -1);
        batcher.SubmitJob(sync, &SetAtomic, &ran);
        WaitForJobSyncPoint(sync);
        EXPECT_EQ(ran.load(), 1);
        // Submitting twice through one sync point waits for the first.
        batcher.SubmitJob(sync, &SetAtomic, &ran);
        batcher.SubmitJob(sync, &SetAtomic, &ran);
        EXPECT_EQ(ran.load(), 2);
    }
    WaitForJobSyncPoint(sync);
    EXPECT_EQ(ran.load(), 3);
}

TEST(JobQueueStress, ReusedGroupsAreNotTakenBeforeTheirKick)
{
    // A waiter that runs its own job leaves a stale deque entry behind; the
    // group's next use, in a batcher, must still wait for the kick.
    int early = 0;
    threads_test::Deadline deadline(0.5);
    for (int round = 0; round < 50 || !deadline.Passed(); ++round)
    {
        std::atomic<int> first{0};
        JobSyncPoint sync;
        for (int i = 0; i < 8; ++i)
        {
            SubmitJob(sync, &SetAtomic, &first);
            WaitForJobSyncPoint(sync);
        }
        std::atomic<int> held{0};
        JobSyncPoint batched[8];
        {
            JobBatcher batcher(0, -1);
            for (JobSyncPoint& b : batched)
                batcher.SubmitJob(b, &SetAtomic, &held);
            ThreadSleep(0.0005);
            early += held.load();
        }
        for (JobSyncPoint& b : batched)
            WaitForJobSyncPoint(b);
    }
    EXPECT_EQ(early, 0);
}

TEST(JobQueueStress, ChainsBuiltOnSeveralThreadsRunInOrder)
{
    WorkerJobQueue queue(3, -1, 0, "ChainWorker");
    constexpr int kLength = 300;
    struct Step
    {
        std::atomic<int>* progress;
        int index;
        std::atomic<int>* violations;
    };
    std::atomic<int> violations{0};
    auto builder = [&](int seed) {
        std::mt19937 random(seed);
        for (int round = 0; round < 6; ++round)
        {
            std::atomic<int> progress{0};
            std::vector<Step> steps(kLength);
            std::vector<JobSyncPoint> syncs(kLength);
            for (int k = 0; k < kLength; ++k)
            {
                steps[k] = {&progress, k, &violations};
                JobFunc* const step = [](void* p) {
                    Step* s = static_cast<Step*>(p);
                    if (s->progress->load() != s->index)
                        (*s->violations)++;
                    s->progress->store(s->index + 1);
                };
                if (k == 0)
                    queue.SubmitJob(syncs[k], step, &steps[k], 0);
                else
                    queue.SubmitJobAfter(syncs[k], step, &steps[k], syncs[k - 1],
                                         random() % 2 ? kJobKickImmediate : kJobKickQueued);
            }
            // Wait in a shuffled order: a wait runs the steps before it.
            for (int k = 0; k < kLength / 4; ++k)
                queue.WaitForJobSyncPoint(syncs[random() % kLength]);
            for (JobSyncPoint& s : syncs)
                queue.WaitForJobSyncPoint(s);
            if (progress.load() != kLength)
                violations++;
        }
    };
    std::thread a(builder, 7), b(builder, 8);
    builder(9);
    a.join();
    b.join();
    EXPECT_EQ(violations.load(), 0);
}
