#pragma once
// Loading scenes: resolving a level name or build index into the files to
// load (the build's level list or a loaded asset bundle), and queueing scene
// loads on the loading thread. The records they fill are the object model's
// level-loading state (Runtime/objects/LevelLoading.h).
#include "core/memory/EngineString.h"
#include "Runtime/objects/LevelLoading.h"

#include <string>

class AsyncOperation;

bool ResolveLevelToLoad(const std::string& name, int index, EngineString& scenePath, EngineString& sharedAssetsPath,
                        int& outIndex);
bool IsAssetBundleScene(const std::string& name);

AsyncOperation* CreateSceneLoad(LevelLoadingState& state, const std::string& scenePath,
                                const std::string& sharedAssetsPath, int buildIndex, int mode,
                                bool mustCompleteNextFrame, SceneLoadRecord*& out);
AsyncOperation* QueueLoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode,
                                        bool mustCompleteNextFrame);
SceneLoadRecord* LoadSceneImmediately(LevelLoadingState& state, const std::string& scenePath,
                                      const std::string& sharedAssetsPath, int buildIndex, int mode);
// The scripts' asynchronous level load: the queued operation, or null when
// the level cannot be resolved (the reason is logged).
AsyncOperation* LoadLevelAsync(const std::string& name, int index, bool additive, bool mustCompleteNextFrame);
