#pragma once
// What the object model asks of the player, filled by the player when it
// registers: the clocks, the built-in resources and the collector's marking
// step (declared in PlayerLoopServices.h). Written once at registration, read
// from any thread afterwards. Unset, the calls answer what they answer
// without a player: a zero clock, no built-in resource and nothing to mark.
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <string>

class Object;
class GenericSlowGarbageCollector;
struct GameClock;
struct AudioEffectDefinition;

// The player settings the audio start-up reads.
struct PlayerAudioSettings
{
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
};

struct PlayerServiceFunctions
{
    GameClock (*getGameClock)() = nullptr;
    Object* (*getBuiltinResource)(ClassID classID, const std::string& name) = nullptr;
    void (*markReachable)(InstanceID id, GenericSlowGarbageCollector& collector) = nullptr;
    // The player pause state (0 running, 1 or 2 paused).
    int32_t (*getPlayerPause)() = nullptr;
    PlayerAudioSettings (*getAudioSettings)() = nullptr;
    // The native-plugin registry: its entry count, and the audio effect
    // definitions of entry index (their count; 0 when it has none).
    int (*getNativePluginCount)() = nullptr;
    int (*getNativeAudioEffectDefinitions)(int index, AudioEffectDefinition*** definitions) = nullptr;
};
PlayerServiceFunctions& GetPlayerServices();
