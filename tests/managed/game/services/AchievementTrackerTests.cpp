// Achievement trackers turn game events into progress on their record:
// counting trackers complete at exactly the count-th event, level trackers
// read the won level's name, the repeat and play-time trackers keep their
// state across runs, and the skin trackers read the selected skin.
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/services/AchievementTrackers.h"
#include "managed/game/services/Achievements.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Skins.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace gametest;
using Game::AchievementRecord;
using Game::GameMessenger;

// Feeds trackers with broadcast events, or with direct calls where an exception is expected, and
// reads the result from the record each one is tied to. Trackers start listening in the world's
// first frame, so the tests set counts, limits and lists and then run a frame before the first
// event. Runs of the game are imitated by destroying a tracker and adding another under the same
// name, which leaves stored values as the link between them.
class AchievementTrackerTest : public ::testing::Test
{
protected:
    AchievementRecord* NewRecord(const char* name) { return world.AddScript<AchievementRecord>(name); }
    template <typename T> T* NewTracker(const char* name, AchievementRecord* record)
    {
        // The callback fills in the record before the script wakes, so the tracker never runs
        // without one.
        return world.AddScript<T>(name, [&](T* tracker) { tracker->record = record; });
    }
    static void Won(const char* level) { GameMessenger::Broadcast(GameMessenger::LevelWonEvent, Str(level)); }

    GameWorld world;
};

TEST_F(AchievementTrackerTest, CountingTrackersCompleteAtExactlyTheCountthEvent)
{
    // Single-precision sums of 1/count overshoot or fall short for many of
    // these counts; whole steps do not.
    for (int32_t count : {1, 3, 10, 12, 19, 23, 27, 28, 50, 100})
    {
        SCOPED_TRACE(count);
        // Each count gets its own name because progress is stored by name; a shared one would
        // start the next round already complete.
        const std::string name = "Throws" + std::to_string(count);
        AchievementRecord* record = NewRecord(name.c_str());
        auto* tracker = NewTracker<Game::ThrowTracker>((name + "Tracker").c_str(), record);
        tracker->count = count;
        world.Frame();
        // Sends one event fewer than needed. With a count of 1 the loop does not run, so the
        // progress is still zero, which the check below allows for.
        for (int32_t i = 1; i < count; ++i)
            GameMessenger::Broadcast(GameMessenger::ThrowEvent);
        EXPECT_LT(record->GetProgress(), 1.0f);
        EXPECT_FALSE(record->completed);
        EXPECT_TRUE(count == 1 || record->GetProgress() > 0.0f);
        GameMessenger::Broadcast(GameMessenger::ThrowEvent);
        // Compared exactly: a sum that stopped at 0.99999994 would fail here.
        EXPECT_EQ(record->GetProgress(), 1.0f);
        EXPECT_TRUE(record->completed);
        // A tracker left alive would go on hearing the throws of the following rounds.
        DestroyNow(tracker->get_gameObject());
    }
}

TEST_F(AchievementTrackerTest, EachCountingTrackerHearsItsOwnEvent)
{
    struct Case
    {
        const char* event;
        AchievementRecord* record;
    } cases[3] = {};
    auto* throws = NewTracker<Game::ThrowTracker>("ThrowTracker", NewRecord("ThrowRecord"));
    auto* contacts = NewTracker<Game::ContactTracker>("ContactTracker", NewRecord("ContactRecord"));
    auto* hits = NewTracker<Game::TargetHitTracker>("HitTracker", NewRecord("HitRecord"));
    // Throw and hit trackers come with a count of 10; the contact tracker has no such default,
    // which the next test relies on.
    EXPECT_EQ(throws->count, 10);
    EXPECT_EQ(hits->count, 10);
    throws->count = 2;
    contacts->count = 2;
    hits->count = 2;
    cases[0] = {GameMessenger::ThrowEvent, throws->record};
    cases[1] = {GameMessenger::ContactEvent, contacts->record};
    cases[2] = {GameMessenger::TargetHitEvent, hits->record};
    world.Frame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        GameMessenger::Broadcast(c.event);
        // The address comparison finds the case whose event was sent: one event of two gives it
        // 0.5, and the others must stay at zero.
        for (const Case& other : cases)
            EXPECT_EQ(other.record->GetProgress(), &other == &c ? 0.5f : 0.0f);
        // Back to zero, because the next round expects this record to be untouched by another
        // event.
        c.record->SetProgress(0.0f);
    }
}

TEST_F(AchievementTrackerTest, AContactTrackerWithoutACountCompletesAtTheFirstContact)
{
    // The count is left as the tracker was created, so a single contact has to be enough.
    auto* contacts = NewTracker<Game::ContactTracker>("ContactTracker", NewRecord("ContactRecord"));
    world.Frame();
    GameMessenger::Broadcast(GameMessenger::ContactEvent);
    EXPECT_TRUE(contacts->record->completed);
}

