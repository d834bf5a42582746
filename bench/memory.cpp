// Labelled allocation against the system heap, side by side: the default
// label (goal: at most 1.3x malloc/free) and the temporary label (goal: at
// least 3x faster than malloc/free), for 16-256-byte blocks on 1 and 8 threads.
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/StackAllocator.h"
#include "Runtime/core/memory/TLSAllocator.h"
#include "Runtime/core/threads/CurrentThread.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int kSizeCount = 1024;
constexpr int kBatch = 32;

struct Sizes
{
    unsigned values[kSizeCount];
    Sizes()
    {
        unsigned seed = 12345;
        for (unsigned& v : values)
        {
            seed = seed * 1103515245u + 12345u;
            v = 16 + (seed >> 16) % 241; // 16..256
        }
    }
};
const Sizes gSizes;

// Benchmark threads other than the main one need a temporary stack of their own.
class ThreadStack
{
public:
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
    bool m_Owned;
};

struct SystemHeap
{
    static void* Allocate(size_t size) { return std::malloc(size); }
    static void Free(void* block) { std::free(block); }
};

template <MemoryLabel Label> struct Labelled
{
    static void* Allocate(size_t size) { return AllocateWithLabel(size, Label, 0, 16, "", __LINE__); }
    static void Free(void* block) { FreeWithLabel(block, Label); }
};

// One block at a time: allocate, touch, free.
template <class Heap> void Pair(benchmark::State& state)
{
    ThreadStack stack;
    unsigned i = static_cast<unsigned>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        void* block = Heap::Allocate(gSizes.values[i++ & (kSizeCount - 1)]);
        benchmark::DoNotOptimize(block);
        Heap::Free(block);
    }
    state.SetItemsProcessed(state.iterations());
}

// A batch of blocks, freed newest first.
template <class Heap> void Batch(benchmark::State& state)
{
    ThreadStack stack;
    void* blocks[kBatch];
    unsigned i = static_cast<unsigned>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = Heap::Allocate(gSizes.values[i++ & (kSizeCount - 1)]);
            benchmark::DoNotOptimize(block);
        }
        for (int b = kBatch - 1; b >= 0; --b)
            Heap::Free(blocks[b]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

typedef Labelled<kMemLabelDefault> DefaultLabel;
typedef Labelled<kMemLabelTempAlloc> TempLabel;
} // namespace

BENCHMARK(Pair<SystemHeap>)->Name("Pair/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<DefaultLabel>)->Name("Pair/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Pair<TempLabel>)->Name("Pair/TempLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<SystemHeap>)->Name("Batch/malloc")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<DefaultLabel>)->Name("Batch/DefaultLabel")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(Batch<TempLabel>)->Name("Batch/TempLabel")->Threads(1)->Threads(8)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
