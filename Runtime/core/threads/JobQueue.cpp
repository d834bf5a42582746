/*
 * Runs jobs on worker threads and lets callers wait for them through sync points. A submission
 * links recycled job nodes into a group, then either pushes the jobs onto the ready stack or
 * queues the group until a worker, a waiter or the main thread claims it. They share the group's
 * tagged generation and pending count: whoever finishes the last job runs the completion and
 * advances the generation, which waiters watch. Waiters also help run their group's jobs. Until
 * CreateWorkerJobQueue has run, and after DestroyWorkerJobQueue, the free functions run jobs
 * inline.
 */
#include "Runtime/core/threads/JobQueue.h"

#include <atomic>
#include <climits>
#include <new>
#include <sched.h>

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/CurrentThread.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/threads/Thread.h"

// A job node. The index word's top bit marks a range job.
struct JobInfo
{
    // The code links jobs through SetNodeNext and GetNodeNext, which get only the node's address,
    // so this member stays first.
    JobInfo* next;
    // Holds a JobFunc or a JobForEachFunc; the range bit in index tells RunJob which type to cast
    // back to.
    void* function;
    void* userData;
    // Item 5 of a range is stored as 0x80000005, which leaves 31 bits for the index itself.
    uint32_t index;
    JobGroup* group;
};

// Generations: (first job, G) when submitted, (null, G + 1) once the jobs are
// handed out, (null, G + 2) when complete; G is even. pending holds the jobs
// not yet finished; its top bit marks a group still sitting in a queue.
struct JobGroup
{
    TaggedPointer state;
    uint32_t pending;
    // End of the job chain, kept so the whole chain can be pushed in one step without walking it.
    JobInfo* last;
    JobFunc* completion;
    void* completionData;
    LockFreeQueueNode* node; // the queue node that carries the group (payload word 0)
    JobSyncPoint dependency;
    // Accessed atomically because a waiter with an old sync point may read it while the group is
    // being reused.
    int32_t kickMode;
};

namespace
{
constexpr uint32_t kRangeJobBit = 0x80000000u;
constexpr uint32_t kPendingQueuedBit = 0x80000000u;
constexpr uint32_t kPendingCountMask = 0x7fffffffu;
// One finished job plus the queued bit, so a single subtraction does both: 0x80000003 - 0x80000001
// = 2.
constexpr uint32_t kDispatchDecrement = 0x80000001u;
// Sync point generations are even; this odd one marks a job-group list.
constexpr int32_t kJobGroupListGeneration = -1;
// Above this many nodes a group takes the whole job free list at once.
constexpr uint32_t kBulkJobThreshold = 32;

struct JobFreeLists
{
    LockFreeStack groupNodes; // queue nodes, each carrying its group
    LockFreeStack jobs;
};

// The lists are allocated on first use and never deleted, so a thread's caches can still flush
// into them when that thread ends.
JobFreeLists& GetFreeLists()
{
    static JobFreeLists* lists = new JobFreeLists;
    return *lists;
}

// Null before creation and after destruction; the free functions test it on entry to choose
// between queue and inline running.
std::atomic<WorkerJobQueue*> gWorkerJobQueue{nullptr};

// Finished nodes gather on the thread that finished them and go back to the
// shared free list a batch at a time: one swap instead of one per job, where
// every worker would otherwise fight over the list's top.
class NodeCache
{
public:
    explicit NodeCache(bool groups) : m_Groups(groups) {}
    // Runs at thread exit through the thread_local below, so nodes cached by a finished worker
    // return to the shared list.
    ~NodeCache() { Flush(); }

    // Adds at the front, so the first node put in stays m_Last and the chain can be handed over
    // whole. The 65th node flushes the 64 before it.
    void Put(void* node)
    {
        if (m_Count >= kCapacity)
            Flush();
        SetNodeNext(node, m_First);
        if (m_First == nullptr)
            m_Last = node;
        m_First = node;
        ++m_Count;
    }

    // Looks only in this thread's cache and answers null when it is empty; callers then try the
    // shared list and finally the heap.
    void* Take()
    {
        void* node = m_First;
        if (node == nullptr)
            return nullptr;
        m_First = GetNodeNext(node);
        if (m_First == nullptr)
            m_Last = nullptr;
        --m_Count;
        return node;
    }

