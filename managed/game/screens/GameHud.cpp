/*
 * Runs the level's heads-up display: it refreshes the counters, answers Escape, toggles the
 * sliding menu, spends hints and leads to other scenes. GameHud::Update polls the level and the
 * settings in every frame, while the other actions are called by buttons, by the menu's animation
 * or by the small helpers below. SwipeOpener and DragToSpawn turn drag events into calls on the
 * hud they refer to, and ClickSound stands alone. The menu has one toggle trigger for both
 * directions, so its position and its blocker decide whether a request may fire it.
 * GameSettings::Instance is the shared state: coins, hints and the page the menu scene is to open
 * with.
 */
#include "managed/game/screens/GameHud.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/ui/Widgets.h"
#include "managed/engine-api/Input.h"

#include <cmath>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// A label that is not set in the scene is skipped, so a hud may leave out counters.
void SetText(Ref<UI::Text> text, String* value)
{
    if (text)
        text->set_text(value);
}
} // namespace

// ---- the hud ---------------------------------------------------------------------------------------------
void GameHud::Update()
{
    // One press is one answer: a screen's own key may see it too.
    if (leavePanel && Input::GetKeyDown(EscapeKey::kEscape) && EscapeKey::handledFrame != Time::get_frameCount())
    {
        // Claimed before acting, so another handler that checks handledFrame in this frame leaves
        // the same press alone.
        EscapeKey::handledFrame = Time::get_frameCount();
        if (leavePanel->get_activeSelf())
            StayInLevel();
        else
            AskToLeave();
    }
    // A negative throwsLeft is not shown; the label then keeps its last text.
    if (counterSource && counterSource->throwsLeft >= 0)
        SetText(counterText, ambrel::Concat(counterSource->ThrowsToShow()));
    // Without settings the coin and hint labels stay as they are.
    Ref<GameSettings> settings = GameSettings::Instance;
    if (!settings)
        return;
    SetText(coinsText, ambrel::Concat(kCoinPrefix, settings->coins));
    SetText(hintsText, ambrel::Concat(settings->hints));
}

// The comparison with 0 is exact, so a menu still sliding counts as not shown, in either
// direction.
bool GameHud::MenuShown()
{
    auto* rect = As<RectTransform>(menuAnimator->get_transform());
    return rect != nullptr && rect->get_anchoredPosition().y == 0.0f;
}

void GameHud::OpenMenu()
{
    // A menu on its way down (its blocker already up) is not toggled again:
    // a swipe asks on every step of its drag, and a second toggle would send
    // the menu back up and leave the blocker over the level.
    if (MenuShown() || (menuBlocker && menuBlocker->get_activeSelf()))
        return;
    // Built on the first call and reused after that.
    static String* const toggle = ambrel::NewString(kToggleTrigger);
    menuAnimator->SetTrigger(toggle);
    // Up at once, while the menu is still sliding: the blocker is also what makes OpenMenu ignore
    // repeated requests until the menu has arrived.
    if (menuBlocker)
        menuBlocker->SetActive(true);
}

void GameHud::CloseMenu()
{
    // A menu that is away or still moving is left alone; firing the shared trigger then could send
    // it the wrong way.
    if (!MenuShown())
        return;
    static String* const toggle = ambrel::NewString(kToggleTrigger);
    menuAnimator->SetTrigger(toggle);
    if (menuBlocker)
        menuBlocker->SetActive(false);
}

void GameHud::ReleaseBlocker()
{
    if (menuBlocker)
        menuBlocker->SetActive(false);
}

void GameHud::UseHint()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    // A destroyed settings object raises too, before its fields are read.
    if (!settings)
        RaiseNullReference();
    // Nothing is spent and no hint event goes out on this path.
    if (settings->hints <= 0)
    {
        ShowNoHints();
        return;
    }
    // Only a scene with a recorder costs a hint: 3 hints become 2 and are saved. Without one the
    // count stays, and the event below is broadcast all the same.
    if (Ref<HintRecorder> recorder = FindObjectOfType<HintRecorder>())
    {
        // The menu goes up first: the player watches the throw, not the menu.
        if (menuAnimator)
            CloseMenu();
        recorder->PlayHint();
        --settings->hints;
        settings->Save();
    }
    GameMessenger::Broadcast(GameMessenger::HintUsedEvent);
}

void GameHud::AskToLeave()
{
    if (leavePanel)
        leavePanel->SetActive(true);
}

void GameHud::StayInLevel()
{
    if (leavePanel)
        leavePanel->SetActive(false);
}

void GameHud::ShowNoHints()
{
    if (noHintsPanel)
        noHintsPanel->SetActive(true);
}

