/*
 * Runs the path from a group to a level: a click on a group's entry reaches
 * GroupSelectScreen::OpenGroup, which stores the group in GameSettings and activates the level
 * screen. That screen reads the stored group when it is enabled, and a click on one of its buttons
 * ends in OpenLevel, which stores the level and loads the game scene. A click on a group's lock
 * shows the pop-up instead. GameSettings is the only state the two screens share, so it has to be
 * written before the next screen or scene is started.
 */
#include "managed/game/screens/LevelSelectScreens.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Events.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventData.h"
#include "managed/ui/EventTrigger.h"
#include "managed/ui/Image.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Scrollbar.h"
#include "managed/ui/Text.h"

namespace Game
{
using namespace VeltoEngine;
using VeltoEngine::UI::Button;
using VeltoEngine::UI::EventTrigger;
using VeltoEngine::UI::Image;
using VeltoEngine::UI::Text;
using VeltoEngine::UI::TriggerEntry;
using VeltoEngine::UI::TriggerKind;
using VeltoEngine::UI::UIEventData;

namespace
{
// Raises an exception when there are no settings, so callers use the result without a check.
GameSettings* Settings()
{
    if (GameSettings::Instance == nullptr)
        RaiseNullReference();
    return GameSettings::Instance;
}

void SetText(Text* text, ambrel::String* value)
{
    if (text != nullptr)
        text->set_text(value);
}

void SetActive(Component* component, bool active)
{
    if (component != nullptr)
        component->get_gameObject()->SetActive(active);
}

// Searches the target's runtime class by name and parameter count. The click handlers named in
// this code must therefore be registered under the same names in the class definitions at the end.
const ambrel::Method* MethodOf(ambrel::Object* target, const char* name, size_t parameters)
{
    VELTO_ASSERT(target != nullptr);
    return ambrel::DeclaredMethod(target->klass, name, parameters);
}

Events::EventAction* ClickAction(ambrel::Object* target, const char* method)
{
    return static_cast<Events::EventAction*>(
        ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), target, MethodOf(target, method, 0)));
}

// The Escape keys of the screen below a pop-up rest while it is up: one
// press closes the pop-up, not the screen behind it too.
void SetEscapeKeys(GameObject* screen, bool enabled)
{
    if (screen == nullptr)
        return;
    // A screen without any such key may give a null array; the loop then does nothing.
    ambrel::ArrayOf<EscapeKey*>* keys = screen->GetComponentsInChildren<EscapeKey>(true);
    for (uintptr_t i = 0; keys != nullptr && i < keys->length; ++i)
        (*keys)[i]->set_enabled(enabled);
}
} // namespace

// ---- locked group pop-up ------------------------------------------------------------------------------
void LockedGroupPopup::Ctor()
{
    // Groups are numbered from 1, so -1 stands for no group until the first Show.
    shownGroup = -1;
}

void LockedGroupPopup::Show(int32_t group)
{
    shownGroup = group;
    // Each array by its own length: the two need not be as long.
    for (ambrel::ArrayOf<Component*>* marks : {groupMarksA, groupMarksB})
        for (uintptr_t i = 0; marks != nullptr && i < marks->length; ++i)
            SetActive((*marks)[i], group == int32_t(i) + 1);
    // The text gives the stars still missing, not the threshold: if the group opens at 90 and the
    // player has 70 in all, it reads 20. CountStars(0) is the total over the groups, while a group
    // number gives that group's own stars.
    const int32_t needed = GameSettings::StarsToOpen(group) - Settings()->CountStars(0);
    SetText(starsNeededText, ambrel::Concat(needed));
    get_gameObject()->SetActive(true);
}

// Undoes GroupSelectScreen::ShowLocked. backTarget has to be the screen whose Escape keys were
// switched off there, because this is the place that switches them on again; with no backTarget
// the pop-up just hides.
void LockedGroupPopup::Close()
{
    get_gameObject()->SetActive(false);
    if (backTarget != nullptr)
    {
        SetEscapeKeys(backTarget, true);
        backTarget->SetActive(true);
    }
}

// ---- group select -------------------------------------------------------------------------------------
void GroupChoice::OnEntryClick(UIEventData*)
{
    screen->OpenGroup(group);
}

void GroupChoice::OnLockClick()
{
    screen->ShowLocked(group);
}

