#include "core/threads/JobQueue.h"

#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobRanges.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/Thread.h"
#include "core/threads/WorkStealingDeque.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <linux/membarrier.h>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// How jobs reach threads. A group's jobs are not nodes on a shared stack: the
// group holds a claim word (next job, job count, gates) and a thread takes a
// run of jobs from it with one compare-and-swap. Every thread that submits
// or runs jobs has a work-stealing deque of groups with jobs left to take;
// submitters push onto their own, idle workers steal from the others. An
// entry is only a hint: whoever pops it claims from the group, and an entry
// whose group has nothing left to take (or has been reused since) is
// dropped. A waiting thread claims its own group's jobs directly, so a wait
// never searches for them. A group that depends on another is parked on that
// group's list of dependents and released by the thread that completes it.

namespace
{
// pending: unfinished jobs; the top bit marks a group that a batcher or the
// main-thread queue still holds, which its holder recycles.
constexpr uint32_t kPendingHeldBit = 0x80000000u;
constexpr uint32_t kPendingCountMask = 0x7fffffffu;
// Claim-word flags. While a gate is up the jobs are not taken (a waiter may
// lift the kick gate itself).
constexpr uint64_t kGateKick = 1;       // a batcher has not kicked the group yet
constexpr uint64_t kGateDependency = 2; // its dependency is not complete yet
constexpr uint64_t kGates = kGateKick | kGateDependency;
constexpr uint64_t kMainThreadOnly = 4;
// A long list whose jobs are still read from the caller's array (see
// SubmitJobListAfter); each claim taken meanwhile counts a reader in the word
// until it has copied its jobs out.
constexpr uint64_t kFromSource = 8;
constexpr uint64_t kFlagMask = 0xff;
constexpr int kReaderShift = 8;
constexpr uint64_t kReaderUnit = uint64_t(1) << kReaderShift;
constexpr uint64_t kReaderMask = uint64_t(0xffff) << kReaderShift;
constexpr int kClaimFlagBits = 24; // flags and readers, below the generation
// Sync point generations are even; this odd one marks a job-group list.
constexpr int32_t kJobGroupListGeneration = -1;
constexpr uint32_t kInlineJobItems = 4;
// A list this long is not copied before it goes out: its jobs are taken
// straight from the caller's array while the submitter copies it from the
// back, slice by slice, until the copy meets the jobs taken. Copying it all
// first cost more than running its jobs: every copied line was written on one
// processor and read on another. A claim from the caller's array takes at
// most kSourceRun jobs, copied to the runner's stack before they run.
constexpr uint32_t kStreamedListMinimum = 8192;
constexpr uint32_t kStreamedListSlice = 2048;
constexpr uint32_t kSourceRun = 1024;
constexpr uint32_t kFirstItemClass = 4; // item blocks hold 2^class items
constexpr uint32_t kItemClassCount = 32;
constexpr uint32_t kMaxDeques = 256;
constexpr uint32_t kThreadDequeSlots = 4;
// Rounds a spinning worker looks for work before it sleeps, and how many spin
// at once: enough to pick up jobs submitted one at a time without a wake-up,
// few enough to leave the processors to the submitter on a busy machine. With
// a single spinner every other worker slept between two groups in a row, and
// each sleep's barrier interrupted the threads still running. A spinner gives
// its processor away every few rounds: on a loaded machine two of our threads
// may share one, the other holding a run of jobs the rest wait for, and a
// spinner that only pauses keeps it off for a whole time slice.
constexpr uint32_t kIdleRounds = 2048;
constexpr int32_t kMaxSpinners = 2;
constexpr uint32_t kYieldEvery = 16;
// A worker that finds every spinner's place taken looks this many rounds
// more before it sleeps: between two lists in a row the spinners take the
// next list within a few rounds and leave their places to it, so it does
// not sleep and need waking each list; an idle worker still sleeps within
// a microsecond or two.
constexpr uint32_t kLingerRounds = 64;

enum JobKind : uint32_t
{
    kJobSingle,
    kJobRange,
    kJobList,
};
}

// A job list's items when they do not fit in the group.
struct JobItemBlock
{
    JobItemBlock* next; // free-list link
    uint32_t sizeClass;
    uint32_t unused;
    JobListItem items[1];
};

// Generations: a group submitted at generation G keeps G in its state until
// it completes, then holds G + 2; G is even and its sync point records G + 2.
// Reuse starts from the completed word, so every use advances by 2 and a
// stale sync point of an earlier use is seen as complete.
struct alignas(64) JobGroup
{
    JobGroup* nextDependent; // link in the dependency's list of dependents
    TaggedPointer state;     // (first dependent, generation)
    TaggedPointer claim;     // (next job | job count << 32, generation << 8 | flags)
    uint32_t pending;
    uint32_t kind;
    JobGroup* batchNext; // the batcher's chain, while it holds the group
    // The description, written before the claim word lets anybody in.
    void* function;
    void* userData;
    // A list's copy: items before narrowStart are whole, the rest call
    // `function` with userData plus their entry of narrowData. A long list
    // is copied from the back in that narrow form (4 bytes an item, not 16)
    // while its items share the first one's function and their user data lie
    // within 2 GiB of its user data; from the last item that does not, whole
    // (narrowStart rises once, before the copy below it is published:
    // atomic).
    const JobListItem* items;
    const int32_t* narrowData;
    uint32_t narrowStart;
    JobItemBlock* itemBlock;
    const JobListItem* source; // the caller's array, while kFromSource is up
    uint32_t copiedFrom;       // the items from here on are in the copy: atomic
    JobFunc* completion;
    JobGroup* dependencyGroup;    // read by waiters at any time: atomic
    int32_t dependencyGeneration; // atomic
    LockFreeQueueNode* node; // carries the group through the main-thread queue
    JobListItem inlineItems[kInlineJobItems];
};

