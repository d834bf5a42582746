#pragma once
// What the object model asks of the player and loading: the clocks, the
// built-in resources, the unused-asset collector's marking step and the
// scenes of loaded asset bundles. The player stores its table with
// Service<const PlayerServiceFunctions>::Set when it registers (the online module
// its scene lookup, Service<const AssetBundleSceneResolver>); read from any thread
// afterwards. Unset, the calls answer what they answer without a player: a
// zero clock, no built-in resource, nothing to mark and no bundle scene.
#include "core/memory/EngineString.h"
#include "core/base/Service.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <string>

class Object;
class GenericSlowGarbageCollector;

// The player loop's clocks; all zero while no time manager exists.
struct GameClock
{
    double curTime = 0.0;
    double fixedTime = 0.0;
    double frameTime = 0.0;
    int frameCount = 0;
    float fixedDeltaTime = 0.0f;  // the fixed step
    float invDeltaTime = 0.0f;    // of the active clock
    float deltaTime = 0.0f;       // of the active clock
    float smoothDeltaTime = 0.0f; // of the active clock
    double levelLoadOffset = 0.0; // minus the game time at the last level load
    bool insideFixedStep = false; // a fixed step is running
};

struct PlayerServiceFunctions
{
    GameClock (*getGameClock)() = nullptr;
    Object* (*getBuiltinResource)(ClassID classID, const std::string& name) = nullptr;
    void (*markReachable)(InstanceID id, GenericSlowGarbageCollector& collector) = nullptr;
};

GameClock GetGameClock();

// A built-in resource by class and name; null when there is none.
Object* GetBuiltinResource(ClassID classID, const std::string& name);

// The unused-asset collector (Runtime/player/GarbageCollectSharedAssets.h):
// marks the object of id reachable during its walk.
void MarkReachableForCollector(InstanceID id, GenericSlowGarbageCollector& collector);

// The path of a scene inside a loaded asset bundle; empty when none holds it.
EngineString GetAssetBundleScenePath(const std::string& sceneName);
// The asset-bundle side records the scenes of each bundle it loads.
void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path);
void UnregisterAssetBundleScene(const std::string& sceneName);
// The asset-bundle manager's lookup of the scenes its loaded bundles carry,
// asked after the registered names.
struct AssetBundleSceneResolver
{
    EngineString (*scenePath)(const std::string& sceneName) = nullptr;
};
