// The menu scene and its title screen: the layout by screen size (a screen
// without a density takes the phone layout), the entry modes, the levels
// without a prefab, the last level put back inside the levels that exist, the
// backdrop and its tint; Play and Continue; the rate prompt's timing and
// answers; the button group's slot and the web links.
#include "Platform/uikit/UIKit.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/NativeRatePopup.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "managed/game/level/LevelBackdrop.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/menus/MenuTestWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace menutest;
using Game::GameSettings;
using Game::GroupProgress;
using Game::LevelProgress;
using Game::MainMenuScreen;
using Game::MenuSceneController;
using Game::RatePrompt;

// Stands for the settings screen: remembers where Back would return to.
ambrel::List* Names(const char* prefix, int count)
{
    // The numbers start at 1, so Names("G1L", 3) gives G1L1, G1L2 and G1L3. A count of 0 returns
    // an empty list, not null, which is how a group without prefabs is written in these tests.
    ambrel::List* list = ambrel::NewList(ambrel::ClassOf<ambrel::String>());
    for (int i = 1; i <= count; ++i)
        ambrel::ListAdd(list, Str((std::string(prefix) + std::to_string(i)).c_str()));
    return list;
}

// Googletest builds a new fixture for each test, so each one starts with its own world. Within a
// test, the object pointers below always belong to the latest NewController call; a test that
// makes several controllers has to read them before making the next.
class MenuSceneTest : public ::testing::Test
{
protected:
    // A controller with the given prefab counts per group (level prefab names
    // "G<g>L<l>"), its layouts and entry objects as children.
    MenuSceneController* NewController(std::initializer_list<int> counts, int32_t entryMode = 0)
    {
        // The mode is written before the controller exists because the controller takes it from
        // the settings when it starts. The call also overwrites whatever mode was left there.
        settings()->menuEntryMode = entryMode;
        root = world.NewGameObject("Menu");
        tablet = world.NewGameObject("Tablet", root);
        phone = world.NewGameObject("Phone", root);
        entry1 = world.NewGameObject("Entry1", root);
        entry2 = world.NewGameObject("Entry2", root);
        entry3 = world.NewGameObject("Entry3", root);
        // Everything starts inactive, so an object found active after a frame can only have been
        // opened by the controller.
        for (VE::GameObject* go : {tablet, phone, entry1, entry2, entry3})
            go->SetActive(false);
        return world.AddScript<MenuSceneController>(
            "Controller", root,
            [&](MenuSceneController* c)
            {
                c->tabletLayout = tablet->get_transform();
                c->phoneLayout = phone->get_transform();
                c->entryObject1 = entry1->get_transform();
                c->entryObject2 = entry2->get_transform();
                c->entryObject3 = entry3;
                // The five list fields are separate members. Their addresses in an array let the
                // loops below assign them by group index; more than five counts would run past its
                // end.
                ambrel::List** lists[] = {&c->groupPrefabs1, &c->groupPrefabs2, &c->groupPrefabs3, &c->groupPrefabs4,
                                          &c->groupPrefabs5};
                int g = 0;
                // With counts {12, 20, 0}, group 1 gets G1L1 to G1L12, group 2 gets G2L1 to G2L20
                // and group 3 gets an empty list.
                for (int count : counts)
                {
                    *lists[g] = Names(("G" + std::to_string(g + 1) + "L").c_str(), count);
                    ++g;
                }
                // Carries on from the g the first loop stopped at, so groups left out of the
                // counts get an empty list and none of the five fields stays null.
                for (; g < 5; ++g)
                    *lists[g] = Names("none", 0);
            });
    }
    GameSettings* settings() { return world.settings; }

    MenuWorld world;
    VE::GameObject *root = nullptr, *tablet = nullptr, *phone = nullptr;
    VE::GameObject *entry1 = nullptr, *entry2 = nullptr, *entry3 = nullptr;
};

