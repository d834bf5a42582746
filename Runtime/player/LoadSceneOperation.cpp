/*
 * Perform runs on the loading thread: it collects the preload assets, filters the scene file's
 * object list, reads everything and splits the results between the loaded-object queue and the
 * post-load queue. IsReadyForIntegration lets the main thread drain the first queue, and
 * IntegrateMainThread then activates the scene from the second in one of three ways, chosen by the
 * load mode. In each of them objects are registered in the ID map before RunLevelLoadCallbacks
 * awakes them. A single load also unloads the previous level first, sparing objects that carry a
 * hide flag set for the duration of the unload.
 */
#include "Runtime/player/LoadSceneOperation.h"

#include "Runtime/Audio/Audio.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/threads/TimeBase.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadData.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <set>
#include <vector>

namespace
{
constexpr uint32_t kDelayedCallOnLevelLoad = 16;
constexpr int kHideFlagKeptAcrossLoad = 4;

// Global managers are never taken from a scene file. An additive load also drops the scene's level
// managers, except lightmap settings and the additive level manager, so those of the running level
// stay in charge; the other modes keep them all.
bool SkipInSceneLoad(ClassID classID, int mode)
{
    if (IsDerivedFrom(classID, kClassGlobalGameManager))
        return true;
    if (mode == kSceneLoadAdditive && IsDerivedFrom(classID, kClassLevelGameManager) &&
        classID != kClassLightmapSettings && classID != kClassAdditiveLevelManager)
        return true;
    return false;
}
} // namespace

LoadSceneOperation::LoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode,
                                       bool mustCompleteNextFrame)
    : m_Record(record), m_ScenePath(scenePath), m_ScenePathString(scenePath), m_PreloadList(kMemDynamicArray),
      m_PostLoadQueue(kMemSerialization), m_LoadMode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

LoadSceneOperation::~LoadSceneOperation() {}

