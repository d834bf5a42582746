/*
 * Hands out equal blocks from large bubbles and threads the free ones into a list through their
 * own first bytes. Allocate pops the head and adds a bubble when the list is empty; Deallocate
 * pushes the block back, so the last one freed is the next one given out. Bubbles are released
 * only by the destructor. A separate global list, under its own mutex, owns registered pools and
 * deletes them at cleanup.
 */
#include "core/memory/FixedBlockPool.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace
{
constexpr uint32_t kMinBlockSize = sizeof(void*);
constexpr uint32_t kBubbleGranularity = 4096;
} // namespace

// A block must hold a link while free, hence the minimum size. The bubble size is rounded up to
// the granularity: 5000 becomes 8192, which at 24 bytes a block gives 341 blocks and leaves 8
// bytes unused. A block larger than the bubble gives 0 blocks, and such a pool never hands
// anything out.
FixedBlockPool::FixedBlockPool(bool threadSafe, const char*, uint32_t blockSize, uint32_t bubbleSize, MemoryLabel label,
                               int32_t alignment)
    : m_BlockSize(blockSize < kMinBlockSize ? kMinBlockSize : blockSize),
      m_BubbleSize((bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity),
      m_BlocksPerBubble(m_BubbleSize / m_BlockSize), m_Alignment(alignment), m_Label(label), m_ThreadSafe(threadSafe)
{
}

// Blocks are not tracked individually, so those still held by callers become invalid with their
// bubble.
FixedBlockPool::~FixedBlockPool()
{
    for (size_t i = 0; i < m_BubbleCount; ++i)
        FreeWithLabelNoThrow(m_Bubbles[i], m_Label);
    FreeWithLabelNoThrow(m_Bubbles, m_Label);
    m_Bubbles = nullptr;
    m_BubbleCount = m_BubbleCapacity = 0;
    m_FreeList = nullptr;
}

// Block sizes need not be multiples of the pointer size, so links are copied.
void* FixedBlockPool::NextOf(void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void FixedBlockPool::SetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

// A smaller request still receives a whole block.
void* FixedBlockPool::Allocate(size_t requestedSize)
{
    VELTO_FAIL_IF_V(requestedSize > m_BlockSize,
                    "requested larger amount than block size! requested: " +
                        std::to_string(static_cast<int>(requestedSize)) +
                        ", blocksize: " + std::to_string(static_cast<int>(m_BlockSize)),
                    nullptr);
    Lock lock(*this);
    if (m_FreeList == nullptr)
    {
        AddBubbleLocked();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = NextOf(block);
    return block;
}

// The link overwrites the first bytes of the block, so its contents are lost at once.
void FixedBlockPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    Lock lock(*this);
    SetNext(block, m_FreeList);
    m_FreeList = block;
}

void FixedBlockPool::AddBubble()
{
    Lock lock(*this);
    AddBubbleLocked();
}

void FixedBlockPool::AddBubbleLocked()
{
    // With 0 blocks per bubble, the index of the last block computed below would wrap around.
    if (!m_GrowAutomatically || m_BlocksPerBubble == 0)
        return;
    char* bubble = static_cast<char*>(AllocateWithLabelOptions(m_BubbleSize, m_Alignment, m_Label, 0, "", __LINE__));
    // The array must have room before the bubble is recorded; its capacity goes 0, 4, 8, 16. If it
    // cannot grow, the bubble is given back, since the destructor could not find it.
    if (bubble != nullptr && m_BubbleCount == m_BubbleCapacity)
    {
        const size_t capacity = m_BubbleCapacity ? m_BubbleCapacity * 2 : 4;
        void* grown = ReallocateWithLabel(m_Bubbles, capacity * sizeof(void*), 16, m_Label,
                                          kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (grown == nullptr)
        {
            FreeWithLabel(bubble, m_Label);
            bubble = nullptr;
        }
        else
        {
            m_Bubbles = static_cast<void**>(grown);
            m_BubbleCapacity = capacity;
        }
    }
    VELTO_FAIL_IF(bubble == nullptr, "out of memory!");
    m_Bubbles[m_BubbleCount++] = bubble;
    // Thread the bubble's blocks in address order in front of the old list.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        SetNext(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    // AddBubble can be called while free blocks remain, so the last new block links to the old
    // head instead of ending the list.
    SetNext(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
    m_FreeList = bubble;
}

namespace
{
template <class T> struct PoolListAllocator
{
    typedef T value_type;
    PoolListAllocator() = default;
    template <class U> PoolListAllocator(const PoolListAllocator<U>&) {}
    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), kMemLabelPoolAlloc, 0, 16, "", __LINE__));
    }
    void deallocate(T* block, size_t) { FreeWithLabel(block, kMemLabelPoolAlloc); }
    template <class U> bool operator==(const PoolListAllocator<U>&) const { return true; }
};

typedef std::vector<FixedBlockPool*, PoolListAllocator<FixedBlockPool*>> PoolList;

constinit pthread_mutex_t gPoolListMutex = PTHREAD_MUTEX_INITIALIZER;
// Constant initialisation makes the mutex and this pointer usable by pools that register during
// static construction.
constinit PoolList* gPoolList = nullptr;

struct PoolListLock
{
    PoolListLock() { pthread_mutex_lock(&gPoolListMutex); }
    ~PoolListLock() { pthread_mutex_unlock(&gPoolListMutex); }
};

void CreatePoolListLocked()
{
    if (gPoolList == nullptr)
        gPoolList = velto::NewWithLabel<PoolList>(kMemLabelPoolAlloc);
}

void InitializePoolListEntry(void*)
{
    InitializeFixedBlockPoolList();
}

void CleanupPoolListEntry(void*)
{
    CleanupFixedBlockPoolList();
}

const StartupShutdownRegistrar gPoolListEntry(&InitializePoolListEntry, &CleanupPoolListEntry);
} // namespace

void InitializeFixedBlockPoolList()
{
    PoolListLock lock;
    CreatePoolListLocked();
}

// Each pool may be registered only once, because cleanup deletes every entry.
void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    PoolListLock lock;
    // Pools may register before the start-up entry has run.
    CreatePoolListLocked();
    gPoolList->push_back(pool);
}

void CleanupFixedBlockPoolList()
{
    // The list is detached under the lock and destroyed outside it, so pool destructors do not run
    // with the mutex held. A later registration starts a new list.
    PoolList* list;
    {
        PoolListLock lock;
        list = gPoolList;
        gPoolList = nullptr;
    }
    if (list == nullptr)
        return;
    for (FixedBlockPool* pool : *list)
        velto::DeleteWithLabel(pool, kMemLabelPoolAlloc);
    velto::DeleteWithLabel(list, kMemLabelPoolAlloc);
}

size_t GetRegisteredFixedBlockPoolCount()
{
    PoolListLock lock;
    return gPoolList != nullptr ? gPoolList->size() : 0;
}