TEST(MenuLayout, TheDiagonalInInchesChoosesTheLayoutAndAScreenWithoutDensityIsAPhone)
{
    struct Case
    {
        int32_t w, h;
        float dpi, inches;
    };
    // 2048 x 1536 is 2560 pixels across, and 2560 / 264 is 9.697 inches. 1136 x 640 is 1303.9, cut
    // to 1303, and 1303 / 326 is 3.997. Both lie within the tolerance of 0.01. A density of zero
    // or below gives 0 inches instead of a division, and so does a screen without pixels.
    for (const Case c : {Case{2048, 1536, 264.0f, 9.69f}, Case{1136, 640, 326.0f, 3.99f}, Case{2048, 1536, 0.0f, 0.0f},
                         Case{2048, 1536, -1.0f, 0.0f}, Case{0, 0, 326.0f, 0.0f}})
        EXPECT_NEAR(MenuSceneController::ScreenDiagonal(c.w, c.h, c.dpi), c.inches, 0.01f)
            << c.w << "x" << c.h << " @" << c.dpi;
    // Whole pixels: 1000 x 1 is 1000.0005 pixels across, taken as 1000.
    EXPECT_EQ(MenuSceneController::ScreenDiagonal(1000, 1, 100.0f), 10.0f);
}

TEST_F(MenuSceneTest, TheScreenChoosesTheLayoutOnANormalEntry)
{
    InitializeScreenManager();
    struct Case
    {
        int32_t w, h;
        double dpi;
        bool tablet;
    };
    // By the diagonals of the test above, 9.7 inches is a tablet and 4.0 inches a phone. The third
    // case has the tablet's pixels but no density, so its diagonal is 0 and it falls to the phone.
    for (const Case c : {Case{2048, 1536, 264.0, true}, Case{1136, 640, 326.0, false}, Case{2048, 1536, 0.0, false}})
    {
        // The size and the density come from two places, the rendering surface and the main
        // screen. Both have to be set before the controller starts, since it picks its layout in
        // its first frame.
        SetRenderingSizeFromSurface(c.w, c.h);
        uikit::UIScreen::MainScreen().Configure(c.w, c.h, 2.0, c.dpi);
        MenuSceneController* controller = NewController({20});
        world.Frame();
        EXPECT_EQ(tablet->get_activeSelf(), c.tablet) << c.w << "x" << c.h << " @" << c.dpi;
        // Checked against the opposite of the tablet, so that a menu showing both layouts, or
        // neither, fails too.
        EXPECT_EQ(phone->get_activeSelf(), !c.tablet);
        EXPECT_FALSE(entry2->get_activeSelf());
        // The controller goes at once, not at the end of a frame, so that the next pass runs its
        // frame with a single controller.
        VE::EngineObject::DestroyImmediate(controller->get_gameObject());
    }
    // The main screen and the rendering size outlive this test, so they are left at a phone's
    // values: 750 x 1334 at 326 dpi is about 4.7 inches. Otherwise later tests would inherit the
    // last case, which has no density.
    uikit::UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
    SetRenderingSizeFromSurface(750, 1334);
}

TEST_F(MenuSceneTest, AnEntryModeOpensItsObjectOnceAndSkipsTheLayout)
{
    struct Case
    {
        int32_t mode;
        int opened; // 1..3, entry object
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}})
    {
        MenuSceneController* controller = NewController({20}, c.mode);
        world.Frame();
        // Built inside the loop because each NewController call replaces the three pointers.
        VE::GameObject* entries[] = {entry1, entry2, entry3};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(entries[i]->get_activeSelf(), i + 1 == c.opened) << "mode " << c.mode;
        EXPECT_FALSE(tablet->get_activeSelf());
        EXPECT_FALSE(phone->get_activeSelf());
        // The controller sets the mode back to 0 once it has acted on it. If the mode stayed, each
        // later visit to the menu would open the same object again in place of a layout.
        EXPECT_EQ(settings()->menuEntryMode, 0) << "consumed";
        VE::EngineObject::DestroyImmediate(controller->get_gameObject());
    }
    NewController({20});
    world.Frame();
    EXPECT_FALSE(entry2->get_activeSelf()) << "the next start is a normal one";
    // Only says that exactly one layout is open. Which one depends on the screen size, which this
    // test doesn't set.
    EXPECT_NE(tablet->get_activeSelf(), phone->get_activeSelf());
}

TEST_F(MenuSceneTest, LevelsWithoutAPrefabAreLockedWhateverWasSaved)
{
    // Groups 2 and 3 are both opened beforehand. They differ only in their prefabs, so the checks
    // at the end show that the prefab count decides whether a group stays open.
    settings()->SetGroupUnlocked(2, true);
    settings()->SetGroupUnlocked(3, true);
    // Level 12 is the last one with a prefab and 13 the first without, so the pair pins the
    // boundary. Level 20 checks the far end of the group.
    settings()->RaiseLevelState(1, 12, 5);
    settings()->RaiseLevelState(1, 13, 5);
    settings()->RaiseLevelState(1, 20, 3);
    NewController({12, 20, 0});
    world.Frame();
    EXPECT_EQ(settings()->GetLevel(1, 12)->state, 5);
    // Levels 14 to 19 were never raised and are checked along with 13 and 20, so the whole range
    // past the last prefab has to be locked.
    for (int32_t l = 13; l <= 20; ++l)
        EXPECT_EQ(settings()->GetLevel(1, l)->state, LevelProgress::kLocked) << l;
    EXPECT_TRUE(settings()->GetGroup(2)->unlocked);
    EXPECT_FALSE(settings()->GetGroup(3)->unlocked) << "a group without prefabs is locked";
    EXPECT_FALSE(settings()->GetGroup(4)->unlocked);
}