namespace
{
// ---- claim words ----

inline TaggedWord MakeClaim(uint32_t next, uint32_t limit, uint64_t generation, uint64_t flags)
{
    const uint64_t low = uint64_t(next) | (uint64_t(limit) << 32);
    const uint64_t high = (generation << kClaimFlagBits) | flags;
    return TaggedWord(low) | (TaggedWord(high) << 64);
}

inline uint32_t ClaimNext(TaggedWord w)
{
    return uint32_t(uint64_t(w));
}

inline uint32_t ClaimLimit(TaggedWord w)
{
    return uint32_t(uint64_t(w) >> 32);
}

inline uint64_t ClaimFlags(TaggedWord w)
{
    return uint64_t(w >> 64) & kFlagMask;
}

inline uint64_t ClaimReaders(TaggedWord w)
{
    return (uint64_t(w >> 64) & kReaderMask) >> kReaderShift;
}

// The use the word belongs to, as the low 32 bits of its generation.
inline uint32_t ClaimUse(TaggedWord w)
{
    return uint32_t(uint64_t(w >> 64) >> kClaimFlagBits);
}

// Starts a use. Nobody else writes the word of a finished use (its jobs are
// all taken, its gates down), so the halves may go one after the other: the
// flags first, so that a reader that sees the new count sees the new gates.
// Readers validate whatever they saw with a compare-and-swap.
inline void StoreNewClaim(JobGroup* group, TaggedWord word)
{
#if defined(VELTO_TSAN)
    TaggedExchange(&group->claim, word);
#else
    __atomic_store_n(&group->claim.generation, uint64_t(word >> 64), __ATOMIC_RELAXED);
    __atomic_store_n(reinterpret_cast<uintptr_t*>(&group->claim.pointer), uintptr_t(uint64_t(word)),
                     __ATOMIC_RELEASE);
#endif
}

inline bool GroupHasJobsToTake(void* item)
{
    const TaggedWord w = TaggedLoad(&static_cast<JobGroup*>(item)->claim);
    return (ClaimFlags(w) & (kGates | kMainThreadOnly)) == 0 && ClaimNext(w) < ClaimLimit(w);
}

inline int32_t Generation32(const JobGroup* group)
{
    return static_cast<int32_t>(TaggedLoadGeneration(&group->state));
}

inline bool IsLive(int32_t generation, int32_t syncGeneration)
{
    return generation == syncGeneration - 2 || generation == syncGeneration - 1;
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

// The wake-up handshake: a submitter pushes, then reads the sleeper count; a
// worker going to sleep counts itself, then looks at every deque. Each side
// needs a full barrier between its write and its read. Submitting is hot and
// sleeping is rare, so where the system offers it the sleeper forces the
// barrier on every running thread of the process and submitters go without.
bool UseAsymmetricBarrier()
{
#if defined(VELTO_TSAN) || !defined(__NR_membarrier)
    return false;
#else
    static const bool available = [] {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
#endif
}

inline void SubmitterBarrier(bool asymmetric)
{
    if (asymmetric)
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
    else
        AtomicFullBarrier();
}

inline void SleeperBarrier(bool asymmetric)
{
#if !defined(VELTO_TSAN) && defined(__NR_membarrier)
    if (asymmetric)
        syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#else
    (void)asymmetric;
#endif
}

bool SameSyncPoint(const JobSyncPoint& a, const JobSyncPoint& b)
{
    return a.group == b.group && a.generation == b.generation;
}

// ---- free lists ----

struct JobFreeLists
{
    LockFreeStack fullBatches;  // batches of free groups
    LockFreeStack emptyBatches;
    LockFreeStack itemBlocks[kItemClassCount];
};

JobFreeLists& GetFreeLists()
{
    static JobFreeLists* lists = new JobFreeLists;
    return *lists;
}

std::atomic<WorkerJobQueue*> gWorkerJobQueue{nullptr};
std::atomic<uint64_t> gQueueSerial{0};

// Free groups travel between threads in batches of pointers: a thread puts
// the groups it finished into a batch and hands full batches to the shared
// list; a thread that runs out takes a whole batch. One swap per batch, and
// the next groups' addresses are known without touching them, so they can
// be fetched ahead: a group a submitter takes was last written on another
// processor.
struct GroupBatch
{
    GroupBatch* next; // free-list link
    uint32_t count;
    uint32_t unused;
    JobGroup* groups[62];
};
static_assert(sizeof(GroupBatch) == 512, "a group batch is eight cache lines");
constexpr uint32_t kGroupBatchSize = 62;

inline void PrefetchForWriting(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

class GroupCache
{
public:
    // A thread that ends hands its groups back. The main thread's cache
    // outlives its own destructor: a player stopped from an exit handler
    // still releases groups after the thread-locals are gone, and the queue's
    // destruction flushes it.
    ~GroupCache()
    {
        if (!IsMainThread())
            Flush();
    }

    void Put(JobGroup* group)
    {
        if (m_Filling == nullptr)
            m_Filling = TakeEmptyBatch();
        m_Filling->groups[m_Filling->count++] = group;
        if (m_Filling->count == kGroupBatchSize)
        {
            GetFreeLists().fullBatches.Push(m_Filling);
            m_Filling = nullptr;
        }
    }

    JobGroup* Take()
    {
        // The ones this thread finished last come first: still in its cache.
        if (m_Filling && m_Filling->count != 0)
            return m_Filling->groups[--m_Filling->count];
        if (m_Taking == nullptr || m_Taking->count == 0)
        {
            if (m_Taking)
                GetFreeLists().emptyBatches.Push(m_Taking);
            m_Taking = static_cast<GroupBatch*>(GetFreeLists().fullBatches.Pop());
            if (m_Taking == nullptr)
                return nullptr;
            for (uint32_t line = 1; line < sizeof(GroupBatch) / 64; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(m_Taking) + 64 * line);
        }
        const uint32_t left = --m_Taking->count;
        if (left >= kPrefetchDistance)
        {
            const char* ahead = reinterpret_cast<const char*>(m_Taking->groups[left - kPrefetchDistance]);
            PrefetchForWriting(ahead);
            PrefetchForWriting(ahead + 64);
        }
        return m_Taking->groups[left];
    }

    void Flush()
    {
        JobFreeLists& lists = GetFreeLists();
        for (GroupBatch* batch : {m_Filling, m_Taking})
            if (batch)
                (batch->count ? lists.fullBatches : lists.emptyBatches).Push(batch);
        m_Filling = nullptr;
        m_Taking = nullptr;
    }

private:
    static constexpr uint32_t kPrefetchDistance = 8;

    static GroupBatch* TakeEmptyBatch()
    {
        GroupBatch* batch = static_cast<GroupBatch*>(GetFreeLists().emptyBatches.Pop());
        if (batch == nullptr)
            batch = static_cast<GroupBatch*>(AllocateWithLabel(sizeof(GroupBatch), kMemThread, 0, 64, "", __LINE__));
        // A thread that lost the race to pop this batch may still read its
        // link: the write goes as the stack's own writes do.
        SetNodeNext(batch, nullptr);
        batch->count = 0;
        return batch;
    }

    GroupBatch* m_Filling = nullptr; // groups this thread finished
    GroupBatch* m_Taking = nullptr;  // a batch taken from the shared list
};

thread_local GroupCache tGroupCache;
thread_local uint32_t tStealSeed = 0;

JobGroup* AcquireGroup()
{
    JobGroup* group = tGroupCache.Take();
    if (group != nullptr)
        return group;
    void* nodeBlock = AllocateWithLabel(sizeof(LockFreeQueueNode), kMemThread, 0, 16, "", __LINE__);
    LockFreeQueueNode* node = new (nodeBlock) LockFreeQueueNode{nullptr, {nullptr, nullptr, nullptr}};
    // Groups sit on cache lines of their own: the claim word and pending are
    // hit by every thread that runs their jobs.
    void* groupBlock = AllocateWithLabel(sizeof(JobGroup), kMemThread, 0, 64, "", __LINE__);
    group = new (groupBlock) JobGroup{};
    group->state = TaggedPointer{nullptr, 0};
    group->claim = TaggedPointer{nullptr, 0};
    group->node = node;
    SetQueuePayload(node, 0, group);
    return group;
}

void ReleaseGroup(JobGroup* group)
{
    tGroupCache.Put(group);
}

uint32_t ItemClass(uint32_t count)
{
    uint32_t sizeClass = kFirstItemClass;
    while ((uint64_t(1) << sizeClass) < count)
        ++sizeClass;
    return sizeClass;
}

JobItemBlock* AcquireItemBlock(uint32_t count)
{
    const uint32_t sizeClass = ItemClass(count);
    if (void* block = GetFreeLists().itemBlocks[sizeClass].Pop())
        return static_cast<JobItemBlock*>(block);
    const size_t size = sizeof(JobItemBlock) + sizeof(JobListItem) * ((size_t(1) << sizeClass) - 1);
    JobItemBlock* block = static_cast<JobItemBlock*>(AllocateWithLabel(size, kMemThread, 0, 16, "", __LINE__));
    block->next = nullptr;
    block->sizeClass = sizeClass;
    return block;
}

void ReleaseItemBlock(JobItemBlock* block)
{
    GetFreeLists().itemBlocks[block->sizeClass].Push(block);
}

// ---- per-thread deques ----

// A thread's deque of one queue. It outlives whichever of the two lets go
// last: the queue or the thread that owns it.
struct JobDeque
{
    explicit JobDeque(bool isShared)
        : deque(256, &GroupHasJobsToTake)
        , owned(isShared ? 0 : 1)
        , references(isShared ? 1 : 2)
        , shared(isShared)
    {
    }

    WorkStealingDeque deque;
    int32_t owned;      // a thread pushes and pops at its bottom
    int32_t references; // the queue and the owning thread (every user, when shared)
    int32_t lock = 0;       // the shared deque's owners take turns
    bool shared;
};

JobDeque* NewJobDeque(bool shared)
{
    void* block = AllocateWithLabel(sizeof(JobDeque), kMemThread, 0, 64, "", __LINE__);
    return new (block) JobDeque(shared);
}

void DropJobDeque(JobDeque* deque)
{
    if (__atomic_sub_fetch(&deque->references, 1, __ATOMIC_ACQ_REL) == 0)
    {
        deque->~JobDeque();
        FreeWithLabel(deque, kMemThread);
    }
}

struct ThreadDequeRef
{
    uint64_t serial; // the queue's; 0 = unused
    JobDeque* deque;
};

void LetGoOfDeque(JobDeque* deque)
{
    if (!deque->shared)
        __atomic_store_n(&deque->owned, 0, __ATOMIC_RELEASE);
    DropJobDeque(deque);
}

// The deques the calling thread owns, by queue.
struct ThreadDeques
{
    ThreadDequeRef refs[kThreadDequeSlots] = {};
    ~ThreadDeques()
    {
        for (ThreadDequeRef& r : refs)
            if (r.serial != 0)
                LetGoOfDeque(r.deque);
    }
};

thread_local ThreadDeques tDeques;

// The owner's side of the shared deque is taken in turns.
class OwnerSide
{
public:
    explicit OwnerSide(JobDeque* deque) : m_Deque(deque->shared ? deque : nullptr)
    {
        if (m_Deque == nullptr)
            return;
        int spins = 0;
        while (__atomic_exchange_n(&m_Deque->lock, 1, __ATOMIC_ACQUIRE) != 0)
            Backoff(spins);
    }
    ~OwnerSide()
    {
        if (m_Deque)
            __atomic_store_n(&m_Deque->lock, 0, __ATOMIC_RELEASE);
    }

private:
    JobDeque* m_Deque;
};

struct JobGroupList
{
    uint32_t count;
    uint32_t capacity;
    JobSyncPoint points[1];
};

// Calls a run of list items, two a round: the loop's own branch is a tenth
// of an empty job's cost, and every job of a long list pays it.
inline void CallListItems(const JobListItem* items, uint32_t count)
{
    const JobListItem* item = items;
    const JobListItem* const end = items + count;
    if ((count & 1) != 0)
    {
        item->function(item->userData);
        ++item;
    }
    for (; item != end; item += 2)
    {
        item[0].function(item[0].userData);
        item[1].function(item[1].userData);
    }
}

// Runs jobs on the calling thread when no queue exists.
void RunInline(void* function, void* userData, const JobListItem* jobs, uint32_t count, bool isRange,
               JobFunc* completion)
{
    VELTO_ASSERT(count == 0 || jobs != nullptr || function != nullptr);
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
    if (syncPoint.group && syncPoint.generation != kJobGroupListGeneration)
    {
        const int32_t s = syncPoint.generation;
        int spins = 0;
        while (IsLive(Generation32(syncPoint.group), s))
            Backoff(spins);
    }
    syncPoint = JobSyncPoint();
}

void WaitForJobGroupListJob(void* userData)
{
    JobGroupList* list = static_cast<JobGroupList*>(userData);
    for (uint32_t i = 0; i < list->count; ++i)
        WaitForJobSyncPoint(list->points[i]);
    FreeWithLabel(list, kMemTempJobAlloc);
}
}

// ---- the queue's insides ----

struct WorkerJobQueue::Impl
{
    struct WorkerStart
    {
        Impl* impl;
        uint32_t index;
    };

    Impl(uint32_t workers, const char* name);
    ~Impl();

    // Submission.
    // A list is copied unless `streamed` (then it is read from the caller's
    // array until CopyStreamedList is done).
    JobGroup* PrepareGroup(uint32_t kind, void* function, void* userData, const JobListItem* jobs, uint32_t count,
                           JobFunc* completion, uint64_t& generation, bool streamed = false);
    // flags: gates and kFromSource.
    void Launch(JobGroup* group, uint64_t generation, uint32_t count, const JobSyncPoint* dependency, int32_t mode,
                bool held, uint64_t flags);
    void CopyStreamedList(JobGroup* group, uint32_t count);
    bool RegisterDependent(const JobSyncPoint& dependency, JobGroup* group);
    int ClearGate(JobGroup* group, uint32_t use, uint64_t gate, bool publish, bool wake);
    void Publish(JobGroup* group, uint32_t jobs, bool wake);
    void ReleaseHold(JobGroup* group, uint32_t use);

    // Running.
    // fromSource: the run is read from the caller's array; RunJobs lets go.
    bool Claim(JobGroup* group, TaggedWord word, bool anyUse, uint32_t use, bool mainThread, uint32_t maxJobs,
               uint32_t& first, uint32_t& end, bool& fromSource);
    bool RunEntry(void* entry, uint32_t maxJobs, JobGroup* target = nullptr, int32_t targetGeneration = 0);
    // A waiter's walk down its chain of dependencies: the last groups it
    // passed (nearest the front, so that the next look resumes there rather
    // than walk the whole chain again) and the front it last saw.
    struct ChainWalk
    {
        static constexpr uint32_t kPath = 32;
        JobGroup* path[kPath];
        uint32_t pathUse[kPath];
        uint32_t top = 0;    // groups pushed; the last kPath are kept
        uint32_t bottom = 0; // the oldest kept
        JobGroup* front = nullptr;
        uint32_t frontUse = 0;
        uint32_t frontNext = 0;
        int looks = 0;
    };
    bool HelpDependencies(JobGroup* group, uint32_t use, int32_t syncGeneration, bool mainThread, ChainWalk& walk);
    void RunJobs(JobGroup* group, uint32_t first, uint32_t end, bool fromSource, JobGroup** continuation);
    void RunListFromSource(JobGroup* group, uint32_t first, uint32_t end);
    void Complete(JobGroup* group, bool held, JobGroup** continuation);
    void Wait(JobGroup* group, int32_t syncGeneration, bool mayRunMainThreadJobs);

    // Deques and workers.
    JobDeque* ThreadDeque();
    JobDeque* RegisterThread();
    void PushOwn(JobDeque* deque, JobGroup* group);
    void* PopOwn(JobDeque* deque);
    void* FindWork(JobDeque* own);
    void* Sleep(JobDeque* own, bool* spinning);
    void Wake(uint32_t count);
    bool AnyWorkVisible() const;
    static void* WorkerLoop(void* start);

    uint64_t serial;
    uint32_t workerCount;
    // A claim takes 1 / chunkDivisor of what is left: half a thread's share,
    // so that a run taken near the end never outlasts what the others still
    // share among them.
    uint32_t chunkDivisor;
    bool asymmetricBarrier;
    JobSyncPoint defaultDependency;
    Thread* threads = nullptr;
    WorkerStart* starts = nullptr;
    JobDeque* deques[kMaxDeques] = {};
    uint32_t dequeCount = 0;
    JobDeque* shared;
    LockFreeQueue mainThreadGroups;
    alignas(64) int32_t sleepers = 0; // workers asleep or about to be
    int32_t spinners = 0;             // idle workers looking for work
    Semaphore wakeSemaphore;
    alignas(64) int32_t quit = 0;
};

WorkerJobQueue::Impl::Impl(uint32_t workers, const char* name)
    : serial(gQueueSerial.fetch_add(1, std::memory_order_relaxed) + 1)
    , workerCount(workers)
    , chunkDivisor(2 * (workers + 1))
    , asymmetricBarrier(UseAsymmetricBarrier())
    , shared(NewJobDeque(true))
{
    // An empty group, complete from the start.
    JobGroup* group = AcquireGroup();
    __atomic_store_n(&group->pending, 0u, __ATOMIC_RELAXED);
    defaultDependency.group = group;
    defaultDependency.generation = Generation32(group);

    for (uint32_t i = 0; i < workers; ++i)
        deques[i] = NewJobDeque(false);
    dequeCount = workers;
    if (workers == 0)
        return;
    threads = new Thread[workers];
    starts = new WorkerStart[workers];
    for (uint32_t i = 0; i < workers; ++i)
    {
        starts[i] = WorkerStart{this, i};
        threads[i].SetName(name);
    }
}

WorkerJobQueue::Impl::~Impl()
{
    delete[] threads;
    delete[] starts;
    ReleaseGroup(defaultDependency.group);
    const uint32_t count = __atomic_load_n(&dequeCount, __ATOMIC_ACQUIRE);
    for (uint32_t i = 0; i < count; ++i)
        if (JobDeque* deque = __atomic_load_n(&deques[i], __ATOMIC_ACQUIRE))
            DropJobDeque(deque);
    DropJobDeque(shared);
}

// ---- deques ----

JobDeque* WorkerJobQueue::Impl::ThreadDeque()
{
    for (const ThreadDequeRef& r : tDeques.refs)
        if (r.serial == serial)
            return r.deque;
    return RegisterThread();
}

JobDeque* WorkerJobQueue::Impl::RegisterThread()
{
    ThreadDeques& mine = tDeques;
    // A deque that a thread gave up when it ended, or a new one.
    JobDeque* deque = nullptr;
    const uint32_t count = __atomic_load_n(&dequeCount, __ATOMIC_ACQUIRE);
    for (uint32_t i = workerCount; i < count && deque == nullptr; ++i)
    {
        JobDeque* candidate = __atomic_load_n(&deques[i], __ATOMIC_ACQUIRE);
        int32_t free = 0;
        if (candidate && __atomic_load_n(&candidate->owned, __ATOMIC_RELAXED) == 0 &&
            __atomic_compare_exchange_n(&candidate->owned, &free, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        {
            __atomic_fetch_add(&candidate->references, 1, __ATOMIC_RELAXED);
            deque = candidate;
        }
    }
    if (deque == nullptr)
    {
        uint32_t index = __atomic_load_n(&dequeCount, __ATOMIC_RELAXED);
        while (index < kMaxDeques && !__atomic_compare_exchange_n(&dequeCount, &index, index + 1, true,
                                                                  __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
        {
        }
        if (index < kMaxDeques)
        {
            deque = NewJobDeque(false);
            __atomic_store_n(&deques[index], deque, __ATOMIC_RELEASE);
        }
        else
        {
            // More threads than slots: the rest share one, in turns.
            deque = shared;
            __atomic_fetch_add(&deque->references, 1, __ATOMIC_RELAXED);
        }
    }
    // Keep it in a free slot (or one of a queue that is gone), else make room.
    ThreadDequeRef* slot = nullptr;
    for (ThreadDequeRef& r : mine.refs)
        if (r.serial == 0)
        {
            slot = &r;
            break;
        }
    if (slot == nullptr)
    {
        slot = &mine.refs[kThreadDequeSlots - 1];
        LetGoOfDeque(slot->deque);
    }
    slot->serial = serial;
    slot->deque = deque;
    return deque;
}

void WorkerJobQueue::Impl::PushOwn(JobDeque* deque, JobGroup* group)
{
    OwnerSide side(deque);
    deque->deque.Push(group);
}

void* WorkerJobQueue::Impl::PopOwn(JobDeque* deque)
{
    OwnerSide side(deque);
    return deque->deque.Pop();
}

void* WorkerJobQueue::Impl::FindWork(JobDeque* own)
{
    if (own)
        if (void* entry = PopOwn(own))
            return entry;
    const uint32_t count = __atomic_load_n(&dequeCount, __ATOMIC_ACQUIRE);
    // Start at a different victim each time so that thieves spread out.
    uint32_t seed = tStealSeed;
    seed = seed * 1664525u + 1013904223u;
    tStealSeed = seed;
    const uint32_t start = count ? (seed >> 8) % count : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t index = start + i;
        if (index >= count)
            index -= count;
        JobDeque* deque = __atomic_load_n(&deques[index], __ATOMIC_ACQUIRE);
        if (deque == nullptr || deque == own)
            continue;
        if (void* entry = deque->deque.Steal())
            return entry;
    }
    if (shared != own)
        return shared->deque.Steal();
    return nullptr;
}

// ---- sleeping and waking ----
//
// At most kMaxSpinners idle workers spin looking for work; the others sleep
// on the semaphore. A submitter wakes a sleeper only when nobody spins, and
// counts it as spinning at once so that other submitters do not wake more;
// a spinner that finds work wakes the next one if it was the last spinner.
// So a thread submitting jobs one at a time never pays for a wake-up while
// a worker spins, and a burst of jobs wakes the workers one after another.

void WorkerJobQueue::Impl::Wake(uint32_t count)
{
    if (count == 0 || workerCount == 0)
        return;
    SubmitterBarrier(asymmetricBarrier);
    if (__atomic_load_n(&spinners, __ATOMIC_SEQ_CST) != 0 || __atomic_load_n(&sleepers, __ATOMIC_SEQ_CST) <= 0)
        return;
    int32_t none = 0;
    if (!__atomic_compare_exchange_n(&spinners, &none, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
        return;
    int32_t s = __atomic_load_n(&sleepers, __ATOMIC_SEQ_CST);
    do
    {
        if (s <= 0)
        {
            // Everybody is awake after all.
            __atomic_fetch_sub(&spinners, 1, __ATOMIC_SEQ_CST);
            return;
        }
    } while (!__atomic_compare_exchange_n(&sleepers, &s, s - 1, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED));
    wakeSemaphore.Signal();
}

bool WorkerJobQueue::Impl::AnyWorkVisible() const
{
    const uint32_t count = __atomic_load_n(&dequeCount, __ATOMIC_ACQUIRE);
    for (uint32_t i = 0; i < count; ++i)
    {
        const JobDeque* deque = __atomic_load_n(&deques[i], __ATOMIC_ACQUIRE);
        if (deque != nullptr && !deque->deque.IsEmpty())
            return true;
    }
    return !shared->deque.IsEmpty();
}

// Answers work found on the last look, or null after a wake-up; *spinning
// tells whether this worker now counts as a spinner (a waker counted it).
void* WorkerJobQueue::Impl::Sleep(JobDeque* own, bool* spinning)
{
    __atomic_fetch_add(&sleepers, 1, __ATOMIC_SEQ_CST);
    // Counted first, looked again second. While another worker spins, the
    // look needs no barrier: a submitter that sees the spinner wakes nobody
    // anyway, and the spinner, before it sleeps in turn as the last one, pays
    // the barrier that makes every submitted job visible to its own look. So
    // the workers running out of a list's jobs at its tail no longer each
    // interrupt the threads still finishing it.
    void* entry = nullptr;
    if (__atomic_load_n(&quit, __ATOMIC_SEQ_CST) == 0)
        entry = FindWork(own);
    if (entry == nullptr && __atomic_load_n(&spinners, __ATOMIC_SEQ_CST) == 0)
    {
        // Without a spinner: a submitter either sees the count or its jobs
        // are seen here.
        SleeperBarrier(asymmetricBarrier);
        if (__atomic_load_n(&quit, __ATOMIC_SEQ_CST) == 0)
            entry = FindWork(own);
    }
    if (entry == nullptr && __atomic_load_n(&quit, __ATOMIC_SEQ_CST) == 0)
    {
        wakeSemaphore.WaitForSignal();
        *spinning = true;
        return nullptr;
    }
    // Not sleeping after all: take the count back, or, when a waker already
    // took it, eat its signal (and spin, as it counted this worker).
    int32_t s = __atomic_load_n(&sleepers, __ATOMIC_SEQ_CST);
    for (;;)
    {
        if (s <= 0)
        {
            wakeSemaphore.WaitForSignal();
            *spinning = true;
            return entry;
        }
        if (__atomic_compare_exchange_n(&sleepers, &s, s - 1, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
            break;
    }
    *spinning = false;
    return entry;
}

void* WorkerJobQueue::Impl::WorkerLoop(void* userData)
{
    const WorkerStart* start = static_cast<const WorkerStart*>(userData);
    Impl* impl = start->impl;
    JobDeque* own = impl->deques[start->index];
    tDeques.refs[0] = ThreadDequeRef{impl->serial, own};
    tStealSeed = start->index * 2654435761u + 1;
    bool spinning = false;
    uint32_t idle = 0;
    uint32_t linger = 0;
    while (__atomic_load_n(&impl->quit, __ATOMIC_ACQUIRE) == 0)
    {
        void* entry = impl->FindWork(own);
        if (entry == nullptr)
        {
            if (!spinning)
            {
                int32_t s = __atomic_load_n(&impl->spinners, __ATOMIC_RELAXED);
                if (s < kMaxSpinners &&
                    __atomic_compare_exchange_n(&impl->spinners, &s, s + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED))
                {
                    spinning = true;
                    idle = 0;
                    continue;
                }
                if (++linger < kLingerRounds)
                {
                    CpuYield();
                    continue;
                }
            }
            else if (++idle < kIdleRounds)
            {
                if ((idle & (kYieldEvery - 1)) == 0)
                    sched_yield();
                else
                    CpuYield();
                continue;
            }
            else
            {
                spinning = false;
                __atomic_fetch_sub(&impl->spinners, 1, __ATOMIC_SEQ_CST);
            }
            idle = 0;
            linger = 0;
            entry = impl->Sleep(own, &spinning);
            if (entry == nullptr)
                continue;
        }
        if (spinning)
        {
            // The last spinner found work: another one takes over looking,
            // when there is more to find. A chain handed over one step at a
            // time leaves nothing behind, and waking a worker per step would
            // only make each sleeper's barrier interrupt the running threads.
            spinning = false;
            if (__atomic_sub_fetch(&impl->spinners, 1, __ATOMIC_SEQ_CST) == 0 && impl->AnyWorkVisible())
                impl->Wake(1);
        }
        linger = 0;
        impl->RunEntry(entry, UINT32_MAX);
    }
    return nullptr;
}

// ---- submission ----

JobGroup* WorkerJobQueue::Impl::PrepareGroup(uint32_t kind, void* function, void* userData, const JobListItem* jobs,
                                             uint32_t count, JobFunc* completion, uint64_t& generation,
                                             bool streamed)
{
    VELTO_ASSERT(count != 0 && count <= kPendingCountMask);
    VELTO_ASSERT(kind == kJobList ? jobs != nullptr : function != nullptr);
    JobGroup* group = AcquireGroup();
    generation = TaggedLoadGeneration(&group->state);
    group->kind = kind;
    group->function = function;
    group->userData = userData;
    group->completion = completion;
    group->items = nullptr;
    group->narrowData = nullptr;
    group->itemBlock = nullptr;
    group->source = nullptr;
    uint32_t narrowStart = count;
    if (kind == kJobList)
    {
        JobListItem* items = group->inlineItems;
        if (count > kInlineJobItems)
        {
            group->itemBlock = AcquireItemBlock(count);
            items = group->itemBlock->items;
        }
        if (streamed)
        {
            // Narrow until the copy finds an item that is not. The entries lie
            // past the whole items (those end by byte 16 * narrowStart, entry
            // i starts at byte 12 * rounded + 4 * i), 16-byte aligned: the
            // count rounded up to a multiple of 4 still fits the block.
            const uint32_t rounded = (count + 3) & ~3u;
            group->source = jobs;
            group->function = reinterpret_cast<void*>(jobs[0].function);
            group->userData = jobs[0].userData;
            group->narrowData = reinterpret_cast<const int32_t*>(items) + 3 * size_t(rounded);
            narrowStart = 0;
        }
        else
        {
            std::memcpy(static_cast<void*>(items), jobs, sizeof(JobListItem) * count);
        }
        group->items = items;
    }
    __atomic_store_n(&group->narrowStart, narrowStart, __ATOMIC_RELAXED);
    __atomic_store_n(&group->copiedFrom, streamed ? count : 0u, __ATOMIC_RELAXED);
    return group;
}

void WorkerJobQueue::Impl::Launch(JobGroup* group, uint64_t generation, uint32_t count,
                                  const JobSyncPoint* dependency, int32_t mode, bool held, uint64_t gates)
{
    const uint32_t limit = count;
    const bool mainThread = mode == kJobKickMainThread;
    held = held || mainThread;
    // A dependency already complete (the chain's front caught up with its
    // submitter) is no gate: the group goes out at once, without the gate's
    // second compare-and-swap.
    const bool waitsForDependency = dependency && dependency->group &&
                                    !SameSyncPoint(*dependency, defaultDependency) &&
                                    IsLive(Generation32(dependency->group), dependency->generation);
    // A streamed list's submitter holds one more: the group and its copy
    // stay until the copy is done, however soon the jobs are.
    const uint32_t pending = count + ((gates & kFromSource) != 0 ? 1 : 0);
    __atomic_store_n(&group->pending, held ? (pending | kPendingHeldBit) : pending, __ATOMIC_RELAXED);
    AtomicStorePointer(&group->dependencyGroup, waitsForDependency ? dependency->group : nullptr);
    __atomic_store_n(&group->dependencyGeneration, waitsForDependency ? dependency->generation : 0, __ATOMIC_RELAXED);
    uint64_t flags = gates | (mainThread ? kMainThreadOnly : 0) | (waitsForDependency ? kGateDependency : 0);
    // This store publishes the description: from here on the jobs may run.
    StoreNewClaim(group, MakeClaim(0, limit, generation, flags));
    if (mainThread)
        mainThreadGroups.Enqueue(group->node);
    if (waitsForDependency && !RegisterDependent(*dependency, group))
    {
        ClearGate(group, uint32_t(generation), kGateDependency, true, true);
        return;
    }
    if ((flags & (kGates | kMainThreadOnly)) == 0 && limit != 0)
        Publish(group, limit, true);
}

// Copies items with stores that bypass the caches. The copy is read on other
// processors, and ordinary stores into a block they read before (blocks are
// recycled) must first take each line out of their caches: that copy ran
// at a tenth of the speed of this one. Reading the copy back from memory
// costs its readers about what taking it from the writer's cache does. The
// stores are ordered before the caller's next release store.
static void CopyItemsStreaming(JobListItem* target, const JobListItem* source, uint32_t count)
{
#if (defined(__x86_64__) || defined(__i386__)) && !defined(VELTO_TSAN)
    static_assert(sizeof(JobListItem) == 16, "an item is one 16-byte store");
    VELTO_ASSERT((reinterpret_cast<uintptr_t>(target) & 15) == 0);
    for (uint32_t i = 0; i < count; ++i)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    _mm_sfence();
#else
    std::memcpy(static_cast<void*>(target), source, sizeof(JobListItem) * count);
#endif
}

// The narrow form of an item: its user data's distance from `base`, when
// it calls `function` and the distance fits.
static inline bool Narrow(const JobListItem& item, JobFunc* function, uintptr_t base, int32_t& entry)
{
    const uintptr_t distance = reinterpret_cast<uintptr_t>(item.userData) - base;
    entry = int32_t(uint32_t(distance));
    return item.function == function && distance + 0x80000000u <= 0xffffffffu;
}

// Copies items [start, end) in the narrow form, with stores that bypass the
// caches (target 16-byte aligned); answers the index past the last item that
// has none (start when all have it): its entry and those before it are not
// to be read.
static uint32_t CopyNarrowStreaming(int32_t* target, const JobListItem* source, uint32_t start, uint32_t end,
                                    JobFunc* function, uintptr_t base)
{
    uint32_t i = start;
    bool misfit = false;
    for (; i < end && (i & 3) != 0; ++i)
        misfit = !Narrow(source[i], function, base, target[i]) || misfit;
#if (defined(__x86_64__) || defined(__i386__)) && !defined(VELTO_TSAN)
    VELTO_ASSERT((reinterpret_cast<uintptr_t>(target) & 15) == 0);
    const __m128i expected = _mm_set1_epi64x(static_cast<long long>(reinterpret_cast<uintptr_t>(function)));
    // Distances biased by 2^31 fit when their high halves are zero.
    const __m128i bias = _mm_set1_epi64x(static_cast<long long>(0x80000000u - base));
    __m128i wrong = _mm_setzero_si128();
    for (; i + 3 < end; i += 4)
    {
        const __m128i* const at = reinterpret_cast<const __m128i*>(source + i);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
        wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_unpacklo_epi64(a, b), expected));
        wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_unpacklo_epi64(c, d), expected));
        const __m128 ab = _mm_castsi128_ps(_mm_add_epi64(_mm_unpackhi_epi64(a, b), bias));
        const __m128 cd = _mm_castsi128_ps(_mm_add_epi64(_mm_unpackhi_epi64(c, d), bias));
        wrong = _mm_or_si128(wrong, _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1))));
        // The low halves, unbiased: the bias only flips their top bit.
        const __m128i low = _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i), _mm_xor_si128(low, _mm_set1_epi32(INT32_MIN)));
    }
    _mm_sfence();
    misfit = misfit || _mm_movemask_epi8(_mm_cmpeq_epi32(wrong, _mm_setzero_si128())) != 0xffff;
#endif
    for (; i < end; ++i)
        misfit = !Narrow(source[i], function, base, target[i]) || misfit;
    if (!misfit)
        return start;
    uint32_t last = end;
    int32_t entry;
    while (Narrow(source[last - 1], function, base, entry))
        --last;
    return last;
}

// Copies a streamed list from the back until the copy meets the jobs taken
// from the front and no claim still reads the caller's array; then the group
// reads only the copy. The submitter does this alone and never runs the
// list's jobs, so it returns however busy the workers are. The copy is
// narrow down to the last item that cannot be, whole from there on: the
// runs after the meeting read a quarter of the bytes.
void WorkerJobQueue::Impl::CopyStreamedList(JobGroup* group, uint32_t count)
{
    const JobListItem* const source = group->source;
    JobListItem* const target = group->itemBlock->items;
    int32_t* const narrow = const_cast<int32_t*>(group->narrowData);
    JobFunc* const function = reinterpret_cast<JobFunc*>(group->function);
    const uintptr_t base = reinterpret_cast<uintptr_t>(group->userData);
    bool narrowing = true;
    uint32_t copiedFrom = count;
    int spins = 0;
    for (;;)
    {
        TaggedWord word = TaggedLoad(&group->claim);
        const uint32_t next = ClaimNext(word);
        if (next < copiedFrom)
        {
            const uint32_t left = copiedFrom - next;
            const uint32_t start = copiedFrom - (left < kStreamedListSlice ? left : kStreamedListSlice);
            uint32_t whole = copiedFrom;
            if (narrowing)
            {
                whole = CopyNarrowStreaming(narrow, source, start, copiedFrom, function, base);
                if (whole != start)
                {
                    narrowing = false;
                    // Before the copy below it is published: a run there sees it.
                    __atomic_store_n(&group->narrowStart, whole, __ATOMIC_RELAXED);
                }
            }
            if (whole != start)
                CopyItemsStreaming(target + start, source + start, whole - start);
            copiedFrom = start;
            __atomic_store_n(&group->copiedFrom, copiedFrom, __ATOMIC_RELEASE);
            continue;
        }
        // Everything not taken is in the copy. Claims from here on read only
        // the copy; the ones counted have copied their runs out once the
        // count is back at zero.
        if (ClaimReaders(word) == 0)
        {
            if (TaggedCompareAndSwap(&group->claim, word, word & ~(TaggedWord(kFromSource) << 64)))
                break;
            continue;
        }
        Backoff(spins);
    }
    const uint32_t remaining = __atomic_sub_fetch(&group->pending, 1, __ATOMIC_ACQ_REL);
    if ((remaining & kPendingCountMask) == 0)
        Complete(group, (remaining & kPendingHeldBit) != 0, nullptr);
}

// Parks the group on the dependency's list; false when the dependency is
// already complete.
bool WorkerJobQueue::Impl::RegisterDependent(const JobSyncPoint& dependency, JobGroup* group)
{
    JobGroup* target = dependency.group;
    TaggedWord word = TaggedLoad(&target->state);
    for (;;)
    {
        if (!IsLive(int32_t(TaggedWordGeneration(word)), dependency.generation))
            return false;
        AtomicStorePointer(&group->nextDependent, static_cast<JobGroup*>(TaggedWordPointer(word)));
        if (TaggedCompareAndSwap(&target->state, word, MakeTaggedWord(group, TaggedWordGeneration(word))))
            return true;
    }
}

// Lowers a gate of the given use; the one that lowers the last makes the
// group runnable and publishes it (unless told not to, when it takes the group
// on itself). Answers 0 when the gate was not up, 1 when it lowered it, 2
// when that made the group runnable.
int WorkerJobQueue::Impl::ClearGate(JobGroup* group, uint32_t use, uint64_t gate, bool publish, bool wake)
{
    TaggedWord word = TaggedLoad(&group->claim);
    for (;;)
    {
        const uint64_t flags = ClaimFlags(word);
        if (ClaimUse(word) != use || (flags & gate) == 0)
            return 0;
        const TaggedWord lowered = word & ~(TaggedWord(gate) << 64);
        if (TaggedCompareAndSwap(&group->claim, word, lowered))
        {
            if ((flags & ~gate & (kGates | kMainThreadOnly)) != 0)
                return 1;
            if (publish)
                Publish(group, ClaimLimit(word) - ClaimNext(word), wake);
            return 2;
        }
    }
}

void WorkerJobQueue::Impl::Publish(JobGroup* group, uint32_t jobs, bool wake)
{
    PushOwn(ThreadDeque(), group);
    if (wake)
        Wake(jobs);
}

// The holder lets go; a group that completed meanwhile is recycled here.
void WorkerJobQueue::Impl::ReleaseHold(JobGroup* group, uint32_t use)
{
    const uint32_t old = __atomic_fetch_and(&group->pending, kPendingCountMask, __ATOMIC_ACQ_REL);
    if ((old & kPendingCountMask) != 0)
        return;
    // Its last job has finished; wait for the finisher to mark it complete.
    int spins = 0;
    while (uint32_t(TaggedLoadGeneration(&group->state)) == use)
        Backoff(spins);
    ReleaseGroup(group);
}

// ---- running ----

// Takes a run of jobs from the word just read. anyUse: a deque entry, which
// may name a later use of the group (whose jobs are as good to take).
bool WorkerJobQueue::Impl::Claim(JobGroup* group, TaggedWord word, bool anyUse, uint32_t use, bool mainThread,
                                 uint32_t maxJobs, uint32_t& first, uint32_t& end, bool& fromSource)
{
    for (;;)
    {
        const uint64_t flags = ClaimFlags(word);
        if (!anyUse && ClaimUse(word) != use)
            return false;
        if ((flags & kGates) != 0 || ((flags & kMainThreadOnly) != 0 && !mainThread))
            return false;
        const uint32_t next = ClaimNext(word);
        const uint32_t limit = ClaimLimit(word);
        if (next >= limit)
            return false;
        // Large groups go out in shrinking runs, small ones a job at a time.
        uint32_t take = ClaimRunLength(limit - next, limit, chunkDivisor);
        if (take > maxJobs)
            take = maxJobs;
        const bool reader = (flags & kFromSource) != 0;
        if (reader && take > kSourceRun)
            take = kSourceRun;
        const TaggedWord taken = word + TaggedWord(take) + (reader ? TaggedWord(kReaderUnit) << 64 : 0);
        if (TaggedCompareAndSwap(&group->claim, word, taken))
        {
            first = next;
            end = next + take;
            fromSource = reader;
            return true;
        }
    }
}

// Runs jobs of a popped or stolen entry. A worker (no job limit) then goes on
// with a dependent that the run released, without a round through a deque.
// With a target, that goes on only while the target is incomplete (a waiter
// helping it along); a dependent released after that is published.
bool WorkerJobQueue::Impl::RunEntry(void* entry, uint32_t maxJobs, JobGroup* target, int32_t targetGeneration)
{
    JobGroup* group = static_cast<JobGroup*>(entry);
    bool ran = false;
    while (group != nullptr)
    {
        const TaggedWord word = TaggedLoad(&group->claim);
        if (ran && target && !IsLive(Generation32(target), targetGeneration))
        {
            // Released by this thread and not published yet: hand it out.
            if (ClaimNext(word) < ClaimLimit(word))
                Publish(group, ClaimLimit(word) - ClaimNext(word), true);
            return ran;
        }
        uint32_t first, end;
        bool fromSource;
        if (!Claim(group, word, true, 0, false, maxJobs, first, end, fromSource))
            return ran;
        // Hand the rest back before running, so that others can take it.
        const TaggedWord now = TaggedLoad(&group->claim);
        if (ClaimNext(now) < ClaimLimit(now) && ClaimUse(now) == ClaimUse(word))
            Publish(group, ClaimLimit(now) - ClaimNext(now), true);
        JobGroup* continuation = nullptr;
        RunJobs(group, first, end, fromSource, maxJobs == UINT32_MAX ? &continuation : nullptr);
        ran = true;
        group = continuation;
    }
    return ran;
}

// Runs jobs of a list's copy: whole items, then the narrow ones.
static void RunCopiedJobs(const JobGroup* group, uint32_t first, uint32_t end)
{
    const uint32_t narrowStart = __atomic_load_n(&group->narrowStart, __ATOMIC_RELAXED);
    uint32_t i = first;
    if (i < narrowStart)
    {
        const uint32_t stop = end < narrowStart ? end : narrowStart;
        CallListItems(group->items + i, stop - i);
        i = stop;
    }
    if (i < end)
    {
        JobFunc* const function = reinterpret_cast<JobFunc*>(group->function);
        const uintptr_t base = reinterpret_cast<uintptr_t>(group->userData);
        const int32_t* const narrow = group->narrowData;
        for (; i < end; ++i)
            function(reinterpret_cast<void*>(base + uintptr_t(intptr_t(narrow[i]))));
    }
}

// A run claimed while the list is read from the caller's array: the part not
// copied yet is copied to the stack, the reader count let go, then all run.
[[gnu::noinline]] void WorkerJobQueue::Impl::RunListFromSource(JobGroup* group, uint32_t first, uint32_t end)
{
    VELTO_ASSERT(end - first <= kSourceRun);
    JobListItem run[kSourceRun];
    const uint32_t copiedFrom = __atomic_load_n(&group->copiedFrom, __ATOMIC_ACQUIRE);
    const uint32_t split = copiedFrom < first ? first : (copiedFrom < end ? copiedFrom : end);
    std::memcpy(static_cast<void*>(run), group->source + first, sizeof(JobListItem) * (split - first));
    // The group cannot complete while this run is pending: the word stays
    // this use's.
    TaggedWord word = TaggedLoad(&group->claim);
    while (!TaggedCompareAndSwap(&group->claim, word, word - (TaggedWord(kReaderUnit) << 64)))
    {
    }
    CallListItems(run, split - first);
    RunCopiedJobs(group, split, end);
}

void WorkerJobQueue::Impl::RunJobs(JobGroup* group, uint32_t first, uint32_t end, bool fromSource,
                                   JobGroup** continuation)
{
    // A claim takes at least one job and never more than the group holds.
    VELTO_ASSERT(first < end);
    VELTO_ASSERT(group->kind != kJobSingle || (first == 0 && end == 1));
    void* const userData = group->userData;
    switch (group->kind)
    {
        case kJobSingle:
            reinterpret_cast<JobFunc*>(group->function)(userData);
            break;
        case kJobRange:
        {
            JobForEachFunc* const function = reinterpret_cast<JobForEachFunc*>(group->function);
            for (uint32_t i = first; i < end; ++i)
                function(userData, i);
            break;
        }
        default:
        {
            if (fromSource)
            {
                RunListFromSource(group, first, end);
                break;
            }
            RunCopiedJobs(group, first, end);
            break;
        }
    }
    const uint32_t remaining = __atomic_sub_fetch(&group->pending, end - first, __ATOMIC_ACQ_REL);
    // More jobs finished than the group was given.
    VELTO_ASSERT((remaining & kPendingCountMask) <= kPendingCountMask - (end - first));
    if ((remaining & kPendingCountMask) == 0)
        Complete(group, (remaining & kPendingHeldBit) != 0, continuation);
}

// continuation: when given, the first dependent made runnable is handed back
// there instead of being published.
void WorkerJobQueue::Impl::Complete(JobGroup* group, bool held, JobGroup** continuation)
{
    if (group->completion)
        group->completion(group->userData);
    if (group->itemBlock)
    {
        ReleaseItemBlock(group->itemBlock);
        group->itemBlock = nullptr;
    }
    // Mark it complete and take its dependents in the same swap: a group
    // that registers after this sees it complete.
    TaggedWord word = TaggedLoad(&group->state);
    while (!TaggedCompareAndSwap(&group->state, word, MakeTaggedWord(nullptr, TaggedWordGeneration(word) + 2)))
    {
    }
    // With the held bit clear nobody else touches this use any more; with it
    // set, the holder recycles the group.
    if (!held)
        ReleaseGroup(group);
    for (JobGroup* dependent = static_cast<JobGroup*>(TaggedWordPointer(word)); dependent != nullptr;)
    {
        JobGroup* next = AtomicLoadPointer(&dependent->nextDependent);
        // Parked, so it cannot have completed: its generation is its use.
        const uint32_t use = uint32_t(TaggedLoadGeneration(&dependent->state));
        if (continuation && *continuation == nullptr)
        {
            if (ClearGate(dependent, use, kGateDependency, false, false) == 2)
                *continuation = dependent;
        }
        else
        {
            ClearGate(dependent, use, kGateDependency, true, true);
        }
        dependent = next;
    }
}

// Waits for a use of a group, taking its jobs while any are left.
void WorkerJobQueue::Impl::Wait(JobGroup* group, int32_t syncGeneration, bool mayRunMainThreadJobs)
{
    const uint32_t use = uint32_t(syncGeneration - 2);
    const bool mainThread = mayRunMainThreadJobs || IsMainThread();
    int spins = 0;
    ChainWalk walk;
    for (;;)
    {
        if (!IsLive(Generation32(group), syncGeneration))
            return;
        const TaggedWord word = TaggedLoad(&group->claim);
        if (ClaimUse(word) != use)
        {
            // Completed and reused between the two reads.
            Backoff(spins);
            continue;
        }
        const uint64_t flags = ClaimFlags(word);
        if (flags & kGateDependency)
        {
            // Run what it waits for; the finisher lowers the gate.
            if (HelpDependencies(group, use, syncGeneration, mainThread, walk))
                spins = 0;
            else
                Backoff(spins);
            continue;
        }
        if (flags & kGateKick)
        {
            // Not kicked yet: the waiter runs it rather than wait for the kick.
            ClearGate(group, use, kGateKick, ClaimLimit(word) - ClaimNext(word) > 1, true);
            continue;
        }
        uint32_t first, end;
        bool fromSource;
        if (Claim(group, word, false, use, mainThread, UINT32_MAX, first, end, fromSource))
        {
            RunJobs(group, first, end, fromSource, nullptr);
            spins = 0;
            continue;
        }
        // Every job is out; the threads that took them are running them.
        Backoff(spins);
    }
}

// Walks down from a gated group to the first group of its chain of
// dependencies that can run, without recursion however long the chain, and
// runs it; the dependents it releases run here too until the waited-for group
// completes. A runnable front is left a few looks to the thread that released
// it, which goes on with it at once, or to a thief: taking it from under them
// would only move the chain's cache lines to the waiter and leave them idle.
// Answers whether there was progress (here or by others), so that the waiter
// keeps spinning rather than yield.
bool WorkerJobQueue::Impl::HelpDependencies(JobGroup* waited, uint32_t waitedUse, int32_t waitedGeneration,
                                            bool mainThread, ChainWalk& walk)
{
    constexpr int kLooksBeforeTaking = 8;
    constexpr int kPausesPerLook = 32;
    // Resume at the deepest group passed last time that is still waiting.
    JobGroup* group = waited;
    uint32_t use = waitedUse;
    while (walk.top != walk.bottom)
    {
        const uint32_t slot = (walk.top - 1) % ChainWalk::kPath;
        if (IsLive(Generation32(walk.path[slot]), int32_t(walk.pathUse[slot] + 2)))
        {
            group = walk.path[slot];
            use = walk.pathUse[slot];
            break;
        }
        --walk.top;
    }
    if (walk.top == walk.bottom)
        walk.top = walk.bottom = 0;
    for (;;)
    {
        const TaggedWord word = TaggedLoad(&group->claim);
        if (ClaimUse(word) != use || !IsLive(Generation32(group), int32_t(use + 2)))
        {
            // Completed under the walk: look again from the waited group.
            walk.top = walk.bottom = 0;
            return group != waited;
        }
        const uint64_t flags = ClaimFlags(word);
        if (flags & kGateDependency)
        {
            JobGroup* dependency = AtomicLoadPointer(&group->dependencyGroup);
            const int32_t generation = __atomic_load_n(&group->dependencyGeneration, __ATOMIC_RELAXED);
            // Read after the fields: still the same use, still gated, so they
            // describe its dependency.
            const TaggedWord again = TaggedLoad(&group->claim);
            if (dependency == nullptr || ClaimUse(again) != use || (ClaimFlags(again) & kGateDependency) == 0)
                return false;
            if (!IsLive(Generation32(dependency), generation))
                return false; // complete: its finisher is lowering the gate
            group = dependency;
            use = uint32_t(generation - 2);
            walk.path[walk.top % ChainWalk::kPath] = group;
            walk.pathUse[walk.top % ChainWalk::kPath] = use;
            if (++walk.top - walk.bottom > ChainWalk::kPath)
                ++walk.bottom;
            continue;
        }
        if (group == waited)
            return false; // runnable now: the waiter takes its jobs itself
        if (flags & kGateKick)
        {
            ClearGate(group, use, kGateKick, ClaimLimit(word) - ClaimNext(word) > 1, true);
            return true;
        }
        if (ClaimNext(word) >= ClaimLimit(word))
        {
            // All taken: whoever runs them completes it. Look again only
            // after a pause: each look pulls the line their completion writes.
            const bool moved = walk.front != group || walk.frontUse != use;
            walk.front = group;
            walk.frontUse = use;
            walk.frontNext = ClaimNext(word);
            walk.looks = 0;
            for (int i = 0; i < kPausesPerLook; ++i)
                CpuYield();
            return moved;
        }
        if (walk.front != group || walk.frontUse != use || walk.frontNext != ClaimNext(word))
        {
            walk.front = group;
            walk.frontUse = use;
            walk.frontNext = ClaimNext(word);
            walk.looks = 1;
            return true;
        }
        if (++walk.looks < kLooksBeforeTaking)
        {
            CpuYield();
            return true;
        }
        uint32_t first, end;
        bool fromSource;
        if (!Claim(group, word, false, use, mainThread, UINT32_MAX, first, end, fromSource))
            return false;
        const TaggedWord now = TaggedLoad(&group->claim);
        if (ClaimNext(now) < ClaimLimit(now) && ClaimUse(now) == use)
            Publish(group, ClaimLimit(now) - ClaimNext(now), true);
        JobGroup* continuation = nullptr;
        RunJobs(group, first, end, fromSource, &continuation);
        if (continuation != nullptr)
            RunEntry(continuation, UINT32_MAX, waited, waitedGeneration);
        return true;
    }
}

// ---- the queue ----

WorkerJobQueue::WorkerJobQueue(uint32_t workerCount, int32_t firstProcessor, int32_t flags, const char* name)
    : m_Impl(nullptr)
    , m_WorkerCount(workerCount)
{
    (void)flags;
    GetFreeLists();
    m_Impl = new (AllocateWithLabel(sizeof(Impl), kMemThread, 0, 64, "", __LINE__)) Impl(workerCount, name);
    m_DefaultDependency = m_Impl->defaultDependency;
    for (uint32_t i = 0; i < workerCount; ++i)
    {
        const int32_t mask = firstProcessor < 0 ? -1 : int32_t(1u << ((uint32_t(firstProcessor) + i) % 32));
        m_Impl->threads[i].Run(&Impl::WorkerLoop, &m_Impl->starts[i], 0, mask);
    }
}

WorkerJobQueue::~WorkerJobQueue()
{
    __atomic_store_n(&m_Impl->quit, 1, __ATOMIC_SEQ_CST);
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Impl->wakeSemaphore.Signal();
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Impl->threads[i].WaitForExit(1);
    // Whatever is still queued runs here, so no sync point is left hanging.
    while (ExecuteOneJob() || ExecuteMainThreadJobs())
    {
    }
    m_Impl->~Impl();
    FreeWithLabel(m_Impl, kMemThread);
    m_Impl = nullptr;
    m_DefaultDependency = JobSyncPoint();
}

void WorkerJobQueue::SetWorkerPriority(int32_t priority)
{
    for (uint32_t i = 0; i < m_WorkerCount; ++i)
        m_Impl->threads[i].SetPriority(priority);
}

void WorkerJobQueue::SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData, int32_t flags)
{
    SubmitJobAfter(syncPoint, function, userData, JobSyncPoint(), flags);
}

