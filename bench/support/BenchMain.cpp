/*
 * Runs a benchmark program from start to finish and supplies the clocks and statistics its
 * benchmarks report with. RunBenchmarkProgram takes its own flags out of the command line,
 * publishes the pairs as run context, calls the program's set-up and then runs either the
 * library's ordinary pass or the paired mode. In paired mode each side of a pair is run by its
 * exact name, its result is caught by a reporter that prints nothing, and the rows go to a JSON
 * file. Frame benchmarks collect clock readings in FrameClockSamples, which turns them into
 * counters through Percentile.
 */
#include "bench/support/BenchMain.h"

#include "core/base/CurrentThread.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/JobQueue.h"
#include "Runtime/player/EngineRegistration.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Keeps the last measured repetition of a run instead of printing it.
class CaptureReporter : public benchmark::BenchmarkReporter
{
public:
    // Returning true lets the run go ahead; false would make the library stop before measuring.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows such as mean and median are passed over. With several repetitions the
        // last one wins. Nothing here resets `found`, so the caller must clear it before each run.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
            {
                last = run;
                found = true;
            }
    }
    Run last;
    bool found = false;
};

// Turns a pair's run name into a regular expression that matches that name alone. The counter
// suffix is dropped and special characters are escaped: "BM_X/1/iterations:1@cpu_s" becomes
// "^BM_X/1/iterations:1$". Without the anchors, "BM_X/64" would also select "BM_X/640".
std::string ExactFilter(const char* spec)
{
    const char* at = std::strchr(spec, '@');
    const std::string name = at != nullptr ? std::string(spec, at) : std::string(spec);
    std::string filter = "^";
    for (char c : name)
    {
        if (std::strchr(".[]()*+?^$|\\{}", c) != nullptr)
            filter += '\\';
        filter += c;
    }
    return filter + "$";
}

// Escapes quotes and backslashes only, so names must not contain control characters.
std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// One row as the benchmark library's JSON has it: time in ns and the
// finalised counters (items_per_second among them).
void WriteRow(FILE* out, const benchmark::BenchmarkReporter::Run& run)
{
    // The adjusted time is per iteration in the run's own unit, and the multiplier is that unit's
    // count per second. For 2.5 ms: 2.5 * 1e9 / 1e3 = 2,500,000 ns.
    const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    std::fprintf(out, "{\"real_time\": %.17g, \"time_unit\": \"ns\"", ns);
    for (const auto& [name, counter] : run.counters)
    {
        // JSON has no notation for infinity or NaN, so such counters become null. Seventeen digits
        // bring a double back exactly when it is read.
        if (std::isfinite(counter.value))
            std::fprintf(out, ", %s: %.17g", JsonString(name).c_str(), counter.value);
        else
            std::fprintf(out, ", %s: null", JsonString(name).c_str());
    }
    std::fprintf(out, "}");
}

// Finds the first "flag=value", stores the value and closes the gap in argv. Without a match,
// `value` keeps its default. Requiring '=' right after the flag keeps "--velto_paired" from
// matching "--velto_paired_out=x".
bool TakeValue(int& argc, char** argv, const char* flag, std::string* value)
{
    const size_t length = std::strlen(flag);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], flag, length) == 0 && argv[i][length] == '=')
        {
            *value = argv[i] + length + 1;
            for (int k = i; k + 1 < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            return true;
        }
    }
    return false;
}

// Each pair's two sides (of the pairs whose name contains `only`, when it is
// set) run one right after the other, `count` times, the side that goes
// first alternating: the host's speed changes within seconds, and a ratio
// of two runs this close apart is taken at one speed.
bool RunPaired(const BenchProgram& program, int count, const std::string& only, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(out, "{\"pairs\": [");
    CaptureReporter capture;
    int written = 0;
    for (size_t i = 0; i < program.pairCount; ++i)
    {
        const BenchPair& pair = program.pairs[i];
        if (!only.empty() && std::strstr(pair.name, only.c_str()) == nullptr)
            continue;
        const std::string filters[2] = {ExactFilter(pair.engine), ExactFilter(pair.peer)};
        std::vector<benchmark::BenchmarkReporter::Run> sides[2];
        bool failed = false;
        for (int k = 0; k < count && !failed; ++k)
        {
            for (int step = 0; step < 2 && !failed; ++step)
            {
                // Round 0 runs engine then peer (0, 1), round 1 peer then engine (1, 0), and so
                // on.
                const int side = (k + step) % 2;
                capture.found = false;
                benchmark::RunSpecifiedBenchmarks(&capture, filters[side]);
                // A name that matches no benchmark leaves `found` false and counts as a failure,
                // like a run that reported an error. Either ends this pair's rounds; rows gathered
                // so far are still written, so the two sides can differ in length.
                failed = !capture.found || capture.last.error_occurred;
                if (failed)
                    std::fprintf(stderr, "%s: no result for %s\n", pair.name, side == 0 ? pair.engine : pair.peer);
                else
                    sides[side].push_back(capture.last);
            }
        }
        // The index is the pair's position in the program's table, so it stays valid when the name
        // filter leaves pairs out.
        std::fprintf(out, "%s\n{\"index\": %zu, \"engine\": [", written++ == 0 ? "" : ",", i);
        for (int side = 0; side < 2; ++side)
        {
            if (side == 1)
                std::fprintf(out, "], \"peer\": [");
            for (size_t k = 0; k < sides[side].size(); ++k)
            {
                if (k > 0)
                    std::fputs(", ", out);
                WriteRow(out, sides[side][k]);
            }
        }
        std::fprintf(out, "]}");
        std::fprintf(stderr, "%s: %zu alternations\n", pair.name, sides[0].size());
    }
    std::fprintf(out, "\n]}\n");
    // Buffered output may reach the disk only at the close, so its result decides success.
    return std::fclose(out) == 0;
}
} // namespace