TEST_F(MenuSceneTest, LockingLevelsWithoutPrefabsKeepsAnUnreadableStoredProgress)
{
    // The text is put straight into the preferences and then loaded, so the settings meet a stored
    // value they can't parse.
    PlayerPrefs::SetString(GameSettings::kProgressKey, "not json");
    {
        LogRecorder log;
        settings()->Load();
    }
    NewController({12});
    world.Frame();
    EXPECT_FALSE(settings()->GetGroup(2)->unlocked);
    // Starting the menu has just locked groups and levels in memory. If those locks counted as a
    // change of progress, this save would replace the stored text, and whatever could still be
    // recovered from it would be lost.
    settings()->Save();
    EXPECT_EQ(PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>"), "not json")
        << "the menu's own locks are no change of the player's progress";
}

TEST_F(MenuSceneTest, TheLastLevelIsPutBackInsideTheLevelsThatExist)
{
    // (stored group, level) -> (group, level) with prefab counts 12, 20, 5, 0, 0.
    struct Case
    {
        int32_t group, level, wantGroup, wantLevel;
    };
    // A level past the end goes to the group's last one, and a level below 1 goes to 1. Group 4
    // has no prefabs and group 9 doesn't exist, so both go to the last level of the last group
    // with prefabs, 3,5; the stored level plays no part. A group below 1 becomes group 1 but keeps
    // its level if that exists: 0,7 gives 1,7, while -2,40 gives 1,12.
    for (const Case c : {Case{1, 13, 1, 12}, Case{1, 5, 1, 5}, Case{2, 20, 2, 20}, Case{3, 0, 3, 1}, Case{3, -4, 3, 1},
                         Case{4, 1, 3, 5}, Case{9, 3, 3, 5}, Case{0, 7, 1, 7}, Case{-2, 40, 1, 12}})
    {
        // Set before the controller is made, since it corrects the two numbers while starting.
        settings()->lastGroupNumber = c.group;
        settings()->lastLevelNumber = c.level;
        MenuSceneController* controller = NewController({12, 20, 5});
        world.Frame();
        EXPECT_EQ(settings()->lastGroupNumber, c.wantGroup) << c.group << "," << c.level;
        EXPECT_EQ(settings()->lastLevelNumber, c.wantLevel) << c.group << "," << c.level;
        VE::EngineObject::DestroyImmediate(controller->get_gameObject());
    }
}

TEST_F(MenuSceneTest, TheLastLevelsBackdropIsTheBackgroundAndTintsTheTheme)
{
    // Level prefabs G1L1..G1L3, each with a backdrop and a piece.
    auto* registryObject = world.NewGameObject("Registry");
    // The registry stays inactive until its list is filled, so that it wakes with all three
    // prefabs in place. Activating it further down is what makes it the Instance.
    registryObject->SetActive(false);
    auto* registry = world.Add<Game::PrefabRegistry>(registryObject);
    registry->prefabs = ambrel::NewList(VE::ManagedClassOf<VE::GameObject>());
    VE::GameObject* holder = world.NewGameObject("Prefabs");
    // The prefabs hang under an inactive holder, which keeps them out of the running scene. The
    // search for backdrops below then doesn't meet the templates, only what the menu instantiates.
    holder->SetActive(false);
    for (int l = 1; l <= 3; ++l)
    {
        VE::GameObject* level = world.NewGameObject(("G1L" + std::to_string(l)).c_str(), holder);
        VE::GameObject* back = world.NewGameObject("Backdrop", level);
        // Only level 2 is dark, and it is the last level played. A backdrop taken from another
        // level would give the wrong tints as well as the wrong name.
        world.Add<Game::LevelBackdrop>(back)->dark = l == 2;
        // The piece and the target are there to be removed: the menu keeps the backdrop of the
        // instantiated level and drops its other children.
        world.NewGameObject("Piece", level);
        world.NewGameObject("Target", level);
        ambrel::ListAdd(registry->prefabs, level);
    }
    registryObject->SetActive(true);
    ASSERT_EQ(Game::PrefabRegistry::Instance, registry);

    settings()->lastGroupNumber = 1;
    settings()->lastLevelNumber = 2;
    // This controller gets only the prefab lists. Its layouts and entry objects stay unset, so the
    // backdrop has to work without them.
    auto* controller = world.AddScript<MenuSceneController>(
        "Menu", nullptr,
        [&](MenuSceneController* c)
        {
            c->groupPrefabs1 = Names("G1L", 3);
            for (ambrel::List** list : {&c->groupPrefabs2, &c->groupPrefabs3, &c->groupPrefabs4, &c->groupPrefabs5})
                *list = Names("none", 0);
        });
    // Tints under the controller, one of them inactive.
    VE::GameObject* menu = controller->get_gameObject();
    VE::GameObject* label = world.NewGameObject("Label", menu);
    label->SetActive(false);
    world.Add<Game::ThemeTint>(label);
    auto* text = world.AddGraphic<VE::UI::Text>(label);
    // Red is neither of the two expected results, so a graphic the theme never reached can't pass
    // by accident.
    text->set_color(VE::Color::get_red());
    VE::GameObject* picture = world.NewGameObject("Picture", menu);
    auto* pictureTint = world.Add<Game::ThemeTint>(picture);
    pictureTint->darkOnFlag = true;
    auto* image = world.AddGraphic<VE::UI::Image>(picture);
    image->set_color(VE::Color::get_red());
    world.Frames(2);

    VE::GameObject* shown = nullptr;
    // Instantiate adds "(Clone)" to the prefab's name, so the parent's name tells which level was
    // used. A backdrop without a parent is passed over.
    auto* backdrops = VE::EngineObject::FindObjectsOfType<Game::LevelBackdrop>();
    for (uintptr_t i = 0; i < backdrops->length; ++i)
        if (VE::Transform* parent = (*backdrops)[i]->get_transform()->get_parent();
            parent != nullptr && NameOf(parent->get_gameObject()) == "G1L2(Clone)")
            shown = parent->get_gameObject();
    ASSERT_NE(shown, nullptr) << "the last level's prefab is instantiated";
    ASSERT_EQ(shown->get_transform()->get_childCount(), 1) << "only its backdrop is left";
    EXPECT_EQ(NameOf(shown->get_transform()->GetChild(0)->get_gameObject()), "Backdrop");
    // The menu made this clone, not the world, so it is handed to the world to be owned along with
    // the test's other objects.
    world.Own(shown);

    // The level is dark: white where darkOnFlag is set, the tint elsewhere.
    const VE::Color tint = VE::Color32{85, 84, 86, 255};
    EXPECT_EQ(text->get_color(), tint) << "inactive tints are reached too";
    EXPECT_EQ(image->get_color(), VE::Color::get_white());
}

// Uses the world and settings of the menu scene tests but makes no menu controller. The title is
// tested alone, so nothing corrects the last level before it starts.
class TitleScreenTest : public MenuSceneTest
{
protected:
    MainMenuScreen* NewTitle()
    {
        VE::GameObject* screen = world.NewGameObject("Title");
        hidden[0] = world.NewGameObject("Extra1", screen);
        hidden[1] = world.NewGameObject("Extra2", screen);
        hidden[2] = world.NewGameObject("Extra3", screen);
        VE::GameObject* play = world.NewGameObject("Play", screen);
        // The label is a child of the play button and isn't given to the screen, which has to find
        // it through playButton. Moving it elsewhere would break that lookup.
        label = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Label", play));
        return world.AddScript<MainMenuScreen>("Screen", screen,
                                               [&](MainMenuScreen* s)
                                               {
                                                   s->firstRunHidden1 = hidden[0]->get_transform();
                                                   s->playButton = play->get_transform();
                                                   s->firstRunHidden2 = hidden[1]->get_transform();
                                                   s->firstRunHidden3 = hidden[2]->get_transform();
                                               });
    }

    VE::GameObject* hidden[3] = {};
    VE::UI::Text* label = nullptr;
};

TEST_F(TitleScreenTest, AFreshInstallShowsPlayHidesTheExtrasAndStartsTheFirstLevel)
{
    MainMenuScreen* title = NewTitle();
    world.Frame();
    EXPECT_EQ(Text(label->get_text()), MainMenuScreen::kPlayKey);
    for (VE::GameObject* go : hidden)
        EXPECT_FALSE(go->get_activeSelf());
    EXPECT_TRUE(title->firstRun);
    // Scene loads are counted from the log, so a recorder made just before Play sees only the
    // loads that Play asks for.
    LogRecorder log;
    title->Play();
    // These compare pointers: the selection has to be the settings' own group and level objects,
    // not copies with equal numbers.
    EXPECT_EQ(settings()->selectedGroup, settings()->GetGroup(1));
    EXPECT_EQ(settings()->selectedLevel, settings()->GetLevel(1, 1));
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
}

TEST_F(TitleScreenTest, ContinuePlaysTheLastLevelEvenWithALaterOneOpen)
{
    // Level 9 is open and lies further on, but the last level played is 5. Continue has to choose
    // 5, which sets it apart from a rule that takes the furthest open level.
    settings()->RaiseLevelState(1, 5, 4);
    settings()->RaiseLevelState(1, 9, 2);
    settings()->lastGroupNumber = 1;
    settings()->lastLevelNumber = 5;
    MainMenuScreen* title = NewTitle();
    world.Frame();
    EXPECT_EQ(Text(label->get_text()), MainMenuScreen::kContinueKey);
    for (VE::GameObject* go : hidden)
        EXPECT_TRUE(go->get_activeSelf());
    EXPECT_FALSE(title->firstRun);
    LogRecorder log;
    title->Play();
    EXPECT_EQ(settings()->selectedGroup, settings()->GetGroup(1));
    EXPECT_EQ(settings()->selectedLevel, settings()->GetLevel(1, 5));
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
}

TEST_F(TitleScreenTest, ContinueNeverPlaysALevelOfALockedGroup)
{
    // Level 20 of group 1 won: the last level moved on to group 2, still locked.
    settings()->RaiseLevelState(1, 20, 5);
    struct Case
    {
        int32_t group, level;
    };
    // Each case rules out the stored level for another reason: group 2 exists but is locked,
    // levels 0 and 21 lie outside 1 to 20, and group 7 isn't in the table. All fall back to level
    // 20 of group 1, the furthest open one.
    for (const Case c : {Case{2, 1}, Case{1, 0}, Case{7, 1}, Case{1, 21}})
    {
        settings()->lastGroupNumber = c.group;
        settings()->lastLevelNumber = c.level;
        MainMenuScreen* title = NewTitle();
        world.Frame();
        LogRecorder log;
        title->Play();
        EXPECT_EQ(settings()->selectedGroup, settings()->GetGroup(1)) << c.group << "," << c.level;
        EXPECT_EQ(settings()->selectedLevel, settings()->GetLevel(1, 20)) << "the furthest open level instead";
        EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
    }
}

// A stored progress that reads but is out of shape never stops Play: the
// title starts a level the table has.
TEST_F(TitleScreenTest, PlayStartsALevelOfTheTableWhateverShapeTheStoredProgressHad)
{
    // All four parse as JSON but don't fit the table: an empty level list, an object where the
    // list belongs, a group numbered 0, and numbers at the top of the 32-bit range, where adding
    // one would overflow.
    const char* texts[] = {
        "[{\"number\":1,\"unlocked\":true,\"levels\":[]}]",
        "[{\"number\":1,\"unlocked\":true,\"levels\":{}}]",
        "[{\"number\":0,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":5},{\"number\":2,\"state\":2}]}]",
        "[{\"number\":2147483647,\"unlocked\":true,\"levels\":[{\"number\":2147483647,\"state\":2}]}]",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        PlayerPrefs::SetString(GameSettings::kProgressKey, text);
        PlayerPrefs::SetInt(GameSettings::kLastLevelKey, 2);
        {
            LogRecorder log;
            settings()->Load();
        }
        MainMenuScreen* title = NewTitle();
        world.Frame();
        LogRecorder log;
        EXPECT_NO_THROW(title->Play());
        GroupProgress* group = settings()->selectedGroup;
        LevelProgress* level = settings()->selectedLevel;
        // These are assertions because the lines after them read through the pointers, and a null
        // would end the whole run instead of failing one case.
        ASSERT_NE(group, nullptr);
        ASSERT_NE(level, nullptr);
        ASSERT_GE(group->number, 1);
        ASSERT_LE(group->number, GameSettings::kGroupCount);
        // Looking the selection up by its own numbers has to lead back to the same objects. This
        // catches a group or level whose stored number disagrees with its place in the table.
        EXPECT_EQ(settings()->GetGroup(group->number), group);
        EXPECT_EQ(settings()->GetLevel(group->number, level->number), level);
        EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
    }
}

TEST_F(TitleScreenTest, AScheduledIntroPlaysAfterATenthOfASecond)
{
    LogRecorder log;
    VE::GameObject* screen = world.NewGameObject("Title");
    world.AddScript<MainMenuScreen>("Screen", screen, [](MainMenuScreen* s) { s->scheduleIntro = true; });
    // Four frames of 0.02 s make 0.08 s, short of the tenth of a second. The next four bring it to
    // 0.16 s, well past it, so a frame more or less at the start doesn't matter.
    world.Frames(4, 0.02);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 0u);
    world.Frames(4, 0.02);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
    EXPECT_EQ(settings()->selectedLevel, settings()->GetLevel(1, 1));
}

