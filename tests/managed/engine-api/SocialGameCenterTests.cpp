// The social classes and the Game Center platform through the whole stack:
// managed requests, internal calls, the native layer, the GameKit stand-in
// (on a temporary file and a test clock) and the answers one per frame.
#include "managed/engine-api/Social.h"
#include "managed/engine-api/SocialGameCenter.h"

#include "Platform/ambrel/New.h"
#include "Platform/gamekit/GameKit.h"
#include "Runtime/online/GameCenter.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace socialtest
{
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::GameCenter;

// Checks that a social request answers the caller that made it, with the right result and in the
// right frame. The tests pass managed delegates built over static listener functions, and the
// listeners append to gCalls, so one comparison shows which callback ran, with what result and in
// what order. Requests of a signed-out player answer inside the call itself, while those of a
// signed-in player answer from Frame(), one per drain. Time moves only when a test raises m_Now,
// so a sign-in completes only after both a clock step and a frame.
std::vector<std::string> gCalls; // "name:value" per callback run
// The last array handed to OnArray. gCalls records only a length, so tests read the elements from
// here, and must do so before the next array answer replaces the pointer.
ambrel::Array* gLastArray = nullptr;

void OnBoolA(bool result)
{
    gCalls.push_back(std::string("A:") + (result ? "true" : "false"));
}
void OnBoolB(bool result)
{
    gCalls.push_back(std::string("B:") + (result ? "true" : "false"));
}
// Takes the untyped array base so that one listener can serve the achievement, description and
// score delegates alike. A null array is logged as "array:0", the same as an empty one, so a test
// that needs the difference has to look at gLastArray.
void OnArray(ambrel::Array* results)
{
    gLastArray = results;
    gCalls.push_back("array:" + std::to_string(results != nullptr ? results->length : 0));
}
} // namespace socialtest

// Delegates can only be made over registered managed methods, so the plain functions above become
// methods of a small class without fields. The names given here are the ones ListenerMethod
// compares against.
AMBREL_REGISTER(SocialTestClasses)
{
    ambrel::DefineClass("SocialTests.dll", "Tests", "SocialListener", sizeof(ambrel::Object))
        .Method<&socialtest::OnBoolA>("OnBoolA")
        .Method<&socialtest::OnBoolB>("OnBoolB")
        .Method<&socialtest::OnArray>("OnArray");
}