int RunBenchmarkProgram(int argc, char** argv, const BenchProgram& program)
{
    // As the player's runtime start does, before the first allocation.
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);

    std::string paired;
    std::string pairedOut = "velto-paired.json";
    std::string pairedOnly;
    // The program's own flags must be gone before the library parses the rest, or they would be
    // rejected as unrecognized.
    TakeValue(argc, argv, "--velto_paired", &paired);
    TakeValue(argc, argv, "--velto_paired_out", &pairedOut);
    TakeValue(argc, argv, "--velto_paired_only", &pairedOnly);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("velto_allowed_processors", std::to_string(GetProcessorCount()));
    for (size_t i = 0; i < program.pairCount; ++i)
    {
        const BenchPair& pair = program.pairs[i];
        // Engine name, peer name and goal joined by '|', for example "BM_A|BM_B|0.100000"; the
        // names themselves must not contain that character.
        std::string value = std::string(pair.engine) + "|" + pair.peer + "|" + std::to_string(pair.goal);
        // Numbered so the pairs come back in the program's order.
        char number[32];
        std::snprintf(number, sizeof(number), "%03zu:", i);
        benchmark::AddCustomContext(std::string("velto_pair:") + number + pair.name, value);
    }
    if (program.setUp != nullptr && !program.setUp())
    {
        std::fprintf(stderr, "the benchmark program's set-up failed\n");
        return 1;
    }
    // From here on errors are kept in the status instead of returning, so tear-down and shutdown
    // still run. After a failed set-up, tear-down is not called.
    int status = 0;
    if (!paired.empty())
    {
        // Text that is not a number gives 0 and is refused below. An empty value does not get here
        // and means an ordinary run.
        const int count = std::atoi(paired.c_str());
        if (count < 1)
        {
            std::fprintf(stderr, "--velto_paired wants a count of 1 or more, not \"%s\"\n", paired.c_str());
            status = 1;
        }
        else if (!RunPaired(program, count, pairedOnly, pairedOut))
            status = 1;
    }
    else
        benchmark::RunSpecifiedBenchmarks();
    if (program.tearDown != nullptr)
        program.tearDown();
    benchmark::Shutdown();
    return status;
}

// Reads the calling thread's clock, so both ends of an interval must be taken on the same thread.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The monotonic clock has an arbitrary origin; only differences between two readings mean
// something.
double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The three vectors grow together, so one index is one frame in all of them, and Count can use any
// one.
void FrameClockSamples::Add(const FrameClocks& frame)
{
    m_Thread.push_back(frame.thread);
    m_Process.push_back(frame.process);
    m_Wall.push_back(frame.wall);
}

void FrameClockSamples::Report(benchmark::State& state) const
{
    // Percentile needs at least one value, so with no frames no counters are set.
    if (m_Thread.empty())
        return;
    const struct
    {
        const char* name;
        const std::vector<double>& values;
    } clocks[] = {{"thread_cpu", m_Thread}, {"process_cpu", m_Process}, {"wall", m_Wall}};
    for (const auto& clock : clocks)
    {
        const std::string name = clock.name;
        const double median = Percentile(clock.values, 0.5);
        state.counters[name + "_med_us"] = median * 1e6;
        state.counters[name + "_p99_us"] = Percentile(clock.values, 0.99) * 1e6;
        state.counters[name + "_med_s"] = median;
    }
}

// Takes its own copy, so sorting leaves the caller's order alone. The 0.5 rounds to the nearest
// index: for 600 values, q = 0.99 gives 0.99 * 599 + 0.5 = 593.51, index 593. With an even count
// the median is the upper middle value, not an average.
double Percentile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    return values[at];
}

bool SetUpEngineAndJobs()
{
    RegisterEngineModules();
    CreateWorkerJobQueue();
    return true;
}

// Undoes only the job queue; the module registration stays in place.
void TearDownEngineAndJobs()
{
    DestroyWorkerJobQueue();
}
