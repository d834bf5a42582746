/*
 * Declares an allocator whose callers share one current block without a lock; the mutex guards
 * only the choice of another block. Each allocation has a 16-byte header just before the user
 * pointer, which freeing, resizing and size queries read. The atomics hold the shared state: which
 * block is current, how full and how busy each block is, and how much has gone to the overflow
 * label.
 */
#pragma once
// Job temporaries: blocks of system memory handed out by atomic bumps. A
// block is reused once all its allocations are freed; with every block busy,
// requests overflow to the "TempOverflow" label.
#include "core/base/Mutex.h"
#include "core/memory/BaseAllocator.h"

#include <atomic>

class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override;
    bool TryDeallocate(void* block) override { return Deallocate(block); }
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    int GetNumberOfAllocations() const override;

    // -1 while no block is current and requests overflow.
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_relaxed); }
    int GetBlockCount() const { return m_NumBlocks.load(std::memory_order_relaxed); }
    int GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }

    static constexpr uint32_t kLiveMarker = 0xcacef00d;
    static constexpr uint32_t kFreedMarker = 0xcdcdcdcd;
    static constexpr int kMaxBlockLimit = 64;

private:
    struct Header
    {
        uint64_t size;
        uint32_t placement; // (offset from the raw start << 9) | 1 for overflow, else block index << 1
        uint32_t marker;
    };
    static_assert(sizeof(Header) == 16, "linear allocator header");

    struct Block
    {
        std::atomic<char*> memory{nullptr};
        // Bytes claimed so far, padding included; failed claims can leave it above m_BlockSize
        // until the block is restarted.
        std::atomic<int64_t> used{0};
        // Allocations not yet freed, plus claims under way; a block is restarted only after this
        // reads 0.
        std::atomic<int32_t> live{0};
    };

    static Header* HeaderOf(const void* user)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user)) - sizeof(Header));
    }
    int BlockIndexOf(const void* block) const;
    bool OverflowContains(const void* block);
    void* AllocateOverflow(size_t size, size_t alignment, size_t total);
    void SwitchBlock(int full);
    void OnBlockDrained(int index);

    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_NumBlocks{0};
    std::atomic<int32_t> m_OverflowCount{0};
    // Only grows; it bounds how far back OverflowContains looks for a raw start.
    std::atomic<size_t> m_MaxOverflowAlignment{16};
    size_t m_BlockSize;
    int m_MaxBlocks;
    Block m_Blocks[kMaxBlockLimit];
    Mutex m_Mutex;
};
