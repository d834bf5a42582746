#pragma once
// What the object model uses of the player loop, settings and loading: the
// time values, the build's level list, the loading thread's operation queue,
// the built-in resources, loaded asset-bundle scenes and the unused-asset
// collector's marking step. The player-loop subsystem fills these in.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/objects/GameManager.h"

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

class TimeManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(TimeManager, GlobalGameManager, kClassTimeManager, "TimeManager", false)
public:
    TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~TimeManager() override;

    // Seconds. The game time is the fixed-step time inside a fixed step, the
    // frame time otherwise.
    double GetFixedTime() const { return m_FixedTime; }
    double GetFrameTime() const { return m_FrameTime; }
    double GetCurTime() const { return m_InsideFixedStep ? m_FixedTime : m_FrameTime; }
    int GetFrameCount() const { return m_FrameCount; }

    void SetTimes(double frameTime, double fixedTime)
    {
        m_FrameTime = frameTime;
        m_FixedTime = fixedTime;
    }
    void SetInsideFixedStep(bool inside) { m_InsideFixedStep = inside; }
    void SetFrameCount(int frameCount) { m_FrameCount = frameCount; }

private:
    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    int32_t m_FrameCount = 0;
    bool m_InsideFixedStep = false;
};

TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();

class BuildSettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(BuildSettings, GlobalGameManager, kClassBuildSettings, "BuildSettings", false)
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~BuildSettings() override;

    // -1 when the scene is not in the level list.
    int GetLevelIndex(const std::string& sceneName) const;
    // Empty for an index outside the list.
    EngineString GetLevelPath(int index) const;
    void SetLevels(const std::vector<EngineString>& levels) { m_Levels = levels; }

private:
    std::vector<EngineString> m_Levels;
};

BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();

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

// The built-in resources by class and name.
class BuiltinResourceManager
{
public:
    Object* GetResource(ClassID classID, const std::string& name);
    void RegisterResource(ClassID classID, const std::string& name, InstanceID id);

private:
    std::map<std::pair<ClassID, std::string>, InstanceID> m_Resources;
};
BuiltinResourceManager& GetBuiltinResourceManager();

// The path of a scene inside a loaded asset bundle; empty when none holds it.
EngineString GetAssetBundleScenePath(const std::string& sceneName);
// The asset-bundle side records the scenes of each bundle it loads.
void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path);
void UnregisterAssetBundleScene(const std::string& sceneName);
