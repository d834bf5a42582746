#pragma once
// The system heap, as the allocators over it see it.
#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* block, size_t size) { return std::realloc(block, size); }
    static void Free(void* block) { std::free(block); }
};
