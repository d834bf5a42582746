/*
 * Runs the game on a started player and keeps pointers into the loaded scene current by looking
 * its objects up again by path after a load. StartGame has to come first: it starts the runtime,
 * clears the script statics, starts the player and notes the first scene. From then on a frame
 * feeds input, advances the clock, runs the loop, waits for loads and ends in NoteLoad, which
 * compares the root's instance ID with the last one seen. On a change it records the scene and
 * calls Bind, so pointers taken from services, menu or level should not be kept across a load.
 */
#include "tests/managed/game/flow/FlowPlayer.h"

#include "tests/managed/game/ScriptLookup.h"

#include "managed/kits/localization/LanguageManager.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/ui/CanvasGroup.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/engine-api/Events.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"
#include "tools/databuild/SceneObjects.h"

#include <gtest/gtest.h>

namespace flowtest
{
namespace
{
namespace UI = VeltoEngine::UI;

// Every live game object at that path, active or not; null when none.
Velto::GameObject* NativeAt(const std::string& path)
{
    // The first match in search order is returned, so objects that share a path can't be told
    // apart here.
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassGameObject, found, false);
    for (Object* o : found)
        if (auto* go = static_cast<Velto::GameObject*>(o); databuild::SceneObjectPath(*go) == path)
            return go;
    return nullptr;
}

template <typename T> T* ObjectAt(const std::string& path)
{
    // The cast is unchecked: T has to be the script-side type of a game object, as VE::GameObject
    // is in Bind.
    Velto::GameObject* go = NativeAt(path);
    return go != nullptr ? reinterpret_cast<T*>(GetOrCreateScriptingObject(go)) : nullptr;
}

// The instance of the script of T's class on the object at path.
template <typename T> T* ScriptAt(const std::string& path)
{
    Velto::GameObject* go = NativeAt(path);
    return gametest::ScriptOn<T>(go);
}

// What the game's scripts keep across scenes, as a fresh process finds it;
// a runtime started again finds what an earlier player left there.
void ForgetGameStatics()
{
    // The driver is cleared after Cctor has run, so it ends up null whatever Cctor does.
    Tween::TweenEngine::isQuitting = false;
    Tween::TweenEngine::runningTweens = nullptr;
    Tween::TweenEngine::Cctor();
    Tween::TweenEngine::driver = nullptr;
    Game::SceneLoader::Instance = nullptr;
    Game::GameAudio::Instance = nullptr;
    Game::GameSettings::Instance = nullptr;
    Game::RatePrompt::Instance = nullptr;
    Game::SoundPlayer::soundTable = nullptr;
    SmartLocalization::LanguageManager::s_Instance = nullptr;
}

// The first root of each scene: a new one means the scene was loaded (again).
const std::pair<const char*, const char*> kSceneRoots[] = {
    {Game::SceneNames::kSplash, "Splash"}, {Game::SceneNames::kMenu, "Menu canvas"}, {Game::SceneNames::kGame, "Overlay"}};
} // namespace

std::string LockPoint(int32_t group)
{
    // Group 1 gives "40 240" and group 5 gives "280 240".
    return std::to_string(40 + 60 * (group - 1)) + " 240";
}

std::string LanguagePoint(int32_t row)
{
    // Row 0 gives "160 140" and row 1 "160 190". The step of 50 is the 100 canvas units between
    // rows, halved by the 320-wide view of the 640-wide canvas.
    return "160 " + std::to_string(140 + 50 * row);
}

std::string LevelPoint(int32_t level)
{
    // Level 7 has i = 6, so column 1 and row 1, which gives "100 150".
    const int32_t i = level - 1;
    return std::to_string(40 + 60 * (i % 5)) + " " + std::to_string(90 + 60 * (i / 5));
}

// Only a reference to the log capture is kept, so the capture must outlive this object.
FlowPlayer::FlowPlayer(const velto::test::ScopedLogCapture& console) : m_Console(console), m_Player(console) {}

FlowPlayer::~FlowPlayer()
{
    Stop();
}