TEST_F(TitleScreenTest, SettingsOpenWithTheTitleAsWhereBackReturns)
{
    MainMenuScreen* title = NewTitle();
    // The settings screen waits closed, on an inactive object.
    VE::GameObject* holder = world.NewGameObject("Settings");
    auto* screen = world.Add<Game::SettingsScreen>(holder);
    holder->SetActive(false);
    title->settingsHolder = holder;
    world.Frame();
    // Opening has three effects, checked below: the settings screen learns where Back leads, its
    // holder is shown and the title hides itself. Without the back target, the player couldn't
    // return to the hidden title.
    title->OpenSettings();
    EXPECT_EQ(screen->backTarget, title->get_gameObject());
    EXPECT_TRUE(holder->get_activeSelf());
    EXPECT_FALSE(title->get_gameObject()->get_activeSelf());
}

TEST_F(TitleScreenTest, UnlockAllOpensEveryLevelAndLowersNone)
{
    // One level is already above the state that unlocking gives. It has to keep its 5 while the
    // other 99 levels end at 2.
    settings()->RaiseLevelState(1, 3, 5);
    MainMenuScreen::UnlockAllLevels();
    for (int32_t g = 1; g <= 5; ++g)
    {
        EXPECT_TRUE(settings()->GetGroup(g)->unlocked);
        for (int32_t l = 1; l <= 20; ++l)
            EXPECT_EQ(settings()->GetLevel(g, l)->state, g == 1 && l == 3 ? 5 : 2) << g << "," << l;
    }
}

