/*
 * Serves requests from TLSF pools kept in two circular lists, split by the small-request
 * threshold, and falls back to separately tracked system blocks. Allocate tries one list's pools,
 * may add a pool to it, and ends in AllocateLarge. Frees and queries find a block's owner by
 * address, pools first and large blocks second. With locking on, m_Mutex guards the lists and the
 * TLSF state. A pool goes back to the system when its last live block is freed.
 */
#include "core/memory/DynamicHeapAllocator.h"

#include "core/base/CurrentThread.h"
#include "core/log/LogAssert.h"
#include "core/memory/AllocationHeader.h"
#include "core/memory/Tlsf.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

using velto::memory::kMaxAllocationSize;

template <class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(size_t poolSize, size_t smallRequestThreshold, bool useLocking,
                                                        const char* name)
    : BaseAllocator(name), m_UseLocking(useLocking), m_SmallRequestThreshold(smallRequestThreshold),
      m_PoolSize(poolSize)
{
}

template <class LLAllocator> DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    // Memory is returned wholesale, so blocks still in use become invalid. A pool is unlinked
    // before its record is freed because Unlink reads the record's links.
    for (Pool** list : {&m_SmallPools, &m_Pools})
    {
        while (*list != nullptr)
        {
            Pool* pool = *list;
            Unlink(*list, pool);
            LLAllocator::Free(pool->memory);
            LLAllocator::Free(pool);
        }
    }
    while (m_LargeBlocks != nullptr)
    {
        LargeBlock* next = m_LargeBlocks->next;
        LLAllocator::Free(m_LargeBlocks->memory);
        LLAllocator::Free(m_LargeBlocks);
        m_LargeBlocks = next;
    }
}

// Above 32 the step is 1/32 of the highest power of two in the value. For 1000 with alignment 8,
// top is 9, the step is 2^4 = 16 and the result is 1008. The result only picks the list and checks
// limits; TLSF is asked for the original size.
template <class LLAllocator> size_t DynamicHeapAllocator<LLAllocator>::AdjustedSize(size_t size, size_t alignment)
{
    size_t adjusted = velto::memory::AlignUp(size, alignment);
    if (adjusted > 32)
    {
        const int top = 63 - __builtin_clzll(static_cast<unsigned long long>(adjusted));
        adjusted = velto::memory::AlignUp(adjusted, size_t(1) << (top - 5));
    }
    return adjusted;
}

// In the circular list, list->previous is the tail. A lone pool points to itself both ways, which
// is how Unlink recognises the last entry.
template <class LLAllocator> void DynamicHeapAllocator<LLAllocator>::LinkFront(Pool*& list, Pool* pool)
{
    if (list == nullptr)
    {
        pool->next = pool->previous = pool;
    }
    else
    {
        pool->next = list;
        pool->previous = list->previous;
        list->previous->next = pool;
        list->previous = pool;
    }
    list = pool;
}

// The list argument must be the real head member, not a copy, since removing the head moves it on.
// The removed pool keeps stale links until LinkFront overwrites them.
template <class LLAllocator> void DynamicHeapAllocator<LLAllocator>::Unlink(Pool*& list, Pool* pool)
{
    if (pool->next == pool)
    {
        list = nullptr;
        return;
    }
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    if (list == pool)
        list = pool->next;
}

// A pool not found among the small ones is taken to be in m_Pools, so it must still be linked when
// this is called.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::Pool*& DynamicHeapAllocator<LLAllocator>::ListOf(const Pool* pool)
{
    for (Pool* p = m_SmallPools; p != nullptr;)
    {
        if (p == pool)
            return m_SmallPools;
        p = p->next;
        if (p == m_SmallPools)
            break;
    }
    return m_Pools;
}

// Charges TLSF's block size, not the requested one, because Deallocate has only the pointer and
// subtracts the same figure. A failed attempt leaves the counters untouched.
template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPool(Pool* pool, size_t size, size_t alignment)
{
    void* block = velto::tlsf::Memalign(pool->tlsf, alignment, size);
    if (block == nullptr)
        return nullptr;
    ++pool->liveBlocks;
    AddUsed(static_cast<int64_t>(velto::tlsf::BlockSize(block)));
    m_NumAllocations.fetch_add(1, std::memory_order_relaxed);
    UpdatePeak();
    return block;
}

