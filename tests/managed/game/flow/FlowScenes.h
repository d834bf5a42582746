#pragma once
// The game's scenes for the flow tests, made in code over the level tests'
// playing world, with the player's touch input (scripted touches reach the
// menu's buttons through its canvas's graphic raycaster): the splash scene with the persistent services (the
// localization kit on two small language tables, GameSettings, GameAudio,
// the sound table and the scene loader's curtain), the menu scene (title,
// group select, locked-group pop-up, level select, a settings panel of
// localized labels), and the level scene (a target level, its end screen,
// overlay and hud). A load the scripts ask for (the build has no scene files, so the
// engine reports the scene it could not load) replaces the scene's roots by
// the named scene's, while the services stay, as across a real load.
// The localized-text class first: the menu's header declares a function of
// the same name.
#include "Platform/uikit/InputTouch.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/ui/LocalizedText.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class InputManager;

namespace SmartLocalization
{
struct LanguageManager;
}
namespace VeltoEngine::UI
{
struct Button;
struct Text;
} // namespace VeltoEngine::UI
namespace Game
{
struct GameAudio;
struct GameHud;
struct GameSceneUI;
struct GameSettings;
struct GroupSelectScreen;
struct IntroScreen;
struct LevelButton;
struct LevelEndScreen;
struct LevelSelectScreen;
struct LanguageSelector;
struct SettingsScreen;
struct LockedGroupPopup;
struct MainMenuScreen;
struct SceneLoader;
struct Target;
struct TargetLevelController;
} // namespace Game

namespace flowtest
{
namespace VE = VeltoEngine;

// Texts of the two language tables.
constexpr const char* kEnglishPlay = "Play";
constexpr const char* kRussianPlay = "Играть";
// System-language values of the settings' language field.
constexpr int32_t kEnglish = 10;
constexpr int32_t kRussian = 30;

struct Services
{
    SmartLocalization::LanguageManager* kit = nullptr;
    Game::GameSettings* settings = nullptr;
    Game::GameAudio* audio = nullptr;
    Game::SceneLoader* loader = nullptr;
    VE::CanvasGroup* curtain = nullptr;
};

struct SplashScene
{
    Game::IntroScreen* intro = nullptr;
    VE::GameObject* loadingPanel = nullptr;
};

// The menu's canvas covers a 640 x 960 screen seen through a 320 x 480 view
// (a device point is two pixels, y turned down): these are the device points
// of its buttons for the input scripts.
constexpr const char* kPlayPoint = "160 340";
// The won panel's Next button of the level scene's overlay (the same layout).
constexpr const char* kNextPoint = "160 340";
// The entry of group g (1..5), under its lock while locked, at
// x = 40 + 60 (g - 1), y = 240.
std::string LockPoint(int32_t group);
// Row r (0 English, 1 Russian) of the settings screen's language list, once
// ArrangeLanguageRows laid the rows out.
std::string LanguagePoint(int32_t row);
// The button of level l (1..20) of the level list, five to a row from the top.
std::string LevelPoint(int32_t level);

struct MenuScene
{
    Game::MainMenuScreen* title = nullptr;
    VE::UI::Text* playLabel = nullptr;
    Game::GroupSelectScreen* groups = nullptr;
    std::vector<VE::UI::Button*> groupLocks; // one per group
    Game::LockedGroupPopup* lockedPopup = nullptr;
    VE::UI::Text* starsNeeded = nullptr;
    Game::LevelSelectScreen* levels = nullptr;
    std::vector<Game::LevelButton*> levelButtons;
    VE::GameObject* settingsPanel = nullptr; // the settings screen, open
    Game::SettingsScreen* settingsScreen = nullptr;
    Game::LanguageSelector* languageSelector = nullptr;
    std::vector<struct Game::LocalizedText*> localized; // every localized label of the scene
};

struct LevelScene
{
    Game::TargetLevelController* level = nullptr;
    Game::Target* target = nullptr;
    VE::GameObject* targetObject = nullptr;
    Game::LevelEndScreen* endScreen = nullptr;
    Game::GameSceneUI* ui = nullptr;
    VE::GameObject* wonPanel = nullptr;
    VE::UI::Button* nextButton = nullptr; // on the won panel, at kNextPoint
    VE::GameObject* lostPanel = nullptr;
    VE::UI::Text* resultText = nullptr;
    Game::GameHud* hud = nullptr;
    VE::UI::Text* throwsText = nullptr; // the hud's counter of throws left
};

// What a scene is made with; tests set it before the scene loads.
struct SceneSetup
{
    int32_t levelThrows = 3;
    VE::AudioClip* menuMusic = nullptr;  // a MusicChanger of the menu scene when set
    VE::AudioClip* levelMusic = nullptr; // and of the level scene
    // The sound table's rows (SoundId number, clip); none leaves the world's
    // empty table.
    std::vector<std::pair<int32_t, VE::AudioClip*>> sounds;
};

class FlowScenes
{
public:
    explicit FlowScenes(leveltest::LevelWorld& world);
    ~FlowScenes();
    FlowScenes(const FlowScenes&) = delete;
    FlowScenes& operator=(const FlowScenes&) = delete;

    // The first scene: the services, then the splash; its starts run in the
    // first frame.
    void StartGame();
    // One frame; then the scene the scripts asked for, if any, is loaded.
    void Frame();
    void Frames(int count);
    // Lays the settings screen's language rows out below each other (they
    // are made on its start).
    void ArrangeLanguageRows();
    // Plays the input script (device points, frames from now) over `frames`
    // frames; every frame lands the script's input before the player loop.
    void Touch(const std::string& script, int frames);
    // Frames until the named scene is the current one, at most `limit`.
    bool RunUntilScene(const char* scene, int limit);

    // The scene loaded last and every load in order.
    const std::string& Current() const { return m_Current; }
    const std::vector<std::string>& Loads() const { return m_Loads; }
    // Log entries so far that contain text.
    size_t LogCount(const std::string& text) const { return m_Log.Count(text); }

    leveltest::LevelWorld& world;
    SceneSetup setup;
    Services services;
    SplashScene splash;
    MenuScene menu;
    LevelScene level;

private:
    void Load(const std::string& scene);
    void BuildSplash();
    void BuildMenu();
    void BuildLevel();
    VE::GameObject* Root(const char* name);
    void MusicChanger(VE::AudioClip* clip);
    std::string AskedScene();

    std::string m_Current;
    std::vector<std::string> m_Loads;
    std::vector<int32_t> m_SceneRoots;     // instance IDs of the current scene's roots
    std::map<std::string, size_t> m_Asked; // load reports seen, by scene
    leveltest::LogRecorder m_Log;
    std::optional<gameworld::TouchScreen> m_Touch;
};
} // namespace flowtest
