#pragma once
// Processor-level helpers for the lock-free structures: the spin hint, full
// barriers and the 128-bit tagged pointer (pointer + generation) that the
// stack, the queue and the job groups compare-and-swap as one unit.
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Processor yield hint for spin loops.
inline void CpuYield()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

#if defined(VELTO_TSAN)
// The thread sanitizer does not model fences; a sequentially consistent
// read-modify-write orders the same way and is understood by it.
inline void AtomicFullBarrier()
{
    static int sBarrierWord;
    __atomic_fetch_add(&sBarrierWord, 0, __ATOMIC_SEQ_CST);
}
#else
inline void AtomicFullBarrier()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}
#endif

// After a lost compare-and-swap, wait a little before the next attempt: under
// contention this lets one thread through instead of all of them failing
// again. delay starts at 0.
inline void LockFreeBackOff(unsigned& delay)
{
    for (unsigned i = 0; i < delay; ++i)
        CpuYield();
    if (delay < 256)
        delay = delay ? delay * 2 : 1;
}

// Loads and stores of single words that other threads may touch at the same
// time. Node links of the lock-free structures go through these, since a
// stale reader may still look at a node that its new owner is rewriting.
template <typename T>
inline T* AtomicLoadPointer(T* const* where, int order = __ATOMIC_RELAXED)
{
    return __atomic_load_n(where, order);
}

template <typename T>
inline void AtomicStorePointer(T** where, T* value, int order = __ATOMIC_RELAXED)
{
    __atomic_store_n(where, value, order);
}

typedef unsigned __int128 TaggedWord;

// A pointer in the low 64 bits and a generation counter in the high 64 bits.
struct alignas(16) TaggedPointer
{
    void* pointer;
    uint64_t generation;
};
static_assert(sizeof(TaggedPointer) == 16, "the tagged pointer is one 128-bit word");

inline TaggedWord MakeTaggedWord(const void* pointer, uint64_t generation)
{
    return static_cast<TaggedWord>(reinterpret_cast<uintptr_t>(pointer)) | (static_cast<TaggedWord>(generation) << 64);
}

inline void* TaggedWordPointer(TaggedWord word)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

inline uint64_t TaggedWordGeneration(TaggedWord word)
{
    return static_cast<uint64_t>(word >> 64);
}

// One lock cmpxchg16b. On failure `expected` receives the observed word.
inline bool TaggedCompareAndSwap(TaggedPointer* target, TaggedWord& expected, TaggedWord desired)
{
#if defined(VELTO_TSAN)
    // The sanitizer instruments the __atomic form and keeps it one operation.
    return __atomic_compare_exchange_n(reinterpret_cast<TaggedWord*>(target), &expected, desired, false,
                                       __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
#else
    // With -mcx16 g++ inlines the __sync form; the __atomic one would go
    // through libatomic.
    const TaggedWord observed = __sync_val_compare_and_swap(reinterpret_cast<TaggedWord*>(target), expected, desired);
    const bool swapped = observed == expected;
    expected = observed;
    return swapped;
#endif
}

#if defined(VELTO_TSAN)
// The sanitizer tracks ordering per address: every read goes through the
// whole word so that it pairs with the compare-and-swap on the same address.
inline TaggedWord TaggedLoad(const TaggedPointer* target)
{
    return __atomic_load_n(reinterpret_cast<const TaggedWord*>(target), __ATOMIC_ACQUIRE);
}

inline void* TaggedLoadPointer(const TaggedPointer* target)
{
    return TaggedWordPointer(TaggedLoad(target));
}

inline uint64_t TaggedLoadGeneration(const TaggedPointer* target)
{
    return TaggedWordGeneration(TaggedLoad(target));
}
#else
inline void* TaggedLoadPointer(const TaggedPointer* target)
{
    return __atomic_load_n(&target->pointer, __ATOMIC_ACQUIRE);
}

inline uint64_t TaggedLoadGeneration(const TaggedPointer* target)
{
    return __atomic_load_n(&target->generation, __ATOMIC_ACQUIRE);
}

// Reads both halves. The pair may be torn when another thread swaps in
// between; every user validates it with a compare-and-swap.
inline TaggedWord TaggedLoad(const TaggedPointer* target)
{
    const uint64_t generation = TaggedLoadGeneration(target);
    return MakeTaggedWord(TaggedLoadPointer(target), generation);
}
#endif

// Atomically replaces the word, answering the previous one.
inline TaggedWord TaggedExchange(TaggedPointer* target, TaggedWord desired)
{
    TaggedWord expected = TaggedLoad(target);
    while (!TaggedCompareAndSwap(target, expected, desired))
    {
    }
    return expected;
}

inline void TaggedStore(TaggedPointer* target, const void* pointer, uint64_t generation)
{
    TaggedExchange(target, MakeTaggedWord(pointer, generation));
}

// Sets (null, generation).
inline void TaggedStoreNull(TaggedPointer* target, uint64_t generation)
{
    TaggedStore(target, nullptr, generation);
}

inline void TaggedClear(TaggedPointer* target)
{
    TaggedStore(target, nullptr, 0);
}

// (pointer, generation) -> (null, generation + 1); fails when the word changed.
inline bool TaggedTakePointer(TaggedPointer* target, const void* pointer, uint64_t generation)
{
    TaggedWord expected = MakeTaggedWord(pointer, generation);
    return TaggedCompareAndSwap(target, expected, MakeTaggedWord(nullptr, generation + 1));
}