void LoadSceneOperation::Perform()
{
    // The procedural materials this load reads carry its number.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->AdvanceLoadCounter();
    LoadOperationBackend* pm = GetLoadOperationBackend();
    const EngineString sharedAssetsPath = m_Record != nullptr ? m_Record->sharedAssetsPath : EngineString();
    // With no backend nothing is read and both queues stay empty, but progress still reaches the
    // value at which a full load leaves this method.
    if (pm == nullptr)
    {
        SetProgress(0.9f);
        return;
    }

    // 1. The assets the shared-assets file asks to load before the scene.
    if (!sharedAssetsPath.empty())
    {
        // The preload data is looked up under local ID 1 of the shared-assets file. The class
        // check below passes over any other kind of object found there.
        const InstanceID id = pm->InstanceIDForPathAndLocalID(sharedAssetsPath, 1);
        Object* obj = Object::IDToPointerThreadSafe(id);
        if (obj == nullptr)
            obj = pm->LoadObject(id);
        if (obj != nullptr && obj->IsDerivedFromClassID(kClassPreloadData))
        {
            const PreloadData& data = *static_cast<PreloadData*>(obj);
            for (const PPtr<Object>& asset : data.m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
            // What the bundles named as dependencies give for these assets.
            GetAssetBundleManager().CollectPreloadObjects(data.m_Dependencies, m_PreloadList, false);
        }
    }

    // 2. A scene file that is too new or cannot be opened is reported; loading goes on.
    // So is its shared-assets file: an empty or cut one would otherwise lose
    // every asset of the scene without a word. A missing one stays silent.
    const EngineString error = pm->GetLoadError(m_ScenePath);
    if (!error.empty())
        ErrorString(error);
    if (!sharedAssetsPath.empty())
    {
        const EngineString sharedError = pm->GetLoadError(sharedAssetsPath);
        if (!sharedError.empty())
            ErrorString(sharedError);
    }

    // 3. The scene's objects after the filters.
    dynamic_array<int64_t> kept(kMemTempAlloc);
    dynamic_array<int32_t> postLoadIndices(kMemTempAlloc);
    {
        dynamic_array<int64_t> localIDs(kMemTempAlloc);
        dynamic_array<int32_t> classIDs(kMemTempAlloc);
        // The list is read and filtered under one lock, which is released before the assets are
        // loaded.
        pm->Lock();
        pm->ListFileObjects(m_ScenePath, localIDs, classIDs);
        for (size_t i = 0; i < localIDs.size() && i < classIDs.size(); ++i)
        {
            const ClassID classID = static_cast<ClassID>(classIDs[i]);
            if (SkipInSceneLoad(classID, m_LoadMode))
                continue;
            // The index is the position in kept, not in the file, because instanceIDs is later
            // filled in the order of kept. A file listing a global manager, a GameObject, a
            // material and a Transform leaves three entries in kept and the indices 0 and 2 here.
            if (!NeedsAwakeOnMainThread(classID))
                postLoadIndices.push_back(static_cast<int32_t>(kept.size()));
            kept.push_back(localIDs[i]);
        }
        pm->Unlock();
    }
    SetExpectedObjectCount(static_cast<uint32_t>(kept.size() + m_PreloadList.size()));

    // 4.-7. Preloaded assets and the shared-assets file.
    LoadProgress progress;
    LoadProgressPublisher publisher;
    PrepareLoadProgress(progress, publisher, GetProgressTarget(), 0.9f,
                        static_cast<uint32_t>(kept.size() + m_PreloadList.size()));
    AddQueueCallback(progress);
    pm->LoadObjectsThreaded(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()), progress);
    if (!sharedAssetsPath.empty())
        pm->LoadFileObjects(sharedAssetsPath, nullptr, nullptr, -1, kLoadFileObjectsRemap, progress);
    // Sweeping before any scene object is read puts the assets ahead in the queue, which is first
    // in, first out, so the main thread integrates them before the scene's own objects.
    pm->QueueAllThreadedObjects(GetLoadedObjectQueue());

    // 8.-12. The scene file itself, under the manager's lock until its files are closed.
    pm->Lock();
    dynamic_array<InstanceID> instanceIDs(kMemTempAlloc);
    // Runs parallel to kept: entry i receives the instance ID of kept[i]. It starts at 0, so an
    // entry the load does not fill holds no stray value.
    instanceIDs.resize_initialized(kept.size(), 0);
    if (!kept.empty())
        pm->LoadFileObjects(m_ScenePath, kept.data(), instanceIDs.data(), static_cast<int>(kept.size()),
                            kLoadFileObjectsFreshBlock, progress);
    dynamic_array<InstanceID> postLoadIDs(kMemTempAlloc);
    for (int32_t index : postLoadIndices)
        postLoadIDs.push_back(instanceIDs[static_cast<size_t>(index)]);
    // The awake queue gets its objects before the second sweep, which then queues what the manager
    // still holds, such as textures, meshes and materials.
    pm->MoveThreadedObjectsToAwakeFromLoadQueue(postLoadIDs.data(), static_cast<int>(postLoadIDs.size()),
                                                m_PostLoadQueue);
    pm->QueueAllThreadedObjects(GetLoadedObjectQueue());
    // Closing comes last under the lock, when both files have been read.
    CloseLoadedSceneFiles(*pm);
    pm->Unlock();
    // Stops at 0.9 because activation is still to come; IntegrateMainThread sets 1.0.
    SetProgress(0.9f);
}

void LoadSceneOperation::CloseLoadedSceneFiles(LoadOperationBackend& pm)
{
    const EngineString paths[2] = {m_ScenePath, m_Record != nullptr ? m_Record->sharedAssetsPath : EngineString()};
    for (const EngineString& path : paths)
    {
        // Files of a loaded asset bundle stay open with their bundle.
        if (!path.empty() && !pm.IsStreamedFile(path))
            pm.UnloadSerializedFile(path, false);
    }
}

// Once the base class reports that all is integrated, the first call in the performed state sets
// the flag and returns false, and the next one returns true. In any other state there is no such
// delay.
bool LoadSceneOperation::IsReadyForIntegration(int remainingMilliseconds)
{
    if (!LoadOperation::IsReadyForIntegration(remainingMilliseconds))
        return false;
    if (m_IntegrationHeldBack || GetState() != kPreloadPerformed)
        return true;
    // Activation waits one more step once everything is in.
    m_IntegrationHeldBack = true;
    return false;
}

