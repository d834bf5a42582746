// The game's screens together over frames of the player loop on the scenes
// the data builder writes, buttons pressed by scripted touches: the splash
// loads the menu, whose curtain lifts; Play and Continue leave through the
// falling curtain for the level scene with the level they chose; a locked
// group's lock shows the stars it still needs; a target hit through the
// physics wins the level, shows the end screen with its stars and opens the
// next level; a language change reaches every localized label; the music of
// the menu cross-fades into the level's by the manager's per-frame steps,
// also when the level comes quickly.
// clang-format off
// First: it declares the localized-text class before the menu declares its
// function of that name.
#include "tests/managed/game/flow/FlowPlayer.h"
// clang-format on
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/SettingsScreen.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace flowtest;
using Game::SceneNames;
using Strings = std::vector<std::string>;

std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

class ScreenFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerPrefs::DeleteAll();
        ASSERT_NO_FATAL_FAILURE(game->StartGame());
    }
    void TearDown() override
    {
        EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
        game.reset();
        PlayerPrefs::DeleteAll();
    }

    Game::GameSettings* settings() { return game->services.settings; }
    VE::CanvasGroup* curtain() { return game->services.curtain; }

    // The game from its first scene to the menu, its curtain lifted.
    void StartToMenu()
    {
        ASSERT_TRUE(game->RunUntilScene(SceneNames::kMenu, 200)) << game->Current() << m_Console.ConsoleText();
        game->Frames(10);
    }
    // Frames until the level scene; while the menu still shows, the curtain
    // must fall and block its input.
    void PlayToLevel()
    {
        bool blockedBeforeLoad = false;
        float highestAlpha = 0.0f;
        for (int i = 0; i < 100 && game->Current() == SceneNames::kMenu; ++i)
        {
            game->Frame();
            if (game->Current() == SceneNames::kMenu)
            {
                blockedBeforeLoad = blockedBeforeLoad || curtain()->get_blocksRaycasts();
                highestAlpha = std::max(highestAlpha, curtain()->get_alpha());
            }
        }
        ASSERT_EQ(game->Current(), SceneNames::kGame) << m_Console.ConsoleText();
        EXPECT_TRUE(blockedBeforeLoad) << "the curtain blocks the menu at once";
        EXPECT_GT(highestAlpha, 0.5f) << "and fades in over it before the load";
    }
    // The clips the one-shot sources now play.
    std::vector<VE::AudioClip*> OneShotClips()
    {
        std::vector<VE::AudioClip*> clips;
        ambrel::ArrayOf<VE::AudioSource*>* sources = VE::EngineObject::FindObjectsOfType<VE::AudioSource>();
        for (uintptr_t i = 0; sources != nullptr && i < sources->length; ++i)
            if (Utf8((*sources)[i]->get_gameObject()->get_name()) == VE::AudioSource::kOneShotName)
                clips.push_back((*sources)[i]->get_clip());
        return clips;
    }
    // The sound table's clip of that sound.
    static VE::AudioClip* Sound(Game::SoundId id)
    {
        return Game::SoundPlayer::soundTable != nullptr ? Game::SoundPlayer::soundTable->GetClip(id) : nullptr;
    }
    void TapPlay() { game->Touch(std::string("0 tap 1 ") + kPlayPoint + "\n", 2); }
    int32_t State(int32_t group, int32_t level) { return settings()->GetLevel(group, level)->state; }

    loading_test::ConsoleCapture m_Console;
    std::unique_ptr<FlowPlayer> game = std::make_unique<FlowPlayer>(m_Console);
};