    void Flush()
    {
        if (m_First == nullptr)
            return;
        JobFreeLists& lists = GetFreeLists();
        (m_Groups ? lists.groupNodes : lists.jobs).PushList(m_First, m_Last);
        m_First = nullptr;
        m_Last = nullptr;
        m_Count = 0;
    }

private:
    static constexpr uint32_t kCapacity = 64;
    void* m_First = nullptr;
    void* m_Last = nullptr;
    uint32_t m_Count = 0;
    bool m_Groups;
};

struct ThreadNodeCaches
{
    NodeCache jobs{false};
    NodeCache groups{true};
};

// Needs no locking, because a thread touches only its own pair of caches.
thread_local ThreadNodeCaches tNodeCaches;

void ReleaseJobNode(JobInfo* job)
{
    tNodeCaches.jobs.Put(job);
}

void ReleaseGroupNode(LockFreeQueueNode* node)
{
    tNodeCaches.groups.Put(node);
}

// A header and its points in one allocation, with points running past its declared length up to
// capacity. It travels in JobSyncPoint::group under a cast; the generation -1 is what tells it
// from a real group.
struct JobGroupList
{
    uint32_t count;
    uint32_t capacity;
    JobSyncPoint points[1];
};

inline uint32_t LoadPending(const JobGroup* group)
{
    return __atomic_load_n(&group->pending, __ATOMIC_ACQUIRE);
}

inline int32_t LoadKickMode(const JobGroup* group)
{
    return __atomic_load_n(&group->kickMode, __ATOMIC_RELAXED);
}

// Cut to 32 bits to match the width of JobSyncPoint::generation, against which it is compared.
inline int32_t Generation32(const JobGroup* group)
{
    return static_cast<int32_t>(TaggedLoadGeneration(&group->state));
}

// Spin briefly, then give the processor away.
inline void Backoff(int& spins)
{
    if (spins < 64)
    {
        ++spins;
        CpuYield();
    }
    else
    {
        sched_yield();
    }
}

// Tries this thread's cache, then the shared list, then allocates. A node and its group are
// allocated as a pair and stay linked through payload word 0, so recycling the node recycles the
// group too.
JobGroup* AcquireGroup()
{
    JobFreeLists& lists = GetFreeLists();
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(tNodeCaches.groups.Take());
    if (node == nullptr)
        node = static_cast<LockFreeQueueNode*>(lists.groupNodes.Pop());
    JobGroup* group;
    if (node != nullptr)
    {
        // The old state is left alone: the generation goes on counting across uses, which is how a
        // sync point from an earlier use is seen to be complete.
        group = static_cast<JobGroup*>(GetQueuePayload(node, 0));
    }
    else
    {
        void* nodeBlock = AllocateWithLabel(sizeof(LockFreeQueueNode), kMemThread, 0, 16, "", __LINE__);
        node = new (nodeBlock) LockFreeQueueNode{nullptr, {nullptr, nullptr, nullptr}};
        // Groups sit on cache lines of their own: pending is hit by every worker.
        void* groupBlock = AllocateWithLabel(sizeof(JobGroup), kMemThread, 0, 64, "", __LINE__);
        group = new (groupBlock) JobGroup{};
        // A new group starts at an even generation, as submission expects.
        group->state = TaggedPointer{nullptr, 0};
        SetQueuePayload(node, 0, group);
    }
    group->node = node;
    return group;
}

JobInfo* AllocateJob()
{
    void* block = AllocateWithLabel(sizeof(JobInfo), kMemThread, 0, 16, "", __LINE__);
    return new (block) JobInfo{};
}

// Takes count job nodes linked in order; answers the first, *last gets the last.
JobInfo* AcquireJobs(uint32_t count, JobInfo** last)
{
    // count must be at least 1, since the chain's tail is written at the end. SubmitGroup returns
    // early for 0 and the batcher asks for 1.
    JobFreeLists& lists = GetFreeLists();
    JobInfo* first = nullptr;
    JobInfo* tail = nullptr;
    uint32_t taken = 0;
    auto append = [&](JobInfo* job) {
        if (tail)
            SetNodeNext(tail, job);
        else
            first = job;
        tail = job;
        ++taken;
    };
    // A large request swaps out the whole shared list once instead of popping node by node. With
    // 100 free nodes and count 40, it keeps 40 and pushes the other 60 back.
    if (count > kBulkJobThreshold)
    {
        JobInfo* chain = static_cast<JobInfo*>(lists.jobs.PopAll());
        while (chain != nullptr && taken < count)
        {
            JobInfo* next = static_cast<JobInfo*>(static_cast<void*>(GetNodeNext(chain)));
            append(chain);
            chain = next;
        }
        if (chain != nullptr)
        {
            JobInfo* rest = chain;
            // The push needs both ends of the surplus, so it is walked to find its tail.
            while (JobInfo* next = static_cast<JobInfo*>(static_cast<void*>(GetNodeNext(rest))))
                rest = next;
            lists.jobs.PushList(chain, rest);
        }
    }
    // Covers small requests and whatever the bulk take fell short of: own cache first, then the
    // shared list, then a new node.
    while (taken < count)
    {
        JobInfo* job = static_cast<JobInfo*>(tNodeCaches.jobs.Take());
        if (job == nullptr)
            job = static_cast<JobInfo*>(lists.jobs.Pop());
        append(job ? job : AllocateJob());
    }
    // The tail may still carry a link from the list it came from; null ends the chain here.
    SetNodeNext(tail, nullptr);
    *last = tail;
    return first;
}

bool SameSyncPoint(const JobSyncPoint& a, const JobSyncPoint& b)
{
    return a.group == b.group && a.generation == b.generation;
}

// Runs jobs on the calling thread when no queue exists.
void RunInline(void* function, void* userData, const JobListItem* jobs, uint32_t count, bool isRange,
               JobFunc* completion)
{
    // List items take precedence over function. In a range, i is passed as the index. With count 0
    // nothing runs, the completion included, which matches SubmitGroup.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (jobs)
            jobs[i].function(jobs[i].userData);
        else if (isRange)
            reinterpret_cast<JobForEachFunc*>(function)(userData, i);
        else
            reinterpret_cast<JobFunc*>(function)(userData);
    }
    if (completion && count != 0)
        completion(userData);
}

// Waits for a sync point of a queue that is gone or not reachable: nothing
// can be helped, only the generation watched.
void WaitWithoutQueue(JobSyncPoint& syncPoint)
{
    // For s = 6 the group was submitted at 4 and handed out at 5, so the loop lasts while the
    // generation is 4 or 5. Other values mean it completed, or has since been reused. List sync
    // points are skipped because their group pointer is not a JobGroup.
    if (syncPoint.group && syncPoint.generation != kJobGroupListGeneration)
    {
        const int32_t s = syncPoint.generation;
        int spins = 0;
        for (int32_t g = Generation32(syncPoint.group); g == s - 2 || g == s - 1; g = Generation32(syncPoint.group))
            Backoff(spins);
    }
    syncPoint = JobSyncPoint();
}

