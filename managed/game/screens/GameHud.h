#pragma once
// The level scene's heads-up parts: the slide-down menu with the throw, hint
// and coin counters (GameHud), the swipe that opens it (SwipeOpener), the
// palette item dragged into the level (DragToSpawn) and the click sound of
// the buttons (ClickSound).
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/ui/EventData.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
struct LevelController;

struct GameHud : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kToggleTrigger = "Toggle";
    static constexpr const char* kCoinPrefix = "x ";
    // The z of a dropped palette object: in front of the level.
    static constexpr float kSpawnDepth = -5.0f;

    Ref<VeltoEngine::Animator> menuAnimator;
    Ref<VeltoEngine::UI::Text> hintsText;
    Ref<VeltoEngine::UI::Text> counterText;
    Ref<VeltoEngine::UI::Text> coinsText;
    // The counter shows the throws left of this level, when set.
    Ref<LevelController> counterSource;
    Ref<VeltoEngine::GameObject> menuBlocker;
    Ref<VeltoEngine::Camera> spawnCamera;
    VeltoEngine::GameObject* spawnPrefab;
    Ref<VeltoEngine::GameObject> noHintsPanel;
    // Asks whether to leave the level: Escape shows it rather than leave.
    Ref<VeltoEngine::GameObject> leavePanel;

    void Update();
    // The menu is shown while its rect transform's anchored y is 0.
    bool MenuShown();
    void OpenMenu();
    void CloseMenu();
    // The end of the menu's animation.
    void ReleaseBlocker();
    // Spends a hint on the scene's hint recorder (saved) and raises the
    // hint-used event; without hints left it shows the no-hints panel.
    void UseHint();
    void ShowNoHints();
    // Escape in a level: shows the leave panel (its Leave goes to the level
    // select), or, when it is up, puts it away.
    void AskToLeave();
    void StayInLevel();
    VeltoEngine::GameObject* SpawnAt(VeltoEngine::Vector2 screenPoint);

    static void ReloadScene();
    static void LoadMenu();
    static void BackToLevelSelect();
    // The menu scene with its settings open.
    static void OpenSettings();
    // The commands for a button's stored action, which calls instance methods only.
    void ReloadSceneButton() { ReloadScene(); }
    void LoadMenuButton() { LoadMenu(); }
    void BackToLevelSelectButton() { BackToLevelSelect(); }
    void OpenSettingsButton() { OpenSettings(); }
};

// Opens the hud's menu on a downward drag of more than 10 pixels in one event.
struct SwipeOpener : VeltoEngine::MonoBehaviour
{
    static constexpr float kMinimumSwipe = 10.0f;
    Ref<GameHud> hud;
    void OnDrag(VeltoEngine::UI::PointerEventRecord* eventData);
};

// A palette item: dragged along with the pointer, dropped as a new object of
// the hud's prefab where it was let go, then back at its place.
struct DragToSpawn : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Vector3 home;
    Ref<GameHud> hud;
    void Start();
    void OnDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);
};

struct ClickSound : VeltoEngine::MonoBehaviour
{
    void OnPointerClick(VeltoEngine::UI::PointerEventRecord* eventData);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::GameHud, "Game", "GameHud")
AMBREL_MANAGED_NAME(Game::SwipeOpener, "Game", "SwipeOpener")
AMBREL_MANAGED_NAME(Game::DragToSpawn, "Game", "DragToSpawn")
AMBREL_MANAGED_NAME(Game::ClickSound, "Game", "ClickSound")
