/*
 * Keeps the player's function table and wraps three of its entries, each with a fallback for an
 * unset function.
 */
#include "Runtime/objects/services/PlayerServices.h"

#include "Runtime/objects/services/PlayerLoopServices.h"

PlayerServiceFunctions& GetPlayerServices()
{
    // Returned by reference, so what the player fills in is what later callers read.
    static PlayerServiceFunctions functions;
    return functions;
}

GameClock GetGameClock()
{
    const PlayerServiceFunctions& player = GetPlayerServices();
    // A default GameClock has every value at zero.
    return player.getGameClock != nullptr ? player.getGameClock() : GameClock();
}

Object* GetBuiltinResource(ClassID classID, const std::string& name)
{
    const PlayerServiceFunctions& player = GetPlayerServices();
    return player.getBuiltinResource != nullptr ? player.getBuiltinResource(classID, name) : nullptr;
}

void MarkReachableForCollector(InstanceID id, GenericSlowGarbageCollector& collector)
{
    if (const auto mark = GetPlayerServices().markReachable)
        mark(id, collector);
}
