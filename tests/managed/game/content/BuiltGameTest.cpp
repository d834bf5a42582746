#include "tests/managed/game/content/BuiltGameTest.h"

#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tools/databuild/GameContent.h"

namespace
{
// The services of a player shut down earlier in the process.
void ForgetGameStatics()
{
    Tween::TweenEngine::isQuitting = false;
    Tween::TweenEngine::runningTweens = nullptr;
    Tween::TweenEngine::Cctor();
    Tween::TweenEngine::driver = nullptr;
    Game::SceneLoader::Instance = nullptr;
    Game::GameAudio::Instance = nullptr;
    Game::GameSettings::Instance = nullptr;
    Game::PrefabRegistry::Instance = nullptr;
    Game::HintRecorder::hintFilePath = nullptr;
    Game::SoundPlayer::soundTable = nullptr;
    Game::ClearBodiesButton::instance = nullptr;
    Game::LevelController::awake = nullptr;
    Game::ShortPullNotice::instance = nullptr;
    Game::EditorLevel::Instance = nullptr;
    Game::DragPreview::instance = nullptr;
    SmartLocalization::LanguageManager::s_Instance = nullptr;
}
} // namespace

void BuiltGameTest::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
    ForgetGameStatics();
    // A new game: the first level is the one that starts.
    PlayerPrefs::DeleteAll();
    databuild::DataBuildOptions options;
    options.gameContent = true;
    ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options));
    // A player shut down earlier in the process left its quit pause behind.
    SetPlayerPause(kPlayerRunning);
    // What follows is the player's own output, not the builder's.
    m_StartText = m_Console.ConsoleText();
    m_Console.Clear();
}

void BuiltGameTest::TearDown()
{
    // The tweens go with their driver while the runtime still runs.
    if (IsScriptingRuntimeInitialized())
        gameworld::ResetTweens();
    m_Player.Stop(false);
    PlayerPrefs::DeleteAll();
}

void BuiltGameTest::Frame()
{
    m_Clock.Advance(frameStep);
    PlayerLoop();
    WaitForAllToComplete();
}

void BuiltGameTest::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

bool BuiltGameTest::RunUntilScene(int scene, int limit)
{
    for (int i = 0; i < limit && GetLevelLoadingState().loadedLevel != scene; ++i)
        Frame();
    return GetLevelLoadingState().loadedLevel == scene;
}
