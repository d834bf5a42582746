#include "core/memory/VeltoDefaultAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
typedef VeltoDefaultAllocator<LowLevelAllocator> DefaultAllocator;

uint64_t HeaderOf(const void* block)
{
    uint64_t header;
    std::memcpy(&header, static_cast<const char*>(block) - 8, sizeof(header));
    return header;
}
} // namespace

TEST(VeltoDefaultAllocator, AlignedBlockCarriesItsHeaderAndPadding)
{
    DefaultAllocator allocator("test");
    void* block = allocator.Allocate(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    const uint64_t header = HeaderOf(block);
    EXPECT_EQ(header >> 1, 100u);
    if ((header & 1) != 0)
    {
        int32_t padding;
        std::memcpy(&padding, static_cast<char*>(block) - 12, sizeof(padding));
        ASSERT_GE(padding, 4);
        ASSERT_LT(padding, 64);
        const unsigned char* start = static_cast<unsigned char*>(block) - 8 - padding;
        for (int i = 0; i < padding - 4; ++i)
            EXPECT_EQ(start[i], 0xAA) << i;
    }
    EXPECT_TRUE(allocator.Deallocate(block));
}

TEST(VeltoDefaultAllocator, ServesSizesAndAlignmentsAndKnowsItsBlocks)
{
    DefaultAllocator allocator("test");
    struct Case
    {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 16}, {15, 16}, {16, 16}, {24, 32}, {100, 64}, {4096, 128}, {70000, 4096}, {3, 1}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* block = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        const uintptr_t alignment = c.alignment < 16 ? 16 : static_cast<uintptr_t>(c.alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << c.size;
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetPtrSize(block), c.size);
        std::memset(block, 0x77, c.size);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        EXPECT_TRUE(allocator.TryDeallocate(block));
    for (void* block : blocks)
        EXPECT_FALSE(allocator.Contains(block));
}

TEST(VeltoDefaultAllocator, RefusesPointersItDidNotMake)
{
    DefaultAllocator allocator("test");
    DefaultAllocator other("other");
    void* mine = allocator.Allocate(32, 16);
    void* theirs = other.Allocate(32, 16);
    void* system = std::malloc(32);
    alignas(16) char local[64];
    const void* strangers[] = {
        theirs, system, local + 16, nullptr, static_cast<char*>(mine) + 8, static_cast<char*>(mine) + 16,
        static_cast<char*>(mine) + 48}; // where the next block of the size would start
    for (const void* p : strangers)
    {
        EXPECT_FALSE(allocator.Contains(p)) << p;
        EXPECT_EQ(allocator.GetPtrSize(p), 0u);
        EXPECT_FALSE(allocator.Deallocate(const_cast<void*>(p)));
        if (p != nullptr)
        {
            EXPECT_EQ(allocator.Reallocate(const_cast<void*>(p), 64, 16), nullptr);
        }
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    allocator.Deallocate(mine);
    other.Deallocate(theirs);
    std::free(system);
}

TEST(VeltoDefaultAllocator, FiguresAreExact)
{
    DefaultAllocator allocator("test");
    void* a = allocator.Allocate(1000, 16);
    void* b = allocator.Allocate(2000, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 3000u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 3000u + 2 * 23);
    allocator.Deallocate(a);
    void* c = allocator.Allocate(500, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 2500u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 3000u);
    c = allocator.Reallocate(c, 1500, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 3500u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 3500u);
    const size_t bookkeeping = allocator.GetBookKeepingMemorySize();
    EXPECT_GE(bookkeeping, 2u * 23);
    allocator.Deallocate(b);
    allocator.Deallocate(c);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 3500u);
}

TEST(VeltoDefaultAllocator, ReallocateKeepsDataAcrossSizesAndAlignments)
{
    DefaultAllocator allocator("test");
    struct Step
    {
        size_t size;
        int alignment;
    };
    // Growing, shrinking, and alignment both raised and lowered (the latter
    // moves data that sits deeper in than the new alignment allows).
    const Step steps[] = {{64, 16}, {5000, 16}, {300, 256}, {20000, 256}, {128, 16}, {100000, 4096}, {40, 16}};
    char* block = nullptr;
    size_t kept = 0;
    for (const Step& step : steps)
    {
        block = static_cast<char*>(allocator.Reallocate(block, step.size, step.alignment));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % step.alignment, 0u);
        EXPECT_EQ(allocator.GetPtrSize(block), step.size);
        for (size_t i = 0; i < kept && i < step.size; ++i)
            ASSERT_EQ(block[i], static_cast<char>(i * 7)) << i;
        for (size_t i = 0; i < step.size; ++i)
            block[i] = static_cast<char>(i * 7);
        kept = step.size;
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), step.size);
    }
    // A request the system cannot serve leaves the block as it was.
    EXPECT_EQ(allocator.Reallocate(block, size_t(1) << 46, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(block));
    EXPECT_EQ(block[39], static_cast<char>(39 * 7));
    EXPECT_EQ(allocator.Allocate(size_t(1) << 52, 16), nullptr);
    allocator.Deallocate(block);
}

