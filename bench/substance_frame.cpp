// The main thread's frame while the sample procedural material generates
// its two 512 x 512 outputs on the processing thread, against the same
// frames without it: the sample scene played headless on llvmpipe through
// the engine's GLES device, the material from the shared assets. With generation, a new seed
// is requested whenever the system is idle, so one generation is always in
// flight; its outputs are uploaded in the frames' procedural-texture step.
// Each frame's main-thread CPU time (CLOCK_THREAD_CPUTIME_ID) and wall time.
//
// llvmpipe stands in for the device's GPU, which draws on hardware of its
// own; a device's CPU keeps a core for the main thread and one for the
// processing thread while the frame is drawn. So the rasterizer gets the
// pinned cores less two (the headless display's default keeps only the main
// thread's), in both variants alike: with a raster thread on every core the
// processing thread would take its time from the stand-in GPU, a cost the
// device does not have. Both variants run in the one process under the one
// setting: the frames without generation draw with the same rasterizer.
#include "core/threads/ProcessorCount.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "tools/databuild/DataBuilder.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchPlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
constexpr int kScreenWidth = 750, kScreenHeight = 1334;
constexpr int kWarmFrames = 30, kMeasuredFrames = 600;

bool SetUp()
{
    return StartSampleScenePlayer(kScreenWidth, kScreenHeight);
}

void Frame()
{
    gSampleClock += 1.0 / 60.0;
    PlayerLoop();
    // The player's present waits for the driver; without it llvmpipe queues
    // frames of commands instead.
    gSamplePlayer->device->GetCallLayer().GL().glFinish();
}

ProceduralMaterial* SampleMaterial()
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassProceduralMaterial, found, true);
    return found.empty() ? nullptr : static_cast<ProceduralMaterial*>(found[0]);
}

// A new seed, so the output cache holds nothing for it.
void RequestGeneration(ProceduralMaterial& material, float seed)
{
    SubstanceInput* input = material.FindInput("$randomseed");
    if (input == nullptr)
        return;
    SubstanceValue value = input->value;
    value.scalar[0] = seed;
    material.SetInputValue(input, value);
    material.RequestRegeneration();
}

// Arg 0: frames alone; arg 1: frames while a generation runs.
void SampleSceneFrameWithGeneration(benchmark::State& state)
{
    if (gSamplePlayer == nullptr || !gSamplePlayer->ready)
    {
        state.SkipWithError("the engine did not start on the sample Data folder");
        return;
    }
    const bool generate = state.range(0) != 0;
    std::vector<double> cpu, wall;
    int generations = 0;
    float seed = 100.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Loaded once: a later single load would collect the material, which
        // nothing in the scene references.
        static bool loaded = false;
        if (!loaded)
            PlayerLoadFirstScene();
        loaded = true;
        ProceduralMaterial* material = SampleMaterial();
        SubstanceSystem* system = GetSubstanceSystem();
        if (material == nullptr || system == nullptr)
        {
            state.SkipWithError("no procedural material or processing system in the player");
            return;
        }
        for (int f = 0; f < kWarmFrames; ++f)
            Frame();
        system->WaitForIdle();
        state.ResumeTiming();
        for (int f = 0; f < kMeasuredFrames; ++f)
        {
            if (generate && !system->IsBusy())
            {
                RequestGeneration(*material, seed += 1.0f);
                ++generations;
            }
            const double cpuBegin = ThreadSeconds(), wallBegin = WallSeconds();
            Frame();
            cpu.push_back(ThreadSeconds() - cpuBegin);
            wall.push_back(WallSeconds() - wallBegin);
        }
        state.PauseTiming();
        system->WaitForIdle();
        state.ResumeTiming();
    }
    state.counters["frame_med_us"] = Percentile(cpu, 0.5) * 1e6;
    state.counters["frame_p99_us"] = Percentile(cpu, 0.99) * 1e6;
    state.counters["wall_med_us"] = Percentile(wall, 0.5) * 1e6;
    state.counters["wall_p99_us"] = Percentile(wall, 0.99) * 1e6;
    // Inverted rates (seconds per frame), the figures the pairs compare.
    state.counters["cpu_s"] = Percentile(cpu, 0.5);
    state.counters["wall_s"] = Percentile(wall, 0.5);
    state.counters["generations"] = double(generations);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeasuredFrames);
}
BENCHMARK(SampleSceneFrameWithGeneration)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

const BenchPair kPairs[] = {
    {"main-thread CPU per frame: generating vs not", "SampleSceneFrameWithGeneration/1/iterations:1@cpu_s",
     "SampleSceneFrameWithGeneration/0/iterations:1@cpu_s", 1.1},
    {"wall time per frame: generating vs not", "SampleSceneFrameWithGeneration/1/iterations:1@wall_s",
     "SampleSceneFrameWithGeneration/0/iterations:1@wall_s", 1.1},
};

// Before the display starts the rasterizer; a count the user set is kept.
void KeepTwoProcessorsFromTheRasterizer()
{
    if (std::getenv("LP_NUM_THREADS") != nullptr)
        return;
    char value[16];
    std::snprintf(value, sizeof(value), "%d", std::max(1, GetProcessorCount() - 2));
    setenv("LP_NUM_THREADS", value, 0);
}
} // namespace

int main(int argc, char** argv)
{
    KeepTwoProcessorsFromTheRasterizer();
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &StopSampleScenePlayer;
    return RunBenchmarkProgram(argc, argv, program);
}
