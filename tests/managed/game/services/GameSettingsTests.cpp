// The game's settings component: first-run values, the save and load round
// trip through the preferences, the progress rules, the one live instance,
// and the cases where stored data must survive: a date written under another
// locale, a progress text that does not read, and clearing the preferences.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/engine-api/Application.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Json.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace gametest;
using Game::GameSettings;
using Game::GroupProgress;
using Game::LevelProgress;

// Several runs share one world and one set of preferences. Since NewRun makes a new component each
// time, whatever a later run knows must have come through the stored values.
class GameSettingsTest : public ::testing::Test
{
protected:
    // The live instance of a new run: a fresh component that wakes and loads.
    GameSettings* NewRun()
    {
        // The reference can be non-null although its engine object is already destroyed; the
        // conversion tells the two apart, so nothing is destroyed twice.
        if (GameSettings::Instance != nullptr && VE::EngineObject::op_Implicit(GameSettings::Instance))
            DestroyNow(GameSettings::Instance->get_gameObject());
        // Cleared before the new component wakes, because one that finds another live instance
        // destroys itself instead of loading.
        GameSettings::Instance = nullptr;
        return world.AddScript<GameSettings>("Settings");
    }
    // The fallback text tells a missing key from a key that holds an empty text.
    static std::string Stored(const char* key) { return PlayerPrefs::GetString(key, "<none>"); }
    static std::string ProgressText(GameSettings* s)
    {
        // Built from the records as they are now, so a comparison with the stored text shows
        // whether the last save wrote the current progress.
        return Text(Game::Json::Serialize(GameSettings::ProgressToJson(s->groups)));
    }

    GameWorld world;
};

TEST_F(GameSettingsTest, AFirstRunStartsFromTheDefaults)
{
    GameSettings* s = NewRun();
    ASSERT_EQ(GameSettings::Instance, s);
    EXPECT_EQ(s->musicVolume, 0.5f);
    EXPECT_EQ(s->soundVolume, 0.5f);
    // The load sets this to 0; a component that has not loaded holds 20 from its constructor. The
    // two values are meant to differ.
    EXPECT_EQ(s->extraThrows, 0);
    EXPECT_EQ(s->hints, 5);
    EXPECT_EQ(s->coins, 0);
    EXPECT_EQ(s->menuEntryMode, 0);
    EXPECT_EQ(s->ratingPromptState, 0);
    EXPECT_EQ(s->lastGroupNumber, 1);
    EXPECT_EQ(s->lastLevelNumber, 1);
    // The device language depends on the machine running the test, so the expected value is worked
    // out by the same rule.
    EXPECT_EQ(s->language, GameSettings::DefaultLanguage(VE::Application::get_systemLanguage()));

    ASSERT_EQ(s->GroupCount(), GameSettings::kGroupCount);
    for (int32_t g = 1; g <= GameSettings::kGroupCount; ++g)
    {
        GroupProgress* group = s->GetGroup(g);
        EXPECT_EQ(group->number, g);
        // Only the first group starts unlocked, yet level 1 is open in every group, so a group
        // that opens later has a level to play at once.
        EXPECT_EQ(group->unlocked, g == 1);
        ASSERT_EQ(group->levels->size, GameSettings::kLevelsPerGroup);
        for (int32_t l = 1; l <= GameSettings::kLevelsPerGroup; ++l)
        {
            EXPECT_EQ(s->GetLevel(g, l)->number, l);
            EXPECT_EQ(s->GetLevel(g, l)->state, l == 1 ? LevelProgress::kOpen : LevelProgress::kLocked);
        }
    }
    // Compares pointers: the current group and level are the records in the list themselves and
    // not copies, so a change to one is seen through the other.
    EXPECT_EQ(s->currentGroup, s->GetGroup(1));
    EXPECT_EQ(s->currentLevel, s->GetLevel(1, 1));
    EXPECT_EQ(s->selectedGroup, s->currentGroup);
    EXPECT_EQ(s->selectedLevel, s->currentLevel);
}

TEST_F(GameSettingsTest, OnlyRussianAndEnglishAreTakenOverFromTheDevice)
{
    struct Case
    {
        // The device's language number and the game language expected for it.
        int32_t system, language;
    };
    // Russian, English, German, Spanish, Afrikaans (the first value), unknown.
    for (const Case c : {Case{30, 30}, Case{10, 10}, Case{15, 10}, Case{34, 10}, Case{0, 10}, Case{42, 10}})
        EXPECT_EQ(GameSettings::DefaultLanguage(c.system), c.language) << c.system;
    // Having a code is separate from being a default: Spanish can be chosen and has one, but a
    // Spanish device still starts in English.
    for (const auto& [value, code] : {std::pair{10, "en"}, std::pair{30, "ru"}, std::pair{34, "es"},
                                      std::pair{40, "zh-Hans"}, std::pair{41, "zh-Hant"}})
        EXPECT_STREQ(GameSettings::LanguageCode(value), code);
    // A language without a code gives null, so callers have to check before using the text.
    EXPECT_EQ(GameSettings::LanguageCode(15), nullptr);
}

