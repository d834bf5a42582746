/*
 * Routes labelled allocations, resizes and frees to an allocator chosen by the label, and builds
 * and destroys those allocators. The public functions near the end check for an observer, then try
 * an inline path for the default allocator; what it cannot serve goes through out-of-line steps to
 * the general path, which handles temporary stacks, strict labels, owner searches and reports. The
 * manager is created on first use in static storage with just a fallback allocator. The main
 * thread's ThreadInitialize adds the others and its ThreadCleanup withdraws them, after which
 * requests return to the fallback.
 */
#include "core/memory/MemoryManager.h"

#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/MemoryManagerInternal.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "core/memory/VeltoDefaultAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace
{
typedef TLSAllocator<StackAllocator> TempAllocator;
typedef VeltoDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
} // namespace

namespace velto::memory
{
// Names the allocator whose stacks UpdateTempGate closes (null: none).
void SetGateTempAllocator(TempAllocator* temp);
} // namespace velto::memory

namespace
{

constexpr size_t kMainThreadStackSize = size_t(1) << 20;
constexpr size_t kWorkerThreadStackSize = size_t(64) << 10;
constexpr size_t kFallbackPoolSize = size_t(1) << 20;
constexpr int kMaxAlignment = 1 << 30;
// A custom label slot holds either the index of the next free slot or an allocator's address. The
// constructor writes indices from 1 to kMaxCustomLabels, so a value above this limit is taken as
// an address.
constexpr uintptr_t kCustomLabelFreeLimit = kMaxCustomLabels;

// The manager and its allocator objects: bump-allocated here, never on the
// heap, never destroyed by the runtime's exit handlers.
constexpr size_t kStaticAreaSize = size_t(32) << 10;
alignas(64) constinit char gStaticArea[kStaticAreaSize];
constinit size_t gStaticAreaUsed = 0;
// Where the allocators built at activation begin (reused after a teardown).
constinit size_t gStaticAreaAllocatorsMark = 0;

constinit std::atomic<MemoryManagerLocal*> gMemoryManager{nullptr};
// 0: not created, 1: one thread is building the manager, 2: published. It does not go back, so the
// manager is created once per process and survives Teardown.
constinit std::atomic<int> gMemoryManagerState{0};

// The bump offset is a plain variable, so calls must not overlap. They come from the one thread
// that creates the manager and from the main thread's start-up.
void* StaticAreaAllocate(size_t size, size_t alignment)
{
    // Rounds the offset up to the alignment, a power of two: with 100 bytes used and alignment 64,
    // (100 + 63) & ~63 = 128. The offset is rounded rather than the address, so this holds for
    // alignments up to the 64 of gStaticArea.
    const size_t start = (gStaticAreaUsed + alignment - 1) & ~(alignment - 1);
    if (start + size > kStaticAreaSize)
    {
        static const char message[] = "MemoryManager: the static allocator area is exhausted\n";
        // Written straight to the descriptor, because logging could need the very allocators that
        // are still being set up.
        ssize_t ignored = write(STDERR_FILENO, message, sizeof(message) - 1);
        (void)ignored;
        std::abort();
    }
    gStaticAreaUsed = start + size;
    return gStaticArea + start;
}

template <class T, class... Args> T* ConstructInStaticArea(Args&&... args)
{
    return new (StaticAreaAllocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}

// The thread that moves the state from 0 to 1 builds the manager; others yield until the pointer
// appears. Nothing in the construction may allocate through the labelled entry points: the same
// thread would find state 1 and no pointer, and wait for itself.
[[gnu::noinline]] MemoryManagerLocal& CreateMemoryManager()
{
    int expected = 0;
    if (gMemoryManagerState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        // The label constants must hold their numbers for the very first
        // allocation, which may come before any static initialiser.
        InitializeMemoryLabelConstants();
        MemoryManagerLocal* manager = ConstructInStaticArea<MemoryManagerLocal>();
        // The release store pairs with the acquire loads, so a thread that sees the pointer also
        // sees the finished object and the label numbers.
        gMemoryManager.store(manager, std::memory_order_release);
        gMemoryManagerState.store(2, std::memory_order_release);
        return *manager;
    }
    MemoryManagerLocal* manager;
    while ((manager = gMemoryManager.load(std::memory_order_acquire)) == nullptr)
        sched_yield();
    return *manager;
}

inline MemoryManagerLocal& Manager()
{
    MemoryManagerLocal* manager = gMemoryManager.load(std::memory_order_acquire);
    if (manager != nullptr) [[likely]]
        return *manager;
    return CreateMemoryManager();
}

// Powers of two, at least 16; 0 for alignments no block can honour.
inline int AdjustAlignment(int alignment)
{
    if (alignment <= 16) [[likely]]
        return 16;
    // The next power of two above 1 << 30 does not fit an int.
    if (alignment > kMaxAlignment)
        return 0;
    // Rounds up to a multiple of 16 and then, if needed, to a power of two. 24 gives (23 | 15) + 1
    // = 32 at once; 40 gives 48, which has 26 leading zeros, so the result is 1 << (32 - 26) = 64.
    uint32_t a = static_cast<uint32_t>(((alignment - 1) | 15) + 1);
    if ((a & (a - 1)) != 0)
        a = uint32_t(1) << (32 - __builtin_clz(a));
    return static_cast<int>(a);
}

// A report that allocates must not report again on the same thread.
constinit thread_local bool tReporting = false;

// The outermost guard on a thread has entered set. A nested one finds the flag up, tells its
// caller to report nothing, and leaves the flag for the outer one to clear.
struct ReportGuard
{
    bool entered;
    ReportGuard() : entered(!tReporting) { tReporting = true; }
    ~ReportGuard()
    {
        if (entered)
            tReporting = false;
    }
};

constinit std::atomic<bool> gUnownedFreeReported{false};

constexpr size_t kReportReserve = size_t(30) << 10;
// Protects the static report buffer, which all threads share. It is held from the filling of the
// buffer until its text has been logged.
constinit pthread_mutex_t gEmergencyReportMutex = PTHREAD_MUTEX_INITIALIZER;
constinit char gEmergencyReport[kReportReserve];

// Appends formatted lines to a fixed buffer and cuts what does not fit, while m_Length goes on
// counting the uncut length. ReportOutOfMemory compares that length with the capacity to size a
// second attempt.
class ReportWriter
{
public:
    ReportWriter(char* buffer, size_t capacity) : m_Buffer(buffer), m_Capacity(capacity)
    {
        if (m_Capacity != 0)
            m_Buffer[0] = '\0';
    }

    // Each line is formatted into a 10,240-byte buffer first.
    __attribute__((format(printf, 2, 3))) void Line(const char* format, ...)
    {
        char line[10240];
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        if (written <= 0)
            return;
        // vsnprintf returns the length the whole text would have had; the line buffer holds at
        // most 10,239 characters of it.
        const size_t length = std::min(static_cast<size_t>(written), sizeof(line) - 1);
        // One byte stays reserved for the terminator. With capacity 10 and 7 characters held, room
        // is 10 - 1 - 7 = 2, so a line of 5 adds 2 characters while m_Length moves on to 12; later
        // lines then copy nothing.
        if (m_Length + 1 < m_Capacity)
        {
            const size_t room = m_Capacity - 1 - m_Length;
            const size_t copied = std::min(room, length);
            std::memcpy(m_Buffer + m_Length, line, copied);
            m_Buffer[m_Length + copied] = '\0';
        }
        m_Length += length;
    }

    size_t Length() const { return m_Length; }

private:
    char* m_Buffer;
    size_t m_Capacity;
    size_t m_Length = 0;
};
} // namespace

MemoryManagerLocal::MemoryManagerLocal()
{
    // Serves all labels until the other allocators exist, and again after Teardown, which does not
    // destroy it.
    m_FallbackAllocator = ConstructInStaticArea<HeapAllocator>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    // Builds the free list of custom labels: slot i names slot i + 1 as the next free one, and the
    // last slot holds kMaxCustomLabels, one past the end.
    for (int i = 0; i < kMaxCustomLabels; ++i)
        m_CustomLabels[i] = static_cast<uintptr_t>(i + 1);
    m_FirstFreeCustomLabel = 0;
    for (LabelEntry& entry : m_Labels)
    {
        entry.allocator.store(m_FallbackAllocator, std::memory_order_relaxed);
        entry.flags.store(0, std::memory_order_relaxed);
    }
    // The area now holds the manager, whose storage was taken before this constructor ran, and the
    // fallback allocator. Both lie below the mark and are not overwritten by a later start-up.
    gStaticAreaAllocatorsMark = gStaticAreaUsed;
}

void MemoryManagerLocal::AddAllocator(BaseAllocator* allocator)
{
    const int count = m_NumAllocators.load(std::memory_order_relaxed);
    if (count >= kMaxAllocators)
        std::abort();
    // The pointer is stored before the count, so a reader that acquires the new count finds the
    // pointer in place. The count is raised by a plain load and store, so one thread at a time may
    // register.
    m_Allocators[count].store(allocator, std::memory_order_release);
    m_NumAllocators.store(count + 1, std::memory_order_release);
}

// The label indexes the table unchecked, so it must be a built-in one.
void MemoryManagerLocal::SetLabel(MemoryLabel label, BaseAllocator* allocator, int32_t flags)
{
    m_Labels[label].allocator.store(allocator, std::memory_order_release);
    m_Labels[label].flags.store(flags, std::memory_order_release);
}

namespace
{
// The system heap's blocks of this size and more are mappings of their own,
// unmapped when freed. The size is fixed: glibc otherwise raises it with
// every mapped block freed, so that a load's large buffers end up in the heap
// and stay resident after it (the heap shrinks only from its top). A load's
// buffers of half a MiB and more (a scene's font files, decoded sounds) are
// among them: in a thread's heap, the next scene's blocks take their room
// and the next copies need new room, a step of their size now and then. The
// blocks freed and taken again each frame are smaller and stay in the heap.
constexpr int kSystemMappingThreshold = 512 << 10;

void FixSystemMappingThreshold()
{
#if defined(__GLIBC__) && !defined(VELTO_SANITIZER_BUILD)
    static bool fixed = false;
    // mallopt returns 1 on success. A start-up after a teardown then skips the call, while a
    // refused one is tried again.
    if (!fixed)
        fixed = mallopt(M_MMAP_THRESHOLD, kSystemMappingThreshold) == 1;
#endif
}
} // namespace

// Runs on the main thread through ThreadInitialize while the manager is not initialised.
// Registration order matters, because FindOwner asks the allocators in that order. The active flag
// is set last, so the general path stays on the fallback allocator until the labels have been set.
void MemoryManagerLocal::InitializeAllocators()
{
    // Builds over the allocators of an earlier run; Teardown has ended their lifetime by then.
    gStaticAreaUsed = gStaticAreaAllocatorsMark;
    FixSystemMappingThreshold();

    DefaultAllocator* defaultAllocator = ConstructInStaticArea<DefaultAllocator>("ALLOC_DEFAULT");
    AddAllocator(defaultAllocator);
    m_DefaultAllocator.store(defaultAllocator, std::memory_order_release);
    // Gives each built-in label a working allocator first; the steps below redirect just the
    // labels that differ.
    for (MemoryLabel label = 0; label < kBuiltinMemoryLabelCount; ++label)
        SetLabel(label, defaultAllocator, 0);

    TempAllocator* temp = ConstructInStaticArea<TempAllocator>("ALLOC_TEMP_THREAD");
    // The temporary allocator is kept here and not registered with AddAllocator, which is why
    // loops over m_Allocators deal with it separately.
    m_TempAllocator.store(temp, std::memory_order_release);
    SetLabel(kMemLabelTempAlloc, temp, kLabelStrict);
    // The generation and the allocator must both be in place before UpdateTempGate, which copies
    // the first into the gate and closes the inline paths of the second.
    velto::memory::gEntryGate.routedGeneration.store(temp->GetGeneration(), std::memory_order_release);
    velto::memory::SetGateTempAllocator(temp);
    velto::memory::UpdateTempGate();

    BaseAllocator* jobAllocator = ConstructInStaticArea<ThreadsafeLinearAllocator>(0x40000, 64, "ALLOC_TEMP_JOB");
    AddAllocator(jobAllocator);
    // A strict label takes other routes later: a free offers the block to this allocator and, if
    // refused, goes straight to the owner search, and a resize that fails here moves on to the
    // default label.
    SetLabel(kMemLabelTempJobAlloc, jobAllocator, kLabelStrict);
    SetLabel(kMemLabelTempOverflow, defaultAllocator, kLabelStrict);

    BaseAllocator* newDelete = ConstructInStaticArea<IphoneNewLabelAllocator>("IOS new_delete");
    AddAllocator(newDelete);
    SetLabel(kMemLabelNewDelete, newDelete, 0);

    BaseAllocator* gameObjects = ConstructInStaticArea<DefaultAllocator>("ALLOC_GAMEOBJECT");
    AddAllocator(gameObjects);
    SetLabel(kMemLabelBaseObject, gameObjects, 0);

    BaseAllocator* gfx = ConstructInStaticArea<DefaultAllocator>("ALLOC_GFX");
    AddAllocator(gfx);
    for (MemoryLabel label : {kMemLabelDynamicGeometry, kMemLabelVertexData, kMemLabelImmediateGeometry,
                              kMemLabelGeometry, kMemLabelBatchedGeometry, kMemLabelTexture})
        SetLabel(label, gfx, 0);

    BaseAllocator* profiler = ConstructInStaticArea<DefaultAllocator>("ALLOC_PROFILER");
    AddAllocator(profiler);
    for (MemoryLabel label : {kMemLabelProfiler, kMemLabelMemoryProfiler, kMemLabelMemoryProfilerString})
        SetLabel(label, profiler, 0);

    m_IsInitialized.store(true, std::memory_order_release);
    // From here on the general path follows the label table instead of going to the fallback
    // allocator.
    m_IsActive.store(true, std::memory_order_release);
}

// Shuts the allocators down in stages: clean up the calling thread, close the temporary path, go
// inactive, point the labels back at the fallback, then destroy. Frees that arrive later take
// DeallocateInactive. Without a preceding start-up it does nothing, so a second call returns at
// once.
void MemoryManagerLocal::Teardown()
{
    if (!IsInitialized())
        return;
    const int count = m_NumAllocators.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        m_Allocators[i].load(std::memory_order_relaxed)->ThreadCleanup();
    TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire);
    if (temp != nullptr)
    {
        temp->ThreadCleanup();
        // UpdateTempGate closes the stacks through the gate's allocator pointer, so it has to run
        // before that pointer is cleared, and both before the allocator is destroyed.
        velto::memory::gEntryGate.routedGeneration.store(velto::memory::kNoTempGeneration,
                                                         std::memory_order_release);
        velto::memory::UpdateTempGate();
        velto::memory::SetGateTempAllocator(nullptr);
        m_TempAllocator.store(nullptr, std::memory_order_release);
    }
    m_IsActive.store(false, std::memory_order_release);
    // Unpublish everything before destroying anything.
    m_DefaultAllocator.store(nullptr, std::memory_order_release);
    for (MemoryLabel label = 0; label < kBuiltinMemoryLabelCount; ++label)
        SetLabel(label, m_FallbackAllocator, 0);
    // Hides the allocators from FindOwner and the reports; the loop below uses the count read at
    // the start.
    m_NumAllocators.store(0, std::memory_order_release);
    // Destructors are called by hand because the objects live in gStaticArea: no memory is given
    // back, and the next start-up reuses the room.
    if (temp != nullptr)
        temp->~TempAllocator();
    // Reverse order of registration, so the default allocator goes last.
    for (int i = count - 1; i >= 0; --i)
    {
        m_Allocators[i].load(std::memory_order_relaxed)->~BaseAllocator();
        m_Allocators[i].store(nullptr, std::memory_order_relaxed);
    }
    m_IsInitialized.store(false, std::memory_order_release);
}

