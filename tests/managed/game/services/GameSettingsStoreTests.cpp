// The settings component before and after its first load: the values a
// component holds before it loads, a first run's progress reaching the
// preferences on the first save, and a progress read back from good stored
// text persisting a direct field write on the next save, a kept text given
// up once a group is unlocked, and a progress without an unlocked group.
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace gametest;
using Game::GameSettings;

class GameSettingsStoreTest : public ::testing::Test
{
protected:
    GameWorld world;
};

TEST_F(GameSettingsStoreTest, AComponentThatHasNotLoadedHoldsTheConstructorValues)
{
    // Added to an inactive object it never wakes, so nothing has loaded yet.
    VE::GameObject* go = world.NewGameObject("Asleep");
    go->SetActive(false);
    auto* s = go->AddComponent<GameSettings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->extraThrows, 20);
    EXPECT_EQ(s->hints, 5);
    EXPECT_EQ(s->musicVolume, 0.5f);
    EXPECT_EQ(s->soundVolume, 0.5f);
    EXPECT_EQ(s->lastGroupNumber, 1);
    EXPECT_EQ(s->lastLevelNumber, 1);
    EXPECT_EQ(s->ratingPromptState, 0);
}

TEST_F(GameSettingsStoreTest, AFirstRunsProgressIsStoredByTheFirstSave)
{
    PlayerPrefs::DeleteAll();
    GameSettings::Instance = nullptr;
    GameSettings* s = world.AddScript<GameSettings>("Settings");
    ASSERT_EQ(GameSettings::Instance, s);
    ASSERT_FALSE(PlayerPrefs::HasKey(GameSettings::kProgressKey));
    s->Save();
    const std::string stored = PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>");
    EXPECT_NE(stored, "<none>");
    EXPECT_EQ(stored, Text(Game::Json::Serialize(GameSettings::ProgressToJson(s->groups))));
}
TEST_F(GameSettingsStoreTest, ADirectWriteToAProgressReadFromGoodTextIsPersistedByTheNextSave)
{
    PlayerPrefs::DeleteAll();
    GameSettings::Instance = nullptr;
    world.AddScript<GameSettings>("FirstRun")->Save();
    const std::string firstRun = PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>");
    ASSERT_NE(firstRun, "<none>");

    DestroyNow(GameSettings::Instance->get_gameObject());
    GameSettings::Instance = nullptr;
    GameSettings* s = world.AddScript<GameSettings>("SecondRun");
    ASSERT_EQ(GameSettings::Instance, s);
    s->GetLevel(1, 2)->state = 4;
    s->Save();
    const std::string stored = PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>");
    EXPECT_NE(stored, firstRun);
    EXPECT_EQ(stored, Text(Game::Json::Serialize(GameSettings::ProgressToJson(s->groups))));
}
TEST_F(GameSettingsStoreTest, AKeptProgressTextIsReplacedOnceAGroupIsUnlocked)
{
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString(GameSettings::kProgressKey, "not json");
    GameSettings::Instance = nullptr;
    GameSettings* s = world.AddScript<GameSettings>("Settings");
    ASSERT_EQ(GameSettings::Instance, s);
    s->Save();
    ASSERT_EQ(PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>"), "not json");
    s->SetGroupUnlocked(2, true);
    s->Save();
    EXPECT_EQ(PlayerPrefs::GetString(GameSettings::kProgressKey, "<none>"),
              Text(Game::Json::Serialize(GameSettings::ProgressToJson(s->groups))));
}

TEST_F(GameSettingsStoreTest, AProgressWithoutAnUnlockedGroupHasNoCurrentLevel)
{
    PlayerPrefs::DeleteAll();
    GameSettings::Instance = nullptr;
    GameSettings* first = world.AddScript<GameSettings>("FirstRun");
    first->SetGroupUnlocked(1, false);
    first->Save();
    DestroyNow(first->get_gameObject());

    GameSettings::Instance = nullptr;
    GameSettings* s = world.AddScript<GameSettings>("SecondRun");
    ASSERT_EQ(GameSettings::Instance, s);
    ASSERT_EQ(s->GroupCount(), GameSettings::kGroupCount);
    EXPECT_EQ(s->currentGroup, nullptr);
    EXPECT_EQ(s->currentLevel, nullptr);
    EXPECT_EQ(s->selectedGroup, nullptr);
    EXPECT_EQ(s->selectedLevel, nullptr);
}
} // namespace