// Callers must have registered the queue's objects in the ID map. Both callbacks get the same
// queue, one before and one after its objects awake, so the queue may not be cleared until this
// returns. The handle is 0 for a load without a record.
void LoadSceneOperation::RunLevelLoadCallbacks()
{
    const int handle = m_Record != nullptr ? m_Record->handle : 0;
    GetGlobalCallbacks().beforeLevelPostLoad.Invoke(handle, m_PostLoadQueue, m_LoadMode);
    m_PostLoadQueue.AwakeAll();
    GetGlobalCallbacks().afterLevelPostLoad.Invoke(handle, m_PostLoadQueue, m_LoadMode);
}

void LoadSceneOperation::IntegrateMainThread()
{
    LevelLoadingState& state = GetLevelLoadingState();
    // The record stays pushed during the whole activation. The pop further down has the same null
    // test, which keeps the two paired.
    if (m_Record != nullptr)
        PushIntegratingScene(state, m_Record);
    // The base step uploads pending textures, so it runs before any scene object awakes.
    LoadOperation::IntegrateMainThread();

    switch (m_LoadMode)
    {
        case kSceneLoadReplace:
            IntegrateSingle(state);
            break;
        case kSceneLoadAdditive:
            IntegrateAdditive();
            break;
        // Takes kSceneLoadFirstScene and any value outside the enum.
        default:
            IntegrateFirstScene();
            break;
    }

    if (m_Record != nullptr)
    {
        // Roots are recorded after the awake calls, which may have destroyed some of them. Such a
        // root is stored as 0, so the list still has one entry for each queued root transform, in
        // queue order. The queue is cleared only after this.
        const size_t roots = m_PostLoadQueue.GetQueueSize(AwakeFromLoadQueue::kRootTransformQueue);
        for (size_t i = 0; i < roots; ++i)
        {
            const AwakeFromLoadQueue::Item& item = m_PostLoadQueue.GetItem(AwakeFromLoadQueue::kRootTransformQueue, i);
            m_Record->roots.push_back(Object::IDToPointer(item.instanceID) != nullptr ? item.instanceID : 0);
        }
        PopIntegratingScene(state);
    }
    m_PreloadList.clear_dealloc();
    m_PostLoadQueue.Clear();
    SetProgress(1.0f);
}

void LoadSceneOperation::IntegrateSingle(LevelLoadingState& state)
{
    const PlayerPlatformHooks* platform = Service<const PlayerPlatformHooks>::Get();
    if (platform != nullptr && platform->hideKeyboard != nullptr)
        platform->hideKeyboard();
    // The unload spares what carries the flag, so the kept objects are marked first. Only objects
    // that lacked the flag are remembered: hide flags of 1 become 5 and later 1 again, while an
    // object that already had 5 keeps 5.
    std::set<Object*> keep;
    CollectObjectsKeptAcrossLoads(state, keep);
    std::vector<InstanceID> marked;
    for (Object* obj : keep)
    {
        if ((obj->GetHideFlags() & kHideFlagKeptAcrossLoad) == 0)
        {
            obj->SetHideFlags(obj->GetHideFlags() | kHideFlagKeptAcrossLoad);
            marked.push_back(obj->GetInstanceID());
        }
    }

    if (IAudioPlayerEvents* audio = Service<IAudioPlayerEvents>::Get())
        audio->BeforeLevelUnload();
    UnloadPreviousLevel(state);

    // Objects are found again by ID, since the unload may have destroyed some and a stored pointer
    // would dangle.
    for (InstanceID id : marked)
    {
        if (Object* obj = Object::IDToPointer(id))
            obj->SetHideFlags(obj->GetHideFlags() & ~kHideFlagKeptAcrossLoad);
    }

    // A negative build index marks a scene from an asset bundle, which is known by name instead.
    // The requested name is consumed here, so it cannot leak into a later load. Without a record
    // the level counts as 0.
    const int levelIndex = m_Record != nullptr ? m_Record->buildIndex : 0;
    state.loadedLevel = levelIndex;
    if (levelIndex < 0)
    {
        state.loadedLevelNameSet = true;
        state.loadedLevelName = state.requestedAssetBundleScene;
        state.requestedAssetBundleScene.clear();
    }
    else
        state.loadedLevelNameSet = false;

    // The order matters: the unload above has already destroyed the old level managers, the new
    // ones now take their slots, and only then do objects awake and look for them.
    m_PostLoadQueue.RegisterObjectsInIDMap();
    FillManagerSlotsAfterLoad(m_PostLoadQueue);
    RunLevelLoadCallbacks();

    // Finishing the single load.
    GetGlobalCallbacks().levelLoadFinished.Invoke();
    ReleaseUnusedTemporaryRenderTextures(0);
    ClearLogMessageOnceSet();
    // Collecting after the unload lets script objects go that only the previous level referred to.
    if (IsScriptingRuntimeInitialized())
        ScriptingGCCollect(ScriptingGCMaxGeneration());
    UpdateRendererSceneRegistrations();
    if (Object* physics = GetGlobalManagerPointer(kPhysicsManagerSlot))
        physics->PostLoad(0);
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(kDelayedCallOnLevelLoad);
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->ApplyCurrentLevel(-1, false);

    // Sent once the new objects are awake, and also to active objects kept from the previous
    // level. For an asset bundle scene the index passed is negative.
    MessageData data = MessageData::Int(levelIndex);
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    GetGlobalCallbacks().levelWasLoaded.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetAfterLevelLoad();
}