// Waits for the members one after another, then frees the list, so it must run exactly once per
// list. It serves both as the job behind EndJobGroupList and as a direct call for a list that was
// never ended.
void WaitForJobGroupListJob(void* userData)
{
    JobGroupList* list = static_cast<JobGroupList*>(userData);
    for (uint32_t i = 0; i < list->count; ++i)
        WaitForJobSyncPoint(list->points[i]);
    FreeWithLabel(list, kMemTempJobAlloc);
}
}

WorkerJobQueue::WorkerJobQueue(uint32_t workerCount, int32_t firstProcessor, int32_t flags, const char* name)
    : m_WorkerCount(workerCount)
    , m_Threads(nullptr)
    , m_Flags(flags)
    , m_Name(name)
    , m_WakeCount(0)
    , m_WakeMaximum(static_cast<int32_t>(workerCount))
    , m_QuitMode(0)
    , m_Dispatching(0)
{
    // Creates the shared lists before worker threads exist.
    GetFreeLists();
    // An empty group, complete from the start.
    JobGroup* group = AcquireGroup();
    __atomic_store_n(&group->pending, 0u, __ATOMIC_RELAXED);
    group->last = nullptr;
    group->completion = nullptr;
    group->dependency = JobSyncPoint();
    __atomic_store_n(&group->kickMode, 0, __ATOMIC_RELAXED);
    m_DefaultDependency.group = group;
    // The sync point holds the group's current generation, so Wait sees neither s - 2 nor s - 1
    // and returns at once. The queue keeps this group for its whole life, so that stays true.
    m_DefaultDependency.generation = Generation32(group);

    // Without workers, jobs run only when a thread waits for them, executes one explicitly, or
    // destroys the queue.
    if (workerCount == 0)
        return;
    m_Threads = new Thread[workerCount];
    for (uint32_t i = 0; i < workerCount; ++i)
    {
        m_Threads[i].SetName(name);
        // Gives one processor bit per worker, wrapping at 32: firstProcessor 30 and i = 3 give bit
        // 1, a mask of 2. A negative firstProcessor passes -1 instead.
        const int32_t mask = firstProcessor < 0 ? -1 : int32_t(1u << ((uint32_t(firstProcessor) + i) % 32));
        m_Threads[i].Run(&WorkerJobQueue::WorkerLoop, this, 0, mask);
    }
}

WorkerJobQueue::~WorkerJobQueue()
{
    // Set before the wake-ups, so a worker that wakes finds the quit mode and leaves its loop even
    // if jobs remain.
    __atomic_store_n(&m_QuitMode, 1, __ATOMIC_SEQ_CST);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        ReleaseWorker();
    // The threads must have ended before their array is deleted and before the leftovers are
    // drained below.
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].WaitForExit(1);
    delete[] m_Threads;
    m_Threads = nullptr;
    // Whatever is still queued runs here, so no sync point is left hanging.
    while (ExecuteOneJob() || ExecuteMainThreadJobs())
    {
    }
    // Given back only after the drain, because RunJob compares dependencies with it.
    ReleaseGroupNode(m_DefaultDependency.group->node);
    m_DefaultDependency = JobSyncPoint();
}

void WorkerJobQueue::SetWorkerPriority(int32_t priority)
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Threads[i].SetPriority(priority);
}

// ---- wake semaphore: positive = wake-ups in store, negative = sleepers ----

