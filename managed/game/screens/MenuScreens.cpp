/*
 * Runs the menu scene around the shared GameSettings. MenuSceneController::Start fits the stored
 * progress to the level prefabs that exist, shows the last level's backdrop and tints the menu to
 * match. MainMenuScreen decides which level the play button starts and passes it to the game scene
 * through the selected group and level. The two rating dialogs remember their answers in different
 * places, PlayerPrefs for one and GameSettings for the other. The indexed buttons write their
 * choice to one static slot, and web addresses are opened through WebLink, which checks them
 * first.
 */
#include "managed/game/screens/MenuScreens.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelBackdrop.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/kits/localization/LanguageManager.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{
using namespace VeltoEngine;
using VeltoEngine::UI::Button;
using VeltoEngine::UI::Image;
using VeltoEngine::UI::Text;

// One slot for all button groups: the last click wins, whichever group it came from.
int32_t SelectionSlot::index = 0;
RatePrompt* RatePrompt::Instance = nullptr;

namespace
{
void SetActive(Component* component, bool active)
{
    if (component != nullptr)
        component->get_gameObject()->SetActive(active);
}

// Finds a handler without parameters by its registered name on the target's runtime class, so the
// target must not be null.
Events::EventAction* ClickAction(ambrel::Object* target, const char* method)
{
    return static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), target,
                                                                 ambrel::DeclaredMethod(target->klass, method, 0)));
}

void OnClick(Ref<Button> button, ambrel::Object* target, const char* method)
{
    button->get_onClick()->AddListener(ClickAction(target, method));
}

GameSettings* Settings()
{
    if (GameSettings::Instance == nullptr)
        RaiseNullReference();
    return GameSettings::Instance;
}

// Group g is open for play and so is its level l.
bool IsPlayable(GameSettings* settings, int32_t group, int32_t level)
{
    // Each test guards the next: the group number before GetGroup, the level list and its size
    // before GetLevel.
    if (group < 1 || group > settings->GroupCount())
        return false;
    GroupProgress* g = settings->GetGroup(group);
    if (!g->unlocked || level < 1 || g->levels == nullptr || level > g->levels->size)
        return false;
    return settings->GetLevel(group, level)->state >= LevelProgress::kOpen;
}

// The selection is written before the load so that it is in place when the game scene starts. The
// last group and level numbers are left as they are.
void Play(GameSettings* settings, GroupProgress* group, LevelProgress* level)
{
    settings->selectedGroup = group;
    settings->selectedLevel = level;
    SceneLoader::Load(ambrel::NewString(SceneNames::kGame));
}
} // namespace

ambrel::String* KitText(const char* key)
{
    return SmartLocalization::LanguageManager::get_Instance()->GetTextValue(ambrel::NewString(key));
}

ambrel::String* KitText(ambrel::String* key)
{
    return SmartLocalization::LanguageManager::get_Instance()->GetTextValue(key);
}

// ---- theme tint ---------------------------------------------------------------------------------------
void ThemeTint::Ctor()
{
    tintColour = Color32{85, 84, 86, 255};
}

// Without a backdrop in the scene the colours stay as they were set up. In the menu the controller
// also calls Apply, once it has made its backdrop.
void ThemeTint::Start()
{
    if (auto* backdrop = FindObjectOfType<LevelBackdrop>())
        Apply(backdrop->dark);
}

// White is used when the level's darkness equals the flag, else tintColour. With darkOnFlag true,
// a dark level gives white and a light one the tint; with it false, the two swap. An object with
// both an image and a text gets the colour on both.
void ThemeTint::Apply(bool levelIsDark)
{
    const Color colour = levelIsDark == darkOnFlag ? Color::get_white() : Color(tintColour);
    if (auto* image = GetComponent<Image>())
        image->set_color(colour);
    if (auto* text = GetComponent<Text>())
        text->set_color(colour);
}

