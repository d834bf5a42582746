// The sample scene played headless on llvmpipe through the engine's own GLES
// device: 600 frames after the ball is thrown, and the main thread's CPU time
// of each frame split into scripts, 2D physics, culling and rendering
// (median and 99th percentile of the frames); the same with 500 more balls
// resting in the valley. Figures, no peer: the run names the frame's parts.
#include "Platform/eagl/EAGL.h"
#include "Platform/uikit/InputInjection.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/shaders/PropertySheet.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/loop/PlayerLoopStages.h"
#include "Runtime/player/TimeManager.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleScene.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchPlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kScreenWidth = 750, kScreenHeight = 1334;
constexpr int kMeasuredFrames = 600;
constexpr int kThrowFrame = 30;
// Frames the extra balls get to fall and settle before the measured ones.
constexpr int kSettleFrames = 240;

// ---- the frame's parts, timed between the loop's hooks ----------------------------------------
enum Part : int
{
    kScripts,
    kPhysics,
    kCulling,
    kRendering,
    kPartCount,
};
const char* const kPartNames[kPartCount] = {"scripts", "physics", "culling", "rendering"};

double gPart[kPartCount];
double gStarted[kPartCount];
bool gLateOpen = false;

void Start(Part p)
{
    gStarted[p] = ThreadSeconds();
}
void Stop(Part p)
{
    if (gStarted[p] > 0.0)
        gPart[p] += ThreadSeconds() - gStarted[p];
    gStarted[p] = 0.0;
}

// The timers are loop callbacks of their own, first or last in their stage.
constexpr int kBeforeSteps = 0;
constexpr int kAfterSteps = 1 << 30;

// Fixed update of scripts: after the director's fixed advance, before its
// fixed evaluate (each fixed step).
void FixedScriptsBegin()
{
    Start(kScripts);
}
void FixedScriptsEnd()
{
    Stop(kScripts);
}
void PhysicsBegin()
{
    Start(kPhysics);
}
void PhysicsEnd()
{
    Stop(kPhysics);
}
// Update, delayed calls and coroutines: after the wind, to the animation.
void UpdateBegin()
{
    Start(kScripts);
}
void UpdateEnd()
{
    Stop(kScripts);
}
// Late update: after the particles' update to the canvases of the late update.
void LateBegin()
{
    Stop(kScripts); // the update's, when no animation stage ran to close it
    gLateOpen = true;
    Start(kScripts);
}
void LateEnd()
{
    if (gLateOpen)
    {
        Stop(kScripts);
        gLateOpen = false;
    }
}
// Rendering: from just before the cameras render to the end of the frame
// (the present included); culling is taken out of it.
void RenderBegin()
{
    Start(kRendering);
}

struct Timer
{
    PlayerLoopStage stage;
    int order;
    PlayerLoopCallback fn;
};
const Timer kTimers[] = {
    {kStageFixedStepBegin, kAfterSteps, &FixedScriptsBegin},
    {kStageFixedUpdate, kBeforeSteps, &FixedScriptsEnd},
    {kStageFixedPhysics, kBeforeSteps, &PhysicsBegin},
    {kStageFixedPhysics, kAfterSteps, &PhysicsEnd},
    {kStageInterpolate, kBeforeSteps, &PhysicsBegin},
    {kStageInterpolate, kAfterSteps, &PhysicsEnd},
    {kStagePreUpdate, kAfterSteps, &UpdateBegin},
    {kStageAnimation, kBeforeSteps, &UpdateEnd},
    {kStagePreLateUpdate, kAfterSteps, &LateBegin},
    {kStageLateUpdate, kBeforeSteps, &LateEnd},
    {kStageRenderQueue, kAfterSteps, &RenderBegin},
};

// What the camera manager does by default, with the culling timed apart.
void CullTimedAndRenderCamera(Camera& camera)
{
    CullResults results;
    Start(kCulling);
    camera.Cull(results);
    Stop(kCulling);
    if (PeekGfxDevice() != nullptr)
        camera.Render(results, GetSharedPassContext(), 0);
    results.WaitForJobs();
}

void InstallTimers()
{
    GetCameraManager().SetRenderCameraFunc(&CullTimedAndRenderCamera);
    for (const Timer& timer : kTimers)
        ReplacePlayerLoopCallback(timer.stage, timer.order, timer.fn);
}

void RemoveTimers()
{
    GetCameraManager().SetRenderCameraFunc(&CameraManager::CullAndRenderCamera);
    for (const Timer& timer : kTimers)
        ReplacePlayerLoopCallback(timer.stage, timer.order, nullptr);
}

// ---- the engine on the sample Data folder ----------------------------------------------------
bool SetUp()
{
    return StartSampleScenePlayer(kScreenWidth, kScreenHeight);
}

