#pragma once
// Labelled allocation: the calls every engine subsystem allocates through.
#include "Runtime/core/memory/MemoryLabels.h"
#include "Runtime/core/threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class BaseAllocator;
class StackAllocator;
struct LowLevelAllocator;
template <class Stack> class TLSAllocator;
template <class LLAllocator> class VeltoDefaultAllocator;

enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateWithLabel(size_t size, MemoryLabel label, int32_t ignored, int32_t alignment, const char* file, int line);
void* AllocateWithLabelOptions(size_t size, int32_t alignment, MemoryLabel label, int32_t options, const char* file,
                               int line);
void* ReallocateWithLabel(void* block, size_t size, int32_t alignment, MemoryLabel label, int32_t options,
                          const char* file, int line);
void FreeWithLabel(void* block, MemoryLabel label);
void FreeWithLabelNoThrow(void* block, MemoryLabel label) noexcept;

// The process-wide router from labels to allocators. Built on the first
// allocation of the process in a static area (never on the heap), activated
// by the main thread's first ThreadInitialize, torn down by its ThreadCleanup.
// Until activation and after teardown every request goes to the fallback
// allocator.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    // Flag of a label whose blocks always come from its own allocator.
    static constexpr int32_t kLabelStrict = 2;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                     int line);
    void Deallocate(void* block, MemoryLabel label);

    // Gives the calling thread its temporary stack (0 = the default size); on
    // the main thread the first call also builds the allocators.
    void ThreadInitialize(size_t stackSize = 0);
    // Releases the calling thread's temporary stack; on the main thread this
    // tears the manager down.
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadTempMaintenance();
    void ResizeThreadTempStack(size_t size);

    // The allocator that owns a block, or null.
    BaseAllocator* FindOwner(const void* block);
    BaseAllocator* GetAllocatorForLabel(MemoryLabel label) const;
    bool IsStrictLabel(MemoryLabel label) const;
    int GetAllocatorCount() const { return m_NumAllocators.load(std::memory_order_acquire); }
    BaseAllocator* GetAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    TLSAllocator<StackAllocator>* GetTemporaryAllocator() const
    {
        return m_TempAllocator.load(std::memory_order_acquire);
    }
    bool IsInitialized() const { return m_IsInitialized.load(std::memory_order_acquire); }
    bool IsActive() const { return m_IsActive.load(std::memory_order_acquire); }
    // Blocks of strict labels taken from the fallback allocator and not freed.
    int GetStrictFallbackCount() const { return m_StrictFallbackCount.load(std::memory_order_relaxed); }

    // Writes the out-of-memory report into `buffer` (cut to `capacity`,
    // always terminated) and answers its full length.
    size_t BuildOutOfMemoryReport(char* buffer, size_t capacity, size_t size, int alignment, MemoryLabel label,
                                  int line, const char* file) const;
    // Prints the report on the console and writes it as one log entry.
    void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file);

private:
    friend void* AllocateWithLabel(size_t, MemoryLabel, int32_t, int32_t, const char*, int);
    friend void* AllocateWithLabelOptions(size_t, int32_t, MemoryLabel, int32_t, const char*, int);
    friend void FreeWithLabel(void*, MemoryLabel);
    friend void FreeWithLabelNoThrow(void*, MemoryLabel) noexcept;

    struct LabelEntry
    {
        std::atomic<BaseAllocator*> allocator;
        std::atomic<int32_t> flags;
    };

    static void* EntryAllocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    static void EntryDeallocate(void* block, MemoryLabel label);
    static void* AllocateDefault(VeltoDefaultAllocator<LowLevelAllocator>* allocator, size_t size, MemoryLabel label,
                                 int options, const char* file, int line);
    static void* AllocateDefaultSystem(VeltoDefaultAllocator<LowLevelAllocator>* allocator, size_t size,
                                       MemoryLabel label, int options, const char* file, int line);
    static void* AllocateThrough(BaseAllocator* allocator, size_t size, MemoryLabel label, int options,
                                 const char* file, int line);
    static void* AllocateSlow(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    static void DeallocateSlow(void* block, MemoryLabel label);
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
    std::atomic<TLSAllocator<StackAllocator>*> m_TempAllocator{nullptr};
    // "ALLOC_DEFAULT", reached without a virtual call by the hot paths.
    std::atomic<VeltoDefaultAllocator<LowLevelAllocator>*> m_DefaultAllocator{nullptr};
    BaseAllocator* m_FallbackAllocator = nullptr;
    std::atomic<int32_t> m_StrictFallbackCount{0};
    std::atomic<BaseAllocator*> m_Allocators[kMaxAllocators] = {};
    Mutex m_CustomLabelMutex;
    // Each slot: the index of the next free slot (kMaxCustomLabels or less)
    // or an allocator pointer. Custom label L uses slot L - 115.
    uintptr_t m_CustomLabels[kMaxCustomLabels];
    int32_t m_FirstFreeCustomLabel = 0;
    LabelEntry m_Labels[kBuiltinMemoryLabelCount];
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
