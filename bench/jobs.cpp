// Job system overhead and scaling, side by side with oneTBB, like with like:
// the batch forms against parallel_for (grain 1 and automatic), one group per
// job against task_group::run, nested submission and dependency chains.
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/flow_graph.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include "core/threads/JobQueue.h"
#include "core/threads/JobRanges.h"

namespace
{
constexpr int kEmptyJobs = 100000;
// At four bytes a float this is 40 MB, walked in place on every iteration of the float benchmarks.
constexpr int kFloats = 10000000;

void EmptyJob(void*) {}
void EmptyRangeJob(void*, unsigned) {}
// The pointer itself is volatile, so the compiler has to load it for each call and cannot inline
// the empty body. Called directly, EmptyJob could vanish from the oneTBB lambdas and leave nothing
// to compare.
JobFunc* volatile gEmptyJob = &EmptyJob;

void BM_Jobs_EmptyJobList(benchmark::State& state)
{
    // Built once outside the timed loop, so an iteration pays for submitting and running the list,
    // not for filling it.
    std::vector<JobListItem> items(kEmptyJobs, JobListItem{&EmptyJob, nullptr});
    for (auto _ : state)
    {
        // The sync point lives on this stack frame, so the wait has to come before the closing
        // brace, while the jobs' group still refers to it.
        JobSyncPoint sync;
        SubmitJobList(sync, items.data(), kEmptyJobs);
        WaitForJobSyncPoint(sync);
    }
    // Counts jobs, not iterations: 10 iterations report 1,000,000 items, so the rate reads as jobs
    // per second.
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
// Wall time is what counts, since much of the work may run on threads whose CPU time the main
// thread's clock misses. UseRealTime also appends "/real_time" to the benchmark's name, and the
// names in kPairs depend on that suffix.
BENCHMARK(BM_Jobs_EmptyJobList)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Jobs_EmptyJobForRange(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobSyncPoint sync;
        // One function and a count stand in for the item array, so unlike the list form no per-job
        // data is read from memory.
        SubmitJobForRange(sync, &EmptyRangeJob, nullptr, kEmptyJobs);
        WaitForJobSyncPoint(sync);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyJobForRange)->UseRealTime()->Unit(benchmark::kMillisecond);

// One group per job, as tbb::task_group::run makes one task per call.
void BM_Jobs_EmptyJobsBatched(benchmark::State& state)
{
    // One slot per job, reused by each iteration. That works because every slot is waited for
    // before the loop comes round again.
    std::vector<JobSyncPoint> syncs(kEmptyJobs);
    for (auto _ : state)
    {
        {
            // The inner block ends the batcher's lifetime before the first wait below starts.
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
            group.run([] { gEmptyJob(nullptr); });
        // A task_group must be waited for before it is destroyed, and the group goes out of scope
        // at the end of this iteration.
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_TaskGroupEmptyJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

// The batch forms' peers: one parallel_for over the same empty items, with
// grain 1 (one task per item at most) and with the automatic partitioner;
// each item is an opaque call, as each job or range index is.
JobForEachFunc* volatile gEmptyRangeJob = &EmptyRangeJob;
void BM_TBB_ParallelForEmptyGrain1(benchmark::State& state)
{
    // simple_partitioner keeps splitting while a range is larger than its grain, so with grain 1
    // the body is called 100,000 times with one index each. The loop inside the body then runs
    // once per call.
    for (auto _ : state)
        tbb::parallel_for(
            tbb::blocked_range<int>(0, kEmptyJobs, 1),
            [](const tbb::blocked_range<int>& r) {
                for (int i = r.begin(); i < r.end(); ++i)
                    gEmptyRangeJob(nullptr, unsigned(i));
            },
            tbb::simple_partitioner());
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_ParallelForEmptyGrain1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TBB_ParallelForEmptyAuto(benchmark::State& state)
{
    // With no partitioner given, oneTBB uses auto_partitioner, which may hand the body many
    // indices at once, so far fewer tasks than items can be created.
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<int>(0, kEmptyJobs), [](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i < r.end(); ++i)
                gEmptyRangeJob(nullptr, unsigned(i));
        });
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_ParallelForEmptyAuto)->UseRealTime()->Unit(benchmark::kMillisecond);

// The job list's peers read the same 100k (function, user data) items and
// call each, as the list's jobs do.
void ItemsPeer(benchmark::State& state, bool grain1)
{
    // The function is read through the volatile pointer, so the compiler cannot tell which
    // function the items hold and must make a real indirect call for each.
    const std::vector<JobListItem> items(kEmptyJobs, JobListItem{gEmptyJob, nullptr});
    const JobListItem* const data = items.data();
    // Captures only the raw pointer, so copies of the body made while splitting stay cheap. The
    // vector outlives them because parallel_for returns only when all the work is done.
    auto body = [data](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i)
            data[i].function(data[i].userData);
    };
    for (auto _ : state)
    {
        if (grain1)
            tbb::parallel_for(tbb::blocked_range<int>(0, kEmptyJobs, 1), body, tbb::simple_partitioner());
        else
            tbb::parallel_for(tbb::blocked_range<int>(0, kEmptyJobs), body);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
void BM_TBB_ParallelForItemsGrain1(benchmark::State& state)
{
    ItemsPeer(state, true);
}
BENCHMARK(BM_TBB_ParallelForItemsGrain1)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_TBB_ParallelForItemsAuto(benchmark::State& state)
{
    ItemsPeer(state, false);
}
BENCHMARK(BM_TBB_ParallelForItemsAuto)->UseRealTime()->Unit(benchmark::kMillisecond);

// One submission per job, each its own group, waited for at the end.
void BM_Jobs_EmptyJobsSubmittedOneByOne(benchmark::State& state)
{
    std::vector<JobSyncPoint> syncs(kEmptyJobs);
    for (auto _ : state)
    {
        // Every call hands over a single job, so the cost of a submission is paid 100,000 times
        // instead of being shared by a list or batch.
        for (int i = 0; i < kEmptyJobs; ++i)
            SubmitJob(syncs[i], &EmptyJob, nullptr, kJobKickImmediate);
        for (int i = 0; i < kEmptyJobs; ++i)
            WaitForJobSyncPoint(syncs[i]);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyJobsSubmittedOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond);

// Nested submission: 100 jobs that each submit 100 empty jobs and wait.
constexpr int kOuter = 100;
constexpr int kInner = 100;
// Runs as a job and waits for jobs of its own. The sync point is on this job's stack, so it must
// not return before the inner range has finished.
void NestedOuterJob(void*)
{
    JobSyncPoint sync;
    SubmitJobForRange(sync, &EmptyRangeJob, nullptr, kInner);
    WaitForJobSyncPoint(sync);
}

void BM_Jobs_Nested(benchmark::State& state)
{
    std::vector<JobListItem> items(kOuter, JobListItem{&NestedOuterJob, nullptr});
    for (auto _ : state)
    {
        JobSyncPoint sync;
        SubmitJobList(sync, items.data(), kOuter);
        WaitForJobSyncPoint(sync);
    }
    // Only the inner jobs are counted, 100 * 100 = 10,000 per iteration. BM_TBB_Nested counts the
    // same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kOuter * kInner);
}
BENCHMARK(BM_Jobs_Nested)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TBB_Nested(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group outer;
        for (int o = 0; o < kOuter; ++o)
            outer.run([] {
                // Each outer task owns its inner group and waits for it, so outer.wait() returning
                // means all 10,000 inner tasks have run too.
                tbb::task_group inner;
                for (int i = 0; i < kInner; ++i)
                    inner.run([] { gEmptyJob(nullptr); });
                inner.wait();
            });
        outer.wait();
    }
    state.SetItemsProcessed(state.iterations() * kOuter * kInner);
}
BENCHMARK(BM_TBB_Nested)->UseRealTime()->Unit(benchmark::kMillisecond);

// Dependency chains: 8 chains of 1,000 jobs, each job after the one before.
constexpr int kChains = 8;
constexpr int kChainLength = 1000;
std::atomic<int> gChainSteps{0};
void ChainStep(void*)
{
    // Relaxed order is enough because the counter publishes no other data; the order of the steps
    // comes from the dependencies. Atomic addition wraps on overflow without undefined behaviour,
    // so long runs do no harm.
    gChainSteps.fetch_add(1, std::memory_order_relaxed);
}

void BM_Jobs_DependencyChains(benchmark::State& state)
{
    // All chains share one flat array: chain c owns slots c * 1000 to c * 1000 + 999, so chain 2
    // starts at slot 2000.
    std::vector<JobSyncPoint> steps(size_t(kChains) * kChainLength);
    for (auto _ : state)
    {
        for (int c = 0; c < kChains; ++c)
        {
            JobSyncPoint* chain = &steps[size_t(c) * kChainLength];
            // The head depends on nothing. Each later step names the sync point of slot k - 1, so
            // the loop must go upwards: a step has to be submitted before another can depend on
            // it.
            SubmitJob(chain[0], &ChainStep, nullptr);
            for (int k = 1; k < kChainLength; ++k)
                SubmitJobAfter(chain[k], &ChainStep, nullptr, chain[k - 1]);
        }
        // Waits for every step and not just the chain tails, because each slot is submitted to
        // again in the next iteration.
        for (JobSyncPoint& s : steps)
            WaitForJobSyncPoint(s);
    }
    state.SetItemsProcessed(state.iterations() * kChains * kChainLength);
}
BENCHMARK(BM_Jobs_DependencyChains)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same chains in oneTBB: each task runs the chain's next one when done.
struct TbbChain
{
    // Not owned; the group has to outlive every step that runs through it.
    tbb::task_group* group;
    // Steps still to run, counting the current one. A plain int is enough, as a chain has only one
    // step in flight at a time.
    int left;
    // Starting from 1000, the first 999 calls each spawn a successor and the last brings left to 0
    // and stops. Nothing may touch this object after group->run, since the next step may already
    // be changing left on another thread.
    void Step()
    {
        gChainSteps.fetch_add(1, std::memory_order_relaxed);
        if (--left > 0)
            group->run([this] { Step(); });
    }
};

void BM_TBB_DependencyChains(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::task_group group;
        // The tasks hold pointers into this array, so group.wait() must return before it goes out
        // of scope.
        TbbChain chains[kChains];
        for (TbbChain& c : chains)
        {
            c.group = &group;
            c.left = kChainLength;
            group.run([&c] { c.Step(); });
        }
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kChains * kChainLength);
}
BENCHMARK(BM_TBB_DependencyChains)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same chains with their dependencies declared up front, as the job
// system's are: a flow graph of one continue_node per step, each edge made
// by the submitting thread before the heads are started, built every
// iteration as the job chains are submitted every iteration.
typedef tbb::flow::continue_node<tbb::flow::continue_msg> FlowStep;

// kChains chains of kChainLength steps, each step an edge from the one before.
void BuildFlowGraphChains(tbb::flow::graph& graph, std::deque<FlowStep>& steps)
{
    for (int c = 0; c < kChains; ++c)
        for (int k = 0; k < kChainLength; ++k)
        {
            // The nodes sit in a deque because edges refer to them by address and emplace_back on
            // a deque never moves existing elements. A vector would relocate them as it grew.
            steps.emplace_back(graph, [](const tbb::flow::continue_msg&) { ChainStep(nullptr); });
            // The first step of a chain gets no edge, which keeps the chains apart: node 1000 is
            // not linked to node 999. It also leaves each head without predecessors, ready to be
            // started by hand.
            if (k != 0)
                tbb::flow::make_edge(steps[steps.size() - 2], steps.back());
        }
}

void BM_TBB_FlowGraphChains(benchmark::State& state)
{
    for (auto _ : state)
    {
        tbb::flow::graph graph;
        // Declared after the graph so that the nodes are destroyed before the graph they belong
        // to.
        std::deque<FlowStep> steps;
        BuildFlowGraphChains(graph, steps);
        // A head has no predecessors, so a single message fires it, and each finished step then
        // sends the message its successor is waiting for.
        for (int c = 0; c < kChains; ++c)
            steps[size_t(c) * kChainLength].try_put(tbb::flow::continue_msg());
        graph.wait_for_all();
    }
    state.SetItemsProcessed(state.iterations() * kChains * kChainLength);
}
BENCHMARK(BM_TBB_FlowGraphChains)->UseRealTime()->Unit(benchmark::kMillisecond);

// The flow graph built once and only run each iteration: the release of each
// declared dependency without the cost of declaring it.
void BM_TBB_FlowGraphChainsReused(benchmark::State& state)
{
    tbb::flow::graph graph;
    std::deque<FlowStep> steps;
    BuildFlowGraphChains(graph, steps);
    for (auto _ : state)
    {
        for (int c = 0; c < kChains; ++c)
            steps[size_t(c) * kChainLength].try_put(tbb::flow::continue_msg());
        // The graph must be idle before the heads are started again. A continue_node resets its
        // message count after firing, so the same nodes and edges serve every iteration.
        graph.wait_for_all();
    }
    state.SetItemsProcessed(state.iterations() * kChains * kChainLength);
}
BENCHMARK(BM_TBB_FlowGraphChainsReused)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- range over 10^7 floats ----

// Compute-bound: a polynomial per value.
inline float Heavy(float x)
{
    // Each round needs the result of the one before, so the 24 rounds cannot be collapsed. From
    // 1.0 the first gives 0.999 + 0.001414 = 1.000414, and values creep towards about 1.618, where
    // v * v = v + 1. Repeated passes over the same array therefore stay finite and the root's
    // argument stays positive.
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

// Shared by all jobs of one submission, which only read it and write through data. It lives on the
// benchmark's stack, so the submitter must wait before leaving.
struct FloatWork
{
    float* data;
    // Filled by ComputeJobRanges, whose result becomes the number of job indices, so that result
    // must not exceed these 16 slots.
    JobRange ranges[16];
    bool heavy;
};

// Handles the slice that its index selects. Elements are written without locking, which relies on
// the ranges not overlapping. The heavy test sits outside the loops so it is not repeated per
// element.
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

// The single-threaded baseline that shows how much the parallel versions gain. Argument 0 selects
// Light and 1 selects Heavy.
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
        // Makes the array's address escape, so the compiler cannot treat the stored results as
        // unused.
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
        // Recomputed in every iteration so that the cost of splitting is measured too, as
        // parallel_for splits its range on each call.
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
        // Uses the same 4096 that ComputeJobRanges is given above; here it is the grain, so a
        // range of 4096 elements or fewer is not split further.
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

// oneTBB gets the same number of threads as the job system (its workers
// plus the main thread).
tbb::global_control* gTbbThreads = nullptr;

// The queue has to exist before its worker count is read. With 7 workers the limit becomes 8
// threads, and it holds for as long as the global_control object lives.
bool StartJobs()
{
    CreateWorkerJobQueue();
    gTbbThreads = new tbb::global_control(tbb::global_control::max_allowed_parallelism, GetJobWorkerCount() + 1);
    return true;
}

// Undoes StartJobs in reverse order; deleting the control lifts the oneTBB thread limit.
void StopJobs()
{
    delete gTbbThreads;
    DestroyWorkerJobQueue();
}

// Each name must match a registered benchmark exactly, including the argument and the suffix:
// Arg(1) with UseRealTime gives "BM_Jobs_RangeFloats/1/real_time". Renaming a benchmark or
// changing its arguments means changing its entries here.
const BenchPair kPairs[] = {
    {"job list of 100k empty vs parallel_for over the items grain 1", "BM_Jobs_EmptyJobList/real_time",
     "BM_TBB_ParallelForItemsGrain1/real_time", 2.0},
    {"job list of 100k empty vs parallel_for over the items auto", "BM_Jobs_EmptyJobList/real_time",
     "BM_TBB_ParallelForItemsAuto/real_time", 1.5},
    {"job range of 100k empty vs parallel_for grain 1", "BM_Jobs_EmptyJobForRange/real_time",
     "BM_TBB_ParallelForEmptyGrain1/real_time", 2.0},
    {"job range of 100k empty vs parallel_for auto", "BM_Jobs_EmptyJobForRange/real_time",
     "BM_TBB_ParallelForEmptyAuto/real_time", 2.0},
    {"batched one-job groups vs task_group::run", "BM_Jobs_EmptyJobsBatched/real_time",
     "BM_TBB_TaskGroupEmptyJobs/real_time", 2.0},
    {"one submission per job vs task_group::run", "BM_Jobs_EmptyJobsSubmittedOneByOne/real_time",
     "BM_TBB_TaskGroupEmptyJobs/real_time", 2.0},
    {"nested submission", "BM_Jobs_Nested/real_time", "BM_TBB_Nested/real_time", 2.0},
    {"dependency chains vs continuation tasks", "BM_Jobs_DependencyChains/real_time",
     "BM_TBB_DependencyChains/real_time", 2.0},
    {"dependency chains vs flow graph", "BM_Jobs_DependencyChains/real_time", "BM_TBB_FlowGraphChains/real_time",
     2.0},
    {"dependency chains vs flow graph built once", "BM_Jobs_DependencyChains/real_time",
     "BM_TBB_FlowGraphChainsReused/real_time", 2.0},
    {"range floats light vs parallel_for", "BM_Jobs_RangeFloats/0/real_time", "BM_TBB_ParallelForFloats/0/real_time",
     2.0},
    {"range floats heavy vs parallel_for", "BM_Jobs_RangeFloats/1/real_time", "BM_TBB_ParallelForFloats/1/real_time",
     2.0},
};

int main(int argc, char** argv)
{
    // The job benchmarks need the queue that StartJobs creates, so both hooks are set before the
    // program is run.
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &StartJobs;
    program.tearDown = &StopJobs;
    return RunBenchmarkProgram(argc, argv, program);
}