template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::Pool* DynamicHeapAllocator<LLAllocator>::CreatePool(Pool*& list,
                                                                                                size_t adjusted)
{
    // Each failure halves the request until it is at most twice the adjusted size. With a 1 MiB
    // pool size and 100 KiB needed, 1 MiB, 512 KiB and 256 KiB are tried; 128 KiB is under the 200
    // KiB limit, so the result is null.
    size_t request = m_PoolSize;
    void* memory = nullptr;
    for (;;)
    {
        memory = LLAllocator::Malloc(request);
        if (memory != nullptr)
            break;
        request /= 2;
        if (request <= 2 * adjusted)
            return nullptr;
    }
    Pool* pool = static_cast<Pool*>(LLAllocator::Malloc(sizeof(Pool)));
    void* tlsf = pool ? velto::tlsf::CreateWithPool(memory, request) : nullptr;
    if (tlsf == nullptr)
    {
        LLAllocator::Free(pool);
        LLAllocator::Free(memory);
        return nullptr;
    }
    pool->tlsf = tlsf;
    pool->memory = static_cast<char*>(memory);
    pool->size = request;
    pool->liveBlocks = 0;
    LinkFront(list, pool);
    m_TotalReservedSize.fetch_add(static_cast<int64_t>(request), std::memory_order_relaxed);
    m_BookKeepingSize.fetch_add(static_cast<int64_t>(sizeof(Pool)), std::memory_order_relaxed);
    return pool;
}

template <class LLAllocator> void* DynamicHeapAllocator<LLAllocator>::AllocateLarge(size_t size, size_t alignment)
{
    const size_t systemSize = velto::memory::HeaderedBlockSystemSize(size, alignment);
    void* memory = nullptr;
    // Five attempts with pauses of 50, 100, 150 and 200 ms between them, so a final failure is
    // reported after about half a second.
    for (int attempt = 1;; ++attempt)
    {
        memory = LLAllocator::Malloc(systemSize);
        if (memory != nullptr)
            break;
        if (attempt == 5)
        {
            ConsoleProblemPrintf(
                "DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                static_cast<unsigned long long>(size));
            return nullptr;
        }
        ConsoleProblemPrintf(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation "
            "%llu.\n",
            attempt, static_cast<unsigned long long>(size));
        usleep(static_cast<useconds_t>(attempt * 50000));
    }
    // Without a record Deallocate could not recognise the block, so the memory is given back if
    // the record cannot be had.
    LargeBlock* record = static_cast<LargeBlock*>(LLAllocator::Malloc(sizeof(LargeBlock)));
    if (record == nullptr)
    {
        LLAllocator::Free(memory);
        return nullptr;
    }
    char* user = velto::memory::PlaceBlockHeader(memory, size, alignment);
    record->memory = memory;
    record->user = user;
    record->systemSize = systemSize;
    record->requestedSize = size;

    // The requested size counts as used; the rest of the system block counts as bookkeeping along
    // with the record. The sizes stored in the record let Deallocate subtract exactly these
    // amounts.
    Lock lock(m_Mutex, m_UseLocking);
    record->next = m_LargeBlocks;
    m_LargeBlocks = record;
    m_TotalReservedSize.fetch_add(static_cast<int64_t>(systemSize), std::memory_order_relaxed);
    AddUsed(static_cast<int64_t>(size));
    m_BookKeepingSize.fetch_add(static_cast<int64_t>(systemSize - size + sizeof(LargeBlock)),
                                std::memory_order_relaxed);
    m_NumAllocations.fetch_add(1, std::memory_order_relaxed);
    UpdatePeak();
    return user;
}

template <class LLAllocator> void* DynamicHeapAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    if (size >= kMaxAllocationSize)
        return nullptr;
    if (size == 0)
        size = 1;
    const size_t align = alignment < 8 ? 8 : static_cast<size_t>(alignment);
    const size_t adjusted = AdjustedSize(size, align);
    {
        Lock lock(m_Mutex, m_UseLocking);
        // A reference, because reordering pools or creating one must change the member itself.
        Pool*& list = adjusted < m_SmallRequestThreshold ? m_SmallPools : m_Pools;
        // Only the head pool is tried here. With a 1 MiB pool size, a 300 KiB request gets just
        // this chance before becoming a large block, while a 100 KiB one goes on to search the
        // list and may create a pool.
        if (adjusted < m_PoolSize && list != nullptr)
        {
            if (void* block = AllocateFromPool(list, size, align))
                return block;
        }
        if (adjusted < m_PoolSize / 4)
        {
            if (list != nullptr)
            {
                // Walks from the tail to the head, which is tried again last. The pool that
                // succeeds moves to the front, so the next request meets it first.
                Pool* pool = list->previous;
                for (;;)
                {
                    if (void* block = AllocateFromPool(pool, size, align))
                    {
                        Unlink(list, pool);
                        LinkFront(list, pool);
                        return block;
                    }
                    if (pool == list)
                        break;
                    pool = pool->previous;
                }
            }
            if (2 * adjusted < m_PoolSize)
            {
                if (Pool* pool = CreatePool(list, adjusted))
                {
                    if (void* block = AllocateFromPool(pool, size, align))
                        return block;
                }
            }
        }
    }
    // Probing sleeps; it runs without the lock.
    return AllocateLarge(size, align);
}

