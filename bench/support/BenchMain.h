#pragma once
// The one `main` every benchmark program shares: it starts the memory manager
// as the player does before anything allocates, so every benchmark takes the
// player's allocation path, then runs the program's own set-up.
//
// A program names the pairs a reviewer compares (engine case against its
// peer); scripts/bench-compare reads them from the run's context and prints
// the median ratio of each pair over three pinned runs.
#include <cstddef>
#include <vector>

struct BenchPair
{
    const char* name;
    // Benchmark run names as printed; "name@counter" compares that counter
    // (an inverted rate: seconds per unit) instead of the time per item.
    const char* engine;
    const char* peer;
    // The goal for engine/peer (time ratio): at most this much; 0 = none.
    double goal = 0.0;
};

struct BenchProgram
{
    bool (*setUp)() = nullptr; // false: the program cannot run, exits 1
    void (*tearDown)() = nullptr;
    const BenchPair* pairs = nullptr;
    size_t pairCount = 0;
};

int RunBenchmarkProgram(int argc, char** argv, const BenchProgram& program);

template <size_t N> constexpr BenchProgram BenchProgramWithPairs(const BenchPair (&pairs)[N])
{
    BenchProgram program;
    program.pairs = pairs;
    program.pairCount = N;
    return program;
}

// Main-thread CPU time (CLOCK_THREAD_CPUTIME_ID) and monotonic wall time, in
// seconds.
double ThreadSeconds();
double WallSeconds();
// CPU time of all the process's threads (CLOCK_PROCESS_CPUTIME_ID): the
// driver's rasterizer threads and the job workers beside the main thread.
double ProcessSeconds();

namespace benchmark
{
class State;
}

// A frame's cost on the three clocks, in seconds: the main thread's CPU,
// the CPU of all threads, and the wall. A frame read on the main thread
// alone misses the driver's work (llvmpipe draws on threads of its own).
struct FrameClocks
{
    double thread = 0.0, process = 0.0, wall = 0.0;

    static FrameClocks Now() { return {ThreadSeconds(), ProcessSeconds(), WallSeconds()}; }
    FrameClocks Since(const FrameClocks& start) const
    {
        return {thread - start.thread, process - start.process, wall - start.wall};
    }
    void Add(const FrameClocks& other)
    {
        thread += other.thread;
        process += other.process;
        wall += other.wall;
    }
};

// Each frame's clocks; reported as counters beside the benchmark's own time:
// "<clock>_med_us" and "<clock>_p99_us" for thread_cpu, process_cpu and wall,
// and the median in seconds ("<clock>_med_s") for the pairs.
class FrameClockSamples
{
public:
    void Add(const FrameClocks& frame);
    size_t Count() const { return m_Thread.size(); }
    void Report(benchmark::State& state) const;

private:
    std::vector<double> m_Thread, m_Process, m_Wall;
};

// The value at quantile q (0 to 1) of values, by nearest rank.
double Percentile(std::vector<double> values, double q);

// Set-up and tear-down of a program that runs the engine's modules and
// worker jobs without a player.
bool SetUpEngineAndJobs();
void TearDownEngineAndJobs();
