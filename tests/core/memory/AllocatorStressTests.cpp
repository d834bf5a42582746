// Several threads allocating, handing blocks to each other and freeing them,
// for a bounded time. Meant for the thread sanitizer build as much as for the
// figures it checks.
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/FixedBlockPool.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/ThreadsafeLinearAllocator.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Each test starts this many threads and keeps them busy for the duration below.
constexpr int kThreads = 4;
constexpr auto kDuration = std::chrono::milliseconds(400);

// Carries its label along, because whichever thread frees the block must pass the label it was
// allocated with. Tests that call one allocator directly leave it at 0.
struct Block
{
    unsigned char* memory;
    size_t size;
    MemoryLabel label;
};

// Blocks handed from one thread to another.
class Exchange
{
public:
    // Hands over ownership: after this call the block may be freed by another thread at any
    // moment. The lock also makes the bytes written before Put visible to the thread that takes
    // the block.
    void Put(const Block& block)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocks.push_back(block);
    }
    // Returns false at once when there is nothing to take, so no thread waits for another. The
    // newest block goes first.
    bool Take(Block* block)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Blocks.empty())
            return false;
        *block = m_Blocks.back();
        m_Blocks.pop_back();
        return true;
    }

private:
    std::mutex m_Mutex;
    std::vector<Block> m_Blocks;
};

// Derived from the address, so blocks that overlap would most likely spoil each other's bytes. The
// low four bits are dropped because they are zero at 16 byte alignment: address 0x1230 gives 0x23.
// A block that moves needs a new fill.
unsigned char Pattern(const Block& block)
{
    return static_cast<unsigned char>(reinterpret_cast<uintptr_t>(block.memory) >> 4);
}

void Fill(const Block& block)
{
    std::memset(block.memory, Pattern(block), block.size);
}

// Samples every 61st byte plus the last one, which keeps large blocks cheap to check: for size 100
// it reads bytes 0, 61 and 99. The size must be at least 1, or size - 1 would wrap around.
bool Intact(const Block& block)
{
    for (size_t i = 0; i < block.size; i += 61)
    {
        if (block.memory[i] != Pattern(block))
            return false;
    }
    return block.memory[block.size - 1] == Pattern(block);
}

// All threads share one deadline and one body. The index is captured by value because the loop
// changes it. Joining before returning keeps the captured locals alive and lets the caller read
// the results without further locking.
template <class Body> void RunThreads(Body body)
{
    const auto deadline = std::chrono::steady_clock::now() + kDuration;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { body(t, deadline); });
    for (std::thread& thread : threads)
        thread.join();
}

// A snapshot of an allocator's totals, taken on construction. Equal snapshots before and after a
// run mean that every block was given back.
struct Figures
{
    size_t used;
    int count;
    explicit Figures(BaseAllocator* allocator)
        : used(allocator->GetAllocatedMemorySize()), count(allocator->GetNumberOfAllocations())
    {
    }
    bool operator==(const Figures& other) const { return used == other.used && count == other.count; }
};
} // namespace

