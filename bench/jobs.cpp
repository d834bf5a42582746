// Job system overhead and scaling, side by side with oneTBB.
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "Runtime/core/threads/JobQueue.h"
#include "Runtime/core/threads/JobRanges.h"

namespace
{
constexpr int kEmptyJobs = 100000;
constexpr int kFloats = 10000000;

void EmptyJob(void*) {}
void EmptyRangeJob(void*, unsigned) {}

void BM_Jobs_EmptyJobList(benchmark::State& state)
{
    std::vector<JobListItem> items(kEmptyJobs, JobListItem{&EmptyJob, nullptr});
    for (auto _ : state)
    {
        JobSyncPoint sync;
        SubmitJobList(sync, items.data(), kEmptyJobs);
        WaitForJobSyncPoint(sync);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyJobList)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Jobs_EmptyJobForRange(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobSyncPoint sync;
        SubmitJobForRange(sync, &EmptyRangeJob, nullptr, kEmptyJobs);
        WaitForJobSyncPoint(sync);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyJobForRange)->UseRealTime()->Unit(benchmark::kMillisecond);

// One group per job, as tbb::task_group::run makes one task per call.
void BM_Jobs_EmptyJobsBatched(benchmark::State& state)
{
    std::vector<JobSyncPoint> syncs(kEmptyJobs);
    for (auto _ : state)
    {
        {
            JobBatcher batcher(0, 64);
            for (int i = 0; i < kEmptyJobs; ++i)
                batcher.SubmitJob(syncs[i], &EmptyJob, nullptr);
        }
        for (int i = 0; i < kEmptyJobs; ++i)
            WaitForJobSyncPoint(syncs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyJobsBatched)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TBB_TaskGroupEmptyJobs(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_TaskGroupEmptyJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- range over 10^7 floats ----

// Compute-bound: a polynomial per value.
inline float Heavy(float x)
{
    float v = x;
    for (int k = 0; k < 24; ++k)
        v = v * 0.999f + std::sqrt(v + 1.0f) * 0.001f;
    return v;
}
// Memory-bound: one multiply-add per value.
inline float Light(float x)
{
    return x * 1.0001f + 0.5f;
}

struct FloatWork
{
    float* data;
    JobRange ranges[16];
    bool heavy;
};

void FloatRangeJob(void* userData, unsigned index)
{
    FloatWork* work = static_cast<FloatWork*>(userData);
    const JobRange& range = work->ranges[index];
    float* data = work->data + range.start;
    const uint64_t n = range.count;
    if (work->heavy)
        for (uint64_t i = 0; i < n; ++i)
            data[i] = Heavy(data[i]);
    else
        for (uint64_t i = 0; i < n; ++i)
            data[i] = Light(data[i]);
}

void BM_Loop_Floats(benchmark::State& state)
{
    const bool heavy = state.range(0) != 0;
    std::vector<float> data(kFloats, 1.0f);
    for (auto _ : state)
    {
        if (heavy)
            for (float& f : data)
                f = Heavy(f);
        else
            for (float& f : data)
                f = Light(f);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
    state.SetLabel(heavy ? "heavy" : "light");
}
BENCHMARK(BM_Loop_Floats)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Jobs_RangeFloats(benchmark::State& state)
{
    FloatWork work;
    std::vector<float> data(kFloats, 1.0f);
    work.data = data.data();
    work.heavy = state.range(0) != 0;
    for (auto _ : state)
    {
        const uint32_t n = ComputeJobRanges(work.ranges, kFloats, 4096);
        JobSyncPoint sync;
        SubmitJobForRange(sync, &FloatRangeJob, &work, n);
        WaitForJobSyncPoint(sync);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
    state.counters["workers"] = GetJobWorkerCount();
    state.SetLabel(work.heavy ? "heavy" : "light");
}
BENCHMARK(BM_Jobs_RangeFloats)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TBB_ParallelForFloats(benchmark::State& state)
{
    const bool heavy = state.range(0) != 0;
    std::vector<float> data(kFloats, 1.0f);
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kFloats, 4096), [&](const tbb::blocked_range<size_t>& r) {
            if (heavy)
                for (size_t i = r.begin(); i < r.end(); ++i)
                    data[i] = Heavy(data[i]);
            else
                for (size_t i = r.begin(); i < r.end(); ++i)
                    data[i] = Light(data[i]);
        });
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
    state.SetLabel(heavy ? "heavy" : "light");
}
BENCHMARK(BM_TBB_ParallelForFloats)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

bool StartJobs()
{
    CreateWorkerJobQueue();
    return true;
}

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &StartJobs;
    program.tearDown = &DestroyWorkerJobQueue;
    return RunBenchmarkProgram(argc, argv, program);
}