TEST_F(GameSettingsTest, EverySettingAndTheProgressComeBackAfterSaveAndLoad)
{
    GameSettings* s = NewRun();
    // The values from here on differ from the first run's, so a field that is not stored or not
    // read back would show.
    s->musicVolume = 0.25f;
    s->soundVolume = 0.75f;
    s->language = 34;
    s->extraThrows = 3;
    s->hints = 2;
    s->coins = 9;
    // Set away from 0 on purpose, to show that the next run does not get it back.
    s->menuEntryMode = 2;
    s->ratingPromptState = 1;
    ASSERT_TRUE(ambrel::DateTimeTryParse("2026-03-04 05:06:07", &s->ratingPromptDate));
    s->lastGroupNumber = 2;
    s->lastLevelNumber = 7;
    s->SetGroupUnlocked(2, true);
    s->RaiseLevelState(1, 1, 5);
    s->RaiseLevelState(2, 1, 4);
    s->RaiseLevelState(2, 2, 2);
    s->Save();
    const std::string progress = ProgressText(s);
    EXPECT_EQ(Stored(GameSettings::kProgressKey), progress);
    // Searching backwards from position 0 makes this a test for a prefix. It fixes the order and
    // names of the members in the stored text, which the comparison above cannot do because both
    // sides come from the same serializer.
    EXPECT_EQ(progress.rfind("[{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":5},", 0), 0u)
        << progress;

    GameSettings* next = NewRun();
    ASSERT_NE(next, s);
    EXPECT_EQ(next->musicVolume, 0.25f);
    EXPECT_EQ(next->soundVolume, 0.75f);
    EXPECT_EQ(next->language, 34);
    EXPECT_EQ(next->extraThrows, 3);
    EXPECT_EQ(next->hints, 2);
    EXPECT_EQ(next->coins, 9);
    EXPECT_EQ(next->menuEntryMode, 0) << "the menu entry mode is not saved";
    EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kCoinsKey, -1), 9);
    EXPECT_EQ(next->ratingPromptState, 1);
    // The date was given year first and comes back month first, which is the invariant form.
    EXPECT_EQ(ambrel::DateTimeToString(next->ratingPromptDate), "03/04/2026 05:06:07");
    EXPECT_EQ(next->lastGroupNumber, 2);
    EXPECT_EQ(next->lastLevelNumber, 7);
    EXPECT_EQ(ProgressText(next), progress);
    // Follows from the progress: group 2 is the unlocked group with the highest number, and its
    // level 2, at state 2, is the open level with the highest number.
    EXPECT_EQ(next->currentGroup, next->GetGroup(2));
    EXPECT_EQ(next->currentLevel, next->GetLevel(2, 2));
}

TEST_F(GameSettingsTest, ProgressRules)
{
    GameSettings* s = NewRun();
    s->SetGroupUnlocked(2, true);
    s->RaiseLevelState(1, 1, 5);
    s->RaiseLevelState(1, 2, 3);
    s->RaiseLevelState(2, 1, 4);
    s->RaiseLevelState(2, 2, 3);
    s->RaiseLevelState(2, 3, 2);
    s->FindCurrent();
    EXPECT_EQ(s->currentGroup, s->GetGroup(2));
    EXPECT_EQ(s->currentLevel, s->GetLevel(2, 3));
    // A level's stars are its state less 2, and none below state 3. Group 2 holds the states 4, 3
    // and 2, so 2 + 1 + 0 = 3; group 1 holds 5 and 3, so 3 + 1 = 4. Group number 0 asks for the
    // sum over the groups, here 7.
    EXPECT_EQ(s->CountStars(2), 3);
    EXPECT_EQ(s->CountStars(1), 4);
    EXPECT_EQ(s->CountStars(0), 7);
    EXPECT_EQ(s->CountStars(3), 0) << "a locked group counts no stars";

    // States only rise.
    s->RaiseLevelState(1, 1, 3);
    EXPECT_EQ(s->GetLevel(1, 1)->state, 5);

    // The two values just outside the valid group numbers 1 to 5.
    for (int32_t bad : {0, 6})
    {
        // Only the first 27 characters are compared, the length of the exception's name, so the
        // message behind it may change.
        EXPECT_EQ(ExceptionOf([&] { s->GetGroup(bad); }).substr(0, 27), "ArgumentOutOfRangeException") << bad;
        // The group is valid here and the level is wrong: 0 lies below the first level, 21 just
        // above the last.
        EXPECT_EQ(ExceptionOf([&] { s->RaiseLevelState(1, bad == 0 ? 0 : 21, 3); }).substr(0, 27),
                  "ArgumentOutOfRangeException");
    }
}