// ---- menu scene ---------------------------------------------------------------------------------------
void MenuSceneController::Ctor()
{
    // In inches, the unit that ScreenDiagonal returns.
    diagonalThreshold = 5.0f;
}

float MenuSceneController::ScreenDiagonal(int32_t width, int32_t height, float dpi)
{
    // A desktop screen may report no density: no diagonal, the phone layout.
    if (!(dpi > 0.0f))
        return 0.0f;
    // The diagonal is cut to whole pixels and then divided by the density. 1536 x 2048 at 264 dpi
    // is 2560 pixels or about 9.7 inches, a tablet; 750 x 1334 at 326 dpi is 1530 pixels or about
    // 4.7 inches, a phone. Multiplying as double keeps the squares from overflowing an int.
    const double pixels = std::trunc(std::sqrt(double(width) * width + double(height) * height));
    return float(pixels / dpi);
}

// A diagonal equal to the threshold counts as a tablet. Both layouts are set each time, so one
// goes off as the other comes on.
void MenuSceneController::ChooseLayout()
{
    const bool tablet =
        ScreenDiagonal(Screen::get_width(), Screen::get_height(), Screen::get_dpi()) >= diagonalThreshold;
    SetActive(tabletLayout, tablet);
    SetActive(phoneLayout, !tablet);
}

// Modes 1 to 3 open one object each and leave the layouts alone. Any other value, 0 included,
// shows the layout that fits the screen.
void MenuSceneController::OpenEntry(int32_t mode)
{
    switch (mode)
    {
        case 1:
            SetActive(entryObject1, true);
            break;
        case 2:
            SetActive(entryObject2, true);
            break;
        case 3:
            if (entryObject3 != nullptr)
                entryObject3->SetActive(true);
            break;
        default:
            ChooseLayout();
            break;
    }
}

// Gives 0 for a group out of range as well as for one with a missing or empty list, so callers can
// treat all of these as a group without content. Start has to fill allGroupPrefabs first; until
// then every group counts 0.
int32_t MenuSceneController::PrefabCount(int32_t group)
{
    if (allGroupPrefabs == nullptr || group < 1 || group > allGroupPrefabs->size)
        return 0;
    auto* prefabs = static_cast<ambrel::List*>(ambrel::ListGet(allGroupPrefabs, group - 1));
    return prefabs != nullptr ? prefabs->size : 0;
}

void MenuSceneController::LockLevelsWithoutPrefab(GameSettings* settings)
{
    for (int32_t g = 1; g <= settings->GroupCount(); ++g)
    {
        const int32_t count = PrefabCount(g);
        GroupProgress* group = settings->GetGroup(g);
        // Derived from the content, not a change of the player's progress:
        // the fields are set directly, so a stored progress kept for being
        // unreadable stays kept.
        if (count == 0)
        {
            group->unlocked = false;
            continue;
        }
        // With 12 prefabs in a group of 20 levels, levels 13 to 20 are locked. The levels up to 12
        // keep their state.
        for (int32_t l = count + 1; group->levels != nullptr && l <= group->levels->size; ++l)
            settings->GetLevel(g, l)->state = LevelProgress::kLocked;
    }
}

// Makes the last group and level point at a prefab that exists, so it must run before ShowBackdrop
// reads them.
void MenuSceneController::ClampLastLevel(GameSettings* settings)
{
    int32_t group = std::clamp(settings->lastGroupNumber, 1, GameSettings::kGroupCount);
    // A group without prefabs has no level to show: the nearest one before
    // it that has some, else the first after it.
    if (PrefabCount(group) == 0)
    {
        int32_t found = 0;
        // Walks backwards from the nearest group and stops at the first with prefabs. The forward
        // search runs only if this one found nothing.
        for (int32_t g = group - 1; g >= 1 && found == 0; --g)
            if (PrefabCount(g) > 0)
                found = g;
        for (int32_t g = group + 1; g <= GameSettings::kGroupCount && found == 0; ++g)
            if (PrefabCount(g) > 0)
                found = g;
        // With no prefabs at all both numbers stay unchanged, and ShowBackdrop then finds no level
        // in range and shows nothing.
        if (found == 0)
            return;
        // Stepping back lands on the last level of the earlier group, stepping forward on the
        // first of the later one. If group 4 is empty and group 3 has 15 prefabs, the result is
        // group 3, level 15.
        if (found != group)
            settings->lastLevelNumber = found < group ? PrefabCount(found) : 1;
        group = found;
    }
    settings->lastGroupNumber = group;
    // PrefabCount is at least 1 by now, so the lower bound of the clamp cannot exceed the upper
    // one.
    settings->lastLevelNumber = std::clamp(settings->lastLevelNumber, 1, PrefabCount(group));
}

