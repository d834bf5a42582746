/*
 * Follows one buffer of kDecompressorCachedBlockSize bytes as it is lent, returned, lent again and
 * released at shutdown. The kMemFile allocator's count of live allocations shows which calls reach
 * the heap and which stop at the cache.
 */
#include "core/memory/BaseAllocator.h"
#include "core/memory/DecompressorAllocator.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

using velto::memory::kDecompressorCachedBlockSize;

TEST(DecompressorAllocator, LendsOneCachedWorkingBuffer)
{
    BaseAllocator* files = GetMemoryManager().GetAllocatorForLabel(kMemFile);
    // The counts below need an empty cache here: a buffer kept from earlier would already be in
    // this figure, and three requests would add only two.
    const int before = files->GetNumberOfAllocations();

    void* first = velto::memory::DecompressorAllocate(kDecompressorCachedBlockSize);
    ASSERT_NE(first, nullptr);
    void* second = velto::memory::DecompressorAllocate(kDecompressorCachedBlockSize); // lent out: a fresh one
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    void* small = velto::memory::DecompressorAllocate(1000);
    EXPECT_EQ(files->GetNumberOfAllocations(), before + 3);

    velto::memory::DecompressorFree(first); // back to the cache, not to the heap
    velto::memory::DecompressorFree(second);
    velto::memory::DecompressorFree(small);
    velto::memory::DecompressorFree(nullptr);
    EXPECT_EQ(files->GetNumberOfAllocations(), before + 1);
    EXPECT_EQ(velto::memory::DecompressorAllocate(kDecompressorCachedBlockSize), first);
    velto::memory::DecompressorFree(first);

    velto::memory::DecompressorAllocatorShutdown();
    EXPECT_EQ(files->GetNumberOfAllocations(), before);
}