// The native pop-up keeps its count and its planned answer outside the fixture, so they are reset
// before and after each test. With no answer planned, the pop-up stays pending, and a test can
// look at the request or answer it itself.
class RatePromptTest : public MenuSceneTest
{
protected:
    void SetUp() override
    {
        ResetNativeRatePopup();
        SetNativeRatePopupAnswer(kNativeRatePopupNoAnswer);
    }
    void TearDown() override { ResetNativeRatePopup(); }
    RatePrompt* NewPrompt()
    {
        return world.AddScript<RatePrompt>("Rate", nullptr,
                                           [](RatePrompt* p)
                                           {
                                               p->rateAddress1 = Str("https://store.example/app");
                                               p->rateAddress2 = Str("https://store.example/legacy");
                                           });
    }
    static ambrel::DateTime HoursAgo(double hours)
    {
        ambrel::DateTime now = ambrel::DateTimeNow();
        // The subtraction is done in signed ticks, so a negative argument moves the date forward:
        // HoursAgo(-5) lies five hours in the future, as after the device's clock was set back.
        now.dateData = uint64_t(int64_t(now.dateData) - int64_t(hours * 3600.0 * double(ambrel::kTicksPerSecond)));
        return now;
    }
};

TEST_F(RatePromptTest, APostponedPromptReturnsWhenMoreHoursThanTheReminderHavePassed)
{
    // Whole hours since the postponement against the default two.
    struct Case
    {
        double hours;
        bool shown;
    };
    // 2.5 hours count as 2, which isn't more than 2, while 3.0 is. 26 hours are a day and 2 hours,
    // and 49 are two days and 1 hour: comparing only the hours part would refuse both, so the
    // total has to be used. A date in the future isn't due.
    for (const Case c :
         {Case{1.0, false}, Case{2.5, false}, Case{3.0, true}, Case{26.0, true}, Case{49.0, true}, Case{-5.0, false}})
    {
        // Repeats the set-up for each case, so that the show count starts again from zero.
        ResetNativeRatePopup();
        SetNativeRatePopupAnswer(kNativeRatePopupNoAnswer);
        settings()->ratingPromptState = RatePrompt::kPostponed;
        settings()->ratingPromptDate = HoursAgo(c.hours);
        RatePrompt* prompt = NewPrompt();
        // The prompt's own object is closed whether or not the native pop-up came up, so the show
        // count is what tells the cases apart.
        EXPECT_FALSE(prompt->get_gameObject()->get_activeSelf());
        EXPECT_EQ(GetNativeRatePopupShowCount(), c.shown ? 1 : 0) << c.hours << " h";
    }
    EXPECT_TRUE(RatePrompt::ReminderDue(HoursAgo(24.0 + 1.0), ambrel::DateTimeNow(), 2))
        << "a day and an hour is more than two hours";
}

