#pragma once
// Allocation hooks of the stream decompressor. Its one large working buffer
// (exactly 8 MiB) is cached and lent out again instead of being taken from
// the heap for every stream.
#include <cstddef>

namespace velto::memory
{
constexpr size_t kDecompressorCachedBlockSize = size_t(8) << 20;

void* DecompressorAllocate(size_t size);
void DecompressorFree(void* block);
// Frees the cached block (at shutdown).
void DecompressorAllocatorShutdown();
} // namespace velto::memory