// The current group is the unlocked one of the largest number, its current
// level the open one of the largest number; of two records with one number
// the earlier in the list stays, whatever their order or progress.
TEST_F(GameSettingsTest, TheCurrentGroupAndLevelAreTheFurthestAndTiesKeepTheEarlier)
{
    struct Case
    {
        const char* name;
        const char* progress;
        int groupAt, levelAt; // list positions from 0; -1 for none
    };
    // In the first case the unlocked numbers are 1, 2, 2 and 1, so the first 2, at position 1,
    // wins, and the locked 3 is passed over. In the second, number 4 is locked and number 3 occurs
    // twice; position 1 wins although its twin has the higher state. The last case has a current
    // group but no current level.
    const Case cases[] = {
        {"two unlocked groups of one number",
         "[{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":5}]},"
         "{\"number\":2,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":2}]},"
         "{\"number\":2,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":2}]},"
         "{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":2}]},"
         "{\"number\":3,\"unlocked\":false,\"levels\":[{\"number\":1,\"state\":2}]}]",
         1, 0},
        {"two open levels of one number",
         "[{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":5},{\"number\":3,\"state\":2},"
         "{\"number\":3,\"state\":4},{\"number\":2,\"state\":3},{\"number\":4,\"state\":1}]}]",
         0, 1},
        {"no level open",
         "[{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":1},{\"number\":2,\"state\":1}]}]",
         0, -1},
    };
    GameSettings* s = NewRun();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set directly instead of through a load, because the load's repair would drop the second
        // record of a number and leave no tie to decide.
        s->groups = GameSettings::ProgressFromJson(Game::Json::Deserialize(Str(c.progress)));
        s->FindCurrent();
        // Fetched by list position, since a number would not tell the two records apart.
        auto* group = static_cast<GroupProgress*>(ambrel::ListGet(s->groups, c.groupAt));
        EXPECT_EQ(s->currentGroup, group);
        EXPECT_EQ(s->currentLevel, c.levelAt < 0 ? nullptr : ambrel::ListGet(group->levels, c.levelAt));
    }
}

TEST_F(GameSettingsTest, AGroupOpensOnceTheStarsReachItsThresholdExactly)
{
    PlayerPrefs::DeleteAll();
    GameSettings* s = NewRun();
    // The thresholds these tests name grow by 45 a group: 45 for the second, 90 for the third and
    // 180 for the fifth.
    ASSERT_EQ(GameSettings::StarsToOpen(2), 45);
    // Fourteen levels of three stars and one of two: 44 stars.
    for (int32_t l = 1; l <= 14; ++l)
        s->RaiseLevelState(1, l, 5);
    s->RaiseLevelState(1, 15, 4);
    ASSERT_EQ(s->CountStars(0), 44);
    // The result says whether this call opened a group, so one star short gives false and changes
    // nothing.
    EXPECT_FALSE(s->OpenGroupsByStars());
    EXPECT_FALSE(s->GetGroup(2)->unlocked);
    // Raises the level from two stars to three, the single star that was missing.
    s->RaiseLevelState(1, 15, 5);
    ASSERT_EQ(s->CountStars(0), 45);
    EXPECT_TRUE(s->OpenGroupsByStars());
    EXPECT_TRUE(s->GetGroup(2)->unlocked);
    EXPECT_FALSE(s->GetGroup(3)->unlocked) << "90 stars open the third";
}

// The stars are counted once: every group whose threshold they reach opens
// in the same call, up to the last group.
TEST_F(GameSettingsTest, EveryGroupWhoseThresholdTheStarsReachOpensUpToTheLast)
{
    PlayerPrefs::DeleteAll();
    GameSettings* s = NewRun();
    for (int32_t g = 1; g <= 3; ++g)
    {
        // The stars of a locked group are not counted, so the group has to be unlocked for its
        // levels to add to the sum.
        s->SetGroupUnlocked(g, true);
        // Three groups of 20 levels with three stars each would make 180; the last level of group
        // 3 gets two, which leaves 179.
        for (int32_t l = 1; l <= GameSettings::kLevelsPerGroup; ++l)
            s->RaiseLevelState(g, l, g == 3 && l == 20 ? 4 : 5);
    }
    ASSERT_EQ(GameSettings::StarsToOpen(5), 180);
    ASSERT_EQ(s->CountStars(0), 179);
    // The 179 stars are enough for group 4 but one short of the 180 for group 5, so one group
    // opens and the other stays locked.
    EXPECT_TRUE(s->OpenGroupsByStars());
    EXPECT_TRUE(s->GetGroup(4)->unlocked);
    EXPECT_FALSE(s->GetGroup(5)->unlocked);
    EXPECT_FALSE(s->OpenGroupsByStars()) << "nothing is left to open at 179 stars";

    s->RaiseLevelState(3, 20, 5);
    ASSERT_EQ(s->CountStars(0), 180);
    EXPECT_TRUE(s->OpenGroupsByStars());
    EXPECT_TRUE(s->GetGroup(5)->unlocked);
}