void WorkerJobQueue::SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData,
                                    const JobSyncPoint& dependency, int32_t flags)
{
    WaitForJobSyncPoint(syncPoint);
    uint64_t generation;
    JobGroup* group =
        m_Impl->PrepareGroup(kJobSingle, reinterpret_cast<void*>(function), userData, nullptr, 1, nullptr, generation);
    m_Impl->Launch(group, generation, 1, &dependency, flags & ~kJobNoDefaultDependency, false, 0);
    syncPoint.group = group;
    syncPoint.generation = int32_t(generation + 2);
}

void WorkerJobQueue::SubmitJobList(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count, int32_t flags)
{
    SubmitJobListAfter(syncPoint, jobs, count, JobSyncPoint(), flags);
}

void WorkerJobQueue::SubmitJobListAfter(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count,
                                        const JobSyncPoint& dependency, int32_t flags)
{
    WaitForJobSyncPoint(syncPoint);
    if (count == 0)
        return;
    // One below the most a group counts: a streamed list's submitter holds one.
    if (count > kPendingCountMask - 1)
    {
        ErrorString("SubmitJobList: too many jobs in one group");
        count = kPendingCountMask - 1;
    }
    const int32_t mode = flags & ~kJobNoDefaultDependency;
    const bool streamed = count >= kStreamedListMinimum && m_Impl->workerCount != 0 && mode != kJobKickMainThread;
    uint64_t generation;
    JobGroup* group = m_Impl->PrepareGroup(kJobList, nullptr, nullptr, jobs, count, nullptr, generation, streamed);
    m_Impl->Launch(group, generation, count, &dependency, mode, false, streamed ? kFromSource : 0);
    // The caller's array is not read once this returns.
    if (streamed)
        m_Impl->CopyStreamedList(group, count);
    syncPoint.group = group;
    syncPoint.generation = int32_t(generation + 2);
}