void WorkerJobQueue::ReleaseWorker()
{
    // Adds one wake-up unless the store is full. From -2 it goes to -1 and signals one sleeper;
    // from 0 it goes to 1 without a signal, and the next SleepWorker uses that up. A failed
    // exchange reloads old, so the limit is tested again.
    int32_t old = __atomic_load_n(&m_WakeCount, __ATOMIC_RELAXED);
    for (;;)
    {
        if (old >= m_WakeMaximum)
            return;
        if (__atomic_compare_exchange_n(&m_WakeCount, &old, old + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            break;
    }
    if (old < 0)
        m_WakeSemaphore.Signal();
}

void WorkerJobQueue::SleepWorker()
{
    // Takes one wake-up or goes to sleep: from 1 the count drops to 0 and the worker returns at
    // once, from 0 it drops to -1 and the worker blocks.
    int32_t old = __atomic_load_n(&m_WakeCount, __ATOMIC_RELAXED);
    for (;;)
    {
        // Stops at INT32_MIN + 1, so the count cannot wrap round to positive.
        const int32_t next = old > INT32_MIN + 1 ? old - 1 : old;
        if (__atomic_compare_exchange_n(&m_WakeCount, &old, next, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            break;
    }
    if (old <= 0)
        m_WakeSemaphore.WaitForSignal();
}

void WorkerJobQueue::WakeWorkers(uint32_t count)
{
    // More wake-ups than workers would be wasted: 200 jobs with 7 workers release 7.
    const uint32_t n = count < m_WorkerCount ? count : m_WorkerCount;
    for (uint32_t i = 0; i < n; ++i)
        ReleaseWorker();
}

// ---- submission ----

JobSyncPoint WorkerJobQueue::ResolveDependency(const JobSyncPoint* dependency, int32_t flags) const
{
    // An explicit dependency wins even when kJobNoDefaultDependency is set. The flag only decides
    // what an empty one becomes.
    if (dependency && dependency->group)
        return *dependency;
    if (flags & kJobNoDefaultDependency)
        return JobSyncPoint();
    return m_DefaultDependency;
}

JobSyncPoint WorkerJobQueue::SubmitGroup(JobSyncPoint& syncPoint, void* function, void* userData,
                                         const JobListItem* jobs, uint32_t count, bool isRange,
                                         const JobSyncPoint* dependency, JobFunc* completion, int32_t flags)
{
    // Waits out the work the sync point still tracks, then leaves it empty. Submitting twice
    // through one sync point therefore runs the two groups one after the other, and a count of 0
    // returns an empty sync point.
    WaitForJobSyncPoint(syncPoint);
    if (count == 0)
        return syncPoint;

    // The dependency flag is removed so the rest can be compared with the kick modes.
    const int32_t mode = flags & ~kJobNoDefaultDependency;
    JobGroup* group = AcquireGroup();
    JobInfo* last = nullptr;
    JobInfo* first = AcquireJobs(count, &last);
    JobInfo* job = first;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (jobs)
        {
            job->function = reinterpret_cast<void*>(jobs[i].function);
            job->userData = jobs[i].userData;
            job->index = i;
        }
        else
        {
            job->function = function;
            job->userData = userData;
            job->index = isRange ? (i | kRangeJobBit) : i;
        }
        job->group = group;
        job = static_cast<JobInfo*>(static_cast<void*>(GetNodeNext(job)));
    }
    group->last = last;
    group->completion = completion;
    group->completionData = userData;
    group->dependency = ResolveDependency(dependency, flags);
    __atomic_store_n(&group->kickMode, mode, __ATOMIC_RELAXED);
    // An immediate group never enters a queue, so it goes without the queued bit and its last job
    // recycles it. The other modes set the bit, which keeps the group from being recycled while
    // its node is queued. count has to fit in the lower 31 bits.
    __atomic_store_n(&group->pending, mode == kJobKickImmediate ? count : (count | kPendingQueuedBit),
                     __ATOMIC_RELAXED);
    const uint64_t generation = TaggedLoadGeneration(&group->state);
    // Comes after the other fields are filled in: once first is in the state, a thread holding the
    // group can claim its jobs. The generation is still even here.
    TaggedStore(&group->state, first, generation);
    syncPoint = KickGroup(group, mode);
    return syncPoint;
}

JobSyncPoint WorkerJobQueue::KickGroup(JobGroup* group, int32_t mode)
{
    const TaggedWord word = TaggedLoad(&group->state);
    JobInfo* first = static_cast<JobInfo*>(TaggedWordPointer(word));
    const uint64_t generation = TaggedWordGeneration(word);
    if (first == nullptr)
        return JobSyncPoint();
    // The count, like the result below, is taken before publishing, while the group is certain to
    // be this submission's.
    const uint32_t count = LoadPending(group) & kPendingCountMask;
    JobSyncPoint result;
    result.group = group;
    result.generation = static_cast<int32_t>(generation + 2);
    // The group may complete and be reused as soon as it is published.
    if (mode == kJobKickImmediate)
    {
        JobInfo* last = group->last;
        // Must come before the push. RunReadyJob takes the current generation plus one as the
        // completion value, so a job popped while it was still G would finish the group at G + 1.
        TaggedStoreNull(&group->state, generation + 1);
        m_Stack.PushList(first, last);
        WakeWorkers(count);
    }
    else if (mode == kJobKickMainThread)
    {
        // No workers are woken, since they do not look at this queue.
        m_MainThreadGroups.Enqueue(group->node);
    }
    else
    {
        // The group is queued as one node; its jobs stay chained to it until some thread claims
        // them.
        m_PendingGroups.Enqueue(group->node);
        WakeWorkers(count);
    }
    return result;
}

void WorkerJobQueue::SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData, int32_t flags)
{
    SubmitGroup(syncPoint, reinterpret_cast<void*>(function), userData, nullptr, 1, false, nullptr, nullptr, flags);
}

void WorkerJobQueue::SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData,
                                    const JobSyncPoint& dependency, int32_t flags)
{
    SubmitGroup(syncPoint, reinterpret_cast<void*>(function), userData, nullptr, 1, false, &dependency, nullptr,
                flags);
}

// Function and data are copied from the items into job nodes, so the array need not outlive the
// call.
void WorkerJobQueue::SubmitJobList(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count, int32_t flags)
{
    SubmitGroup(syncPoint, nullptr, nullptr, jobs, count, false, nullptr, nullptr, flags);
}

void WorkerJobQueue::SubmitJobListAfter(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count,
                                        const JobSyncPoint& dependency, int32_t flags)
{
    SubmitGroup(syncPoint, nullptr, nullptr, jobs, count, false, &dependency, nullptr, flags);
}

// The completion receives the same userData as the range function and runs once, on the thread
// that finishes the last job.
void WorkerJobQueue::SubmitJobForRange(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData,
                                       uint32_t count, JobFunc* completion, int32_t flags)
{
    SubmitGroup(syncPoint, reinterpret_cast<void*>(function), userData, nullptr, count, true, nullptr, completion,
                flags);
}

void WorkerJobQueue::SubmitJobForRangeAfter(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData,
                                            uint32_t count, const JobSyncPoint& dependency, JobFunc* completion,
                                            int32_t flags)
{
    SubmitGroup(syncPoint, reinterpret_cast<void*>(function), userData, nullptr, count, true, &dependency,
                completion, flags);
}

// ---- running ----

void WorkerJobQueue::RunJob(JobInfo* job, uint64_t completionGeneration, uint32_t decrement)
{
    JobGroup* group = job->group;
    // The dependency is waited for when a job runs, not when it is submitted. The thread that
    // picked up the job waits and meanwhile helps run the dependency's jobs. The default
    // dependency is known to be complete and is skipped.
    const JobSyncPoint dependency = group->dependency;
    if (dependency.group && !SameSyncPoint(dependency, m_DefaultDependency))
        Wait(dependency, false, true);

    if (job->index & kRangeJobBit)
        reinterpret_cast<JobForEachFunc*>(job->function)(job->userData, job->index & ~kRangeJobBit);
    else
        reinterpret_cast<JobFunc*>(job->function)(job->userData);

    // Acquire and release together let the thread that reaches zero see what the other jobs wrote.
    // Three queued jobs go 0x80000003, 2, 1, 0 when the dispatcher runs the first. If a waiter
    // claimed them they end at 0x80000000 while the node is still queued.
    const uint32_t remaining = __atomic_sub_fetch(&group->pending, decrement, __ATOMIC_ACQ_REL);
    if ((remaining & kPendingCountMask) == 0)
    {
        // Runs before the generation moves on, so a waiter that returns can rely on the completion
        // having finished.
        if (group->completion)
            group->completion(group->completionData);
        // With the queued bit clear nobody else touches the group any more;
        // with it set, the dispatcher recycles it once the state is complete.
        const bool recycle = (remaining & kPendingQueuedBit) == 0;
        LockFreeQueueNode* node = recycle ? group->node : nullptr;
        // This is the moment waiters are let go. If the queued bit was set, the dispatcher may now
        // recycle the group, so it must not be touched after this store.
        TaggedStoreNull(&group->state, completionGeneration);
        if (recycle)
            ReleaseGroupNode(node);
    }
    // Comes last because function, data and index are read from the node above.
    ReleaseJobNode(job);
}

// Answers 1 when the caller ran the group's only job, -1 when it ran the first
// of several, 0 when another thread had taken them.
int WorkerJobQueue::TakeGroupJobs(JobGroup* group, JobInfo* first, uint64_t generation, uint32_t decrement)
{
    // The claim is atomic, so of several threads that saw the same first job only one gets the
    // chain.
    if (!TaggedTakePointer(&group->state, first, generation))
        return 0;
    // Still valid after the claim: the group cannot complete before first has run, and this thread
    // holds it.
    JobInfo* last = group->last;
    const bool single = first == last;
    if (!single)
    {
        // With 5 jobs pending, 4 go to the stack and this thread keeps the first.
        const uint32_t rest = (LoadPending(group) & kPendingCountMask) - 1;
        m_Stack.PushList(GetNodeNext(first), last);
        // Workers woken by the kick may have gone back to sleep meanwhile.
        WakeWorkers(rest);
    }
    // The claimed generation is the even G, so completion is G + 2. On the stack path the state is
    // already at G + 1, hence the + 1 there.
    RunJob(first, generation + 2, decrement);
    return single ? 1 : -1;
}

// The dispatcher's share once the jobs are out of its hands: clear the queued
// bit, and recycle the group when its jobs are already done.
void WorkerJobQueue::FinishDispatch(JobGroup* group)
{
    // Clearing the bit and reading the old count are one step, so exactly one side recycles. An
    // old value of 0x80000002 leaves it to the last job; 0x80000000 means the jobs are done and it
    // falls to this thread.
    const uint32_t old = __atomic_fetch_and(&group->pending, kPendingCountMask, __ATOMIC_ACQ_REL);
    if ((old & kPendingCountMask) != 0)
        return;
    int spins = 0;
    // The last job lowers pending before it runs the completion and stores the final state. An odd
    // generation means it is still in there, so the group must not be reused yet.
    while (TaggedLoadGeneration(&group->state) & 1)
        Backoff(spins);
    ReleaseGroupNode(group->node);
}

bool WorkerJobQueue::RunReadyJob()
{
    JobInfo* job = static_cast<JobInfo*>(m_Stack.Pop());
    if (job == nullptr)
        return false;
    // A job on the stack belongs to a handed-out group: its generation is odd.
    RunJob(job, TaggedLoadGeneration(&job->group->state) + 1, 1);
    return true;
}

// Takes one group off the pending queue. It answers true even if only the node was left to retire,
// so callers should look for work again.
bool WorkerJobQueue::DispatchPendingGroup(bool inlineOnly)
{
    // Idle workers come here in a loop: a plain look keeps them off the
    // shared counter and the queue's head while there is nothing to take.
    if (m_PendingGroups.IsEmpty())
        return false;
    // Raised before the dequeue, so that an idle worker does not go to sleep while a group has
    // left the queue but its jobs are not yet on the stack.
    __atomic_fetch_add(&m_Dispatching, 1, __ATOMIC_SEQ_CST);
    LockFreeQueueNode* node = m_PendingGroups.Dequeue();
    if (node == nullptr)
    {
        __atomic_fetch_sub(&m_Dispatching, 1, __ATOMIC_SEQ_CST);
        return false;
    }
    JobGroup* group = static_cast<JobGroup*>(GetQueuePayload(node, 0));
    // Records the node that came out of the queue, as that is the one to be recycled with the
    // group.
    group->node = node;
    const TaggedWord word = TaggedLoad(&group->state);
    JobInfo* first = static_cast<JobInfo*>(TaggedWordPointer(word));
    const uint64_t generation = TaggedWordGeneration(word);
    bool taken = false;
    // A null pointer or odd generation means a waiter already claimed the jobs directly; only the
    // queue's hold on the group remains to be dropped.
    if (first != nullptr && (generation & 1) == 0)
    {
        if (inlineOnly)
        {
            // Moves the jobs to the ready stack without running them. taken stays false, so
            // FinishDispatch clears the queued bit.
            if (TaggedTakePointer(&group->state, first, generation))
                m_Stack.PushList(first, group->last);
        }
        else
        {
            // Running the first job with kDispatchDecrement already clears the queued bit, so
            // FinishDispatch must not follow; the group may be in use again by then.
            taken = TakeGroupJobs(group, first, generation, kDispatchDecrement) != 0;
        }
    }
    if (!taken)
        FinishDispatch(group);
    __atomic_fetch_sub(&m_Dispatching, 1, __ATOMIC_SEQ_CST);
    return true;
}

bool WorkerJobQueue::ExecuteOneJob()
{
    // Jobs already handed out go first, before another group is opened.
    return RunReadyJob() || DispatchPendingGroup(false);
}

bool WorkerJobQueue::ExecuteMainThreadJobs()
{
    // Takes one group per call and runs all its jobs in order on the calling thread, without
    // putting them on the shared stack. Nothing here tests which thread is calling.
    LockFreeQueueNode* node = m_MainThreadGroups.Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(GetQueuePayload(node, 0));
    group->node = node;
    const TaggedWord word = TaggedLoad(&group->state);
    JobInfo* first = static_cast<JobInfo*>(TaggedWordPointer(word));
    const uint64_t generation = TaggedWordGeneration(word);
    // Someone else claimed the jobs, so only the node is retired. It still counts as progress.
    if (first == nullptr || (generation & 1) != 0 || !TaggedTakePointer(&group->state, first, generation))
    {
        FinishDispatch(group);
        return true;
    }
    JobInfo* last = group->last;
    // Only the first subtraction clears the queued bit; three jobs go 0x80000003, 2, 1, 0.
    uint32_t decrement = kDispatchDecrement;
    for (JobInfo* job = first; job != nullptr;)
    {
        // Read before RunJob, which releases the node and relinks it into a cache. The end is
        // found by address from the local copy of last, as the group may be recycled after its
        // final job.
        JobInfo* next = job == last ? nullptr : static_cast<JobInfo*>(static_cast<void*>(GetNodeNext(job)));
        RunJob(job, generation + 2, decrement);
        decrement = 1;
        job = next;
    }
    return true;
}

void* WorkerJobQueue::WorkerLoop(void* self)
{
    WorkerJobQueue* queue = static_cast<WorkerJobQueue*>(self);
    // Mode 1 ends the loop at the next turn, even with jobs left. Mode 2, tested below, ends it
    // only once no work is found and no dispatch is under way.
    while (__atomic_load_n(&queue->m_QuitMode, __ATOMIC_ACQUIRE) != 1)
    {
        if (queue->RunReadyJob() || queue->DispatchPendingGroup(false))
            continue;
        // While another thread is dispatching, jobs may be about to reach the stack, so the worker
        // yields and looks again instead of sleeping.
        if (__atomic_load_n(&queue->m_Dispatching, __ATOMIC_SEQ_CST) == 0)
        {
            if (__atomic_load_n(&queue->m_QuitMode, __ATOMIC_ACQUIRE) == 2)
                break;
            queue->SleepWorker();
        }
        else
        {
            sched_yield();
        }
    }
    return nullptr;
}

// ---- waiting ----

void WorkerJobQueue::WaitForJobSyncPoint(JobSyncPoint& syncPoint)
{
    if (syncPoint.group == nullptr)
        return;
    if (syncPoint.generation == kJobGroupListGeneration)
    {
        // A list that was never ended: wait for its members here.
        WaitForJobGroupListJob(syncPoint.group);
        syncPoint = JobSyncPoint();
        return;
    }
    Wait(syncPoint, false, false);
    // Emptied so that a second wait returns at once and the sync point can be used for a new
    // submission.
    syncPoint = JobSyncPoint();
}

void WorkerJobQueue::Wait(const JobSyncPoint& syncPoint, bool helpMainThread, bool dependencyOnly)
{
    JobGroup* group = syncPoint.group;
    if (group == nullptr)
        return;
    const int32_t s = syncPoint.generation;
    int spins = 0;
    for (;;)
    {
        // Pointer and generation come from one load, so they belong to the same moment of the
        // group's life.
        const TaggedWord word = TaggedLoad(&group->state);
        const int32_t g = static_cast<int32_t>(TaggedWordGeneration(word));
        // s - 2 is submitted and s - 1 is handed out. Other values mean the group is complete or
        // already serves a later submission, so a stale sync point does not block.
        if (g != s - 2 && g != s - 1)
            break;
        const int32_t mode = LoadKickMode(group);
        if (mode == kJobKickMainThread)
        {
            // Only the main thread runs these.
            if (IsMainThread() && ExecuteMainThreadJobs())
                spins = 0;
            else
                Backoff(spins);
            continue;
        }
        if (g == s - 2)
        {
            JobInfo* first = static_cast<JobInfo*>(TaggedWordPointer(word));
            // Not yet handed out: the waiter claims the jobs itself instead of waiting for the
            // queue to reach them. It subtracts only 1, leaving the queued bit for whoever
            // dequeues the node. An answer of 1 means the group's only job has run here; otherwise
            // the state is read again.
            if (first != nullptr && TakeGroupJobs(group, first, TaggedWordGeneration(word), 1) == 1)
                break;
            continue;
        }
        if (helpMainThread && IsMainThread())
            ExecuteMainThreadJobs();

        // Look for a job of this group, setting the others aside.
        JobInfo* found = nullptr;
        JobInfo* asideFirst = nullptr;
        JobInfo* asideLast = nullptr;
        uint32_t aside = 0;
        // Only this group's jobs are run here, so that a short wait does not get stuck in
        // unrelated long work. The pops stop at the first match or when the stack is empty.
        while (JobInfo* job = static_cast<JobInfo*>(m_Stack.Pop()))
        {
            if (job->group == group)
            {
                found = job;
                break;
            }
            // Each one is linked in front of the last: popped as A, B, C they are chained C, B, A,
            // with A as the tail.
            SetNodeNext(job, asideFirst);
            asideFirst = job;
            if (asideLast == nullptr)
                asideLast = job;
            ++aside;
        }
        if (aside != 0)
        {
            m_Stack.PushList(asideFirst, asideLast);
            // A worker may have found the stack empty while these were set aside and gone to
            // sleep.
            WakeWorkers(aside);
        }
        if (found)
        {
            // The group cannot complete while this thread holds one of its jobs, so its generation
            // is still odd and + 1 is the completion value.
            RunJob(found, TaggedLoadGeneration(&group->state) + 1, 1);
            spins = 0;
        }
        else
        {
            Backoff(spins);
        }
    }
    // Without workers nobody else dispatches the pending groups.
    if (m_WorkerCount == 0 && !dependencyOnly)
        DispatchPendingGroup(true);
}

// ---- job batcher ----

JobBatcher::JobBatcher(int32_t flags, int32_t maxJobs)
    : m_Queue(GetWorkerJobQueue())
{
    const int32_t workers = m_Queue ? int32_t(m_Queue->GetWorkerCount()) : 0;
    // -2 asks for one batch per worker count, at least 1: 7 workers give 7, none gives 1. Other
    // values are kept; 0 and the remaining negatives turn off automatic kicking.
    m_MaxJobs = maxJobs == -2 ? (workers > 1 ? workers : 1) : maxJobs;
    if (m_Queue && (flags & kJobNoDefaultDependency) == 0)
        m_Dependency = m_Queue->GetDefaultDependency();
}

JobBatcher::~JobBatcher()
{
    Kick();
}

void JobBatcher::SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData,
                                const JobSyncPoint& dependency)
{
    if (m_Queue == nullptr)
    {
        WaitWithoutQueue(syncPoint);
        function(userData);
        return;
    }
    // The sync point may name a job still held in this batcher. Wait can claim that one straight
    // from its group, so no kick is needed first.
    m_Queue->WaitForJobSyncPoint(syncPoint);
    JobGroup* group = AcquireGroup();
    JobInfo* last = nullptr;
    JobInfo* job = AcquireJobs(1, &last);
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
    job->group = group;
    group->last = job;
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency.group ? dependency : m_Dependency;
    __atomic_store_n(&group->kickMode, int32_t(kJobKickQueued), __ATOMIC_RELAXED);
    // The queued bit is set although the node sits only in the local chain. If a waiter runs the
    // job before Kick, the bit keeps the group from being recycled, and the dispatcher retires it
    // after the node has gone through the queue.
    __atomic_store_n(&group->pending, 1u | kPendingQueuedBit, __ATOMIC_RELAXED);
    const uint64_t generation = TaggedLoadGeneration(&group->state);
    TaggedStore(&group->state, job, generation);

    LockFreeQueueNode* node = group->node;
    SetNodeNext(node, nullptr);
    if (m_Last)
        SetNodeNext(m_Last, node);
    else
        m_First = node;
    m_Last = node;
    syncPoint.group = group;
    // The caller can wait for this at once, before the batch is kicked.
    syncPoint.generation = static_cast<int32_t>(generation + 2);
    ++m_PendingJobs;
    if (m_MaxJobs > 0 && m_PendingJobs >= m_MaxJobs)
        Kick();
}

