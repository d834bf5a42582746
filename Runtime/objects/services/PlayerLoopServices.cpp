#include "Runtime/objects/services/PlayerLoopServices.h"

#include "Runtime/objects/LevelLoading.h"


void GenericSlowGarbageCollector::MarkReachable(InstanceID id, GenericSlowGarbageCollector& collector)
{
    if (id == 0)
        return;
    collector.m_Marked.insert(id);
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