TEST_F(GameSettingsTest, ASecondInstanceDestroysItselfAndChangesNothing)
{
    GameSettings* first = NewRun();
    // Neither the first-run value 5 nor saved, so a duplicate that loaded over the live instance
    // would be noticed.
    first->hints = 9;
    VE::GameObject* go = world.NewGameObject("LaterScene");
    // Inactive while the component is added, so the test holds the pointer before the duplicate
    // wakes and removes itself.
    go->SetActive(false);
    auto* second = go->AddComponent<GameSettings>();
    go->SetActive(true);
    world.Frame();
    EXPECT_EQ(GameSettings::Instance, first);
    EXPECT_EQ(first->hints, 9);
    // The pointer itself is still non-null; the conversion to bool is what reports a destroyed
    // engine object.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(second)) << "the duplicate's game object is gone";
}

TEST_F(GameSettingsTest, PauseSavesOnlyWhenPausingAndOnlyTheLiveInstance)
{
    GameSettings* s = NewRun();
    s->hints = 8;
    // False is the return from a pause, which must not write anything.
    s->OnApplicationPause(false);
    EXPECT_FALSE(PlayerPrefs::HasKey(GameSettings::kHintsKey));
    s->OnApplicationPause(true);
    EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kHintsKey, -1), 8);

    PlayerPrefs::DeleteAll();
    // The component is still alive and only no longer the registered one, which must be enough to
    // stop it from saving.
    GameSettings::Instance = nullptr;
    s->OnApplicationPause(true);
    s->OnApplicationQuit();
    EXPECT_FALSE(PlayerPrefs::HasKey(GameSettings::kHintsKey)) << "a component that is not Instance saves nothing";
    // Registers the same component again to show that the missing save came from the instance
    // check alone.
    GameSettings::Instance = s;
    s->OnApplicationQuit();
    EXPECT_TRUE(PlayerPrefs::HasKey(GameSettings::kHintsKey));
}

TEST_F(GameSettingsTest, AnEmptyProgressTextIsAFirstRun)
{
    PlayerPrefs::SetString(GameSettings::kProgressKey, "");
    GameSettings* s = NewRun();
    EXPECT_EQ(s->GroupCount(), GameSettings::kGroupCount);
    // Unlike a progress text that does not read, this one is not kept: the first save replaces it
    // with the first-run progress.
    s->Save();
    EXPECT_EQ(Stored(GameSettings::kProgressKey), ProgressText(s));
}

// The date is stored in the invariant form; a date text in another form (as
// a device of another locale once wrote it) no longer stops the load, and
// everything after it is still read.
TEST_F(GameSettingsTest, ADateInAnotherLocalesFormDoesNotStopTheLoad)
{
    // The day comes first, and 19 cannot be a month, so the text cannot pass for a month-first
    // date.
    PlayerPrefs::SetString(GameSettings::kRatingPromptDateKey, "19.12.2026 10:00:00");
    PlayerPrefs::SetInt(GameSettings::kHintsKey, 4);
    GameSettings* s = nullptr;
    LogRecorder log;
    EXPECT_EQ(ExceptionOf([&] { s = NewRun(); }), "");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hints, 4);
    EXPECT_EQ(s->GroupCount(), GameSettings::kGroupCount);

    s->Save();
    // The save writes the date the component now holds, so the text in the other form is gone and
    // the stored one reads back.
    const std::string written = Stored(GameSettings::kRatingPromptDateKey);
    ambrel::DateTime back{};
    EXPECT_TRUE(ambrel::DateTimeTryParse(written, &back)) << written;
    EXPECT_EQ(written, ambrel::DateTimeToString(s->ratingPromptDate));
}

