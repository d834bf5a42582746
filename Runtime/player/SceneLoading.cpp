/*
 * Turns a level name or build index into a scene path and a shared-assets path, then records the
 * scene and queues its load. LoadLevelAsync resolves first and hands the result to
 * CreateSceneLoad, which adds a record to the level-loading state before QueueLoadSceneOperation
 * passes the work to the preload manager. LoadSceneImmediately takes paths that are already
 * resolved and goes through the same queue, but drains it before returning.
 */
#include "Runtime/player/SceneLoading.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/UnusedAssets.h"

// True needs both a bundle path for the name and a provider that reports that path as an external
// stream; a missing provider counts as no.
bool IsAssetBundleScene(const std::string& name)
{
    const EngineString path = GetAssetBundleScenePath(name);
    if (path.empty())
        return false;
    PersistentObjectProvider* provider = Service<PersistentObjectProvider>::Get();
    return provider != nullptr && provider->IsExternalStream(std::string(path));
}

// An index of -1 means look up by name, bundles first; any other index ignores the name. A bundle
// scene succeeds with outIndex left at -1, while build index 3 gives sharedassets3.assets. On
// failure both paths are empty and outIndex is -1, since they are filled only once a path is
// known.
bool ResolveLevelToLoad(const std::string& name, int index, EngineString& scenePath, EngineString& sharedAssetsPath,
                        int& outIndex)
{
    scenePath.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    BuildSettings* build = GetBuildSettingsPtr();
    if (index == -1)
    {
        if (IsAssetBundleScene(name))
        {
            scenePath = GetAssetBundleScenePath(name);
            sharedAssetsPath = scenePath + ".sharedAssets";
            GetLevelLoadingState().requestedAssetBundleScene = name;
            return true;
        }
        index = build ? build->GetSceneIndex(name) : -1;
    }
    const EngineString path = build ? build->GetScenePath(index) : EngineString();
    VELTO_FAIL_IF_V(path.empty(),
                    FormatString("Scene '%s' (%d) couldn't be loaded because it has not been added to the build "
                                 "settings or the asset bundle has not been loaded.\nTo add a scene to the build "
                                 "settings use the menu File->Build Settings...",
                                 name.c_str(), index),
                    false);
    scenePath = path;
    outIndex = index;
    sharedAssetsPath = FormatString("sharedassets%d.assets", index);
    return true;
}

AsyncOperation* QueueLoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode,
                                        bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = new LoadSceneOperation(record, scenePath, mode, mustCompleteNextFrame);
    GetPreloadManager().QueueOperation(operation);
    // Modes 0 and 3 queue an unused-asset collection behind the load, with the managed heap
    // walked. The created operation carries a reference for its caller, and nothing here waits on
    // it, so that reference is dropped at once.
    if (mode == 0 || mode == 3)
        CreateUnloadUnusedAssetsOperation(1)->Release();
    return operation;
}

AsyncOperation* CreateSceneLoad(LevelLoadingState& state, const std::string& scenePath,
                                const std::string& sharedAssetsPath, int buildIndex, int mode,
                                bool mustCompleteNextFrame, SceneLoadRecord*& out)
{
    SceneLoadRecord* record = velto::NewWithLabel<SceneLoadRecord>(kMemDynamicArray);
    record->handle = state.nextSceneHandle++;
    record->scenePath = scenePath;
    record->sharedAssetsPath = sharedAssetsPath;
    record->buildIndex = buildIndex;
    state.loadedScenes.push_back(record);
    out = record;
    return QueueLoadSceneOperation(record, scenePath, mode, mustCompleteNextFrame);
}

SceneLoadRecord* LoadSceneImmediately(LevelLoadingState& state, const std::string& scenePath,
                                      const std::string& sharedAssetsPath, int buildIndex, int mode)
{
    SceneLoadRecord* record = nullptr;
    AsyncOperation* operation = CreateSceneLoad(state, scenePath, sharedAssetsPath, buildIndex, mode, true, record);
    // Finishes everything in the queue, not just this load, so work queued earlier completes here
    // too.
    GetPreloadManager().CompleteAllOperations();
    operation->Release();
    return record;
}

AsyncOperation* LoadLevelAsync(const std::string& name, int index, bool additive, bool mustCompleteNextFrame)
{
    EngineString scenePath;
    EngineString sharedAssetsPath;
    int resolved = -1;
    if (!ResolveLevelToLoad(name, index, scenePath, sharedAssetsPath, resolved))
        return nullptr;
    SceneLoadRecord* record = nullptr;
    return CreateSceneLoad(GetLevelLoadingState(), std::string(scenePath), std::string(sharedAssetsPath), resolved,
                           additive ? 1 : 0, mustCompleteNextFrame, record);
}
