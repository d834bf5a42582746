#pragma once
// Labelled allocation: the calls every engine subsystem allocates through.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/core/memory/MemoryLabels.h"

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

// The process-wide router from labels to allocators (full definition grows
// with the allocators).
class MemoryManager
{
public:
    // Gives the calling thread its temporary stack (0 = the default size).
    void ThreadInitialize(size_t stackSize = 0);
    // Releases the calling thread's temporary stack; on the main thread this
    // tears the manager down.
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadTempMaintenance();
    void ResizeThreadTempStack(size_t size);
};

MemoryManager& GetMemoryManager();

#define VELTO_MALLOC(label, size) AllocateWithLabel((size), (label), 0, 16, "", __LINE__)
#define VELTO_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (label), 0, (align), "", __LINE__)
#define VELTO_MALLOC_NULL(label, size) \
    AllocateWithLabelOptions((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
#define VELTO_REALLOC(label, block, size) ReallocateWithLabel((block), (size), 16, (label), 0, "", __LINE__)
#define VELTO_FREE(label, block) FreeWithLabel((block), (label))

namespace velto
{
// Constructs a T in a block of the given label; pair with DeleteWithLabel.
template <typename T, typename... Args>
T* NewWithLabel(MemoryLabel label, Args&&... args)
{
    constexpr int32_t align = alignof(T) < 16 ? 16 : static_cast<int32_t>(alignof(T));
    void* p = AllocateWithLabel(sizeof(T), label, 0, align, "", __LINE__);
    return new (p) T(std::forward<Args>(args)...);
}

template <typename T>
void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabelNoThrow(const_cast<void*>(static_cast<const void*>(object)), label);
}
}
