#pragma once
// Labelled allocation: the calls every engine subsystem allocates through.
#include "core/memory/MemoryLabels.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TempStackState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class BaseAllocator;
class StackAllocator;
template <class Stack> class TLSAllocator;

enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

inline void* AllocateWithLabel(size_t size, MemoryLabel label, int32_t ignored, int32_t alignment, const char* file,
                               int line);
void* AllocateWithLabelOptions(size_t size, int32_t alignment, MemoryLabel label, int32_t options, const char* file,
                               int line);
void* ReallocateWithLabel(void* block, size_t size, int32_t alignment, MemoryLabel label, int32_t options,
                          const char* file, int line);
[[gnu::always_inline]] inline void FreeWithLabel(void* block, MemoryLabel label);
[[gnu::always_inline]] inline void FreeWithLabelNoThrow(void* block, MemoryLabel label) noexcept;

// Watches the labelled entry points above, for tests and benchmarks that
// check what their callers ask for. Each member takes its entry point's own
// parameters (after the answer, when there is one), so a change to an entry
// point's signature does not compile until its observer follows. Allocations
// are reported after they are made, frees before the block goes.
template <class Entry> struct EntryObserverOf;
template <class Result, class... Params> struct EntryObserverOf<Result(Params...)>
{
    using Type = void (*)(Result, Params...);
};
template <class... Params> struct EntryObserverOf<void(Params...)>
{
    using Type = void (*)(Params...);
};
template <class... Params> struct EntryObserverOf<void(Params...) noexcept>
{
    using Type = void (*)(Params...);
};

struct AllocationObserver
{
    EntryObserverOf<decltype(AllocateWithLabel)>::Type allocateWithLabel = nullptr;
    EntryObserverOf<decltype(AllocateWithLabelOptions)>::Type allocateWithLabelOptions = nullptr;
    EntryObserverOf<decltype(ReallocateWithLabel)>::Type reallocateWithLabel = nullptr;
    EntryObserverOf<decltype(FreeWithLabel)>::Type freeWithLabel = nullptr;
    EntryObserverOf<decltype(FreeWithLabelNoThrow)>::Type freeWithLabelNoThrow = nullptr;
};
// Null removes it. The entry points read the pointer without ordering, so the
// observer must be filled before it is installed, stay unchanged while it is,
// and outlive it (a constant-initialised static); its members may be called
// from any thread, and briefly after it is removed.
void SetAllocationObserver(const AllocationObserver* observer);