namespace
{
using namespace VeltoEngine::SocialPlatforms;
using namespace VeltoEngine::SocialPlatforms::GameCenter;
using socialtest::gCalls;

// Searches the registered methods by name and gives null when none matches. The result goes
// straight into NewDelegate, so callers must pass one of the registered names.
const ambrel::Method* ListenerMethod(const char* name)
{
    ambrel::Class* listener = ambrel::FindClassInAnyImage("Tests", "SocialListener");
    for (const ambrel::Method* m : listener->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// D selects the delegate class and the name selects the listener; nothing here compares their
// signatures, so the two must fit. The target is null because the listeners are static.
template <typename D>
D* Callback(const char* name)
{
    return static_cast<D*>(ambrel::NewDelegate(ambrel::ClassOf<D>(), nullptr, ListenerMethod(name)));
}

// A and B differ only in the letter they log, which is enough to tell whose callback ran when two
// requests are open at once.
BoolResultAction* A()
{
    return Callback<BoolResultAction>("OnBoolA");
}
BoolResultAction* B()
{
    return Callback<BoolResultAction>("OnBoolB");
}

// Null becomes a visible marker, so an expectation of "" passes for an empty string only and fails
// for a missing one.
std::string Text(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

class SocialGameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
        bindingtest::InstallMonoManager(); // native textures get their managed wrappers
        // The process id keeps test processes that run side by side out of each other's files.
        m_Folder = std::filesystem::temp_directory_path() / ("social-test-" + std::to_string(getpid()));
        // A run that ended before TearDown may have left a folder under the same process id; its
        // old file must not feed this test.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        // The reset comes before the storage file, clock and delay are set, so that the settings
        // below are the ones in force when the test body starts.
        gamekit::ResetForTests();
        gamekit::SetStorageFile((m_Folder / "gamecenter.txt").string());
        // The lambda captures the fixture and reads m_Now at each call, so adding to the member is
        // all it takes to move time forward.
        gamekit::SetClock([this] { return m_Now; });
        gamekit::SetSignInDelay(1.0);
        // The native layer and the managed platform keep separate state, such as the managed
        // description cache, so both are reset before each test.
        ResetGameCenterForTests();
        GameCenterPlatform::ResetForTests();
        gCalls.clear();
        socialtest::gLastArray = nullptr;
    }
    void TearDown() override
    {
        gamekit::ResetForTests();
        gamekit::SetStorageFile("");
        ResetGameCenterForTests();
        std::filesystem::remove_all(m_Folder);
    }

    // One player-loop frame's Game Center step.
    void Frame(int count = 1)
    {
        // Each pass delivers at most one queued answer, so Frame(3) stands for three frames and
        // not for one that empties the queue.
        for (int i = 0; i < count; ++i)
            DrainGameCenterCallback();
    }

    SocialPlatform* Platform() { return VeltoEngine::Social::get_Active(); }

    // Signs in without a callback, so gCalls is still empty when the test makes its own requests.
    // The clock moves by exactly the delay set in SetUp, and the one frame completes the sign-in,
    // leaving no answer to take up the test's next frame. The ASSERT returns from this helper
    // only; the calling test goes on after a failure.
    void SignIn()
    {
        Platform()->Authenticate(VeltoEngine::Social::get_localUser(), nullptr);
        m_Now += 1.0;
        Frame();
        ASSERT_TRUE(VeltoEngine::Social::get_localUser()->get_authenticated());
    }

    // On the same scale as the sign-in delay: a sign-in begun at 10.0 is due at 11.0.
    double m_Now = 10.0;
    std::filesystem::path m_Folder;
};

TEST_F(SocialGameCenterTest, DefaultsBeforeAnySignIn)
{
    LocalUser* user = VeltoEngine::Social::get_localUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Text(user->get_id()), kDefaultUserID);
    EXPECT_FALSE(user->get_authenticated());
    ASSERT_NE(user->get_friends(), nullptr);
    EXPECT_EQ(user->get_friends()->length, 0u);
    ASSERT_NE(user->get_image(), nullptr);
    EXPECT_EQ(VeltoEngine::Social::get_Active(), VeltoEngine::Social::get_Active()); // kept for the run

    Leaderboard* board = Platform()->CreateLeaderboard();
    // The default range starts at 1, not 0, and asks for ten entries; ranks count from 1 as well,
    // as the leaderboard query below shows.
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), 0);
    EXPECT_EQ(board->get_timeScope(), 2);
    EXPECT_FALSE(Platform()->GetLoading(board));

    Score* score = ambrel::New<Score>(ambrel::NewString("board"), int64_t{5});
    // A score that was never loaded has rank -1, which no ranked score can share, and its
    // formatted text is an empty string and not null.
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_EQ(Text(score->get_formattedValue()), "");
    EXPECT_EQ(Text(score->get_userID()), kDefaultUserID);
    Achievement* achievement = Platform()->CreateAchievement();
    EXPECT_EQ(Text(achievement->get_id()), kDefaultAchievementID);
    EXPECT_FALSE(achievement->get_completed());
}

TEST_F(SocialGameCenterTest, SignInAnswersAfterTheDelayInAFrameAndFillsTheLocalUser)
{
    LocalUser* user = VeltoEngine::Social::get_localUser();
    user->Authenticate(A());
    // The clock still stands at 10.0 and the sign-in is due at 11.0, so frames alone must not
    // complete it.
    Frame(3);
    EXPECT_TRUE(gCalls.empty());
    m_Now += 1.0;
    Frame(); // the stand-in completes and the answer is delivered in the same step
    ASSERT_EQ(gCalls, std::vector<std::string>{"A:true"});
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Text(user->get_userName()), gamekit::LocalPlayerAlias());
    EXPECT_EQ(Text(user->get_id()), gamekit::LocalPlayerID());
    EXPECT_NE(user->get_image(), nullptr);

    // Signed in already: the answer comes at once.
    user->Authenticate(B());
    EXPECT_EQ(gCalls.back(), "B:true");
}