inline BaseAllocator* MemoryManagerLocal::AllocatorOf(MemoryLabel label) const
{
    // The unsigned comparison rejects negative labels with the same test: -1 becomes 4294967295.
    if (static_cast<uint32_t>(label) < static_cast<uint32_t>(kBuiltinMemoryLabelCount)) [[likely]]
        return m_Labels[label].allocator.load(std::memory_order_relaxed);
    // Custom labels: nothing registers one, so an unknown label is served by
    // the default label's allocator.
    const int64_t slot = static_cast<int64_t>(label) - kBuiltinMemoryLabelCount;
    // A value at or below the limit is a free-list index and must not be used as a pointer.
    if (slot >= 0 && slot < kMaxCustomLabels && m_CustomLabels[slot] > kCustomLabelFreeLimit)
        return reinterpret_cast<BaseAllocator*>(m_CustomLabels[slot]);
    return m_Labels[kMemLabelDefault].allocator.load(std::memory_order_relaxed);
}

BaseAllocator* MemoryManagerLocal::GetAllocatorForLabel(MemoryLabel label) const
{
    return AllocatorOf(label);
}

// Labels outside the built-in range, negative ones included, are not strict.
bool MemoryManagerLocal::IsStrictLabel(MemoryLabel label) const
{
    return static_cast<uint32_t>(label) < static_cast<uint32_t>(kBuiltinMemoryLabelCount) &&
           (m_Labels[label].flags.load(std::memory_order_relaxed) & kLabelStrict) != 0;
}

