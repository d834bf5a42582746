#pragma once
// Pools of system memory carved with TLSF, plus a list of large blocks taken
// straight from the system. Serves every allocation made while the memory
// manager is not active.
#include "core/base/Mutex.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/LowLevelAllocator.h"

template <class LLAllocator> class DynamicHeapAllocator final : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t smallRequestThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override;
    bool TryDeallocate(void* block) override { return Deallocate(block); }
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) override;
    bool CheckIntegrity() override;

    // The size a request is filed under: rounded to the alignment and, above
    // 32 bytes, to the boundary of its size class.
    static size_t AdjustedSize(size_t size, size_t alignment);

    int GetPoolCount() const;
    int GetLargeBlockCount() const;

private:
    struct Pool
    {
        Pool* next;
        Pool* previous;
        void* tlsf;
        char* memory;
        size_t size;
        int liveBlocks;
    };
    struct LargeBlock
    {
        LargeBlock* next;
        void* memory;
        void* user;
        size_t systemSize;
        size_t requestedSize;
    };

    class Lock
    {
    public:
        Lock(Mutex& mutex, bool use) : m_Mutex(use ? &mutex : nullptr)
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

    void* AllocateFromPool(Pool* pool, size_t size, size_t alignment);
    Pool* CreatePool(Pool*& list, size_t adjusted);
    void* AllocateLarge(size_t size, size_t alignment);
    Pool* FindPool(const void* block) const;
    LargeBlock* FindLarge(const void* block) const;
    static void LinkFront(Pool*& list, Pool* pool);
    static void Unlink(Pool*& list, Pool* pool);
    Pool*& ListOf(const Pool* pool);

    Pool* m_SmallPools = nullptr;
    Pool* m_Pools = nullptr;
    LargeBlock* m_LargeBlocks = nullptr;
    Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_SmallRequestThreshold;
    size_t m_PoolSize;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