void Frame()
{
    gSampleClock += 1.0 / 60.0;
    AdvanceTouches();
    PlayerLoop();
    // Nothing here presents the frame, which is what waits for the driver in
    // the player: without the wait llvmpipe queues up to 64 frames of
    // commands (about 2 GB resident), and draws wait for room in it instead.
    gSamplePlayer->device->GetCallLayer().GL().glFinish();
}

// Balls in rows above the valley floor: they fall, roll and settle.
std::vector<Velto::GameObject*> AddBalls(int count)
{
    using L = databuild::SampleSceneLayout;
    std::vector<Velto::GameObject*> balls;
    const SpriteRenderer* model = nullptr;
    if (Transform* ball = FindGameObjectByPath("Ball"))
        model = static_cast<SpriteRenderer*>(ball->GetGameObject().FindComponentDerivedFrom(kClassSpriteRenderer));
    constexpr float kRadius = 0.06f;
    const int perRow = int((2.0f * L::kGroundHalfWidth) / (2.2f * kRadius));
    for (int i = 0; i < count; ++i)
    {
        const float x = -L::kGroundHalfWidth + 2.2f * kRadius * (0.5f + float(i % perRow));
        const float y = 1.6f + 2.2f * kRadius * float(i / perRow);
        Velto::GameObject& go = CreateGameObject("Extra Ball", "Transform", "SpriteRenderer", "Rigidbody2D",
                                                 "CircleCollider2D", nullptr);
        go.SetLayer(L::kLayer);
        go.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
        go.GetTransform().SetLocalScale(Vector3f(2.0f * kRadius / (2.0f * L::kBallRadius),
                                                 2.0f * kRadius / (2.0f * L::kBallRadius), 1.0f));
        static_cast<CircleCollider2D*>(go.FindComponentDerivedFrom(kClassCircleCollider2D))
            ->SetRadius(L::kBallRadius);
        if (model != nullptr)
        {
            SpriteRenderer* renderer = static_cast<SpriteRenderer*>(go.FindComponentDerivedFrom(kClassSpriteRenderer));
            renderer->SetSprite(model->GetSpriteID());
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(model->GetMaterial(0).GetInstanceID(), 0);
        }
        balls.push_back(&go);
    }
    return balls;
}

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

void SampleSceneFrames(benchmark::State& state)
{
    if (gSamplePlayer == nullptr || !gSamplePlayer->ready)
    {
        state.SkipWithError("the engine did not start on the sample Data folder");
        return;
    }
    const int extra = int(state.range(0));
    std::vector<double> parts[kPartCount];
    std::vector<double> totals;
    for (auto _ : state)
    {
        state.PauseTiming();
        PlayerLoadFirstScene();
        const std::vector<Velto::GameObject*> balls = AddBalls(extra);
        for (int f = 0; f < kThrowFrame; ++f)
            Frame();
        InjectTouch(1, 0, 187.0f, 333.0f, gSampleClock);
        Frame();
        InjectTouch(1, 3, 187.0f, 333.0f, gSampleClock);
        for (int f = 0; f < (extra > 0 ? kSettleFrames : 0); ++f)
            Frame();
        InstallTimers();
        state.ResumeTiming();
        for (int f = 0; f < kMeasuredFrames; ++f)
        {
            for (double& p : gPart)
                p = 0.0;
            const double begin = ThreadSeconds();
            Frame();
            const double total = ThreadSeconds() - begin;
            Stop(kRendering);
            gPart[kRendering] -= gPart[kCulling];
            for (int p = 0; p < kPartCount; ++p)
                parts[p].push_back(gPart[p]);
            totals.push_back(total);
        }
        state.PauseTiming();
        RemoveTimers();
        for (Velto::GameObject* ball : balls)
            DestroyObjectImmediate(ball, true);
        state.ResumeTiming();
    }
    for (int p = 0; p < kPartCount; ++p)
    {
        state.counters[std::string(kPartNames[p]) + "_med_us"] = Percentile(parts[p], 0.5) * 1e6;
        state.counters[std::string(kPartNames[p]) + "_p99_us"] = Percentile(parts[p], 0.99) * 1e6;
    }
    // What the repetitions leave behind: a reload that keeps the old scene
    // shows here as growth from one repetition to the next.
    state.counters["rss_mb"] = ResidentMegabytes();
    state.counters["live_objects"] = double(Object::GetLiveObjectCount());
    state.counters["frame_med_us"] = Percentile(totals, 0.5) * 1e6;
    state.counters["frame_p99_us"] = Percentile(totals, 0.99) * 1e6;
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeasuredFrames);
}
} // namespace

BENCHMARK(SampleSceneFrames)->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    program.tearDown = &StopSampleScenePlayer;
    return RunBenchmarkProgram(argc, argv, program);
}
