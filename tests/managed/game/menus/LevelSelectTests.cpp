// Level selection: the group screen's stars, pictures and locks, rebuilt on
// every enable without piling up listeners; the locked-group pop-up's count
// of stars still needed; the level list's buttons and their clicks; the
// scroll position kept per group.
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventData.h"
#include "managed/ui/EventTrigger.h"
#include "managed/ui/Image.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Scrollbar.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/menus/MenuTestWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace menutest;
using Game::GameSettings;
using Game::GroupSelectScreen;
using Game::LevelButton;
using Game::LevelSelectScreen;
using Game::LockedGroupPopup;
using VE::UI::Button;

// Runtime listeners of a button's click.
int32_t Listeners(Button* button)
{
    // Counts the calls added from code while running, which is where a screen that adds its
    // listener again on each enable would pile them up.
    return button->get_onClick()->m_Calls->m_RuntimeCalls->size;
}

// Finishes `count` levels of group g with `stars` stars each.
void Finish(GameSettings* settings, int32_t g, int32_t count, int32_t stars)
{
    // Levels are numbered from 1, and a finished level's state is 2 plus its stars: no star gives
    // 2 and three stars give 5.
    for (int32_t l = 1; l <= count; ++l)
        settings->RaiseLevelState(g, l, 2 + stars);
}

class LevelSelectTest : public ::testing::Test
{
protected:
    GameSettings* settings() { return world.settings; }

    // The pop-up with one mark per group in A and `marksB` in B.
    LockedGroupPopup* NewPopup(int marksB)
    {
        VE::GameObject* go = world.NewGameObject("Popup");
        // The pop-up is built while switched off and stays so until Show is called, so a test can
        // see Show turn it on. Its back target starts switched off for the same reason, to let
        // Close be seen turning it on.
        go->SetActive(false);
        auto* popup = world.Add<LockedGroupPopup>(go);
        popup->starsNeededText = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Needed", go));
        popup->groupMarksA =
            static_cast<ambrel::ArrayOf<VE::Component*>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Component>(), 5));
        // The second row of marks can have any length, even 0, while the first always has five,
        // one for each group. This is what lets a test give the pop-up rows that do not match.
        popup->groupMarksB = static_cast<ambrel::ArrayOf<VE::Component*>*>(
            ambrel::NewArray(VE::ManagedClassOf<VE::Component>(), uintptr_t(marksB)));
        for (uintptr_t i = 0; i < 5; ++i)
            (*popup->groupMarksA)[i] = world.NewGameObject(("A" + std::to_string(i)).c_str(), go)->get_transform();
        for (uintptr_t i = 0; i < uintptr_t(marksB); ++i)
            (*popup->groupMarksB)[i] = world.NewGameObject(("B" + std::to_string(i)).c_str(), go)->get_transform();
        popup->backTarget = world.NewGameObject("Back");
        popup->backTarget->SetActive(false);
        return popup;
    }

    MenuWorld world;
};

TEST_F(LevelSelectTest, ALevelButtonShowsItsLockAndStars)
{
    VE::GameObject* go = world.NewGameObject("Level");
    auto* button = world.Add<LevelButton>(go);
    button->lockedObject = world.NewGameObject("Locked", go);
    button->unlockedObject = world.NewGameObject("Open", go);
    button->starObjects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
    for (int i = 0; i < 3; ++i)
        ambrel::ListAdd(button->starObjects, world.NewGameObject(("Star" + std::to_string(i)).c_str(), go));
    auto star = [&](int i) { return static_cast<VE::GameObject*>(ambrel::ListGet(button->starObjects, i)); };
    // Start from all on; a locked state leaves the stars alone.
    struct Case
    {
        // State 1 is locked, 2 is open without stars, and 3 to 5 are open with one to three stars.
        // The flags after it are what the objects should show once the state is set.
        int32_t state;
        bool open, locked, s1, s2, s3;
    };
    // The cases build on one another, as the button is not reset between them. State 2 has to
    // clear the stars that state 1 left on, and the closing state 1 has to keep the three that
    // state 5 lit.
    for (const Case c : {Case{1, false, true, true, true, true}, Case{2, true, false, false, false, false},
                         Case{3, true, false, true, false, false}, Case{4, true, false, true, true, false},
                         Case{5, true, false, true, true, true}, Case{1, false, true, true, true, true}})
    {
        button->SetState(c.state);
        EXPECT_EQ(button->unlockedObject->get_activeSelf(), c.open) << c.state;
        EXPECT_EQ(button->lockedObject->get_activeSelf(), c.locked) << c.state;
        EXPECT_EQ(star(0)->get_activeSelf(), c.s1) << c.state;
        EXPECT_EQ(star(1)->get_activeSelf(), c.s2) << c.state;
        EXPECT_EQ(star(2)->get_activeSelf(), c.s3) << c.state;
    }
    // These lie outside 1 to 5. The button must stay as the last case left it, locked and with its
    // stars on, so the order of the two loops matters.
    for (int32_t other : {0, 6, -1})
    {
        button->SetState(other);
        EXPECT_FALSE(button->unlockedObject->get_activeSelf()) << other << " changes nothing";
        EXPECT_TRUE(star(2)->get_activeSelf()) << other;
    }
}

