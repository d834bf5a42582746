// The end of a level as the player sees it: the level rules end the level,
// the level-end screen reports it and hands the result to the scene's
// GameSceneUI, which shows the panel, plays the level-end sound and records
// the progress (raised, never lowered; the next level or group opened; the
// last level played moved on, never into a locked group nor beyond the
// group's level prefabs). Also the stars of a win, the next-level rule, the
// level timer and the hud's swipe, drop and click handlers.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/screens/LevelTimer.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace levelendtest
{
// Counts the hint events over the whole process, so the test that reads it sets it to zero first.
int gHintEvents = 0;
struct HintProbe : VeltoEngine::MonoBehaviour
{
    void OnHint(ambrel::Object*) { ++gHintEvents; }
};

// An image effect of the camera family that needs nothing to run.
struct ProbeEffect : ImageEffects::CameraImageEffect
{
    bool PrepareResources() { return true; }
};
} // namespace levelendtest

// These names must agree with the ones given to DefineClass below, where the same two classes are
// registered.
AMBREL_MANAGED_NAME(levelendtest::HintProbe, "Tests", "HintProbe")
AMBREL_MANAGED_NAME(levelendtest::ProbeEffect, "Tests", "ProbeEffect")

AMBREL_REGISTER(LevelEndFlowTestClasses)
{
    // The method is registered by name because the messenger's callback is built from the string
    // "OnHint", not from a C++ pointer.
    ambrel::DefineClass<levelendtest::HintProbe>(leveltest::kTestAssembly, "Tests", "HintProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&levelendtest::HintProbe::OnHint>("OnHint");
    // The parent is the base class of the camera's effects, which is how the level's ending can
    // find this effect without knowing its type.
    ambrel::DefineClass<levelendtest::ProbeEffect>(leveltest::kTestAssembly, "Tests", "ProbeEffect")
        .Parent("ImageEffects", "CameraImageEffect")
        .Method<&levelendtest::ProbeEffect::PrepareResources>("PrepareResources",
                                                               ambrel::kMethodPublic | ambrel::kMethodVirtual);
}

namespace
{
namespace VE = VeltoEngine;
using Game::GameSceneUI;
using Game::GameSettings;
using leveltest::Str;

// Builds the scenes for the whole flow. Tests with a table of cases call NewWorld for each row, so
// no progress or selection carries over from the row before.
class LevelEndFlowTest : public ::testing::Test
{
protected:
    void SetUp() override { NewWorld(); }
    void TearDown() override
    {
        w.reset();
        Game::SceneLoader::Instance = nullptr;
    }
    // Only settings is valid after this call. ui, wonPanel and lostPanel still point into the old
    // world until NewLevelScene sets them again.
    void NewWorld()
    {
        // Assigning the new world straight away would build it while the old one still lived,
        // because make_unique runs before the old object is released. Resetting first keeps the
        // two apart.
        w.reset();
        // The static instance would otherwise point at a loader from the world that has just gone.
        Game::SceneLoader::Instance = nullptr;
        w = std::make_unique<leveltest::LevelWorld>();
        settings = world().Add<GameSettings>(world().NewGameObject("Settings"));
        settings->language = 42; // no language manager in these scenes
    }
    leveltest::LevelWorld& world() { return *w; }

    // Chooses the level being played. The last level reached is kept separately in lastGroupNumber
    // and lastLevelNumber, and this does not touch it.
    void Select(int32_t group, int32_t level)
    {
        settings->selectedGroup = settings->GetGroup(group);
        settings->selectedLevel = settings->GetLevel(group, level);
    }
    // A state of 2 is an open level and a won one is 2 plus its stars, so 3, 4 and 5 stand for
    // one, two and three stars.
    int32_t State(int32_t group, int32_t level) { return settings->GetLevel(group, level)->state; }

    // The level scene: its overlay with one object shown on a win and one
    // on a loss, the end screen, and a level of `throws` throws whose
    // controller has started.
    Game::LevelController* NewLevelScene(int32_t throws)
    {
        VE::GameObject* overlay = world().NewGameObject("Overlay");
        world().Add<VE::Canvas>(overlay);
        ui = world().Add<GameSceneUI>(overlay);
        wonPanel = world().NewGameObject("WonPanel");
        lostPanel = world().NewGameObject("LostPanel");
        ambrel::ListAdd(ui->shownOnWin, wonPanel);
        ambrel::ListAdd(ui->shownOnFail, lostPanel);
        world().Add<Game::LevelEndScreen>(world().NewGameObject("EndScreen"));
        auto* level = world().Add<Game::LevelController>(world().NewGameObject("Level"));
        level->bodyPrefab = world().NewBodyPrefab("Body")->GetComponent<Game::ThrownBody>();
        level->character = world().NewCharacter("Launcher");
        // Set before the frame below, because the controller takes levelThrows from it when it
        // starts. With 3 throws, levelThrows stays 3 while throwsLeft drops to 2.
        level->throwsLeft = throws;
        world().Frame(); // starts: the first throw is spent on the first body
        return level;
    }
    // The panel is shown and hidden through the Canvas component; the overlay's object itself
    // stays active.
    bool CanvasShown() { return ui->GetComponent<VE::Canvas>()->get_enabled(); }

    std::unique_ptr<leveltest::LevelWorld> w;
    GameSettings* settings = nullptr;
    GameSceneUI* ui = nullptr;
    VE::GameObject* wonPanel = nullptr;
    VE::GameObject* lostPanel = nullptr;
};

// The rows up to two throws fit one rule: 1 plus twice the throws left over the throws less one,
// rounded up. For 3 left of 5 that is 1 + 6/4, rounded up to 3; for 1 left of 5 it is 1 + 2/4,
// rounded up to 2. The first body always costs a throw, so at best throws - 1 are left.
TEST_F(LevelEndFlowTest, StarsComeFromTheThrowsLeftAgainstTheLevelsThrows)
{
    struct Case
    {
        int32_t left, throws, stars;
    } cases[] = {
        {2, 3, 3}, {1, 3, 2}, {0, 3, 1},                     // a level of three throws
        {4, 5, 3}, {3, 5, 3}, {2, 5, 2}, {1, 5, 2}, {0, 5, 1}, // five
        {1, 2, 3}, {0, 2, 1},                                 // two
        {0, 1, 3}, {0, 0, 3},                                 // one body only: a win is perfect
        {-1, 3, 1}, {7, 3, 3},                                // out of range: clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameSceneUI::StarsFor(c.left, c.throws), c.stars) << c.left << " of " << c.throws;
}

TEST_F(LevelEndFlowTest, AWinRaisesTheLevelOpensTheNextShowsThePanelAndSaves)
{
    Select(1, 4);
    // The level played is also the last one reached, so winning it should move the last level on
    // from 4 to 5.
    settings->lastGroupNumber = 1;
    settings->lastLevelNumber = 4;
    Game::LevelController* level = NewLevelScene(3);
    EXPECT_EQ(level->levelThrows, 3);
    EXPECT_FALSE(CanvasShown()) << "hidden until the level ends";
    leveltest::LogRecorder log;
    // One throw left of three gives two stars, and so state 4 below.
    level->throwsLeft = 1; // won with the second body
    level->Win();
    // Win only starts the ending. The end screen and the overlay do their part in the frames after
    // it, so the checks wait for two.
    world().Frame();
    world().Frame();
    EXPECT_EQ(State(1, 4), 4) << "two stars";
    EXPECT_EQ(State(1, 5), 2) << "the next level is open";
    EXPECT_TRUE(CanvasShown());
    EXPECT_TRUE(wonPanel->get_activeSelf());
    EXPECT_FALSE(lostPanel->get_activeSelf());
    EXPECT_EQ(settings->lastLevelNumber, 5);
    // No sound clips are loaded in these scenes, so the player logs the missing clip's name. That
    // message is how the test knows which sound was asked for.
    EXPECT_TRUE(log.Contains(std::string(Game::SoundPlayer::kMissingClipText) + "MenuScreen"))
        << "sound 21, the level won";
    // Read from the preferences rather than from settings, to show that the progress was stored
    // and not just changed in memory.
    EXPECT_NE(PlayerPrefs::GetString(GameSettings::kProgressKey, ""), "") << "the progress is saved";
    EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kLastLevelKey, 0), 5);
}

// Behind the result panel the level shows through the camera's image effect,
// off while the level is played: both endings switch it on, and a scene
// without one ends as well.
TEST_F(LevelEndFlowTest, BothEndingsSwitchOnTheScenesCameraImageEffectIfThereIsOne)
{
    // All four pairs of ending and effect run, each in a new world, since an ended level cannot be
    // ended again the other way.
    for (const bool won : {true, false})
        for (const bool withEffect : {true, false})
        {
            SCOPED_TRACE(std::string(won ? "won" : "lost") + (withEffect ? ", effect" : ", no effect"));
            NewWorld();
            Select(1, 2);
            VE::GameObject* camera = world().NewGameObject("Main Camera");
            world().Add<VE::Camera>(camera);
            levelendtest::ProbeEffect* effect = nullptr;
            if (withEffect)
            {
                // Found by its base: any effect of the family will do.
                effect = world().Add<levelendtest::ProbeEffect>(camera);
                // Off before the level starts, as it is during play, so that finding it on later
                // can only come from the ending.
                effect->set_enabled(false);
            }
            Game::LevelController* level = NewLevelScene(3);
            won ? level->Win() : level->Lose();
            if (effect != nullptr)
            {
                // Ending the level does not switch the effect on by itself; that comes with the
                // panel in the following frames.
                EXPECT_FALSE(effect->get_enabled()) << "not before the panel shows";
            }
            world().Frame();
            world().Frame();
            EXPECT_TRUE(CanvasShown()) << "the ending ran to its end";
            if (effect != nullptr)
            {
                EXPECT_TRUE(effect->get_enabled());
            }
        }
}

TEST_F(LevelEndFlowTest, ReplayingWithFewerStarsKeepsTheRecord)
{
    Select(2, 7);
    settings->SetGroupUnlocked(2, true);
    settings->RaiseLevelState(2, 7, 5); // three stars before
    Game::LevelController* level = NewLevelScene(3);
    // No throw left of three is one star, state 3, which is below the stored 5 and must not
    // replace it.
    level->throwsLeft = 0; // one star this time
    level->Win();
    world().Frame();
    world().Frame();
    EXPECT_EQ(State(2, 7), 5);
    // And the other way a better result raises it.
    settings->RaiseLevelState(2, 8, 3);
    Select(2, 8);
    // Called directly, without a level scene: recording needs only the settings and the stars. Two
    // stars raise level 8 from state 3 to 4.
    GameSceneUI::RecordWin(settings, 2);
    EXPECT_EQ(State(2, 8), 4);
}

TEST_F(LevelEndFlowTest, ALossShowsTheFailPanelAndChangesNoProgress)
{
    Select(1, 3);
    // The whole progress is compared as text, so a change to any group or level would show, not
    // only one to the level played.
    const std::string before = ambrel::StringToUTF8(Game::Json::Serialize(GameSettings::ProgressToJson(settings->groups)));
    Game::LevelController* level = NewLevelScene(3);
    leveltest::LogRecorder log;
    level->Lose();
    world().Frame();
    world().Frame();
    EXPECT_TRUE(CanvasShown());
    EXPECT_FALSE(wonPanel->get_activeSelf());
    EXPECT_TRUE(lostPanel->get_activeSelf());
    EXPECT_EQ(ambrel::StringToUTF8(Game::Json::Serialize(GameSettings::ProgressToJson(settings->groups))), before);
    // New settings start at level 1. Level 3 was played and lost, and that must not move the last
    // level.
    EXPECT_EQ(settings->lastLevelNumber, 1);
    EXPECT_EQ(PlayerPrefs::GetString(GameSettings::kProgressKey, ""), "") << "nothing saved";
    EXPECT_TRUE(log.Contains(std::string(Game::SoundPlayer::kMissingClipText) + "LevelEndScreen"))
        << "sound 22, the level lost";
}

TEST_F(LevelEndFlowTest, WinningLevelTwentyMovesTheLastLevelIntoTheNextGroupOnlyOnceItIsOpen)
{
    // The first three rows win the level that is also the last one reached. The two replay rows
    // win level 3 while the last level is already 20, so moving on would mean entering group 2.
    struct Case
    {
        const char* name;
        int32_t group, level, lastGroup, lastLevel;
        bool nextGroupUnlockedBefore;
        bool starsForTheNext; // every earlier group's level and half the group's at three stars
        int32_t wantLastGroup, wantLastLevel;
        bool wantNextGroupUnlocked;
    } cases[] = {
        {"level 20 of group 2 with the stars", 2, 20, 2, 20, false, true, 3, 1, true},
        {"level 20 of group 2 without them", 2, 20, 2, 20, false, false, 2, 20, false},
        {"level 20 of the last group", 5, 20, 5, 20, true, false, 5, 20, true},
        // A replay moves the last level on; it never points into a locked group.
        {"replay while the last level is 20", 1, 3, 1, 20, false, false, 1, 20, false},
        {"replay into an open group", 1, 3, 1, 20, true, false, 2, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewWorld();
        // Every group up to the one played is opened first, as it would be for a player who got
        // there.
        for (int32_t g = 2; g <= c.group; ++g)
            settings->SetGroupUnlocked(g, true);
        // There are five groups, so the last has no next one to unlock here or to look at below.
        if (c.group < 5 && c.nextGroupUnlockedBefore)
            settings->SetGroupUnlocked(c.group + 1, true);
        // For group 2 this is 20 levels of group 1 and 10 of group 2 at three stars, 90 stars
        // before the win.
        if (c.starsForTheNext)
            for (int32_t g = 1; g <= c.group; ++g)
                for (int32_t l = 1; l <= (g < c.group ? 20 : 10); ++l)
                    settings->RaiseLevelState(g, l, 5);
        Select(c.group, c.level);
        // Set apart from the selection, because in the replay rows the level played is not the
        // last one reached.
        settings->lastGroupNumber = c.lastGroup;
        settings->lastLevelNumber = c.lastLevel;
        GameSceneUI::RecordWin(settings, 3);
        EXPECT_EQ(State(c.group, c.level), 5);
        EXPECT_EQ(settings->lastGroupNumber, c.wantLastGroup);
        EXPECT_EQ(settings->lastLevelNumber, c.wantLastLevel);
        if (c.group < 5)
        {
            EXPECT_EQ(settings->GetGroup(c.group + 1)->unlocked, c.wantNextGroupUnlocked);
        }
    }
}

// A group opens when the stars reach what its tile and the locked pop-up
// ask for, on whichever level's win brings them, and not a star before.
TEST_F(LevelEndFlowTest, AGroupOpensWhenTheStarsReachItsThreshold)
{
    // Group 2 opens at 45 stars: 42 + 3, 43 + 2 and 44 + 1 all reach it, while 42 + 2 = 44 is one
    // short and 40 + 3 = 43 is two short.
    const struct
    {
        int32_t starsBefore; // group 1's levels 1-14 at three stars, and a level 16 of this many stars
        int32_t starsWon;    // level 15's win
        bool opens;
    } cases[] = {{42, 3, true}, {42, 2, false}, {43, 2, true}, {44, 1, true}, {40, 3, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.starsBefore) + " + " + std::to_string(c.starsWon));
        NewWorld();
        // Fourteen levels at three stars make 42, the base from which the lines below add or take
        // away.
        for (int32_t l = 1; l <= 14; ++l)
            settings->RaiseLevelState(1, l, 5);
        // Stars above 42 go on level 16: 43 gives it state 3, one star, and 44 gives it state 4,
        // two stars. Level 15 stays without stars, so its win adds all of starsWon.
        if (c.starsBefore > 42)
            settings->RaiseLevelState(1, 16, 2 + (c.starsBefore - 42));
        // For 40 stars level 14 drops to state 3, one star, which makes 39 + 1. The state is
        // written directly because RaiseLevelState never lowers one.
        if (c.starsBefore < 42)
            settings->GetLevel(1, 14)->state = 5 - (42 - c.starsBefore); // fewer on level 14
        // Checks the set-up itself, so that a wrong star count is not mistaken for a wrong
        // threshold.
        ASSERT_EQ(settings->CountStars(0), c.starsBefore);
        Select(1, 15);
        GameSceneUI::RecordWin(settings, c.starsWon);
        EXPECT_EQ(settings->GetGroup(2)->unlocked, c.opens);
        // A level's state and its group's lock are separate: level 1 is open by its state even in
        // the rows where group 2 stays locked.
        EXPECT_EQ(State(2, 1), Game::LevelProgress::kOpen) << "its first level stays open to play";
        EXPECT_FALSE(settings->GetGroup(3)->unlocked);
    }
}

TEST_F(LevelEndFlowTest, TheLastLevelNeverPassesTheGroupsLevelPrefabs)
{
    // RecordWin is not handed the spawner; having it in the scene is enough for the limit to
    // apply.
    auto* spawner = world().Add<Game::LevelSpawner>(world().NewGameObject("Spawner"));
    for (int32_t g = 0; g < 5; ++g)
    {
        ambrel::List* names = ambrel::NewList(ambrel::ClassOf<ambrel::String>());
        // Group 1 gets 12 names and the others 20, so the limit tested is that of the group played
        // and not a common number of levels.
        for (int32_t i = 1; i <= (g == 0 ? 12 : 20); ++i)
            ambrel::ListAdd(names, Str(("Level " + std::to_string(g + 1) + "_" + std::to_string(i)).c_str()));
        ambrel::ListAdd(spawner->groups, names);
    }
    Select(1, 12);
    settings->lastGroupNumber = 1;
    settings->lastLevelNumber = 12;
    GameSceneUI::RecordWin(settings, 1);
    EXPECT_EQ(settings->lastLevelNumber, 12) << "group 1 has 12 level prefabs";
    EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kLastLevelKey, 0), 12);
}

