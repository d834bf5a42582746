// The Game Center service signs the player in when it wakes and announces the
// result; the achievement list then merges the service's achievements into
// its records, and the records report their progress at level ends, each
// report answered once, until the service has confirmed it.
#include "Platform/gamekit/GameKit.h"
#include "Runtime/online/GameCenter.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/SocialGameCenter.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/services/AchievementTrackers.h"
#include "managed/game/services/Achievements.h"
#include "managed/game/services/GameCenterService.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace gctest
{
namespace SP = VeltoEngine::SocialPlatforms;

// Keeps what a load of the achievements answered.
struct LoadedProbe : ambrel::Object
{
    // Static, so a test reads the answer through the type, whichever probe object received it.
    // SetUp puts both fields back, because statics would otherwise carry one test's answer into
    // the next.
    static ambrel::ArrayOf<SP::Achievement*>* loaded;
    static int32_t answers;
    void OnLoaded(ambrel::ArrayOf<SP::Achievement*>* achievements)
    {
        loaded = achievements;
        // Counted apart from the array, so a null answer still shows as an answer and a second one
        // does not go unnoticed.
        ++answers;
    }
};
ambrel::ArrayOf<SP::Achievement*>* LoadedProbe::loaded = nullptr;
int32_t LoadedProbe::answers = 0;
} // namespace gctest

AMBREL_MANAGED_NAME(gctest::LoadedProbe, "GameTests", "LoadedProbe")

AMBREL_REGISTER(GameCenterServiceTestClasses)
{
    // Tests pass the text "OnLoaded" to AchievementsActionFor to bind the callback, so the
    // registered name and those calls have to change together.
    ambrel::DefineClass<gctest::LoadedProbe>(gametest::kTestAssembly, "GameTests", "LoadedProbe")
        .Method<&gctest::LoadedProbe::OnLoaded>("OnLoaded");
}

