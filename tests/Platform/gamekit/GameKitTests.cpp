// The GameKit stand-in: delayed sign-in on an injected clock, completions in
// request order at Poll only, the storage file (kept across a restart,
// rewritten whole, damaged lines skipped) and the injected failures.
#include "Platform/gamekit/GameKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Drives the process-wide gamekit service with a clock the test moves by hand and a storage file
// in a folder of its own. A request only queues work; its completion runs in Poll, so results
// captured by reference are filled there and must outlive that call. Tests queue requests, advance
// m_Now if a delay matters, poll, and then check the results, the file or the state after Restart.
// Because the service is global, it is reset both before and after a test.
class GameKitTest : public ::testing::Test
{
protected:
    // The reset comes first, since the service may hold state from an earlier test. The folder is
    // emptied before its path is handed over. The clock captures this and reads m_Now at the time
    // of the call, so adding to m_Now is all it takes to let time pass.
    void SetUp() override
    {
        gamekit::ResetForTests();
        m_Folder = std::filesystem::temp_directory_path() / ("gamekit-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        m_Path = (m_Folder / "gamecenter.txt").string();
        gamekit::SetStorageFile(m_Path);
        gamekit::SetClock([this] { return m_Now; });
    }
    // The storage path is replaced separately because ResetForTests keeps it, which Restart relies
    // on.
    void TearDown() override
    {
        gamekit::ResetForTests();
        gamekit::SetStorageFile("");
        std::filesystem::remove_all(m_Folder);
    }

    // Even with a delay of 0 the sign-in needs a Poll to complete. A failing ASSERT here leaves
    // only this helper, not the calling test.
    void SignIn()
    {
        gamekit::SetSignInDelay(0);
        gamekit::Authenticate([](gamekit::Error) {});
        gamekit::Poll();
        ASSERT_TRUE(gamekit::IsAuthenticated());
    }

    std::string FileText()
    {
        std::ifstream in(m_Path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A restart: the service forgets everything but the file.
    void Restart()
    {
        // The reset drops the session and the clock has to be installed again, but the storage
        // path stays, so the new sign-in works on the same file.
        gamekit::ResetForTests();
        gamekit::SetClock([this] { return m_Now; });
        SignIn();
    }

    double m_Now = 100.0;
    std::filesystem::path m_Folder;
    std::string m_Path;
};

TEST_F(GameKitTest, SignInCompletesAfterItsDelayAndNeverInsideTheCall)
{
    gamekit::SetSignInDelay(2.0);
    std::vector<std::string> results;
    // An error that tests false means success. The lambda turns both outcomes into text, so one
    // list shows whether the completion ran, how often and with what result.
    gamekit::Authenticate([&](gamekit::Error error) { results.push_back(error ? *error : "ok"); });
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(gamekit::Poll(), 0);
    // The request was made at 100 with a delay of 2, so nothing is due at 101. At 102 it is: the
    // due time itself counts.
    m_Now += 1.0;
    EXPECT_EQ(gamekit::Poll(), 0);
    EXPECT_FALSE(gamekit::IsAuthenticated());
    m_Now += 1.0;
    EXPECT_EQ(gamekit::Poll(), 1);
    ASSERT_EQ(results, std::vector<std::string>{"ok"});
    EXPECT_TRUE(gamekit::IsAuthenticated());
    EXPECT_EQ(gamekit::LocalPlayerAlias(), "Player");
}

TEST_F(GameKitTest, InjectedFailuresLeaveThePlayerSignedOut)
{
    struct Case
    {
        bool network;
        bool refused;
        const char* error;
    };
    // Network is on in the refusal case and refusal is off in the network case, so an error can
    // have only one cause. The reset in the loop keeps the first failure out of the second round.
    for (const Case& c : {Case{false, false, gamekit::kNoNetworkError}, Case{true, true, gamekit::kSignInRefusedError}})
    {
        gamekit::ResetForTests();
        gamekit::SetClock([this] { return m_Now; });
        gamekit::SetSignInDelay(0);
        gamekit::SetNetworkAvailable(c.network);
        gamekit::SetSignInRefused(c.refused);
        std::string seen = "none";
        gamekit::Authenticate([&](gamekit::Error error) { seen = error ? *error : "ok"; });
        gamekit::Poll();
        EXPECT_EQ(seen, c.error);
        EXPECT_FALSE(gamekit::IsAuthenticated());
    }
}

TEST_F(GameKitTest, CompletionsRunInRequestOrderAndAYoungerOneWaitsForAnOlder)
{
    // The sign-in is due at 105 and the report at once. Polling at 100 returns 0 instead of
    // letting the report overtake; at 105 one poll runs both.
    gamekit::SetSignInDelay(5.0);
    std::vector<std::string> order;
    gamekit::Authenticate([&](gamekit::Error) { order.push_back("sign-in"); });
    gamekit::ReportAchievement("a", 10, false, [&](gamekit::Error) { order.push_back("report"); });
    EXPECT_EQ(gamekit::Poll(), 0); // the report is due but waits for the sign-in
    m_Now += 5.0;
    EXPECT_EQ(gamekit::Poll(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"sign-in", "report"}));

    // A completion that requests again is answered at a later poll.
    order.clear();
    gamekit::LoadAchievements([&](const std::vector<gamekit::Achievement>&, gamekit::Error) {
        order.push_back("load");
        gamekit::LoadAchievements(
            [&](const std::vector<gamekit::Achievement>&, gamekit::Error) { order.push_back("again"); });
    });
    EXPECT_EQ(gamekit::Poll(), 1);
    EXPECT_EQ(gamekit::Poll(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"load", "again"}));
}

TEST_F(GameKitTest, RequestsOfASignedOutPlayerOrWithoutNetworkFail)
{
    std::vector<std::string> errors;
    auto record = [&](gamekit::Error error) { errors.push_back(error ? *error : "ok"); };
    gamekit::ReportAchievement("a", 50, false, record);
    gamekit::ReportScore("board", 7, record);
    gamekit::Poll();
    EXPECT_EQ(errors, (std::vector<std::string>{gamekit::kNotAuthenticatedError, gamekit::kNotAuthenticatedError}));
    // The player signs in while the network is still up and loses it afterwards, since signing in
    // without it would fail. The errors that follow then come from the network and not from a
    // missing session.
    SignIn();
    gamekit::SetNetworkAvailable(false);
    errors.clear();
    gamekit::ReportAchievement("a", 50, false, record);
    gamekit::ResetAchievements(record);
    gamekit::Poll();
    EXPECT_EQ(errors, (std::vector<std::string>{gamekit::kNoNetworkError, gamekit::kNoNetworkError}));
    EXPECT_FALSE(std::filesystem::exists(m_Path)); // nothing was written
}

TEST_F(GameKitTest, AchievementsAndScoresSurviveARestartAndProgressOnlyGrows)
{
    SignIn();
    // Of the three reports with the banner flag set, only the one at 100 percent completes an
    // achievement, hence one banner. The later 20 does not lower the stored 40.
    gamekit::ReportAchievement("first", 40, true, [](gamekit::Error e) { EXPECT_EQ(e, nullptr); });
    gamekit::ReportAchievement("first", 20, true, [](gamekit::Error e) { EXPECT_EQ(e, nullptr); });
    gamekit::ReportAchievement("done", 100, true, [](gamekit::Error e) { EXPECT_EQ(e, nullptr); });
    gamekit::ReportScore("board", 30, [](gamekit::Error) {});
    gamekit::ReportScore("board", 10, [](gamekit::Error) {}); // lower: the best stays
    gamekit::Poll();
    EXPECT_EQ(gamekit::CompletionBannersShown(), 1);
    // No temporary file may remain beside the storage file once a write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(m_Path + ".tmp"));

    Restart();
    std::vector<gamekit::Achievement> loaded;
    gamekit::LoadAchievements([&](const std::vector<gamekit::Achievement>& list, gamekit::Error) { loaded = list; });
    gamekit::LeaderboardResult board;
    gamekit::LeaderboardQuery query;
    query.category = "board";
    gamekit::LoadScores(query, [&](const gamekit::LeaderboardResult& r, gamekit::Error) { board = r; });
    gamekit::Poll();
    ASSERT_EQ(loaded.size(), 2u);
    // "done" comes first although it was reported after "first", so the list does not follow the
    // order of the reports.
    EXPECT_EQ(loaded[0].identifier, "done");
    EXPECT_TRUE(loaded[0].IsCompleted());
    EXPECT_EQ(loaded[1].identifier, "first");
    EXPECT_DOUBLE_EQ(loaded[1].percentComplete, 40);
    ASSERT_EQ(board.scores.size(), 1u);
    EXPECT_EQ(board.scores[0].value, 30);
    EXPECT_EQ(board.scores[0].rank, 1);
    EXPECT_TRUE(board.hasLocalPlayerScore);
    EXPECT_EQ(board.maxRange, 1u);

    // The reset is stored too.
    gamekit::ResetAchievements([](gamekit::Error e) { EXPECT_EQ(e, nullptr); });
    gamekit::Poll();
    Restart();
    gamekit::LoadAchievements([&](const std::vector<gamekit::Achievement>& list, gamekit::Error) { loaded = list; });
    gamekit::Poll();
    EXPECT_TRUE(loaded.empty());
}

TEST_F(GameKitTest, TheFileKeepsDescriptionsAndOddTextAndSkipsDamagedLines)
{
    {
        // Fields are separated by real tabs, while a tab or line break inside a field is written
        // as a backslash and a letter; the doubled backslashes produce that. The "broken"
        // description lacks fields and the achievement has no numeric percentage, so both lines
        // must be skipped without losing their neighbours. The inner scope closes the stream, so
        // the text is on disk before the service reads it.
        std::ofstream out(m_Path);
        out << gamekit::kFileHeader << "\n"
            << "player\tAnna\\tB\tG:42\t1\n"
            << "friend\tBen\tG:43\n"
            << "description\tfirst\tFirst\\nsteps\tdone\tnot yet\t0\t10\n"
            << "description\tbroken\tno points\n"
            << "achievement\tfirst\tnot-a-number\t0\t5\n"
            << "score\tboard\t12\t5\tG:43\n";
    }
    // SetUp named this path before the file existed, so it is set again now that there is
    // something to load.
    gamekit::SetStorageFile(m_Path);
    SignIn();
    EXPECT_EQ(gamekit::LocalPlayerAlias(), "Anna\tB");
    EXPECT_EQ(gamekit::LocalPlayerID(), "G:42");
    EXPECT_TRUE(gamekit::LocalPlayerIsUnderage());
    std::vector<gamekit::AchievementDescription> descriptions;
    std::vector<gamekit::Achievement> achievements;
    std::vector<std::string> friends;
    gamekit::LoadAchievementDescriptions(
        [&](const std::vector<gamekit::AchievementDescription>& list, gamekit::Error) { descriptions = list; });
    gamekit::LoadAchievements(
        [&](const std::vector<gamekit::Achievement>& list, gamekit::Error) { achievements = list; });
    gamekit::LoadFriendIdentifiers([&](const std::vector<std::string>& ids, gamekit::Error) { friends = ids; });
    gamekit::Poll();
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].title, "First\nsteps");
    EXPECT_EQ(descriptions[0].maximumPoints, 10);
    EXPECT_TRUE(achievements.empty());
    EXPECT_EQ(friends, std::vector<std::string>{"G:43"});

    // A write keeps the descriptions and the escapes.
    gamekit::ReportAchievement("first", 100, false, [](gamekit::Error) {});
    gamekit::Poll();
    const std::string text = FileText();
    EXPECT_NE(text.find("player\tAnna\\tB\tG:42\t1"), std::string::npos) << text;
    EXPECT_NE(text.find("description\tfirst\tFirst\\nsteps"), std::string::npos) << text;
    EXPECT_NE(text.find("achievement\tfirst\t100"), std::string::npos) << text;
}

TEST_F(GameKitTest, AWriteThatFailsReportsTheErrorAndKeepsTheOldState)
{
    SignIn();
    gamekit::ReportAchievement("kept", 50, false, [](gamekit::Error) {});
    gamekit::Poll();
    // The folder is gone: the temporary file cannot be made.
    std::filesystem::remove_all(m_Folder);
    std::string seen = "none";
    gamekit::ReportAchievement("lost", 50, false, [&](gamekit::Error e) { seen = e ? *e : "ok"; });
    gamekit::Poll();
    EXPECT_EQ(seen, gamekit::kStorageError);
    // The file is gone, so this list comes from memory. It must lack "lost": a report that could
    // not be stored is not kept in memory either, and the caller's error matches what is seen
    // later.
    std::vector<gamekit::Achievement> loaded;
    gamekit::LoadAchievements([&](const std::vector<gamekit::Achievement>& list, gamekit::Error) { loaded = list; });
    gamekit::Poll();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].identifier, "kept");
}
} // namespace