void WorkerJobQueue::SubmitJobForRange(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData,
                                       uint32_t count, JobFunc* completion, int32_t flags)
{
    SubmitJobForRangeAfter(syncPoint, function, userData, count, JobSyncPoint(), completion, flags);
}

void WorkerJobQueue::SubmitJobForRangeAfter(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData,
                                            uint32_t count, const JobSyncPoint& dependency, JobFunc* completion,
                                            int32_t flags)
{
    WaitForJobSyncPoint(syncPoint);
    if (count == 0)
        return;
    if (count > kPendingCountMask)
    {
        ErrorString("SubmitJobForRange: too many jobs in one group");
        count = kPendingCountMask;
    }
    uint64_t generation;
    JobGroup* group = m_Impl->PrepareGroup(kJobRange, reinterpret_cast<void*>(function), userData, nullptr, count,
                                           completion, generation);
    m_Impl->Launch(group, generation, count, &dependency, flags & ~kJobNoDefaultDependency, false, 0);
    syncPoint.group = group;
    syncPoint.generation = int32_t(generation + 2);
}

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
    m_Impl->Wait(syncPoint.group, syncPoint.generation, false);
    syncPoint = JobSyncPoint();
}

bool WorkerJobQueue::ExecuteOneJob()
{
    JobDeque* own = m_Impl->ThreadDeque();
    while (void* entry = m_Impl->FindWork(own))
        if (m_Impl->RunEntry(entry, 1))
            return true;
    return false;
}