void JobBatcher::Kick()
{
    // Also covers a batcher without a queue: its jobs ran on submission, so the chain is empty and
    // m_Queue is not touched.
    if (m_First == nullptr)
        return;
    // The chained groups go in together, followed by one round of wake-ups for the whole batch.
    m_Queue->m_PendingGroups.EnqueueList(m_First, m_Last);
    m_Queue->WakeWorkers(uint32_t(m_PendingJobs));
    m_First = nullptr;
    m_Last = nullptr;
    m_PendingJobs = 0;
}

// ---- the process-wide queue ----

void CreateWorkerJobQueue()
{
    // A second call leaves the existing queue in place.
    if (gWorkerJobQueue.load(std::memory_order_acquire) != nullptr)
        return;
    GetFreeLists();
    const int processors = GetProcessorCount();
    // Leaves one processor for the calling thread: 8 give 7 workers, 1 gives none, and 200 are
    // held to 128.
    int workers = processors - 1;
    if (workers < 0)
        workers = 0;
    if (workers > 128)
        workers = 128;
    WorkerJobQueue* queue = velto::NewWithLabel<WorkerJobQueue>(kMemThread, uint32_t(workers), -1, 3, "VeltoWorker");
    // Stored only after construction, with release order, so a thread that loads the pointer sees
    // a finished queue.
    gWorkerJobQueue.store(queue, std::memory_order_release);
}