// The locked picture hides the centre and the sides of the button's own
// sliced image as far as its flags say: those parts are left out while
// locked and drawn again once open; parts it does not cover stay in every
// state.
TEST_F(LevelSelectTest, ACoveredLevelButtonLeavesOutItsHiddenPartsOnlyWhileLocked)
{
    for (const auto& [centre, sides] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}})
    {
        VE::GameObject* go = world.NewGameObject("Level");
        auto* image = world.AddGraphic<VE::UI::Image>(go);
        // Centre and sides are parts of a sliced image, so the type has to be set for the two fill
        // flags to mean anything.
        image->set_type(VE::UI::ImageType::Sliced);
        auto* button = world.Add<LevelButton>(go);
        button->lockedObject = world.NewGameObject("Locked", go);
        button->unlockedObject = world.NewGameObject("Open", go);
        button->lockedCoversCentre = centre;
        button->lockedCoversSides = sides;
        const std::string what = std::string(centre ? " centre" : "") + (sides ? " sides" : "");
        // Each open state comes straight after a locked one, so the loop shows for 3, 2 and 5
        // alike that the parts left out are brought back, and that locking again removes them
        // again.
        for (const int32_t state : {1, 3, 1, 2, 1, 5})
        {
            button->SetState(state);
            const bool locked = state == 1;
            // A part is missing only if the level is locked and the flag for that part is set.
            // With the centre covered and the sides not, state 1 gives no centre but keeps the
            // sides.
            EXPECT_EQ(image->get_fillCenter(), !(locked && centre)) << state << what;
            EXPECT_EQ(image->get_fillSides(), !(locked && sides)) << state << what;
        }
    }
}

