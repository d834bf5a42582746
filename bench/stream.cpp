// Producer-consumer stream throughput between two threads, against memcpy of
// the same bytes.
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/core/threads/ProducerConsumerStream.h"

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

// The same bytes moved by memcpy on one thread, over a working set of the
// ring's size.
void BM_Memcpy(benchmark::State& state)
{
    const size_t itemSize = size_t(state.range(0));
    std::vector<char> source(kRing, 'a');
    std::vector<char> target(kRing);
    for (auto _ : state)
    {
        for (size_t done = 0; done < kBytesPerIteration; done += kRing)
            for (size_t offset = 0; offset < size_t(kRing); offset += itemSize)
                std::memcpy(target.data() + offset, source.data() + offset, itemSize);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerIteration));
}
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