TEST_F(AchievementTrackerTest, CountsResumeFromTheStoredProgress)
{
    AchievementRecord* record = NewRecord("Hits");
    auto* tracker = NewTracker<Game::TargetHitTracker>("HitTracker", record);
    tracker->count = 12;
    world.Frame();
    // Stores 7 of 12, a fraction with no exact binary form; the next run has to get back to seven
    // whole steps from the rounded value.
    for (int i = 0; i < 7; ++i)
        GameMessenger::Broadcast(GameMessenger::TargetHitEvent);
    DestroyNow(tracker->get_gameObject());
    DestroyNow(record->get_gameObject());

    // The next run reads the progress back and needs exactly the rest.
    record = NewRecord("Hits");
    tracker = NewTracker<Game::TargetHitTracker>("HitTracker", record);
    tracker->count = 12;
    world.Frame();
    // Seven stored hits and these four make 11 of 12; the one after them is the twelfth.
    for (int i = 0; i < 4; ++i)
        GameMessenger::Broadcast(GameMessenger::TargetHitEvent);
    EXPECT_FALSE(record->completed);
    GameMessenger::Broadcast(GameMessenger::TargetHitEvent);
    EXPECT_TRUE(record->completed);
}

TEST_F(AchievementTrackerTest, ALevelWonTrackerMatchesTheWonLevelWithoutItsCloneSuffix)
{
    auto* tracker = NewTracker<Game::LevelWonTracker>("Level3Tracker", NewRecord("Level3"));
    tracker->levelName = Str("G1_L3");
    world.Frame();
    // "G1_L30" begins with the wanted name and "G2_L3" ends in the same level, so a match on just
    // a part of the name would show up here.
    for (const char* other : {"G1_L30(Clone)", "G1_L2(Clone)", "G2_L3(Clone)"})
        Won(other);
    EXPECT_EQ(tracker->record->GetProgress(), 0.0f);
    // The spaces at both ends are trimmed along with the suffix before the names are compared.
    Won(" G1_L3(Clone) ");
    EXPECT_TRUE(tracker->record->completed);
    EXPECT_EQ(Text(Game::AchievementTracker::LevelText(Str("G4_L7(Clone)"))), "G4_L7");
}

TEST_F(AchievementTrackerTest, ALevelRepeatTrackerAdvancesPastTheWinLimitAndKeepsItsCountsAcrossRuns)
{
    AchievementRecord* record = NewRecord("Repeat");
    auto* tracker = NewTracker<Game::LevelRepeatTracker>("RepeatTracker", record);
    // A limit of 2 means that the third win of one and the same level counts.
    tracker->winLimit = 2;
    world.Frame();
    Won("G1_L1(Clone)");
    Won("G1_L2(Clone)");
    Won("G1_L1(Clone)");
    // Three wins in all, but two of one level and one of another: wins are counted per level, not
    // together.
    EXPECT_EQ(record->GetProgress(), 0.0f);
    DestroyNow(tracker->get_gameObject()); // the end of the run stores the counts

    // The new tracker has the old one's name, under which it finds the stored counts: two wins for
    // G1_L1 and one for G1_L2.
    tracker = NewTracker<Game::LevelRepeatTracker>("RepeatTracker", record);
    tracker->winLimit = 2;
    world.Frame();
    // The second win of G1_L2 reaches the limit but does not pass it.
    Won("G1_L2(Clone)");
    EXPECT_EQ(record->GetProgress(), 0.0f);
    // Two stored wins and this one make three, which is past the limit of 2.
    Won("G1_L1(Clone)");
    EXPECT_TRUE(record->completed);
}