// A progress text that does not read back must not be replaced by the
// first-run progress at the next save: the stored text stays until the
// progress is changed on purpose.
TEST_F(GameSettingsTest, AProgressTextThatDoesNotReadIsKeptUntilTheProgressChanges)
{
    struct Case
    {
        const char* text;
        // What the warning names after its fixed text; empty when the text
        // raised nothing (no value, or a value that holds no progress).
        const char* problem;
    };
    const Case cases[] = {
        {"[{\"number\":1,\"unlocked\":true}]", // a member missing
         "KeyNotFoundException: The given key was not present in the dictionary"},
        {"[{\"number\":\"one\",\"unlocked\":true,\"levels\":[]}]", // a failed conversion
         "InvalidCastException: JSON value is not a number"},
        {"[1,2]", "InvalidCastException: JSON value is not an object"}, // not objects
        {"[null]", "NullReferenceException"},
        {"{\"number\":1}", ""}, // not a list
        {"not json", ""},
        {"[[[[[[[[", ""},
        {"[{\"number\":1e999}]", "OverflowException: JSON number outside the range of a double"},
        {"[]", ""}, // a list without a group
    };
    for (const auto& [text, problem] : cases)
    {
        SCOPED_TRACE(text);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString(GameSettings::kProgressKey, text);
        // A value apart from the progress, to show that the load goes on after the progress has
        // failed.
        PlayerPrefs::SetInt(GameSettings::kExtraThrowsKey, 6);
        GameSettings* s = nullptr;
        {
            // The recorder lives only for the load, so messages from the saves below cannot
            // satisfy these checks.
            LogRecorder log;
            EXPECT_EQ(ExceptionOf([&] { s = NewRun(); }), "");
            EXPECT_TRUE(log.Contains(GameSettings::kBadProgressText));
            EXPECT_FALSE(log.Contains(GameSettings::kRepairedProgressText));
            // Looks for the fixed text with the problem right behind it. Where problem is empty
            // this asks no more than the first check does.
            EXPECT_TRUE(log.Contains(std::string(GameSettings::kBadProgressText) + problem)) << problem;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->extraThrows, 6);
        // Play goes on from the first-run progress.
        EXPECT_EQ(s->GroupCount(), GameSettings::kGroupCount);
        EXPECT_EQ(s->currentLevel, s->GetLevel(1, 1));

        // A change outside the progress must be saved without giving up the kept text.
        s->hints = 1;
        s->Save();
        s->OnApplicationPause(true);
        EXPECT_EQ(Stored(GameSettings::kProgressKey), text);
        EXPECT_EQ(PlayerPrefs::GetInt(GameSettings::kHintsKey, -1), 1) << "the other values are still saved";

        // Level 1 starts at state 2, so raising it to 3 is a real change. From then on the
        // progress in memory counts, and the next save replaces the kept text.
        s->RaiseLevelState(1, 1, 3);
        s->Save();
        EXPECT_EQ(Stored(GameSettings::kProgressKey), ProgressText(s));
    }
}

