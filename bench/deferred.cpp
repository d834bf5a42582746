// The lighting sample of the data builder (a shadowed sun, a point and a spot
// light over lit meshes) at 1024 x 1024 on the GLES driver, through the
// deferred shading and legacy deferred loops against the forward loop: main
// thread CPU time per frame (the driver finishes outside the timing) and
// draw calls per frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/shaders/Shader.h"
#include "bench/support/BenchMain.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/camera/DeferredPathSupport.h"
#include "tools/databuild/LightingContent.h"
#include "tools/databuild/ShaderContent.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace
{
constexpr int kFrameSize = 1024;

// The device, and what the sample needs around it as the built Data folder
// has it: "Hidden/BlitCopy" and the shadow collector in the script mapper,
// deferred shading allowed with its shaders in the graphics settings, and a
// quality level with shadows on. Made once: the device costs more than the
// frames.
camera_test::GLESTarget* SharedTarget()
{
    static std::unique_ptr<camera_test::GLESTarget> target;
    static std::unique_ptr<camera_test::ScopedPathShaders> pathShaders;
    static std::unique_ptr<camera_test::ScopedDeferredSettings> settings;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        std::string why;
        target = camera_test::GLESTarget::Create(kFrameSize, kFrameSize, &why);
        if (target == nullptr)
            return nullptr;
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        pathShaders = std::make_unique<camera_test::ScopedPathShaders>();
        QualitySetting level;
        level.name = "Bench";
        level.shadows = 1;
        level.shadowDistance = 30.0f;
        level.shadowResolution = 2;
        level.shadowCascades = 1;
        level.pixelLightCount = 4;
        settings = std::make_unique<camera_test::ScopedDeferredSettings>(level);
    }
    return target.get();
}

void BM_LightingFrame(benchmark::State& state)
{
    camera_test::GLESTarget* target = SharedTarget();
    if (target == nullptr)
    {
        state.SkipWithError("no GLES context");
        return;
    }
    SerializedFileWriter writer;
    int64_t pathID = 1;
    size_t count = 0;
    auto content = std::make_unique<databuild::LightingContent>(
        databuild::AddLightingContent(writer, pathID, count, int(state.range(0))));
    Renderer::ProcessPendingSceneRegistrations(true);
    GfxDevice& device = GetGfxDevice();
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    // The first frames compile the path's shader variants: not timed.
    for (int warm = 0; warm < 2; ++warm)
    {
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        device.EndFrame();
        gles.FinishRendering();
    }
    double drawCalls = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        device.ResetFrameStats();
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        device.EndFrame();
        drawCalls += double(device.GetFrameStats().counters.drawCalls);
        state.SetIterationTime(ThreadSeconds() - start);
        gles.FinishRendering();
    }
    state.counters["draws/frame"] = drawCalls / double(state.iterations());
    content.reset();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
// 1 forward (the peer), 3 deferred shading, 2 legacy deferred lighting.
BENCHMARK(BM_LightingFrame)->ArgName("path")->Arg(1)->Arg(3)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

const BenchPair kPairs[] = {
    {"Lighting sample 1024^2, deferred shading against forward", "BM_LightingFrame/path:3/manual_time",
     "BM_LightingFrame/path:1/manual_time"},
    {"Lighting sample 1024^2, legacy deferred against forward", "BM_LightingFrame/path:2/manual_time",
     "BM_LightingFrame/path:1/manual_time"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUpEngineAndJobs;
    program.tearDown = &TearDownEngineAndJobs;
    return RunBenchmarkProgram(argc, argv, program);
}
