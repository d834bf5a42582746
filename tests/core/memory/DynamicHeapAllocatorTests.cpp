/*
 * Exercises the pooled heap on top and the TLSF allocator by itself. The heap tests use 1 MiB
 * pools and check which requests go to a pool, which get a block of their own, and that figures
 * return to zero once everything is freed. The TLSF tests build a pool inside a local vector, so
 * block sizes, splits and merges can be predicted to the byte. That vector must outlive its
 * control handle, since the control structure lies in the same memory.
 */
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/Tlsf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
constexpr size_t kPool = size_t(1) << 20;
} // namespace

TEST(DynamicHeapAllocator, LargeRequestsBypassThePools)
{
    HeapAllocator heap(kPool, 0, true, "test");
    void* large = heap.Allocate(300 << 10, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPtrSize(large), size_t(300) << 10);

    // 200 KiB still goes to a pool while 300 KiB does not, so the limit for a 1 MiB pool lies
    // between them, well below the pool's own size.
    void* pooled = heap.Allocate(200 << 10, 16);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    // A lower bound only, as pools and large blocks may reserve extra bytes for their own
    // bookkeeping.
    EXPECT_GE(heap.GetReservedMemorySize(), kPool + (size_t(300) << 10));
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_TRUE(heap.Contains(pooled));

    EXPECT_TRUE(heap.Deallocate(pooled));
    EXPECT_EQ(heap.GetPoolCount(), 0); // an empty pool goes back to the system
    EXPECT_TRUE(heap.Deallocate(large));
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, AdjustedSizeFollowsTheSizeClasses)
{
    struct Case
    {
        size_t size;
        size_t alignment;
        size_t adjusted;
    };
    // Sizes round up to the alignment first, and from 1024 on to a 32nd of their power of two.
    // 1025 becomes 1040, then 1056 in steps of 32; 70000 lies between 65536 and 131072, where the
    // step is 2048, so it becomes 35 * 2048 = 71680.
    const Case cases[] = {{1, 16, 16},      {17, 16, 32},     {33, 16, 48},       {100, 8, 104},
                          {1000, 16, 1008}, {1025, 16, 1056}, {70000, 16, 71680}, {5, 64, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(HeapAllocator::AdjustedSize(c.size, c.alignment), c.adjusted) << c.size;
}

TEST(DynamicHeapAllocator, RandomUseKeepsDataAlignmentAndIntegrity)
{
    HeapAllocator heap(kPool, 256, true, "test");
    // The fixed seed gives the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 random(7);
    struct Live
    {
        unsigned char* block;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step)
    {
        const unsigned action = random() % 3;
        if (action == 0 || live.empty())
        {
            // About one request in eight may reach 100000 bytes, the others stay within 600, which
            // mixes long and short blocks in the same pools. Alignments run from 8 to 128.
            const size_t size = 1 + random() % (random() % 8 == 0 ? 100000 : 600);
            const int alignment = 8 << (random() % 5);
            auto* block = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(block, fill, size);
            live.push_back({block, size, fill});
        }
        else
        {
            const size_t index = random() % live.size();
            Live& entry = live[index];
            // Sampling every 97th byte keeps this cheap: about 1031 reads for a block of 100000
            // bytes.
            for (size_t i = 0; i < entry.size; i += 97)
                ASSERT_EQ(entry.block[i], entry.fill);
            if (action == 1)
            {
                EXPECT_TRUE(heap.Deallocate(entry.block));
                // The erase shifts later entries down, so the reference entry no longer names the
                // freed block after this.
                live.erase(live.begin() + static_cast<long>(index));
            }
            else
            {
                const size_t size = 1 + random() % 3000;
                auto* grown = static_cast<unsigned char*>(heap.Reallocate(entry.block, size, 16));
                ASSERT_NE(grown, nullptr);
                for (size_t i = 0; i < std::min(size, entry.size); ++i)
                    ASSERT_EQ(grown[i], entry.fill);
                // Refills the whole block, because bytes gained by growing hold no pattern yet and
                // later steps sample up to the new size.
                std::memset(grown, entry.fill, size);
                entry.block = grown;
                entry.size = size;
            }
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity());
        }
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), static_cast<int>(live.size()));
    for (const Live& entry : live)
        EXPECT_TRUE(heap.Deallocate(entry.block));
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, ForeignBlocksAreNotTouched)
{
    HeapAllocator heap(kPool, 0, true, "test");
    void* mine = heap.Allocate(64, 16);
    void* system = std::malloc(64);
    EXPECT_FALSE(heap.Contains(system));
    EXPECT_FALSE(heap.Deallocate(system));
    EXPECT_EQ(heap.Reallocate(system, 128, 16), nullptr);
    EXPECT_EQ(heap.GetPtrSize(system), 0u);
    EXPECT_EQ(heap.Allocate(size_t(1) << 52, 16), nullptr);
    EXPECT_TRUE(heap.Deallocate(mine));
    // Valid only because the refused Deallocate and Reallocate above left the block alone; had
    // either released it, this would be a double free.
    std::free(system);
}