TEST_F(LevelSelectTest, ThePopUpSaysHowManyStarsTheGroupStillNeeds)
{
    LockedGroupPopup* popup = NewPopup(5);
    // The value -1 stands for no group, since groups count from 1.
    EXPECT_EQ(popup->shownGroup, -1);
    // (stars of group 1, group shown) -> needed: (g - 1) x 45 - total.
    struct Case
    {
        int32_t finishedWithThree, extraOneStar, group, needed;
    };
    // Fourteen levels with three stars and two with one make 44, so group 2 needs 45 - 44 = 1 and
    // group 3 needs 90 - 44 = 46. Twenty full levels make 60, and the text then shows -15, as the
    // number is not held at 0.
    for (const Case c : {Case{15, 0, 2, 0}, Case{14, 2, 2, 1}, Case{0, 0, 2, 45}, Case{14, 2, 3, 46},
                         Case{20, 0, 2, -15}, Case{0, 0, 5, 180}})
    {
        // Progress starts afresh for each case, or the stars of the cases before would be counted
        // too.
        settings()->CreateDefaultProgress();
        Finish(settings(), 1, c.finishedWithThree, 3);
        // The levels with one star come after those already finished, so they do not touch them:
        // with 14 finished they are 15 and 16. State 3 is one star.
        for (int32_t l = 0; l < c.extraOneStar; ++l)
            settings()->RaiseLevelState(1, c.finishedWithThree + 1 + l, 3);
        popup->Show(c.group);
        EXPECT_EQ(Text(popup->starsNeededText->get_text()), std::to_string(c.needed))
            << settings()->CountStars(0) << " stars, group " << c.group;
        EXPECT_EQ(popup->shownGroup, c.group);
        EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
        // The same pop-up is shown again and again, so the mark of the group before has to go off
        // as well as the new one come on.
        for (uintptr_t i = 0; i < 5; ++i)
            EXPECT_EQ((*popup->groupMarksA)[i]->get_gameObject()->get_activeSelf(), int32_t(i) + 1 == c.group);
    }
    popup->Close();
    EXPECT_FALSE(popup->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(popup->backTarget->get_activeSelf());
}

TEST_F(LevelSelectTest, ThePopUpsMarksStayInRangeWhenTheArraysDiffer)
{
    // Two marks are too few for group 5, none at all must not be indexed, and seven are more than
    // there are groups. In the last case marks 6 and 7 must stay off for every group shown.
    for (int marksB : {2, 0, 7})
    {
        LockedGroupPopup* popup = NewPopup(marksB);
        for (int32_t g : {1, 2, 5})
        {
            popup->Show(g);
            for (uintptr_t i = 0; i < uintptr_t(marksB); ++i)
                EXPECT_EQ((*popup->groupMarksB)[i]->get_gameObject()->get_activeSelf(), int32_t(i) + 1 == g)
                    << marksB << " marks, group " << g;
            // The first row has to show its mark even when the second has none for that group, so
            // a short second row must not cut the work on the first one short.
            EXPECT_TRUE((*popup->groupMarksA)[uintptr_t(g - 1)]->get_gameObject()->get_activeSelf());
        }
    }
}

class GroupSelectTest : public LevelSelectTest
{
protected:
    void SetUp() override
    {
        screenObject = world.NewGameObject("Groups");
        // The screen does its work when it is enabled, so it stays off until all its parts are in
        // place. A test may change the progress after this and then call Enable to see the result.
        screenObject->SetActive(false);
        screen = world.Add<GroupSelectScreen>(screenObject);
        screen->groupButtons = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
        screen->groupSprites =
            static_cast<ambrel::ArrayOf<VE::Sprite*>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Sprite>(), 5));
        auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
        // The screen is handed the group objects but not the texts, locks or triggers below them.
        // The two labels carry the names from the screen's own constants so that it can find them,
        // and the arrays here keep them for the checks.
        for (int g = 1; g <= 5; ++g)
        {
            VE::GameObject* group = world.NewGameObject(("Group" + std::to_string(g)).c_str(), screenObject);
            pictures[g - 1] = world.AddGraphic<VE::UI::Image>(world.NewGameObject("Picture", group));
            needed[g - 1] =
                world.AddGraphic<VE::UI::Text>(world.NewGameObject(GroupSelectScreen::kNeededStarsLabel, group));
            stars[g - 1] =
                world.AddGraphic<VE::UI::Text>(world.NewGameObject(GroupSelectScreen::kGroupStarsLabel, group));
            locks[g - 1] = world.Add<Button>(world.NewGameObject("Lock", group));
            triggers[g - 1] = world.Add<VE::UI::EventTrigger>(world.NewGameObject("Tap", group));
            ambrel::ListAdd(screen->groupButtons, group);
            (*screen->groupSprites)[uintptr_t(g - 1)] =
                VE::Sprite::Create(texture, VE::Rect{0, 0, float(g), float(g)}, VE::Vector2{0.5f, 0.5f});
        }
        screen->totalStarsText = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Total", screenObject));
        screen->levelSelectScreen = world.NewGameObject("Levels");
        screen->levelSelectScreen->SetActive(false);
        popup = NewPopup(5);
        // The back target made by NewPopup is replaced by the group screen itself, which is what
        // closing the pop-up should return to.
        popup->backTarget = screenObject;
        screen->lockedPopup = popup;
    }
    void Enable()
    {
        screenObject->SetActive(true);
        world.Frame();
    }
    // The click entry the screen put on group g's trigger.
    void Tap(int g)
    {
        ambrel::List* entries = triggers[g - 1]->get_triggers();
        // Exactly one entry is demanded before entry 0 is read, which also catches a screen that
        // adds its entry twice. The ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(entries->size, 1);
        auto* entry = static_cast<VE::UI::TriggerEntry*>(ambrel::ListGet(entries, 0));
        EXPECT_EQ(entry->get_kind(), VE::UI::TriggerKind::PointerClick);
        // The callback is invoked directly, without a pointer event and with null as its data, so
        // the screen's handler must do without reading the event.
        VE::Events::Invoke(entry->get_callback(), static_cast<VE::UI::UIEventData*>(nullptr));
    }

    VE::GameObject* screenObject = nullptr;
    GroupSelectScreen* screen = nullptr;
    LockedGroupPopup* popup = nullptr;
    VE::UI::Image* pictures[5] = {};
    VE::UI::Text* needed[5] = {};
    VE::UI::Text* stars[5] = {};
    Button* locks[5] = {};
    VE::UI::EventTrigger* triggers[5] = {};
};