// Reallocations within the thread-kept sizes: in place within a size class,
// through a kept or new block across classes, with the figures exact at every
// step (the old size leaves before the new one is counted) and the data kept.
TEST(VeltoDefaultAllocator, SmallReallocationsKeepDataAndExactFigures)
{
    DefaultAllocator allocator("test");
    void* other = allocator.Allocate(1000, 16); // a neighbour the figures include
    const size_t steps[] = {16, 32, 20, 31, 300, 4096, 3500, 3585, 100, 257, 4096, 1};
    char* block = nullptr;
    size_t kept = 0;
    size_t peak = 1000;
    int written = 0;                        // the round whose pattern the block holds
    for (int round = 0; round < 3; ++round) // later rounds find blocks kept by the earlier ones
    {
        for (size_t size : steps)
        {
            char* moved = static_cast<char*>(allocator.Reallocate(block, size, 16));
            ASSERT_NE(moved, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 16, 0u);
            if (block != nullptr && velto::memory::BlockCacheClass(size) == velto::memory::BlockCacheClass(kept))
            {
                EXPECT_EQ(moved, block) << "a size of the same class stays in place: " << kept << " to " << size;
            }
            for (size_t i = 0; i < kept && i < size; ++i)
                ASSERT_EQ(moved[i], static_cast<char>(i * 13 + written)) << kept << " to " << size << " at " << i;
            EXPECT_EQ(allocator.GetPtrSize(moved), size);
            EXPECT_TRUE(allocator.Contains(moved));
            if (block != nullptr && moved != block)
            {
                EXPECT_FALSE(allocator.Contains(block));
            }
            EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
            EXPECT_EQ(allocator.GetAllocatedMemorySize(), 1000 + size);
            peak = std::max(peak, 1000 + size);
            EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), peak);
            for (size_t i = 0; i < size; ++i)
                moved[i] = static_cast<char>(i * 13 + round);
            written = round;
            block = moved;
            kept = size;
        }
    }
    EXPECT_TRUE(allocator.Deallocate(block));
    EXPECT_TRUE(allocator.Deallocate(other));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

// A small block moved to another size class, grown or shrunk, keeps every
// byte it can hold, whatever its length: the copy goes in pieces with an
// overlapping tail, so each length meets its own edge.
TEST(VeltoDefaultAllocator, SmallBlocksMovedToAnotherClassKeepEveryByte)
{
    DefaultAllocator allocator("test");
    for (size_t size = 1; size <= velto::memory::kSmallMaxSize; ++size)
    {
        for (const size_t target : {size + 16, size > 16 ? size - 16 : size + 32})
        {
            char* block = static_cast<char*>(allocator.Allocate(size, 16));
            ASSERT_NE(block, nullptr);
            for (size_t i = 0; i < size; ++i)
                block[i] = static_cast<char>(i * 29 + size);
            char* moved = static_cast<char*>(allocator.Reallocate(block, target, 16));
            ASSERT_NE(moved, nullptr);
            ASSERT_NE(moved, block) << size << " to " << target << " changes class";
            for (size_t i = 0; i < std::min(size, target); ++i)
                ASSERT_EQ(moved[i], static_cast<char>(i * 29 + size)) << size << " to " << target << " at " << i;
            EXPECT_EQ(allocator.GetPtrSize(moved), target);
            allocator.Deallocate(moved);
        }
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

// Blocks spread over far more 256 KiB ranges than a thread remembers: each
// is still found, freed once and refused the second time.
TEST(VeltoDefaultAllocator, BlocksOverManyRangesAreFoundAfterOthers)
{
    DefaultAllocator allocator("test");
    std::vector<void*> blocks;
    std::vector<void*> spacers;
    for (int i = 0; i < 400; ++i)
    {
        blocks.push_back(allocator.Allocate(64, 16));
        spacers.push_back(std::malloc(300 << 10)); // pushes the next block into another range
    }
    size_t live = blocks.size();
    // Every other block first, then the rest from the far end.
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        ASSERT_TRUE(allocator.Contains(blocks[i])) << i;
        EXPECT_TRUE(allocator.TryDeallocate(blocks[i])) << i;
        EXPECT_FALSE(allocator.Contains(blocks[i])) << i;
        --live;
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), static_cast<int>(live));
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2)
    {
        void* grown = allocator.Reallocate(blocks[i], 80, 16);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(allocator.Deallocate(grown)) << i;
        EXPECT_FALSE(allocator.Deallocate(grown)) << i;
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    for (void* spacer : spacers)
        std::free(spacer);
}