TEST_F(ScreenFlowTest, TheSplashLoadsTheMenuWhoseCurtainLifts)
{
    EXPECT_EQ(game->Current(), SceneNames::kSplash);
    EXPECT_FLOAT_EQ(curtain()->get_alpha(), 0.0f) << "the loader starts with a clear curtain";
    // The load waits for the splash's delays (0.1 s, then 0.2 s: 18 frames).
    int frames = 0;
    for (; frames < 200 && game->Current() == SceneNames::kSplash; ++frames)
    {
        EXPECT_FALSE(game->loadingPanel->get_activeSelf()) << "no loading panel before the load";
        game->Frame();
    }
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 25);
    EXPECT_EQ(game->Loads(), (Strings{SceneNames::kSplash, SceneNames::kMenu}));
    // The menu's lifter fades the curtain out and lets touches through.
    curtain()->set_alpha(1.0f);
    curtain()->set_blocksRaycasts(true);
    game->Frames(20);
    EXPECT_FLOAT_EQ(curtain()->get_alpha(), 0.0f);
    EXPECT_FALSE(curtain()->get_blocksRaycasts());
    EXPECT_EQ(game->Loads().size(), 2u) << "the menu is loaded once";
    EXPECT_TRUE(VE::EngineObject::op_Implicit(game->services.settings)) << "the services stay";
    EXPECT_TRUE(VE::EngineObject::op_Implicit(game->services.audio));
    EXPECT_EQ(Game::SceneLoader::Instance, game->services.loader);
}

TEST_F(ScreenFlowTest, PlayOnAFirstRunStartsLevelOneThroughTheCurtain)
{
    StartToMenu();
    EXPECT_EQ(Utf8(game->menu.playLabel->get_text()), kEnglishPlay);
    // A tap on Play, and a second one while the curtain falls.
    game->Touch(std::string("0 tap 1 ") + kPlayPoint + "\n2 tap 1 " + kPlayPoint + "\n", 4);
    EXPECT_EQ(game->Current(), SceneNames::kMenu) << "the curtain falls first";
    PlayToLevel();
    EXPECT_EQ(game->Loads(), (Strings{SceneNames::kSplash, SceneNames::kMenu, SceneNames::kGame}));
    ASSERT_NE(settings()->selectedGroup, nullptr);
    EXPECT_EQ(settings()->selectedGroup->number, 1);
    EXPECT_EQ(settings()->selectedLevel->number, 1);
    game->Frames(20);
    EXPECT_FLOAT_EQ(curtain()->get_alpha(), 0.0f) << "the level scene lifts it";
    EXPECT_EQ(game->Loads().size(), 3u) << "one load for both presses";
}

TEST_F(ScreenFlowTest, ContinuePlaysTheLastLevelOfTheSavedProgress)
{
    // A progress stored by an earlier session, read back before the menu.
    for (int32_t l = 1; l <= 6; ++l)
        settings()->RaiseLevelState(1, l, 4);
    settings()->RaiseLevelState(1, 7, 2);
    settings()->lastGroupNumber = 1;
    settings()->lastLevelNumber = 5;
    settings()->Save();
    settings()->CreateDefaultProgress();
    settings()->lastLevelNumber = 1;
    settings()->Load();
    ASSERT_TRUE(game->RunUntilScene(SceneNames::kMenu, 200));
    game->Frames(10);
    EXPECT_EQ(Utf8(game->menu.playLabel->get_text()), "Continue");
    TapPlay();
    PlayToLevel();
    EXPECT_EQ(settings()->selectedGroup->number, 1);
    EXPECT_EQ(settings()->selectedLevel->number, 5);
}

