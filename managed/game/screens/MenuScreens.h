#pragma once
// The menu scene: MenuSceneController sets the scene up on start (curtain,
// layout by screen size, the screen its entry mode asks for, levels without a
// prefab locked, the last level's backdrop as the background, the theme
// tint); MainMenuScreen is the title screen with Play or Continue;
// RateOrQuitDialog, RatePrompt, IndexedButtonGroup and LinkButton are its
// small dialogs and buttons.
//
// The last group and level come from the preferences and from the end of a
// level: the controller clamps them to the levels that have a prefab before
// it uses them, and Continue plays only a level of an unlocked group that is
// open, falling back to the furthest progress.
#include "managed/kits/iosfeatures/RatePopup.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Sprites.h"

#include <cstdint>

namespace VeltoEngine::UI
{
struct Image;
struct Button;
} // namespace VeltoEngine::UI

namespace Game
{
using ambrel::Ref;
struct GameSettings;

// The index last chosen in an IndexedButtonGroup.
struct SelectionSlot
{
    static int32_t index;
};

// Recolours the image and text on its game object for a dark or light level:
// white when the level's darkness equals darkOnFlag, else tintColour.
struct ThemeTint : VeltoEngine::MonoBehaviour
{
    bool darkOnFlag;
    VeltoEngine::Color32 tintColour;

    void Ctor();
    void Start();
    void Apply(bool levelIsDark);
};

struct MenuSceneController : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Component> tabletLayout;
    Ref<VeltoEngine::Component> phoneLayout;
    VeltoEngine::Component* entryObject1;
    VeltoEngine::Component* entryObject2;
    VeltoEngine::GameObject* entryObject3;
    float diagonalThreshold;     // inches
    ambrel::List* groupPrefabs1; // of String: level prefab names in level order
    ambrel::List* groupPrefabs2;
    ambrel::List* groupPrefabs3;
    ambrel::List* groupPrefabs4;
    ambrel::List* groupPrefabs5;
    ambrel::List* allGroupPrefabs; // the five lists, built at start

    void Ctor();
    void Start();
    void ChooseLayout();
    void OpenEntry(int32_t mode);
    // Groups without prefabs are locked, and so are levels past a group's
    // prefab count.
    void LockLevelsWithoutPrefab(GameSettings* settings);
    // Puts the last group and level back inside the levels that exist.
    void ClampLastLevel(GameSettings* settings);
    // The last level's prefab with only its backdrop left; null when none.
    VeltoEngine::GameObject* ShowBackdrop(GameSettings* settings);

    // Whole pixels of the diagonal over the dots per inch; 0 for a screen
    // that reports no density.
    static float ScreenDiagonal(int32_t width, int32_t height, float dpi);
    int32_t PrefabCount(int32_t group);
};

struct MainMenuScreen : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kPlayKey = "Menu.Play";
    static constexpr const char* kContinueKey = "Menu.Continue";
    // Called 0.1 s after start when scheduleIntro is set.
    static constexpr const char* kIntroMethod = "Play";

    VeltoEngine::Component* firstRunHidden1;
    VeltoEngine::Component* playButton;
    VeltoEngine::Component* firstRunHidden2;
    VeltoEngine::Component* firstRunHidden3;
    VeltoEngine::UI::Image* groupPicture;
    ambrel::List* groupPictures; // of Sprite, one per group
    bool scheduleIntro;
    bool firstRun;
    Ref<VeltoEngine::GameObject> settingsHolder;

    void Start();
    void Play();
    static void NewGame();
    void OpenSettings();
    static void UnlockAllLevels();
    static void ClearPrefs();
    static void LoadScene(ambrel::String* sceneName);
    // The title's way into the level editor, for a saved click listener
    // (those call instance methods).
    void OpenEditor();
};

struct RateOrQuitDialog : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kNeverKey = "rateOrQuitNever";

    Ref<VeltoEngine::UI::Button> rateButton;
    Ref<VeltoEngine::UI::Button> quitButton;
    Ref<VeltoEngine::UI::Button> neverButton;
    ambrel::String* storeAddress;

    void Start();
    void OpenStore();
    void Quit();
    void Never();
};

struct RatePrompt : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kTitleKey = "Rate.Title";
    static constexpr const char* kMessageKey = "Rate.Message";
    static constexpr const char* kRateKey = "Rate.Rate";
    static constexpr const char* kRemindKey = "Rate.Remind";
    static constexpr const char* kDeclineKey = "Rate.Decline";
    // Rating prompt states of GameSettings.
    static constexpr int32_t kNeverAsked = 0;
    static constexpr int32_t kPostponed = 1;
    static constexpr int32_t kDone = 2;

    static RatePrompt* Instance;

    int32_t remindAfterHours;
    ambrel::String* rateAddress1;
    ambrel::String* rateAddress2;
    // The pop-up shown last.
    IOSFeatures::RatePopup* popup;

    void Ctor();
    void Awake();
    void Check();
    static void Show();
    void ShowPopup();
    void OnResult(int32_t result);

    // The whole hours between a postponement and now are more than the
    // reminder's hours.
    static bool ReminderDue(ambrel::DateTime postponed, ambrel::DateTime now, int32_t hours);
};

struct IndexedButtonGroup : VeltoEngine::MonoBehaviour
{
    void Start();
};

// The click of one button of an IndexedButtonGroup.
struct IndexedChoice : ambrel::Object
{
    int32_t index;
    void Choose();
};

struct LinkButton : VeltoEngine::MonoBehaviour
{
    ambrel::String* linkAddress;
    void OnClick();
};

// Opens web addresses only (http and https); anything else from scene data
// is refused with a warning and never reaches the system.
struct WebLink
{
    static constexpr const char* kRefusedText = "Not a web address, not opened: ";
    static bool IsWebAddress(ambrel::String* address);
    static bool Open(ambrel::String* address);
};

// The text of the localization kit for the key (the key itself when the
// kit has none).
ambrel::String* KitText(const char* key);
ambrel::String* KitText(ambrel::String* key);
} // namespace Game

AMBREL_MANAGED_NAME(Game::ThemeTint, "Game", "ThemeTint")
AMBREL_MANAGED_NAME(Game::MenuSceneController, "Game", "MenuSceneController")
AMBREL_MANAGED_NAME(Game::MainMenuScreen, "Game", "MainMenuScreen")
AMBREL_MANAGED_NAME(Game::RateOrQuitDialog, "Game", "RateOrQuitDialog")
AMBREL_MANAGED_NAME(Game::RatePrompt, "Game", "RatePrompt")
AMBREL_MANAGED_NAME(Game::IndexedButtonGroup, "Game", "IndexedButtonGroup")
AMBREL_MANAGED_NAME(Game::IndexedChoice, "Game", "IndexedChoice")
AMBREL_MANAGED_NAME(Game::LinkButton, "Game", "LinkButton")