// Blocks above the small-page sizes are kept per thread for reuse.
TEST(VeltoDefaultAllocator, ThreadsKeepFreedMidSizeBlocks)
{
    using velto::memory::BlockCacheSystemSize;
    using velto::memory::kBlockCacheDepth;
    DefaultAllocator allocator("test");
    const size_t perBlock = BlockCacheSystemSize(velto::memory::BlockCacheClass(1000));

    void* first = allocator.Allocate(1000, 16);
    EXPECT_TRUE(allocator.TryDeallocate(first));
    EXPECT_FALSE(allocator.Contains(first));
    EXPECT_FALSE(allocator.Deallocate(first)); // a second free is refused, cached or not
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetThreadCachedMemorySize(), kBlockCacheDepth > 0 ? perBlock : 0u);

    // Any request of the same class takes the kept memory.
    void* again = allocator.Allocate(900, 16);
    if (kBlockCacheDepth > 0)
    {
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(allocator.GetPtrSize(again), 900u);
    EXPECT_EQ(allocator.GetThreadCachedMemorySize(), 0u);
    allocator.Deallocate(again);

    // Only so many per class are kept.
    std::vector<void*> blocks;
    for (int i = 0; i < kBlockCacheDepth + 3; ++i)
        blocks.push_back(allocator.Allocate(1000, 16));
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetThreadCachedMemorySize(), perBlock * static_cast<size_t>(kBlockCacheDepth));

    // A thread's cache goes back to the system when the thread ends.
    size_t reservedOnThread = 0;
    std::thread worker(
        [&]
        {
            void* block = allocator.Allocate(600, 16);
            allocator.Deallocate(block);
            reservedOnThread = allocator.GetThreadCachedMemorySize();
        });
    worker.join();
    EXPECT_EQ(reservedOnThread,
              perBlock * static_cast<size_t>(kBlockCacheDepth) +
                  (kBlockCacheDepth > 0 ? BlockCacheSystemSize(velto::memory::BlockCacheClass(600)) : 0));
    EXPECT_EQ(allocator.GetThreadCachedMemorySize(), perBlock * static_cast<size_t>(kBlockCacheDepth));
}

// The cache of freed small blocks is the thread's, not a label's: the figures
// count live blocks only, each at its size plus 23, whichever path served or
// took it back.
TEST(VeltoDefaultAllocator, FiguresCountLiveBlocksWhateverTheCacheKeeps)
{
    DefaultAllocator allocator("test");
    const size_t sizes[] = {1, 15, 16, 100, 255, 256, 257, 4000};
    for (size_t size : sizes)
    {
        for (int round = 0; round < 3; ++round) // the first round fills the cache, the later ones take from it
        {
            const size_t bookkeepingBefore = allocator.GetBookKeepingMemorySize();
            void* block = allocator.Allocate(size, 16);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(allocator.GetAllocatedMemorySize(), size) << size << " round " << round;
            EXPECT_EQ(allocator.GetReservedMemorySize(), size + 23) << size << " round " << round;
            EXPECT_EQ(allocator.GetNumberOfAllocations(), 1) << size;
            EXPECT_GE(allocator.GetBookKeepingMemorySize(), bookkeepingBefore + 23) << size;
            ASSERT_TRUE(allocator.Deallocate(block));
            EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u) << size << " round " << round;
            EXPECT_EQ(allocator.GetReservedMemorySize(), 0u) << size << " round " << round;
            EXPECT_EQ(allocator.GetNumberOfAllocations(), 0) << size;
        }
    }
    // Two live blocks of which one came from the cache.
    void* a = allocator.Allocate(1, 16);
    void* b = allocator.Allocate(200, 16);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 1u + 23 + 200 + 23);
    allocator.Deallocate(a);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 200u + 23);
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
}