GameObject* MenuSceneController::ShowBackdrop(GameSettings* settings)
{
    const int32_t group = settings->lastGroupNumber;
    const int32_t level = settings->lastLevelNumber;
    // This covers the group number too, since PrefabCount gives 0 for one out of range and every
    // level is above 0.
    if (level < 1 || level > PrefabCount(group))
        return nullptr;
    auto* prefabs = static_cast<ambrel::List*>(ambrel::ListGet(allGroupPrefabs, group - 1));
    auto* name = static_cast<ambrel::String*>(ambrel::ListGet(prefabs, level - 1));
    // Without a registry (a scene started on its own) there is no backdrop.
    if (!ambrel::IsAlive(PrefabRegistry::Instance))
        return nullptr;
    GameObject* prefab = PrefabRegistry::Instance->FindPrefab(name);
    if (prefab == nullptr)
        return nullptr;
    GameObject* instance = Instantiate(prefab);
    auto* backdrop = instance->GetComponentInChildren<LevelBackdrop>();
    // Only the backdrop of the level is wanted in the menu. To be kept it must sit directly under
    // the instance's root, or on the root itself; without a backdrop all children are removed.
    GameObject* keep = backdrop != nullptr ? backdrop->get_gameObject() : nullptr;
    Transform* root = instance->get_transform();
    // The children are collected first and destroyed afterwards, so that the loop over child
    // indices does not run on a list that is changing.
    ambrel::List* doomed = ambrel::NewList(ManagedClassOf<GameObject>());
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        if (GameObject* child = root->GetChild(i)->get_gameObject(); child != keep)
            ambrel::ListAdd(doomed, child);
    for (int32_t i = 0; i < doomed->size; ++i)
        Destroy(static_cast<GameObject*>(ambrel::ListGet(doomed, i)));
    return instance;
}

// The order matters: the prefab lists come before anything that counts them, and the last level is
// corrected before its backdrop is made. The tints come last because they need to know whether
// that backdrop is dark.
void MenuSceneController::Start()
{
    SceneLoader::FadeIn();
    allGroupPrefabs = ambrel::NewList(ambrel::ClassOf<ambrel::List>());
    // A missing list is added as null instead of being left out, so that group g stays at index g
    // - 1.
    for (ambrel::List* prefabs : {groupPrefabs1, groupPrefabs2, groupPrefabs3, groupPrefabs4, groupPrefabs5})
        ambrel::ListAdd(allGroupPrefabs, prefabs);
    GameSettings* settings = Settings();
    OpenEntry(settings->menuEntryMode);
    // The entry mode holds for one visit; the next start of the menu shows the normal layout
    // unless the mode is set again.
    settings->menuEntryMode = 0;
    LockLevelsWithoutPrefab(settings);
    ClampLastLevel(settings);
    GameObject* level = ShowBackdrop(settings);
    LevelBackdrop* backdrop = level != nullptr ? level->GetComponentInChildren<LevelBackdrop>() : nullptr;
    // Without a backdrop the level counts as light.
    const bool dark = backdrop != nullptr && backdrop->dark;
    ambrel::ArrayOf<ThemeTint*>* tints = GetComponentsInChildren<ThemeTint>(true);
    for (uintptr_t i = 0; tints != nullptr && i < tints->length; ++i)
        (*tints)[i]->Apply(dark);
}