TEST_F(SocialGameCenterTest, ARefusedSignInAnswersFalseAndLeavesTheUserSignedOut)
{
    gamekit::SetSignInRefused(true);
    VeltoEngine::Social::get_localUser()->Authenticate(A());
    // A refusal takes the same path as a success: it waits for the delay and is then delivered by
    // a frame.
    m_Now += 1.0;
    Frame();
    EXPECT_EQ(gCalls, std::vector<std::string>{"A:false"});
    EXPECT_FALSE(VeltoEngine::Social::get_localUser()->get_authenticated());
}

TEST_F(SocialGameCenterTest, RequestsOfASignedOutPlayerFailAtOnceWithOneMessage)
{
    bindingtest::LogRecorder log;
    Platform()->LoadAchievements(Callback<AchievementsAction>("OnArray"));
    // No Frame() has run yet, so the failed load has answered inside the call. The caller still
    // gets its callback, with no elements.
    EXPECT_EQ(gCalls, std::vector<std::string>{"array:0"});
    Platform()->ReportProgress(ambrel::NewString("a"), 50, A());
    Platform()->ReportScore(3, ambrel::NewString("board"), B());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"array:0", "A:false", "B:false"}));
    // One message for each of the three refused requests, the load as well as both reports.
    EXPECT_EQ(log.Count("Not authenticated with Game Center"), 3u);
    Frame(3);
    EXPECT_EQ(gCalls.size(), 3u); // nothing was sent, nothing arrives later
    EXPECT_EQ(GameCenterQueuedCallbacks(), 0u);
}

// Each report keeps its own callback: two reports made before either
// completes answer their own callers once each (one slot would call the
// second caller twice and the first never).
TEST_F(SocialGameCenterTest, EveryProgressReportAnswersItsOwnCallerOnce)
{
    SignIn();
    Platform()->ReportProgress(ambrel::NewString("first"), 100, A());
    Platform()->ReportProgress(ambrel::NewString("second"), 50, B());
    Frame(); // both complete in the stand-in; the first answer is delivered
    EXPECT_EQ(gCalls, std::vector<std::string>{"A:true"});
    Frame();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A:true", "B:true"}));
    // Further frames show that neither callback is kept and run a second time.
    Frame(3);
    EXPECT_EQ(gCalls.size(), 2u);

    // A report below the stored progress changes nothing and still succeeds once.
    Platform()->ReportProgress(ambrel::NewString("second"), 10, A());
    // The stored 50 stands against the reported 10; the load further down reads 50 back.
    Frame(2);
    EXPECT_EQ(gCalls.back(), "A:true");
    EXPECT_EQ(gCalls.size(), 3u);

    Platform()->LoadAchievements(Callback<AchievementsAction>("OnArray"));
    Frame();
    ASSERT_NE(socialtest::gLastArray, nullptr);
    // The listener saw only the base type. The cast holds because the answer came through an
    // AchievementsAction, whose elements are achievements.
    auto* loaded = static_cast<ambrel::ArrayOf<Achievement*>*>(socialtest::gLastArray);
    ASSERT_EQ(loaded->length, 2u);
    EXPECT_EQ(Text((*loaded)[0]->get_id()), "first");
    // Completion goes with the percentage: "first" was reported at 100 and is completed, "second"
    // stays at 50 and is not.
    EXPECT_TRUE((*loaded)[0]->get_completed());
    EXPECT_EQ(Text((*loaded)[1]->get_id()), "second");
    EXPECT_DOUBLE_EQ((*loaded)[1]->get_percentCompleted(), 50);
    EXPECT_FALSE((*loaded)[1]->get_completed());
}

