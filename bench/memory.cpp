// Labelled allocation against the system heap, side by side in one run: the
// default label (goal: at most 1.3x malloc/free) and the temporary label
// (goal: at least 3x faster than malloc/free), in the patterns an engine has:
// allocate-free pairs, batches freed newest first, random-order frees over a
// live set of 10^4-10^6 blocks, frees on another thread, realloc growth,
// blocks above 256 bytes, and the temporary label at mixed depths.
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "bench/support/BenchMain.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Must stay a power of two, because SizeAt wraps its index with a mask of kSizeCount - 1.
constexpr int kSizeCount = 1024;
constexpr int kBatch = 32;

// Block sizes drawn once, so the timed loops only pay for a table lookup. The fixed seed gives
// each allocator the same sequence of sizes.
struct Sizes
{
    unsigned small[kSizeCount]; // 16..256
    unsigned large[kSizeCount]; // 257..4096
    Sizes()
    {
        unsigned seed = 12345;
        for (int i = 0; i < kSizeCount; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            // The modulus covers the range inclusively: 16 + 0..240 gives 16 to 256, and 257 +
            // 0..3839 below gives 257 to 4096. The shift drops the low bits, which repeat after
            // short periods in this kind of generator.
            small[i] = 16 + (seed >> 16) % 241;
            seed = seed * 1103515245u + 12345u;
            large[i] = 257 + (seed >> 16) % 3840;
        }
    }
};
const Sizes gSizes;

// Keeps a block the compiler could otherwise drop. Read-only: g++ 12 can lose
// the store into an array element passed to the read-write form once the
// allocation is inlined.
inline void Keep(void* const& block)
{
    benchmark::DoNotOptimize(block);
}

// Advances the caller's seed and returns its upper 24 bits, 0 to 16777215. That is wide enough to
// reach any index of the largest live set, 1000000 blocks. Each thread passes a seed of its own,
// so no state is shared.
inline unsigned NextRandom(unsigned& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Benchmark threads other than the main one need a temporary stack of their own.
class ThreadStack
{
public:
    // Initializes the thread only if its temporary allocator is not assigned yet, and remembers
    // that. A thread that was already set up is left alone, here and in the destructor. Declare
    // the object before any blocks are allocated, so that its cleanup runs after they are freed.
    ThreadStack() : m_Owned(!GetMemoryManager().GetTemporaryAllocator()->IsAssigned())
    {
        if (m_Owned)
            GetMemoryManager().ThreadInitialize(0);
    }
    ~ThreadStack()
    {
        if (m_Owned)
            GetMemoryManager().ThreadCleanup();
    }

private:
    // True if this object initialized the thread and therefore must clean it up.
    bool m_Owned;
};

// The malloc side of each comparison. It has the same three static functions as Labelled, so a
// benchmark takes either as its Heap parameter and the choice is made at compile time.
struct SystemHeap
{
    static void* Allocate(size_t size) { return std::malloc(size); }
    static void* Reallocate(void* block, size_t size) { return std::realloc(block, size); }
    static void Free(void* block) { std::free(block); }
};

// The engine side. The label is a template argument, so allocation, reallocation and free of a
// block all name the same one.
template <MemoryLabel Label> struct Labelled
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, Label, 0, 16, "", __LINE__); }
    static void* Reallocate(void* block, size_t size)
    {
        // The arguments are ordered differently from those of AllocateWithLabel: 16 stands before
        // the label here and after it there.
        return ReallocateWithLabel(block, size, 16, Label, 0, "", __LINE__);
    }
    static void Free(void* block) { FreeWithLabel(block, Label); }
};

typedef Labelled<kMemLabelDefault> DefaultLabel;
typedef Labelled<kMemLabelTempAlloc> TempLabel;

template <bool Large> inline unsigned SizeAt(unsigned i)
{
    // The mask wraps any index into the table, so callers may count up without a limit: index 1024
    // reads entry 0 again. Overflow of the unsigned counter is harmless too, since 1024 divides
    // its range.
    return Large ? gSizes.large[i & (kSizeCount - 1)] : gSizes.small[i & (kSizeCount - 1)];
}

