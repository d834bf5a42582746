#include "Runtime/objects/LevelLoading.h"

#include "Runtime/core/log/LabelledGlobalObject.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/ObjectModelRegistration.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/services/PlayerLoopServices.h"

namespace
{
LabelledGlobalObject<ModuleCallbackLists> gCallbackLists("ModuleCallbackLists", "Objects", kMemManager, 16,
                                                         kLabelledGlobalCreateOnFirstUse, 0);

LevelLoadingState* gLevelLoadingState = nullptr;

void CreateLevelLoadingState(void*)
{
    if (gLevelLoadingState == nullptr)
        gLevelLoadingState = velto::NewWithLabel<LevelLoadingState>(kMemDynamicArray);
}

void DestroyLevelLoadingState(void*)
{
    if (gLevelLoadingState == nullptr)
        return;
    for (SceneLoadRecord* record : gLevelLoadingState->loadedScenes)
        velto::DeleteWithLabel(record, kMemDynamicArray);
    velto::DeleteWithLabel(gLevelLoadingState, kMemDynamicArray);
    gLevelLoadingState = nullptr;
}

} // namespace

void AddLevelLoadingStartupEntry()
{
    AddStartupShutdownEntry(&CreateLevelLoadingState, &DestroyLevelLoadingState, 0, nullptr);
}

namespace
{
void CollectStructuralReferences(Object& obj, std::set<Object*>& objects)
{
    if (!objects.insert(&obj).second)
        return;
    if (Velto::GameObject* go = DynamicCastToGameObject(&obj))
    {
        for (const Velto::ComponentPair& pair : go->GetComponentContainer())
        {
            if (pair.component != nullptr)
                CollectStructuralReferences(*pair.component, objects);
        }
        return;
    }
    if (Velto::Component* component = dynamic_instanceid_cast<Velto::Component>(&obj))
    {
        if (Velto::GameObject* go = component->GetGameObjectPtr())
            CollectStructuralReferences(*go, objects);
        if (Transform* transform = dynamic_instanceid_cast<Transform>(component))
        {
            for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                CollectStructuralReferences(transform->GetChild(i), objects);
            if (Transform* father = transform->GetParent())
                CollectStructuralReferences(*father, objects);
        }
    }
}

ReferencedObjectCollector gCollector = &CollectStructuralReferences;
} // namespace

ModuleCallbackLists& GetCallbackLists()
{
    return *gCallbackLists.GetOrCreate();
}

void RegisterModulesOnce(ModuleCallbackLists& lists)
{
    if (lists.didRunOnce)
        return;
    RegisterModules();
    RunStartupEntries();
    for (uint32_t i = 0; i < lists.runOnce.GetCount(); ++i)
    {
        if (auto callback = lists.runOnce.Get(i))
            callback(lists);
    }
    lists.didRunOnce = true;
}

LevelLoadingState& GetLevelLoadingState()
{
    if (gLevelLoadingState == nullptr)
        CreateLevelLoadingState(nullptr);
    return *gLevelLoadingState;
}

bool IsAssetBundleScene(const std::string& name)
{
    const EngineString path = GetAssetBundleScenePath(name);
    if (path.empty())
        return false;
    PersistentObjectProvider* provider = GetPersistentObjectProvider();
    return provider != nullptr && provider->IsExternalStream(std::string(path));
}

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
    if (!path.empty())
    {
        scenePath = path;
        outIndex = index;
        sharedAssetsPath = FormatString("sharedassets%d.assets", index);
        return true;
    }
    ErrorString(FormatString("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings "
                             "or the asset bundle has not been loaded.\nTo add a scene to the build settings use the "
                             "menu File->Build Settings...",
                             name.c_str(), index));
    return false;
}

AsyncOperation* QueueLoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode,
                                        bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = new LoadSceneOperation(record, scenePath, mode, mustCompleteNextFrame);
    GetPreloadManager().QueueOperation(operation);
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

void PushIntegratingScene(LevelLoadingState& state, SceneLoadRecord* record)
{
    state.integratingScenes.push_back(record);
}

void PopIntegratingScene(LevelLoadingState& state)
{
    if (state.integratingScenes.empty())
        return;
    state.integratingScenes.back()->loaded = true;
    state.integratingScenes.pop_back();
}

void ReleaseSceneRecord(SceneLoadRecord* record, bool destroyRoots)
{
    if (record == nullptr || !record->loaded)
        return;
    if (destroyRoots)
    {
        for (InstanceID id : record->roots)
        {
            Transform* root = dynamic_instanceid_cast<Transform>(Object::IDToPointer(id));
            if (root != nullptr && root->GetGameObjectPtr() != nullptr)
                DestroyObjectImmediate(root->GetGameObjectPtr(), false);
        }
        record->roots.clear();
    }
    GetGlobalCallbacks().sceneRecordRemoved.Invoke(record->handle);
}

void ReleaseLoadedSceneRecords(dynamic_array<SceneLoadRecord*>& records)
{
    size_t kept = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        SceneLoadRecord* record = records[i];
        if (record->loaded)
        {
            ReleaseSceneRecord(record, false);
            velto::DeleteWithLabel(record, kMemDynamicArray);
        }
        else
        {
            records[kept++] = record;
        }
    }
    records.resize_uninitialized(kept);
}

SceneLoadRecord* FindSceneRecord(LevelLoadingState& state, int handle)
{
    for (SceneLoadRecord* record : state.loadedScenes)
    {
        if (record->handle == handle)
            return record;
    }
    return nullptr;
}

void AddDontDestroyOnLoad(LevelLoadingState& state, Object& obj)
{
    state.keptObjects.push_back(obj.GetInstanceID());
}

void SetReferencedObjectCollector(ReferencedObjectCollector collector)
{
    gCollector = collector ? collector : &CollectStructuralReferences;
}

void CollectObjectsKeptAcrossLoads(LevelLoadingState& state, std::set<Object*>& objects)
{
    objects.clear();
    dynamic_array<InstanceID>& kept = state.keptObjects;
    for (size_t i = 0; i < kept.size();)
    {
        Object* obj = InstanceIDToObject(kept[i]);
        if (obj == nullptr)
        {
            kept[i] = kept.back();
            kept.pop_back();
            continue;
        }
        gCollector(*obj, objects);
        ++i;
    }
}
