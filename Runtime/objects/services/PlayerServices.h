#pragma once
// What the object model asks of the player, filled by the player when it
// registers: the clocks, the built-in resources and the collector's marking
// step (declared in PlayerLoopServices.h), the build's class list
// (EnsureClassRegistered, ClassRegistry.h) and its module rows
// (RegisterModulesOnce, LevelLoading.h). Written once at registration, read
// from any thread afterwards. Unset, the calls answer what they answer
// without a player: a zero clock, no built-in resource, nothing to mark, no
// listed class and no module rows.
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
    // Registers a class of the build's list (bases first) when the registry lacks it.
    void (*registerListedClass)(ClassID classID) = nullptr;
    // Registers the build's optional modules in their fixed order.
    void (*registerModuleRows)() = nullptr;
};
PlayerServiceFunctions& GetPlayerServices();