// One block at a time: allocate, free.
template <class Heap, bool Large> void Pair(benchmark::State& state)
{
    ThreadStack stack;
    // Offsets the start by 97 entries per thread, so threads do not request the same sizes in
    // step: thread 0 starts at entry 0, thread 1 at 97, thread 2 at 194.
    unsigned i = static_cast<unsigned>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* block = Heap::Allocate(SizeAt<Large>(i++));
        benchmark::DoNotOptimize(block);
        Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

// A batch of blocks, freed newest first (how temporary blocks are used).
template <class Heap, bool Large> void Batch(benchmark::State& state)
{
    ThreadStack stack;
    // All 32 blocks are live at once before the first is freed, unlike in Pair, where a free
    // follows each allocation.
    void* blocks[kBatch];
    unsigned i = static_cast<unsigned>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = Heap::Allocate(SizeAt<Large>(i++));
            Keep(block);
        }
        // Strict reverse order, so each free hits the most recent block still live.
        for (int b = kBatch - 1; b >= 0; --b)
            Heap::Free(blocks[b]);
    }
    // One item is one block allocated and freed, which keeps the figures per item comparable with
    // Pair.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The temporary label at mixed depths: nested scopes of 1-8 blocks, some
// freed out of order inside a scope, as nested temporary buffers are. This
// form draws its random decisions inside the timed loop, where they cost
// both sides more than a temporary allocation does.
template <class Heap> void MixedDepthInlineRandom(benchmark::State& state)
{
    ThreadStack stack;
    // Four scopes of at most 8 blocks need no more than 32 entries.
    void* blocks[64];
    unsigned seed = 777u + static_cast<unsigned>(state.thread_index());
    int64_t items = 0;
    for (auto _ : state)
    {
        int depth = 0;
        for (int scope = 0; scope < 4; ++scope)
        {
            const int n = 1 + int(NextRandom(seed) % 8);
            for (int k = 0; k < n; ++k)
                blocks[depth++] = Heap::Allocate(SizeAt<false>(NextRandom(seed)));
            // Rounds differ in length, from 4 to 32 blocks, so items are counted as they occur and
            // not derived from the iterations.
            items += n;
        }
        // Unwind: mostly newest first, every third scope frees its pair swapped.
        while (depth > 0)
        {
            // The depth test comes first, so a single remaining block costs no random draw and is
            // freed alone. DrawMixedDepthRounds has to keep this order of tests to produce the
            // same pattern.
            if (depth >= 2 && (NextRandom(seed) % 3) == 0)
            {
                // Frees the block below the top first and the top one after it, so the allocator
                // sees a free that is not its newest block. Both are gone after the step, hence
                // the depth falls by 2.
                Heap::Free(blocks[depth - 2]);
                Heap::Free(blocks[depth - 1]);
                depth -= 2;
            }
            else
                Heap::Free(blocks[--depth]);
        }
    }
    state.SetItemsProcessed(items);
}

// The same pattern with its decisions drawn before the timed loop: every
// repetition replays one table of rounds, the same for both sides.
struct MixedDepthRound
{
    int count;      // blocks in the round's four scopes
    // With count 5 and only bit 1 set, step 0 frees block 4, step 1 frees blocks 2 and 3 in that
    // order, and steps 2 and 3 free blocks 1 and 0. A round takes at most 32 steps, so 32 bits are
    // enough.
    uint32_t swaps; // bit j: unwind step j frees the top pair swapped
    uint16_t sizes[32];
};

// Draws in the same order as MixedDepthInlineRandom: scope length, sizes, then unwind decisions.
// For equal seeds the table therefore holds the first 256 rounds of that benchmark.
std::vector<MixedDepthRound> DrawMixedDepthRounds(unsigned seed)
{
    // The number of rounds must be a power of two, because MixedDepth wraps its position with a
    // mask.
    std::vector<MixedDepthRound> rounds(256);
    for (MixedDepthRound& round : rounds)
    {
        round.count = 0;
        for (int scope = 0; scope < 4; ++scope)
        {
            const int n = 1 + int(NextRandom(seed) % 8);
            // Small sizes end at 256, so they fit 16 bits.
            for (int k = 0; k < n; ++k)
                round.sizes[round.count++] = static_cast<uint16_t>(SizeAt<false>(NextRandom(seed)));
        }
        round.swaps = 0;
        int depth = round.count;
        for (int step = 0; depth > 0; ++step)
        {
            if (depth >= 2 && (NextRandom(seed) % 3) == 0)
            {
                // A bit is set only where at least two blocks are left. The replay relies on this
                // and does not test the depth again before it frees a pair.
                round.swaps |= uint32_t(1) << step;
                depth -= 2;
            }
            else
                --depth;
        }
    }
    return rounds;
}

