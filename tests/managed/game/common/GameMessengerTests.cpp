// The game's messenger: listeners in registration order, entries of
// destroyed owners purged at the next broadcast, the live list walked by
// index so that callbacks that add, remove or raise act within the pass, and
// errors of callbacks ending the pass.
#include "managed/game/common/GameMessenger.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace gametest;
using Game::GameMessenger;
using Game::ListenerList;

// Each test uses event names of its own: the map lives for the whole run.
int gEventNumber = 0;
// Global, as are the owners, because the callbacks are plain function pointers and their lambdas
// can't capture anything.
std::string gEvent;
// Made anew for each test by SetUp; a test names them by index.
VE::GameObject* gOwners[4] = {};
// Lets a callback raise its own event once and then stop.
int gInnerRaises = 0;

class GameMessengerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The number grows before use, so the first test gets "TestEvent1" and no test meets
        // entries left by another.
        gEvent = "TestEvent" + std::to_string(++gEventNumber);
        for (int i = 0; i < 4; ++i)
            gOwners[i] = world.NewGameObject(("Owner" + std::to_string(i)).c_str());
        gInnerRaises = 0;
    }
    void TearDown() override
    {
        for (auto*& owner : gOwners)
            owner = nullptr;
    }
    // Points into gEvent, so it holds only until that string is set again.
    static const char* Event() { return gEvent.c_str(); }
    // A negative owner index registers the entry with a null owner. The optional action runs when
    // the recorder callback is called, next to noting its label.
    static void Add(int owner, const char* label, void (*action)(ambrel::Object*) = nullptr)
    {
        GameMessenger::AddListener(Event(), owner < 0 ? nullptr : gOwners[owner], RecorderCallback(label, action));
    }
    // Looked up anew on each call, and null for a name that was never registered.
    static ListenerList* List() { return GameMessenger::FindList(Str(Event())); }
    static std::vector<std::string> Calls() { return Journal(); }
    using Calls_t = std::vector<std::string>;

    GameWorld world;
};

TEST_F(GameMessengerTest, ListenersRunInRegistrationOrderWithTheArgument)
{
    Add(0, "a");
    Add(1, "b");
    Add(0, "c");
    Game::MessengerCallback* twice = RecorderCallback("twice");
    // The same callback object is added twice for one owner. Entries aren't merged, so it is
    // called twice.
    GameMessenger::AddListener(Event(), gOwners[2], twice);
    GameMessenger::AddListener(Event(), gOwners[2], twice);
    ambrel::String* argument = Str("payload");
    GameMessenger::Broadcast(Str(Event()), argument);
    EXPECT_EQ(Calls(), (Calls_t{"a", "b", "c", "twice", "twice"}));
    // Compares the references: the listener gets the very object that was broadcast, not an equal
    // string.
    EXPECT_EQ(gLastArgument, argument);
}

