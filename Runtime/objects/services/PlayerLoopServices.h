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

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// The unused-asset collector; its marking step is all the object model needs.
class GenericSlowGarbageCollector
{
public:
    // Instance ID 0 marks nothing.
    static void MarkReachable(InstanceID id, GenericSlowGarbageCollector& collector);
    bool IsMarked(InstanceID id) const { return m_Marked.count(id) != 0; }
    size_t GetMarkedCount() const { return m_Marked.size(); }

private:
    std::set<InstanceID> m_Marked;
};

// A loading-thread operation; reference counted, deleted at zero.
class AsyncOperation
{
public:
    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // The loading-thread part, then the main-thread integration.
    virtual void Perform() {}
    virtual void IntegrateMainThread() {}
    bool IsDone() const { return m_Done; }
    void SetDone() { m_Done = true; }

private:
    std::atomic<int> m_RefCount{1};
    bool m_Done = false;
};

struct SceneLoadRecord;

enum SceneLoadMode : int
{
    kSceneLoadReplace = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

class LoadSceneOperation : public AsyncOperation
{
public:
    LoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode, bool mustCompleteNextFrame);
    void IntegrateMainThread() override;
    SceneLoadRecord* GetRecord() const { return m_Record; }
    const std::string& GetScenePath() const { return m_ScenePath; }
    int GetMode() const { return m_Mode; }
    bool MustCompleteNextFrame() const { return m_MustCompleteNextFrame; }

private:
    SceneLoadRecord* m_Record;
    std::string m_ScenePath;
    int m_Mode;
    bool m_MustCompleteNextFrame;
};

class UnloadUnusedAssetsOperation : public AsyncOperation
{
public:
    explicit UnloadUnusedAssetsOperation(int mode) : m_Mode(mode) {}
    int GetMode() const { return m_Mode; }

private:
    int m_Mode;
};

// The queue of the loading thread "VeltoPreload".
class PreloadManager
{
public:
    // Takes a reference and appends under the queue's mutex.
    void QueueOperation(AsyncOperation* operation);
    // Runs every queued operation to completion on the calling thread.
    void CompleteAllOperations();
    size_t GetQueuedCount();
    AsyncOperation* GetQueuedOperation(size_t index);

private:
    Mutex m_Mutex;
    std::deque<AsyncOperation*> m_Queue;
};

PreloadManager& GetPreloadManager();
// Queued, holding one reference for the caller.
AsyncOperation* CreateUnloadUnusedAssetsOperation(int mode);

// The path of a scene inside a loaded asset bundle; empty when none holds it.
EngineString GetAssetBundleScenePath(const std::string& sceneName);
// The asset-bundle side records the scenes of each bundle it loads.
void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path);
void UnregisterAssetBundleScene(const std::string& sceneName);