// ---- title screen -------------------------------------------------------------------------------------
void MainMenuScreen::Start()
{
    GameSettings* settings = Settings();
    // Has to run before currentGroup and currentLevel are read for the first-run test.
    settings->FindCurrent();
    // The player still stands at the first level of the first group. If either record is missing
    // this is false, and the menu offers to continue.
    const bool nothingReached = settings->currentGroup != nullptr && settings->currentGroup->number == 1 &&
                                settings->currentLevel != nullptr && settings->currentLevel->number == 1;
    Text* label = playButton != nullptr ? playButton->GetComponentInChildren<Text>() : nullptr;
    if (nothingReached)
    {
        SetActive(firstRunHidden1, false);
        SetActive(firstRunHidden2, false);
        SetActive(firstRunHidden3, false);
        if (label != nullptr)
            label->set_text(KitText(kPlayKey));
        // Makes Play go straight to NewGame.
        firstRun = true;
    }
    else if (label != nullptr)
        label->set_text(KitText(kContinueKey));
    const int32_t group = settings->lastGroupNumber;
    // A group number outside the picture list leaves the picture from the scene in place.
    if (groupPictures != nullptr && groupPicture != nullptr && group >= 1 && group <= groupPictures->size)
        groupPicture->set_sprite(static_cast<Sprite*>(ambrel::ListGet(groupPictures, group - 1)));
    // A scene that plays straight on (the intro) goes through Play.
    if (scheduleIntro)
        Invoke(ambrel::NewString(kIntroMethod), 0.1f);
}

// Tries the last level played, then the furthest one reached, then the first level of all. On a
// first run it goes to the first level directly.
void MainMenuScreen::Play()
{
    if (firstRun)
    {
        NewGame();
        return;
    }
    GameSettings* settings = Settings();
    // Progress can have changed since Start, for example through UnlockAllLevels, so the furthest
    // level is found again.
    settings->FindCurrent();
    const int32_t group = settings->lastGroupNumber;
    const int32_t level = settings->lastLevelNumber;
    if (IsPlayable(settings, group, level))
        Game::Play(settings, settings->GetGroup(group), settings->GetLevel(group, level));
    // Never a level of a locked group: the furthest one reached instead.
    else if (settings->currentGroup != nullptr && settings->currentLevel != nullptr)
        Game::Play(settings, settings->currentGroup, settings->currentLevel);
    else
        NewGame();
}

// Starts the first level of the first group. Despite the name it clears no progress.
void MainMenuScreen::NewGame()
{
    GameSettings* settings = Settings();
    Game::Play(settings, settings->GetGroup(1), settings->GetLevel(1, 1));
}

void MainMenuScreen::OpenSettings()
{
    SettingsScreen::OpenOn(settingsHolder, get_gameObject());
}

// Opens groups and levels through the settings' own methods, whereas LockLevelsWithoutPrefab
// writes the fields directly.
void MainMenuScreen::UnlockAllLevels()
{
    GameSettings* settings = Settings();
    for (int32_t g = 1; g <= settings->GroupCount(); ++g)
    {
        settings->SetGroupUnlocked(g, true);
        for (int32_t l = 1; l <= GameSettings::kLevelsPerGroup; ++l)
            settings->RaiseLevelState(g, l, LevelProgress::kOpen);
    }
}

// Removes everything kept in PlayerPrefs, so the saved scroll positions and the dialog's never-ask
// flag go as well.
void MainMenuScreen::ClearPrefs()
{
    PlayerPrefs::DeleteAll();
}

void MainMenuScreen::LoadScene(ambrel::String* sceneName)
{
    SceneLoader::Load(sceneName);
}

void MainMenuScreen::OpenEditor()
{
    SceneLoader::Load(ambrel::NewString(SceneNames::kEditor));
}

