/*
 * Plays solver trials in one built player that stays up between them. Construction starts the
 * runtime and the player, walks through the menu scene into the play scene and removes the level
 * found there. Play and PlayHint then each have Fresh replace the last trial's level, step frames
 * on the manual clock and leave the trial's messages in m_Log. Scene, settings and preferences
 * carry over from trial to trial; only the level is new. When start-up fails, both return a
 * default outcome and m_Log holds the reason.
 */
#include "tools/solver/BuiltGameRunner.h"

#include "Platform/ambrel/Ref.h"
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/UnusedAssets.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/level/LevelFileLevel.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tools/playworld/BuiltPlayer.h"
#include "tools/playworld/LogCapture.h"
#include "tools/playworld/ManualClock.h"
#include "tools/playworld/PlayWorld.h"

#include <cstdio>
#include <unistd.h>

namespace solver
{
namespace VE = VeltoEngine;

namespace
{
constexpr double kFrame = 1.0 / kFramesPerSecond;
// The body starts this far above the launcher, as in the code-made world.
constexpr float kBodyAboveMarker = 1.5f;
constexpr int kMenuScene = 1, kGameScene = 2;
// Trials 50, 100, 150 and so on start with a collection, after the old level is destroyed and
// before the new one is made.
constexpr int kTrialsPerCollection = 50;

// The services of a player shut down earlier in the process.
void ForgetGameStatics()
{
    // These statics outlive a player, so stale pointers into its objects would be taken for live
    // services. The old driver and tweens are dropped without being destroyed, unlike in
    // ResetTweens, since their player is already gone.
    Tween::TweenEngine::isQuitting = false;
    Tween::TweenEngine::runningTweens = nullptr;
    Tween::TweenEngine::Cctor();
    Tween::TweenEngine::driver = nullptr;
    Game::SceneLoader::Instance = nullptr;
    Game::GameAudio::Instance = nullptr;
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::SoundPlayer::soundTable = nullptr;
    SmartLocalization::LanguageManager::s_Instance = nullptr;
}
} // namespace

struct BuiltGameRunner::Player
{
    // Member order matters: player is built from log, so log comes first and is destroyed after
    // it.
    playworld::LogCapture log;
    playworld::BuiltPlayer player{log};
    playworld::ManualClock clock;
    std::string prefs;
    bool started = false;
    VE::GameObject* level = nullptr;
    int trials = 0;
    std::string hintFile; // the hint file the recorder read
    // Why the game did not start, with what the console printed.
    std::string failure;

    void Frame()
    {
        clock.Advance(kFrame);
        PlayerLoop();
        // Waiting each frame keeps a trial from depending on how far background work happened to
        // get.
        WaitForAllToComplete();
    }

    bool RunUntilScene(int scene, int limit)
    {
        // The scene is tested before each frame, so none runs if it is already loaded, and again
        // after the loop, so a load finished by the last allowed frame still counts.
        for (int i = 0; i < limit && GetLevelLoadingState().loadedLevel != scene; ++i)
            Frame();
        return GetLevelLoadingState().loadedLevel == scene;
    }

    void Failed(const char* step = nullptr)
    {
        failure = step != nullptr ? std::string(step) + "\n" + log.ConsoleText() : player.Failure();
    }

    void Start()
    {
        prefs = "/tmp/velto-solver-prefs-" + std::to_string(::getpid()) + ".txt";
        PlayerPrefs::SetStorePath(prefs);
        PlayerPrefs::DeleteAll();
        if (!player.StartRuntime())
            return Failed();
        // After StartRuntime, because Cctor relies on the managed runtime, and before StartPlayer,
        // so the new player's services find their Instance fields empty.
        ForgetGameStatics();
        databuild::DataBuildOptions options;
        options.gameContent = true;
        if (!player.StartPlayer(options))
            return Failed();
        SetPlayerPause(kPlayerRunning);
        if (!RunUntilScene(kMenuScene, 300))
            return Failed("the menu scene did not load");
        Game::SceneLoader::Load(ambrel::NewString(Game::SceneNames::kGame));
        if (!RunUntilScene(kGameScene, 300))
            return Failed("the play scene did not load");
        Frame();
        // The level the scene started goes: each trial brings its own.
        auto* carriers = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::LevelFileLevel>());
        for (uintptr_t i = 0; carriers != nullptr && i < carriers->length; ++i)
            VE::EngineObject::DestroyImmediate(static_cast<Game::LevelFileLevel*>((*carriers)[i])->get_gameObject());
        started = true;
    }

    ~Player()
    {
        if (ambrel::IsAlive(level))
            VE::EngineObject::DestroyImmediate(level);
        // Start may have failed before the runtime was up, and ResetTweens needs it; it also has
        // to come before Stop.
        if (IsScriptingRuntimeInitialized())
            playworld::ResetTweens();
        player.Stop();
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetStorePath(std::string());
        std::remove(prefs.c_str());
    }
};

BuiltGameRunner::BuiltGameRunner() : m_Player(std::make_unique<Player>())
{
    m_Player->Start();
    m_Log = m_Player->failure;
    for (const std::string& line : m_Player->log.Messages())
        m_Log += line + "\n";
}