// Replays the drawn rounds, so the timed loop holds table reads and heap calls but no random
// draws.
template <class Heap> void MixedDepth(benchmark::State& state)
{
    ThreadStack stack;
    const std::vector<MixedDepthRound> rounds =
        DrawMixedDepthRounds(777u + static_cast<unsigned>(state.thread_index()));
    void* blocks[32];
    size_t next = 0;
    int64_t items = 0;
    for (auto _ : state)
    {
        const MixedDepthRound& round = rounds[next];
        // Steps through the 256 rounds and returns to the first after the last.
        next = (next + 1) & (rounds.size() - 1);
        for (int k = 0; k < round.count; ++k)
            blocks[k] = Heap::Allocate(round.sizes[k]);
        items += round.count;
        int depth = round.count;
        // Each unwind step looks at the lowest bit and shifts the next one down. Once the set bits
        // are used up, the remaining blocks go one at a time, newest first.
        for (uint32_t swaps = round.swaps; depth > 0; swaps >>= 1)
        {
            if ((swaps & 1) != 0)
            {
                Heap::Free(blocks[depth - 2]);
                Heap::Free(blocks[depth - 1]);
                depth -= 2;
            }
            else
                Heap::Free(blocks[--depth]);
        }
    }
    state.SetItemsProcessed(items);
}

// A live set of N blocks; each item frees a random one and allocates its
// replacement.
template <class Heap> void LiveSetRandomFree(benchmark::State& state)
{
    ThreadStack stack;
    const size_t n = size_t(state.range(0));
    std::vector<void*> live(n);
    unsigned seed = 4242u + static_cast<unsigned>(state.thread_index());
    for (size_t k = 0; k < n; ++k)
        live[k] = Heap::Allocate(SizeAt<false>(unsigned(k)));
    for (auto _ : state)
    {
        const size_t k = NextRandom(seed) % n;
        Heap::Free(live[k]);
        // Takes the size from the low bits of the seed just drawn, which saves a second draw in
        // the timed loop. The index above comes from the bits from 8 upward.
        live[k] = Heap::Allocate(SizeAt<false>(seed));
        Keep(live[k]);
    }
    for (void* block : live)
        Heap::Free(block);
    state.SetItemsProcessed(state.iterations());
}

// Blocks grown by realloc from 16 bytes to 4 KiB, as growing arrays are.
template <class Heap> void ReallocGrowth(benchmark::State& state)
{
    ThreadStack stack;
    int64_t items = 0;
    for (auto _ : state)
    {
        void* block = Heap::Allocate(16);
        for (size_t size = 32; size <= 4096; size *= 2)
        {
            // The block may move, so the old pointer is replaced at once and only the returned one
            // is used or freed.
            block = Heap::Reallocate(block, size);
            benchmark::DoNotOptimize(block);
            ++items;
        }
        Heap::Free(block);
    }
    state.SetItemsProcessed(items);
}