// ---- rate or quit -------------------------------------------------------------------------------------
void RateOrQuitDialog::Start()
{
    OnClick(rateButton, this, "OpenStore");
    OnClick(quitButton, this, "Quit");
    OnClick(neverButton, this, "Never");
    // Any value above 0 hides the dialog as soon as it starts; a missing key reads as 0 and leaves
    // it visible.
    if (PlayerPrefs::GetInt(ambrel::NewString(kNeverKey), 0) > 0)
        get_gameObject()->SetActive(false);
}

void RateOrQuitDialog::OpenStore()
{
    WebLink::Open(storeAddress);
}

void RateOrQuitDialog::Quit()
{
    Application::Quit();
}

void RateOrQuitDialog::Never()
{
    PlayerPrefs::SetInt(ambrel::NewString(kNeverKey), 1);
    // Written out at once, so the answer does not wait for a later save.
    PlayerPrefs::Save();
    get_gameObject()->SetActive(false);
}

// ---- rate prompt --------------------------------------------------------------------------------------
void RatePrompt::Ctor()
{
    remindAfterHours = 2;
}

// Instance has to be set before Check, because Check may call Show, which works through Instance.
// Check is a direct call, so it still runs although the object was just made inactive.
void RatePrompt::Awake()
{
    Instance = this;
    get_gameObject()->SetActive(false);
    Check();
}

bool RatePrompt::ReminderDue(ambrel::DateTime postponed, ambrel::DateTime now, int32_t hours)
{
    constexpr int64_t kTicksPerHour = 3600 * ambrel::kTicksPerSecond;
    const int64_t elapsed = ambrel::DateTimeTicks(now) - ambrel::DateTimeTicks(postponed);
    // Only whole hours count, and they must exceed the limit. With a limit of 2, a wait of 2 h 59
    // min gives 2 and is not due, while 3 h gives 3 and is. A clock set back gives a negative or
    // zero wait, which is not due for a limit of 0 or more.
    return elapsed / kTicksPerHour > hours;
}

// A player who was never asked is asked after reaching group 2, and one who postponed is asked
// when the wait is over. Any other state, kDone among them, asks nothing.
void RatePrompt::Check()
{
    GameSettings* settings = Settings();
    switch (settings->ratingPromptState)
    {
        case kNeverAsked:
            settings->FindCurrent();
            if (settings->currentGroup != nullptr && settings->currentGroup->number >= 2)
                Show();
            break;
        case kPostponed:
            if (ReminderDue(settings->ratingPromptDate, ambrel::DateTimeNow(), remindAfterHours))
                Show();
            break;
        default:
            break;
    }
}

// Does nothing once the prompt has been destroyed with its scene.
void RatePrompt::Show()
{
    if (ambrel::IsAlive(Instance))
        Instance->ShowPopup();
}

void RatePrompt::ShowPopup()
{
    popup = New<IOSFeatures::RatePopup>(KitText(kTitleKey), KitText(kMessageKey), KitText(kRateKey),
                                        KitText(kRemindKey), KitText(kDeclineKey));
    popup->SetRateUrl(rateAddress1);
    popup->SetLegacyRateUrl(rateAddress2);
    // The handler is attached before the pop-up is shown, so no answer can arrive without a
    // listener.
    popup->add_OnComplete(IOSFeatures::NewRatePopupCompleted(this, "OnResult"));
    popup->Show();
}

// Rating and declining both end the asking for good. Postponing stores the present time, from
// which ReminderDue measures the next wait. An unknown result changes nothing and leaves the
// object as it is.
void RatePrompt::OnResult(int32_t result)
{
    GameSettings* settings = Settings();
    switch (result)
    {
        case int32_t(IOSFeatures::RatePopupResult::Rated):
        case int32_t(IOSFeatures::RatePopupResult::Declined):
            settings->ratingPromptState = kDone;
            break;
        case int32_t(IOSFeatures::RatePopupResult::RemindLater):
            settings->ratingPromptState = kPostponed;
            settings->ratingPromptDate = ambrel::DateTimeNow();
            break;
        default:
            return;
    }
    get_gameObject()->SetActive(false);
}