// A progress text that reads but is out of shape (numbers outside the table,
// levels missing, a group twice) is put back into the table's shape: what is
// broken starts from the first-run progress, everything else is kept, and a
// warning says so. The stored text stays until the progress changes.
TEST_F(GameSettingsTest, AProgressOutOfShapeIsRepairedAndTheRestKept)
{
    // Numbers and states are passed as text, so a case can write values that no real record would
    // hold.
    const auto levels = [](std::vector<std::pair<std::string, std::string>> numberAndState)
    {
        std::string text = "[";
        for (const auto& [number, state] : numberAndState)
            text += (text.size() > 1 ? "," : "") + std::string("{\"number\":") + number + ",\"state\":" + state + "}";
        return text + "]";
    };
    // Builds all 20 levels: the given states fill the first ones, and the rest are locked with
    // state 1.
    const auto table = [](std::vector<std::string> states)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (size_t i = 0; i < 20; ++i)
            out.emplace_back(std::to_string(i + 1), i < states.size() ? states[i] : "1");
        return out;
    };
    const auto group = [](const std::string& number, bool unlocked, const std::string& levelText)
    {
        return "{\"number\":" + number + ",\"unlocked\":" + (unlocked ? "true" : "false") + ",\"levels\":" + levelText +
               "}";
    };
    // An undamaged progress in the table's shape: group 1 with the states 5, 3 and 2, group 2 with
    // 4 and 2, and groups 3 to 5 locked with only their first level open. Each case damages a
    // fresh copy, so whatever it did not touch must come back unchanged.
    const auto base = [&]
    {
        std::vector<std::string> g = {group("1", true, levels(table({"5", "3", "2"}))),
                                      group("2", true, levels(table({"4", "2"})))};
        for (int n = 3; n <= 5; ++n)
            g.push_back(group(std::to_string(n), false, levels(table({"2"}))));
        return g;
    };
    struct Case
    {
        const char* name;
        std::function<void(std::vector<std::string>&)> damage;
        // True where the levels of group 2 are lost, so its level 1 is expected at the first run's
        // open state instead of 4. The group's unlocked flag is kept either way.
        bool group2Damaged;
        // The warning's list of what was repaired, in the order of the records.
        const char* repairs;
        // Has a default, so only the case that loses the first group needs to give it.
        bool group1FirstRun = false;
    };
    // A group record is named by its place in the stored list, counted from 1. A record with a bad
    // number is dropped first, and the group that then has no record is reported as missing: the
    // third record with number 0 gives both messages.
    const Case cases[] = {
        {"group number 0", [&](auto& g) { g[2] = group("0", false, levels(table({"2"}))); }, false,
         "group record 3 (number 0) dropped; group 3 missing"},
        {"group number max", [&](auto& g) { g[2] = group("2147483647", false, levels(table({"2"}))); }, false,
         "group record 3 (number 2147483647) dropped; group 3 missing"},
        {"levels []", [&](auto& g) { g[1] = group("2", true, "[]"); }, true, "group 2: 20 levels from the first run"},
        {"levels {}", [&](auto& g) { g[1] = group("2", true, "{}"); }, true, "group 2: 20 levels from the first run"},
        {"levels cut short",
         [&](auto& g) {
             // Two levels are given, so the other 18 of the 20 are filled in.
             g[3] = group("4", false, levels({{"1", "2"}, {"2", "1"}}));
         },
         false, "group 4: 18 levels from the first run"},
        {"level number 0",
         [&](auto& g) {
             // The only level record has an invalid number, so it is dropped and all 20 levels
             // come from the first run.
             g[3] = group("4", false, levels({{"0", "2"}}));
         },
         false, "group 4: 1 level records dropped; group 4: 20 levels from the first run"},
        {"level state 9",
         [&](auto& g) {
             // Valid states run from 1 to 5. Of the six given, 9, -1, 6 and 0 are dropped and 5
             // and 1 stay, so four levels are filled in.
             g[4] = group("5", false, levels(table({"9", "-1", "6", "0", "5", "1"})));
         },
         false, "group 5: 4 level records dropped; group 5: 4 levels from the first run"},
        {"a level twice, none missing",
         [&](auto& g) {
             auto twice = table({"2"});
             // Level 3 is already in the full table, so the extra record is dropped and nothing
             // has to be filled in.
             twice.emplace_back("3", "1");
             g[3] = group("4", false, levels(twice));
         },
         false, "group 4: 1 level records dropped"},
        {"a group missing", [&](auto& g) { g.pop_back(); }, false, "group 5 missing"},
        {"a group twice", [&](auto& g) { g.push_back(group("2", false, levels(table({})))); }, false,
         "group record 6 (number 2) dropped"},
        {"a sixth group", [&](auto& g) { g.push_back(group("6", true, levels(table({"5"})))); }, false,
         "group record 6 (number 6) dropped"},
        {"groups out of order", [&](auto& g) { std::swap(g[3], g[4]); }, false,
         "group 5 out of order; group 4 out of order"},
        // The first group, when missing, is the first run's: unlocked, level 1 open.
        {"the first group missing", [&](auto& g) { g.erase(g.begin()); }, false,
         "group 2 out of order; group 3 out of order; group 4 out of order; group 5 out of order; group 1 missing",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> g = base();
        c.damage(g);
        std::string text = "[";
        for (const std::string& one : g)
            text += (text.size() > 1 ? "," : "") + one;
        text += "]";
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString(GameSettings::kProgressKey, text);
        GameSettings* s = nullptr;
        {
            LogRecorder log;
            EXPECT_EQ(ExceptionOf([&] { s = NewRun(); }), "");
            // The exact text, once: all repairs are gathered in one warning, in a fixed order, and
            // a repair the case did not expect would fail here.
            EXPECT_EQ(log.CountExact(std::string(GameSettings::kRepairedProgressText) + c.repairs), 1u) << c.repairs;
            EXPECT_FALSE(log.Contains(GameSettings::kBadProgressText));
        }
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->GroupCount(), GameSettings::kGroupCount);
        for (int32_t n = 1; n <= GameSettings::kGroupCount; ++n)
        {
            // These stop the test at the first mismatch, because the checks that follow look up
            // groups and levels by number and rely on the full table.
            ASSERT_EQ(s->GetGroup(n)->number, n);
            ASSERT_EQ(s->GetGroup(n)->levels->size, GameSettings::kLevelsPerGroup);
            for (int32_t l = 1; l <= GameSettings::kLevelsPerGroup; ++l)
            {
                ASSERT_EQ(s->GetLevel(n, l)->number, l);
                ASSERT_GE(s->GetLevel(n, l)->state, LevelProgress::kLocked);
                ASSERT_LE(s->GetLevel(n, l)->state, 5);
            }
        }
        EXPECT_TRUE(s->GetGroup(1)->unlocked);
        EXPECT_EQ(s->GetLevel(1, 1)->state, c.group1FirstRun ? LevelProgress::kOpen : 5);
        EXPECT_EQ(s->GetLevel(1, 2)->state, c.group1FirstRun ? LevelProgress::kLocked : 3);
        EXPECT_EQ(s->GetLevel(1, 3)->state, c.group1FirstRun ? LevelProgress::kLocked : 2);
        // Also covers the case with group 2 stored twice: the second record is locked, so this
        // holds only if the earlier one was kept.
        EXPECT_TRUE(s->GetGroup(2)->unlocked);
        EXPECT_EQ(s->GetLevel(2, 1)->state, c.group2Damaged ? LevelProgress::kOpen : 4);
        EXPECT_FALSE(s->GetGroup(3)->unlocked);
        // In the case with a sixth, unlocked group this shows that the dropped record does not
        // count as the furthest group.
        EXPECT_EQ(s->currentGroup, s->GetGroup(2));
        ASSERT_NE(s->currentLevel, nullptr);

        s->Save();
        // The repair alone is not a change of the progress, so a save leaves the damaged text as
        // it was.
        EXPECT_EQ(Stored(GameSettings::kProgressKey), text);
        // Level 4 of group 1 is locked in the base table and in the first run alike, so raising it
        // is a real change in each case.
        s->RaiseLevelState(1, 4, 3);
        s->Save();
        EXPECT_EQ(Stored(GameSettings::kProgressKey), ProgressText(s));
    }
}