// Extends the list up to the index, so the object at index i carries group i + 1: a first call
// with index 2 makes groups 1, 2 and 3 and returns the last. Later calls return the same object,
// and Refresh depends on that, since it removes lock listeners by their target and method.
GroupChoice* GroupSelectScreen::ChoiceFor(int32_t index)
{
    if (choices == nullptr)
        choices = ambrel::NewList(ManagedClassOf<GroupChoice>());
    while (choices->size <= index)
    {
        auto* choice = New<GroupChoice>();
        choice->screen = this;
        choice->group = choices->size + 1;
        ambrel::ListAdd(choices, choice);
    }
    return static_cast<GroupChoice*>(ambrel::ListGet(choices, index));
}

// Adds the entry clicks here and not in Refresh, so they are attached once and need no removal on
// later enables. Locked groups get them too; OpenGroup does the refusing.
void GroupSelectScreen::Start()
{
    const int32_t count = Settings()->GroupCount();
    // The pointer click passes its event data, so this delegate class takes one argument, and the
    // handler below is looked up with one parameter.
    ambrel::Class* action = Events::EventActionClass({ManagedClassOf<UIEventData>()});
    for (int32_t i = 0; i < count && groupButtons != nullptr && i < groupButtons->size; ++i)
    {
        auto* button = static_cast<GameObject*>(ambrel::ListGet(groupButtons, i));
        if (button == nullptr)
            continue;
        GroupChoice* choice = ChoiceFor(i);
        // One entry serves all triggers found under the button, so whichever of them is clicked
        // calls the same choice.
        auto* entry = New<TriggerEntry>();
        entry->set_kind(TriggerKind::PointerClick);
        entry->get_callback()->AddListener(Events::NewEventAction(action, choice, MethodOf(choice, "OnEntryClick", 1)));
        ambrel::ArrayOf<EventTrigger*>* triggers = button->GetComponentsInChildren<EventTrigger>();
        for (uintptr_t t = 0; triggers != nullptr && t < triggers->length; ++t)
            ambrel::ListAdd((*triggers)[t]->get_triggers(), entry);
    }
}

// For each group this first fills the texts, which are recognised by their object names, and then
// sets up the lock. Renaming those text objects in the scene would leave them with their old
// content.
void GroupSelectScreen::Refresh()
{
    GameSettings* settings = Settings();
    const int32_t total = settings->CountStars(0);
    const int32_t count = settings->GroupCount();
    // With 130 stars and five groups the text reads 130/300.
    SetText(totalStarsText, ambrel::Concat(total, kSeparator, count * kStarsPerGroup));
    for (int32_t i = 0; i < count && groupButtons != nullptr && i < groupButtons->size; ++i)
    {
        auto* button = static_cast<GameObject*>(ambrel::ListGet(groupButtons, i));
        if (button == nullptr)
            continue;
        const bool unlocked = settings->GetGroup(i + 1)->unlocked;
        // Remembered from the text loop, so that the unlocked branch below can switch this label
        // off.
        Text* needed = nullptr;
        ambrel::ArrayOf<Text*>* texts = button->GetComponentsInChildren<Text>();
        for (uintptr_t t = 0; texts != nullptr && t < texts->length; ++t)
        {
            Text* text = (*texts)[t];
            ambrel::String* name = text->get_name();
            if (ambrel::StringEquals(name, kNeededStarsLabel))
            {
                // The player's total goes against the group's threshold, not the stars won in this
                // group, because groups open by the total.
                SetText(text, ambrel::Concat(total, kSeparator, GameSettings::StarsToOpen(i + 1)));
                needed = text;
            }
            else if (ambrel::StringEquals(name, kGroupStarsLabel))
            {
                // Shows the stars won in this group alone, such as 42/60, and stays hidden while
                // the group is locked.
                SetText(text, ambrel::Concat(settings->CountStars(i + 1), kGroupStarsSuffix));
                text->get_gameObject()->SetActive(unlocked);
            }
        }
        GroupChoice* choice = ChoiceFor(i);
        if (unlocked)
        {
            // A sprite array shorter than the list leaves the later pictures as they are. Locked
            // groups are not given a sprite here.
            if (auto* image = button->GetComponentInChildren<Image>();
                image != nullptr && groupSprites != nullptr && uintptr_t(i) < groupSprites->length)
                image->set_sprite((*groupSprites)[i]);
            // The first button under the entry is taken to be the lock overlay. Its listener from
            // an earlier refresh goes away before it is hidden, as the group may have been locked
            // then.
            ambrel::ArrayOf<Button*>* locks = button->GetComponentsInChildren<Button>(true);
            if (locks != nullptr && locks->length > 0)
            {
                (*locks)[0]->get_onClick()->RemoveListener(choice, MethodOf(choice, "OnLockClick", 0));
                (*locks)[0]->get_gameObject()->SetActive(false);
            }
            if (needed != nullptr)
                needed->set_enabled(false);
        }
        else if (Button* lock = button->GetComponentInChildren<Button>())
        {
            // The listener of the enable before goes first: one per button.
            lock->get_onClick()->RemoveListener(choice, MethodOf(choice, "OnLockClick", 0));
            // The matching removal above works because ChoiceFor returned the same object as on
            // the last refresh.
            lock->get_onClick()->AddListener(ClickAction(choice, "OnLockClick"));
        }
    }
}