// Blocks allocated on this thread and freed on another one: a producer
// hands batches to a consumer thread that frees them.
template <class Heap> void FreeOnOtherThread(benchmark::State& state)
{
    ThreadStack stack;
    constexpr int kHandOff = 256;
    struct Slot
    {
        // The flag also says who owns the slot: the producer may touch the blocks only at 0, the
        // consumer only at 1. Each side writes the flag with release after its work and reads it
        // with acquire before, so the block pointers are visible to the other thread.
        std::atomic<int> state{0}; // 0 empty, 1 full
        void* blocks[kHandOff];
    };
    Slot slots[2];
    std::atomic<bool> quit{false};
    std::thread consumer(
        [&]
        {
            // The consumer is a thread of its own and needs the same temporary stack setup as the
            // benchmark threads.
            ThreadStack consumerStack;
            int s = 0;
            while (true)
            {
                Slot& slot = slots[s];
                while (slot.state.load(std::memory_order_acquire) != 1)
                {
                    // Looks at the slot again after seeing quit. A batch handed over before quit
                    // was set is visible by then, so the consumer does not leave with a full slot
                    // behind.
                    if (quit.load(std::memory_order_acquire) && slot.state.load(std::memory_order_acquire) != 1)
                        return;
                }
                for (void* block : slot.blocks)
                    Heap::Free(block);
                // Set to empty only after the last block is freed, because the producer overwrites
                // the pointers as soon as it sees 0.
                slot.state.store(0, std::memory_order_release);
                s ^= 1;
            }
        });
    unsigned i = 0;
    int s = 0;
    for (auto _ : state)
    {
        Slot& slot = slots[s];
        // Spins until the consumer has emptied this slot. The wait lies inside the timed loop, so
        // a slow free on the other thread shows up in the result.
        while (slot.state.load(std::memory_order_acquire) != 0)
        {
        }
        for (void*& block : slot.blocks)
            block = Heap::Allocate(SizeAt<false>(i++));
        slot.state.store(1, std::memory_order_release);
        s ^= 1;
    }
    // Waits for both slots to be emptied before quit is set, so all blocks are freed before the
    // consumer ends.
    for (Slot& slot : slots)
        while (slot.state.load(std::memory_order_acquire) != 0)
        {
        }
    quit.store(true, std::memory_order_release);
    // The thread works on slots and quit by reference, so it must have ended before they go out of
    // scope.
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kHandOff);
}
} // namespace

