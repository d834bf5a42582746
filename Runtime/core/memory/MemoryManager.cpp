// Placeholder routing until the memory manager lands: every label goes to the
// system heap.
#include "Runtime/core/memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

void* AllocateWithLabel(size_t size, MemoryLabel label, int32_t, int32_t alignment, const char* file, int line)
{
    return AllocateWithLabelOptions(size, alignment, label, 0, file, line);
}

void* AllocateWithLabelOptions(size_t size, int32_t alignment, MemoryLabel, int32_t, const char*, int)
{
    // posix_memalign may answer null for zero bytes, which callers would take for a failure.
    if (size == 0)
        size = 1;
    // Rounds up to a multiple of 16: 8 gives (7 | 15) + 1 = 16, and 32 gives (31 | 15) + 1 = 32.
    alignment = ((alignment - 1) | 15) + 1;
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<size_t>(alignment), size) != 0)
        return nullptr;
    return p;
}

void* ReallocateWithLabel(void* block, size_t size, int32_t, MemoryLabel, int32_t, const char*, int)
{
    // Blocks from posix_memalign belong to the same heap, so realloc accepts them. If it fails for
    // lack of memory, the old block stays valid and still has to be freed.
    return std::realloc(block, size);
}

void FreeWithLabel(void* block, MemoryLabel)
{
    // The label plays no part here, and a null block is a no-op.
    std::free(block);
}

void FreeWithLabelNoThrow(void* block, MemoryLabel) noexcept
{
    std::free(block);
}

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
void MemoryManager::ThreadTempMaintenance() {}
void MemoryManager::ResizeThreadTempStack(size_t) {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