void FlowPlayer::StartGame()
{
    ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
    // Sits between the two starts so that the first scene's scripts meet cleared statics.
    ForgetGameStatics();
    databuild::DataBuildOptions options;
    options.gameFlowScenes = true;
    ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options));
    // A player shut down earlier in the process left its quit pause behind.
    SetPlayerPause(kPlayerRunning);
    m_Touch.emplace();
    // The first scene is loaded by StartPlayer and not by a Frame, so it has to be noted here for
    // the pointers to be filled when StartGame returns.
    NoteLoad();
}

void FlowPlayer::Stop()
{
    // Touch input ends before the scenes are taken down.
    m_Touch.reset();
    // The tweens go with their driver while the runtime still runs.
    if (IsScriptingRuntimeInitialized())
        gameworld::ResetTweens();
    // The runtime can be up without a started player, for example when StartPlayer failed in
    // StartGame, so either one is reason enough to stop.
    if (m_Player.Started() || IsScriptingRuntimeInitialized())
        m_Player.Stop(false);
}

void FlowPlayer::Frame()
{
    // As the player: the input script's events for this frame land and the
    // touch table advances before the loop. A load the scripts started
    // finishes on the loading thread before the next frame.
    EngineBeforeFrame();
    // Game time moves by a fixed step however long the frame really takes: 60 frames are one
    // second. The step comes before the loop so that the loop sees it.
    m_Clock.Advance(1.0 / 60.0);
    PlayerLoop();
    WaitForAllToComplete();
    NoteLoad();
}

void FlowPlayer::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void FlowPlayer::NoteLoad()
{
    // The loaded level's index picks the row of kSceneRoots, so that table must keep the build
    // order. An index outside it is ignored.
    const int index = GetLevelLoadingState().loadedLevel;
    if (index < 0 || size_t(index) >= std::size(kSceneRoots))
        return;
    Velto::GameObject* root = NativeAt(kSceneRoots[index].second);
    // A missing root counts as ID 0, which is also what m_SceneRoot starts with, so nothing is
    // recorded before a first scene is up. A reload of the same scene makes a root with a new ID
    // and is recorded again.
    const int32_t id = root != nullptr ? int32_t(root->GetInstanceID()) : 0;
    if (id == m_SceneRoot)
        return;
    m_SceneRoot = id;
    m_Current = kSceneRoots[index].first;
    m_Loads.push_back(m_Current);
    Bind();
}

