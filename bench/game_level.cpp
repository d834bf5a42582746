// A busy level of the game played headless on llvmpipe through the engine's
// own GLES device: the data builder's game content, the play scene started
// from the menu as the game starts it, on the level file bench/game_level.level
// (three force areas, a target that bursts at the first body, one that keeps
// the level going) which the game's loader builds in place of level 1. Ten
// bodies come from the level controller's body prefab and are thrown with
// pulls; 600 frames follow, the music and the effects playing into a WAV
// written frame by frame. Each frame's main-thread CPU time is split into
// scripts, physics, animation, UI, particles, audio, culling, rendering and
// the rest (median and 99th percentile of the frames).
//
// The floor is the same level and the same ten bodies in the same throws
// with the managed layer's work taken out once they fly: the level's and
// the bodies' scripts removed, every other script, canvas, animator and
// sound source disabled, the bodies left as plain rigid bodies with mesh
// renderers (the face's skinned renderer becomes a mesh renderer of the
// same mesh); the level's colliders, force areas and renderers stay.
#include "Platform/ambrel/Ref.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/Audio/Audio.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/shaders/PropertySheet.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/level/LevelFileLevel.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tools/databuild/DataBuilder.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchPlayer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace VE = VeltoEngine;

constexpr int kScreenWidth = 640, kScreenHeight = 960;
constexpr int kFramesPerSecond = 60;
constexpr int kMeasuredFrames = 600;
constexpr int kBodies = 10;
constexpr int kMenuScene = 1, kGameScene = 2;
// Frames after the play scene loaded: the pieces build their colliders and
// fills, the launcher gets ready.
constexpr int kSettleFrames = 60;
// The level whose prefab carries the benchmark's level file: the one a
// fresh player starts.
constexpr const char* kCarrierLevel = "G1_1";

// ---- the frame's phases, switched at the loop's hooks -------------------------------------------
// Each moment of the frame belongs to one phase: a hook's wrapper switches
// to the phase of the work the hook does and, after it, to the phase of the
// loop's work that follows (or back to the one before). Script callbacks
// the physics step sends (contacts, triggers) count as physics; the late
// coroutines count with the audio update they share a stretch with.
enum Phase : int
{
    kScripts,
    kPhysics,
    kAnimation,
    kUI,
    kParticles,
    kAudio,
    kCulling,
    kRendering,
    kOther,
    kPhaseCount,
    kPrevious = kPhaseCount,
};
const char* const kPhaseNames[kPhaseCount] = {"scripts",   "physics", "animation", "ui",   "particles",
                                              "audio",     "culling", "rendering", "other"};

double gPhase[kPhaseCount];
Phase gCurrent = kOther;
double gMark = 0.0;

Phase Switch(Phase next)
{
    const double now = ThreadSeconds();
    gPhase[gCurrent] += now - gMark;
    gMark = now;
    const Phase was = gCurrent;
    gCurrent = next;
    return was;
}

// The loop's callback a timer took the place of; null where the timer only
// marks a point of the frame.
template <PlayerLoopStage Stage, int Order> PlayerLoopCallback tReal = nullptr;

template <PlayerLoopStage Stage, int Order, Phase During, Phase After> void Timed()
{
    const Phase was = Switch(During);
    if (PlayerLoopCallback real = tReal<Stage, Order>)
        real();
    Switch(After == kPrevious ? was : After);
}

struct Timer
{
    PlayerLoopStage stage;
    int order;
    PlayerLoopCallback timed;
    PlayerLoopCallback* real;
};

template <PlayerLoopStage Stage, int Order, Phase During, Phase After> constexpr Timer MakeTimer()
{
    return {Stage, Order, &Timed<Stage, Order, During, After>, &tReal<Stage, Order>};
}

// A point of the frame with no step of its own: the update's delayed calls
// end at the animation stage's start, the audio update just before the
// particles' frame end.
constexpr int kBeforeSteps = 0;
constexpr int kAfterAudio = kOrderAudio + 1;