TEST(AllocatorStress, LabelledBlocksFreedOnOtherThreads)
{
    MemoryManager& manager = GetMemoryManager();
    const MemoryLabel labels[] = {kMemDefault,      kMemBaseObject, kMemTexture, kMemNewDelete,
                                  kMemTempJobAlloc, kMemString,     kMemProfiler};
    // Allocators are looked up by name, and before[i] belongs to watched[i]. The snapshots must be
    // taken before any thread starts.
    std::vector<BaseAllocator*> watched;
    std::vector<Figures> before;
    for (const char* name : {"ALLOC_DEFAULT", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_JOB"})
    {
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            if (std::strcmp(manager.GetAllocator(i)->GetName(), name) == 0)
                watched.push_back(manager.GetAllocator(i));
        }
    }
    for (BaseAllocator* allocator : watched)
        before.emplace_back(allocator);

    Exchange exchange;
    std::atomic<int> damaged{0};
    std::atomic<long> operations{0};
    RunThreads(
        [&](int seed, std::chrono::steady_clock::time_point deadline)
        {
            // Comes before the first allocation on this thread and is paired with ThreadCleanup
            // after the last free.
            manager.ThreadInitialize(0);
            // Each thread draws its own repeatable sequence, though the interleaving of threads
            // still differs between runs.
            std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 1);
            std::vector<Block> own;
            long count = 0;
            do // at least one round, however loaded the machine
            {
                for (int step = 0; step < 64; ++step, ++count)
                {
                    // Of eight values, 0 to 2 allocate, 3 and 4 free a block from the exchange, 5
                    // reallocates, 6 frees an own block and 7 uses temporary memory. When own is
                    // empty, 5 and 6 fall through to the temporary branch too.
                    const unsigned action = random() % 8;
                    if (action < 3)
                    {
                        Block block;
                        block.label = labels[random() % std::size(labels)];
                        // About one block in 32 may reach 300000 bytes and the rest stay within
                        // 700, so small and large requests mix.
                        block.size = 1 + random() % (random() % 32 == 0 ? 300000 : 700);
                        // The alignment is 16, 32 or 64.
                        block.memory = static_cast<unsigned char*>(
                            AllocateWithLabel(block.size, block.label, 0, 16 << (random() % 3), "", __LINE__));
                        // Must happen before Put, since from then on another thread may check or
                        // free the block.
                        Fill(block);
                        if (random() % 2 == 0)
                            exchange.Put(block);
                        else
                            own.push_back(block);
                    }
                    else if (action < 5)
                    {
                        Block block;
                        if (exchange.Take(&block))
                        {
                            // Adds 0 or 1. The check has to precede the free, after which the
                            // memory may belong to someone else.
                            damaged += !Intact(block);
                            FreeWithLabel(block.memory, block.label);
                        }
                    }
                    else if (action == 5 && !own.empty())
                    {
                        Block& block = own[random() % own.size()];
                        const size_t size = 1 + random() % 2000;
                        auto* moved = static_cast<unsigned char*>(
                            ReallocateWithLabel(block.memory, size, 16, block.label, 0, "", __LINE__));
                        // block.memory still holds the old address here, which is what the old
                        // contents were derived from; the address is only replaced after the
                        // comparison.
                        const unsigned char old = Pattern(block);
                        // Only the smaller of the two sizes is preserved: shrinking from 700 to
                        // 100 leaves bytes 0 and 61 to compare.
                        for (size_t i = 0; i < std::min(size, block.size); i += 61)
                            damaged += moved[i] != old;
                        block.memory = moved;
                        block.size = size;
                        // The new address implies a new pattern, and a grown block has a tail that
                        // was never written.
                        Fill(block);
                    }
                    else if (action == 6 && !own.empty())
                    {
                        damaged += !Intact(own.back());
                        FreeWithLabel(own.back().memory, own.back().label);
                        own.pop_back();
                    }
                    else
                    {
                        // Temporary memory stays on its own thread.
                        void* temps[4];
                        for (void*& temp : temps)
                        {
                            temp = AllocateWithLabel(1 + random() % 5000, kMemTempAlloc, 0, 16, "", __LINE__);
                            std::memset(temp, 1, 1);
                        }
                        // Freed in the order 1, 0, 3, 2, so temporary memory has to cope with
                        // frees that are not strictly last in, first out.
                        FreeWithLabel(temps[1], kMemTempAlloc);
                        FreeWithLabel(temps[0], kMemTempAlloc);
                        FreeWithLabel(temps[3], kMemTempAlloc);
                        FreeWithLabel(temps[2], kMemTempAlloc);
                    }
                }
            } while (std::chrono::steady_clock::now() < deadline);
            // Blocks this thread still owns would otherwise show up as a difference in the figures
            // at the end.
            for (const Block& block : own)
                FreeWithLabel(block.memory, block.label);
            manager.ThreadCleanup();
            // Counted locally and added once, which keeps the threads from contending for the
            // counter on every step.
            operations += count;
        });
    Block block;
    // The threads have joined, so this drains what nobody took. It must finish before the figures
    // are compared.
    while (exchange.Take(&block))
    {
        damaged += !Intact(block);
        FreeWithLabel(block.memory, block.label);
    }
    EXPECT_EQ(damaged.load(), 0);
    // The do loop guarantees one round of 64 steps per thread, so at least 4 * 64 = 256.
    EXPECT_GE(operations.load(), kThreads * 64);
    for (size_t i = 0; i < watched.size(); ++i)
        EXPECT_TRUE(Figures(watched[i]) == before[i]) << watched[i]->GetName();
}

