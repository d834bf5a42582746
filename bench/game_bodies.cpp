// What each body in flight costs the main thread in the game's play scene:
// the data builder's game content headless on llvmpipe, the play scene
// started from the menu as the game starts it (level 1), then N bodies from
// the level controller's body prefab, in rows above the launcher, each
// thrown up and kept flying (no stop removes one). The
// frames that follow are timed on the main thread's CPU clock, the fixed
// physics steps apart; per_body_us is the rise of the median frame over the
// one-body run, divided by the extra bodies. The level's targets are taken
// out first, so that no body ends the level while the frames are timed.
#include "Platform/ambrel/Ref.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "tools/databuild/DataBuilder.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchPlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace VE = VeltoEngine;

constexpr int kScreenWidth = 640, kScreenHeight = 960;
constexpr int kFramesPerSecond = 60;
constexpr int kMeasuredFrames = 120;
constexpr int kMenuScene = 1, kGameScene = 2;
constexpr int kSettleFrames = 30;
// Bodies per row above the launcher, and their spacing: far enough apart
// that a fresh body does not start inside another. All are thrown straight
// up with the same pull, so they fly together and meet little but the walls.
constexpr int kColumns = 11;
constexpr float kSpacing = 1.2f;

double gClock = 0.0;
double Clock()
{
    return gClock;
}

struct Player : BenchPlayer
{
    std::string prefs, home;
};
Player* gPlayer = nullptr;

void Frame()
{
    gClock += 1.0 / double(kFramesPerSecond);
    PlayerLoop();
    gPlayer->device->GetCallLayer().GL().glFinish();
}

void LoadingFrame()
{
    Frame();
    WaitForAllToComplete();
}

bool RunUntilScene(int scene, int limit)
{
    for (int i = 0; i < limit && GetLevelLoadingState().loadedLevel != scene; ++i)
        LoadingFrame();
    return GetLevelLoadingState().loadedLevel == scene;
}

// ---- the physics steps, timed apart -------------------------------------------------------------
PlayerLoopCallback gRealPhysics = nullptr;
double gPhysics = 0.0;

void TimedPhysics()
{
    const double begin = ThreadSeconds();
    if (gRealPhysics != nullptr)
        gRealPhysics();
    gPhysics += ThreadSeconds() - begin;
}

bool SetUp()
{
    gPlayer = new Player();
    Player& p = *gPlayer;
    const std::string tag = std::to_string(::getpid());
    p.prefs = "/tmp/velto-bench-bodies-prefs-" + tag + ".txt";
    char home[] = "/tmp/velto-bench-bodies-home-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return false;
    p.home = home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        setenv(name, home, 1);
    PlayerPrefs::SetStorePath(p.prefs);
    PlayerPrefs::DeleteAll();
    databuild::DataBuildOptions options;
    options.gameContent = true;
    if (!StartBenchPlayer(p, options, kScreenWidth, kScreenHeight, &Clock))
        return false;
    PlayerLoadFirstScene();
    if (!RunUntilScene(kMenuScene, 600))
    {
        std::fprintf(stderr, "game_bodies: the menu did not come\n");
        return false;
    }
    return true;
}

void TearDown()
{
    if (gPlayer == nullptr)
        return;
    Player& p = *gPlayer;
    StopBenchPlayer(p);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetStorePath(std::string());
    std::remove(p.prefs.c_str());
    if (!p.home.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(p.home, ignored);
    }
    delete gPlayer;
    gPlayer = nullptr;
}

// The play scene afresh from the menu; its level controller, or null.
Game::LevelController* StartLevel()
{
    if (GetLevelLoadingState().loadedLevel != kMenuScene)
    {
        Game::SceneLoader::Load(ambrel::NewString(Game::SceneNames::kMenu));
        if (!RunUntilScene(kMenuScene, 600))
            return nullptr;
    }
    Game::SceneLoader::Load(ambrel::NewString(Game::SceneNames::kGame));
    if (!RunUntilScene(kGameScene, 600))
        return nullptr;
    for (int i = 0; i < kSettleFrames; ++i)
        LoadingFrame();
    // No body may end the level: a won level stops its bodies and blurs
    // the picture behind its result panel.
    auto* targets = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::Target>());
    for (uintptr_t i = 0; targets != nullptr && i < targets->length; ++i)
        VE::EngineObject::DestroyImmediate((*targets)[i]);
    return VE::EngineObject::FindObjectOfType<Game::LevelController>();
}

std::vector<VE::GameObject*> ThrowBodies(Game::LevelController* level, int count)
{
    std::vector<VE::GameObject*> bodies;
    const VE::Vector3 marker = level->character->get_transform()->get_position();
    for (int i = 0; i < count; ++i)
    {
        const float x = marker.x + kSpacing * (float(i % kColumns) - float(kColumns / 2));
        const float y = marker.y + 1.5f + kSpacing * float(i / kColumns);
        if (VE::GameObject* body = level->Spawn(VE::Vector3{x, y, 0.0f}))
            bodies.push_back(body);
    }
    LoadingFrame(); // the bodies start and register
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        auto* thrown = bodies[i]->GetComponent<Game::ThrownBody>();
        thrown->restSpeed = 0.0f;
        thrown->pull = VE::Vector3{0.0f, 1.2f, 0.0f};
        thrown->Throw(thrown->pull);
    }
    LoadingFrame();
    return bodies;
}

int Alive(const std::vector<VE::GameObject*>& bodies)
{
    return int(std::count_if(bodies.begin(), bodies.end(), [](VE::GameObject* b) { return ambrel::IsAlive(b); }));
}

double gOneBodyFrame = 0.0;

void BodiesInFlight(benchmark::State& state)
{
    if (gPlayer == nullptr || !gPlayer->ready)
    {
        state.SkipWithError("the engine did not start on the game's Data folder");
        return;
    }
    const int count = int(state.range(0));
    std::vector<double> frames, physics;
    int alive = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<VE::GameObject*> bodies;
        try
        {
            Game::LevelController* level = StartLevel();
            if (level == nullptr)
            {
                state.SkipWithError("the play scene did not start");
                return;
            }
            bodies = ThrowBodies(level, count);
        }
        catch (const ambrel::ManagedException&)
        {
            state.SkipWithError("the level did not start");
            return;
        }
        gRealPhysics = ReplacePlayerLoopCallback(kStageFixedPhysics, kOrderPhysics2D, &TimedPhysics);
        state.ResumeTiming();
        for (int f = 0; f < kMeasuredFrames; ++f)
        {
            gPhysics = 0.0;
            const double begin = ThreadSeconds();
            Frame();
            frames.push_back(ThreadSeconds() - begin);
            physics.push_back(gPhysics);
        }
        state.PauseTiming();
        ReplacePlayerLoopCallback(kStageFixedPhysics, kOrderPhysics2D, gRealPhysics);
        alive = Alive(bodies);
        state.ResumeTiming();
    }
    const double frame = Percentile(frames, 0.5);
    if (count == 1)
        gOneBodyFrame = frame;
    state.counters["frame_med_us"] = frame * 1e6;
    state.counters["physics_med_us"] = Percentile(physics, 0.5) * 1e6;
    state.counters["bodies_left"] = double(alive);
    if (count > 1 && gOneBodyFrame > 0.0)
        state.counters["per_body_us"] = (frame - gOneBodyFrame) * 1e6 / double(count - 1);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeasuredFrames);
}
} // namespace

BENCHMARK(BodiesInFlight)->Arg(1)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