namespace
{
using namespace gametest;
using Game::AchievementList;
using Game::AchievementRecord;
using Game::GameCenterService;
using Game::GameMessenger;
using gctest::LoadedProbe;
namespace SP = VeltoEngine::SocialPlatforms;
using SP::GameCenter::GameCenterPlatform;

// The boxed argument of the latest sign-in result. Null means that nothing was announced, which is
// different from a boxed false for a refused sign-in.
ambrel::Object* gSignInResult = nullptr;

// Time is simulated: the native layer reads the member now, which only Frame advances. With a
// delay of 0.2 and steps of 0.05 a sign-in takes about four frames, so a test can look at the
// state before the answer and then call Settle.
class GameCenterServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameCenter();
        // The lambda captures the fixture, so the clock must not be read after the fixture is
        // gone.
        gamekit::SetClock([this] { return now; });
        gamekit::SetSignInDelay(0.2);
        probe = world.NewGameObject("Probe");
        gSignInResult = nullptr;
        GameMessenger::AddListener(GameMessenger::SignInResultEvent, probe,
                                   RecorderCallback("result", [](ambrel::Object* argument) { gSignInResult = argument; }));
        GameMessenger::AddListener(GameMessenger::SignedInEvent, probe, RecorderCallback("signed in"));
        LoadedProbe::loaded = nullptr;
        LoadedProbe::answers = 0;
    }
    void TearDown() override
    {
        // The world is a member and outlives TearDown, so the probe still exists when its
        // listeners are taken off.
        GameMessenger::RemoveListener(GameMessenger::SignInResultEvent, probe);
        GameMessenger::RemoveListener(GameMessenger::SignedInEvent, probe);
        ResetGameCenter();
        // ResetGameCenter ends by setting the test's file again, so the path is replaced before
        // the file is removed for the last time.
        gamekit::SetStorageFile("");
        std::remove(storage.c_str());
        gSignInResult = nullptr;
        LoadedProbe::loaded = nullptr;
    }
    // A storage file of the test's own, gone before and after: the native
    // layer would otherwise pick the one in the user's data folder.
    void ResetGameCenter()
    {
        // Resets from the managed platform through the runtime down to the native layer. The file
        // is deleted before its path is set, so the native layer is never pointed at what an
        // earlier test stored.
        GameCenterPlatform::ResetForTests();
        ResetGameCenterForTests();
        gamekit::ResetForTests();
        std::remove(storage.c_str());
        gamekit::SetStorageFile(storage);
    }

    void Frame()
    {
        // The clock moves first, so the frame already runs at the new time.
        now += 0.05;
        world.Frame(0.05);
    }
    // Frames until nothing is left to answer.
    void Settle()
    {
        // Waits for both the native completions and the callbacks queued in the runtime. The limit
        // of 100 frames, five simulated seconds, keeps a lost answer from hanging the test;
        // reaching it is no failure here, so the caller's checks have to notice.
        for (int i = 0; i < 100 && (gamekit::PendingCompletions() > 0 || GameCenterQueuedCallbacks() > 0); ++i)
            Frame();
        // Runs even when nothing was waiting, so each Settle gives the scripts at least one frame.
        Frame();
    }
    static int32_t WaitingReports()
    {
        // The list may not exist before a first report, which counts as none waiting.
        return GameCenterPlatform::s_ProgressCallbacks != nullptr ? GameCenterPlatform::s_ProgressCallbacks->size : 0;
    }

    GameCenterService* NewService()
    {
        // Returns once the sign-in started by the wake has been answered, so a test that wants a
        // refusal must set it before calling this.
        GameCenterService* service = world.AddScript<GameCenterService>("GameCenter", [](GameCenterService* s) {
            s->iosBoardId = Str("board.ios");
            s->androidBoardId = Str("board.android");
        });
        Settle();
        return service;
    }
    // The service's percentage of an achievement id; -1 when it has none.
    double ServicePercent(const char* id)
    {
        auto* reader = VE::New<LoadedProbe>();
        // The counter keeps growing within a test, so one call is checked by the difference:
        // exactly one answer per load.
        const int32_t before = LoadedProbe::answers;
        // The request goes through the static Instance, so the test has to create the service
        // first.
        GameCenterService::Instance->LoadAchievements(GameCenterService::AchievementsActionFor(reader, "OnLoaded"));
        Settle();
        EXPECT_EQ(LoadedProbe::answers, before + 1);
        for (uintptr_t i = 0; LoadedProbe::loaded != nullptr && i < LoadedProbe::loaded->length; ++i)
        {
            SP::Achievement* a = (*LoadedProbe::loaded)[i];
            if (Text(a->get_id()) == id)
                return a->get_percentCompleted();
        }
        return -1.0;
    }
    AchievementRecord* NewRecord(const char* name, const char* iosId, VE::GameObject* parent = nullptr)
    {
        // The object's name matters: the record's progress is kept in the preferences under it,
        // while iosId is the id the service knows.
        VE::GameObject* go = world.NewGameObject(name);
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform());
        auto* record = go->AddComponent<AchievementRecord>();
        record->iosId = Str(iosId);
        return record;
    }
    // The level-end screen's won path for a level object's name.
    void WinLevel(Game::LevelEndScreen* screen, const char* levelName)
    {
        Game::LevelSpawner::currentLevelName = Str(levelName);
        screen->ShowWon(2);
    }

    // Must stay above storage, whose initializer reads prefsPath; members are initialized in the
    // order of their declaration.
    GameWorld world;
    std::string storage = world.prefsPath + ".gamecenter";
    VE::GameObject* probe = nullptr;
    double now = 0.0;
};

TEST_F(GameCenterServiceTest, WakeSignsInAndAnnouncesTheResultThenTheSignIn)
{
    LogRecorder log;
    // Added directly and not through NewService, which would settle and hide the moment before the
    // answer.
    GameCenterService* service = world.AddScript<GameCenterService>("GameCenter");
    EXPECT_EQ(GameCenterService::Instance, service);
    EXPECT_NE(service->platform, nullptr);
    EXPECT_TRUE(Journal().empty()) << "the sign-in answers later";
    Settle();
    // Comparing the whole journal checks the order and also that neither event came twice.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"result", "signed in"}));
    ASSERT_NE(gSignInResult, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(ambrel::Unbox(gSignInResult)));
    EXPECT_TRUE(VE::Social::get_localUser()->get_authenticated());
}

