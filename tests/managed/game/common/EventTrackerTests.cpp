// The game's event reports: the registry made on the first report holds the
// log tracker only, which writes one line per report and sends nothing; the
// analytics tracker sends each report as a named event with its payload;
// every tracker of the registry gets every report in order.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/CloudService.h"
#include "managed/game/common/EventTracker.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace trackertest
{
namespace VE = VeltoEngine;
using Texts = Game::TrackerTexts;

// What the analytics client was handed: the event name and its payload as
// "key=value" texts in insertion order ("null" for no payload).
struct SentEvent
{
    // The name exactly as the client got it, so a test can compare it with an event constant of
    // TrackerTexts.
    std::string name;
    // One text per entry. A report without a payload gives a single "null", which keeps it apart
    // from an empty dictionary, whose list has no texts.
    std::vector<std::string> payload;
};
// Filled by ClientProbe::Receive and read by the tests. It is global and outlives a test, so SetUp
// empties it.
std::vector<SentEvent> gSent;
// Calls of all NotingTracker objects in one list, as "id:method". Sharing the list is what makes
// the order between trackers visible.
std::vector<std::string> gCalls;

// Turns a boxed value into text with a letter for its type, so that a payload comparison also
// catches a wrong type: the integer 7 gives "i7", the float 4.5 gives "f4.5", the string L1 gives
// "sL1".
std::string Text(ambrel::Object* value)
{
    // Must come first, since the class is read through the pointer next.
    if (value == nullptr)
        return "null";
    const std::string& type = value->klass->name;
    // Only the number branches read through this pointer; a string is converted from the object
    // itself.
    void* v = ambrel::Unbox(value);
    if (type == "Int32")
        return "i" + std::to_string(*static_cast<int32_t*>(v));
    if (type == "Single")
    {
        char buffer[32];
        // The g format drops trailing zeros, so 4.5f reads "f4.5" and the expected texts stay
        // short.
        std::snprintf(buffer, sizeof buffer, "f%g", double(*static_cast<float*>(v)));
        return buffer;
    }
    if (type == "String")
        return "s" + ambrel::StringToUTF8(static_cast<ambrel::String*>(value));
    // Any other type shows up as its bare class name, which makes a comparison with a prefixed
    // value fail with a readable text.
    return type;
}

struct ClientProbe : ambrel::Object
{
    // Target of the delegate made in SetUp, which looks this method up by its name and its two
    // parameters. Changing either here means changing the lookup too.
    void Receive(ambrel::String* name, ambrel::Object* data)
    {
        SentEvent e{ambrel::StringToUTF8(name), {}};
        if (data == nullptr)
            e.payload.push_back("null");
        else
        {
            // The casts are unchecked: the probe relies on a payload being a dictionary with
            // string keys. Entries are read by index, so the order in the test's expected lists
            // matters.
            auto* d = static_cast<ambrel::Dictionary*>(data);
            for (int32_t i = 0; i < ambrel::DictionaryCount(d); ++i)
                e.payload.push_back(ambrel::StringToUTF8(static_cast<ambrel::String*>(ambrel::DictionaryKeyAt(d, i))) +
                                    "=" + Text(ambrel::DictionaryValueAt(d, i)));
        }
        gSent.push_back(e);
    }
};

// A tracker of the tests that notes the reports it gets.
struct NotingTracker : ambrel::Object
{
    // Set by the test after the object is made, and put in front of each noted call.
    int32_t id;
    // Tracker 1 getting LevelStarted adds "1:LevelStarted". The arguments are left out, because
    // these tests look at forwarding and the analytics test covers the payloads.
    void Note(const char* op) { gCalls.push_back(std::to_string(id) + ":" + op); }
    void Begin() { Note("Begin"); }
    void LevelStarted(ambrel::String*) { Note("LevelStarted"); }
    void LevelWon(ambrel::String*, int32_t, int32_t, int32_t, float) { Note("LevelWon"); }
    void LevelLost(ambrel::String*, int32_t, float) { Note("LevelLost"); }
    void PairEvent(ambrel::Object*, ambrel::Object*) { Note("PairEvent"); }
    void TripleEvent(ambrel::Object*, ambrel::Object*, ambrel::Object*) { Note("TripleEvent"); }
    void PlainEvent() { Note("PlainEvent"); }
};
} // namespace trackertest

// The namespace and name here are repeated in DefineClass below and have to agree with it, so that
// ClassOf finds the registered class.
AMBREL_MANAGED_NAME(trackertest::ClientProbe, "Tests", "AnalyticsClientProbe")
AMBREL_MANAGED_NAME(trackertest::NotingTracker, "Tests", "NotingTracker")

