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
// was a copy). The driver calls of the measured frames, per frame:
// "texture_uploads" (texels sent from the CPU: a baked curve or lookup
// texture), "indirect_draws", "buffer_reads" and "pixel_reads" (data brought
// back to the CPU). A few rows run an effect in another setting: the
// tonemapper's user curve, and the depth of field's bokeh on an ES 3.1 stage
// (compute, 90,000 append slots, "appended" the last frame's points) against
// a plain copy on that stage.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/DepthOfField.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tools/databuild/ImageEffectContent.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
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
    explicit Stage(bool compute) : m_Compute(compute) {}
    bool Start()
    {
        SetUp();
        return target != nullptr;
    }
    void Stop() { TearDown(); }
    MonoBehaviour* Add(const char* nameSpace, const char* className) { return AddEffect(nameSpace, className); }
    camera_test::GLESTarget& Target() { return *target; }
    bool HasCompute() const { return m_Compute; }

private:
    int StageWidth() const override { return kWidth; }
    int StageHeight() const override { return kHeight; }
    bool StageHasCompute() const override { return m_Compute; }
    void TestBody() override {}
    bool m_Compute;
};
Stage* gStage = nullptr;

// The stage of the kind a row asks for; another kind is torn down first
// (only one device lives at a time).
Stage* StageFor(bool compute)
{
    if (gStage != nullptr && gStage->HasCompute() == compute)
        return gStage;
    if (gStage != nullptr)
        gStage->Stop();
    delete gStage;
    gStage = new Stage(compute);
    if (!gStage->Start())
    {
        gStage->Stop();
        delete gStage;
        gStage = nullptr;
    }
    return gStage;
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

// A row: the effect's class and what is set on it after it is added.
struct Row
{
    std::string nameSpace, className;
    bool compute = false;
    std::function<void(MonoBehaviour&)> configure;
};

void EffectFrame(benchmark::State& state, Row row)
{
    Stage* stage = StageFor(row.compute);
    if (stage == nullptr)
    {
        state.SkipWithError(row.compute ? "no ES 3.1 context" : "no GLES 3 context");
        return;
    }
    MonoBehaviour* effect = stage->Add(row.nameSpace.c_str(), row.className.c_str());
    if (effect == nullptr)
    {
        state.SkipWithError("the effect could not be added");
        return;
    }
    if (row.configure)
        row.configure(*effect);
    for (int i = 0; i < kWarmUpFrames; ++i)
        Frame();
    double wall = 0.0;
    int64_t managedBytes = 0;
    camera_test::GLESTarget::CallCounts calls(stage->Target());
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
    const double frames = double(state.iterations() * kFramesPerIteration);
    state.counters["wall"] = wall / double(state.iterations());
    state.counters["managed_bytes"] = double(managedBytes) / frames;
    state.counters["running"] = effect->GetEnabled() ? 1 : 0;
    state.counters["texture_uploads"] = double(calls.textureUploads) / frames;
    state.counters["indirect_draws"] = double(calls.indirectDraws) / frames;
    state.counters["buffer_reads"] = double(calls.bufferReads) / frames;
    state.counters["pixel_reads"] = double(calls.pixelReads) / frames;
    if (row.className == "DepthOfFieldEffect" && row.compute)
    {
        // Read after the measured frames (a read-back of its own).
        auto* fx = reinterpret_cast<ImageEffects::DepthOfFieldEffect*>(effect->GetInstance());
        if (fx->pointBuffer && fx->drawArgsBuffer)
        {
            uint32_t args[4] = {};
            GfxDevice& device = GetGfxDevice();
            device.GetComputeBufferData(static_cast<::ComputeBuffer*>(fx->drawArgsBuffer->m_Ptr)->GetBufferID(),
                                        args, sizeof args);
            state.counters["appended"] = args[0];
            state.counters["append_slots"] = static_cast<::ComputeBuffer*>(fx->pointBuffer->m_Ptr)->GetCount();
        }
    }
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

// The fast blur and the bloom effects are to stay within three copies, the
// bloom with lens flares within two and a half.
double GoalFor(const std::string& effect)
{
    if (effect == "BloomEffect")
        return 2.5;
    return effect == "BlurOptimizedEffect" || effect.find("Bloom") != std::string::npos ? 3.0 : 0.0;
}

// The pairs' texts live as long as the program.
std::vector<std::string> gTexts;
std::vector<BenchPair> gPairs;

const std::string& AddRow(const std::string& label, Row row)
{
    benchmark::RegisterBenchmark(("BM_EffectFrame/" + label).c_str(), EffectFrame, std::move(row))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return gTexts.emplace_back(RunName(label));
}

void AddPairs(const std::string& label, const std::string& run, const std::string& copy, const char* setting)
{
    const std::string& name = gTexts.emplace_back(label + " frame CPU against a plain copy" + setting);
    gPairs.push_back({name.c_str(), run.c_str(), copy.c_str(), GoalFor(label)});
    const std::string& wallName = gTexts.emplace_back(label + " frame wall time against a plain copy");
    const std::string& wallRun = gTexts.emplace_back(run + "@wall");
    const std::string& copyWall = gTexts.emplace_back(copy + "@wall");
    gPairs.push_back({wallName.c_str(), wallRun.c_str(), copyWall.c_str(), 0.0});
}

void RegisterBenchmarks()
{
    using namespace ImageEffects;
    std::vector<std::string> effects = EffectClasses();
    gTexts.reserve(effects.size() * 8 + 32);
    const std::string ns(kImageEffectsNamespace);
    const std::string& copy = AddRow(kCopyName, {"EffectBench", "CopyEffect", false, {}});
    for (const std::string& effect : effects)
        AddPairs(effect, AddRow(effect, {ns, effect, false, {}}), copy, ", 640 x 960");

    // The user curve, unchanged after its first bake.
    AddPairs("TonemappingEffect/curve",
             AddRow("TonemappingEffect/curve",
                    {ns, "TonemappingEffect", false,
                     [](MonoBehaviour& b)
                     {
                         reinterpret_cast<TonemappingEffect*>(b.GetInstance())->tonemapperType =
                             TonemapperType::UserCurve;
                     }}),
             copy, ", 640 x 960");
    // The bokeh: bright out-of-focus pixels appended on an ES 3.1 stage,
    // splatted by the indirect draw.
    const std::string& copy31 =
        AddRow(std::string(kCopyName) + "/es31", {"EffectBench", "CopyEffect", true, {}});
    AddPairs("DepthOfFieldEffect/bokeh",
             AddRow("DepthOfFieldEffect/bokeh",
                    {ns, "DepthOfFieldEffect", true,
                     [](MonoBehaviour& b)
                     {
                         auto* fx = reinterpret_cast<DepthOfFieldEffect*>(b.GetInstance());
                         fx->blurMethod = 1;
                         fx->focusDistance = 13.0f;
                         fx->bokehThreshold = 0.6f;
                         fx->bokehSpawnHeuristic = 0.05f;
                     }}),
             copy31, ", ES 3.1, 640 x 960");
}

bool SetUp()
{
    RegisterEngineModules();
    if (StageFor(false) == nullptr)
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