TEST_F(ScreenFlowTest, ALockedGroupsLockShowsTheStarsItStillNeeds)
{
    StartToMenu();
    // 30 stars: ten levels of group 1 with three each.
    for (int32_t l = 1; l <= 10; ++l)
        settings()->RaiseLevelState(1, l, 5);
    game->menu.groups->get_gameObject()->SetActive(true);
    game->Frame();
    struct Case
    {
        int32_t group;
        const char* needed; // (g - 1) x 45 - 30
    };
    for (const Case c : {Case{2, "15"}, Case{3, "60"}, Case{5, "150"}})
    {
        SCOPED_TRACE(c.group);
        game->Touch("0 tap 1 " + LockPoint(c.group) + "\n", 2);
        EXPECT_TRUE(game->menu.lockedPopup->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(game->menu.groups->get_gameObject()->get_activeSelf()) << "over the groups";
        EXPECT_EQ(Utf8(game->menu.starsNeeded->get_text()), c.needed);
        for (int32_t g = 1; g <= Game::GameSettings::kGroupCount; ++g)
            EXPECT_EQ((*game->menu.lockedPopup->groupMarksA)[g - 1]->get_gameObject()->get_activeSelf(), g == c.group)
                << "mark " << g;
        game->menu.lockedPopup->Close();
        game->Frame();
        EXPECT_TRUE(game->menu.groups->get_gameObject()->get_activeSelf()) << "back to the groups";
    }
    EXPECT_EQ(game->Current(), SceneNames::kMenu) << "no scene change";
}

TEST_F(ScreenFlowTest, ChangingTheLanguageChangesEveryLocalizedText)
{
    StartToMenu();
    // The title's Settings opens the panel over the title.
    game->menu.title->OpenSettings();
    game->Frames(2);
    std::vector<std::string> english;
    for (struct Game::LocalizedText* label : game->menu.localized)
        english.push_back(Utf8(label->text->get_text()));
    EXPECT_EQ(english, (Strings{"Settings", "Music", "Language"}));

    game->ArrangeLanguageRows();
    game->Touch("0 tap 1 " + LanguagePoint(1) + "\n", 2);
    std::vector<std::string> russian;
    for (struct Game::LocalizedText* label : game->menu.localized)
        russian.push_back(Utf8(label->text->get_text()));
    EXPECT_EQ(russian, (Strings{"Настройки", "Музыка", "Язык"}));
    // A screen opened afterwards comes up in the language chosen.
    game->menu.groups->get_gameObject()->SetActive(true);
    game->Frame();
    game->menu.groups->OpenGroup(1);
    game->Frame();
    EXPECT_EQ(Utf8(game->menu.levels->titleText->get_text()), "Луг");
    EXPECT_EQ(settings()->language, kRussian);
    EXPECT_EQ(PlayerPrefs::GetInt(Game::GameSettings::kLanguageKey, 0), kRussian) << "stored at once";
    EXPECT_FALSE(game->menu.languageSelector->listPanel->get_activeSelf()) << "the list closes on a choice";
    EXPECT_TRUE(game->menu.languageSelector->closedView->get_activeSelf());
}

TEST_F(ScreenFlowTest, HittingTheTargetWinsTheLevelShowsItsStarsAndOpensTheNext)
{
    VE::AudioClip* hit = Sound(Game::SoundId::TargetHit);
    VE::AudioClip* won = Sound(Game::SoundId::MenuScreen);
    ASSERT_NE(hit, nullptr) << "the sound table is read before the first scene";
    ASSERT_NE(won, nullptr);
    StartToMenu();
    // Group 1 from the group screen, level 1 from its list, by taps.
    game->menu.groups->get_gameObject()->SetActive(true);
    game->Frame();
    game->Touch("0 tap 1 " + LockPoint(1) + "\n", 2);
    ASSERT_TRUE(game->menu.levels->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(game->menu.groups->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(game->menu.levels->titleText->get_text()), "Meadow");
    EXPECT_FALSE(game->menu.levelButtons[1]->unlockedObject->get_activeSelf()) << "level 2 starts locked";
    game->Touch("0 tap 1 " + LevelPoint(1) + "\n", 2);
    PlayToLevel();
    EXPECT_EQ(settings()->selectedLevel->number, 1);
    game->Frames(3);
    LevelScene& level = game->level;
    ASSERT_TRUE(level.level->playing);
    EXPECT_FALSE(level.wonPanel->get_activeSelf() && level.ui->GetComponent<VE::Canvas>()->get_enabled());
    EXPECT_EQ(State(1, 2), Game::LevelProgress::kLocked);
    EXPECT_EQ(Utf8(level.throwsText->get_text()), "3") << "the hud counts the throws left, the waiting body's among them";

    // A thrown body (tagged as the player) reaches the target's trigger.
    game->NewBody("Thrown", 3.0f, 0.0f, 0.25f);
    game->Frames(10);
    EXPECT_FALSE(level.level->playing) << "the level ended";
    EXPECT_TRUE(level.ui->GetComponent<VE::Canvas>()->get_enabled());
    EXPECT_TRUE(level.wonPanel->get_activeSelf());
    EXPECT_FALSE(level.lostPanel->get_activeSelf());
    EXPECT_EQ(Utf8(level.resultText->get_text()), "Perfect") << "three stars: won by the first body";
    EXPECT_EQ(State(1, 1), 5);
    EXPECT_EQ(State(1, 2), Game::LevelProgress::kOpen) << "the next level opens";
    EXPECT_EQ(game->Current(), SceneNames::kGame);
    // The target's hit and the level-won sound, once each.
    std::vector<VE::AudioClip*> played = OneShotClips();
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(std::count(played.begin(), played.end(), hit), 1);
    EXPECT_EQ(std::count(played.begin(), played.end(), won), 1);
    EXPECT_EQ(m_Console.Count(Game::SoundPlayer::kMissingClipText), 0u);
    game->Frames(60); // the one-shot source goes with its clip's end
    EXPECT_TRUE(OneShotClips().empty());

    // Next plays level 2 in the level scene loaded again, through the curtain.
    game->Touch(std::string("0 tap 1 ") + kNextPoint + "\n", 2);
    for (int i = 0; i < 100 && game->Loads().size() < 4; ++i)
        game->Frame();
    EXPECT_EQ(game->Loads(), (Strings{SceneNames::kSplash, SceneNames::kMenu, SceneNames::kGame, SceneNames::kGame}));
    EXPECT_EQ(settings()->selectedGroup->number, 1);
    EXPECT_EQ(settings()->selectedLevel->number, 2);
    game->Frames(3);
    EXPECT_TRUE(game->level.level->playing) << "a fresh level";
    EXPECT_FALSE(game->level.ui->GetComponent<VE::Canvas>()->get_enabled());
}

class MusicFlowTest : public ScreenFlowTest
{
protected:
    VE::AudioSource* CurrentMusic()
    {
        Game::GameAudio* audio = game->services.audio;
        return (*audio->musicSources)[size_t(audio->currentMusic)];
    }
};

TEST_F(MusicFlowTest, TheMenuMusicCrossFadesIntoTheLevelsByTheStepsOfEachFrame)
{
    StartToMenu();
    game->Frames(30); // the menu's own switch from silence is over
    const float level = game->services.audio->MusicLevel();
    VE::AudioSource* menuSource = CurrentMusic();
    VE::AudioClip* menuMusic = SceneMusic();
    ASSERT_NE(menuMusic, nullptr);
    ASSERT_EQ(menuSource->get_clip(), menuMusic);
    EXPECT_FLOAT_EQ(menuSource->get_volume(), level) << "faded in to the music level, not a step past it";

    TapPlay();
    PlayToLevel();
    EXPECT_FLOAT_EQ(menuSource->get_volume(), level) << "unchanged until the level's music starts";
    // The level scene's music starts in its first frame: each fade steps at
    // once and again at the end of every frame.
    game->Frame();
    VE::AudioSource* levelSource = CurrentMusic();
    ASSERT_NE(levelSource, menuSource);
    ASSERT_NE(SceneMusic(), nullptr);
    ASSERT_EQ(levelSource->get_clip(), SceneMusic());
    for (int frame = 1; frame <= 6; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_NEAR(menuSource->get_volume(), level - 0.01f * float(frame + 1), 1e-4f);
        EXPECT_NEAR(levelSource->get_volume(), std::min(0.1f * float(frame + 1), level), 1e-4f);
        game->Frame();
    }
    game->Frames(30);
    EXPECT_FLOAT_EQ(menuSource->get_volume(), 0.0f);
    EXPECT_FALSE(menuSource->get_isPlaying()) << "the old track stops once silent";
    EXPECT_FLOAT_EQ(levelSource->get_volume(), level);
    EXPECT_TRUE(levelSource->get_isPlaying());
}

// The menu's switch still fades its old source out when the level scene's
// music takes that same source: the level's track must not be faded out and
// stopped by it.
TEST_F(MusicFlowTest, ALevelLoadedWhileTheMenusSwitchStillFadesKeepsItsMusic)
{
    StartToMenu();
    TapPlay();
    PlayToLevel();
    game->Frames(60);
    VE::AudioSource* levelSource = CurrentMusic();
    ASSERT_NE(SceneMusic(), nullptr);
    ASSERT_EQ(levelSource->get_clip(), SceneMusic());
    EXPECT_TRUE(levelSource->get_isPlaying());
    EXPECT_FLOAT_EQ(levelSource->get_volume(), game->services.audio->MusicLevel());
}
} // namespace
