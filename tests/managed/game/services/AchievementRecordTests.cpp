// Achievement records keep their progress under their object's name, pass
// progress to a parent when they complete, and stay local while the service
// has no platform.
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/services/Achievements.h"
#include "managed/game/services/GameCenterService.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace gametest;
using Game::AchievementRecord;
using Game::GameCenterService;
using Game::GameMessenger;

// Drives achievement records directly, without trackers, and checks what they hold in memory, what
// they write to PlayerPrefs and what they would report. A record reaches the service through the
// static GameCenterService::Instance, so a test that needs one installs it before sending
// progress. Completion travels upwards: a full child adds its parentAmount to the parent, which
// then becomes pending itself.
class AchievementRecordTest : public ::testing::Test
{
protected:
    // A service that never woke: no platform, as off the device.
    GameCenterService* NewServiceWithoutPlatform()
    {
        VE::GameObject* go = world.NewGameObject("Service");
        go->SetActive(false);
        // Instance is assigned here by hand, since the inactive object keeps the component from
        // waking and doing any set-up of its own.
        GameCenterService::Instance = go->AddComponent<GameCenterService>();
        return GameCenterService::Instance;
    }
    AchievementRecord* NewRecord(const char* name) { return world.AddScript<AchievementRecord>(name); }

    GameWorld world;
};

TEST_F(AchievementRecordTest, QuartersCompleteAtTheFourthAndGiveTheParentItsAmount)
{
    NewServiceWithoutPlatform();
    AchievementRecord* parent = NewRecord("Parent");
    AchievementRecord* child = NewRecord("Child");
    child->parent = parent;
    child->parentAmount = 0.5f;
    world.Frame();
    // Set beforehand, so that the false read later shows the child's completion cleared it.
    parent->completedOnService = true;
    // Quarters have exact binary forms: three give 0.75 and the fourth gives exactly 1.0, which is
    // why the checks can compare without a tolerance.
    for (int i = 1; i <= 3; ++i)
        child->AddProgress(0.25f);
    EXPECT_FALSE(child->completed);
    EXPECT_EQ(parent->GetProgress(), 0.0f);
    child->AddProgress(0.25f);
    EXPECT_TRUE(child->completed);
    EXPECT_TRUE(child->pending);
    EXPECT_EQ(parent->GetProgress(), 0.5f);
    EXPECT_TRUE(parent->pending);
    EXPECT_FALSE(parent->completedOnService) << "a child's completion reports the parent again";
    // Complete records take nothing more.
    child->AddProgress(0.25f);
    EXPECT_EQ(child->GetProgress(), 1.0f);
    // The default of -1 tells a missing key apart from a stored progress of zero.
    EXPECT_EQ(VE::PlayerPrefs::GetFloat(Str("Child"), -1.0f), 1.0f);
    EXPECT_EQ(VE::PlayerPrefs::GetFloat(Str("Parent"), -1.0f), 0.5f);
}

TEST_F(AchievementRecordTest, RecordsOfOneNameShareTheirStoredProgress)
{
    NewServiceWithoutPlatform();
    AchievementRecord* first = NewRecord("Shared");
    AchievementRecord* second = NewRecord("Shared");
    world.Frame();
    first->AddProgress(0.3f);
    // Both records use the key "Shared", so loading gives the second one the 0.3 that the first
    // one stored.
    second->LoadProgress();
    EXPECT_EQ(second->GetProgress(), 0.3f);
    // A level end without a platform keeps the progress local and pending.
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    EXPECT_TRUE(first->pending);
}

TEST_F(AchievementRecordTest, ALevelEndWithoutTheServiceIsANullReference)
{
    AchievementRecord* record = NewRecord("Lonely");
    world.Frame();
    record->AddProgress(0.5f);
    // Compares just the first 22 characters, the length of the exception's type name, so the
    // message text may vary.
    EXPECT_EQ(ExceptionOf([] { GameMessenger::Broadcast(GameMessenger::LevelEndedEvent); }).substr(0, 22),
              "NullReferenceException");
}

TEST_F(AchievementRecordTest, TheReportedIdAndValueFollowThePlatform)
{
    AchievementRecord* record = NewRecord("Ids");
    record->androidId = Str("android.id");
    record->iosId = Str("ios.id");
    EXPECT_EQ(Text(AchievementRecord::ReportId(record, AchievementRecord::kPlatformIOS)), "ios.id");
    EXPECT_EQ(Text(AchievementRecord::ReportId(record, AchievementRecord::kPlatformAndroid)), "android.id");
    // 7 is neither of the two platforms: the id is then empty and the value below is zero.
    EXPECT_EQ(Text(AchievementRecord::ReportId(record, 7)), "");
    // The same half is 50 on iOS, which counts in percent, and stays 0.5 on Android.
    EXPECT_DOUBLE_EQ(AchievementRecord::ReportValue(0.5f, AchievementRecord::kPlatformIOS), 50.0);
    EXPECT_DOUBLE_EQ(AchievementRecord::ReportValue(0.5f, AchievementRecord::kPlatformAndroid), 0.5);
    EXPECT_DOUBLE_EQ(AchievementRecord::ReportValue(0.5f, 7), 0.0);
}
} // namespace
