/*
 * Declares the final class that implements the MemoryManager interface, with its allocator
 * pointers and built-in label entries held in atomics that threads can read without a lock. The
 * befriended entry points reach its private static functions, some of which take the default
 * allocator by its concrete type. The non-static members after them work on the instance's own
 * tables. Built-in labels have one table and custom labels another, whose unused slots double as
 * their own free list.
 */
#pragma once
// The router behind MemoryManager.h: its label table, allocator list and the
// entry points' fast paths. Only the memory module includes this header.
#include "core/base/Mutex.h"
#include "core/memory/MemoryManager.h"

#include <atomic>

// Declarations are enough here, since the class holds and passes only pointers to these types;
// code that calls through such a pointer needs the full definition.
struct LowLevelAllocator;
template <class LLAllocator> class VeltoDefaultAllocator;

class MemoryManagerLocal final : public MemoryManager
{
public:
    // m_CustomLabels has no initialiser of its own, so its chain of free slots has to be written
    // before the first slot is taken.
    MemoryManagerLocal();

    void* Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line) override;
    void* Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                     int line) override;
    void Deallocate(void* block, MemoryLabel label) override;
    void ThreadInitialize(size_t stackSize = 0) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;
    void ThreadTempMaintenance() override;
    void ResizeThreadTempStack(size_t size) override;
    BaseAllocator* FindOwner(const void* block) override;
    BaseAllocator* GetAllocatorForLabel(MemoryLabel label) const override;
    bool IsStrictLabel(MemoryLabel label) const override;
    // Acquire, so that a reader who sees a count published with a release store also sees the
    // pointers written to m_Allocators before it.
    int GetAllocatorCount() const override { return m_NumAllocators.load(std::memory_order_acquire); }
    BaseAllocator* GetAllocator(int index) const override;
    BaseAllocator* GetFallbackAllocator() const override { return m_FallbackAllocator; }
    TLSAllocator<StackAllocator>* GetTemporaryAllocator() const override
    {
        return m_TempAllocator.load(std::memory_order_acquire);
    }
    bool IsInitialized() const override { return m_IsInitialized.load(std::memory_order_acquire); }
    bool IsActive() const override { return m_IsActive.load(std::memory_order_acquire); }
    // Relaxed: the count orders no other memory, so a reader must not infer from it that a block
    // or table entry is visible.
    int GetStrictFallbackCount() const override { return m_StrictFallbackCount.load(std::memory_order_relaxed); }
    size_t BuildOutOfMemoryReport(char* buffer, size_t capacity, size_t size, int alignment, MemoryLabel label,
                                  int line, const char* file) const override;
    void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file) override;

private:
    // The qualified friends must match their declarations in MemoryManager.h, noexcept included,
    // or this header does not compile.
    friend void* velto::memory::AllocateWithLabelCall(size_t, MemoryLabel, int32_t, int32_t, const char*, int);
    // An unqualified friend that no longer matches would declare a new overload instead, and the
    // real entry point would lose its access.
    friend void* AllocateWithLabelOptions(size_t, int32_t, MemoryLabel, int32_t, const char*, int);
    friend void velto::memory::FreeWithLabelCall(void*, MemoryLabel);
    friend void velto::memory::FreeWithLabelNoThrowCall(void*, MemoryLabel) noexcept;
    friend void* ReallocateWithLabel(void*, size_t, int32_t, MemoryLabel, int32_t, const char*, int);

    // The two fields are atomic one by one, not as a pair: a reader racing with a change can see
    // the new allocator with the old flags.
    struct LabelEntry
    {
        std::atomic<BaseAllocator*> allocator;
        std::atomic<int32_t> flags;
    };

    // Alignment comes before the label here, while AllocateWithLabel takes the label second and
    // the alignment fourth.
    static void* EntryAllocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    static void EntryDeallocate(void* block, MemoryLabel label);
    static void* EntryReallocate(void* block, size_t size, int alignment, MemoryLabel label, int options,
                                 const char* file, int line);

public:
    // The entry points' work as ordinary calls, for the observed forms.
    static void* EntryAllocateCall(size_t size, int alignment, MemoryLabel label, int options, const char* file,
                                   int line);
    static void EntryDeallocateCall(void* block, MemoryLabel label);

private:
    // Gets no alignment, so a request that needs a particular one has to be told apart before this
    // call.
    static void* AllocateDefault(VeltoDefaultAllocator<LowLevelAllocator>* allocator, size_t size, MemoryLabel label,
                                 int options, const char* file, int line);
    static void* AllocateDefaultSystem(VeltoDefaultAllocator<LowLevelAllocator>* allocator, size_t size,
                                       MemoryLabel label, int options, const char* file, int line);
    static void* AllocateThrough(BaseAllocator* allocator, size_t size, MemoryLabel label, int options,
                                 const char* file, int line);
    static void* AllocateSlow(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    static void* AllocateTemp(size_t size, MemoryLabel label, int options, const char* file, int line);
    static void DeallocateSlow(void* block, MemoryLabel label);
    static void* ReallocateSlow(void* block, size_t size, int alignment, MemoryLabel label, int options,
                                const char* file, int line);
    static void DeallocateDefault(VeltoDefaultAllocator<LowLevelAllocator>* allocator, void* block, MemoryLabel label);
    static void DeallocateDefaultOther(VeltoDefaultAllocator<LowLevelAllocator>* allocator, void* block,
                                       MemoryLabel label);
    void* AllocateGeneral(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    void DeallocateGeneral(void* block, MemoryLabel label);
    void InitializeAllocators();
    void Teardown();
    void AddAllocator(BaseAllocator* allocator);
    void SetLabel(MemoryLabel label, BaseAllocator* allocator, int32_t flags);
    BaseAllocator* AllocatorOf(MemoryLabel label) const;
    void* AllocateInactive(size_t size, int alignment, MemoryLabel label);
    void DeallocateInactive(void* block, MemoryLabel label);
    void* ReallocateInactive(void* block, size_t size, int alignment);
    void DeallocateUnowned(void* block, MemoryLabel label);

    std::atomic<int32_t> m_NumAllocators{0};
    std::atomic<bool> m_IsInitialized{false};
    std::atomic<bool> m_IsActive{false};
    // Null until one is stored, so callers of GetTemporaryAllocator must expect null.
    std::atomic<TLSAllocator<StackAllocator>*> m_TempAllocator{nullptr};
    // "ALLOC_DEFAULT", reached without a virtual call by the hot paths.
    std::atomic<VeltoDefaultAllocator<LowLevelAllocator>*> m_DefaultAllocator{nullptr};
    // A plain pointer read without a lock by GetFallbackAllocator: it must not change while other
    // threads can call that.
    BaseAllocator* m_FallbackAllocator = nullptr;
    std::atomic<int32_t> m_StrictFallbackCount{0};
    std::atomic<BaseAllocator*> m_Allocators[kMaxAllocators] = {};
    // The slots and the head index below are not atomic, so accesses that can race with a change
    // need a common lock.
    Mutex m_CustomLabelMutex;
    // Each slot: the index of the next free slot (kMaxCustomLabels or less)
    // or an allocator pointer. Custom label L uses slot L - 115.
    uintptr_t m_CustomLabels[kMaxCustomLabels];
    // Head of the chain of free slots. If it is 0 and slot 0 holds 1, taking slot 0 gives label
    // 115 and moves the head to 1; the slot must be read before the allocator pointer overwrites
    // it.
    int32_t m_FirstFreeCustomLabel = 0;
    // Sized for built-in labels only: a custom label must be told apart before indexing.
    LabelEntry m_Labels[kBuiltinMemoryLabelCount];
};
