/*
 * Exercises a linear allocator that hands out memory from a limited number of fixed-size blocks
 * and turns to another label's memory when no block can serve a request. The tests look at the
 * allocator's answers and also read the header words in front of each returned pointer, so they
 * depend on that layout. Each test frees what it took and expects the allocation count to return
 * to zero.
 */
#include "core/memory/MemoryManager.h"
#include "core/memory/ThreadsafeLinearAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr size_t kBlock = 4096;
// With the 16-byte alignment and header, four of these fill a block exactly.
constexpr size_t kQuarter = kBlock / 4 - 16 - 15;

// Reads the 32-bit word 8 bytes before the pointer. Bit 0 is set for overflow memory, bits 1 to 8
// hold the block index, and for overflow memory the bits from 9 up hold the distance in bytes back
// to the start of the raw allocation. Index 5 in a normal block thus gives (5 << 1) in the low
// nine bits.
uint32_t Placement(const void* block)
{
    uint32_t placement;
    std::memcpy(&placement, static_cast<const char*>(block) - 8, sizeof(placement));
    return placement;
}

// Reads the word right before the pointer, which tells a live allocation from a freed one.
uint32_t Marker(const void* block)
{
    uint32_t marker;
    std::memcpy(&marker, static_cast<const char*>(block) - 4, sizeof(marker));
    return marker;
}
} // namespace

TEST(ThreadsafeLinearAllocator, OverflowsWhenAllBlocksAreBusyAndReusesADrainedOne)
{
    ThreadsafeLinearAllocator allocator(kBlock, 64, "ALLOC_TEMP_JOB");
    std::vector<std::vector<void*>> perBlock(64);
    for (int b = 0; b < 64; ++b)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Each request takes 993 + 16 + 15 = 1024 bytes, so the fourth one ends exactly at
            // 4096 and the next has to open a new block.
            void* block = allocator.Allocate(kQuarter, 16);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Placement(block) & 1, 0u);
            EXPECT_EQ(static_cast<int>((Placement(block) >> 1) & 0xff), b);
            EXPECT_EQ(Marker(block), ThreadsafeLinearAllocator::kLiveMarker);
            perBlock[b].push_back(block);
        }
    }
    EXPECT_EQ(allocator.GetBlockCount(), 64);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 64 * kBlock);
    // The allocated size includes headers and alignment slack: 256 requests of 1024 bytes give
    // 262144, not 256 * 993.
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 64 * kBlock);

    void* overflow = allocator.Allocate(kQuarter, 16);
    ASSERT_NE(overflow, nullptr);
    // With every block full there is no current block, which the index reports as -1.
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), -1);
    EXPECT_EQ(allocator.GetOverflowCount(), 1);
    EXPECT_EQ(Placement(overflow) & 1, 1u);
    EXPECT_TRUE(allocator.Contains(overflow));
    EXPECT_EQ(allocator.GetPtrSize(overflow), kQuarter);
    // Its memory is a block of the overflow label.
    const char* raw = static_cast<char*>(overflow) - (Placement(overflow) >> 9);
    EXPECT_STREQ(GetMemoryManager().FindOwner(raw)->GetName(), "ALLOC_DEFAULT");

    for (void* block : perBlock[5])
        EXPECT_TRUE(allocator.Deallocate(block));
    EXPECT_EQ(Marker(perBlock[5][0]), ThreadsafeLinearAllocator::kFreedMarker);
    // Block 5 became empty while no block was current, so the last of its four frees makes it
    // current again.
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 5);
    void* reused = allocator.Allocate(kQuarter, 16);
    // A drained block is filled from its start again, hence the same address as its first
    // allocation.
    EXPECT_EQ(reused, perBlock[5][0]);
    EXPECT_EQ(static_cast<int>((Placement(reused) >> 1) & 0xff), 5);

    EXPECT_TRUE(allocator.Deallocate(overflow));
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    EXPECT_TRUE(allocator.Deallocate(reused));
    for (int b = 0; b < 64; ++b)
    {
        // Block 5 has nothing live left: its four allocations were freed above, and so was the
        // reused one.
        if (b == 5)
            continue;
        for (void* block : perBlock[b])
            EXPECT_TRUE(allocator.Deallocate(block));
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(ThreadsafeLinearAllocator, SwitchesToADrainedBlockBeforeAddingOne)
{
    ThreadsafeLinearAllocator allocator(kBlock, 4, "ALLOC_TEMP_JOB");
    std::vector<void*> inZero;
    for (int i = 0; i < 4; ++i)
        inZero.push_back(allocator.Allocate(kQuarter, 16));
    // The fifth quarter no longer fits block 0 and opens block 1.
    std::vector<void*> inOne{allocator.Allocate(kQuarter, 16)};
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 1);

    for (void* block : inZero)
        allocator.Deallocate(block); // drained, but not current: kept for later
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 1);
    // Together with the one above, these three fill block 1, which forces the next request to look
    // for another block.
    for (int i = 0; i < 3; ++i)
        inOne.push_back(allocator.Allocate(kQuarter, 16));
    void* next = allocator.Allocate(kQuarter, 16);
    EXPECT_EQ(next, inZero[0]);
    EXPECT_EQ(allocator.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(allocator.GetBlockCount(), 2);
    allocator.Deallocate(next);
    for (void* block : inOne)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(ThreadsafeLinearAllocator, LargeRequestsAlignmentsAndReallocation)
{
    ThreadsafeLinearAllocator allocator(kBlock, 4, "ALLOC_TEMP_JOB");
    // A request of the whole block size leaves no room for the header, so it can only be overflow
    // memory.
    void* large = allocator.Allocate(kBlock, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(Placement(large) & 1, 1u);
    EXPECT_TRUE(allocator.Contains(large));

    for (int alignment : {1, 16, 32, 64, 256})
    {
        void* block = allocator.Allocate(40, alignment);
        ASSERT_NE(block, nullptr);
        // Alignments below 16 are raised to 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (alignment < 16 ? 16 : alignment), 0u);
        EXPECT_TRUE(allocator.Contains(block));
        allocator.Deallocate(block);
    }
    // Aligned large overflow blocks are recognised too.
    void* alignedLarge = allocator.Allocate(kBlock * 2, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(alignedLarge) % 256, 0u);
    EXPECT_TRUE(allocator.Contains(alignedLarge));
    EXPECT_EQ(allocator.GetPtrSize(alignedLarge), kBlock * 2);

    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    std::memset(block, 9, 100);
    // Shrinking keeps the address and only lowers the recorded size.
    EXPECT_EQ(allocator.Reallocate(block, 50, 16), block);
    EXPECT_EQ(allocator.GetPtrSize(block), 50u);
    char* grown = static_cast<char*>(allocator.Reallocate(block, 300, 16));
    ASSERT_NE(grown, block);
    // Only 50 bytes are checked because the shrink above made that the block's size; the rest need
    // not be carried over.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(grown[i], 9);
    EXPECT_EQ(Marker(block), ThreadsafeLinearAllocator::kFreedMarker);

    void* system = std::malloc(64);
    EXPECT_FALSE(allocator.Contains(system));
    EXPECT_FALSE(allocator.Deallocate(system));
    EXPECT_FALSE(allocator.Deallocate(block)); // already freed
    std::free(system);
    allocator.Deallocate(grown);
    allocator.Deallocate(large);
    allocator.Deallocate(alignedLarge);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // 2^52 bytes cannot be obtained, and the failure comes back as null.
    EXPECT_EQ(allocator.Allocate(size_t(1) << 52, 16), nullptr);
}
