/*
 * Passes game events to a growing list of trackers, each of which handles them in its own way. The
 * static event methods go through Forward, which makes sure the list exists and calls the matching
 * interface operation on the entries in turn. The log tracker is created with the list and so
 * comes first; it writes fixed lines. The analytics tracker joins only when registered, and packs
 * arguments into a dictionary sent as a custom event.
 */
#include "managed/game/common/EventTracker.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/CloudService.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/GameAssembly.h"

#include <cstring>

namespace Game
{
namespace
{
using ambrel::Object;
using ambrel::String;
using Texts = TrackerTexts;

// Calls the operation on every tracker in order; a null tracker stops the
// forwarding there with a null-reference error.
template <typename Operation, typename... A> void Forward(A... args)
{
    // The first event may arrive before any registration, so the list is made here on demand.
    EventTracker::EnsureTrackers();
    // The array is taken once. A tracker that adds another during the call replaces the static
    // pointer, but this loop finishes on the old array, so the newcomer sees only later events.
    ambrel::ArrayOf<IEventTracker*>* all = EventTracker::trackers;
    for (uintptr_t i = 0; i < all->length; ++i)
        Operation::Call((*all)[i], args...);
}

void Log(const char* line)
{
    VeltoEngine::Debug::Log(ambrel::NewString(line));
}

// Keys are strings and values are Object, which is why numbers have to be boxed before Put.
ambrel::Dictionary* NewPayload()
{
    return ambrel::NewDictionary(ambrel::ClassOf<String>(), ambrel::ClassOf<Object>());
}
void Put(ambrel::Dictionary* payload, const char* key, Object* value)
{
    ambrel::DictionarySet(payload, ambrel::NewString(key), value);
}
Object* BoxInt(int32_t value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
}
Object* BoxFloat(float value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), &value);
}
void Send(const char* eventName, ambrel::Dictionary* payload)
{
    // The result code is of no use to the game.
    VeltoEngine::Analytics::Analytics::CustomEvent(ambrel::NewString(eventName), payload);
}
} // namespace

// ---- the registry -----------------------------------------------------------------------------------
ambrel::ArrayOf<IEventTracker*>* EventTracker::trackers = nullptr;

// Creates the list only once: later calls return at the null test, so trackers already added are
// kept.
void EventTracker::EnsureTrackers()
{
    if (trackers != nullptr)
        return;
    trackers = static_cast<ambrel::ArrayOf<IEventTracker*>*>(ambrel::NewArray(ambrel::ClassOf<IEventTracker>(), 1));
    (*trackers)[0] = static_cast<IEventTracker*>(ambrel::NewObject(ambrel::ClassOf<LogTracker>()));
}

void EventTracker::AddTracker(IEventTracker* tracker)
{
    // Needed before trackers->length is read, and it keeps the log tracker in slot 0 even when
    // this is the first call made.
    EnsureTrackers();
    // Managed arrays have a fixed length, so adding means copying into a longer one: with one
    // tracker present, the new array has length 2 and the newcomer goes to index 1. trackers is
    // switched over only after the new array is filled.
    auto* grown = static_cast<ambrel::ArrayOf<IEventTracker*>*>(
        ambrel::NewArray(ambrel::ClassOf<IEventTracker>(), trackers->length + 1));
    for (uintptr_t i = 0; i < trackers->length; ++i)
        (*grown)[i] = (*trackers)[i];
    (*grown)[trackers->length] = tracker;
    trackers = grown;
}

// Call this once: each call adds a further tracker, and with two of them every event is sent
// twice.
void EventTracker::RegisterAnalyticsTracker()
{
    AddTracker(static_cast<IEventTracker*>(ambrel::NewObject(ambrel::ClassOf<AnalyticsTracker>())));
}

void EventTracker::LevelStarted(String* levelName)
{
    Forward<IEventTracker::LevelStarted>(levelName);
}

void EventTracker::LevelWon(String* levelName, int32_t first, int32_t second, int32_t third, float time)
{
    Forward<IEventTracker::LevelWon>(levelName, first, second, third, time);
}

void EventTracker::LevelLost(String* levelName, int32_t count, float time)
{
    Forward<IEventTracker::LevelLost>(levelName, count, time);
}

void EventTracker::PairEvent(Object* first, Object* second)
{
    Forward<IEventTracker::PairEvent>(first, second);
}

void EventTracker::TripleEvent(Object* first, Object* second, Object* third)
{
    Forward<IEventTracker::TripleEvent>(first, second, third);
}

void EventTracker::PlainEvent()
{
    Forward<IEventTracker::PlainEvent>();
}

// ---- the log tracker --------------------------------------------------------------------------------
void LogTracker::Begin()
{
    Log(Texts::kBeginLine);
}
// The argument is ignored, so the line is the same whichever level started.
void LogTracker::LevelStarted(String*)
{
    Log(Texts::kLevelStartedLine);
}
void LogTracker::LevelWon(String*, int32_t, int32_t, int32_t, float)
{
    Log(Texts::kLevelWonLine);
}
void LogTracker::LevelLost(String*, int32_t, float)
{
    Log(Texts::kLevelLostLine);
}
void LogTracker::PairEvent(Object*, Object*)
{
    Log(Texts::kPairLine);
}
void LogTracker::TripleEvent(Object*, Object*, Object*)
{
    // This event goes to the error log; the other operations of this tracker use Log.
    VeltoEngine::Debug::LogError(ambrel::NewString(Texts::kTripleLine));
}
void LogTracker::PlainEvent()
{
    Log(Texts::kPlainLine);
}