const Timer kTimers[] = {
    // The frame's start: text cache and canvas rectangles.
    MakeTimer<kStageEarlyUpdate, kOrderText, kUI, kPrevious>(),
    MakeTimer<kStageEarlyUpdate, kOrderCanvas, kUI, kPrevious>(),
    MakeTimer<kStagePreFixedUpdate, kOrderDirector, kAnimation, kPrevious>(),
    // Each fixed step: the fixed behaviours, animation, physics.
    MakeTimer<kStageFixedStepBegin, kOrderDirector, kAnimation, kScripts>(),
    MakeTimer<kStageFixedUpdate, kOrderDirector, kAnimation, kOther>(),
    MakeTimer<kStageFixedAnimation, kOrderLegacyAnimation, kAnimation, kOther>(),
    MakeTimer<kStageFixedPhysics, kOrderPhysics2D, kPhysics, kOther>(),
    MakeTimer<kStageFixedUpdateEnd, kOrderDirector, kAnimation, kOther>(),
    MakeTimer<kStageInterpolate, kOrderPhysics2D, kPhysics, kOther>(),
    // Update: the GUI's events, mouse events, behaviours, coroutines.
    MakeTimer<kStageInputEvents, kOrderIMGUI, kUI, kScripts>(),
    MakeTimer<kStagePreUpdate, kOrderWind, kOther, kScripts>(),
    MakeTimer<kStageUpdate, kOrderDirector, kAnimation, kScripts>(),
    MakeTimer<kStageAnimation, kBeforeSteps, kOther, kOther>(),
    MakeTimer<kStageAnimation, kOrderDirector, kAnimation, kOther>(),
    MakeTimer<kStageAnimation, kOrderLegacyAnimation, kAnimation, kOther>(),
    MakeTimer<kStageAnimation, kOrderDirectorWrite, kAnimation, kOther>(),
    // Particles, late update, the canvases' layout and batches.
    MakeTimer<kStagePreLateUpdate, kOrderParticles, kParticles, kScripts>(),
    MakeTimer<kStageLateUpdate, kOrderCanvas, kUI, kPrevious>(),
    MakeTimer<kStageLateUpdate, kOrderCanvasPlacement, kUI, kPrevious>(),
    MakeTimer<kStageLateUpdate, kOrderCanvasWillRender, kUI, kPrevious>(),
    MakeTimer<kStageLateUpdate, kOrderDirector, kAnimation, kAudio>(),
    MakeTimer<kStagePostLateUpdate, kAfterAudio, kOther, kOther>(),
    MakeTimer<kStagePostLateUpdate, kOrderParticles, kParticles, kOther>(),
    MakeTimer<kStagePreRenderDevice, kOrderDirector, kAnimation, kOther>(),
    // Rendering from the camera canvases' queue to the end of the frame.
    MakeTimer<kStagePreRender, kOrderCanvas, kUI, kOther>(),
    MakeTimer<kStageRenderQueue, kOrderCanvas, kUI, kRendering>(),
    MakeTimer<kStageRenderOverlay, kOrderCanvas, kUI, kPrevious>(),
    MakeTimer<kStageRenderGUI, kOrderIMGUI, kUI, kPrevious>(),
};

void CullTimedAndRenderCamera(Camera& camera)
{
    CullResults results;
    const Phase was = Switch(kCulling);
    camera.Cull(results);
    Switch(was);
    if (PeekGfxDevice() != nullptr)
        camera.Render(results, GetSharedPassContext(), 0);
    results.WaitForJobs();
}

void InstallTimers()
{
    GetCameraManager().SetRenderCameraFunc(&CullTimedAndRenderCamera);
    for (const Timer& timer : kTimers)
        *timer.real = ReplacePlayerLoopCallback(timer.stage, timer.order, timer.timed);
}

void RemoveTimers()
{
    GetCameraManager().SetRenderCameraFunc(&CameraManager::CullAndRenderCamera);
    for (const Timer& timer : kTimers)
        ReplacePlayerLoopCallback(timer.stage, timer.order, *timer.real);
}

// ---- the engine on the game's Data folder -------------------------------------------------------
double gClock = 0.0;
double Clock()
{
    return gClock;
}

struct Player : BenchPlayer
{
    std::string prefs, wav, home;
};
Player* gPlayer = nullptr;

void Frame()
{
    gClock += 1.0 / double(kFramesPerSecond);
    AdvanceTouches();
    PlayerLoop();
    // As in bench/frame.cpp: the wait the present would make, so that
    // llvmpipe does not queue frames of commands.
    gPlayer->device->GetCallLayer().GL().glFinish();
}

// A frame while loading: the loads finish before the next.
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

template <typename Native> Native* NativeOf(VE::EngineObject* managed)
{
    return managed != nullptr ? static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr)) : nullptr;
}