TEST_F(GameSettingsTest, ALevelsTutorialIsSeenOnceMarkedAndStaysSeenInLaterRuns)
{
    PlayerPrefs::DeleteAll();
    GameSettings* s = NewRun();
    auto* level = ambrel::NewString("Level12");
    EXPECT_FALSE(s->TutorialSeen(level));
    // Asking about no level is allowed and answers false.
    EXPECT_FALSE(s->TutorialSeen(nullptr));
    s->MarkTutorialSeen(level);
    EXPECT_TRUE(s->TutorialSeen(level));
    // Each name is followed by a comma. A plain search would find "Level1" inside "Level12,", so
    // names have to be compared between their separators.
    EXPECT_EQ(Stored(GameSettings::kTutorialsSeenKey), "Level12,") << "stored at once";
    // Whole names only: neither a part nor a longer name is seen.
    for (const char* other : {"Level1", "evel12", "Level123", ""})
        EXPECT_FALSE(s->TutorialSeen(ambrel::NewString(other))) << other;
    // Marking again, an empty name or none changes nothing.
    s->MarkTutorialSeen(level);
    s->MarkTutorialSeen(ambrel::NewString(""));
    s->MarkTutorialSeen(nullptr);
    s->MarkTutorialSeen(ambrel::NewString("Level3"));
    // Level12 was marked twice and appears once; the empty name and null left no entry.
    EXPECT_EQ(Stored(GameSettings::kTutorialsSeenKey), "Level12,Level3,");

    // No save was called, so the later run sees the marks only because marking stores them itself.
    GameSettings* next = NewRun();
    EXPECT_TRUE(next->TutorialSeen(level));
    EXPECT_TRUE(next->TutorialSeen(ambrel::NewString("Level3")));
    EXPECT_FALSE(next->TutorialSeen(ambrel::NewString("Level1")));
}

TEST_F(GameSettingsTest, AStoredTutorialListWithEmptyEntriesSeesNoUnnamedLevel)
{
    // Written by hand or damaged: empty entries name no level.
    for (const char* stored : {",Level12,,Level3,", ",", ",,"})
    {
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetString(GameSettings::kTutorialsSeenKey, stored);
        GameSettings* s = NewRun();
        EXPECT_FALSE(s->TutorialSeen(nullptr)) << stored;
        EXPECT_FALSE(s->TutorialSeen(ambrel::NewString(""))) << stored;
        // The length tells the cases apart: only the first text is longer than two characters, and
        // only that one contains Level3.
        EXPECT_EQ(s->TutorialSeen(ambrel::NewString("Level3")), std::string(stored).size() > 2) << stored;
    }
}