// Also reached by clicks on locked groups, so the lock is tested here. The range is tested first,
// so that GetGroup is asked for existing groups only.
void GroupSelectScreen::OpenGroup(int32_t group)
{
    GameSettings* settings = Settings();
    if (group < 1 || group > settings->GroupCount() || !settings->GetGroup(group)->unlocked)
        return;
    // Must come before the activation below: the level screen refreshes as it is enabled and reads
    // selectedGroup at once.
    settings->selectedGroup = settings->GetGroup(group);
    if (levelSelectScreen != nullptr)
        levelSelectScreen->SetActive(true);
    get_gameObject()->SetActive(false);
}

void GroupSelectScreen::ShowLocked(int32_t group)
{
    // The groups stay behind the pop-up, dimmed by it; it takes the touches.
    lockedPopup->Show(group);
    SetEscapeKeys(get_gameObject(), false);
}

void GroupSelectScreen::OpenSettings()
{
    SettingsScreen::OpenOn(settingsHolder, get_gameObject());
}

// ---- level buttons ------------------------------------------------------------------------------------
void LevelButton::SetState(int32_t state)
{
    // Accepts kLocked up to 5 and ignores other values, which leaves the button as it was.
    if (state < LevelProgress::kLocked || state > 5)
        return;
    const bool locked = state == LevelProgress::kLocked;
    if (unlockedObject != nullptr)
        unlockedObject->SetActive(!locked);
    if (lockedObject != nullptr)
        lockedObject->SetActive(locked);
    // The image is looked up only if one of the two flags asks for a change.
    if (lockedCoversCentre || lockedCoversSides)
        if (Ref<Image> own = GetComponent<Image>())
        {
            // Parts are hidden only when a locked picture exists to cover them. An open level
            // gives false here, so a button that was locked before gets its centre and sides back.
            const bool covered = locked && lockedObject != nullptr;
            if (lockedCoversCentre)
                own->set_fillCenter(!covered);
            if (lockedCoversSides)
                own->set_fillSides(!covered);
        }
    // A locked level has no stars to show, so the star objects keep their last state.
    if (locked)
        return;
    // The states above kOpen count stars: kOpen + 2 switches on the first two star objects and
    // switches off the third.
    const int32_t stars = state - LevelProgress::kOpen;
    for (int32_t i = 0; starObjects != nullptr && i < starObjects->size; ++i)
        if (auto* star = static_cast<GameObject*>(ambrel::ListGet(starObjects, i)))
            star->SetActive(i < stars);
}

void LevelChoice::OnClick()
{
    LevelSelectScreen::OpenLevel(level);
}

// ---- level select -------------------------------------------------------------------------------------
ambrel::String* LevelSelectScreen::ScrollKey(int32_t group)
{
    // Group 3 gives levelScroll3, so each group keeps a scroll position of its own.
    return ambrel::Concat(kScrollKeyPrefix, group);
}