TEST_F(GroupSelectTest, TheGroupsShowTheirStarsPicturesAndLocks)
{
    settings()->SetGroupUnlocked(2, true);
    // Fifteen levels with three stars make 45 and one with two makes 2, so the total is 47. Each
    // group can hold 60, which gives 300 for the five.
    Finish(settings(), 1, 15, 3);
    Finish(settings(), 2, 1, 2);
    Enable();
    EXPECT_EQ(Text(screen->totalStarsText->get_text()), "47/300");
    for (int g = 1; g <= 5; ++g)
    {
        const bool unlocked = g <= 2;
        // Group g asks for (g - 1) x 45 stars, so the texts run from 47/0 to 47/180. They are
        // filled in for open groups too; what hides them there is the text component being
        // disabled, while the stars and the lock are switched as whole objects.
        EXPECT_EQ(Text(needed[g - 1]->get_text()), "47/" + std::to_string((g - 1) * 45)) << g;
        EXPECT_EQ(needed[g - 1]->get_enabled(), !unlocked) << g;
        EXPECT_EQ(stars[g - 1]->get_gameObject()->get_activeSelf(), unlocked) << g;
        EXPECT_EQ(locks[g - 1]->get_gameObject()->get_activeSelf(), !unlocked) << g;
        // The pictures are compared by pointer. An open group must show its own sprite from the
        // array, and a locked one must not.
        EXPECT_EQ(pictures[g - 1]->get_sprite() == (*screen->groupSprites)[uintptr_t(g - 1)], unlocked) << g;
    }
    EXPECT_EQ(Text(stars[0]->get_text()), "45/60");
    EXPECT_EQ(Text(stars[1]->get_text()), "2/60");
}