// A request of 2^46 bytes is expected to fail four probes, each printing its own line, before the
// final message. The text is compared whole, so wording, order and the number of attempts are all
// fixed here.
TEST(DynamicHeapAllocator, ProbesBeforeGivingUpOnALargeBlock)
{
    HeapAllocator heap(kPool, 0, true, "test");
    testing::internal::CaptureStdout();
    EXPECT_EQ(heap.Allocate(size_t(1) << 46, 16), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string size = std::to_string(size_t(1) << 46);
    std::string expected;
    for (int attempt = 1; attempt <= 4; ++attempt)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(attempt) +
                    " failed - Could not get memory for large allocation " + size + ".\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation " + size + "!\n";
    EXPECT_EQ(output, expected);
}

TEST(Tlsf, PoolMustHoldTheControlStructureAndOneBlock)
{
    EXPECT_EQ(velto::tlsf::ControlSize(), 6536u);
    // The 40 bytes beyond the control structure hold one block of 24 bytes and 16 bytes of block
    // bookkeeping.
    EXPECT_EQ(velto::tlsf::MinimumPoolMemory(), 6576u);
    std::vector<char> memory(8192);
    testing::internal::CaptureStdout();
    EXPECT_EQ(velto::tlsf::CreateWithPool(memory.data(), 6575), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");

    velto::tlsf::Control control = velto::tlsf::CreateWithPool(memory.data(), 6576);
    ASSERT_NE(control, nullptr);
    // Asked while the pool is still untouched, so the failure comes from the size alone and not
    // from a block in use.
    EXPECT_EQ(velto::tlsf::Malloc(control, 25), nullptr);
    void* only = velto::tlsf::Malloc(control, 24);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(velto::tlsf::BlockSize(only), 24u);
    EXPECT_EQ(velto::tlsf::Malloc(control, 1), nullptr);
    velto::tlsf::Free(control, only);
    EXPECT_TRUE(velto::tlsf::Check(control));
}

TEST(Tlsf, MergesNeighboursAndReallocatesInPlace)
{
    std::vector<char> memory(64 << 10);
    velto::tlsf::Control control = velto::tlsf::CreateWithPool(memory.data(), memory.size());
    ASSERT_NE(control, nullptr);
    void* a = velto::tlsf::Malloc(control, 100);
    void* b = velto::tlsf::Malloc(control, 100);
    void* c = velto::tlsf::Malloc(control, 100);
    ASSERT_TRUE(a && b && c);
    // Sizes round up to a multiple of 8, so 100 becomes 104.
    EXPECT_EQ(velto::tlsf::BlockSize(a), 104u);

    // c's right neighbour is free: it grows in place; b's is used: it cannot.
    EXPECT_EQ(velto::tlsf::ReallocInPlace(control, c, 5000), c);
    EXPECT_GE(velto::tlsf::BlockSize(c), 5000u);
    EXPECT_EQ(velto::tlsf::ReallocInPlace(control, b, 500), nullptr);
    // A refused growth must leave the block at its old size.
    EXPECT_EQ(velto::tlsf::BlockSize(b), 104u);
    // Once c goes, b can take its place; shrinking always works.
    velto::tlsf::Free(control, c);
    EXPECT_EQ(velto::tlsf::ReallocInPlace(control, b, 500), b);
    EXPECT_EQ(velto::tlsf::ReallocInPlace(control, b, 40), b);
    EXPECT_EQ(velto::tlsf::BlockSize(b), 40u);

    for (size_t alignment : {16u, 32u, 64u, 256u, 4096u})
    {
        void* aligned = velto::tlsf::Memalign(control, alignment, 72);
        ASSERT_NE(aligned, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % alignment, 0u);
        EXPECT_GE(velto::tlsf::BlockSize(aligned), 72u);
        velto::tlsf::Free(control, aligned);
    }
    EXPECT_TRUE(velto::tlsf::Check(control));
    EXPECT_TRUE(velto::tlsf::CheckPool(velto::tlsf::GetPool(control)));

    velto::tlsf::Free(control, a);
    velto::tlsf::Free(control, b);
    // All merged back into one free block.
    int blocks = 0;
    // The walker captures nothing, so it can be passed as a plain function pointer; the counter
    // reaches it through the last argument.
    velto::tlsf::WalkPool(
        velto::tlsf::GetPool(control),
        [](void*, size_t, bool used, void* count)
        {
            EXPECT_FALSE(used);
            ++*static_cast<int*>(count);
        },
        &blocks);
    EXPECT_EQ(blocks, 1);
}

TEST(Tlsf, DefaultWalkerPrintsEveryBlock)
{
    std::vector<char> memory(16 << 10);
    velto::tlsf::Control control = velto::tlsf::CreateWithPool(memory.data(), memory.size());
    void* used = velto::tlsf::Malloc(control, 24);
    testing::internal::CaptureStdout();
    velto::tlsf::WalkPool(velto::tlsf::GetPool(control), nullptr, nullptr);
    const std::string output = testing::internal::GetCapturedStdout();

    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> states;
    std::vector<unsigned> sizes;
    while (std::getline(lines, line))
    {
        void* block = nullptr;
        void* header = nullptr;
        char state[8] = {};
        unsigned size = 0;
        // The size is printed in hexadecimal, so 24 appears as 18. The width in %7s leaves room
        // for the terminator in state.
        ASSERT_EQ(std::sscanf(line.c_str(), "\t%p %7s size: %x (%p)", &block, state, &size, &header), 4) << line;
        states.push_back(state);
        sizes.push_back(size);
        if (states.size() == 1)
        {
            EXPECT_EQ(block, used);
        }
    }
    // One allocation splits the pool in two: the used block, then the free rest.
    ASSERT_EQ(states.size(), 2u) << output;
    EXPECT_EQ(states[0], "used");
    EXPECT_EQ(sizes[0], 24u);
    EXPECT_EQ(states[1], "free");
    // getline accepts a last line without its newline, so the ending is checked separately.
    EXPECT_EQ(output.back(), '\n');
    velto::tlsf::Free(control, used);
}
