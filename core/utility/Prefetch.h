#pragma once
// Asking the cache for an object ahead of its use, for loops that visit
// objects in an order of their own.
#include <cstddef>

// Every cache line of [p, p + size): an object may start in the middle of
// a line, so the line of its last byte is asked for too.
inline void PrefetchLines(const void* p, size_t size)
{
    const char* bytes = static_cast<const char*>(p);
    for (size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + size - 1);
}