TEST_F(GroupSelectTest, EveryEnableLeavesOneListenerOnALockedGroup)
{
    Enable();
    // Together with the first Enable this makes four enables. A screen that added a listener
    // without removing the one before would end with four on each lock.
    for (int i = 0; i < 3; ++i)
    {
        screenObject->SetActive(false);
        screenObject->SetActive(true);
    }
    for (int g = 2; g <= 5; ++g)
        EXPECT_EQ(Listeners(locks[g - 1]), 1) << g;
    // Its click shows the pop-up for the group, once.
    locks[3]->get_onClick()->Invoke();
    // The fourth lock belongs to group 4, as the array counts from 0. Had the handlers shared one
    // loop variable, the number shown would be another group's.
    EXPECT_EQ(popup->shownGroup, 4);
    EXPECT_TRUE(popup->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(screenObject->get_activeSelf()) << "the groups stay behind the pop-up";

    // Unlocked since: its lock goes and takes the listener with it.
    settings()->SetGroupUnlocked(4, true);
    screenObject->SetActive(false);
    screenObject->SetActive(true);
    EXPECT_FALSE(locks[3]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Listeners(locks[3]), 0);
}

TEST_F(GroupSelectTest, ATapOpensTheLevelsOfAnUnlockedGroupOnly)
{
    Enable();
    Tap(2);
    EXPECT_TRUE(screenObject->get_activeSelf()) << "a locked group does nothing here";
    EXPECT_FALSE(screen->levelSelectScreen->get_activeSelf());
    // The selection must still be group 1, so the tap on the locked group is turned away before
    // anything is stored.
    EXPECT_EQ(settings()->selectedGroup, settings()->GetGroup(1));

    // The group is unlocked after the screen was enabled, and the screen is not enabled again
    // before the tap. The lock is therefore looked up when the tap comes, not remembered from the
    // enable.
    settings()->SetGroupUnlocked(3, true);
    Tap(3);
    EXPECT_EQ(settings()->selectedGroup, settings()->GetGroup(3));
    EXPECT_TRUE(screen->levelSelectScreen->get_activeSelf());
    EXPECT_FALSE(screenObject->get_activeSelf());

    // The entries are added once per scene: enabling again adds none.
    screenObject->SetActive(true);
    world.Frame();
    EXPECT_EQ(triggers[0]->get_triggers()->size, 1);
}

class LevelListTest : public LevelSelectTest
{
protected:
    void SetUp() override
    {
        listObject = world.NewGameObject("Levels");
        listObject->SetActive(false);
        list = world.Add<LevelSelectScreen>(listObject);
        list->titleText = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Title", listObject));
        list->groupStarsText = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Stars", listObject));
        list->levelButtons = static_cast<ambrel::ArrayOf<LevelButton*>*>(
            ambrel::NewArray(VE::ManagedClassOf<LevelButton>(), LevelSelectScreen::kLevelCount));
        for (int l = 1; l <= LevelSelectScreen::kLevelCount; ++l)
        {
            VE::GameObject* go = world.NewGameObject(("Level" + std::to_string(l)).c_str(), listObject);
            auto* button = world.Add<LevelButton>(go);
            // The level button, which shows the state, and the UI button, which takes the click,
            // share one object. The second is kept here so that the tests can count its listeners
            // and click it.
            buttons[l - 1] = world.Add<Button>(go);
            button->lockedObject = world.NewGameObject("Locked", go);
            button->unlockedObject = world.NewGameObject("Open", go);
            button->starObjects = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
            for (int i = 0; i < 3; ++i)
                ambrel::ListAdd(button->starObjects, world.NewGameObject("Star", go));
            (*list->levelButtons)[uintptr_t(l - 1)] = button;
        }
        // A scroll view of rects: the view, its content and its bar.
        VE::GameObject* scroll = world.NewGameObject("Scroll", listObject);
        scroll->AddComponent<VE::RectTransform>();
        list->scrollView = world.Add<VE::UI::ScrollRect>(scroll);
        list->scrollView->set_content(world.NewGameObject("Content", scroll)->AddComponent<VE::RectTransform>());
        VE::GameObject* barObject = world.NewGameObject("Bar", scroll);
        barObject->AddComponent<VE::RectTransform>();
        bar = world.Add<VE::UI::Scrollbar>(barObject);
        list->scrollView->set_verticalBar(bar);
    }
    void Open(int32_t group)
    {
        // The group is chosen before the list is switched on, because the list reads the selection
        // when it is enabled. Switching it off first makes this an enable even if it was already
        // open.
        settings()->selectedGroup = settings()->GetGroup(group);
        listObject->SetActive(false);
        listObject->SetActive(true);
        world.Frame();
    }

    VE::GameObject* listObject = nullptr;
    LevelSelectScreen* list = nullptr;
    Button* buttons[LevelSelectScreen::kLevelCount] = {};
    VE::UI::Scrollbar* bar = nullptr;
};

TEST_F(LevelListTest, TheListShowsTheGroupsLevelsAndPlaysOnlyOpenOnes)
{
    // States 5, 3 and 2 are worth three, one and no stars, which makes the 4 of 4/60. Level 4 is
    // not touched and stays locked.
    settings()->RaiseLevelState(1, 1, 5);
    settings()->RaiseLevelState(1, 2, 3);
    settings()->RaiseLevelState(1, 3, 2);
    Open(1);
    // The second Open is there for the listener count below: each level must end with one listener
    // and not two. Level 4 has one as well, although it is locked.
    Open(1);
    EXPECT_EQ(Text(list->groupStarsText->get_text()), "4/60");
    EXPECT_EQ(Text(list->titleText->get_text()), "Groups.Title1");
    const int32_t states[] = {5, 3, 2, 1};
    for (int l = 1; l <= 4; ++l)
    {
        LevelButton* button = (*list->levelButtons)[uintptr_t(l - 1)];
        EXPECT_EQ(button->lockedObject->get_activeSelf(), states[l - 1] == 1) << l;
        // The first star is on from state 3 up. It is also on for the locked level, since it was
        // created active and state 1 does not touch the stars.
        EXPECT_EQ(static_cast<VE::GameObject*>(ambrel::ListGet(button->starObjects, 0))->get_activeSelf(),
                  states[l - 1] >= 3 || states[l - 1] == 1)
            << l << ": a locked level leaves its stars";
        EXPECT_EQ(Listeners(buttons[l - 1]), 1) << "enables replace the level's listener";
    }

    LogRecorder log;
    // The click does reach a listener, so the lock must be checked when the click comes. Neither a
    // scene load nor a new selection may follow.
    buttons[3]->get_onClick()->Invoke();
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 0u) << "a locked level does not load";
    EXPECT_EQ(settings()->selectedLevel, settings()->currentLevel);

    // The number is set to a wrong group first, so that the 1 read after the click must have been
    // written by it.
    settings()->lastGroupNumber = 4;
    buttons[1]->get_onClick()->Invoke();
    EXPECT_EQ(settings()->selectedLevel, settings()->GetLevel(1, 2));
    EXPECT_EQ(settings()->lastGroupNumber, 1);
    EXPECT_EQ(settings()->lastLevelNumber, 2);
    // The recorder has been running since before the click on the locked level, so the count of 1
    // covers both clicks.
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
}