void FlowPlayer::Bind()
{
    // Paths of all three scenes are looked up whichever one is loaded; ObjectAt gives null for
    // those of the others.
    services.kit = ScriptAt<SmartLocalization::LanguageManager>("Languages");
    services.settings = ScriptAt<Game::GameSettings>("Settings");
    services.audio = ScriptAt<Game::GameAudio>("Audio");
    services.loader = ScriptAt<Game::SceneLoader>("Scene loader");
    Velto::GameObject* loader = NativeAt("Scene loader");
    // The canvas group is found as a native component on the loader's own object and then turned
    // into its script-side object.
    services.curtain = loader != nullptr ? reinterpret_cast<VE::CanvasGroup*>(GetOrCreateScriptingObject(
                                               loader->QueryComponent<::UI::CanvasGroup>()))
                                         : nullptr;
    loadingPanel = ObjectAt<VE::GameObject>("Splash/Loading");

    // Starting from an empty struct matters for the vectors: without it a second load would append
    // to the old buttons and labels.
    menu = MenuScene();
    const std::string canvas = "Menu canvas";
    menu.title = ScriptAt<Game::MainMenuScreen>(canvas + "/Title/Title screen");
    menu.playLabel = ScriptAt<UI::Text>(canvas + "/Title/Play/Label");
    menu.groups = ScriptAt<Game::GroupSelectScreen>(canvas + "/Groups");
    menu.lockedPopup = ScriptAt<Game::LockedGroupPopup>(canvas + "/Locked popup");
    menu.starsNeeded = ScriptAt<UI::Text>(canvas + "/Locked popup/Stars needed");
    menu.levels = ScriptAt<Game::LevelSelectScreen>(canvas + "/Levels");
    // Pushed without a check, so level i stays at index i - 1 and the vector has kLevelCount
    // entries in any scene. The localized labels below are pushed only when found.
    for (int32_t i = 1; i <= Game::LevelSelectScreen::kLevelCount; ++i)
        menu.levelButtons.push_back(ScriptAt<Game::LevelButton>(canvas + "/Levels/Level " + std::to_string(i)));
    menu.settingsScreen = ScriptAt<Game::SettingsScreen>(canvas + "/Settings panel");
    menu.languageSelector = ScriptAt<Game::LanguageSelector>(canvas + "/Settings panel");
    for (const char* label : {"Settings title", "Music label", "Language label"})
        if (auto* text = ScriptAt<struct Game::LocalizedText>(canvas + "/Settings panel/" + label))
            menu.localized.push_back(text);

    // Bind runs once for a new root, which keeps the Next button at a single listener; a second
    // one would call NextLevel twice per click.
    level = LevelScene();
    level.level = ScriptAt<Game::TargetLevelController>("Level/Rules");
    level.target = ScriptAt<Game::Target>("Target");
    level.ui = ScriptAt<Game::GameSceneUI>("Overlay");
    level.endScreen = ScriptAt<Game::LevelEndScreen>("Overlay/End screen");
    level.wonPanel = ObjectAt<VE::GameObject>("Overlay/Won panel");
    level.lostPanel = ObjectAt<VE::GameObject>("Overlay/Lost panel");
    level.resultText = ScriptAt<UI::Text>("Overlay/Result");
    level.hud = ScriptAt<Game::GameHud>("Overlay/Hud");
    level.throwsText = ScriptAt<UI::Text>("Overlay/Throws");
    // Next calls the static NextLevel, which no stored listener can.
    if (auto* next = ScriptAt<UI::Button>("Overlay/Won panel/Next"))
        next->get_onClick()->AddListener(static_cast<VE::Events::EventAction*>(
            ambrel::NewDelegate(VE::ManagedClassOf<VE::Events::EventAction>(), nullptr,
                                ambrel::DeclaredMethod(VE::ManagedClassOf<Game::GameSceneUI>(), "NextLevel", 0))));
}

// Null when the scene has no "Music" object with a changer.
VE::AudioClip* SceneMusic()
{
    auto* changer = ScriptAt<Game::MusicChanger>("Music");
    return changer != nullptr ? changer->music : nullptr;
}

void FlowPlayer::NewBody(const char* name, float x, float y, float radius)
{
    // The component names are a variable argument list that ends at the nullptr.
    Velto::GameObject& go = CreateGameObject(name, "Transform", "Rigidbody2D", "CircleCollider2D", nullptr);
    go.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
    go.QueryComponent<CircleCollider2D>()->SetRadius(radius);
    go.SetTag(uint16_t(GetTagManager().StringToTag(Game::playerTag)));
}

void FlowPlayer::ArrangeLanguageRows()
{
    // As a vertical layout would: row i 100 pixels below the one before.
    VE::Transform* list = menu.settingsScreen->languageListParent;
    // The rows must exist already, and the cast relies on their transforms being rects. Row 0 at
    // 200 above the centre lies 280 below the canvas top, which is the 140 of LanguagePoint(0).
    for (int32_t i = 0; i < list->get_childCount(); ++i)
        static_cast<VE::RectTransform*>(list->GetChild(i))
            ->set_anchoredPosition(VE::Vector2{0, 200.0f - 100.0f * float(i)});
}

void FlowPlayer::Touch(const std::string& script, int frames)
{
    std::string errors;
    // A script that doesn't parse ends the call before a frame runs. One that needs more than the
    // given frames fails the expectation below, but the test goes on.
    ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
    Frames(frames);
    EXPECT_TRUE(IsInputReplayFinished());
}

bool FlowPlayer::RunUntilScene(const char* scene, int limit)
{
    // No frame runs when the scene is already current, so this can't wait for a reload of the same
    // scene; Loads shows that one.
    for (int i = 0; i < limit && m_Current != scene; ++i)
        Frame();
    return m_Current == scene;
}
} // namespace flowtest
