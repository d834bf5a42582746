#include "Runtime/objects/services/PlayerLoopServices.h"

#include "Runtime/objects/LevelLoading.h"

VELTO_IMPLEMENT_OBJECT_CLASS(TimeManager)
VELTO_IMPLEMENT_OBJECT_CLASS(BuildSettings)

void GenericSlowGarbageCollector::MarkReachable(InstanceID id, GenericSlowGarbageCollector& collector)
{
    if (id == 0)
        return;
    collector.m_Marked.insert(id);
}

TimeManager::~TimeManager() {}

TimeManager* GetTimeManagerPtr()
{
    return dynamic_instanceid_cast<TimeManager>(GetGlobalManagerPointer(kTimeManagerSlot));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

BuildSettings::~BuildSettings() {}

int BuildSettings::GetLevelIndex(const std::string& sceneName) const
{
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        if (m_Levels[i] == sceneName)
            return static_cast<int>(i);
    }
    return -1;
}

EngineString BuildSettings::GetLevelPath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Levels.size())
        return EngineString();
    return m_Levels[index];
}

BuildSettings* GetBuildSettingsPtr()
{
    return dynamic_instanceid_cast<BuildSettings>(GetGlobalManagerPointer(kBuildSettingsSlot));
}

BuildSettings& GetBuildSettings()
{
    return *GetBuildSettingsPtr();
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

LoadSceneOperation::LoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode,
                                       bool mustCompleteNextFrame)
    : m_Record(record), m_ScenePath(scenePath), m_Mode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

void LoadSceneOperation::IntegrateMainThread()
{
    LevelLoadingState& state = GetLevelLoadingState();
    PushIntegratingScene(state, m_Record);
    PopIntegratingScene(state);
}

void PreloadManager::QueueOperation(AsyncOperation* operation)
{
    operation->Retain();
    MutexAutoLock lock(m_Mutex);
    m_Queue.push_back(operation);
}

void PreloadManager::CompleteAllOperations()
{
    for (;;)
    {
        AsyncOperation* operation = nullptr;
        {
            MutexAutoLock lock(m_Mutex);
            if (m_Queue.empty())
                return;
            operation = m_Queue.front();
            m_Queue.pop_front();
        }
        operation->Perform();
        operation->IntegrateMainThread();
        operation->SetDone();
        operation->Release();
    }
}

size_t PreloadManager::GetQueuedCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Queue.size();
}

AsyncOperation* PreloadManager::GetQueuedOperation(size_t index)
{
    MutexAutoLock lock(m_Mutex);
    return index < m_Queue.size() ? m_Queue[index] : nullptr;
}

PreloadManager& GetPreloadManager()
{
    static PreloadManager manager;
    return manager;
}

AsyncOperation* CreateUnloadUnusedAssetsOperation(int mode)
{
    AsyncOperation* operation = new UnloadUnusedAssetsOperation(mode);
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

Object* BuiltinResourceManager::GetResource(ClassID classID, const std::string& name)
{
    auto it = m_Resources.find(std::make_pair(classID, name));
    return it == m_Resources.end() ? nullptr : InstanceIDToObject(it->second);
}

void BuiltinResourceManager::RegisterResource(ClassID classID, const std::string& name, InstanceID id)
{
    m_Resources[std::make_pair(classID, name)] = id;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager manager;
    return manager;
}

namespace
{
std::map<std::string, std::string>& AssetBundleScenes()
{
    static std::map<std::string, std::string> scenes;
    return scenes;
}
} // namespace

EngineString GetAssetBundleScenePath(const std::string& sceneName)
{
    auto it = AssetBundleScenes().find(sceneName);
    return it == AssetBundleScenes().end() ? EngineString() : EngineString(it->second);
}

void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path)
{
    AssetBundleScenes()[sceneName] = path;
}

void UnregisterAssetBundleScene(const std::string& sceneName)
{
    AssetBundleScenes().erase(sceneName);
}