// Matches any address inside a pool's memory, not just the start of a block.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::Pool* DynamicHeapAllocator<LLAllocator>::FindPool(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    for (Pool* list : {m_SmallPools, m_Pools})
    {
        Pool* pool = list;
        while (pool != nullptr)
        {
            if (p >= pool->memory && p < pool->memory + pool->size)
                return pool;
            pool = pool->next;
            if (pool == list)
                break;
        }
    }
    return nullptr;
}

// Matches only the exact pointer that AllocateLarge returned.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::LargeBlock*
DynamicHeapAllocator<LLAllocator>::FindLarge(const void* block) const
{
    for (LargeBlock* large = m_LargeBlocks; large != nullptr; large = large->next)
    {
        if (large->user == block)
            return large;
    }
    return nullptr;
}

// Returns false for null and for blocks not owned here. Memory is detached under the lock and
// released to the system after it, which keeps those calls out of the locked section.
template <class LLAllocator> bool DynamicHeapAllocator<LLAllocator>::Deallocate(void* block)
{
    if (block == nullptr)
        return false;
    void* poolMemory = nullptr;
    void* largeMemory = nullptr;
    LargeBlock* largeRecord = nullptr;
    Pool* emptyPool = nullptr;
    {
        Lock lock(m_Mutex, m_UseLocking);
        if (Pool* pool = FindPool(block))
        {
            // The size must be read before TLSF takes the block back.
            AddUsed(-static_cast<int64_t>(velto::tlsf::BlockSize(block)));
            m_NumAllocations.fetch_sub(1, std::memory_order_relaxed);
            velto::tlsf::Free(pool->tlsf, block);
            if (--pool->liveBlocks == 0)
            {
                Unlink(ListOf(pool), pool);
                m_TotalReservedSize.fetch_sub(static_cast<int64_t>(pool->size), std::memory_order_relaxed);
                m_BookKeepingSize.fetch_sub(static_cast<int64_t>(sizeof(Pool)), std::memory_order_relaxed);
                poolMemory = pool->memory;
                emptyPool = pool;
            }
        }
        else
        {
            // Walking the address of each link lets one assignment remove the head or any later
            // entry.
            LargeBlock** link = &m_LargeBlocks;
            while (*link != nullptr && (*link)->user != block)
                link = &(*link)->next;
            if (*link == nullptr)
                return false;
            largeRecord = *link;
            *link = largeRecord->next;
            m_TotalReservedSize.fetch_sub(static_cast<int64_t>(largeRecord->systemSize), std::memory_order_relaxed);
            AddUsed(-static_cast<int64_t>(largeRecord->requestedSize));
            m_BookKeepingSize.fetch_sub(
                static_cast<int64_t>(largeRecord->systemSize - largeRecord->requestedSize + sizeof(LargeBlock)),
                std::memory_order_relaxed);
            m_NumAllocations.fetch_sub(1, std::memory_order_relaxed);
            largeMemory = largeRecord->memory;
        }
    }
    // At most one pair is set: a pool's memory and record, or a large block's memory and record.
    // The rest are null.
    LLAllocator::Free(poolMemory);
    LLAllocator::Free(emptyPool);
    LLAllocator::Free(largeMemory);
    LLAllocator::Free(largeRecord);
    return true;
}