// ---- the analytics tracker --------------------------------------------------------------------------
void AnalyticsTracker::Begin() {}

void AnalyticsTracker::LevelStarted(String* levelName)
{
    ambrel::Dictionary* payload = NewPayload();
    Put(payload, Texts::kNameKey, levelName);
    Send(Texts::kLevelStartedEvent, payload);
}

// The second count is accepted to match the interface but not sent; the payload carries the name,
// the first and third counts and the time.
void AnalyticsTracker::LevelWon(String* levelName, int32_t first, int32_t, int32_t third, float time)
{
    ambrel::Dictionary* payload = NewPayload();
    Put(payload, Texts::kNameKey, levelName);
    Put(payload, Texts::kFirstCountKey, BoxInt(first));
    Put(payload, Texts::kTimeKey, BoxFloat(time));
    Put(payload, Texts::kThirdCountKey, BoxInt(third));
    Send(Texts::kLevelWonEvent, payload);
}

// Only the name and time are sent; the count stops here.
void AnalyticsTracker::LevelLost(String* levelName, int32_t, float time)
{
    ambrel::Dictionary* payload = NewPayload();
    Put(payload, Texts::kNameKey, levelName);
    Put(payload, Texts::kTimeKey, BoxFloat(time));
    Send(Texts::kLevelLostEvent, payload);
}

// The arguments are objects already, so they are stored without boxing. second goes under the same
// key that the level events use for the level name.
void AnalyticsTracker::PairEvent(Object* first, Object* second)
{
    ambrel::Dictionary* payload = NewPayload();
    Put(payload, Texts::kFirstValueKey, first);
    Put(payload, Texts::kNameKey, second);
    Send(Texts::kPairEvent, payload);
}

void AnalyticsTracker::TripleEvent(Object* first, Object* second, Object* third)
{
    ambrel::Dictionary* payload = NewPayload();
    Put(payload, Texts::kFirstValueKey, first);
    Put(payload, Texts::kNameKey, second);
    Put(payload, Texts::kThirdValueKey, third);
    Send(Texts::kTripleEvent, payload);
}

void AnalyticsTracker::PlainEvent()
{
    // With no arguments to report, a null payload is passed instead of an empty dictionary.
    Send(Texts::kPlainEvent, nullptr);
}
} // namespace Game

AMBREL_CLASSES(GameEventTracker)
{
    using namespace ambrel;
    using namespace Game;
    const char* dll = kGameAssembly;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // An operation added here needs an implementation in both tracker classes below, and a static
    // method in EventTracker if the game is to raise it.
    DefineInterface(dll, "Game", "IEventTracker")
        .Abstract<IEventTracker::Begin>()
        .Abstract<IEventTracker::LevelStarted>()
        .Abstract<IEventTracker::LevelWon>()
        .Abstract<IEventTracker::LevelLost>()
        .Abstract<IEventTracker::PairEvent>()
        .Abstract<IEventTracker::TripleEvent>()
        .Abstract<IEventTracker::PlainEvent>();
    DefineClass<LogTracker>(dll, "Game", "LogTracker")
        .Implements("Game", "IEventTracker")
        .Method<&LogTracker::Begin>("Begin", kVirtual)
        .Method<&LogTracker::LevelStarted>("LevelStarted", kVirtual)
        .Method<&LogTracker::LevelWon>("LevelWon", kVirtual)
        .Method<&LogTracker::LevelLost>("LevelLost", kVirtual)
        .Method<&LogTracker::PairEvent>("PairEvent", kVirtual)
        .Method<&LogTracker::TripleEvent>("TripleEvent", kVirtual)
        .Method<&LogTracker::PlainEvent>("PlainEvent", kVirtual);
    DefineClass<AnalyticsTracker>(dll, "Game", "AnalyticsTracker")
        .Implements("Game", "IEventTracker")
        .Method<&AnalyticsTracker::Begin>("Begin", kVirtual)
        .Method<&AnalyticsTracker::LevelStarted>("LevelStarted", kVirtual)
        .Method<&AnalyticsTracker::LevelWon>("LevelWon", kVirtual)
        .Method<&AnalyticsTracker::LevelLost>("LevelLost", kVirtual)
        .Method<&AnalyticsTracker::PairEvent>("PairEvent", kVirtual)
        .Method<&AnalyticsTracker::TripleEvent>("TripleEvent", kVirtual)
        .Method<&AnalyticsTracker::PlainEvent>("PlainEvent", kVirtual);
    // Sealed and abstract together is how .NET metadata marks a static class. It has no instance
    // fields, so the size given is that of a bare Object.
    DefineClass(dll, "Game", "EventTracker", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("trackers", &EventTracker::trackers, kFieldPrivate | kFieldStatic)
        .Method<&EventTracker::EnsureTrackers>("EnsureTrackers")
        .Method<&EventTracker::AddTracker>("AddTracker")
        .Method<&EventTracker::RegisterAnalyticsTracker>("RegisterAnalyticsTracker")
        .Method<&EventTracker::LevelStarted>("LevelStarted")
        .Method<&EventTracker::LevelWon>("LevelWon")
        .Method<&EventTracker::LevelLost>("LevelLost")
        .Method<&EventTracker::PairEvent>("PairEvent")
        .Method<&EventTracker::TripleEvent>("TripleEvent")
        .Method<&EventTracker::PlainEvent>("PlainEvent");
}