TEST_F(RatePromptTest, AFirstPromptWaitsForTheSecondGroupAndADoneOneNeverComes)
{
    settings()->ratingPromptState = RatePrompt::kNeverAsked;
    NewPrompt();
    EXPECT_EQ(GetNativeRatePopupShowCount(), 0);
    // Opening group 2 is the only change between the two prompts, so it alone accounts for the
    // count going from 0 to 1.
    settings()->SetGroupUnlocked(2, true);
    NewPrompt();
    ASSERT_EQ(GetNativeRatePopupShowCount(), 1);
    const NativeRatePopupRequest& shown = GetLastNativeRatePopup();
    EXPECT_EQ(shown.title, RatePrompt::kTitleKey);
    EXPECT_EQ(shown.declineButton, RatePrompt::kDeclineKey);
    EXPECT_EQ(shown.rateUrl, "https://store.example/app");
    EXPECT_EQ(shown.legacyRateUrl, "https://store.example/legacy");

    // 100 hours is far beyond the reminder, so only the done state can hold the prompt back. The
    // count stays at the 1 from before.
    settings()->ratingPromptState = RatePrompt::kDone;
    settings()->ratingPromptDate = HoursAgo(100.0);
    NewPrompt();
    EXPECT_EQ(GetNativeRatePopupShowCount(), 1);
}

