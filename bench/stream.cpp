// Producer-consumer stream throughput between two threads, against the same
// copies through a ring of the same size on one thread.
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "core/threads/ProducerConsumerStream.h"

namespace
{
constexpr int32_t kRing = 8 * 1024 * 1024;
constexpr size_t kBytesPerIteration = 64 * 1024 * 1024;

// The writer copies each item in, the reader copies it out; publish every
// `batch` items.
void BM_Stream_TwoThreads(benchmark::State& state)
{
    const int32_t itemSize = int32_t(state.range(0));
    const int batch = int(state.range(1));
    const size_t items = kBytesPerIteration / size_t(itemSize);
    std::vector<char> source(size_t(itemSize), 'a');
    std::vector<char> target(static_cast<size_t>(itemSize));
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, kRing);
    for (auto _ : state)
    {
        std::thread reader([&] {
            for (size_t i = 0; i < items; ++i)
            {
                std::memcpy(target.data(), stream.GetReadDataPointer(itemSize), size_t(itemSize));
                if ((i + 1) % size_t(batch) == 0)
                    stream.ReleaseReadData();
            }
            stream.ReleaseReadData();
        });
        for (size_t i = 0; i < items; ++i)
        {
            std::memcpy(stream.GetWriteDataPointer(itemSize), source.data(), size_t(itemSize));
            if ((i + 1) % size_t(batch) == 0)
                stream.SubmitWrites();
        }
        stream.SubmitWrites();
        reader.join();
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerIteration));
}
BENCHMARK(BM_Stream_TwoThreads)
    ->Args({64, 1})
    ->Args({64, 64})
    ->Args({4096, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same work on one thread: each item copied from an item-sized buffer
// into a ring of the stream's size and from there into an item-sized buffer.
void BM_MemcpyThroughRing(benchmark::State& state)
{
    const size_t itemSize = size_t(state.range(0));
    std::vector<char> source(itemSize, 'a');
    std::vector<char> ring(kRing);
    std::vector<char> target(itemSize);
    for (auto _ : state)
    {
        for (size_t done = 0; done < kBytesPerIteration; done += kRing)
            for (size_t offset = 0; offset + itemSize <= size_t(kRing); offset += itemSize)
            {
                std::memcpy(ring.data() + offset, source.data(), itemSize);
                benchmark::ClobberMemory();
                std::memcpy(target.data(), ring.data() + offset, itemSize);
            }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerIteration));
}
BENCHMARK(BM_MemcpyThroughRing)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);

const BenchPair kPairs[] = {
    {"stream 64 B items, publish each", "BM_Stream_TwoThreads/64/1/real_time", "BM_MemcpyThroughRing/64/real_time"},
    {"stream 64 B items, publish every 64", "BM_Stream_TwoThreads/64/64/real_time",
     "BM_MemcpyThroughRing/64/real_time"},
    {"stream 4 KiB items, publish each", "BM_Stream_TwoThreads/4096/1/real_time",
     "BM_MemcpyThroughRing/4096/real_time"},
};
}

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