// Fills the screen from settings->selectedGroup, so a group has to be chosen before the screen is
// enabled.
void LevelSelectScreen::Refresh()
{
    GameSettings* settings = Settings();
    Ref<GroupProgress> group = settings->selectedGroup;
    // A number outside the settings' groups shows 0 stars and leaves the level buttons alone.
    const bool known = group->number >= 1 && group->number <= settings->GroupCount();
    const int32_t stars = known ? settings->CountStars(group->number) : 0;
    SetText(groupStarsText, ambrel::Concat(stars, GroupSelectScreen::kGroupStarsSuffix));
    const int32_t levels = group->levels != nullptr ? group->levels->size : 0;
    for (int32_t i = 0; i < kLevelCount && known && group->unlocked; ++i)
    {
        // Ends at the shortest of the 20 levels, the button array and the group's own level list.
        // A missing button inside that range is merely skipped.
        if (levelButtons == nullptr || uintptr_t(i) >= levelButtons->length || i >= levels)
            break;
        LevelButton* levelButton = (*levelButtons)[i];
        if (levelButton == nullptr)
            continue;
        levelButton->SetState(settings->GetLevel(group->number, i + 1)->state);
        if (Button* button = levelButton->GetComponent<Button>())
        {
            // Each refresh makes a new LevelChoice, so there is no earlier target to remove by;
            // the whole list is cleared instead. Any other listener added to this button by code
            // would be lost here too.
            button->get_onClick()->RemoveAllListeners();
            auto* choice = New<LevelChoice>();
            choice->level = i + 1;
            button->get_onClick()->AddListener(ClickAction(choice, "OnClick"));
        }
    }
    // Calls RestoreScroll by name a moment later rather than inside this refresh. The name must
    // match the one the class registers.
    Invoke(ambrel::NewString(kRestoreScrollMethod), 0.01f);

    const int32_t number = group->number;
    ambrel::String* key = nullptr;
    // Group 3 looks up Groups.Title3. A number out of range is logged and falls back to the key
    // without a number, so the title still gets a text.
    if (number >= 1 && number <= GameSettings::kGroupCount)
        key = ambrel::Concat(kTitleKeyPrefix, number);
    else
    {
        key = ambrel::NewString(kFallbackTitleKey);
        Debug::LogError(ambrel::Concat(kInvalidGroupText, number));
    }
    if (titleText != nullptr)
        titleText->set_text(KitText(key));
}

void LevelSelectScreen::RestoreScroll()
{
    GroupProgress* group = Settings()->selectedGroup;
    if (scrollView == nullptr || group == nullptr || scrollView->get_verticalBar() == nullptr)
        return;
    // A group whose position was not saved yet starts with the bar at 1.0.
    scrollView->get_verticalBar()->set_value(PlayerPrefs::GetFloat(ScrollKey(group->number), 1.0f));
}

// Files the position under the group selected now, so it has to run before selectedGroup moves on
// to another group; RestoreScroll reads the same key.
void LevelSelectScreen::SaveScroll()
{
    GroupProgress* group = Settings()->selectedGroup;
    if (scrollView == nullptr || group == nullptr || scrollView->get_verticalBar() == nullptr)
        return;
    PlayerPrefs::SetFloat(ScrollKey(group->number), scrollView->get_verticalBar()->get_value());
    PlayerPrefs::Save();
}

// Static, because it needs just the settings and the group stored there, not the screen.
void LevelSelectScreen::OpenLevel(int32_t level)
{
    GameSettings* settings = Settings();
    GroupProgress* group = settings->selectedGroup;
    // Levels count from 1 and the list from 0, so both ends are tested before the lookup at level
    // - 1.
    if (group == nullptr || level < 1 || group->levels == nullptr || level > group->levels->size)
        return;
    auto* record = static_cast<LevelProgress*>(ambrel::ListGet(group->levels, level - 1));
    // Refresh attaches a click to locked levels as well, so this is where they are turned away.
    if (record->state < LevelProgress::kOpen)
        return;
    // All three are written before the load. The last group and level numbers are what the menu
    // scene uses later for its backdrop and its play button.
    settings->selectedLevel = record;
    settings->lastGroupNumber = group->number;
    settings->lastLevelNumber = level;
    SceneLoader::Load(ambrel::NewString(SceneNames::kGame));
}

void LevelSelectScreen::OpenSettings()
{
    SettingsScreen::OpenOn(settingsHolder, get_gameObject());
}
} // namespace Game