// Nothing is unloaded and no manager slot is refilled, so the running level carries on. The level
// index and name stay as they were, and no level-loaded message is sent.
void LoadSceneOperation::IntegrateAdditive()
{
    m_PostLoadQueue.RegisterObjectsInIDMap();
    RunLevelLoadCallbacks();
}

// There is no earlier scene to tear down, only level managers that already exist; they go before
// the scene's own managers fill the slots. Unlike a single load, this sends no level-loaded
// message.
void LoadSceneOperation::IntegrateFirstScene()
{
    DestroyLevelGameManagers();
    m_PostLoadQueue.RegisterObjectsInIDMap();
    FillManagerSlotsAfterLoad(m_PostLoadQueue);
    RunLevelLoadCallbacks();
    if (Object* physics = GetGlobalManagerPointer(kPhysicsManagerSlot))
        physics->PostLoad(0);
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(kDelayedCallOnLevelLoad);
    if (QualitySettings* quality = GetQualitySettingsPointer())
        quality->ApplyCurrentLevel(-1, false);
    UpdateRendererSceneRegistrations();
}

// Objects to keep must carry the hide flag before the call. IDs are collected instead of pointers
// because destroying one object can take others on the list with it.
void UnloadPreviousLevel(LevelLoadingState& state)
{
    const uint64_t start = GetMonotonicTicks();
    ReleaseLoadedSceneRecords(state.loadedScenes);

    std::vector<InstanceID> ids;
    {
        std::vector<Object*> gameObjects;
        FindAllObjectsDerivedFrom(kClassGameObject, gameObjects, false);
        for (Object* obj : gameObjects)
        {
            if (!obj->IsPersistent() && (obj->GetHideFlags() & kHideFlagKeptAcrossLoad) == 0)
                ids.push_back(obj->GetInstanceID());
        }
    }
    // Roots first, taking their hierarchies with them.
    for (InstanceID id : ids)
    {
        Velto::GameObject* go = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(id));
        if (go == nullptr)
            continue;
        // An object without a transform has no hierarchy and is treated as a root.
        Transform* transform = go->GetTransformPtr();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectImmediate(go, false);
    }
    // Catches what no root took along, for example a scene object whose parent is kept: it is no
    // root itself, and its parent is not on the list.
    for (InstanceID id : ids)
    {
        if (Object* obj = Object::IDToPointer(id))
            DestroyObjectImmediate(obj, false);
    }
    // Level managers go after the GameObjects, which may still use them while being destroyed.
    std::vector<InstanceID> levelManagers;
    CollectLevelGameManagers(levelManagers, false);
    for (InstanceID id : levelManagers)
        DestroyObjectImmediate(Object::IDToPointer(id), false);
    GetGlobalCallbacks().sceneUnloaded.Invoke();
    // Nanoseconds become seconds and then milliseconds: 25,000,000 ns is 0.025 s and prints as 25
    // ms.
    ConsolePrintf(
        "UnloadTime: %f ms\n",
        static_cast<double>(static_cast<float>(TicksToNanoseconds(GetMonotonicTicks() - start) * 1e-9) * 1000.0f));
}