// The level prefab a fresh player starts carries the benchmark's level file
// instead of its own: the spawner instantiates it and the game's loader
// builds the level from the text on wake.
bool UseBenchLevel()
{
    const std::string text = ReadFile(VELTO_BENCH_LEVEL_FILE);
    if (text.empty())
        return false;
    VE::GameObject* prefab = Game::PrefabRegistry::Find(ambrel::NewString(kCarrierLevel));
    auto* carrier = ambrel::IsAlive(prefab) ? prefab->GetComponent<Game::LevelFileLevel>() : nullptr;
    ::TextAsset* asset = carrier != nullptr ? NativeOf<::TextAsset>(carrier->levelFile) : nullptr;
    if (asset == nullptr)
        return false;
    asset->SetScriptText(EngineString(text.c_str()));
    return true;
}

bool SetUp()
{
    gPlayer = new Player();
    Player& p = *gPlayer;
    const std::string tag = std::to_string(::getpid());
    p.prefs = "/tmp/velto-bench-level-prefs-" + tag + ".txt";
    p.wav = "/tmp/velto-bench-level-" + tag + ".wav";
    // The game's screenshot at start and anything else it keeps go to a
    // folder of the run's own.
    char home[] = "/tmp/velto-bench-level-home-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return false;
    p.home = home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        setenv(name, home, 1);
    PlayerPrefs::SetStorePath(p.prefs);
    PlayerPrefs::DeleteAll();
    // The mixer runs on the frames, as in the README's run.
    SetAudioOutputFile(p.wav.c_str(), kFramesPerSecond);
    databuild::DataBuildOptions options;
    options.gameContent = true;
    if (!StartBenchPlayer(p, options, kScreenWidth, kScreenHeight, &Clock))
        return false;
    PlayerLoadFirstScene();
    if (!RunUntilScene(kMenuScene, 600))
    {
        std::fprintf(stderr, "game_level: the menu did not come\n");
        return false;
    }
    if (!UseBenchLevel())
    {
        std::fprintf(stderr, "game_level: the level file %s could not replace %s\n", VELTO_BENCH_LEVEL_FILE,
                     kCarrierLevel);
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
    std::remove(p.wav.c_str());
    if (!p.home.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(p.home, ignored);
    }
    delete gPlayer;
    gPlayer = nullptr;
}

// ---- the level in play ------------------------------------------------------------------------------
template <typename T> std::vector<T*> All()
{
    std::vector<T*> found;
    auto* objects = VE::EngineObject::FindObjectsOfType(VE::TypeOf<T>());
    for (uintptr_t i = 0; objects != nullptr && i < objects->length; ++i)
        if (T* o = VE::As<T>((*objects)[i]))
            found.push_back(o);
    return found;
}

// The play scene afresh (from the menu, as the game goes to it) with the
// benchmark's level; its controller, or null.
Game::TargetLevelController* StartLevel()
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
    const std::vector<Game::TargetLevelController*> levels = All<Game::TargetLevelController>();
    return levels.size() == 1 ? levels[0] : nullptr;
}

// Ten bodies side by side above the launcher, each thrown with its own
// pull: a fan from up-left to up-right.
std::vector<VE::GameObject*> ThrowBodies(Game::TargetLevelController* level)
{
    std::vector<VE::GameObject*> bodies;
    const VE::Vector3 marker = level->character->get_transform()->get_position();
    for (int i = 0; i < kBodies; ++i)
    {
        const float x = std::clamp(marker.x + 0.9f * (float(i) - 4.5f), -5.0f, 5.0f);
        const float y = marker.y + 1.5f + 0.9f * float(i % 3);
        if (VE::GameObject* body = level->Spawn(VE::Vector3{x, y, 0.0f}))
            bodies.push_back(body);
    }
    LoadingFrame(); // the bodies start and register
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        auto* thrown = bodies[i]->GetComponent<Game::ThrownBody>();
        // No stop ends a flight, so no body is removed while the frames are
        // measured: ten stay in play.
        thrown->restSpeed = 0.0f;
        const float angle = 0.35f + 2.45f * float(i) / float(kBodies - 1); // radians from +x
        const float length = 1.6f + 0.15f * float(i % 4);
        thrown->pull = VE::Vector3{length * std::cos(angle), length * std::sin(angle), 0.0f};
        thrown->Throw(thrown->pull);
    }
    return bodies;
}

// The face's skinned renderer as a mesh renderer of the same mesh and material.
void MakePlainRenderer(::SkinnedMeshRenderer& skinned)
{
    Velto::GameObject& go = skinned.GetGameObject();
    Mesh* mesh = skinned.GetMesh();
    const PPtr<Material> material = skinned.GetMaterialCount() > 0 ? skinned.GetMaterial(0) : PPtr<Material>();
    DestroyObjectImmediate(&skinned, true);
    auto* filter = static_cast<MeshFilter*>(AddComponentByName(go, "MeshFilter", nullptr));
    auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(go, "MeshRenderer", nullptr));
    if (filter != nullptr && mesh != nullptr)
        filter->SetSharedMesh(mesh->GetInstanceID());
    if (renderer != nullptr)
    {
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
    }
}