AMBREL_REGISTER(GameTrackerTestClasses)
{
    using namespace ambrel;
    using namespace trackertest;
    // The tracker methods are registered as virtual because they fill the slots of the
    // IEventTracker interface.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<ClientProbe>(leveltest::kTestAssembly, "Tests", "AnalyticsClientProbe")
        .Method<&ClientProbe::Receive>("Receive");
    // The C++ struct derives from Object alone; the interface exists only through this
    // registration, which lets a NotingTracker stand in a registry array.
    DefineClass<NotingTracker>(leveltest::kTestAssembly, "Tests", "NotingTracker")
        .Implements("Game", "IEventTracker")
        .Field("id", &NotingTracker::id)
        .Method<&NotingTracker::Begin>("Begin", kVirtual)
        .Method<&NotingTracker::LevelStarted>("LevelStarted", kVirtual)
        .Method<&NotingTracker::LevelWon>("LevelWon", kVirtual)
        .Method<&NotingTracker::LevelLost>("LevelLost", kVirtual)
        .Method<&NotingTracker::PairEvent>("PairEvent", kVirtual)
        .Method<&NotingTracker::TripleEvent>("TripleEvent", kVirtual)
        .Method<&NotingTracker::PlainEvent>("PlainEvent", kVirtual);
}

namespace
{
using namespace trackertest;
using leveltest::Str;
using Lines = std::vector<std::string>;

// Puts a probe in the place of the analytics client and leaves the registry empty after each test.
// What a test does to these statics is undone in TearDown.
class EventTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSent.clear();
        gCalls.clear();
        auto* probe = static_cast<ClientProbe*>(ambrel::NewObject(ambrel::ClassOf<ClientProbe>()));
        // The delegate binds the probe object to its Receive method, so each custom event sent
        // while it is set ends up in gSent.
        VE::Analytics::Analytics::s_Sender = static_cast<VE::Analytics::CustomEventSender*>(ambrel::NewDelegate(
            ambrel::ClassOf<VE::Analytics::CustomEventSender>(), probe,
            ambrel::DeclaredMethod(ambrel::ClassOf<ClientProbe>(), "Receive", 2)));
    }
    void TearDown() override
    {
        VE::Analytics::Analytics::s_Sender = nullptr;
        // With no registry left, the next test can't report to this test's trackers. This runs
        // before the world member is destroyed.
        Game::EventTracker::trackers = nullptr;
    }
    // Boxed as the core library's System.Int32, the class name that Text turns into the prefix
    // "i".
    static ambrel::Object* Int(int32_t v) { return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &v); }

    // Every report once, through the static entry.
    static void ReportAll()
    {
        Game::EventTracker::LevelStarted(Str("L1"));
        // The three counts differ on purpose: if two of them were swapped on the way, the payload
        // with first 1 and third 3 would no longer match.
        Game::EventTracker::LevelWon(Str("L1"), 1, 2, 3, 4.5f);
        Game::EventTracker::LevelLost(Str("L1"), 2, 1.5f);
        Game::EventTracker::PairEvent(Int(7), Str("p"));
        Game::EventTracker::TripleEvent(Int(7), Str("p"), Int(9));
        Game::EventTracker::PlainEvent();
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so both can work
    // with managed objects.
    leveltest::LevelWorld world;
};

TEST_F(EventTrackerTest, TheFirstReportMakesALogOnlyRegistryThatWritesOneLinePerReport)
{
    Game::EventTracker::trackers = nullptr;
    // Has to exist before the reports are made, or their lines would be missed.
    leveltest::LogRecorder log;
    ReportAll();
    ASSERT_NE(Game::EventTracker::trackers, nullptr);
    // Asserted before the element is read, since a registry of another length would make the next
    // check meaningless.
    ASSERT_EQ(Game::EventTracker::trackers->length, 1u);
    EXPECT_EQ((*Game::EventTracker::trackers)[0]->klass, ambrel::ClassOf<Game::LogTracker>());
    // Six reports give six lines in the order of ReportAll, which also shows that making the
    // registry doesn't swallow the report that caused it.
    EXPECT_EQ(log.Messages(), (Lines{Texts::kLevelStartedLine, Texts::kLevelWonLine, Texts::kLevelLostLine,
                                     Texts::kPairLine, Texts::kTripleLine, Texts::kPlainLine}));
    EXPECT_TRUE(gSent.empty()) << "the log tracker sends nothing";
    EXPECT_STREQ(Texts::kPairLine, Texts::kPairEvent) << "the pair line is the pair event's name";
}