// Small blocks freed on threads that do not own their pages: each free is
// counted once, the block is refused afterwards, and its memory serves the
// owner again instead of being lost.
TEST(VeltoDefaultAllocator, SmallBlocksFreedOnOtherThreadsComeBack)
{
    DefaultAllocator allocator("test");
    constexpr int kBlocks = 3000; // several pages of the class
    std::vector<uintptr_t> firstPages; // the 64 KiB pages the first round's blocks lie in
    for (int round = 0; round < 3; ++round)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
        {
            void* block = allocator.Allocate(48, 16);
            ASSERT_NE(block, nullptr);
            std::memset(block, round, 48);
            blocks.push_back(block);
        }
        EXPECT_EQ(allocator.GetNumberOfAllocations(), kBlocks);
        std::vector<void*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a block handed out twice";
        std::thread first([&] {
            for (size_t i = 0; i < blocks.size(); i += 2)
                EXPECT_TRUE(allocator.Deallocate(blocks[i]));
        });
        std::thread second([&] {
            for (size_t i = 1; i < blocks.size(); i += 2)
                EXPECT_TRUE(allocator.Deallocate(blocks[i]));
        });
        first.join();
        second.join();
        EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
        EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
        for (size_t i = 0; i < blocks.size(); i += 97)
        {
            EXPECT_FALSE(allocator.Contains(blocks[i]));
            EXPECT_FALSE(allocator.Deallocate(blocks[i]));
        }
        // The owner takes the freed memory back before it asks for more.
        for (void* block : blocks)
        {
            const uintptr_t page = reinterpret_cast<uintptr_t>(block) >> 16;
            if (round == 0)
                firstPages.push_back(page);
            else if (velto::memory::kSmallPagesEnabled)
            {
                ASSERT_TRUE(std::binary_search(firstPages.begin(), firstPages.end(), page)) << "round " << round;
            }
        }
        std::sort(firstPages.begin(), firstPages.end());
    }
}

// After a large set of small blocks is freed in random order, a small set
// with random replacements (a little more than a page of them) keeps to the
// few pages it needs: it does not wander over every page the large one left,
// nor is a live block handed out again from a page cut afresh.
TEST(VeltoDefaultAllocator, ASmallLiveSetAfterALargeOneKeepsToFewPages)
{
    DefaultAllocator allocator("test");
    unsigned seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::vector<void*> large(60000); // 64-byte slots: about 60 pages of 64 KiB
    for (void*& block : large)
        ASSERT_NE(block = allocator.Allocate(48, 16), nullptr);
    for (size_t i = large.size() - 1; i > 0; --i)
        std::swap(large[i], large[next() % (i + 1)]);
    for (void* block : large)
        ASSERT_TRUE(allocator.Deallocate(block));
    ASSERT_EQ(allocator.GetNumberOfAllocations(), 0);

    constexpr size_t kLive = 1500; // more than one page holds
    std::vector<void*> live;
    std::vector<uintptr_t> pages;
    std::vector<void*> sorted;
    auto take = [&] {
        void* block = allocator.Allocate(48, 16);
        ASSERT_NE(block, nullptr);
        ASSERT_FALSE(std::binary_search(sorted.begin(), sorted.end(), block)) << "a live block handed out again";
        sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), block), block);
        std::memset(block, 0x3C, 48);
        live.push_back(block);
        pages.push_back(reinterpret_cast<uintptr_t>(block) >> 16);
    };
    for (size_t i = 0; i < kLive; ++i)
        take();
    for (int step = 0; step < 40000 && !HasFatalFailure(); ++step)
    {
        const size_t k = next() % live.size();
        EXPECT_EQ(static_cast<unsigned char*>(live[k])[47], 0x3C);
        sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), live[k]));
        ASSERT_TRUE(allocator.Deallocate(live[k]));
        live[k] = live.back();
        live.pop_back();
        take();
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), static_cast<int>(kLive));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), kLive * 48);
    if (velto::memory::kSmallPagesEnabled)
    {
        std::sort(pages.begin(), pages.end());
        const size_t distinct = static_cast<size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
        EXPECT_LE(distinct, 6u) << "pages the small set's blocks came from";
    }
    for (void* block : live)
        EXPECT_TRUE(allocator.Deallocate(block));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

// An allocator that goes with blocks still live leaves their memory readable
// and to no one: a later allocator does not take them for its own.
TEST(VeltoDefaultAllocator, LiveSmallBlocksOutliveTheirAllocator)
{
    char* kept[3];
    {
        DefaultAllocator allocator("gone");
        const size_t sizes[] = {16, 100, 256};
        for (int i = 0; i < 3; ++i)
        {
            kept[i] = static_cast<char*>(allocator.Allocate(sizes[i], 16));
            ASSERT_NE(kept[i], nullptr);
            std::memset(kept[i], 0x5A, sizes[i]);
        }
        allocator.Deallocate(allocator.Allocate(64, 16));
    }
    for (int round = 0; round < 2; ++round) // the second takes the first's place in the registry
    {
        DefaultAllocator later("later");
        void* own = later.Allocate(100, 16);
        for (char* block : kept)
        {
            EXPECT_FALSE(later.Contains(block));
            EXPECT_FALSE(later.Deallocate(block));
            EXPECT_EQ(block[0], 0x5A);
            EXPECT_EQ(block[15], 0x5A);
        }
        EXPECT_EQ(later.GetNumberOfAllocations(), 1);
        later.Deallocate(own);
    }
    // Without small pages they are system blocks, which the system takes back.
    if (!velto::memory::kSmallPagesEnabled)
    {
        for (char* block : kept)
            std::free(velto::memory::BlockHeaderStart(block));
    }
}