TEST_F(LevelListTest, ALockedGroupLeavesTheButtonsAsTheyWereAndWiresNoClicks)
{
    Open(2);
    for (int l = 1; l <= LevelSelectScreen::kLevelCount; ++l)
    {
        // Both objects were created active, and setting a state would have switched one of them
        // off. Finding both on shows that the buttons of a locked group are not set at all, while
        // the texts are still filled in.
        EXPECT_TRUE((*list->levelButtons)[uintptr_t(l - 1)]->lockedObject->get_activeSelf()) << l;
        EXPECT_TRUE((*list->levelButtons)[uintptr_t(l - 1)]->unlockedObject->get_activeSelf()) << l;
        EXPECT_EQ(Listeners(buttons[l - 1]), 0) << l;
    }
    EXPECT_EQ(Text(list->groupStarsText->get_text()), "0/60");
    EXPECT_EQ(Text(list->titleText->get_text()), "Groups.Title2");
}

TEST_F(LevelListTest, AGroupOutsideTheFiveIsReportedAndTitledByTheFallback)
{
    auto* stray = VE::New<Game::GroupProgress>();
    stray->number = 7;
    stray->levels = ambrel::NewList(VE::ManagedClassOf<Game::LevelProgress>());
    // The recorder has to exist before the list is switched on, because the message is written
    // during the enable.
    LogRecorder log;
    // The group is set directly and not through Open, which looks a group up by number and would
    // put its own choice in place of this one. Its empty level list leaves nothing to show on the
    // buttons.
    settings()->selectedGroup = stray;
    listObject->SetActive(true);
    EXPECT_EQ(log.Count(std::string(LevelSelectScreen::kInvalidGroupText) + "7"), 1u);
    EXPECT_EQ(Text(list->titleText->get_text()), LevelSelectScreen::kFallbackTitleKey);
}

TEST_F(LevelListTest, EachGroupKeepsItsOwnScrollPosition)
{
    // The scroll view's own update moves the bar with its (empty) content, so
    // the bar is read right after the restore.
    settings()->SetGroupUnlocked(2, true);
    Open(1);
    // The bar is moved away from the top first, so that the 1.0 read below must come from the
    // restore.
    bar->set_value(0.6f);
    list->RestoreScroll();
    EXPECT_EQ(bar->get_value(), 1.0f) << "without a stored position the list opens at the top";
    bar->set_value(0.25f);
    list->SaveScroll();
    // The key ends in the group's number, which is what keeps the groups apart. The fallback of -1
    // is no scroll position, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(PlayerPrefs::GetFloat("levelScroll1", -1.0f), 0.25f);
    Open(2);
    list->RestoreScroll();
    // Group 1 has a stored position by now, and group 2 must not pick it up: it still opens at the
    // top. Going back to group 1 below gives its 0.25 again, although 0.5 was saved in between.
    EXPECT_EQ(bar->get_value(), 1.0f);
    bar->set_value(0.5f);
    list->SaveScroll();
    Open(1);
    list->RestoreScroll();
    EXPECT_EQ(bar->get_value(), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetFloat("levelScroll2", -1.0f), 0.5f);
}
} // namespace