BaseAllocator* MemoryManagerLocal::GetAllocator(int index) const
{
    if (index < 0 || index >= GetAllocatorCount())
        return nullptr;
    return m_Allocators[index].load(std::memory_order_acquire);
}

// The entry points. The common requests (small default-label blocks of the
// thread's own pages) are served inline; every other path is a tail call, so
// the common ones pay for no register saves. Labels of "ALLOC_DEFAULT" reach
// it without a virtual call. While the manager is not active no label points
// at "ALLOC_DEFAULT" and no thread has a stack, so everything then ends in
// the general path.
[[gnu::always_inline]] inline void* MemoryManagerLocal::EntryAllocate(size_t size, int alignment, MemoryLabel label,
                                                                      int options, const char* file, int line)
{
    MemoryManagerLocal* found = gMemoryManager.load(std::memory_order_acquire);
    // The first call of the process and requests aligned above 16 go to the general path, which
    // creates the manager and rounds the alignment.
    if (found != nullptr && alignment <= 16) [[likely]]
    {
        MemoryManagerLocal& manager = *found;
        // The inline form in the header tried the thread's stack already.
        if (label == kMemLabelTempAlloc)
            return AllocateTemp(size, label, options, file, line);
        if (static_cast<uint32_t>(label) < static_cast<uint32_t>(kBuiltinMemoryLabelCount)) [[likely]]
        {
            BaseAllocator* allocator = manager.m_Labels[label].allocator.load(std::memory_order_relaxed);
            // Equality with m_DefaultAllocator also establishes the object's concrete type, which
            // the static_casts below rely on.
            if (allocator == manager.m_DefaultAllocator.load(std::memory_order_relaxed)) [[likely]]
            {
                // A small block from the thread's own page with no call, so
                // that the entry point saves no registers; else the long way.
                if (size - 1 < velto::memory::kSmallMaxSize) [[likely]]
                {
                    if (void* block = static_cast<DefaultAllocator*>(allocator)->TryAllocateSmallLocal(size))
                        [[likely]]
                        return block;
                }
                return AllocateDefault(static_cast<DefaultAllocator*>(allocator), size, label, options, file, line);
            }
            return AllocateThrough(allocator, size, label, options, file, line);
        }
    }
    return AllocateSlow(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::AllocateTemp(size_t size, MemoryLabel label, int options, const char* file,
                                                         int line)
{
    // A thread without a stack, or a stack without enough room, ends in AllocateSlow, where the
    // general path may serve the request from the default label.
    if (TempAllocator* temp = Manager().m_TempAllocator.load(std::memory_order_relaxed))
    {
        if (StackAllocator* stack = temp->GetCurrentStack())
        {
            // The inline form failed already: past its end, or size 0.
            if (void* block = stack->AllocateInStackRaisingPeak(size != 0 ? size : 1)) [[likely]]
                return block;
        }
    }
    return AllocateSlow(size, 16, label, options, file, line);
}

// Manager() builds the manager when there is none, so the first allocation of the process comes
// through here.
[[gnu::noinline]] void* MemoryManagerLocal::AllocateSlow(size_t size, int alignment, MemoryLabel label, int options,
                                                         const char* file, int line)
{
    return Manager().AllocateGeneral(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::AllocateDefault(DefaultAllocator* allocator, size_t size, MemoryLabel label,
                                                            int options, const char* file, int line)
{
    // size - 1 is unsigned, so size 0 wraps to the largest value, fails both range tests and
    // reaches AllocateDefaultSystem, which turns it into 1.
    if (size - 1 < velto::memory::kSmallMaxSize) [[likely]]
    {
        // The class-qualified name calls this version directly, without virtual dispatch. A null
        // result moves on to the system step below.
        if (void* block = allocator->DefaultAllocator::AllocateSmall(size)) [[likely]]
            return block;
    }
    else if (size - 1 < velto::memory::kBlockCacheMaxSize) [[likely]]
    {
        if (void* block = allocator->DefaultAllocator::AllocateFromCache(size)) [[likely]]
            return block;
    }
    return AllocateDefaultSystem(allocator, size, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::AllocateDefaultSystem(DefaultAllocator* allocator, size_t size,
                                                                  MemoryLabel label, int options, const char* file,
                                                                  int line)
{
    // A request for no bytes still gets a block of its own, so null can keep its meaning of
    // failure.
    if (void* block = allocator->DefaultAllocator::AllocateBlock(size != 0 ? size : 1, 16)) [[likely]]
        return block;
    // The general path makes one more attempt and, if that fails too, writes the report.
    return AllocateSlow(size, 16, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::AllocateThrough(BaseAllocator* allocator, size_t size, MemoryLabel label,
                                                            int options, const char* file, int line)
{
    // While not active the label points at the fallback allocator, which is
    // where the request belongs; the general path handles a failure.
    if (void* block = allocator->Allocate(size != 0 ? size : 1, 16)) [[likely]]
        return block;
    return AllocateSlow(size, 16, label, options, file, line);
}

void* MemoryManagerLocal::Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file,
                                   int line)
{
    return AllocateGeneral(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::AllocateGeneral(size_t size, int alignment, MemoryLabel label, int options,
                                                            const char* file, int line)
{
    if (size == 0)
        size = 1;
    const int align = AdjustAlignment(alignment);
    // While inactive, the fallback allocator takes the request whatever its label, and a failure
    // returns null without a report.
    if (!m_IsActive.load(std::memory_order_acquire))
        return align != 0 ? AllocateInactive(size, align, label) : nullptr;
    if (label == kMemLabelTempAlloc)
    {
        if (TempAllocator* temp = m_TempAllocator.load(std::memory_order_relaxed))
        {
            if (void* block = temp->TempAllocator::Allocate(size, align))
                return block;
        }
        // No stack on this thread, or stack and overflow are both spent.
        label = kMemLabelDefault;
    }
    // An alignment that cannot be honoured counts as a failed allocation: it is reported too,
    // unless the options ask for a plain null.
    void* block = align != 0 ? AllocatorOf(label)->Allocate(size, align) : nullptr;
    if (block != nullptr)
        return block;
    if ((options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, align, label, line, file);
    return nullptr;
}

void* MemoryManagerLocal::AllocateInactive(size_t size, int alignment, MemoryLabel label)
{
    void* block = m_FallbackAllocator->Allocate(size, alignment);
    if (block != nullptr && IsStrictLabel(label))
        m_StrictFallbackCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

[[gnu::always_inline]] inline void MemoryManagerLocal::EntryDeallocate(void* block, MemoryLabel label)
{
    // Whatever the quick attempts below do not take, a null block or a missing manager included,
    // falls through to DeallocateSlow.
    MemoryManagerLocal* found = gMemoryManager.load(std::memory_order_acquire);
    if (block != nullptr && found != nullptr) [[likely]]
    {
        MemoryManagerLocal& manager = *found;
        if (label == kMemLabelTempAlloc)
        {
            if (TempAllocator* temp = manager.m_TempAllocator.load(std::memory_order_relaxed))
            {
                if (StackAllocator* stack = temp->GetCurrentStack())
                {
                    // The label does not prove that the block lies on this stack: it may have been
                    // served by the default label. A refusal therefore leads on to the general
                    // path.
                    if (stack->TryFreeTop(block)) [[likely]]
                        return;
                }
            }
        }
        else if (static_cast<uint32_t>(label) < static_cast<uint32_t>(kBuiltinMemoryLabelCount)) [[likely]]
        {
            BaseAllocator* allocator = manager.m_Labels[label].allocator.load(std::memory_order_relaxed);
            // Strict or not, the default allocator's own blocks go straight back.
            if (allocator == manager.m_DefaultAllocator.load(std::memory_order_relaxed)) [[likely]]
            {
                // As the allocation: the thread's own small blocks with no
                // call, every other block one tail call away.
                if (static_cast<DefaultAllocator*>(allocator)->TryFreeSmallLocal(block)) [[likely]]
                    return;
                return DeallocateDefaultOther(static_cast<DefaultAllocator*>(allocator), block, label);
            }
        }
    }
    return DeallocateSlow(block, label);
}

// A default-label block moved or resized by the default allocator, as the
// general path would do it; all else, a failure included (the block is then
// as it was), goes the general way, which also reports it.
[[gnu::always_inline]] inline void* MemoryManagerLocal::EntryReallocate(void* block, size_t size, int alignment,
                                                                        MemoryLabel label, int options,
                                                                        const char* file, int line)
{
    MemoryManagerLocal* found = gMemoryManager.load(std::memory_order_acquire);
    // The excluded cases follow other rules in Reallocate: a null block is an allocation, size 0
    // is a free, and the temporary label is strict.
    if (found != nullptr && block != nullptr && size != 0 && alignment <= 16 && label != kMemLabelTempAlloc &&
        static_cast<uint32_t>(label) < static_cast<uint32_t>(kBuiltinMemoryLabelCount)) [[likely]]
    {
        MemoryManagerLocal& manager = *found;
        BaseAllocator* allocator = manager.m_Labels[label].allocator.load(std::memory_order_relaxed);
        if (allocator == manager.m_DefaultAllocator.load(std::memory_order_relaxed)) [[likely]]
        {
            // The return value tells whether the block belongs to the default allocator, fresh
            // whether the resize worked. Owned but null is a failed resize and goes the slow way.
            void* fresh = nullptr;
            if (static_cast<DefaultAllocator*>(allocator)->DefaultAllocator::ReallocateIfOwned(block, size, 16,
                                                                                               &fresh) &&
                fresh != nullptr) [[likely]]
                return fresh;
        }
    }
    return ReallocateSlow(block, size, alignment, label, options, file, line);
}

[[gnu::noinline]] void* MemoryManagerLocal::ReallocateSlow(void* block, size_t size, int alignment, MemoryLabel label,
                                                           int options, const char* file, int line)
{
    return Manager().Reallocate(block, size, alignment, label, options, file, line);
}

// Out-of-line form of the inlined entry for the observed wrappers, which still have to notify
// after the call and so cannot end in a tail call.
void* MemoryManagerLocal::EntryAllocateCall(size_t size, int alignment, MemoryLabel label, int options,
                                            const char* file, int line)
{
    return EntryAllocate(size, alignment, label, options, file, line);
}

void MemoryManagerLocal::EntryDeallocateCall(void* block, MemoryLabel label)
{
    EntryDeallocate(block, label);
}

// A default-label block that is not a small one of the calling thread's:
// a small block from another thread's pages, a cached size, or the rest.
[[gnu::noinline]] void MemoryManagerLocal::DeallocateDefaultOther(DefaultAllocator* allocator, void* block,
                                                                  MemoryLabel label)
{
    // Returns true when it has taken the block; otherwise the block is not a small one of this
    // allocator.
    if (allocator->DefaultAllocator::FreeSmall(block))
        return;
    // Three outcomes: the KeptInCache marker means the block is dealt with, another non-null value
    // is the start of a system block that still has to be freed here, and null means it was not
    // recognised at this level.
    void* start = allocator->DefaultAllocator::ReleaseBlockCached(block);
    if (start == DefaultAllocator::KeptInCache()) [[likely]]
        return;
    if (start != nullptr)
        return LowLevelAllocator::Free(start);
    return DeallocateDefault(allocator, block, label);
}

// A block outside the thread's cached leaf (random frees over a large live
// set): the map's full look-up, without the general path's second attempt.
[[gnu::noinline]] void MemoryManagerLocal::DeallocateDefault(DefaultAllocator* allocator, void* block,
                                                             MemoryLabel label)
{
    // The header is read once the marker is found; both are likely misses
    // here, so start the header's early (prefetches never fault).
    __builtin_prefetch(static_cast<const char*>(block) - 8);
    // Null now means that the default allocator does not own the block, so the general path looks
    // for another owner.
    void* start = allocator->DefaultAllocator::ReleaseBlock(block);
    if (start == DefaultAllocator::KeptInCache())
        return;
    if (start != nullptr)
        return LowLevelAllocator::Free(start);
    return DeallocateSlow(block, label);
}

[[gnu::noinline]] void MemoryManagerLocal::DeallocateSlow(void* block, MemoryLabel label)
{
    Manager().DeallocateGeneral(block, label);
}

void MemoryManagerLocal::Deallocate(void* block, MemoryLabel label)
{
    DeallocateGeneral(block, label);
}

[[gnu::noinline]] void MemoryManagerLocal::DeallocateGeneral(void* block, MemoryLabel label)
{
    if (block == nullptr)
        return;
    // Start-up not done or teardown begun: the label table does not lead to the block's owner
    // then.
    if (!m_IsActive.load(std::memory_order_acquire)) [[unlikely]]
    {
        DeallocateInactive(block, label);
        return;
    }
    BaseAllocator* allocator;
    if (label == kMemLabelTempAlloc)
    {
        TempAllocator* temp = m_TempAllocator.load(std::memory_order_relaxed);
        if (temp != nullptr && temp->TempAllocator::TryDeallocate(block)) [[likely]]
            return;
        // When no stack could serve it, AllocateGeneral gave a temporary request a default-label
        // block. Such a block still comes back under the temporary label, so the default allocator
        // is asked next.
        allocator = AllocatorOf(kMemLabelDefault);
    }
    else
    {
        allocator = AllocatorOf(label);
        if (IsStrictLabel(label)) [[unlikely]]
        {
            // Deallocate refuses blocks that are not its own, for instance one
            // a failed strict reallocation handed out from label 0.
            if (allocator->Deallocate(block))
                return;
            // This allocator has just refused the block, so it is not asked again below and the
            // search goes on with FindOwner.
            allocator = nullptr;
        }
    }
    if (allocator != nullptr && allocator->TryDeallocate(block)) [[likely]]
        return;
    // The block came from elsewhere than its label says, for instance from the fallback allocator
    // before start-up. Its owner is found by asking each candidate.
    if (BaseAllocator* owner = FindOwner(block))
    {
        owner->Deallocate(block);
        return;
    }
    DeallocateUnowned(block, label);
}

void MemoryManagerLocal::DeallocateInactive(void* block, MemoryLabel label)
{
    if (IsStrictLabel(label))
        m_StrictFallbackCount.fetch_sub(1, std::memory_order_relaxed);
    // Before start-up and after Teardown no allocator is registered, so FindOwner is left with the
    // fallback allocator and the custom label slots.
    if (BaseAllocator* owner = FindOwner(block))
    {
        owner->Deallocate(block);
        return;
    }
    // Global new/delete blocks outlive their allocator object; anything else
    // unknown is left alone.
    if (IphoneNewLabelAllocator::OwnsBlock(block))
        IphoneNewLabelAllocator::FreeBlock(block);
}

void MemoryManagerLocal::DeallocateUnowned(void* block, MemoryLabel label)
{
    // Handing a stranger's pointer to the system heap would corrupt it. Keep
    // the block and say so, once.
    bool expected = false;
    // The flag is shared by all threads, and the exchange lets just the first unowned free of the
    // process through.
    if (!gUnownedFreeReported.compare_exchange_strong(expected, true, std::memory_order_relaxed))
        return;
    ReportGuard guard;
    // If this thread is already inside a report, it stays silent.
    if (!guard.entered)
        return;
    // The text is formatted on the stack and needs no allocation; snprintf cuts it at 255
    // characters.
    char message[256];
    std::snprintf(message, sizeof(message),
                  "Freeing memory that no allocator owns (block %p, MemoryLabel: %s). The block is left alone; "
                  "further such frees are not reported.",
                  block, GetMemoryLabelName(label));
    ErrorString(static_cast<const char*>(message));
}

void* MemoryManagerLocal::Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options,
                                     const char* file, int line)
{
    if (block == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    // Runs a second time when a strict label could not resize the block. The label is then the
    // default one, which start-up leaves non-strict, so the second pass returns.
    for (;;)
    {
        // Unlike Allocate, which turns size 0 into 1, a resize to 0 frees the block and returns
        // null.
        if (size == 0)
        {
            Deallocate(block, label);
            return nullptr;
        }
        const int align = AdjustAlignment(alignment);
        // The old block is untouched and still belongs to the caller.
        if (align == 0)
            return nullptr;
        if (!m_IsActive.load(std::memory_order_acquire))
            return ReallocateInactive(block, size, align);

        if (IsStrictLabel(label))
        {
            BaseAllocator* allocator =
                label == kMemLabelTempAlloc ? m_TempAllocator.load(std::memory_order_relaxed) : AllocatorOf(label);
            // If the strict allocator does not hold the block or cannot resize it, the next pass
            // moves the data under the default label: FindOwner locates the old owner, and the old
            // block is returned there after the copy.
            if (allocator != nullptr && allocator->Contains(block))
            {
                if (void* fresh = allocator->Reallocate(block, size, align))
                    return fresh;
            }
            label = kMemLabelDefault;
            continue;
        }

        BaseAllocator* allocator = AllocatorOf(label);
        void* fresh = nullptr;
        bool owned;
        // The default allocator checks ownership and resizes in one call; others are asked with
        // Contains first. owned is kept apart from fresh so that a failed resize is not taken for
        // a foreign block, which would start the owner search.
        if (allocator == m_DefaultAllocator.load(std::memory_order_relaxed)) [[likely]]
            owned = static_cast<DefaultAllocator*>(allocator)->DefaultAllocator::ReallocateIfOwned(block, size, align,
                                                                                                  &fresh);
        else if ((owned = allocator->Contains(block)))
            fresh = allocator->Reallocate(block, size, align);
        if (owned)
        {
            if (fresh == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
                ReportOutOfMemory(size, align, label, line, file);
            return fresh;
        }
        BaseAllocator* owner = FindOwner(block);
        if (owner == nullptr)
        {
            // Without an owner the old size is unknown and nothing can be copied. The block goes
            // through the unowned-free report, stays allocated, and the caller gets null.
            DeallocateUnowned(block, label);
            return nullptr;
        }
        fresh = Allocate(size, align, label, options, file, line);
        if (fresh == nullptr)
            return nullptr;
        // Copies the smaller of the two sizes: with an old size of 100, a resize to 300 copies 100
        // bytes and one to 40 copies 40. The old block is freed last, so a failed allocation above
        // leaves it intact.
        std::memcpy(fresh, block, std::min(owner->GetPtrSize(block), size));
        owner->Deallocate(block);
        return fresh;
    }
}

void* MemoryManagerLocal::ReallocateInactive(void* block, size_t size, int alignment)
{
    // The fallback allocator resizes its own blocks. Blocks of other owners are moved into it, as
    // it is the one in charge while the manager is inactive.
    if (m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator->Reallocate(block, size, alignment);
    size_t oldSize;
    BaseAllocator* owner = FindOwner(block);
    // owner stays null for a global new/delete block, and that null selects the matching free at
    // the end.
    if (owner != nullptr)
        oldSize = owner->GetPtrSize(block);
    else if (IphoneNewLabelAllocator::OwnsBlock(block))
        oldSize = IphoneNewLabelAllocator::BlockSize(block);
    else
    {
        DeallocateUnowned(block, kMemLabelDefault);
        return nullptr;
    }
    // On failure the old block is left as it was, since it is freed after the copy.
    void* fresh = m_FallbackAllocator->Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min(oldSize, size));
    if (owner != nullptr)
        owner->Deallocate(block);
    else
        IphoneNewLabelAllocator::FreeBlock(block);
    return fresh;
}

// Asks the registered allocators first, then the fallback, the custom label slots and the
// temporary allocator. It is a linear search, used when the label did not lead to the owner. Null
// means that none of them claims the block.
BaseAllocator* MemoryManagerLocal::FindOwner(const void* block)
{
    const int count = m_NumAllocators.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i].load(std::memory_order_acquire);
        if (allocator->IsAssigned() && allocator->Contains(block))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator;
    {
        // The lock covers the walk over the slots; those at or below the limit are free-list
        // indices and are skipped.
        MutexAutoLock lock(m_CustomLabelMutex);
        for (uintptr_t slot : m_CustomLabels)
        {
            if (slot > kCustomLabelFreeLimit && reinterpret_cast<BaseAllocator*>(slot)->Contains(block))
                return reinterpret_cast<BaseAllocator*>(slot);
        }
    }
    TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire);
    if (temp != nullptr && temp->Contains(block))
        return temp;
    return nullptr;
}

void MemoryManagerLocal::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = IsMainThread();
    // The main thread builds the allocators. Another thread that arrives earlier finds no
    // temporary allocator below and returns without a stack.
    if (mainThread && !IsInitialized())
        InitializeAllocators();
    TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire);
    // Nothing to attach to before start-up, and a thread keeps its stack.
    if (temp == nullptr || temp->IsAssigned())
        return;
    // Size 0 selects a default: 1 MiB for the main thread and 64 KiB for any other.
    const size_t size = stackSize != 0 ? stackSize : (mainThread ? kMainThreadStackSize : kWorkerThreadStackSize);
    void* memory = Allocate(sizeof(StackAllocator), alignof(StackAllocator), kMemLabelManager, 0, "", __LINE__);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(size, "ALLOC_TEMP_THREAD");
    // The stack got no memory of its own. The half-made object is undone, and the thread goes on
    // without a stack, its temporary requests falling back to the default label.
    if (stack->GetBlock() == nullptr)
    {
        stack->~StackAllocator();
        Deallocate(memory, kMemLabelManager);
        return;
    }
    temp->ThreadInitialize(stack);
}

void MemoryManagerLocal::ThreadCleanup()
{
    // On the main thread this is the teardown for the whole process, not just for one thread: the
    // registered allocators and the temporary one are destroyed.
    if (IsMainThread())
    {
        Teardown();
        return;
    }
    const int count = m_NumAllocators.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        m_Allocators[i].load(std::memory_order_acquire)->ThreadCleanup();
    if (TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire))
        temp->ThreadCleanup();
}

void MemoryManagerLocal::FrameMaintenance(bool cleanup)
{
    // Handled apart from the loop because the temporary allocator is not in the registered list.
    if (TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire))
        temp->FrameMaintenance(cleanup);
    const int count = m_NumAllocators.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        m_Allocators[i].load(std::memory_order_acquire)->FrameMaintenance(cleanup);
}

void MemoryManagerLocal::ThreadTempMaintenance()
{
    // Tends the temporary allocator alone and passes false for cleanup; the registered allocators
    // are left to FrameMaintenance.
    if (TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire))
        temp->FrameMaintenance(false);
}

void MemoryManagerLocal::ResizeThreadTempStack(size_t size)
{
    TempAllocator* temp = m_TempAllocator.load(std::memory_order_acquire);
    // Concerns the calling thread's own stack; without one there is nothing to resize.
    StackAllocator* stack = temp != nullptr ? temp->GetCurrentStack() : nullptr;
    if (stack == nullptr)
        return;
    // Moving a stack that still holds blocks would leave their owners dangling.
    VELTO_FAIL_IF(!stack->IsEmpty(),
                  "ResizeThreadTempStack: the temporary stack still holds allocations; it keeps its size");
    stack->Resize(size);
}

// Returns the length of the uncut text without its terminator, even when the buffer was too small.
// A result equal to or above capacity therefore means that the text was cut, and the caller can
// build it again in a larger buffer.
size_t MemoryManagerLocal::BuildOutOfMemoryReport(char* buffer, size_t capacity, size_t size, int alignment,
                                                  MemoryLabel label, int line, const char* file) const
{
    ReportWriter writer(buffer, capacity);
    writer.Line("Could not allocate memory: System out of memory!\n");
    writer.Line("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, alignment,
                GetMemoryLabelName(label));
    writer.Line("Allocation happend at: Line:%d in %s\n", line, file != nullptr ? file : "");
    writer.Line("Memory overview\n\n");
    const int count = GetAllocatorCount();
    // Covers the registered allocators, so the temporary and fallback allocators do not appear in
    // the list.
    for (int i = 0; i < count; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i].load(std::memory_order_acquire);
        writer.Line("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                    allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                    allocator->GetReservedMemorySize());
    }
    return writer.Length();
}

void MemoryManagerLocal::ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file)
{
    ReportGuard guard;
    // The allocations made for the report can fail as well; a nested call on the same thread
    // returns here instead of recursing.
    if (!guard.entered)
        return;
    size_t capacity = kReportReserve;
    // Asks for null on failure, so that running out of memory here leads to the emergency buffer
    // and not to another report.
    char* text = static_cast<char*>(
        Allocate(capacity, 16, kMemLabelTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    const bool emergency = text == nullptr;
    if (emergency)
    {
        pthread_mutex_lock(&gEmergencyReportMutex);
        text = gEmergencyReport;
    }
    const size_t length = BuildOutOfMemoryReport(text, capacity, size, alignment, label, line, file);
    // The length leaves out the terminator, so a length equal to the capacity is already too long.
    // A text of 31,000 characters does not fit the first 30,720 bytes and is built again in
    // 31,001. If the larger buffer cannot be had, the cut text is logged; the static emergency
    // buffer is not resized.
    if (length >= capacity && !emergency)
    {
        if (char* grown = static_cast<char*>(Reallocate(text, length + 1, 16, kMemLabelTempAlloc,
                                                        kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)))
        {
            text = grown;
            capacity = length + 1;
            BuildOutOfMemoryReport(text, capacity, size, alignment, label, line, file);
        }
    }
    // Passed through "%s", so that a percent sign in a file name is not read as a conversion.
    ConsoleProblemPrintf("%s", text);
    WriteLogEntry(text, 0, "", 0, kLogModeOutOfMemory, 0, 0, 0);
    // Released after both outputs, which read text until then.
    if (emergency)
        pthread_mutex_unlock(&gEmergencyReportMutex);
    else
        Deallocate(text, kMemLabelTempAlloc);
}

MemoryManager& GetMemoryManager()
{
    return Manager();
}

namespace velto::memory
{
// Starts closed: there is no observer, and no temporary generation until InitializeAllocators
// routes one.
constinit EntryGate gEntryGate{{nullptr}, {kNoTempGeneration}, {kNoTempGeneration}};

namespace
{
constinit pthread_mutex_t gTempGateMutex = PTHREAD_MUTEX_INITIALIZER;
// The routed temporary allocator, whose stacks the gate closes; under the
// gate's lock, so that it is not closed through once torn down.
constinit TempAllocator* gGateTempAllocator = nullptr;
} // namespace

void UpdateTempGate()
{
    // Two writers (the manager's start and end, the observer's setter) must
    // not leave the gate open behind an observer.
    pthread_mutex_lock(&gTempGateMutex);
    // An installed observer overrides the routed generation, which keeps temporary blocks off the
    // inline path and sends them through the entry points that notify it. Once the observer is
    // gone, the routed value applies again.
    const uint32_t generation = gEntryGate.observer.load(std::memory_order_acquire) != nullptr
                                    ? kNoTempGeneration
                                    : gEntryGate.routedGeneration.load(std::memory_order_acquire);
    // Stored before the stacks close, which each owner's reopening relies on.
    gEntryGate.tempGeneration.store(generation, std::memory_order_seq_cst);
    // Null before start-up and after Teardown, when there are no stacks to close.
    if (gGateTempAllocator != nullptr)
        gGateTempAllocator->CloseInlinePaths();
    pthread_mutex_unlock(&gTempGateMutex);
}

void SetGateTempAllocator(TempAllocator* temp)
{
    // Once this returns, no UpdateTempGate is still closing stacks through the previous allocator.
    // Teardown depends on that before it destroys the object.
    pthread_mutex_lock(&gTempGateMutex);
    gGateTempAllocator = temp;
    pthread_mutex_unlock(&gTempGateMutex);
}
} // namespace velto::memory

namespace
{
// Read with one relaxed load per call: no observer costs a load and a branch.
inline const AllocationObserver* Observer()
{
    return velto::memory::gEntryGate.observer.load(std::memory_order_relaxed);
}
} // namespace

void SetAllocationObserver(const AllocationObserver* observer)
{
    // Stored first, because UpdateTempGate reads it to choose the generation. The pointer is kept,
    // not a copy of the struct, so the observer must stay valid while installed, and calls in
    // progress on other threads may still use it after it is replaced.
    velto::memory::gEntryGate.observer.store(observer, std::memory_order_release);
    velto::memory::UpdateTempGate();
}

// The observed forms are out of line: with no observer the entry points end
// in tail calls into the fast paths and save no registers of their own.
namespace
{
// The observer pointer was loaded once by the caller, so a change during the call cannot split the
// check from the use. The callback runs after the allocation and receives the resulting block,
// which may be null.
[[gnu::noinline]] void* ObservedAllocateWithLabel(const AllocationObserver* o, size_t size, MemoryLabel label,
                                                  int32_t ignored, int32_t alignment, const char* file, int line)
{
    void* block = MemoryManagerLocal::EntryAllocateCall(size, alignment, label, kAllocateOptionNone, file, line);
    if (o->allocateWithLabel != nullptr)
        o->allocateWithLabel(block, size, label, ignored, alignment, file, line);
    return block;
}

[[gnu::noinline]] void* ObservedAllocateWithLabelOptions(const AllocationObserver* o, size_t size, int32_t alignment,
                                                         MemoryLabel label, int32_t options, const char* file, int line)
{
    void* block = MemoryManagerLocal::EntryAllocateCall(size, alignment, label, options, file, line);
    if (o->allocateWithLabelOptions != nullptr)
        o->allocateWithLabelOptions(block, size, alignment, label, options, file, line);
    return block;
}

// Notifies before freeing, while the block still belongs to the caller and cannot yet have been
// handed out again.
[[gnu::noinline]] void ObservedFreeWithLabel(const AllocationObserver* o, void* block, MemoryLabel label)
{
    if (o->freeWithLabel != nullptr)
        o->freeWithLabel(block, label);
    MemoryManagerLocal::EntryDeallocateCall(block, label);
}

[[gnu::noinline]] void ObservedFreeWithLabelNoThrow(const AllocationObserver* o, void* block,
                                                    MemoryLabel label) noexcept
{
    if (o->freeWithLabelNoThrow != nullptr)
        o->freeWithLabelNoThrow(block, label);
    MemoryManagerLocal::EntryDeallocateCall(block, label);
}
[[gnu::noinline]] void* ObservedReallocateWithLabel(const AllocationObserver* o, void* block, size_t size,
                                                    int32_t alignment, MemoryLabel label, int32_t options,
                                                    const char* file, int line)
{
    // Skips the inline attempt and uses the general resize.
    void* moved = Manager().Reallocate(block, size, alignment, label, options, file, line);
    // Both pointers are passed. After a successful move the old one has been freed, so it serves
    // to identify the block and must not be read.
    if (o->reallocateWithLabel != nullptr)
        o->reallocateWithLabel(moved, block, size, alignment, label, options, file, line);
    return moved;
}
} // namespace

void* velto::memory::AllocateWithLabelCall(size_t size, MemoryLabel label, int32_t ignored, int32_t alignment,
                                           const char* file, int line)
{
    if (const AllocationObserver* o = Observer(); o != nullptr) [[unlikely]]
        return ObservedAllocateWithLabel(o, size, label, ignored, alignment, file, line);
    return MemoryManagerLocal::EntryAllocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* AllocateWithLabelOptions(size_t size, int32_t alignment, MemoryLabel label, int32_t options, const char* file,
                               int line)
{
    // With no observer the allocation below stays a tail call; the notifying work sits in a
    // separate function.
    if (const AllocationObserver* o = Observer(); o != nullptr) [[unlikely]]
        return ObservedAllocateWithLabelOptions(o, size, alignment, label, options, file, line);
    return MemoryManagerLocal::EntryAllocate(size, alignment, label, options, file, line);
}

void* ReallocateWithLabel(void* block, size_t size, int32_t alignment, MemoryLabel label, int32_t options,
                          const char* file, int line)
{
    if (const AllocationObserver* o = Observer(); o != nullptr) [[unlikely]]
        return ObservedReallocateWithLabel(o, block, size, alignment, label, options, file, line);
    return MemoryManagerLocal::EntryReallocate(block, size, alignment, label, options, file, line);
}

void velto::memory::FreeWithLabelCall(void* block, MemoryLabel label)
{
    if (const AllocationObserver* o = Observer(); o != nullptr) [[unlikely]]
        return ObservedFreeWithLabel(o, block, label);
    MemoryManagerLocal::EntryDeallocate(block, label);
}

void velto::memory::FreeWithLabelNoThrowCall(void* block, MemoryLabel label) noexcept
{
    if (const AllocationObserver* o = Observer(); o != nullptr) [[unlikely]]
        return ObservedFreeWithLabelNoThrow(o, block, label);
    MemoryManagerLocal::EntryDeallocate(block, label);
}

void velto::memory::FreeTempCall(void* block)
{
    // First tries the thread's own stack, if no observer is in the way. A refusal leads to the
    // labelled free, which covers observed calls, threads without a stack and blocks that came
    // from the default label.
    if (StackAllocator* stack = CurrentTempStackUnobserved(); stack != nullptr && stack->FreeInStack(block))
        return;
    FreeWithLabelCall(block, kMemLabelTempAlloc);
}

void velto::memory::FreeTempNoThrowCall(void* block) noexcept
{
    if (StackAllocator* stack = CurrentTempStackUnobserved(); stack != nullptr && stack->FreeInStack(block))
        return;
    // Same order as FreeTempCall, but an observer is told through freeWithLabelNoThrow instead of
    // freeWithLabel.
    FreeWithLabelNoThrowCall(block, kMemLabelTempAlloc);
}
