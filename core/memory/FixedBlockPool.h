#pragma once
// Blocks of one size, carved from large chunks ("bubbles") and recycled
// through an intrusive free list. A pool made thread-safe takes a lock around
// every operation; any other pool must be used from one thread at a time.
#include "core/base/Mutex.h"
#include "core/memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class FixedBlockPool
{
public:
    // The name is accepted and not kept.
    FixedBlockPool(bool threadSafe, const char* name, uint32_t blockSize, uint32_t bubbleSize, MemoryLabel label,
                   int32_t alignment);
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    void* Allocate(size_t requestedSize);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Blocks must come back to the pool they came from.
    void Deallocate(void* block);
    void AddBubble();

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_BubbleCount; }

private:
    class Lock
    {
    public:
        explicit Lock(FixedBlockPool& pool) : m_Mutex(pool.m_ThreadSafe ? &pool.m_Mutex : nullptr)
        {
            if (m_Mutex)
                m_Mutex->Lock();
        }
        ~Lock()
        {
            if (m_Mutex)
                m_Mutex->Unlock();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    static void* NextOf(void* block);
    static void SetNext(void* block, void* next);
    void AddBubbleLocked();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    // The bubbles, in a growable array of the pool's label.
    void** m_Bubbles = nullptr;
    size_t m_BubbleCount = 0;
    size_t m_BubbleCapacity = 0;
    int32_t m_Alignment;
    MemoryLabel m_Label;
    bool m_GrowAutomatically = true;
    void* m_FreeList = nullptr;
    bool m_ThreadSafe;
    Mutex m_Mutex;
};

// The global list of per-size pools ("mempoolalloc"), destroyed at shutdown.
// Pools registered here are owned by the list: allocate them with label
// "PoolAlloc".
void RegisterFixedBlockPool(FixedBlockPool* pool);
// Start-up and shutdown entries of the list.
void InitializeFixedBlockPoolList();
void CleanupFixedBlockPoolList();
size_t GetRegisteredFixedBlockPoolCount();