VE::Transform* RootOf(VE::Component* c)
{
    VE::Transform* t = c->get_transform();
    while (VE::Transform* parent = t->get_parent())
        t = parent;
    return t;
}

// What the managed layer does, taken out. In the level (its objects and the
// bodies) the scripts go, since the physics step still sends contacts to
// disabled ones, and the canvases, animators and sound sources are
// disabled; the particles go; the bodies' skinned faces become plain. Out of
// the level (the camera, the HUD, the persistent services) everything of
// the kinds above is disabled and listed, to be enabled again before the
// scene is next loaded.
std::vector<VE::Behaviour*> RemoveManagedWork(Game::TargetLevelController* level,
                                              const std::vector<VE::GameObject*>& bodies)
{
    VE::Transform* root = RootOf(level);
    std::vector<VE::Behaviour*> disabled, scripts;
    for (VE::Behaviour* b : All<VE::Behaviour>())
    {
        const bool script = VE::As<VE::MonoBehaviour>(b) != nullptr;
        if (!script && !VE::As<VE::Canvas>(b) && !VE::As<VE::Animator>(b) && !VE::As<VE::AudioSource>(b))
            continue;
        const bool inLevel = RootOf(b) == root;
        if (script && inLevel)
            scripts.push_back(b);
        else if (b->get_enabled())
        {
            b->set_enabled(false);
            if (!inLevel)
                disabled.push_back(b);
        }
    }
    // The bodies' scripts first, while the controller they leave is there.
    std::stable_partition(scripts.begin(), scripts.end(), [&](VE::Behaviour* b) {
        return std::find(bodies.begin(), bodies.end(), RootOf(b)->get_gameObject()) !=
               bodies.end();
    });
    for (VE::Behaviour* b : scripts)
        if (ambrel::IsAlive(b))
            VE::EngineObject::DestroyImmediate(b);
    for (VE::ParticleSystem* particles : All<VE::ParticleSystem>())
        VE::EngineObject::DestroyImmediate(particles->get_gameObject());
    for (VE::GameObject* body : bodies)
    {
        if (!ambrel::IsAlive(body))
            continue;
        auto* faces = body->GetComponentsInChildren<VE::SkinnedMeshRenderer>(true);
        for (uintptr_t i = 0; faces != nullptr && i < faces->length; ++i)
            MakePlainRenderer(*NativeOf<::SkinnedMeshRenderer>((*faces)[i]));
    }
    return disabled;
}

void RestoreManagedWork(const std::vector<VE::Behaviour*>& disabled)
{
    for (VE::Behaviour* b : disabled)
        if (ambrel::IsAlive(b))
            b->set_enabled(true);
}

std::string ExceptionText(const ambrel::ManagedException& e)
{
    auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
    std::string text = exception->klass->name;
    if (exception->message != nullptr)
        text += ": " + ambrel::StringToUTF8(exception->message);
    return text;
}

int BodiesInFlight(const std::vector<VE::GameObject*>& bodies)
{
    int moving = 0;
    for (VE::GameObject* body : bodies)
        if (ambrel::IsAlive(body))
            if (auto* rb = body->GetComponent<VE::Rigidbody2D>(); rb != nullptr && rb->get_velocity().get_magnitude() > 0.2f)
                ++moving;
    return moving;
}

