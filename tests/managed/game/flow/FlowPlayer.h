#pragma once
// The game's screen flow on the player: the data builder writes the flow's
// scenes into a Data folder, the player starts on it with its first scene,
// and the engine loads every scene the scripts ask for from its level file.
// Frames advance a manual clock by 1/60 s; scripted touches reach the
// menus' buttons through their canvases' graphic raycasters (the canvases
// cover a 640 x 960 screen seen through a 320 x 480 view). After each load
// the scene's objects are looked up again by their paths.
// The localized-text class first: the menu's header declares a function of
// the same name.
#include "managed/game/ui/LocalizedText.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Canvas.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/GameFlowContent.h"

#include <optional>
#include <string>
#include <vector>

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
constexpr int32_t kEnglish = databuild::GameFlowLanguages::kEnglish;
constexpr int32_t kRussian = databuild::GameFlowLanguages::kRussian;

// Device points of the buttons, for the input scripts: Play on the title.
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

struct Services
{
    SmartLocalization::LanguageManager* kit = nullptr;
    Game::GameSettings* settings = nullptr;
    Game::GameAudio* audio = nullptr;
    Game::SceneLoader* loader = nullptr;
    VE::CanvasGroup* curtain = nullptr;
};

struct MenuScene
{
    Game::MainMenuScreen* title = nullptr;
    VE::UI::Text* playLabel = nullptr;
    Game::GroupSelectScreen* groups = nullptr;
    Game::LockedGroupPopup* lockedPopup = nullptr;
    VE::UI::Text* starsNeeded = nullptr;
    Game::LevelSelectScreen* levels = nullptr;
    std::vector<Game::LevelButton*> levelButtons;
    Game::SettingsScreen* settingsScreen = nullptr;
    Game::LanguageSelector* languageSelector = nullptr;
    std::vector<struct Game::LocalizedText*> localized; // every localized label of the scene
};

struct LevelScene
{
    Game::TargetLevelController* level = nullptr;
    Game::Target* target = nullptr;
    Game::LevelEndScreen* endScreen = nullptr;
    Game::GameSceneUI* ui = nullptr;
    VE::GameObject* wonPanel = nullptr;
    VE::GameObject* lostPanel = nullptr;
    VE::UI::Text* resultText = nullptr;
    Game::GameHud* hud = nullptr;
    VE::UI::Text* throwsText = nullptr; // the hud's counter of throws left
};

// The clip the current scene's music changer plays.
VE::AudioClip* SceneMusic();

class FlowPlayer
{
public:
    explicit FlowPlayer(const velto::test::ScopedLogCapture& console);
    ~FlowPlayer();
    FlowPlayer(const FlowPlayer&) = delete;
    FlowPlayer& operator=(const FlowPlayer&) = delete;

    // Starts the runtime, builds the folder and starts the player on its
    // first scene (fatal failures end the call).
    void StartGame();
    // Shuts the player down and removes the folders.
    void Stop();
    // One frame: the input script's events land, the loop runs and a load
    // it started finishes.
    void Frame();
    void Frames(int count);
    // Lays the settings screen's language rows out below each other (they
    // are made on its start).
    void ArrangeLanguageRows();
    // Plays the input script (device points, frames from now) over `frames` frames.
    void Touch(const std::string& script, int frames);
    // Frames until the named scene is the current one, at most `limit`.
    bool RunUntilScene(const char* scene, int limit);
    // A ball of the player's tag with a rigid body at (x, y), a root of the scene.
    void NewBody(const char* name, float x, float y, float radius);

    // The scene loaded last and every load in order.
    const std::string& Current() const { return m_Current; }
    const std::vector<std::string>& Loads() const { return m_Loads; }

    Services services;
    VE::GameObject* loadingPanel = nullptr; // the splash's
    MenuScene menu;
    LevelScene level;

private:
    void NoteLoad();
    void Bind();

    const velto::test::ScopedLogCapture& m_Console;
    built_player::BuiltDataPlayer m_Player;
    player_test::ManualClock m_Clock;
    std::optional<gameworld::TouchScreen> m_Touch;
    std::string m_Current;
    std::vector<std::string> m_Loads;
    int32_t m_SceneRoot = 0; // instance ID of the current scene's first root
};
} // namespace flowtest