bool WorkerJobQueue::ExecuteMainThreadJobs()
{
    LockFreeQueueNode* node = m_Impl->mainThreadGroups.Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = static_cast<JobGroup*>(GetQueuePayload(node, 0));
    group->node = node;
    // Held by the queue until now, so this is still the use it was queued for.
    const uint32_t use = ClaimUse(TaggedLoad(&group->claim));
    m_Impl->Wait(group, int32_t(use + 2), true);
    m_Impl->ReleaseHold(group, use);
    return true;
}

// ---- job batcher ----

JobBatcher::JobBatcher(int32_t flags, int32_t maxJobs)
    : m_Queue(GetWorkerJobQueue())
{
    const int32_t workers = m_Queue ? int32_t(m_Queue->GetWorkerCount()) : 0;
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
    m_Queue->WaitForJobSyncPoint(syncPoint);
    WorkerJobQueue::Impl* impl = m_Queue->m_Impl;
    uint64_t generation;
    JobGroup* group =
        impl->PrepareGroup(kJobSingle, reinterpret_cast<void*>(function), userData, nullptr, 1, nullptr, generation);
    group->batchNext = nullptr;
    const JobSyncPoint& after = dependency.group ? dependency : m_Dependency;
    // Held and gated until the kick; a waiter may run it before.
    impl->Launch(group, generation, 1, &after, kJobKickQueued, true, kGateKick);
    if (m_Last)
        m_Last->batchNext = group;
    else
        m_First = group;
    m_Last = group;
    syncPoint.group = group;
    syncPoint.generation = static_cast<int32_t>(generation + 2);
    ++m_PendingJobs;
    if (m_MaxJobs > 0 && m_PendingJobs >= m_MaxJobs)
        Kick();
}