// Clearing the preferences puts the fields back too, so the next save
// writes first-run values, not the old ones.
TEST_F(GameSettingsTest, ClearAllAlsoClearsTheFields)
{
    GameSettings* s = NewRun();
    // The values here are moved away from the first run's, so a field that ClearAll forgot would
    // keep its old value.
    s->extraThrows = 12;
    s->hints = 0;
    s->musicVolume = 0.1f;
    s->ratingPromptState = 2;
    s->SetGroupUnlocked(3, true);
    // Puts the keys into the preferences first; without this the check for a missing key would
    // prove nothing.
    s->Save();

    s->ClearAll();
    EXPECT_FALSE(PlayerPrefs::HasKey(GameSettings::kHintsKey));
    // Back to the 0 of a first run and not to the constructor's 20.
    EXPECT_EQ(s->extraThrows, 0);
    EXPECT_EQ(s->hints, 5);
    EXPECT_EQ(s->musicVolume, 0.5f);
    EXPECT_EQ(s->ratingPromptState, 0);
    EXPECT_FALSE(s->GetGroup(3)->unlocked);

    // Saves after clearing, because a field left with its old value would return to the
    // preferences here and show up in the next run.
    s->Save();
    GameSettings* next = NewRun();
    EXPECT_EQ(next->extraThrows, 0);
    EXPECT_EQ(next->hints, 5);
    EXPECT_EQ(next->musicVolume, 0.5f);
    EXPECT_FALSE(next->GetGroup(3)->unlocked);
}

TEST_F(GameSettingsTest, ProgressFromJsonOfAValueThatIsNoListIsEmpty)
{
    GameSettings* s = NewRun();
    (void)s;
    // A value that holds no progress gives an empty list and not null, so callers can read its
    // size without a check.
    EXPECT_EQ(GameSettings::ProgressFromJson(nullptr)->size, 0);
    EXPECT_EQ(GameSettings::ProgressFromJson(Game::Json::NewObject())->size, 0);
    // A group whose levels member is no list keeps an empty level list.
    ambrel::Object* json = Game::Json::Deserialize(Str("[{\"number\":2,\"unlocked\":false,\"levels\":7}]"));
    // The conversion takes the records as they are: group 2 stands alone and without levels.
    // Putting the progress into the table's shape belongs to the load.
    ambrel::List* groups = GameSettings::ProgressFromJson(json);
    ASSERT_EQ(groups->size, 1);
    auto* group = static_cast<GroupProgress*>(ambrel::ListGet(groups, 0));
    EXPECT_EQ(group->number, 2);
    EXPECT_FALSE(group->unlocked);
    EXPECT_EQ(group->levels->size, 0);
}

// The language is applied at start through the localization kit: a code
// the kit has no data for is its to report, and the language stays.
TEST_F(GameSettingsTest, StartAppliesTheStoredLanguageThroughTheKit)
{
    // 34 is Spanish, whose code is "es". It is stored beforehand, so the component loads it
    // instead of starting from the device's language.
    PlayerPrefs::SetInt(GameSettings::kLanguageKey, 34);
    auto* manager = world.AddScript<SmartLocalization::LanguageManager>("Languages");
    LogRecorder log;
    GameSettings* s = world.AddScript<GameSettings>("Settings", [&](GameSettings* g) { g->languageManager = manager; });
    // The language is applied when the component starts, so a frame has to run before the log is
    // checked.
    world.Frame();
    EXPECT_EQ(s->language, 34);
    EXPECT_TRUE(log.Contains("\"es\"")) << "the Spanish code reached the kit";
}

// A language value without a code of its own (German, the unknown value, a
// value no language has) asks the kit for nothing, and the value stays.
TEST_F(GameSettingsTest, StartAsksTheKitNothingForALanguageWithoutACode)
{
    auto* manager = world.AddScript<SmartLocalization::LanguageManager>("Languages");
    // These are stored values, so the rule that turns an unsupported device language into English
    // does not apply: 15 has to stay 15.
    for (int32_t value : {15, 42, 0, -1})
    {
        SCOPED_TRACE(value);
        PlayerPrefs::SetInt(GameSettings::kLanguageKey, value);
        GameSettings::Instance = nullptr;
        // A new recorder for each value, so a message from an earlier round cannot count against
        // this one.
        LogRecorder log;
        GameSettings* s =
            world.AddScript<GameSettings>("Settings", [&](GameSettings* g) { g->languageManager = manager; });
        world.Frame();
        EXPECT_EQ(s->language, value);
        EXPECT_FALSE(log.Contains("LanguageManager")) << "the kit was asked to change the language";
        // Besides the silent log, the manager itself must show that no culture was loaded.
        EXPECT_EQ(manager->get_CurrentlyLoadedCulture(), nullptr);
        // The manager is shared by the rounds but the settings are not; each component is removed
        // before the next value is tried.
        DestroyNow(s->get_gameObject());
    }
}
} // namespace
