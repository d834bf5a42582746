// Game Center's internal calls: every managed declaration finds its native
// function, flags and strings are normalised, and a leaderboard's load
// ticket is made per load and ended by Dispose.
#include "managed/engine-api/SocialGameCenter.h"

#include "Platform/ambrel/New.h"
#include "Platform/gamekit/GameKit.h"
#include "Runtime/online/GameCenter.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::GameCenter;

class GameCenterBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
        gamekit::ResetForTests();
        gamekit::SetStorageFile("");
        gamekit::SetSignInDelay(0);
        ResetGameCenterForTests();
        GameCenterPlatform::ResetForTests();
    }
    void TearDown() override
    {
        gamekit::ResetForTests();
        ResetGameCenterForTests();
    }
};

TEST_F(GameCenterBindings, EveryCallIsRegisteredUnderItsManagedName)
{
    const char* names[] = {
        "GameCenterPlatform::Internal_Authenticate",
        "GameCenterPlatform::Internal_Authenticated",
        "GameCenterPlatform::Internal_UserName",
        "GameCenterPlatform::Internal_UserID",
        "GameCenterPlatform::Internal_Underage",
        "GameCenterPlatform::Internal_UserImage",
        "GameCenterPlatform::Internal_LoadFriends",
        "GameCenterPlatform::Internal_LoadAchievementDescriptions",
        "GameCenterPlatform::Internal_LoadAchievements",
        "GameCenterPlatform::Internal_ReportProgress",
        "GameCenterPlatform::Internal_ReportScore",
        "GameCenterPlatform::Internal_LoadScores",
        "GameCenterPlatform::Internal_ShowAchievementsUI",
        "GameCenterPlatform::Internal_ShowLeaderboardUI",
        "GameCenterPlatform::Internal_LoadUsers",
        "GameCenterPlatform::Internal_ResetAllAchievements",
        "GameCenterPlatform::Internal_ShowDefaultAchievementBanner",
        "GameCenterPlatform::Internal_ShowSpecificLeaderboardUI",
        "GcLeaderboard::Internal_LoadScores",
        "GcLeaderboard::Internal_LoadScoresWithUsers",
        "GcLeaderboard::Loading",
        "GcLeaderboard::Dispose",
    };
    for (const char* name : names)
        EXPECT_NE(LookupInternalCallTarget((std::string("VeltoEngine.SocialPlatforms.GameCenter.") + name).c_str()),
                  nullptr)
            << name;
}

TEST_F(GameCenterBindings, FlagsAndTextsCrossAsTheManagedSideExpects)
{
    for (bool value : {true, false, true})
    {
        GameCenterPlatform::ShowDefaultAchievementCompletionBanner(value);
        EXPECT_EQ(GameCenterDefaultBanner(), value);
    }
    // Signed out: a flag of false and the player's texts, never null.
    EXPECT_FALSE(GameCenterPlatform::Internal_Authenticated());
    EXPECT_EQ(apitest::Text(GameCenterPlatform::Internal_UserName()), gamekit::LocalPlayerAlias());
    EXPECT_EQ(apitest::Text(GameCenterPlatform::Internal_UserID()), gamekit::LocalPlayerID());
    EXPECT_FALSE(GameCenterPlatform::Internal_Underage());
    // The show calls reach the stand-in, the specific board with its scope.
    const int32_t shown = gamekit::ScreensShown();
    GameCenterPlatform::Internal_ShowAchievementsUI();
    GameCenterPlatform::ShowLeaderboardUI(ambrel::NewString("board"), 1);
    EXPECT_EQ(gamekit::ScreensShown(), shown + 2);
    // A null identifier reports under the empty one rather than failing.
    GameCenterPlatform::Internal_ReportProgress(nullptr, 10);
    EXPECT_EQ(gamekit::PendingCompletions(), 1);
}

TEST_F(GameCenterBindings, ALeaderboardGetsATicketPerLoadAndDisposeEndsIt)
{
    Leaderboard* board = ambrel::New<Leaderboard>();
    GcLeaderboard* query = ambrel::New<GcLeaderboard>(board);
    EXPECT_FALSE(query->Loading()); // no load yet
    query->Dispose();               // without a load: only clears the field
    EXPECT_EQ(query->m_NativeRequest, nullptr);

    query->Internal_LoadScoresWithUsers(ambrel::NewString("board"), 2, nullptr);
    void* first = query->m_NativeRequest;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(query->Loading());
    query->Internal_LoadScores(ambrel::NewString("board"), 1, 10, 0, 2);
    EXPECT_NE(query->m_NativeRequest, nullptr);
    EXPECT_NE(query->m_NativeRequest, first); // a new load of its own
    EXPECT_TRUE(query->Loading());
    // Both loads answer (signed out: failed), and loading ends.
    DrainGameCenterCallback();
    EXPECT_FALSE(query->Loading());
    query->Dispose();
    EXPECT_EQ(query->m_NativeRequest, nullptr);
    EXPECT_EQ(GameCenterQueuedCallbacks(), 1u); // the second failure waits for the next frame
}
} // namespace