namespace velto::memory
{
// What the entry points read, on one line: the installed observer (null
// while none is); the generation of the temporary allocator while the
// manager routes label 97 to it and no observer watches (kNoTempGeneration
// otherwise, which no thread's stack carries), which the temporary label's
// calls test and which each stack's inline paths follow; and that generation
// whether watched or not.
struct alignas(64) EntryGate
{
    std::atomic<const AllocationObserver*> observer;
    std::atomic<uint32_t> tempGeneration;
    std::atomic<uint32_t> routedGeneration;
};
constexpr uint32_t kNoTempGeneration = 0xFFFFFFFFu;
extern constinit EntryGate gEntryGate;

// The entry points' out-of-line forms: everything but the temporary label's
// top-of-stack requests.
void* AllocateWithLabelCall(size_t size, MemoryLabel label, int32_t ignored, int32_t alignment, const char* file,
                            int line);
void FreeWithLabelCall(void* block, MemoryLabel label);
void FreeWithLabelNoThrowCall(void* block, MemoryLabel label) noexcept;

// Sets the gate's generation from the routed one and the observer, and
// closes the inline paths of every registered stack (their owners reopen
// them on their next calls while the gate is open).
void UpdateTempGate();

// The calling thread's temporary stack for the inline paths, never null (a
// thread without one holds a closed stand-in): its own fields say whether
// they may serve it (StackAllocator::OpenInlinePaths).
inline StackAllocator* InlineTempStack()
{
    const TLSAllocatorThreadState state = gTLSAllocatorThreadState;
    return static_cast<StackAllocator*>(state.stack);
}

// The calling thread's temporary stack while the manager uses it and no
// observer watches, else null: the test of the calls. A thread's state
// carries a live generation only together with its stack.
inline StackAllocator* CurrentTempStackUnobserved()
{
    const TLSAllocatorThreadState state = gTLSAllocatorThreadState;
    if (state.generation != gEntryGate.tempGeneration.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    if (state.stack == nullptr)
        __builtin_unreachable();
    return static_cast<StackAllocator*>(state.stack);
}

// Temporary blocks are taken and released in scopes, often many per frame:
// the bump and the pop of the top are inline; all else is a call.
[[gnu::always_inline]] inline bool FreeTempTop(void* block, MemoryLabel label)
{
    // A null block is never the top; the call handles it.
    if (label != kMemLabelTempAlloc)
        return false;
    StackAllocator* stack = InlineTempStack();
    if (stack->TryFreeTop(block)) [[likely]]
        return true;
    // The rest of the stack's frees (a growing array frees its old block
    // below the new one) while no observer watches.
    return stack->AreInlinePathsOpen() && stack->FreeInStack(block);
}

// Where the label is the temporary one at compile time, the free right below
// the top (a pair freed in swapped order) is inline too, and everything else
// is one call: the rest of the entry point named.
void FreeTempCall(void* block);
void FreeTempNoThrowCall(void* block) noexcept;
[[gnu::always_inline]] inline bool FreeTempInline(void* block)
{
    StackAllocator* stack = InlineTempStack();
    return stack->TryFreeTopOrBelow(block);
}
} // namespace velto::memory

inline void* AllocateWithLabel(size_t size, MemoryLabel label, int32_t ignored, int32_t alignment, const char* file,
                               int line)
{
    if (label == kMemLabelTempAlloc && alignment <= 16)
    {
        // Size 0 takes the call, which makes it 1 byte.
        if (void* block = velto::memory::InlineTempStack()->TryAllocateInStack(size)) [[likely]]
            return block;
    }
    return velto::memory::AllocateWithLabelCall(size, label, ignored, alignment, file, line);
}

// A label known only at run time keeps the short form, so that code freeing
// any label stays small.
inline void FreeWithLabel(void* block, MemoryLabel label)
{
    if (__builtin_constant_p(label) && label == kMemLabelTempAlloc)
    {
        if (!velto::memory::FreeTempInline(block)) [[unlikely]]
            velto::memory::FreeTempCall(block);
        return;
    }
    if (velto::memory::FreeTempTop(block, label))
        return;
    velto::memory::FreeWithLabelCall(block, label);
}

inline void FreeWithLabelNoThrow(void* block, MemoryLabel label) noexcept
{
    if (__builtin_constant_p(label) && label == kMemLabelTempAlloc)
    {
        if (!velto::memory::FreeTempInline(block)) [[unlikely]]
            velto::memory::FreeTempNoThrowCall(block);
        return;
    }
    if (velto::memory::FreeTempTop(block, label))
        return;
    velto::memory::FreeWithLabelNoThrowCall(block, label);
}

// The process-wide router from labels to allocators. Built on the first
// allocation of the process in a static area (never on the heap), activated
// by the main thread's first ThreadInitialize, torn down by its ThreadCleanup.
// Until activation and after teardown every request goes to the fallback
// allocator. Its internals are in MemoryManagerInternal.h, for the memory
// module only.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    // Flag of a label whose blocks always come from its own allocator.
    static constexpr int32_t kLabelStrict = 2;

    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    virtual void* Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line) = 0;
    virtual void* Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                             int line) = 0;
    virtual void Deallocate(void* block, MemoryLabel label) = 0;

    // Gives the calling thread its temporary stack (0 = the default size); on
    // the main thread the first call also builds the allocators.
    virtual void ThreadInitialize(size_t stackSize = 0) = 0;
    // Releases the calling thread's temporary stack; on the main thread this
    // tears the manager down.
    virtual void ThreadCleanup() = 0;
    virtual void FrameMaintenance(bool cleanup) = 0;
    virtual void ThreadTempMaintenance() = 0;
    virtual void ResizeThreadTempStack(size_t size) = 0;

    // The allocator that owns a block, or null.
    virtual BaseAllocator* FindOwner(const void* block) = 0;
    virtual BaseAllocator* GetAllocatorForLabel(MemoryLabel label) const = 0;
    virtual bool IsStrictLabel(MemoryLabel label) const = 0;
    virtual int GetAllocatorCount() const = 0;
    virtual BaseAllocator* GetAllocator(int index) const = 0;
    virtual BaseAllocator* GetFallbackAllocator() const = 0;
    virtual TLSAllocator<StackAllocator>* GetTemporaryAllocator() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsActive() const = 0;
    // Blocks of strict labels taken from the fallback allocator and not freed.
    virtual int GetStrictFallbackCount() const = 0;

    // Writes the out-of-memory report into `buffer` (cut to `capacity`,
    // always terminated) and answers its full length.
    virtual size_t BuildOutOfMemoryReport(char* buffer, size_t capacity, size_t size, int alignment, MemoryLabel label,
                                          int line, const char* file) const = 0;
    // Prints the report on the console and writes it as one log entry.
    virtual void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file) = 0;

protected:
    MemoryManager() = default;
    // Never destroyed through this interface: it lives in a static area.
    ~MemoryManager() = default;
};

MemoryManager& GetMemoryManager();

#define VELTO_MALLOC(label, size) AllocateWithLabel((size), (label), 0, 16, "", __LINE__)
#define VELTO_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (label), 0, (align), "", __LINE__)
#define VELTO_MALLOC_NULL(label, size)                                                                                 \
    AllocateWithLabelOptions((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define VELTO_REALLOC(label, block, size) ReallocateWithLabel((block), (size), 16, (label), 0, "", __LINE__)
#define VELTO_FREE(label, block) FreeWithLabel((block), (label))

namespace velto
{
// Constructs a T in a block of the given label; pair with DeleteWithLabel.
template <typename T, typename... Args> T* NewWithLabel(MemoryLabel label, Args&&... args)
{
    constexpr int32_t align = alignof(T) < 16 ? 16 : static_cast<int32_t>(alignof(T));
    void* p = AllocateWithLabel(sizeof(T), label, 0, align, "", __LINE__);
    return new (p) T(std::forward<Args>(args)...);
}

template <typename T> void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabelNoThrow(const_cast<void*>(static_cast<const void*>(object)), label);
}
} // namespace velto