// Real time is used so that the result reflects elapsed time across threads. Arguments, the
// real_time suffix and the thread count are appended to the name, giving
// Pair/malloc/real_time/threads:1, and kPairs must spell these full names exactly.
BENCHMARK(Pair<SystemHeap, false>)->Name("Pair/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<DefaultLabel, false>)->Name("Pair/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<TempLabel, false>)->Name("Pair/TempLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<SystemHeap, false>)->Name("Batch/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<DefaultLabel, false>)->Name("Batch/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<TempLabel, false>)->Name("Batch/TempLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<SystemHeap, true>)->Name("PairLarge/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<DefaultLabel, true>)->Name("PairLarge/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<SystemHeap, true>)->Name("BatchLarge/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<DefaultLabel, true>)->Name("BatchLarge/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(MixedDepth<SystemHeap>)->Name("MixedDepth/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(MixedDepth<TempLabel>)->Name("MixedDepth/TempLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(MixedDepthInlineRandom<SystemHeap>)
    ->Name("MixedDepthInlineRandom/malloc")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(MixedDepthInlineRandom<TempLabel>)
    ->Name("MixedDepthInlineRandom/TempLabel")
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
// Threads is not requested here, so the full names end in real_time without a thread count, as in
// LiveSet/malloc/10000/real_time.
BENCHMARK(LiveSetRandomFree<SystemHeap>)->Name("LiveSet/malloc")->Arg(10000)->Arg(100000)->Arg(1000000)->UseRealTime();
BENCHMARK(LiveSetRandomFree<DefaultLabel>)
    ->Name("LiveSet/DefaultLabel")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime();
BENCHMARK(ReallocGrowth<SystemHeap>)->Name("Realloc/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(ReallocGrowth<DefaultLabel>)->Name("Realloc/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
// The benchmark starts its second thread itself. Real time matters here because the frees run on
// that thread.
BENCHMARK(FreeOnOtherThread<SystemHeap>)->Name("OtherThreadFree/malloc")->UseRealTime();
BENCHMARK(FreeOnOtherThread<DefaultLabel>)->Name("OtherThreadFree/DefaultLabel")->UseRealTime();

namespace
{
// Expands to one braced BenchPair initializer: the text to show, the run of the engine, the run it
// is compared with and the goal.
#define VELTO_PAIR(label, engine, peer, goal)                                                                          \
    {                                                                                                                  \
        label, engine, peer, goal                                                                                      \
    }
// The goal is engine time relative to malloc time. With 1.3, a malloc run of 20 ns allows 26 ns;
// with 1.0 / 3, a run of 30 ns allows 10 ns. The 1.0 matters, since 1 / 3 in integers would be 0.
// The two pairs with inline random draws carry 0 in place of a ratio.
const BenchPair kPairs[] = {
    VELTO_PAIR("default pair 16-256B, 1 thread", "Pair/DefaultLabel/real_time/threads:1",
               "Pair/malloc/real_time/threads:1", 1.3),
    VELTO_PAIR("default pair 16-256B, 8 threads", "Pair/DefaultLabel/real_time/threads:8",
               "Pair/malloc/real_time/threads:8", 1.3),
    VELTO_PAIR("default batch 16-256B, 1 thread", "Batch/DefaultLabel/real_time/threads:1",
               "Batch/malloc/real_time/threads:1", 1.3),
    VELTO_PAIR("default batch 16-256B, 8 threads", "Batch/DefaultLabel/real_time/threads:8",
               "Batch/malloc/real_time/threads:8", 1.3),
    VELTO_PAIR("default pair 257B-4K, 1 thread", "PairLarge/DefaultLabel/real_time/threads:1",
               "PairLarge/malloc/real_time/threads:1", 1.3),
    VELTO_PAIR("default pair 257B-4K, 8 threads", "PairLarge/DefaultLabel/real_time/threads:8",
               "PairLarge/malloc/real_time/threads:8", 1.3),
    VELTO_PAIR("default batch 257B-4K, 1 thread", "BatchLarge/DefaultLabel/real_time/threads:1",
               "BatchLarge/malloc/real_time/threads:1", 1.3),
    VELTO_PAIR("default batch 257B-4K, 8 threads", "BatchLarge/DefaultLabel/real_time/threads:8",
               "BatchLarge/malloc/real_time/threads:8", 1.3),
    VELTO_PAIR("default live set 10^4, random frees", "LiveSet/DefaultLabel/10000/real_time",
               "LiveSet/malloc/10000/real_time", 1.3),
    VELTO_PAIR("default live set 10^5, random frees", "LiveSet/DefaultLabel/100000/real_time",
               "LiveSet/malloc/100000/real_time", 1.3),
    VELTO_PAIR("default live set 10^6, random frees", "LiveSet/DefaultLabel/1000000/real_time",
               "LiveSet/malloc/1000000/real_time", 1.3),
    VELTO_PAIR("default realloc growth, 1 thread", "Realloc/DefaultLabel/real_time/threads:1",
               "Realloc/malloc/real_time/threads:1", 1.3),
    VELTO_PAIR("default realloc growth, 8 threads", "Realloc/DefaultLabel/real_time/threads:8",
               "Realloc/malloc/real_time/threads:8", 1.3),
    VELTO_PAIR("default freed on another thread", "OtherThreadFree/DefaultLabel/real_time",
               "OtherThreadFree/malloc/real_time", 1.3),
    VELTO_PAIR("temp pair, 1 thread", "Pair/TempLabel/real_time/threads:1", "Pair/malloc/real_time/threads:1", 1.0 / 3),
    VELTO_PAIR("temp pair, 8 threads", "Pair/TempLabel/real_time/threads:8", "Pair/malloc/real_time/threads:8",
               1.0 / 3),
    VELTO_PAIR("temp batch, 1 thread", "Batch/TempLabel/real_time/threads:1", "Batch/malloc/real_time/threads:1",
               1.0 / 3),
    VELTO_PAIR("temp batch, 8 threads", "Batch/TempLabel/real_time/threads:8", "Batch/malloc/real_time/threads:8",
               1.0 / 3),
    VELTO_PAIR("temp mixed depths, 1 thread", "MixedDepth/TempLabel/real_time/threads:1",
               "MixedDepth/malloc/real_time/threads:1", 1.0 / 3),
    VELTO_PAIR("temp mixed depths, 8 threads", "MixedDepth/TempLabel/real_time/threads:8",
               "MixedDepth/malloc/real_time/threads:8", 1.0 / 3),
    VELTO_PAIR("temp mixed depths, random inline, 1 thread", "MixedDepthInlineRandom/TempLabel/real_time/threads:1",
               "MixedDepthInlineRandom/malloc/real_time/threads:1", 0),
    VELTO_PAIR("temp mixed depths, random inline, 8 threads", "MixedDepthInlineRandom/TempLabel/real_time/threads:8",
               "MixedDepthInlineRandom/malloc/real_time/threads:8", 0),
};
} // namespace

// The names in kPairs have to agree with the registrations above, so rename or re-thread a
// benchmark in both places.
int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