void DestroyWorkerJobQueue()
{
    // Taken out first: later calls run inline, and a second destroy finds null and returns.
    WorkerJobQueue* queue = gWorkerJobQueue.exchange(nullptr, std::memory_order_acq_rel);
    if (queue == nullptr)
        return;
    // Joins the workers, which must happen before the lists are emptied, since their caches flush
    // into them on exit.
    velto::DeleteWithLabel(queue, kMemThread);
    // Shutdown: no other queue runs any more, the free lists can go. The
    // workers handed theirs back when they ended.
    tNodeCaches.jobs.Flush();
    tNodeCaches.groups.Flush();
    JobFreeLists& lists = GetFreeLists();
    for (void* node = lists.groupNodes.PopAll(); node != nullptr;)
    {
        void* next = GetNodeNext(node);
        // The group hangs on the node's payload, so it is freed before the node that leads to it.
        FreeWithLabel(GetQueuePayload(static_cast<LockFreeQueueNode*>(node), 0), kMemThread);
        FreeWithLabel(node, kMemThread);
        node = next;
    }
    for (void* job = lists.jobs.PopAll(); job != nullptr;)
    {
        void* next = GetNodeNext(job);
        FreeWithLabel(job, kMemThread);
        job = next;
    }
}

WorkerJobQueue* GetWorkerJobQueue()
{
    return gWorkerJobQueue.load(std::memory_order_acquire);
}