void LevelFrames(benchmark::State& state, bool managedWork)
{
    if (gPlayer == nullptr || !gPlayer->ready)
    {
        state.SkipWithError("the engine did not start on the game's Data folder");
        return;
    }
    std::vector<double> phases[kPhaseCount];
    std::vector<double> totals;
    FrameClockSamples clocks;
    double inFlightFirst = 0.0, inFlightLast = 0.0, alive = 0.0, listeners = 0.0, canvases = 0.0, particleSystems = 0.0, sources = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<VE::GameObject*> bodies;
        std::vector<VE::Behaviour*> disabled;
        try
        {
            Game::TargetLevelController* level = StartLevel();
            if (level == nullptr)
            {
                state.SkipWithError("the play scene did not start the benchmark's level");
                return;
            }
            bodies = ThrowBodies(level);
            LoadingFrame();
            if (!managedWork)
                disabled = RemoveManagedWork(level, bodies);
        }
        catch (const ambrel::ManagedException& e)
        {
            state.SkipWithError(("the level did not start: " + ExceptionText(e)).c_str());
            return;
        }
        InstallTimers();
        state.ResumeTiming();
        for (int f = 0; f < kMeasuredFrames; ++f)
        {
            for (double& p : gPhase)
                p = 0.0;
            gCurrent = kOther;
            const FrameClocks start = FrameClocks::Now();
            gMark = start.thread;
            const double begin = gMark;
            Frame();
            Switch(kOther);
            const double total = ThreadSeconds() - begin;
            clocks.Add(FrameClocks::Now().Since(start));
            for (int p = 0; p < kPhaseCount; ++p)
                phases[p].push_back(gPhase[p]);
            totals.push_back(total);
            // For looking at the level, not for figures: the capture's
            // read-back and write lie in the frames measured.
            if (const char* folder = std::getenv("GAME_LEVEL_CAPTURE"); folder != nullptr && f % 120 == 0)
            {
                CaptureScreenshotNow(std::string(folder) + "/" + (managedWork ? "game-" : "floor-") +
                                         std::to_string(f) + ".png",
                                     1);
                WaitForScreenshotWriter();
            }
            if (f == 0)
            {
                inFlightFirst = double(BodiesInFlight(bodies));
                particleSystems = double(All<VE::ParticleSystem>().size());
            }
        }
        state.PauseTiming();
        RemoveTimers();
        inFlightLast = double(BodiesInFlight(bodies));
        alive = double(std::count_if(bodies.begin(), bodies.end(), [](VE::GameObject* b) { return ambrel::IsAlive(b); }));
        listeners = double(All<VE::AudioListener>().size());
        canvases = 0.0;
        for (VE::Canvas* c : All<VE::Canvas>())
            canvases += c->get_enabled() ? 1.0 : 0.0;
        sources = 0.0;
        for (VE::AudioSource* s : All<VE::AudioSource>())
            sources += s->get_isPlaying() ? 1.0 : 0.0;
        RestoreManagedWork(disabled);
        state.ResumeTiming();
    }
    for (int p = 0; p < kPhaseCount; ++p)
    {
        state.counters[std::string(kPhaseNames[p]) + "_med_us"] = Percentile(phases[p], 0.5) * 1e6;
        state.counters[std::string(kPhaseNames[p]) + "_p99_us"] = Percentile(phases[p], 0.99) * 1e6;
    }
    state.counters["frame_med_us"] = Percentile(totals, 0.5) * 1e6;
    // The same frames on all threads' CPU (the driver's rasterizer is most
    // of it) and on the wall.
    clocks.Report(state);
    state.counters["frame_p99_us"] = Percentile(totals, 0.99) * 1e6;
    // For the pairs: seconds, as bench-compare reads a counter.
    state.counters["frame_med_s"] = Percentile(totals, 0.5);
    state.counters["frame_p99_s"] = Percentile(totals, 0.99);
    state.counters["physics_med_s"] = Percentile(phases[kPhysics], 0.5);
    state.counters["rendering_med_s"] = Percentile(phases[kRendering], 0.5);
    // What the frames had in them.
    state.counters["bodies_flying_first"] = inFlightFirst;
    state.counters["bodies_flying_last"] = inFlightLast;
    state.counters["bodies_left"] = alive;
    state.counters["audio_listeners"] = listeners;
    state.counters["particle_systems"] = particleSystems;
    state.counters["canvases"] = canvases;
    state.counters["sources_playing"] = sources;
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeasuredFrames);
}

void GameLevelFrames(benchmark::State& state)
{
    LevelFrames(state, true);
}
void FloorLevelFrames(benchmark::State& state)
{
    LevelFrames(state, false);
}

const BenchPair kPairs[] = {
    {"frame median: game / floor", "GameLevelFrames/iterations:1@frame_med_s",
     "FloorLevelFrames/iterations:1@frame_med_s"},
    {"frame median, CPU of all threads: game / floor", "GameLevelFrames/iterations:1@process_cpu_med_s",
     "FloorLevelFrames/iterations:1@process_cpu_med_s"},
    {"frame p99: game / floor", "GameLevelFrames/iterations:1@frame_p99_s",
     "FloorLevelFrames/iterations:1@frame_p99_s"},
    {"physics median: game / floor", "GameLevelFrames/iterations:1@physics_med_s",
     "FloorLevelFrames/iterations:1@physics_med_s"},
    {"rendering median: game / floor", "GameLevelFrames/iterations:1@rendering_med_s",
     "FloorLevelFrames/iterations:1@rendering_med_s"},
};
} // namespace

BENCHMARK(GameLevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FloorLevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