// ---- buttons ------------------------------------------------------------------------------------------
void IndexedChoice::Choose()
{
    SelectionSlot::index = index;
}

void IndexedButtonGroup::Start()
{
    ambrel::ArrayOf<Button*>* buttons = GetComponentsInChildren<Button>();
    for (uintptr_t i = 0; buttons != nullptr && i < buttons->length; ++i)
    {
        // A click passes no argument, so each button gets an object holding its index. Indices
        // start at 0 and follow the order in which the buttons are found, so reordering them in
        // the scene changes what they select.
        auto* choice = New<IndexedChoice>();
        choice->index = int32_t(i);
        OnClick((*buttons)[i], choice, "Choose");
    }
}

void LinkButton::OnClick()
{
    WebLink::Open(linkAddress);
}

// Accepts http and https addresses that have something after the scheme and contain no spaces or
// control characters.
bool WebLink::IsWebAddress(ambrel::String* address)
{
    if (address == nullptr)
        return false;
    const std::string text = ambrel::StringToUTF8(address);
    std::string scheme;
    const size_t colon = text.find("://");
    if (colon == std::string::npos)
        return false;
    // The scheme is everything before the first separator, compared in lower case, so capitals
    // pass but any extra character in front of it does not.
    for (size_t i = 0; i < colon; ++i)
        scheme += char(std::tolower(static_cast<unsigned char>(text[i])));
    if (scheme != "http" && scheme != "https")
        return false;
    // The separator is three characters long, so this length means that nothing follows it.
    if (text.size() == colon + 3)
        return false;
    // Read as unsigned, so the UTF-8 bytes of letters outside ASCII stay above the limit and pass;
    // as signed values they would be negative and be refused like control characters.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

// Returns false and logs a warning, with the word null for a missing address, instead of handing a
// refused address to the system.
bool WebLink::Open(ambrel::String* address)
{
    if (!IsWebAddress(address))
    {
        Debug::LogWarning(address != nullptr ? ambrel::Concat(kRefusedText, address)
                                             : ambrel::Concat(kRefusedText, "null"));
        return false;
    }
    Application::OpenURL(address);
    return true;
}
} // namespace Game