TEST_F(LevelEndFlowTest, NextLevelAdvancesEntersAnOpenGroupOrEndsInTheMenu)
{
    Select(1, 7);
    // True means that the selection now names the level to play. False leaves the selection alone
    // and sets the menu's entry mode instead.
    EXPECT_TRUE(GameSceneUI::AdvanceToNextLevel(settings));
    EXPECT_EQ(settings->selectedGroup->number, 1);
    EXPECT_EQ(settings->selectedLevel->number, 8);

    // The last level of a group leads on only into an open group: short of
    // its stars, back to this group's levels.
    Select(3, 20);
    settings->SetGroupUnlocked(3, true);
    // Cleared first, so that the mode read afterwards must have been set by the call.
    settings->menuEntryMode = 0;
    EXPECT_FALSE(GameSceneUI::AdvanceToNextLevel(settings));
    EXPECT_FALSE(settings->GetGroup(4)->unlocked) << "next opens no group";
    EXPECT_EQ(settings->menuEntryMode, GameSceneUI::kEntryLevelSelect);
    EXPECT_EQ(settings->selectedGroup->number, 3);
    settings->SetGroupUnlocked(4, true);
    // The refused call left the selection on group 3, level 20, so the same call now goes on from
    // there into group 4.
    EXPECT_TRUE(GameSceneUI::AdvanceToNextLevel(settings));
    EXPECT_EQ(settings->selectedGroup->number, 4);
    EXPECT_EQ(settings->selectedLevel->number, 1);

    Select(5, 20);
    settings->menuEntryMode = 0;
    EXPECT_FALSE(GameSceneUI::AdvanceToNextLevel(settings)) << "after the last level: the menu";
    EXPECT_EQ(settings->menuEntryMode, GameSceneUI::kEntryAllDone);
    // With no level to go to, the selection stays on the last one.
    EXPECT_EQ(settings->selectedLevel->number, 20);
}