// Takes a screen point and keeps only x and y of the world point; the depth is always kSpawnDepth.
// Returns null when the instantiated prefab is not a game object.
GameObject* GameHud::SpawnAt(Vector2 screenPoint)
{
    // Raised before the prefab is instantiated.
    if (!spawnCamera)
        RaiseNullReference();
    auto* instance = As<GameObject>(Instantiate(spawnPrefab));
    if (instance == nullptr)
        return nullptr;
    const Vector3 world = spawnCamera->ScreenToWorldPoint(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    instance->get_transform()->set_position(Vector3{world.x, world.y, kSpawnDepth});
    return instance;
}

// Loads the scene that is running now, so the level starts over with the current selection.
void GameHud::ReloadScene()
{
    SceneLoader::Load(Application::get_loadedLevel());
}

void GameHud::LoadMenu()
{
    SceneLoader::Load(ambrel::NewString(SceneNames::kMenu));
}

// The entry mode has to be in the settings before the load, since this scene's objects do not
// survive to pass it on. Without settings the menu still loads.
void GameHud::BackToLevelSelect()
{
    if (Ref<GameSettings> settings = GameSettings::Instance)
        settings->menuEntryMode = GameSceneUI::kEntryLevelSelect;
    LoadMenu();
}

void GameHud::OpenSettings()
{
    if (Ref<GameSettings> settings = GameSettings::Instance)
        settings->menuEntryMode = GameSceneUI::kEntrySettings;
    LoadMenu();
}

// ---- swipe, palette item, click sound ----------------------------------------------------------------------
void SwipeOpener::OnDrag(UI::PointerEventRecord* eventData)
{
    const float dy = eventData->get_moveDelta().y;
    // Screen y grows upwards, so a downward drag is negative: -12 opens the menu, while -10 and
    // +30 do not.
    if (dy < 0.0f && std::fabs(dy) > kMinimumSwipe)
    {
        // A destroyed hud raises as well, though its menu is managed.
        if (!hud)
            RaiseNullReference();
        hud->OpenMenu();
    }
}

// Remembers the resting place that OnEndDrag returns the item to.
void DragToSpawn::Start()
{
    home = get_transform()->get_position();
}

void DragToSpawn::OnDrag(UI::PointerEventRecord* eventData)
{
    const Vector2 delta = eventData->get_moveDelta();
    Transform* t = get_transform();
    // Adds the pointer's pixel movement straight to the position, which follows the pointer where
    // one canvas unit is one pixel.
    t->set_position(t->get_position() + Vector3{delta.x, delta.y, 0.0f});
}

void DragToSpawn::OnEndDrag(UI::PointerEventRecord*)
{
    // A destroyed hud raises as well, before this item moves.
    if (!hud)
        RaiseNullReference();
    // Read before the item goes home, as this is the drop point. It is passed on as a screen
    // point, in keeping with the pixel steps of OnDrag.
    const Vector3 at = get_transform()->get_position();
    hud->SpawnAt(Vector2{at.x, at.y});
    get_transform()->set_position(home);
}

void ClickSound::OnPointerClick(UI::PointerEventRecord*)
{
    // 20: the click of the level screen's buttons.
    SoundPlayer::Play(SoundId::LevelSelectScreen);
}
} // namespace Game

// Makes the hud and its helpers known to the runtime by name. Scenes and stored button actions
// refer to these names, so a renamed member must keep its string here.
AMBREL_CLASSES(GameHud)
{
    using namespace ambrel;
    using namespace Game;
    // The event handlers are registered under the interface's names, such as HandleDrag for
    // OnDrag, and are virtual so that the UI event system can reach them through the interface.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    const char* ui = "VeltoEngine.UI";
    DefineClass<GameHud>(kGameAssembly, kGameNamespace, "GameHud")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("menuAnimator", &GameHud::menuAnimator)
        .Field("hintsText", &GameHud::hintsText)
        .Field("counterText", &GameHud::counterText)
        .Field("coinsText", &GameHud::coinsText)
        .Field("counterSource", &GameHud::counterSource)
        .Field("menuBlocker", &GameHud::menuBlocker)
        .Field("spawnCamera", &GameHud::spawnCamera)
        .Field("spawnPrefab", &GameHud::spawnPrefab)
        .Field("noHintsPanel", &GameHud::noHintsPanel)
        .Field("leavePanel", &GameHud::leavePanel)
        .Method<&GameHud::MenuShown>("MenuShown")
        .Method<&GameHud::OpenMenu>("OpenMenu")
        .Method<&GameHud::CloseMenu>("CloseMenu")
        .Method<&GameHud::ReleaseBlocker>("ReleaseBlocker")
        .Method<&GameHud::UseHint>("UseHint")
        .Method<&GameHud::ShowNoHints>("ShowNoHints")
        .Method<&GameHud::AskToLeave>("AskToLeave")
        .Method<&GameHud::StayInLevel>("StayInLevel")
        .Method<&GameHud::SpawnAt>("SpawnAt")
        .Method<&GameHud::ReloadScene>("ReloadScene")
        .Method<&GameHud::LoadMenu>("LoadMenu")
        .Method<&GameHud::BackToLevelSelect>("BackToLevelSelect")
        .Method<&GameHud::ReloadSceneButton>("ReloadSceneButton")
        .Method<&GameHud::LoadMenuButton>("LoadMenuButton")
        .Method<&GameHud::BackToLevelSelectButton>("BackToLevelSelectButton")
        .Method<&GameHud::OpenSettings>("OpenSettings")
        .Method<&GameHud::OpenSettingsButton>("OpenSettingsButton");
    DefineClass<SwipeOpener>(kGameAssembly, kGameNamespace, "SwipeOpener")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IDragTarget")
        .Field("hud", &SwipeOpener::hud)
        .Method<&SwipeOpener::OnDrag>("HandleDrag", kHandler);
    DefineClass<DragToSpawn>(kGameAssembly, kGameNamespace, "DragToSpawn")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("home", &DragToSpawn::home)
        .Field("hud", &DragToSpawn::hud)
        .Method<&DragToSpawn::OnDrag>("HandleDrag", kHandler)
        .Method<&DragToSpawn::OnEndDrag>("HandleEndDrag", kHandler);
    DefineClass<ClickSound>(kGameAssembly, kGameNamespace, "ClickSound")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerClickTarget")
        .Method<&ClickSound::OnPointerClick>("HandlePointerClick", kHandler);
}