TEST_F(SocialGameCenterTest, AFailedReportAnswersFalseToItsCallerOnly)
{
    SignIn();
    Platform()->ReportProgress(ambrel::NewString("kept"), 20, A());
    Frame(); // A completes while the network is up
    gamekit::SetNetworkAvailable(false);
    Platform()->ReportProgress(ambrel::NewString("lost"), 20, B());
    // One answer is due but two frames run, so a stray second callback, to A or to B, would show
    // in the comparison below.
    Frame(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A:true", "B:false"}));
}

// Progress, score and reset requests share one queue, so their answers keep the order of the
// requests whatever their kind. A serves the first and the third request, which makes the expected
// sequence A, B, A.
TEST_F(SocialGameCenterTest, ThreeQueuedAnswersArriveInThreeFramesInOrder)
{
    SignIn();
    Platform()->ReportProgress(ambrel::NewString("x"), 10, A());
    Platform()->ReportScore(12, ambrel::NewString("board"), B());
    GameCenterPlatform::ResetAllAchievements(A());
    Frame();
    EXPECT_EQ(gCalls.size(), 1u);
    Frame();
    EXPECT_EQ(gCalls.size(), 2u);
    Frame();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A:true", "B:true", "A:true"}));
    // The loop's end-of-frame step is the drain.
    EXPECT_NE(FindPlayerLoopCallback(kStageEndOfFrame, kOrderOnline), nullptr);
}

TEST_F(SocialGameCenterTest, ALeaderboardQueryFillsTheBoardAndEndsLoading)
{
    SignIn();
    // The value needs more than 32 bits: 5000000000 is 1 * 4294967296 + 705032704, so losing the
    // high half would bring back 705032704. The null callback shows that a report may be made
    // without a listener.
    Platform()->ReportScore(int64_t{5000000000}, ambrel::NewString("board"), nullptr);
    Frame(2);
    Leaderboard* board = Platform()->CreateLeaderboard();
    board->set_id(ambrel::NewString("board"));
    Platform()->LoadScores(board, A());
    // Loading is true from the call itself, before any frame, and must be false again once the
    // answer has been delivered.
    EXPECT_TRUE(Platform()->GetLoading(board));
    Frame(2);
    EXPECT_EQ(gCalls, std::vector<std::string>{"A:true"});
    EXPECT_FALSE(Platform()->GetLoading(board));
    ASSERT_EQ(board->get_scores()->length, 1u);
    Score* best = (*board->get_scores())[0];
    EXPECT_EQ(best->get_value(), int64_t{5000000000}); // split over two 32-bit halves on the way
    EXPECT_EQ(best->get_rank(), 1);
    EXPECT_EQ(Text(best->get_userID()), gamekit::LocalPlayerID());
    // Only one score was ever reported to this board, so the whole range is one entry long.
    EXPECT_EQ(board->get_maxRange(), 1u);
    EXPECT_EQ(Text(board->get_title()), "board");
    EXPECT_EQ(board->get_localUserScore()->get_value(), int64_t{5000000000});

    // The platform's own top-score load.
    Platform()->LoadScores(ambrel::NewString("board"), Callback<ScoresAction>("OnArray"));
    // This overload takes a board id and hands the scores to the callback as an array, where the
    // one above fills a board and answers true or false.
    Frame();
    EXPECT_EQ(gCalls.back(), "array:1");
}

TEST_F(SocialGameCenterTest, DescriptionsComeFromTheFileAndClearingToTheSameSizeKeepsTheArray)
{
    {
        // The inner block closes the stream, so the rows are on disk before the path is set again
        // below. A description row is split by tabs; the checks further down read its title, its
        // points (10) and its hidden flag (1 for the second row) back.
        std::ofstream out(m_Folder / "gamecenter.txt");
        out << gamekit::kFileHeader << "\n"
            << "description\tfirst\tFirst steps\tDone\tNot yet\t0\t10\n"
            << "description\tsecret\tSecret\tFound\tHidden\t1\t20\n";
    }
    gamekit::SetStorageFile((m_Folder / "gamecenter.txt").string());
    SignIn();
    Platform()->LoadAchievementDescriptions(Callback<AchievementDescriptionsAction>("OnArray"));
    Frame();
    ASSERT_EQ(gCalls.back(), "array:2");
    auto* list = static_cast<ambrel::ArrayOf<AchievementDescription*>*>(socialtest::gLastArray);
    EXPECT_EQ(Text((*list)[0]->get_title()), "First steps");
    EXPECT_EQ((*list)[0]->get_points(), 10);
    EXPECT_TRUE((*list)[1]->get_hidden());

    // The cache holds two entries here. Clearing to 2 keeps the same array object, while clearing
    // to 3 needs another length and so replaces it.
    ambrel::Array* before = GameCenterPlatform::s_adCache;
    GameCenterPlatform::ClearAchievementDescriptions(2);
    EXPECT_EQ(GameCenterPlatform::s_adCache, before);
    GameCenterPlatform::ClearAchievementDescriptions(3);
    EXPECT_NE(GameCenterPlatform::s_adCache, before);
    // Relies on the clear to 3 just above: the valid indices are 0 to 2, so 3 is the first one
    // outside.
    EXPECT_EQ(apitest::ManagedExceptionOf([] {
                  GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData{}, 3);
              }),
              "IndexOutOfRangeException");
}