TEST_F(LevelEndFlowTest, TheLevelTimerCountsTheSecondsOfTheScene)
{
    // Elapsed is static and survives a change of scene, so the timer has to reset it when it
    // starts.
    Game::LevelTimer::Elapsed = 99.0f; // left by the scene before
    world().Add<Game::LevelTimer>(world().NewGameObject("Timer"));
    world().Frame(); // starts
    // The starting frame may already have counted a little, so the thirty frames are measured from
    // this value and not from zero.
    const float atStart = Game::LevelTimer::Elapsed;
    EXPECT_LT(atStart, 0.1f) << "reset at the scene's start";
    world().Frames(30);
    EXPECT_NEAR(Game::LevelTimer::Elapsed - atStart, 0.5f, 0.02f) << "thirty frames of a sixtieth";
}

TEST_F(LevelEndFlowTest, ASwipeDownOfMoreThanTenPixelsOpensTheMenu)
{
    auto* hud = world().Add<Game::GameHud>(world().NewGameObject("Hud"));
    hud->menuAnimator = world().Add<VE::Animator>(world().NewGameObject("Menu"));
    hud->menuBlocker = world().NewGameObject("Blocker");
    // The blocker starts hidden, and its showing is the sign that the menu was opened.
    hud->menuBlocker->SetActive(false);
    auto* swipe = world().Add<Game::SwipeOpener>(world().NewGameObject("Swipe"));
    swipe->hud = hud;
    // The null is cast to a typed pointer because a bare nullptr passed through New would not
    // carry the event system's type. The handlers tested here need no event system.
    auto* drag = VE::New<VE::UI::PointerEventRecord>(static_cast<VE::UI::EventSystem*>(nullptr));
    // Too short, upwards, and exactly ten pixels down: the limit itself does not open the menu.
    for (float dy : {-8.0f, 12.0f, -10.0f})
    {
        drag->set_moveDelta(VE::Vector2{0.0f, dy});
        swipe->OnDrag(drag);
        EXPECT_FALSE(hud->menuBlocker->get_activeSelf()) << dy;
    }
    // Some sideways movement does not matter as long as the downward part is more than ten.
    drag->set_moveDelta(VE::Vector2{3.0f, -12.0f});
    swipe->OnDrag(drag);
    EXPECT_TRUE(hud->menuBlocker->get_activeSelf());
}