// Defaulted here, where Player is complete, as unique_ptr needs to delete it.
BuiltGameRunner::~BuiltGameRunner() = default;

bool BuiltGameRunner::Started() const
{
    return m_Player->started;
}

// Gives null when no prefab has that name, or when its level part is absent or not loaded. A level
// that fails this stays in p.level and is destroyed by the next call or by ~Player.
Game::TargetLevelController* BuiltGameRunner::Fresh(const std::string& levelName)
{
    Player& p = *m_Player;
    p.log.Clear();
    if (ambrel::IsAlive(p.level))
        VE::EngineObject::DestroyImmediate(p.level);
    p.level = nullptr;
    // A level leaves assets it made behind when it goes; the game's scene
    // loads collect them, a run of trials in one scene has to, or every
    // search for objects of a type gets slower with each trial.
    if (++p.trials % kTrialsPerCollection == 0)
        CollectUnusedAssets(true);
    VE::GameObject* prefab = Game::PrefabRegistry::Find(ambrel::NewString(levelName.c_str()));
    if (prefab != nullptr)
        p.level = VE::CastTo<VE::GameObject>(VE::EngineObject::Instantiate(prefab));
    auto* carrier = ambrel::IsAlive(p.level) ? p.level->GetComponent<Game::LevelFileLevel>() : nullptr;
    auto* controller = ambrel::IsAlive(p.level) ? p.level->GetComponentInChildren<Game::TargetLevelController>() : nullptr;
    return carrier != nullptr && carrier->loaded ? controller : nullptr;
}

TrialOutcome BuiltGameRunner::Play(const std::string& levelName, const std::vector<Pull>& throws,
                                   const ThrowLimits& limits)
{
    Player& p = *m_Player;
    TrialOutcome outcome;
    if (!p.started)
        return outcome;
    Game::TargetLevelController* controller = Fresh(levelName);
    outcome.loaded = controller != nullptr;
    if (outcome.loaded)
    {
        // The launch point is fixed before any throw: a marker at y = 2 gives 3.5.
        const VE::Vector3 marker = controller->character->get_transform()->get_position();
        PlayLoadedLevel(controller, {marker.x, marker.y + kBodyAboveMarker}, [&] { p.Frame(); }, throws, limits,
                        outcome);
    }
    m_Log.clear();
    for (const std::string& line : p.log.Messages())
        m_Log += line + "\n";
    return outcome;
}

TrialOutcome BuiltGameRunner::PlayHint(const std::string& levelName, int group, int level,
                                       const std::string& hintFile)
{
    Player& p = *m_Player;
    TrialOutcome outcome;
    auto* recorder = p.started ? VE::EngineObject::FindObjectOfType<Game::HintRecorder>() : nullptr;
    auto* hud = p.started ? VE::EngineObject::FindObjectOfType<Game::GameHud>() : nullptr;
    Game::GameSettings* settings = Game::GameSettings::Instance;
    if (recorder == nullptr || hud == nullptr || settings == nullptr)
        return outcome;
    // Hints are read again only when the path differs from the last one, so edits to the same file
    // go unnoticed. The list is emptied first so that no earlier file's hints remain in it.
    if (p.hintFile != hintFile)
    {
        Game::HintRecorder::hintFilePath = ambrel::NewString(hintFile.c_str());
        ambrel::ListClear(recorder->hintList);
        recorder->LoadHints();
        p.hintFile = hintFile;
    }
    Game::TargetLevelController* controller = Fresh(levelName);
    outcome.loaded = controller != nullptr;
    if (outcome.loaded)
    {
        settings->lastGroupNumber = group;
        settings->lastLevelNumber = level;
        settings->hints = 5;
        const ThrowLimits limits;
        // The level settles and signals its first body, as a player finds it.
        for (int i = 0; i < limits.readyFrames && controller->LauncherBody() == nullptr; ++i, ++outcome.frames)
            p.Frame();
        hud->UseHint();
        // The budget starts from the frames already spent: 40 to settle with limits of 100 and 600
        // makes end 740.
        const int end = outcome.frames + limits.readyFrames + limits.flightFrames;
        Game::ThrownBody* body = nullptr;
        for (; outcome.frames < end && controller->playing; ++outcome.frames)
        {
            p.Frame();
            // Holds on to the first body seen thrown; when the controller moves on to another, the
            // rest test below still watches this one.
            if (VE::GameObject* current = controller->currentBody; body == nullptr && ambrel::IsAlive(current))
                if (auto* thrown = current->GetComponent<Game::ThrownBody>(); thrown != nullptr && thrown->thrown)
                {
                    body = thrown;
                    outcome.throwsUsed = 1;
                }
            // Thrown and come to rest (or gone): the hint has done what it does.
            if (body != nullptr && (!ambrel::IsAlive(body) || !body->get_enabled()))
                break;
        }
        // One more frame before counting, so effects of the last contact can still land, unless
        // the level has ended.
        if (controller->playing)
            p.Frame();
        CountTargets(controller, outcome);
    }
    m_Log.clear();
    for (const std::string& line : p.log.Messages())
        m_Log += line + "\n";
    return outcome;
}
} // namespace solver
