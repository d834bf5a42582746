#pragma once
// What the object model asks of the player, filled by the player when it
// registers: the clocks, the built-in resources and the collector's marking
// step (declared in PlayerLoopServices.h). Written once at registration, read
// from any thread afterwards. Unset, the calls answer what they answer
// without a player: a zero clock, no built-in resource and nothing to mark.
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <string>

class Object;
class GenericSlowGarbageCollector;
struct GameClock;

struct PlayerServiceFunctions
{
    GameClock (*getGameClock)() = nullptr;
    Object* (*getBuiltinResource)(ClassID classID, const std::string& name) = nullptr;
    void (*markReachable)(InstanceID id, GenericSlowGarbageCollector& collector) = nullptr;
};
PlayerServiceFunctions& GetPlayerServices();