TEST_F(LevelEndFlowTest, APaletteItemDropsAnObjectInFrontOfTheLevelAndGoesBack)
{
    auto* hud = world().Add<Game::GameHud>(world().NewGameObject("Hud"));
    InitializeScreenManager();
    // A fixed screen size is needed because the drop point is worked out from screen pixels
    // through the camera.
    SetRenderingSizeFromSurface(400, 300);
    hud->spawnCamera = world().NewCamera(world().NewGameObject("Camera"));
    VE::GameObject* holder = world().NewGameObject("Prefabs");
    // The inactive holder keeps the crate itself out of the scene, as a prefab would be, so only
    // its clone is found later.
    holder->SetActive(false);
    hud->spawnPrefab = world().NewGameObject("Crate", holder);
    VE::GameObject* item = world().NewGameObject("Item");
    // The position has to be set before the frame below, in which the item starts and takes its
    // home from where it stands.
    world().SetPosition(item, 100.0f, 50.0f);
    auto* palette = world().Add<Game::DragToSpawn>(item);
    palette->hud = hud;
    world().Frame();
    auto* drag = VE::New<VE::UI::PointerEventRecord>(static_cast<VE::UI::EventSystem*>(nullptr));
    drag->set_moveDelta(VE::Vector2{20.0f, 10.0f});
    // Each drag event adds its own move, so two of (20, 10) bring the item from (100, 50) to (140,
    // 70).
    palette->OnDrag(drag);
    palette->OnDrag(drag);
    EXPECT_FLOAT_EQ(item->get_transform()->get_position().x, 140.0f);
    // Worked out before the drag ends, with the item's last screen position, because ending the
    // drag sends the item home.
    const VE::Vector3 expected = hud->spawnCamera->ScreenToWorldPoint(VE::Vector3{140.0f, 70.0f, 0.0f});
    palette->OnEndDrag(drag);
    VE::GameObject* dropped = VE::GameObject::Find(Str("Crate(Clone)"));
    ASSERT_NE(dropped, nullptr);
    // The hud made this clone, not the world's helpers, so it is handed to the world here.
    world().Own(dropped);
    const VE::Vector3 at = dropped->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, expected.x);
    EXPECT_FLOAT_EQ(at.y, expected.y);
    EXPECT_FLOAT_EQ(at.z, Game::GameHud::kSpawnDepth);
    EXPECT_FLOAT_EQ(item->get_transform()->get_position().x, 100.0f) << "the item is back home";
    EXPECT_FLOAT_EQ(item->get_transform()->get_position().y, 50.0f);
}