TEST_F(GameMessengerTest, UnknownNamesDoNothing)
{
    LogRecorder log;
    EXPECT_EQ(ExceptionOf([] { GameMessenger::Broadcast("NeverRegistered", nullptr); }), "");
    EXPECT_EQ(ExceptionOf([] { GameMessenger::RemoveListener("NeverRegistered", gOwners[0]); }), "");
    EXPECT_EQ(GameMessenger::FindList(Str("NeverRegistered")), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GameMessengerTest, EntriesOfDestroyedOrNullOwnersArePurgedUncalledAndTheNameStays)
{
    Add(0, "gone");
    Add(-1, "no owner");
    Add(1, "alive");
    Add(2, "gone too");
    DestroyNow(gOwners[0]);
    DestroyNow(gOwners[2]);
    // Destroying an owner leaves the list alone, so the two dead entries and the ownerless one
    // still count beside the live one.
    EXPECT_EQ(List()->count, 4) << "purged only by a broadcast";
    GameMessenger::Broadcast(Event());
    EXPECT_EQ(Calls(), (Calls_t{"alive"}));
    EXPECT_EQ(List()->count, 1);

    DestroyNow(gOwners[1]);
    GameMessenger::Broadcast(Event());
    // The journal wasn't cleared, so the one "alive" is from the first broadcast and the second
    // called nobody.
    EXPECT_EQ(Calls(), (Calls_t{"alive"}));
    ASSERT_NE(List(), nullptr) << "the name stays registered";
    EXPECT_EQ(List()->count, 0);
}

TEST_F(GameMessengerTest, RemoveListenerTakesEveryEntryOfTheOwner)
{
    Add(0, "a");
    Add(1, "b");
    Add(0, "c");
    Add(2, "d");
    // Takes "a" and "c", which aren't neighbours, in one call.
    GameMessenger::RemoveListener(Event(), gOwners[0]);
    GameMessenger::Broadcast(Event());
    EXPECT_EQ(Calls(), (Calls_t{"b", "d"}));

    // A destroyed owner matches every entry whose owner is gone or null.
    Journal().clear();
    Add(-1, "null");
    Add(3, "e");
    DestroyNow(gOwners[2]);
    DestroyNow(gOwners[3]);
    // The list holds b, d, null and e here. Owners 2 and 3 are destroyed, and a destroyed owner
    // compares equal to null, so d, null and e all go and only b stays.
    GameMessenger::RemoveListener(Event(), gOwners[3]);
    EXPECT_EQ(List()->count, 1);
    GameMessenger::Broadcast(Event());
    EXPECT_EQ(Calls(), (Calls_t{"b"}));
}

TEST_F(GameMessengerTest, CallbacksChangeTheListWithinTheSamePass)
{
    // Added during the pass: called later in it.
    Add(0, "adds",
        [](ambrel::Object*)
        {
            // The label is noted before the action runs, so a size of 1 means this is the first
            // call of the pass. The new entry goes to the end, behind "b", and the pass still
            // reaches it.
            if (Journal().size() == 1)
                GameMessenger::AddListener(gEvent.c_str(), gOwners[1], RecorderCallback("added"));
        });
    Add(1, "b");
    GameMessenger::Broadcast(Event());
    EXPECT_EQ(Calls(), (Calls_t{"adds", "b", "added"}));
}

TEST_F(GameMessengerTest, RemovingEntriesAtOrBeforeThePositionSkipsTheNextOne)
{
    Add(0, "a");
    // Runs at index 1 and removes index 0. The rest moves down, "skipped" lands on index 1, and
    // the pass goes on with index 2, which is now "d".
    Add(1, "removes a", [](ambrel::Object*) { GameMessenger::RemoveListener(gEvent.c_str(), gOwners[0]); });
    Add(2, "skipped");
    Add(3, "d");
    GameMessenger::Broadcast(Event());
    EXPECT_EQ(Calls(), (Calls_t{"a", "removes a", "d"}));
    // The entry that was passed over is still registered; it only missed this broadcast.
    EXPECT_EQ(List()->count, 3);
}

TEST_F(GameMessengerTest, ARaiseInsideACallbackRunsAWholeInnerPass)
{
    Add(0, "a");
    Add(1, "raises",
        [](ambrel::Object*)
        {
            // Only the first call finds 0 and raises; the inner pass finds 1 and goes on. Without
            // the counter the event would raise itself without end.
            if (gInnerRaises++ == 0)
                GameMessenger::Broadcast(gEvent.c_str());
        });
    Add(2, "c");
    GameMessenger::Broadcast(Event());
    // The outer pass notes a and raises, the inner one runs a, raises and c to its end, and then
    // the outer pass finishes with its own c.
    EXPECT_EQ(Calls(), (Calls_t{"a", "raises", "a", "raises", "c", "c"}));
}

TEST_F(GameMessengerTest, AnErrorInACallbackEndsThePassAndReachesTheCaller)
{
    Add(0, "a");
    Add(1, "throws", [](ambrel::Object*) { VE::RaiseArgument("listener failed"); });
    Add(2, "never");
    EXPECT_EQ(ExceptionOf([] { GameMessenger::Broadcast(gEvent.c_str()); }), "ArgumentException: listener failed");
    EXPECT_EQ(Calls(), (Calls_t{"a", "throws"}));

    // A null callback is accepted and fails at its turn.
    const std::string nullEvent = gEvent + "Null";
    GameMessenger::AddListener(nullEvent.c_str(), gOwners[0], nullptr);
    GameMessenger::AddListener(nullEvent.c_str(), gOwners[0], RecorderCallback("after null"));
    // Drops the calls of the first half, so that the empty journal below speaks for this event
    // only.
    Journal().clear();
    // The first 22 characters are exactly the type name, so the check doesn't depend on the
    // message after it.
    EXPECT_EQ(ExceptionOf([&] { GameMessenger::Broadcast(nullEvent.c_str()); }).substr(0, 22),
              "NullReferenceException");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GameMessengerTest, CallbackFindsAOneArgumentMethodByName)
{
    auto* recorder = VE::New<Recorder>();
    EXPECT_NE(GameMessenger::Callback(recorder, "Call"), nullptr);
    // A name without a matching method gives null and no exception, just like a null target.
    EXPECT_EQ(GameMessenger::Callback(recorder, "Missing"), nullptr);
    EXPECT_EQ(GameMessenger::Callback(nullptr, "Call"), nullptr);
}
} // namespace