TEST_F(EventTrackerTest, TheAnalyticsTrackerSendsEachReportWithItsPayload)
{
    // A registry set by hand before the first report is kept, so the log tracker isn't made and
    // only this tracker gets the reports.
    auto* trackers = static_cast<ambrel::ArrayOf<Game::IEventTracker*>*>(
        ambrel::NewArray(ambrel::ClassOf<Game::IEventTracker>(), 1));
    (*trackers)[0] = static_cast<Game::IEventTracker*>(ambrel::NewObject(ambrel::ClassOf<Game::AnalyticsTracker>()));
    Game::EventTracker::trackers = trackers;
    // Called on the tracker itself, as ReportAll doesn't include Begin. The count of sent events
    // below then shows that it added none.
    static_cast<Game::AnalyticsTracker*>(static_cast<ambrel::Object*>((*trackers)[0]))->Begin();
    ReportAll();
    const std::string name = Texts::kNameKey, first = Texts::kFirstCountKey, third = Texts::kThirdCountKey,
                      time = Texts::kTimeKey, value = Texts::kFirstValueKey, detail = Texts::kThirdValueKey;
    struct Case
    {
        const char* event;
        Lines payload;
    } expected[] = {
        {Texts::kLevelStartedEvent, {name + "=sL1"}},
        // The second count is not sent.
        {Texts::kLevelWonEvent, {name + "=sL1", first + "=i1", time + "=f4.5", third + "=i3"}},
        {Texts::kLevelLostEvent, {name + "=sL1", time + "=f1.5"}},
        {Texts::kPairEvent, {value + "=i7", name + "=sp"}},
        {Texts::kTripleEvent, {value + "=i7", name + "=sp", detail + "=i9"}},
        {Texts::kPlainEvent, {"null"}},
    };
    // Fatal on purpose: the loop indexes expected by the position in gSent, so the two must both
    // hold six entries.
    ASSERT_EQ(gSent.size(), std::size(expected)) << "Begin sends nothing";
    for (size_t i = 0; i < gSent.size(); ++i)
    {
        EXPECT_EQ(gSent[i].name, expected[i].event);
        EXPECT_EQ(gSent[i].payload, expected[i].payload) << expected[i].event;
    }
}

TEST_F(EventTrackerTest, EveryTrackerGetsEveryReportInOrderAndANullOneStopsTheForwarding)
{
    // Makes a tracker with the given id. The cast goes through Object because C++ knows no
    // relation between NotingTracker and the interface type.
    auto tracker = [](int32_t id)
    {
        auto* t = static_cast<NotingTracker*>(ambrel::NewObject(ambrel::ClassOf<NotingTracker>()));
        t->id = id;
        return static_cast<Game::IEventTracker*>(static_cast<ambrel::Object*>(t));
    };
    // Three places but only two trackers at first; the last element stays null until the second
    // half of the test.
    auto* trackers = static_cast<ambrel::ArrayOf<Game::IEventTracker*>*>(
        ambrel::NewArray(ambrel::ClassOf<Game::IEventTracker>(), 3));
    (*trackers)[0] = tracker(1);
    (*trackers)[1] = tracker(2);
    Game::EventTracker::trackers = trackers;
    EXPECT_EQ(apitest::ManagedExceptionOf([] { Game::EventTracker::LevelStarted(Str("L")); }),
              "NullReferenceException");
    // The null element is met only at its turn, so the two trackers before it have already got the
    // report when the exception leaves.
    EXPECT_EQ(gCalls, (Lines{"1:LevelStarted", "2:LevelStarted"})) << "up to the null element";

    (*trackers)[2] = tracker(3);
    gCalls.clear();
    Game::EventTracker::PlainEvent();
    Game::EventTracker::LevelLost(Str("L"), 0, 0.0f);
    // One report goes to all three trackers before the next report starts, hence 1, 2, 3 for
    // PlainEvent and then again for LevelLost.
    EXPECT_EQ(gCalls, (Lines{"1:PlainEvent", "2:PlainEvent", "3:PlainEvent", "1:LevelLost", "2:LevelLost",
                             "3:LevelLost"}));
    // Called past the registry: the probe's delegate is still set, so this one event is delivered.
    EXPECT_EQ(VE::Analytics::Analytics::CustomEvent(Str("x"), nullptr), VE::Analytics::AnalyticsResult::Ok);
    VE::Analytics::Analytics::s_Sender = nullptr;
    EXPECT_EQ(VE::Analytics::Analytics::CustomEvent(Str("x"), nullptr),
              VE::Analytics::AnalyticsResult::NotStarted)
        << "no client instance: nothing is sent";
    // The single entry is the event sent while the delegate was set; the noting trackers and the
    // call without a sender added nothing.
    EXPECT_EQ(gSent.size(), 1u);
}
} // namespace
