/*
 * Checks a pool that carves fixed-size blocks out of larger bubbles: how sizes are rounded, when
 * bubbles are added, which block is handed out next and when the memory goes back. The pools take
 * their bubbles under kMemPoolAlloc, so the last test reads that label's allocator to detect
 * leaks. It compares with a starting count, not zero, because other code in the process may hold
 * blocks there.
 */
#include "core/memory/BaseAllocator.h"
#include "core/memory/FixedBlockPool.h"
#include "core/memory/MemoryManager.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

TEST(FixedBlockPool, RoundsSizesAndCountsBlocksPerBubble)
{
    struct Case
    {
        uint32_t blockSize, bubbleSize, expectedBlock, expectedBubble, perBubble;
    };
    // Bubble sizes round up to a multiple of 4096, so 5000 gives 8192 and 1 gives 4096. Block
    // counts round down: 4096 / 24 is 170, with 16 bytes left over.
    const Case cases[] = {
        {4, 5000, 8, 8192, 1024}, {24, 4096, 24, 4096, 170}, {328, 32768, 328, 32768, 99}, {376, 1, 376, 4096, 10}};
    for (const Case& c : cases)
    {
        FixedBlockPool pool(false, "test", c.blockSize, c.bubbleSize, kMemPoolAlloc, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.perBubble);
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
    }
}

TEST(FixedBlockPool, AddsBubblesOnDemandAndRecyclesLastInFirstOut)
{
    FixedBlockPool pool(false, "EventManager", 24, 4096, kMemPoolAlloc, 16);
    std::set<void*> seen;
    std::vector<char*> blocks;
    for (uint32_t i = 0; i < pool.GetBlocksPerBubble(); ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(seen.insert(block).second);
        if (i > 0)
        {
            EXPECT_EQ(block, blocks.back() + 24); // address order within a bubble
        }
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    // All 170 blocks of the first bubble are out, so this request forces a second one.
    void* extra = pool.Allocate(24);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);

    void* a = blocks[3];
    void* b = blocks[7];
    pool.Deallocate(a);
    pool.Deallocate(b);
    // If null entered the free list, the next Allocate would return it instead of b.
    pool.Deallocate(nullptr);
    // Recycled blocks come before the 169 still unused in the second bubble.
    EXPECT_EQ(pool.Allocate(), b);
    EXPECT_EQ(pool.Allocate(), a);
}

TEST(FixedBlockPool, RefusesRequestsLargerThanABlock)
{
    FixedBlockPool pool(true, "MeshIntermediateRenderer", 328, 32768, kMemPoolAlloc, 16);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pool.Allocate(329), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("requested larger amount than block size! requested: 329, blocksize: 328"), std::string::npos)
        << output;
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_NE(pool.Allocate(328), nullptr);
}

TEST(FixedBlockPool, BubblesGoBackWithThePoolAndTheGlobalList)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemPoolAlloc);
    const int before = allocator->GetNumberOfAllocations();
    {
        FixedBlockPool pool(false, "mempoolalloc", 64, 32768, kMemPoolAlloc, 16);
        // At 32768 / 64 = 512 blocks a bubble, 1000 need two. None is freed here, so the pool's
        // destructor must return both bubbles.
        for (int i = 0; i < 1000; ++i)
            pool.Allocate();
        EXPECT_EQ(pool.GetBubbleCount(), 2u);
    }
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);

    InitializeFixedBlockPoolList();
    for (uint32_t size : {32u, 64u, 128u})
    {
        FixedBlockPool* pool =
            velto::NewWithLabel<FixedBlockPool>(kMemPoolAlloc, false, "mempoolalloc", size, 32768, kMemPoolAlloc, 16);
        pool->Allocate();
        RegisterFixedBlockPool(pool);
    }
    EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), 3u);
    CleanupFixedBlockPoolList();
    EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), 0u);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);
}