TEST(AllocatorStress, HeapAllocatorUnderContention)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(size_t(256) << 10, 512, true, "stress");
    Exchange exchange;
    std::atomic<int> damaged{0};
    RunThreads(
        [&](int seed, std::chrono::steady_clock::time_point deadline)
        {
            std::mt19937 random(static_cast<unsigned>(seed) + 99);
            while (std::chrono::steady_clock::now() < deadline)
            {
                for (int step = 0; step < 64; ++step)
                {
                    if (random() % 2 == 0)
                    {
                        // The label is unused here, as the blocks go straight back to this heap.
                        Block block{nullptr, 1 + random() % (random() % 16 == 0 ? 100000 : 900), 0};
                        block.memory = static_cast<unsigned char*>(heap.Allocate(block.size, 16));
                        Fill(block);
                        exchange.Put(block);
                    }
                    else
                    {
                        Block block;
                        if (exchange.Take(&block))
                        {
                            damaged += !Intact(block);
                            // Has to be asked while the block is still allocated.
                            damaged += !heap.Contains(block.memory);
                            heap.Deallocate(block.memory);
                        }
                    }
                }
            }
        });
    Block block;
    // The integrity check and the zero totals below describe an empty heap, so the leftovers go
    // first.
    while (exchange.Take(&block))
        heap.Deallocate(block.memory);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(AllocatorStress, LinearAllocatorSwitchesAndOverflowsUnderContention)
{
    // Small blocks so that switching, reuse and overflow all happen often.
    ThreadsafeLinearAllocator linear(8192, 4, "stress");
    Exchange exchange;
    std::atomic<int> damaged{0};
    RunThreads(
        [&](int seed, std::chrono::steady_clock::time_point deadline)
        {
            std::mt19937 random(static_cast<unsigned>(seed) + 5);
            while (std::chrono::steady_clock::now() < deadline)
            {
                for (int step = 0; step < 64; ++step)
                {
                    if (random() % 2 == 0)
                    {
                        // At up to 1500 bytes each, a handful of requests fills one block of 8192
                        // and forces a switch.
                        Block block{nullptr, 1 + random() % 1500, 0};
                        block.memory = static_cast<unsigned char*>(linear.Allocate(block.size, 16));
                        Fill(block);
                        exchange.Put(block);
                    }
                    else
                    {
                        Block block;
                        if (exchange.Take(&block))
                        {
                            damaged += !Intact(block);
                            // A false result means the allocator did not accept the pointer as its
                            // own, which is counted as damage.
                            damaged += !linear.Deallocate(block.memory);
                        }
                    }
                }
            }
        });
    Block block;
    while (exchange.Take(&block))
        linear.Deallocate(block.memory);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(linear.GetNumberOfAllocations(), 0);
    // Overflow may well occur during the run; once everything is freed the count has to be back at
    // 0.
    EXPECT_EQ(linear.GetOverflowCount(), 0);
}

TEST(AllocatorStress, ThreadSafeFixedBlockPoolSharedByThreads)
{
    FixedBlockPool pool(true, "mempoolalloc", 48, 4096, kMemPoolAlloc, 16);
    Exchange exchange;
    std::atomic<int> damaged{0};
    RunThreads(
        [&](int seed, std::chrono::steady_clock::time_point deadline)
        {
            std::mt19937 random(static_cast<unsigned>(seed) + 31);
            while (std::chrono::steady_clock::now() < deadline)
            {
                for (int step = 0; step < 64; ++step)
                {
                    if (random() % 2 == 0)
                    {
                        // The size repeats the 48 bytes given to the pool, so Intact looks at
                        // bytes 0 and 47.
                        Block block{static_cast<unsigned char*>(pool.Allocate()), 48, 0};
                        Fill(block);
                        exchange.Put(block);
                    }
                    else
                    {
                        Block block;
                        if (exchange.Take(&block))
                        {
                            damaged += !Intact(block);
                            pool.Deallocate(block.memory);
                        }
                    }
                }
            }
        });
    Block block;
    // Blocks left in the exchange are checked too before they return to the pool.
    while (exchange.Take(&block))
    {
        damaged += !Intact(block);
        pool.Deallocate(block.memory);
    }
    EXPECT_EQ(damaged.load(), 0);
}