TEST_F(SocialGameCenterTest, RecordsConvertToTheSocialClasses)
{
    struct Case
    {
        int32_t low;
        int32_t high;
        int64_t value;
    };
    // The value is high * 4294967296 plus low read as unsigned. {0, 1} gives 4294967296. {-1, 0}
    // has all 32 low bits set and gives 4294967295; extending the sign of the low half would give
    // -1 instead.
    for (const Case& c : {Case{0, 1, int64_t{4294967296}}, Case{-1, 0, int64_t{4294967295}}, Case{7, 0, 7}})
    {
        GcScoreData record{ambrel::NewString("b"), c.low, c.high, 0, ambrel::NewString("f"), ambrel::NewString("p"), 4};
        Score* score = record.ToScore();
        EXPECT_EQ(score->get_value(), c.value);
        EXPECT_EQ(score->get_rank(), 4);
    }
    // The flags arrive as integers, 1 for completed and 0 for hidden, and the date as seconds
    // since 1970: 86400 seconds are one day, hence 2 January.
    GcAchievementData achievement{ambrel::NewString("a"), 100.0, 1, 0, 86400};
    Achievement* converted = achievement.ToAchievement();
    EXPECT_TRUE(converted->get_completed());
    EXPECT_FALSE(converted->get_hidden());
    EXPECT_EQ(ambrel::DateTimeToString(converted->get_lastReportedDate()), "01/02/1970 00:00:00");

    GcUserProfileData profile{ambrel::NewString("Ben"), ambrel::NewString("G:2"), 1, nullptr};
    UserProfile* user = profile.ToUserProfile();
    EXPECT_TRUE(user->get_isFriend());
    EXPECT_EQ(user->get_state(), 3);
    // With a length of 1 only index 0 is valid, so index 1 below is the first one outside. Unlike
    // the description cache, this path logs the error and throws nothing.
    ambrel::ArrayOf<UserProfile*>* one = static_cast<ambrel::ArrayOf<UserProfile*>*>(
        ambrel::NewArray(ambrel::ClassOf<UserProfile>(), 1));
    bindingtest::LogRecorder log;
    profile.AddToArray(one, 1); // outside: logged, nothing stored
    EXPECT_EQ((*one)[0], nullptr);
    EXPECT_EQ(log.Count("User profile index out of range."), 1u);
}

TEST_F(SocialGameCenterTest, FriendsArriveWithPlaceholderImagesAndSignedOutFriendsAnswerFalse)
{
    // Nobody has signed in yet, so the answer is false and comes inside the call, before any
    // frame.
    VeltoEngine::Social::get_localUser()->LoadFriends(A());
    EXPECT_EQ(gCalls, std::vector<std::string>{"A:false"});
    {
        std::ofstream out(m_Folder / "gamecenter.txt");
        out << gamekit::kFileHeader << "\n"
            << "friend\tBen\tG:2\n";
    }
    gamekit::SetStorageFile((m_Folder / "gamecenter.txt").string());
    SignIn();
    VeltoEngine::Social::get_localUser()->LoadFriends(B());
    Frame(3);
    EXPECT_EQ(gCalls.back(), "B:true");
    ambrel::ArrayOf<UserProfile*>* friends = VeltoEngine::Social::get_localUser()->get_friends();
    ASSERT_EQ(friends->length, 1u);
    EXPECT_EQ(Text((*friends)[0]->get_userName()), "Ben");
    EXPECT_TRUE((*friends)[0]->get_isFriend());
    // The friend's row in the file has only a name and an id, yet the profile has an image, so
    // callers need not wait for a picture to get a non-null one.
    EXPECT_NE((*friends)[0]->get_image(), nullptr);
}
} // namespace
