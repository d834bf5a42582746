#pragma once
// The interface every allocator behind the memory labels implements.
#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // Block or null. Alignments are powers of two.
    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* block, size_t size, int alignment) = 0;
    // Frees a block; answers false (and touches nothing) when the block is
    // not this allocator's.
    virtual bool Deallocate(void* block) = 0;
    // Frees the block when this allocator owns it.
    virtual bool TryDeallocate(void* block);
    virtual bool Contains(const void* block) = 0;
    // The size asked for when the block was made.
    virtual size_t GetPtrSize(const void* block) = 0;
    // Whether the allocator can serve the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const;
    virtual size_t GetReservedMemorySize() const;
    virtual size_t GetPeakAllocatedMemorySize() const;
    virtual size_t GetBookKeepingMemorySize() const;
    virtual int GetNumberOfAllocations() const;

    // Reserved for allocation tracking; no allocator acts on them.
    virtual void UnusedHookA() {}
    virtual void UnusedHookB() {}

    // Per-thread set-up and release (only the temporary allocator acts).
    virtual void ThreadInitialize(BaseAllocator* stack);
    virtual void ThreadCleanup() {}
    // Once per frame (only the stack allocator acts).
    virtual void FrameMaintenance(bool cleanup);
    virtual int UnusedQuery() const { return 0; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // For an allocator made before any code runs (identifier 0).
    constexpr BaseAllocator(const char* name, int32_t identifier) : m_Name(name), m_AllocatorIdentifier(identifier) {}

    // Statistics: written by the owning allocator (under its lock or by its
    // single owner thread) and read from anywhere.
    void AddUsed(int64_t delta) { m_TotalUsedSize.fetch_add(delta, std::memory_order_relaxed); }
    void UpdatePeak();
    static void AddRelaxed(std::atomic<int64_t>& field, int64_t delta)
    {
        field.store(field.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    std::atomic<int32_t> m_NumAllocations{0};
    std::atomic<int64_t> m_TotalUsedSize{0};
    std::atomic<int64_t> m_TotalReservedSize{0};
    std::atomic<int64_t> m_PeakUsedSize{0};
    std::atomic<int64_t> m_BookKeepingSize{0};
};

namespace velto::memory
{
// Requests at or above this size can never be served on a 48-bit address
// space; allocators refuse them before asking the system (this also keeps
// size arithmetic from wrapping).
constexpr size_t kMaxAllocationSize = size_t(1) << 47;

inline bool IsPowerOfTwo(size_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}
inline uintptr_t AlignUp(uintptr_t v, uintptr_t alignment)
{
    return (v + alignment - 1) & ~(alignment - 1);
}
inline uintptr_t AlignDown(uintptr_t v, uintptr_t alignment)
{
    return v & ~(alignment - 1);
}
} // namespace velto::memory