void JobBatcher::Kick()
{
    if (m_First == nullptr)
        return;
    WorkerJobQueue::Impl* impl = m_Queue->m_Impl;
    for (JobGroup* group = m_First; group != nullptr;)
    {
        // Read the link first: once let go the group may be reused.
        JobGroup* next = group->batchNext;
        const uint32_t use = ClaimUse(TaggedLoad(&group->claim));
        impl->ClearGate(group, use, kGateKick, true, false);
        impl->ReleaseHold(group, use);
        group = next;
    }
    impl->Wake(uint32_t(m_PendingJobs));
    m_First = nullptr;
    m_Last = nullptr;
    m_PendingJobs = 0;
}

// ---- the process-wide queue ----

void CreateWorkerJobQueue()
{
    const int processors = GetProcessorCount();
    CreateWorkerJobQueue(processors > 1 ? uint32_t(processors - 1) : 0u);
}

void CreateWorkerJobQueue(uint32_t workerCount)
{
    if (gWorkerJobQueue.load(std::memory_order_acquire) != nullptr)
        return;
    GetFreeLists();
    const uint32_t workers = workerCount > 128 ? 128 : workerCount;
    WorkerJobQueue* queue = velto::NewWithLabel<WorkerJobQueue>(kMemThread, workers, -1, 3, "VeltoWorker");
    gWorkerJobQueue.store(queue, std::memory_order_release);
}

