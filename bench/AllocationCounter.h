#pragma once
// Counts every allocation a benchmark makes while counting is on: the C
// allocator through the linker's wraps (the program's .cmake file adds
// -Wl,--wrap=malloc,calloc,realloc), the engine's labelled allocation through
// the memory manager's observer. The wraps are defined here, so one file per
// program includes this header.
#include "core/memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C"
{
    void* __real_malloc(size_t);
    void* __real_calloc(size_t, size_t);
    void* __real_realloc(void*, size_t);
}

namespace
{
std::atomic<bool> g_Counting{false};
std::atomic<long> g_Allocations{0};

inline void Count()
{
    if (g_Counting.load(std::memory_order_relaxed))
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
}

void CountLabelled(void*, size_t, int32_t, int32_t, int32_t, const char*, int)
{
    Count();
}

constinit const AllocationObserver kCounter{
    .allocateWithLabel = &CountLabelled,
    .allocateWithLabelOptions = &CountLabelled,
};

[[maybe_unused]] void StartCounting()
{
    SetAllocationObserver(&kCounter);
    g_Counting = true;
}

[[maybe_unused]] void StopCounting()
{
    g_Counting = false;
    SetAllocationObserver(nullptr);
}
} // namespace

extern "C"
{
    void* __wrap_malloc(size_t size)
    {
        Count();
        return __real_malloc(size);
    }
    void* __wrap_calloc(size_t n, size_t size)
    {
        Count();
        return __real_calloc(n, size);
    }
    void* __wrap_realloc(void* block, size_t size)
    {
        Count();
        return __real_realloc(block, size);
    }
}
