// Realtime GI on the GI sample (a white floor, a red wall, a realtime sun,
// two systems in one atlas): one solver update on the kit's worker threads,
// from the step's start to its finished output (wall time), and the main
// thread's CPU time of a frame (the runtime's frame step, then the camera
// drawing the scene with its realtime lightmap) with GI on against the same
// frame with GI off. With GI on the step is queued and the frame does not
// wait for it; the pair's goal is at most 1.1.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "tests/GI/Enlighten/GISampleFrame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr int kFrameWidth = 320, kFrameHeight = 240;

std::unique_ptr<gi_test::GISampleFrame> LoadedSample(benchmark::State& state)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame =
        gi_test::GISampleFrame::Create(kFrameWidth, kFrameHeight, &why);
    if (frame == nullptr || !frame->Load())
    {
        state.SkipWithError(frame == nullptr ? why.c_str() : "the GI sample did not load");
        return nullptr;
    }
    // Albedo rendered and sent, the light in, a few bounces settled.
    frame->Step(8);
    return frame;
}

void DrawFrame()
{
    GfxDevice& device = GetGfxDevice();
    Renderer::ProcessPendingSceneRegistrations(true);
    device.BeginFrame();
    GetCameraManager().RenderCameras();
    device.EndFrame();
    device.FinishRendering();
    device.RecycleDynamicVBO();
}

void BM_GIUpdate_Worker(benchmark::State& state)
{
    std::unique_ptr<gi_test::GISampleFrame> frame = LoadedSample(state);
    if (frame == nullptr)
        return;
    Enlighten::IUpdateManager* kit = frame->Manager().GetUpdateManager();
    int i = 0;
    for (auto _ : state)
    {
        // A changing light keeps every step's work real.
        frame->Sun().SetIntensity(1.0f + 0.001f * float(i++ % 2));
        frame->Manager().UpdateLights();
        kit->FlushCommands();
        const double start = WallSeconds();
        kit->Update();
        kit->FlushCommands();
        state.SetIterationTime(WallSeconds() - start);
    }
    state.counters["workers"] = frame->Manager().GetWorkerThreadCount();
}
BENCHMARK(BM_GIUpdate_Worker)->UseManualTime()->Unit(benchmark::kMicrosecond);

template <bool kGI> void BM_GIFrame(benchmark::State& state)
{
    std::unique_ptr<gi_test::GISampleFrame> frame = LoadedSample(state);
    if (frame == nullptr)
        return;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        if (kGI)
            frame->Step(1, false);
        DrawFrame();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    // What the last frames let through: the solver ran behind them.
    if (kGI && frame->Manager().GetUpdateManager() != nullptr)
        frame->Manager().GetUpdateManager()->FlushCommands();
}
BENCHMARK_TEMPLATE(BM_GIFrame, true)->Name("BM_GIFrame_On")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_GIFrame, false)->Name("BM_GIFrame_Off")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The runtime's frame step alone on the main thread (the step is queued).
void BM_GIFrameStep_MainThread(benchmark::State& state)
{
    std::unique_ptr<gi_test::GISampleFrame> frame = LoadedSample(state);
    if (frame == nullptr)
        return;
    int64_t uploads = 0;
    for (auto _ : state)
    {
        const int32_t before = frame->Manager().GetOutputVersion();
        const double start = ThreadSeconds();
        frame->Step(1, false);
        state.SetIterationTime(ThreadSeconds() - start);
        uploads += frame->Manager().GetOutputVersion() - before;
    }
    state.counters["uploads/frame"] = double(uploads) / double(state.iterations());
    if (frame->Manager().GetUpdateManager() != nullptr)
        frame->Manager().GetUpdateManager()->FlushCommands();
}
BENCHMARK(BM_GIFrameStep_MainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

const BenchPair kPairs[] = {
    {"main-thread CPU per frame, GI on against off", "BM_GIFrame_On/manual_time", "BM_GIFrame_Off/manual_time", 1.1},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUpEngineAndJobs;
    program.tearDown = &TearDownEngineAndJobs;
    return RunBenchmarkProgram(argc, argv, program);
}