void DestroyWorkerJobQueue()
{
    WorkerJobQueue* queue = gWorkerJobQueue.exchange(nullptr, std::memory_order_acq_rel);
    if (queue == nullptr)
        return;
    velto::DeleteWithLabel(queue, kMemThread);
    // Shutdown: no other queue runs any more, the free lists can go. The
    // workers handed theirs back when they ended.
    tGroupCache.Flush();
    JobFreeLists& lists = GetFreeLists();
    for (LockFreeStack* batches : {&lists.fullBatches, &lists.emptyBatches})
        for (void* node = batches->PopAll(); node != nullptr;)
        {
            void* next = GetNodeNext(node);
            GroupBatch* batch = static_cast<GroupBatch*>(node);
            for (uint32_t i = 0; i < batch->count; ++i)
            {
                JobGroup* group = batch->groups[i];
                FreeWithLabel(group->node, kMemThread);
                group->~JobGroup();
                FreeWithLabel(group, kMemThread);
            }
            FreeWithLabel(batch, kMemThread);
            node = next;
        }
    for (LockFreeStack& blocks : lists.itemBlocks)
        for (void* block = blocks.PopAll(); block != nullptr;)
        {
            void* next = GetNodeNext(block);
            FreeWithLabel(block, kMemThread);
            block = next;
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
    const size_t size = sizeof(JobGroupList) + sizeof(JobSyncPoint) * (capacity ? capacity - 1 : 0);
    JobGroupList* list = static_cast<JobGroupList*>(AllocateWithLabel(size, kMemTempJobAlloc, 0, 16, "", __LINE__));
    list->count = 0;
    list->capacity = capacity;
    syncPoint.group = reinterpret_cast<JobGroup*>(list);
    syncPoint.generation = kJobGroupListGeneration;
}

void AddJobForRangeToList(JobSyncPoint& listSyncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                          const JobSyncPoint& dependency, JobFunc* completion, int32_t flags)
{
    JobSyncPoint member;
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
    list->points[list->count++] = member;
}

void EndJobGroupList(JobSyncPoint& syncPoint, int32_t flags)
{
    if (syncPoint.group == nullptr || syncPoint.generation != kJobGroupListGeneration)
        return;
    JobGroupList* list = reinterpret_cast<JobGroupList*>(syncPoint.group);
    syncPoint = JobSyncPoint();
    SubmitJob(syncPoint, &WaitForJobGroupListJob, list, flags);
}
