// Clip sampling: a 60-curve clip sampled at 1,000 random times, streamed and
// dense, against the plain per-key linear search with Hermite evaluation
// over the same keys. Sampling must not allocate.
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "tools/databuild/AnimationBuilders.h"

#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
using databuild::CurveKey;
constexpr uint32_t kCurves = 60;
// Samples per benchmark iteration. The allocations_per_1000 counter divides by iterations alone,
// so its name holds only while this stays 1000.
constexpr int kTimes = 1000;
constexpr float kLength = 4.0f;

// Input shared by all five benchmarks, so a clip and its plain counterpart read the same keys or
// samples at the same times.
struct Fixture
{
    std::vector<std::vector<CurveKey>> curves;
    databuild::DenseCurves dense;
    std::vector<float> times;        // random order
    std::vector<float> sortedTimes;  // ascending: forward playback
    // Both clips are built with this allocator and nothing here frees them one by one, so it has
    // to live as long as they are sampled.
    kinetra::memory::ChainedAllocator arena{1 << 16};
    kinetra::Clip* streamed = nullptr;
    kinetra::Clip* denseClip = nullptr;

    Fixture()
    {
        // The fixed seed repeats the same data every run. Keys, dense samples and times draw from
        // one generator in turn, so changing an earlier count shifts everything after it.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> value(-1, 1);
        curves.resize(kCurves);
        // t accumulates rounding error, so the last key may fall just short of kLength; Hermite
        // holds that key's value for later times.
        for (auto& c : curves)
            for (float t = 0; t <= kLength; t += 1.0f / 30.0f) // a key per frame at 30 fps
                c.push_back(CurveKey{t, value(rng), value(rng), value(rng)});
        dense.curveCount = kCurves;
        dense.sampleRate = 30;
        // Both ends count: frames 0 to 120 make 121 rows of 60 values, 7260 in all. Curve c of
        // frame f sits at f * kCurves + c, the layout BM_PlainDenseRandom indexes.
        for (int f = 0; f <= int(kLength * 30); ++f)
            for (uint32_t c = 0; c < kCurves; ++c)
                dense.samples.push_back(value(rng));
        std::uniform_real_distribution<float> when(0, kLength);
        for (int i = 0; i < kTimes; ++i)
            times.push_back(when(rng));
        sortedTimes = times;
        std::sort(sortedTimes.begin(), sortedTimes.end());
        streamed = databuild::BuildClip(curves, {}, {}, arena);
        denseClip = databuild::BuildClip({}, dense, {}, arena);
    }
};

Fixture& Get()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Fixture f;
    return f;
}

void RunSampler(benchmark::State& state, const kinetra::Clip& clip, const std::vector<float>& times)
{
    kinetra::memory::ChainedAllocator arena(1 << 14);
    // Cache and values are created ahead of the counted region and reused for every sample. Even
    // with sorted times, each new iteration jumps from the last time back to the first.
    kinetra::StreamedClipCache* cache = kinetra::CreateStreamedClipCache(clip, kinetra::ClipCurveCount(clip), arena);
    kinetra::ClipValues* values = kinetra::CreateClipValues(clip, arena);
    long allocations = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        for (float t : times)
        {
            kinetra::SampleClip(clip, t, *cache, *values);
            benchmark::DoNotOptimize(values->m_Values[0]);
        }
        StopCounting();
        allocations += g_Allocations.load();
    }
    state.counters["allocations_per_1000"] = double(allocations) / double(state.iterations());
    // Inverted rate: elapsed seconds over samples taken. One iteration of 50 us over 1000 samples
    // gives 5e-8 s, or 50 ns.
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(state.iterations()) * kTimes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SampleStreamedRandom(benchmark::State& state) { RunSampler(state, *Get().streamed, Get().times); }
void BM_SampleStreamedForward(benchmark::State& state) { RunSampler(state, *Get().streamed, Get().sortedTimes); }
void BM_SampleDenseRandom(benchmark::State& state) { RunSampler(state, *Get().denseClip, Get().times); }

float Hermite(const std::vector<CurveKey>& keys, float x)
{
    if (keys.empty() || x < keys[0].time)
        return 0;
    size_t i = 0;
    // Stops at the last key not after x. With keys at 0, 1, 1, 2 and x = 1 it picks the second key
    // at 1, so dt below is always above zero.
    while (i + 1 < keys.size() && keys[i + 1].time <= x)
        ++i;
    if (i + 1 == keys.size())
        return keys[i].value;
    const float dt = keys[i + 1].time - keys[i].time;
    const float u = (x - keys[i].time) / dt, u2 = u * u, u3 = u2 * u;
    // Slopes are per second, so dt scales them to the unit interval. At u = 0.5 the values weigh
    // 0.5 each and the scaled slopes 0.125 and -0.125.
    return (2 * u3 - 3 * u2 + 1) * keys[i].value + (u3 - 2 * u2 + u) * keys[i].outSlope * dt +
           (-2 * u3 + 3 * u2) * keys[i + 1].value + (u3 - u2) * keys[i + 1].inSlope * dt;
}

void BM_PlainHermiteRandom(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<float> row(kCurves);
    for (auto _ : state)
        for (float t : f.times)
        {
            for (uint32_t c = 0; c < kCurves; ++c)
                row[c] = Hermite(f.curves[c], t);
            benchmark::DoNotOptimize(row[0]);
        }
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(state.iterations()) * kTimes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainDenseRandom(benchmark::State& state)
{
    Fixture& f = Get();
    std::vector<float> row(kCurves);
    const int frames = int(f.dense.samples.size() / kCurves);
    for (auto _ : state)
        for (float t : f.times)
        {
            const float F = t * f.dense.sampleRate;
            // F = 30.3 blends rows 30 and 31 with w = 0.3. At F = 120 both indices clamp to row
            // 120, so b - a is zero and w has no effect.
            const int n = std::min(int(F), frames - 1), m = std::min(n + 1, frames - 1);
            const float w = F - float(int(F));
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                const float a = f.dense.samples[size_t(n) * kCurves + c], b = f.dense.samples[size_t(m) * kCurves + c];
                row[c] = a + w * (b - a);
            }
            benchmark::DoNotOptimize(row[0]);
        }
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(state.iterations()) * kTimes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_SampleStreamedRandom);
BENCHMARK(BM_SampleStreamedForward);
BENCHMARK(BM_PlainHermiteRandom);
BENCHMARK(BM_SampleDenseRandom);
BENCHMARK(BM_PlainDenseRandom);

namespace
{
// Each side joins a benchmark's name and a counter's key with @, so renaming either means changing
// it here too. Forward playback is also compared with the random-order Hermite run.
const BenchPair kPairs[] = {
    {"streamed clip, random times vs plain Hermite", "BM_SampleStreamedRandom@ns_per_sample",
     "BM_PlainHermiteRandom@ns_per_sample"},
    {"streamed clip, forward vs plain Hermite", "BM_SampleStreamedForward@ns_per_sample",
     "BM_PlainHermiteRandom@ns_per_sample"},
    {"dense clip, random times vs plain lerp", "BM_SampleDenseRandom@ns_per_sample",
     "BM_PlainDenseRandom@ns_per_sample"},
};
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