uint32_t GetJobWorkerCount()
{
    WorkerJobQueue* queue = GetWorkerJobQueue();
    return queue ? queue->GetWorkerCount() : 0;
}

void SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData, int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJob(syncPoint, function, userData, flags);
    // The inline path keeps the rule that earlier work on the sync point ends first. The job has
    // run by the time this returns, and the sync point is left empty.
    WaitWithoutQueue(syncPoint);
    RunInline(reinterpret_cast<void*>(function), userData, nullptr, 1, false, nullptr);
}

void SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData, const JobSyncPoint& dependency,
                    int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJobAfter(syncPoint, function, userData, dependency, flags);
    WaitWithoutQueue(syncPoint);
    RunInline(reinterpret_cast<void*>(function), userData, nullptr, 1, false, nullptr);
}

void SubmitJobList(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count, int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJobList(syncPoint, jobs, count, flags);
    WaitWithoutQueue(syncPoint);
    RunInline(nullptr, nullptr, jobs, count, false, nullptr);
}

void SubmitJobListAfter(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count,
                        const JobSyncPoint& dependency, int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJobListAfter(syncPoint, jobs, count, dependency, flags);
    WaitWithoutQueue(syncPoint);
    RunInline(nullptr, nullptr, jobs, count, false, nullptr);
}

