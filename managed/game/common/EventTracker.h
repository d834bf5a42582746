#pragma once
// The game's reports (a level started, won or lost, and three generic events)
// go through one static entry, EventTracker, to every registered tracker in
// order. LogTracker writes one fixed line per report; AnalyticsTracker sends
// each report as a named custom event with a string-keyed payload.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/game/common/GameMessenger.h"

#include <cstdint>

namespace Game
{
// The interface's operations, in slot order. A tracker is any managed object
// whose class implements Game.IEventTracker.
struct IEventTracker : ambrel::Object
{
    using Begin = ambrel::InterfaceMethod<IEventTracker, "Begin", void()>;
    using LevelStarted = ambrel::InterfaceMethod<IEventTracker, "LevelStarted", void(ambrel::String*)>;
    using LevelWon =
        ambrel::InterfaceMethod<IEventTracker, "LevelWon", void(ambrel::String*, int32_t, int32_t, int32_t, float)>;
    using LevelLost = ambrel::InterfaceMethod<IEventTracker, "LevelLost", void(ambrel::String*, int32_t, float)>;
    using PairEvent = ambrel::InterfaceMethod<IEventTracker, "PairEvent", void(ambrel::Object*, ambrel::Object*)>;
    using TripleEvent =
        ambrel::InterfaceMethod<IEventTracker, "TripleEvent", void(ambrel::Object*, ambrel::Object*, ambrel::Object*)>;
    using PlainEvent = ambrel::InterfaceMethod<IEventTracker, "PlainEvent", void()>;
};

struct LogTracker : ambrel::Object
{
    void Begin();
    void LevelStarted(ambrel::String* levelName);
    void LevelWon(ambrel::String* levelName, int32_t first, int32_t second, int32_t third, float time);
    void LevelLost(ambrel::String* levelName, int32_t count, float time);
    void PairEvent(ambrel::Object* first, ambrel::Object* second);
    void TripleEvent(ambrel::Object* first, ambrel::Object* second, ambrel::Object* third);
    void PlainEvent();
};

struct AnalyticsTracker : ambrel::Object
{
    void Begin();
    void LevelStarted(ambrel::String* levelName);
    void LevelWon(ambrel::String* levelName, int32_t first, int32_t second, int32_t third, float time);
    void LevelLost(ambrel::String* levelName, int32_t count, float time);
    void PairEvent(ambrel::Object* first, ambrel::Object* second);
    void TripleEvent(ambrel::Object* first, ambrel::Object* second, ambrel::Object* third);
    void PlainEvent();
};

struct EventTracker
{
    // Null until the first report; then every tracker in forwarding order.
    static ambrel::ArrayOf<IEventTracker*>* trackers;

    static void EnsureTrackers();
    // Appends a tracker after those already registered.
    static void AddTracker(IEventTracker* tracker);
    // Run on load after the analytics client has started: the reports go to
    // the analytics client too, after the log.
    static void RegisterAnalyticsTracker();
    static void LevelStarted(ambrel::String* levelName);
    static void LevelWon(ambrel::String* levelName, int32_t first, int32_t second, int32_t third, float time);
    static void LevelLost(ambrel::String* levelName, int32_t count, float time);
    static void PairEvent(ambrel::Object* first, ambrel::Object* second);
    static void TripleEvent(ambrel::Object* first, ambrel::Object* second, ambrel::Object* third);
    static void PlainEvent();
};

// Event names, payload keys and log lines of the trackers. The level-won
// event name is the messenger's level-won event name.
struct TrackerTexts
{
    static constexpr const char* kLevelStartedEvent = "LevelStarted";
    static constexpr const char* kLevelWonEvent = GameMessenger::LevelWonEvent;
    static constexpr const char* kLevelLostEvent = "LevelLost";
    static constexpr const char* kPairEvent = "GameEvent";
    static constexpr const char* kTripleEvent = "GameEventDetail";
    static constexpr const char* kPlainEvent = "GamePing";

    static constexpr const char* kNameKey = "name";
    static constexpr const char* kFirstCountKey = "throwsLeft";
    static constexpr const char* kThirdCountKey = "extra";
    static constexpr const char* kTimeKey = "seconds";
    static constexpr const char* kFirstValueKey = "value";
    static constexpr const char* kThirdValueKey = "detail";

    static constexpr const char* kBeginLine = "Event tracking started";
    static constexpr const char* kLevelStartedLine = "Level started";
    static constexpr const char* kLevelWonLine = "Level won";
    static constexpr const char* kLevelLostLine = "Level lost";
    static constexpr const char* kPairLine = "GameEvent"; // the pair event's name
    static constexpr const char* kTripleLine = "Game event with detail";
    static constexpr const char* kPlainLine = "Game ping";
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::IEventTracker, "Game", "IEventTracker")
AMBREL_MANAGED_NAME(Game::LogTracker, "Game", "LogTracker")
AMBREL_MANAGED_NAME(Game::AnalyticsTracker, "Game", "AnalyticsTracker")