TEST(BlockStartMap, GrowsPastFiveRegions)
{
    // The map never touches the memory it marks, so any address will do.
    velto::memory::BlockStartMap map;
    std::vector<const void*> blocks;
    for (uintptr_t region = 0; region < 40; ++region)
    {
        for (uintptr_t offset : {uintptr_t(0x10), uintptr_t(0x7ffffff0), uintptr_t(0xfffffff0)})
            blocks.push_back(reinterpret_cast<const void*>(((region + 0x10) << 32) + offset));
    }
    for (const void* block : blocks)
        ASSERT_TRUE(map.Add(block, 10));
    EXPECT_EQ(map.GetTotals().count, static_cast<int64_t>(blocks.size()));
    for (const void* block : blocks)
    {
        EXPECT_TRUE(map.Contains(block));
        EXPECT_FALSE(map.Contains(static_cast<const char*>(block) + 16));
    }
    for (const void* block : blocks)
    {
        const velto::memory::BlockStartMap::CachedMarker found = map.Find(block);
        ASSERT_NE(found.marker, nullptr);
        map.Remove(found, 10);
    }
    for (const void* block : blocks)
        EXPECT_FALSE(map.Contains(block));
    EXPECT_EQ(map.GetTotals().used, 0);
    EXPECT_EQ(map.GetPeak(), static_cast<int64_t>(blocks.size() * 10));
}

TEST(BlockStartMap, NeighbouringGranulesKeepTheirOwnMarks)
{
    // Eight blocks 16 bytes apart share one byte of their leaf: each mark and
    // each removal is its own, from one thread and from two at once.
    velto::memory::BlockStartMap map;
    const uintptr_t base = (uintptr_t(0x21) << 32) + 0x40000;
    auto at = [&](int granule) { return reinterpret_cast<const void*>(base + 16 * uintptr_t(granule)); };
    for (int g = 0; g < 8; ++g)
        ASSERT_TRUE(map.Add(at(g), 10));
    for (int g = 0; g < 8; g += 2)
        map.Remove(map.Find(at(g)), 10);
    for (int g = 0; g < 9; ++g)
        EXPECT_EQ(map.Contains(at(g)), g % 2 == 1 && g < 8) << g;
    for (int g = 1; g < 8; g += 2)
        map.Remove(map.Find(at(g)), 10);

    auto churn = [&](int first)
    {
        for (int round = 0; round < 20000; ++round)
            for (int g = first; g < 8; g += 2)
            {
                ASSERT_TRUE(map.Add(at(g), 10));
                const velto::memory::BlockStartMap::CachedMarker found = map.Find(at(g));
                ASSERT_NE(found.marker, nullptr) << g;
                if (round + 1 < 20000)
                    map.Remove(found, 10);
            }
    };
    std::thread even(churn, 0), odd(churn, 1);
    even.join();
    odd.join();
    for (int g = 0; g < 8; ++g)
        EXPECT_TRUE(map.Contains(at(g))) << g;
    EXPECT_EQ(map.GetTotals().count, 8);
}

TEST(BlockStartMap, ANewRangeOfAddressesCostsAFewKilobytes)
{
    // The engine's blocks keep landing in ranges of 256 KiB they never used
    // (the heap's old holes, new mappings), and each range's leaf stays for
    // the process's life.
    velto::memory::BlockStartMap map;
    const uintptr_t base = uintptr_t(0x22) << 32;
    ASSERT_TRUE(map.Add(reinterpret_cast<const void*>(base + 16), 10));
    const int64_t before = map.GetNodeBytes();
    constexpr int kRanges = 64;
    for (int r = 1; r <= kRanges; ++r)
        ASSERT_TRUE(map.Add(reinterpret_cast<const void*>(base + (uintptr_t(r) << 18) + 0x1230), 10));
    EXPECT_LE((map.GetNodeBytes() - before) / kRanges, 2048);
}