TEST_F(GameCenterServiceTest, ARefusedSignInIsAnErrorWithoutSignedIn)
{
    LogRecorder log;
    gamekit::SetSignInRefused(true);
    NewService();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"result"}));
    ASSERT_NE(gSignInResult, nullptr);
    EXPECT_FALSE(*static_cast<bool*>(ambrel::Unbox(gSignInResult)));
    bool errorLogged = false;
    for (const auto& entry : log.Entries())
        errorLogged = errorLogged || entry.message.find(GameCenterService::kSignInFailedText) != std::string::npos;
    EXPECT_TRUE(errorLogged);
}

TEST_F(GameCenterServiceTest, ShowingTheAchievementsWhileSignedOutSignsInFirst)
{
    LogRecorder log;
    gamekit::SetSignInRefused(true);
    GameCenterService* service = NewService();
    gamekit::SetSignInRefused(false);
    service->ShowAchievements();
    // Still nothing on screen: the request waits for the new sign-in and is carried out after its
    // answer.
    EXPECT_EQ(gamekit::ScreensShown(), 0);
    Settle();
    EXPECT_EQ(gamekit::ScreensShown(), 1);
    service->ShowLeaderboards(); // now signed in: at once
    EXPECT_EQ(gamekit::ScreensShown(), 2);
}

TEST_F(GameCenterServiceTest, WithoutAPlatformTheRequestsTakeTheSignedOutPath)
{
    LogRecorder log;
    GameCenterService* service = NewService();
    // The sign-in has already succeeded here, so a null platform alone must be enough to count as
    // signed out.
    service->platform = nullptr; // as off the device
    EXPECT_EQ(ExceptionOf([&] { service->ShowAchievements(); }), "");
    EXPECT_EQ(ExceptionOf([&] { service->ShowLeaderboards(); }), "");
    EXPECT_EQ(ExceptionOf([&] { service->ReportScore(10); }), "");
    auto* reader = VE::New<LoadedProbe>();
    EXPECT_EQ(ExceptionOf([&] {
                  service->LoadAchievements(GameCenterService::AchievementsActionFor(reader, "OnLoaded"));
              }),
              "");
    // Checked before any frame runs: without a platform the answer comes inside the call, as an
    // empty array and not as null.
    EXPECT_EQ(LoadedProbe::answers, 1);
    ASSERT_NE(LoadedProbe::loaded, nullptr);
    EXPECT_EQ(LoadedProbe::loaded->length, 0u);
    Settle();
    EXPECT_EQ(gamekit::ScreensShown(), 0);
}

TEST_F(GameCenterServiceTest, TheListMergesTheServiceStateAndCompletedOnesAreNotReported)
{
    LogRecorder log;
    GameCenterService* service = NewService();
    // Puts the state on the service directly, without any record taking part.
    for (auto [id, percent] : {std::pair{"ach.half", 50.0}, std::pair{"ach.low", 50.0}, std::pair{"ach.done", 100.0}})
        service->platform->ReportProgress(Str(id), percent, nullptr);
    Settle();

    // Two opposite cases against 50 percent on the service: Half is behind locally with 0.2, Ahead
    // is in front with 0.8. The merge keeps the larger, giving 0.5 and 0.8.
    VE::PlayerPrefs::SetFloat(Str("Half"), 0.2f);
    VE::PlayerPrefs::SetFloat(Str("Ahead"), 0.8f);
    VE::GameObject* root = world.NewGameObject("Achievements");
    // While the root is inactive nothing under it wakes, so the list and its records can be put
    // together completely before they start.
    root->SetActive(false);
    auto* list = root->AddComponent<AchievementList>();
    AchievementRecord* half = NewRecord("Half", "ach.half", root);
    AchievementRecord* ahead = NewRecord("Ahead", "ach.low", root);
    AchievementRecord* done = NewRecord("Done", "ach.done", root);
    root->SetActive(true);
    Frame(); // the records read their progress
    // Called by hand because the service signed in before the list existed, so the list missed
    // that event.
    list->OnSignedIn(nullptr);
    Settle();
    EXPECT_EQ(half->GetProgress(), 0.5f);
    EXPECT_EQ(ahead->GetProgress(), 0.8f);
    EXPECT_TRUE(done->completedOnService);
    EXPECT_TRUE(done->completed);
    EXPECT_EQ(half->achievement->get_id()->length, 8);

    // Forces the flag to show that completedOnService alone holds the report back.
    done->pending = true;
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    EXPECT_EQ(WaitingReports(), 0) << "nothing pending apart from the one completed on the service";
}

