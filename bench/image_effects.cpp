// Camera image effects at 640 x 960 on the GLES driver (llvmpipe): one frame
// of the image-effect tests' scene with each effect of the data builder's
// effect table on the camera (its constructor's settings, its shaders from
// the table) against the same frame with a plain Graphics.Blit copy effect,
// the floor every effect pays. Each frame runs the delayed calls, renders
// the cameras and waits for the driver to finish; its time is the CPU of all
// the process's threads (the driver's rasterizer threads are most of it),
// the "wall" counter the elapsed time. A new effect needs no line here: it
// is benchmarked once it has a row in the table. "managed_bytes" counts what
// the frames allocated on the managed heap (an effect must allocate nothing
// per frame); "running" is 0 when the effect switched itself off (the frame
// was a copy).
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tools/databuild/ImageEffectContent.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace effectbench
{
// The peer: one plain copy.
struct CopyEffect : VeltoEngine::MonoBehaviour
{
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
    {
        VeltoEngine::Graphics::Blit(source, destination);
    }
};
} // namespace effectbench

AMBREL_MANAGED_NAME(effectbench::CopyEffect, "EffectBench", "CopyEffect")

AMBREL_REGISTER(EffectBenchClasses)
{
    // In the tests' assembly, which the stage opens.
    ambrel::DefineClass<effectbench::CopyEffect>(effecttest::kTestAssembly, "EffectBench", "CopyEffect")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace
{
constexpr int kWidth = 640, kHeight = 960;
constexpr int kWarmUpFrames = 3;
constexpr int kFramesPerIteration = 10;
constexpr const char* kCopyName = "PlainCopy";

// The image-effect tests' stage at the benchmark's size, set up once for
// the program.
class Stage : public effecttest::EffectTest
{
public:
    bool Start()
    {
        SetUp();
        return target != nullptr;
    }
    void Stop() { TearDown(); }
    MonoBehaviour* Add(const char* nameSpace, const char* className) { return AddEffect(nameSpace, className); }

private:
    int StageWidth() const override { return kWidth; }
    int StageHeight() const override { return kHeight; }
    void TestBody() override {}
};
Stage* gStage = nullptr;

double ProcessSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The player's frame without its present: delayed calls (Start), the
// cameras, and the driver's work finished.
void Frame()
{
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    Renderer::ProcessPendingSceneRegistrations(true);
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    GetCameraManager().RenderCameras();
    device.EndFrame();
    device.FinishRendering();
}

void EffectFrame(benchmark::State& state, std::string nameSpace, std::string className)
{
    MonoBehaviour* effect = gStage->Add(nameSpace.c_str(), className.c_str());
    if (effect == nullptr)
    {
        state.SkipWithError("the effect could not be added");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        Frame();
    double wall = 0.0;
    int64_t managedBytes = 0;
    for (auto _ : state)
    {
        const int64_t bytes = ambrel::GetTotalAllocatedBytes();
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = ProcessSeconds();
        for (int i = 0; i < kFramesPerIteration; ++i)
            Frame();
        state.SetIterationTime((ProcessSeconds() - start) / kFramesPerIteration);
        wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() / kFramesPerIteration;
        managedBytes += ambrel::GetTotalAllocatedBytes() - bytes;
    }
    state.counters["wall"] = wall / double(state.iterations());
    state.counters["managed_bytes"] = double(managedBytes) / double(state.iterations() * kFramesPerIteration);
    state.counters["running"] = effect->GetEnabled() ? 1 : 0;
    DestroyObjectImmediate(effect, false);
}

// Every class of the effect table once, in table order.
std::vector<std::string> EffectClasses()
{
    std::vector<std::string> classes;
    for (const databuild::ImageEffectShaderRow& row : databuild::ImageEffectShaderRows())
        if (std::find(classes.begin(), classes.end(), row.className) == classes.end())
            classes.push_back(row.className);
    return classes;
}

std::string RunName(const std::string& effect)
{
    return "BM_EffectFrame/" + effect + "/manual_time";
}

// The fast blur and the bloom effects are to stay within three copies.
double GoalFor(const std::string& effect)
{
    return effect == "BlurOptimizedEffect" || effect.find("Bloom") != std::string::npos ? 3.0 : 0.0;
}

// The pairs' texts live as long as the program.
std::vector<std::string> gTexts;
std::vector<BenchPair> gPairs;

void RegisterBenchmarks()
{
    std::vector<std::string> effects = EffectClasses();
    gTexts.reserve(effects.size() * 6 + 2);
    benchmark::RegisterBenchmark(("BM_EffectFrame/" + std::string(kCopyName)).c_str(), EffectFrame,
                                 std::string("EffectBench"), std::string("CopyEffect"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    const std::string& copy = gTexts.emplace_back(RunName(kCopyName));
    const std::string& copyWall = gTexts.emplace_back(copy + "@wall");
    for (const std::string& effect : effects)
    {
        benchmark::RegisterBenchmark(("BM_EffectFrame/" + effect).c_str(), EffectFrame,
                                     std::string(ImageEffects::kImageEffectsNamespace), effect)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        const std::string& name = gTexts.emplace_back(effect + " frame CPU against a plain copy, 640 x 960");
        const std::string& run = gTexts.emplace_back(RunName(effect));
        gPairs.push_back({name.c_str(), run.c_str(), copy.c_str(), GoalFor(effect)});
        const std::string& wallName = gTexts.emplace_back(effect + " frame wall time against a plain copy");
        const std::string& wallRun = gTexts.emplace_back(run + "@wall");
        gPairs.push_back({wallName.c_str(), wallRun.c_str(), copyWall.c_str(), 0.0});
    }
}

bool SetUp()
{
    RegisterEngineModules();
    gStage = new Stage();
    if (!gStage->Start())
    {
        std::fprintf(stderr, "no GLES 3 context for the effects' stage\n");
        return false;
    }
    return true;
}

void TearDown()
{
    if (gStage != nullptr)
        gStage->Stop();
    delete gStage;
    gStage = nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    RegisterBenchmarks();
    BenchProgram program;
    program.pairs = gPairs.data();
    program.pairCount = gPairs.size();
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