// Click handlers are looked up by the names registered here, so these must match the strings
// passed to OnClick and to the delayed Invoke.
AMBREL_CLASSES(GameMenuScreens)
{
    using namespace ambrel;
    using namespace Game;
    const TypeRef stringList{"System.Collections.Generic", "List`1"};
    DefineClass<ThemeTint>(kGameAssembly, kGameNamespace, "ThemeTint")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("darkOnFlag", &ThemeTint::darkOnFlag)
        .Field("tintColour", &ThemeTint::tintColour)
        .Method<&ThemeTint::Ctor>(".ctor")
        .Method<&ThemeTint::Apply>("Apply");
    // The five prefab lists are registered as lists of strings: they hold prefab names, which
    // ShowBackdrop looks up in the registry. allGroupPrefabs is not serialized, since Start builds
    // it from them.
    DefineClass<MenuSceneController>(kGameAssembly, kGameNamespace, "MenuSceneController")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("tabletLayout", &MenuSceneController::tabletLayout)
        .Field("phoneLayout", &MenuSceneController::phoneLayout)
        .Field("entryObject1", &MenuSceneController::entryObject1)
        .Field("entryObject2", &MenuSceneController::entryObject2)
        .Field("entryObject3", &MenuSceneController::entryObject3)
        .Field("diagonalThreshold", &MenuSceneController::diagonalThreshold)
        .FieldOfGenericType("groupPrefabs1", stringList, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&MenuSceneController::groupPrefabs1))
        .FieldOfGenericType("groupPrefabs2", stringList, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&MenuSceneController::groupPrefabs2))
        .FieldOfGenericType("groupPrefabs3", stringList, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&MenuSceneController::groupPrefabs3))
        .FieldOfGenericType("groupPrefabs4", stringList, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&MenuSceneController::groupPrefabs4))
        .FieldOfGenericType("groupPrefabs5", stringList, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&MenuSceneController::groupPrefabs5))
        .Field("allGroupPrefabs", &MenuSceneController::allGroupPrefabs, kFieldPrivate | kFieldNotSerialized)
        .Method<&MenuSceneController::Ctor>(".ctor")
        .Method<&MenuSceneController::ChooseLayout>("ChooseLayout")
        .Method<&MenuSceneController::ScreenDiagonal>("ScreenDiagonal");
    DefineClass<MainMenuScreen>(kGameAssembly, kGameNamespace, "MainMenuScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("firstRunHidden1", &MainMenuScreen::firstRunHidden1)
        .Field("playButton", &MainMenuScreen::playButton)
        .Field("firstRunHidden2", &MainMenuScreen::firstRunHidden2)
        .Field("firstRunHidden3", &MainMenuScreen::firstRunHidden3)
        .Field("groupPicture", &MainMenuScreen::groupPicture)
        .FieldOfGenericType("groupPictures", stringList, {TypeRef{"VeltoEngine", "Sprite"}},
                            detail::MemberOffset(&MainMenuScreen::groupPictures))
        .Field("scheduleIntro", &MainMenuScreen::scheduleIntro)
        .Field("firstRun", &MainMenuScreen::firstRun, kFieldPrivate)
        .Field("settingsHolder", &MainMenuScreen::settingsHolder)
        .Method<&MainMenuScreen::Play>("Play")
        .Method<&MainMenuScreen::NewGame>("NewGame")
        .Method<&MainMenuScreen::OpenSettings>("OpenSettings")
        .Method<&MainMenuScreen::UnlockAllLevels>("UnlockAllLevels")
        .Method<&MainMenuScreen::ClearPrefs>("ClearPrefs")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&MainMenuScreen::LoadScene>("LoadScene")
        .Method<&MainMenuScreen::OpenEditor>("OpenEditor");
    DefineClass<RateOrQuitDialog>(kGameAssembly, kGameNamespace, "RateOrQuitDialog")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("rateButton", &RateOrQuitDialog::rateButton)
        .Field("quitButton", &RateOrQuitDialog::quitButton)
        .Field("neverButton", &RateOrQuitDialog::neverButton)
        .Field("storeAddress", &RateOrQuitDialog::storeAddress)
        .Method<&RateOrQuitDialog::OpenStore>("OpenStore")
        .Method<&RateOrQuitDialog::Quit>("Quit")
        .Method<&RateOrQuitDialog::Never>("Never");
    // OnResult is registered because the pop-up's completion delegate is made from that name.
    DefineClass<RatePrompt>(kGameAssembly, kGameNamespace, "RatePrompt")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &RatePrompt::Instance)
        .Field("remindAfterHours", &RatePrompt::remindAfterHours)
        .Field("rateAddress1", &RatePrompt::rateAddress1)
        .Field("rateAddress2", &RatePrompt::rateAddress2)
        .Field("popup", &RatePrompt::popup, kFieldPrivate | kFieldNotSerialized)
        .Method<&RatePrompt::Ctor>(".ctor")
        .Method<&RatePrompt::Check>("Check")
        .Method<&RatePrompt::Show>("Show")
        .Method<&RatePrompt::ShowPopup>("ShowPopup")
        .Method<&RatePrompt::OnResult>("OnResult");
    DefineClass<IndexedButtonGroup>(kGameAssembly, kGameNamespace, "IndexedButtonGroup")
        .Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<IndexedChoice>(kGameAssembly, kGameNamespace, "IndexedChoice")
        .Field("index", &IndexedChoice::index)
        .Method<&IndexedChoice::Choose>("Choose");
    DefineClass<LinkButton>(kGameAssembly, kGameNamespace, "LinkButton")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("linkAddress", &LinkButton::linkAddress)
        .Method<&LinkButton::OnClick>("OnClick");
}