TEST_F(LevelEndFlowTest, AHintIsSpentOnTheRecordersReplayAndWithoutHintsTheNoHintsPanelShows)
{
    // The counter is shared by the process, and the exact totals below need it to start at zero.
    levelendtest::gHintEvents = 0;
    auto* probe = world().Add<levelendtest::HintProbe>(world().NewGameObject("Probe"));
    Game::GameMessenger::AddListener(Game::GameMessenger::HintUsedEvent, probe->get_gameObject(),
                                     Game::GameMessenger::Callback(probe, "OnHint"));
    auto* hud = world().Add<Game::GameHud>(world().NewGameObject("Hud"));
    hud->noHintsPanel = world().NewGameObject("NoHints");
    hud->noHintsPanel->SetActive(false);

    settings->hints = 0;
    hud->UseHint();
    EXPECT_TRUE(hud->noHintsPanel->get_activeSelf());
    EXPECT_EQ(levelendtest::gHintEvents, 0) << "no hint, no event";

    settings->hints = 2;
    hud->UseHint(); // no recorder in the scene: nothing spent
    EXPECT_EQ(settings->hints, 2);
    // The event is raised although nothing was spent: listeners hear that a hint was asked for,
    // not that one was used up.
    EXPECT_EQ(levelendtest::gHintEvents, 1);

    auto* recorder = world().Add<Game::HintRecorder>(world().NewGameObject("Hints"));
    recorder->bodyPrefab = world().NewBodyPrefab("Body")->GetComponent<Game::ThrownBody>();
    auto* record = VE::New<Game::HintRecord>();
    // Filed under the last level reached, since that is the level whose hint UseHint replays.
    record->group = settings->lastGroupNumber;
    record->level = settings->lastLevelNumber;
    record->position = VE::Vector3{1.0f, 2.0f, 0.0f};
    record->pull = VE::Vector3{-1.5f, 0.5f, 0.0f};
    ambrel::ListAdd(recorder->hintList, record);
    hud->UseHint();
    // One hint goes once a replay really starts, and the new count is saved at once.
    EXPECT_EQ(settings->hints, 1);
    EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kHintsKey, 0), 1) << "saved";
    EXPECT_EQ(levelendtest::gHintEvents, 2);
    ambrel::ArrayOf<Game::ThrownBody*>* bodies = VE::EngineObject::FindObjectsOfType<Game::ThrownBody>();
    // An ASSERT, because the next lines read the array and a null would crash the test.
    ASSERT_NE(bodies, nullptr);
    ASSERT_EQ(bodies->length, 1u);
    Game::ThrownBody* clone = (*bodies)[0];
    world().Own(clone->get_gameObject());
    EXPECT_FLOAT_EQ(clone->get_transform()->get_position().x, 1.0f);
    // Half a second in, the pull must lie strictly between nothing and its full -1.5, which shows
    // that it grows and does not jump.
    world().Frames(30);
    EXPECT_TRUE(clone->aiming);
    EXPECT_GT(clone->pull.x, -1.5f) << "drawn out over the replay time";
    EXPECT_LT(clone->pull.x, 0.0f);
    // After 90 frames, a second and a half in all, the pull has its full recorded value and the
    // body is still held.
    world().Frames(60);
    EXPECT_FLOAT_EQ(clone->pull.x, -1.5f);
    // Forty frames are two thirds of a second, enough to pass the half-second pause before the
    // throw.
    world().Frames(40);
    EXPECT_FALSE(clone->aiming);
    EXPECT_TRUE(clone->thrown) << "thrown half a second after the pull is drawn";

    leveltest::LogRecorder log;
    // Level 9 has no record. A hint is still left at this point, so the call reaches the recorder,
    // which reports the missing one.
    settings->lastLevelNumber = 9;
    hud->UseHint();
    EXPECT_TRUE(log.Contains("No hint recorded for group 1, level 9"));
}