TEST_F(AchievementTrackerTest, AGroupStarsTrackerNeedsEveryLevelOfItsGroupAndTheStars)
{
    LogRecorder log; // the settings start without a language manager
    auto* settings = world.AddScript<Game::GameSettings>("Settings");
    auto* tracker = NewTracker<Game::GroupStarsTracker>("StarsTracker", NewRecord("Stars"));
    tracker->groupNumber = 2;
    tracker->requiredStars = 60;
    world.Frame();
    // State 5 is worth three stars and state 4 two: 19 levels give 57, and the last one brings the
    // sum to 59 of the 60 required.
    for (int32_t level = 1; level <= 19; ++level)
        settings->RaiseLevelState(2, level, 5);
    settings->RaiseLevelState(2, 20, 4);
    Won("G2_L20(Clone)");
    EXPECT_EQ(tracker->record->GetProgress(), 0.0f) << "59 stars";
    settings->RaiseLevelState(2, 20, 5);
    // The group now has its 60 stars, but a win in group 1 does not make this tracker look at
    // group 2.
    Won("G1_L20(Clone)");
    EXPECT_EQ(tracker->record->GetProgress(), 0.0f) << "another group";
    Won("G2_L20(Clone)");
    EXPECT_TRUE(tracker->record->completed);

    // Without the underscore the name has no second part to read a level from. The handler is
    // called directly so that the exception reaches the test.
    EXPECT_EQ(ExceptionOf([&] { tracker->OnLevelWon(Str("G2L20(Clone)")); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(AchievementTrackerTest, TheSkinsTrackerCompletesWhenTheLastUnmarkedSkinIsSelected)
{
    auto* items = static_cast<ambrel::ArrayOf<Game::SkinItem*>*>(
        ambrel::NewArray(VE::ManagedClassOf<Game::SkinItem>(), 3));
    for (int i = 0; i < 3; ++i)
    {
        auto* item = VE::New<Game::SkinItem>();
        item->id = Str(("skin" + std::to_string(i)).c_str());
        (*items)[size_t(i)] = item;
    }
    // An earlier run saw the first skin.
    VE::PlayerPrefs::SetInt(Str((std::string("skin0") + Game::SkinsTracker::kMarkSuffix).c_str()), 1);
    // With skin0 already marked, skin1 and skin2 are the two that are still to be selected.
    world.AddScript<Game::SkinCollection>("Skins", [&](Game::SkinCollection* c) { c->skins = items; });
    auto* all = NewTracker<Game::SkinsTracker>("SkinsTracker", NewRecord("AllSkins"));
    auto* other = NewTracker<Game::SkinChoiceTracker>("ChoiceTracker", NewRecord("OtherSkin"));
    world.Frame();

    auto* standard = VE::New<Game::SkinItem>();
    standard->id = Str(Game::SkinChoiceTracker::kDefaultSkinId);
    // Choosing the default skin is not a choice of another skin, so the progress stays at zero.
    other->OnItemSelected(standard);
    EXPECT_EQ(other->record->GetProgress(), 0.0f);

    // One selection reaches both trackers: skin1 is not the default, which completes the choice
    // tracker, while the other still lacks skin2.
    Game::SkinCollection::SelectSkin((*items)[1]);
    EXPECT_EQ(all->record->GetProgress(), 0.0f);
    EXPECT_TRUE(other->record->completed);
    Game::SkinCollection::SelectSkin((*items)[2]);
    EXPECT_TRUE(all->record->completed);

    // A managed string converts to an object but not to a skin item, so the checked cast in the
    // handler throws.
    EXPECT_EQ(ExceptionOf([&] { all->OnItemSelected(Str("skin1")); }),
              "InvalidCastException: The selected item is not a skin.");
}

TEST_F(AchievementTrackerTest, PlayTimeCountsUnpausedFramesOnlyAndIsKeptAcrossRuns)
{
    AchievementRecord* record = NewRecord("PlayTime");
    auto* tracker = NewTracker<Game::PlayTimeTracker>("PlayTimeTracker", record);
    EXPECT_EQ(tracker->seconds, 1000.0f);
    tracker->seconds = 1.0f;
    world.Frame(0.25);
    world.Frame(0.25);
    // Just a positive time is required here, not an exact sum; the value is kept to compare with
    // after the pause.
    const float running = tracker->elapsed;
    EXPECT_GT(running, 0.0f);
    // Frames keep coming while paused, so an unchanged elapsed time shows that the tracker itself
    // skips them.
    tracker->OnApplicationPause(true);
    world.Frame(0.25);
    world.Frame(0.25);
    EXPECT_EQ(tracker->elapsed, running);
    tracker->OnApplicationPause(false);
    DestroyNow(tracker->get_gameObject());

    tracker = NewTracker<Game::PlayTimeTracker>("PlayTimeTracker", record);
    tracker->seconds = 1.0f;
    // Up to 2 s of frames for a goal of 1 s; the limit keeps a tracker that never completes from
    // looping forever.
    for (int i = 0; i < 8 && !record->completed; ++i)
        world.Frame(0.25);
    EXPECT_TRUE(record->completed);
    EXPECT_GE(tracker->elapsed, 1.0f);
    const float atCompletion = tracker->elapsed;
    world.Frame(0.25);
    // Once its record is complete the tracker adds no more time.
    EXPECT_EQ(tracker->elapsed, atCompletion);
}

TEST_F(AchievementTrackerTest, HintAndAllCompleteTrackers)
{
    auto* hint = NewTracker<Game::HintUsedTracker>("HintTracker", NewRecord("Hint"));
    AchievementRecord* other = NewRecord("Other");
    auto* all = NewTracker<Game::AllCompleteTracker>("AllTracker", NewRecord("All"));
    all->records = ambrel::NewList(VE::ManagedClassOf<AchievementRecord>());
    ambrel::ListAdd(all->records, hint->record);
    ambrel::ListAdd(all->records, other);
    world.Frame();
    GameMessenger::Broadcast(GameMessenger::HintUsedEvent);
    EXPECT_TRUE(hint->record->completed);
    // A further frame gives the all-complete tracker its chance to look; one of its two records is
    // still open, so nothing may change.
    world.Frame();
    EXPECT_EQ(all->record->GetProgress(), 0.0f);
    other->AddProgress(1.0f);
    // Completing the last record is noticed in a frame, not at the moment the progress is added.
    world.Frame();
    EXPECT_TRUE(all->record->completed);
}
} // namespace