// The names given here are the ones MethodOf and the delayed Invoke search for, so a handler
// renamed in one place has to be renamed in the other.
AMBREL_CLASSES(GameLevelSelect)
{
    using namespace ambrel;
    using namespace Game;
    const TypeRef list{"System.Collections.Generic", "List`1"};
    DefineClass<LockedGroupPopup>(kGameAssembly, kGameNamespace, "LockedGroupPopup")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("starsNeededText", &LockedGroupPopup::starsNeededText)
        .Field("groupMarksA", &LockedGroupPopup::groupMarksA)
        .Field("groupMarksB", &LockedGroupPopup::groupMarksB)
        .Field("shownGroup", &LockedGroupPopup::shownGroup, kFieldPrivate)
        .Field("backTarget", &LockedGroupPopup::backTarget)
        .Method<&LockedGroupPopup::Ctor>(".ctor")
        .Method<&LockedGroupPopup::Show>("Show")
        .Method<&LockedGroupPopup::Close>("Close");
    DefineClass<GroupChoice>(kGameAssembly, kGameNamespace, "GroupChoice")
        .Field("screen", &GroupChoice::screen)
        .Field("group", &GroupChoice::group)
        .Method<&GroupChoice::OnEntryClick>("OnEntryClick")
        .Method<&GroupChoice::OnLockClick>("OnLockClick");
    // The lists are untyped in C++, so their element types are stated here. The choices list is
    // marked as not serialized because ChoiceFor builds it while the game runs.
    DefineClass<GroupSelectScreen>(kGameAssembly, kGameNamespace, "GroupSelectScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("groupButtons", list, {TypeRef{"VeltoEngine", "GameObject"}},
                            detail::MemberOffset(&GroupSelectScreen::groupButtons))
        .Field("totalStarsText", &GroupSelectScreen::totalStarsText)
        .Field("groupSprites", &GroupSelectScreen::groupSprites)
        .Field("levelSelectScreen", &GroupSelectScreen::levelSelectScreen)
        .Field("lockedPopup", &GroupSelectScreen::lockedPopup)
        .Field("settingsHolder", &GroupSelectScreen::settingsHolder)
        .FieldOfGenericType("choices", list, {TypeRef{kGameNamespace, "GroupChoice"}},
                            detail::MemberOffset(&GroupSelectScreen::choices), kFieldPrivate | kFieldNotSerialized)
        .Method<&GroupSelectScreen::Refresh>("Refresh")
        .Method<&GroupSelectScreen::OpenGroup>("OpenGroup")
        .Method<&GroupSelectScreen::ShowLocked>("ShowLocked")
        .Method<&GroupSelectScreen::OpenSettings>("OpenSettings");
    DefineClass<LevelButton>(kGameAssembly, kGameNamespace, "LevelButton")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("lockedObject", &LevelButton::lockedObject)
        .Field("unlockedObject", &LevelButton::unlockedObject)
        .FieldOfGenericType("starObjects", list, {TypeRef{"VeltoEngine", "GameObject"}},
                            detail::MemberOffset(&LevelButton::starObjects))
        .Field("lockedCoversCentre", &LevelButton::lockedCoversCentre)
        .Field("lockedCoversSides", &LevelButton::lockedCoversSides)
        .Method<&LevelButton::SetState>("SetState");
    DefineClass<LevelChoice>(kGameAssembly, kGameNamespace, "LevelChoice")
        .Field("level", &LevelChoice::level)
        .Method<&LevelChoice::OnClick>("OnClick");
    DefineClass<LevelSelectScreen>(kGameAssembly, kGameNamespace, "LevelSelectScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("titleText", &LevelSelectScreen::titleText)
        .Field("groupStarsText", &LevelSelectScreen::groupStarsText)
        .Field("scrollView", &LevelSelectScreen::scrollView)
        .Field("levelButtons", &LevelSelectScreen::levelButtons)
        .Field("settingsHolder", &LevelSelectScreen::settingsHolder)
        .Method<&LevelSelectScreen::Refresh>("Refresh")
        .Method<&LevelSelectScreen::RestoreScroll>("RestoreScroll")
        .Method<&LevelSelectScreen::SaveScroll>("SaveScroll")
        .Method<&LevelSelectScreen::OpenLevel>("OpenLevel")
        .Method<&LevelSelectScreen::OpenSettings>("OpenSettings");
}
