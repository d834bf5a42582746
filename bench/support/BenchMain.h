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

// The value at quantile q (0 to 1) of values, by nearest rank.
double Percentile(std::vector<double> values, double q);

// Set-up and tear-down of a program that runs the engine's modules and
// worker jobs without a player.
bool SetUpEngineAndJobs();
void TearDownEngineAndJobs();
