#pragma once
// What the object model uses of the player loop, settings and loading: the
// time values, the build's level list, the loading thread's operation queue,
// the built-in resources, loaded asset-bundle scenes and the unused-asset
// collector's marking step. The player-loop subsystem fills these in.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/AsyncOperation.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/UnusedAssets.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// Player-loop hook slots that modules above the object model fill, and the
// player loop's setter for them (main thread, at start-up).
enum PlayerLoopHookSlot : int
{
    kHookPhysics2DInterpolate = 7, // once per frame after the fixed-step loop
    kHookPhysics2DFixedUpdate = 8, // once per fixed step, after the 3D step
};
void SetPlayerLoopHook(int slot, void (*hook)());

// The unused-asset collector (Runtime/player/GarbageCollectSharedAssets.h).
class GenericSlowGarbageCollector;

// The path of a scene inside a loaded asset bundle; empty when none holds it.
EngineString GetAssetBundleScenePath(const std::string& sceneName);
// The asset-bundle side records the scenes of each bundle it loads.
void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path);
void UnregisterAssetBundleScene(const std::string& sceneName);