TEST_F(LevelEndFlowTest, BackAndReplayLeaveThroughTheCurtainForTheirScenes)
{
    // Going back must tell the menu to open on the level selection; replaying must leave the entry
    // mode at 0.
    struct Case
    {
        bool back;
        const char* scene;
        int32_t entryMode;
    } cases[] = {{true, Game::SceneNames::kMenu, GameSceneUI::kEntryLevelSelect}, {false, Game::SceneNames::kGame, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        NewWorld();
        settings->menuEntryMode = 0;
        VE::GameObject* loaderObject = world().NewGameObject("Loader");
        // The loader stays inactive until its curtain and its fade time are in place, so that it
        // does not wake up without them.
        loaderObject->SetActive(false);
        world().Add<VE::CanvasGroup>(world().NewGameObject("Curtain", loaderObject));
        auto* loader = world().Add<Game::SceneLoader>(loaderObject);
        loader->fadeTime = 100.0f; // the scene itself never loads here
        loaderObject->SetActive(true);
        ui = world().Add<GameSceneUI>(world().NewGameObject("Overlay"));
        world().Frame();
        if (c.back)
            ui->BackToLevelSelect();
        else
            ui->Replay();
        // Twelve frames, a fifth of a second, are still within the leaving animation. After 42
        // frames in all the load has been asked for.
        world().Frames(12);
        EXPECT_EQ(loader->pendingLoad, nullptr) << "the panel's leaving animation comes first";
        world().Frames(30);
        ASSERT_NE(loader->pendingLoad, nullptr);
        // The load is still pending behind the slow curtain, so its target scene can be read
        // without any scene being loaded.
        EXPECT_EQ(ambrel::StringToUTF8(loader->pendingLoad->sceneName), c.scene);
        EXPECT_EQ(settings->menuEntryMode, c.entryMode);
    }
}

TEST_F(LevelEndFlowTest, AClickPlaysTheClickSound)
{
    auto* click = world().Add<Game::ClickSound>(world().NewGameObject("Button"));
    leveltest::LogRecorder log;
    // The sound does not depend on the event, so null will do for it. As with the other sounds,
    // the log of the missing clip shows what was asked for.
    click->OnPointerClick(nullptr);
    EXPECT_TRUE(log.Contains(std::string(Game::SoundPlayer::kMissingClipText) + "LevelSelectScreen"))
        << "sound 20, the click";
}
} // namespace
