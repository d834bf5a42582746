#pragma once
// What the object model uses of the player loop and loading: the time
// values, the built-in resources, loaded asset-bundle scenes and the
// unused-asset collector's marking step, which the player fills in.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"

#include <string>

class Object;

// The player loop's clocks; all zero while no time manager exists.
struct GameClock
{
    double curTime = 0.0;
    double fixedTime = 0.0;
    double frameTime = 0.0;
    int frameCount = 0;
    float fixedDeltaTime = 0.0f;     // the fixed step
    float invDeltaTime = 0.0f;       // of the active clock
    float deltaTime = 0.0f;          // of the active clock
    float smoothDeltaTime = 0.0f;    // of the active clock
    double levelLoadOffset = 0.0;    // minus the game time at the last level load
    bool insideFixedStep = false;    // a fixed step is running
};
GameClock GetGameClock();

// A built-in resource by class and name; null when there is none.
Object* GetBuiltinResource(ClassID classID, const std::string& name);

// The unused-asset collector (Runtime/player/GarbageCollectSharedAssets.h):
// marks the object of id reachable during its walk.
class GenericSlowGarbageCollector;
void MarkReachableForCollector(InstanceID id, GenericSlowGarbageCollector& collector);

// The path of a scene inside a loaded asset bundle; empty when none holds it.
EngineString GetAssetBundleScenePath(const std::string& sceneName);
// The asset-bundle side records the scenes of each bundle it loads.
void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path);
void UnregisterAssetBundleScene(const std::string& sceneName);
// The asset-bundle manager's lookup of the scenes its loaded bundles carry,
// asked after the registered names; null clears it.
using AssetBundleScenePathResolver = EngineString (*)(const std::string& sceneName);
void SetAssetBundleScenePathResolver(AssetBundleScenePathResolver resolver);