TEST_F(GameCenterServiceTest, ATrackerCompletesAnAchievementAcrossTwoLevelsAndItIsReportedOnce)
{
    LogRecorder log;
    NewService();
    auto* screen = world.AddScript<Game::LevelEndScreen>("LevelEnd");
    AchievementRecord* throws = NewRecord("TwoThrows", "ach.throws");
    AchievementRecord* second = NewRecord("SecondLevel", "ach.level2");
    auto* throwTracker = world.AddScript<Game::ThrowTracker>("ThrowTracker", [&](Game::ThrowTracker* t) {
        t->record = throws;
        // Two throws are needed, so each one adds a half: 0.5 after the first, complete after the
        // second.
        t->count = 2;
    });
    world.AddScript<Game::LevelWonTracker>("Level2Tracker", [&](Game::LevelWonTracker* t) {
        t->record = second;
        t->levelName = Str("G1_L2");
    });
    Frame();
    ASSERT_EQ(throwTracker->count, 2);

    // Level 1: one throw, won; half the achievement goes to the service.
    GameMessenger::Broadcast(GameMessenger::ThrowEvent);
    EXPECT_EQ(throws->GetProgress(), 0.5f);
    WinLevel(screen, "G1_L1(Clone)");
    // Only the throws record has progress; the other waits for its own level, so a single report
    // goes out.
    EXPECT_EQ(WaitingReports(), 1);
    Settle();
    EXPECT_FALSE(throws->pending);
    EXPECT_DOUBLE_EQ(ServicePercent("ach.throws"), 50.0);

    // Level 2: the second throw completes it; both records report at the
    // one level end and each hears its own answer.
    GameMessenger::Broadcast(GameMessenger::ThrowEvent);
    // The tracker was given "G1_L2" without the suffix, so the match has to work for the name of a
    // spawned copy too.
    WinLevel(screen, "G1_L2(Clone)");
    EXPECT_TRUE(throws->completed);
    EXPECT_TRUE(second->completed);
    EXPECT_EQ(WaitingReports(), 2);
    Settle();
    EXPECT_FALSE(throws->pending);
    EXPECT_FALSE(second->pending);
    EXPECT_DOUBLE_EQ(ServicePercent("ach.throws"), 100.0);
    EXPECT_DOUBLE_EQ(ServicePercent("ach.level2"), 100.0);

    // Confirmed: later level ends send nothing.
    WinLevel(screen, "G1_L3(Clone)");
    screen->ShowLost();
    EXPECT_EQ(WaitingReports(), 0);
    // Checked as well as the callback list, so a request sent without a callback would also show.
    EXPECT_EQ(gamekit::PendingCompletions(), 0);
}

TEST_F(GameCenterServiceTest, AFailedReportIsRetriedAtTheNextLevelEnd)
{
    LogRecorder log;
    NewService();
    AchievementRecord* record = NewRecord("Retry", "ach.retry");
    Frame();
    record->AddProgress(0.5f);
    gamekit::SetNetworkAvailable(false);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    Settle();
    // A failed answer leaves the flag set, and that flag is what makes the next level end send the
    // report again.
    EXPECT_TRUE(record->pending);
    gamekit::SetNetworkAvailable(true);
    GameMessenger::Broadcast(GameMessenger::LevelEndedEvent);
    Settle();
    EXPECT_FALSE(record->pending);
    // Still 50 after two attempts: a report carries the record's whole progress and not an
    // addition to it.
    EXPECT_DOUBLE_EQ(ServicePercent("ach.retry"), 50.0);
}
} // namespace