void SubmitJobForRange(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                       JobFunc* completion, int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJobForRange(syncPoint, function, userData, count, completion, flags);
    WaitWithoutQueue(syncPoint);
    RunInline(reinterpret_cast<void*>(function), userData, nullptr, count, true, completion);
}

void SubmitJobForRangeAfter(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                            const JobSyncPoint& dependency, JobFunc* completion, int32_t flags)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->SubmitJobForRangeAfter(syncPoint, function, userData, count, dependency, completion, flags);
    WaitWithoutQueue(syncPoint);
    RunInline(reinterpret_cast<void*>(function), userData, nullptr, count, true, completion);
}

void WaitForJobSyncPoint(JobSyncPoint& syncPoint)
{
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        return queue->WaitForJobSyncPoint(syncPoint);
    if (syncPoint.generation == kJobGroupListGeneration && syncPoint.group)
        WaitForJobGroupListJob(syncPoint.group);
    // For a list, now freed, this skips the watching loop and only empties the sync point.
    WaitWithoutQueue(syncPoint);
}

bool ExecuteOneJobQueueJob()
{
    WorkerJobQueue* queue = GetWorkerJobQueue();
    return queue != nullptr && queue->ExecuteOneJob();
}

bool ExecuteMainThreadJobs()
{
    WorkerJobQueue* queue = GetWorkerJobQueue();
    return queue != nullptr && queue->ExecuteMainThreadJobs();
}

// ---- job-group lists ----

void BeginJobGroupList(JobSyncPoint& syncPoint, uint32_t capacity)
{
    WaitForJobSyncPoint(syncPoint);
    // The struct already has room for one point, so capacity 4 adds 3. Capacity 0 still allocates
    // that slot, but the count check lets nothing in.
    const size_t size = sizeof(JobGroupList) + sizeof(JobSyncPoint) * (capacity ? capacity - 1 : 0);
    JobGroupList* list = static_cast<JobGroupList*>(AllocateWithLabel(size, kMemTempJobAlloc, 0, 16, "", __LINE__));
    list->count = 0;
    list->capacity = capacity;
    syncPoint.group = reinterpret_cast<JobGroup*>(list);
    // Marks the pointer as a list; the wait functions test this before treating it as a group.
    syncPoint.generation = kJobGroupListGeneration;
}

void AddJobForRangeToList(JobSyncPoint& listSyncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                          const JobSyncPoint& dependency, JobFunc* completion, int32_t flags)
{
    JobSyncPoint member;
    // The job is submitted before the list is checked, so on either error below it still runs and
    // is waited for here.
    SubmitJobForRangeAfter(member, function, userData, count, dependency, completion, flags);
    if (listSyncPoint.group == nullptr || listSyncPoint.generation != kJobGroupListGeneration)
    {
        ErrorString("AddJobForRangeToList: the sync point holds no job group list");
        WaitForJobSyncPoint(member);
        return;
    }
    JobGroupList* list = reinterpret_cast<JobGroupList*>(listSyncPoint.group);
    if (list->count >= list->capacity)
    {
        // No room to remember it: finish it here rather than lose it.
        ErrorString("AddJobForRangeToList: the job group list is full");
        WaitForJobSyncPoint(member);
        return;
    }
    // count is a plain integer, so adds to one list must not overlap between threads.
    list->points[list->count++] = member;
}

void EndJobGroupList(JobSyncPoint& syncPoint, int32_t flags)
{
    if (syncPoint.group == nullptr || syncPoint.generation != kJobGroupListGeneration)
        return;
    JobGroupList* list = reinterpret_cast<JobGroupList*>(syncPoint.group);
    // Emptied before the submission, because SubmitJob first waits for what the sync point holds.
    // With the list still in it, that wait would free the list and the job would then read freed
    // memory.
    syncPoint = JobSyncPoint();
    // From here the job owns the list and frees it, and the sync point stands for that ordinary
    // job.
    SubmitJob(syncPoint, &WaitForJobGroupListJob, list, flags);
}