// Large blocks always move, even when shrinking. When null is returned the old block is still
// valid, except for size 0, which frees it.
template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    if (size >= kMaxAllocationSize)
        return nullptr;
    const size_t align = alignment < 8 ? 8 : static_cast<size_t>(alignment);
    size_t oldSize = 0;
    {
        Lock lock(m_Mutex, m_UseLocking);
        if (Pool* pool = FindPool(block))
        {
            oldSize = velto::tlsf::BlockSize(block);
            // The block may have been allocated with a weaker alignment than is asked for now;
            // resizing it in place would then return a misaligned pointer.
            if (reinterpret_cast<uintptr_t>(block) % align == 0 &&
                velto::tlsf::ReallocInPlace(pool->tlsf, block, size) != nullptr)
            {
                AddUsed(static_cast<int64_t>(velto::tlsf::BlockSize(block)) - static_cast<int64_t>(oldSize));
                UpdatePeak();
                return block;
            }
        }
        else if (LargeBlock* large = FindLarge(block))
        {
            oldSize = large->requestedSize;
        }
        else
        {
            return nullptr; // not one of ours
        }
    }
    // Allocate and Deallocate take the lock themselves, so it has been released by now. The copy
    // runs unlocked, and the caller must not free the block meanwhile.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min(oldSize, size));
    Deallocate(block);
    return fresh;
}

template <class LLAllocator> bool DynamicHeapAllocator<LLAllocator>::Contains(const void* block)
{
    Lock lock(m_Mutex, m_UseLocking || !IsMainThread());
    return FindPool(block) != nullptr || FindLarge(block) != nullptr;
}

// Pool blocks report TLSF's size, which can exceed the request; large blocks report the requested
// size and unknown pointers 0. An address within a pool must be the start of a block.
template <class LLAllocator> size_t DynamicHeapAllocator<LLAllocator>::GetPtrSize(const void* block)
{
    Lock lock(m_Mutex, m_UseLocking || !IsMainThread());
    if (FindPool(block) != nullptr)
        return velto::tlsf::BlockSize(block);
    if (LargeBlock* large = FindLarge(block))
        return large->requestedSize;
    return 0;
}

template <class LLAllocator> bool DynamicHeapAllocator<LLAllocator>::CheckIntegrity()
{
    Lock lock(m_Mutex, m_UseLocking);
    for (Pool* list : {m_SmallPools, m_Pools})
    {
        Pool* pool = list;
        while (pool != nullptr)
        {
            if (!velto::tlsf::Check(pool->tlsf) || !velto::tlsf::CheckPool(velto::tlsf::GetPool(pool->tlsf)))
                return false;
            pool = pool->next;
            if (pool == list)
                break;
        }
    }
    return true;
}

template <class LLAllocator> int DynamicHeapAllocator<LLAllocator>::GetPoolCount() const
{
    Lock lock(const_cast<Mutex&>(m_Mutex), m_UseLocking);
    int count = 0;
    for (Pool* list : {m_SmallPools, m_Pools})
    {
        for (Pool* pool = list; pool != nullptr;)
        {
            ++count;
            pool = pool->next;
            if (pool == list)
                break;
        }
    }
    return count;
}

template <class LLAllocator> int DynamicHeapAllocator<LLAllocator>::GetLargeBlockCount() const
{
    Lock lock(const_cast<Mutex&>(m_Mutex), m_UseLocking);
    int count = 0;
    for (LargeBlock* large = m_LargeBlocks; large != nullptr; large = large->next)
        ++count;
    return count;
}

// The member bodies live in this file, so another LLAllocator type would need its own
// instantiation here.
template class DynamicHeapAllocator<LowLevelAllocator>;
