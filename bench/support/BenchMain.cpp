#include "bench/support/BenchMain.h"

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/CurrentThread.h"
#include "Runtime/core/threads/ProcessorCount.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

int RunBenchmarkProgram(int argc, char** argv, const BenchProgram& program)
{
    // As the player's runtime start does, before the first allocation.
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("velto_allowed_processors", std::to_string(GetProcessorCount()));
    for (size_t i = 0; i < program.pairCount; ++i)
    {
        const BenchPair& pair = program.pairs[i];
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
    benchmark::RunSpecifiedBenchmarks();
    if (program.tearDown != nullptr)
        program.tearDown();
    benchmark::Shutdown();
    return 0;
}
