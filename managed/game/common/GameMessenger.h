#pragma once
// The game's static publish-and-subscribe hub: scripts that do not know each
// other exchange named events. A listener is a one-argument callback bound to
// the game object that owns it; entries whose owner has been destroyed are
// dropped at the next broadcast of their event. Main thread only.
#include "Platform/ambrel/Ambrel.h"
#include "managed/engine-api/Objects.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// The callback type: void (object argument).
struct MessengerCallback : ambrel::Delegate
{
};

// One registration, stored by value in its event's list.
struct ListenerEntry
{
    Ref<VeltoEngine::EngineObject> owner;
    MessengerCallback* callback;
};

// The entries of one event, in order of registration.
struct ListenerList : Object
{
    ambrel::ArrayOf<ListenerEntry>* items;
    int32_t count;

    void Add(const ListenerEntry& entry);
    // Removes the entries whose owner is null or destroyed (owner null), or
    // equal to owner under the engine-object equality; keeps the others in
    // order.
    void RemoveOwner(VeltoEngine::EngineObject* owner);
};

struct GameMessenger
{
    // The game's event names: one string per event, shared by raisers and
    // listeners.
    static constexpr const char* ThrowEvent = "ThrowEvent";
    static constexpr const char* ContactEvent = "ContactEvent";
    static constexpr const char* ItemSelectedEvent = "ItemSelectedEvent";
    static constexpr const char* TargetHitEvent = "TargetHitEvent";
    static constexpr const char* SignInResultEvent = "SignInResultEvent";
    static constexpr const char* SignedInEvent = "SignedInEvent";
    static constexpr const char* LevelWonEvent = "LevelWonEvent";
    static constexpr const char* LevelEndedEvent = "LevelEndedEvent";
    static constexpr const char* HintUsedEvent = "HintUsedEvent";
    static constexpr const char* BusyStartedEvent = "BusyStartedEvent";
    static constexpr const char* BusyEndedEvent = "BusyEndedEvent";

    static void AddListener(String* name, VeltoEngine::EngineObject* owner, MessengerCallback* callback);
    static void RemoveListener(String* name, VeltoEngine::EngineObject* owner);
    // Purges the entries of destroyed owners, then calls the others in order
    // on the live list, so callbacks that add or remove entries act within
    // the same pass. An exception of a callback ends the pass and leaves.
    static void Broadcast(String* name, Object* argument);

    // The same with the name as C++ text.
    static void AddListener(const char* name, VeltoEngine::EngineObject* owner, MessengerCallback* callback);
    static void RemoveListener(const char* name, VeltoEngine::EngineObject* owner);
    static void Broadcast(const char* name, Object* argument = nullptr);

    // A callback bound to target's one-argument method of that name (found
    // on target's class and its bases); null when there is none.
    static MessengerCallback* Callback(Object* target, const char* methodName);
    // The list of an event, or null when nothing ever registered for it.
    static ListenerList* FindList(String* name);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::MessengerCallback, "Game", "MessengerCallback")
AMBREL_MANAGED_NAME(Game::ListenerEntry, "Game", "ListenerEntry")
AMBREL_MANAGED_NAME(Game::ListenerList, "Game", "ListenerList")