TEST_F(RatePromptTest, TheAnswerSetsTheStateAndRemindLaterRestartsTheClock)
{
    struct Case
    {
        int32_t result, state;
        bool restarts;
    };
    // 2, 3 and 4 are answers the prompt knows. 7 isn't one, so it has to leave the state, the date
    // and the open object as they were.
    for (const Case c : {Case{2, RatePrompt::kDone, false}, Case{3, RatePrompt::kPostponed, true},
                         Case{4, RatePrompt::kDone, false}, Case{7, RatePrompt::kNeverAsked, false}})
    {
        settings()->ratingPromptState = RatePrompt::kNeverAsked;
        // 50 hours is past the reminder, so the date stays due unless the answer rewrites it.
        // After "remind later" it is the current time, and the reminder is no longer due.
        settings()->ratingPromptDate = HoursAgo(50.0);
        RatePrompt* prompt = NewPrompt();
        // The prompt may have closed its object on starting. It is opened again so that the last
        // check can see whether the answer closes it.
        prompt->get_gameObject()->SetActive(true);
        prompt->OnResult(c.result);
        EXPECT_EQ(settings()->ratingPromptState, c.state) << c.result;
        EXPECT_EQ(RatePrompt::ReminderDue(settings()->ratingPromptDate, ambrel::DateTimeNow(), 2), !c.restarts)
            << c.result;
        EXPECT_EQ(prompt->get_gameObject()->get_activeSelf(), c.result == 7) << "other answers are ignored";
    }
}

TEST_F(RatePromptTest, ThePopUpsAnswerReachesThePrompt)
{
    settings()->ratingPromptState = RatePrompt::kPostponed;
    // Five hours is more than the default two, so the pop-up is asked for and leaves a pending
    // request, which the rest of the test needs.
    settings()->ratingPromptDate = HoursAgo(5.0);
    RatePrompt* prompt = NewPrompt();
    prompt->get_gameObject()->SetActive(true);
    ASSERT_NE(IOSFeatures::NativeReceiver::s_PendingRatePopup, nullptr);
    // Answers through the pending native request instead of calling OnResult, so the path from the
    // pop-up back to the prompt is covered as well.
    IOSFeatures::NativeReceiver::s_PendingRatePopup->Complete(int32_t(IOSFeatures::RatePopupResult::Declined));
    EXPECT_EQ(settings()->ratingPromptState, RatePrompt::kDone);
    EXPECT_FALSE(prompt->get_gameObject()->get_activeSelf());
}

TEST_F(MenuSceneTest, AButtonGroupStoresTheIndexOfTheButtonClicked)
{
    VE::GameObject* group = world.NewGameObject("Group");
    // The group is inactive while its buttons are added, so that they are all there when it wakes
    // and hooks up their clicks.
    group->SetActive(false);
    world.Add<Game::IndexedButtonGroup>(group);
    VE::UI::Button* buttons[3];
    for (int i = 0; i < 3; ++i)
        buttons[i] = world.Add<VE::UI::Button>(world.NewGameObject(("B" + std::to_string(i)).c_str(), group));
    group->SetActive(true);
    world.Frame();
    // The index follows the order in which the buttons were added. The slot is static, and the
    // second click has to replace the first one's value.
    buttons[2]->get_onClick()->Invoke();
    EXPECT_EQ(Game::SelectionSlot::index, 2);
    buttons[1]->get_onClick()->Invoke();
    EXPECT_EQ(Game::SelectionSlot::index, 1);
}

TEST(WebLink, OnlyWebAddressesFromSceneDataAreOpened)
{
    MenuWorld world;
    struct Case
    {
        const char* address;
        bool opened;
    };
    // The scheme is matched whatever its case, and only http and https pass. An address also needs
    // something after the scheme and may hold no space or line break; an empty one, or one without
    // a scheme, is refused.
    for (const Case c :
         {Case{"https://store.example/app?id=1", true}, Case{"http://example.org", true},
          Case{"HTTPS://EXAMPLE.ORG/", true}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
          Case{"https://a b", false}, Case{"http://", false}, Case{"mailto:someone@example.org", false},
          Case{"https://x\n; rm -rf /", false}, Case{"", false}, Case{"store.example/app", false}})
    {
        // The application's list of opened addresses is shared and grows from case to case, so
        // each case compares with the size before its own click.
        const size_t before = uikit::UIApplication::SharedApplication().GetOpenedURLs().size();
        LogRecorder log;
        auto* link = world.AddScript<Game::LinkButton>("Link", nullptr,
                                                       [&](Game::LinkButton* b) { b->linkAddress = Str(c.address); });
        link->OnClick();
        const auto& opened = uikit::UIApplication::SharedApplication().GetOpenedURLs();
        EXPECT_EQ(opened.size(), before + (c.opened ? 1 : 0)) << c.address;
        // The list may still be empty when an address was refused, so its last entry is read only
        // after one was opened.
        if (c.opened)
        {
            EXPECT_EQ(opened.back(), c.address);
        }
        EXPECT_EQ(log.Count(Game::WebLink::kRefusedText), c.opened ? 0u : 1u) << c.address;
    }
    EXPECT_FALSE(Game::WebLink::IsWebAddress(nullptr));
}

TEST(RateOrQuitDialog, NeverIsRememberedAndKeepsTheDialogClosed)
{
    MenuWorld world;
    // Each call makes a new dialog in the same world, filled while inactive so that it wakes with
    // its buttons and address set. It stands for one more time the dialog would come up.
    auto make = [&]
    {
        VE::GameObject* go = world.NewGameObject("Dialog");
        go->SetActive(false);
        auto* dialog = world.Add<Game::RateOrQuitDialog>(go);
        dialog->rateButton = world.Add<VE::UI::Button>(world.NewGameObject("Rate", go));
        dialog->quitButton = world.Add<VE::UI::Button>(world.NewGameObject("Quit", go));
        dialog->neverButton = world.Add<VE::UI::Button>(world.NewGameObject("Never", go));
        dialog->storeAddress = Str("https://store.example/app");
        go->SetActive(true);
        world.Frame();
        return dialog;
    };
    Game::RateOrQuitDialog* first = make();
    EXPECT_TRUE(first->get_gameObject()->get_activeSelf());
    // Rate has to open exactly one address and leaves the dialog usable: Never is clicked on the
    // same dialog afterwards.
    const size_t before = uikit::UIApplication::SharedApplication().GetOpenedURLs().size();
    first->rateButton->get_onClick()->Invoke();
    EXPECT_EQ(uikit::UIApplication::SharedApplication().GetOpenedURLs().size(), before + 1);
    first->neverButton->get_onClick()->Invoke();
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt(Game::RateOrQuitDialog::kNeverKey, 0), 1);
    // The new dialog shares nothing with the first but the stored flag. It is activated like the
    // first one, so finding it inactive means that it read the flag and closed itself.
    Game::RateOrQuitDialog* second = make();
    EXPECT_FALSE(second->get_gameObject()->get_activeSelf());
}
} // namespace
