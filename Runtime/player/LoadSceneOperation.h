#pragma once
// Loads one scene file and the assets it needs on the loading thread, then
// activates it on the main thread: objects are registered and post-loaded in
// class order, and a single load first destroys the previous scene.
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/player/LoadOperation.h"

#include <atomic>
#include <string>

struct SceneLoadRecord;
struct LevelLoadingState;

enum SceneLoadMode : int
{
    kSceneLoadReplace = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(SceneLoadRecord* record, const std::string& scenePath, int mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    bool IsReadyForIntegration(int remainingMilliseconds) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow); }

    SceneLoadRecord* GetRecord() const { return m_Record; }
    const std::string& GetScenePath() const { return m_ScenePathString; }
    int GetMode() const { return m_LoadMode; }
    bool MustCompleteNextFrame() const { return m_MustCompleteNextFrame; }
    AwakeFromLoadQueue& GetPostLoadQueue() { return m_PostLoadQueue; }
    const dynamic_array<InstanceID>& GetPreloadList() const { return m_PreloadList; }

private:
    void IntegrateSingle(LevelLoadingState& state);
    void IntegrateAdditive();
    void IntegrateFirstScene();
    void RunLevelLoadCallbacks();
    void CloseLoadedSceneFiles(LoadOperationBackend& pm);

    SceneLoadRecord* m_Record;
    EngineString m_ScenePath;
    std::string m_ScenePathString;
    dynamic_array<InstanceID> m_PreloadList;
    AwakeFromLoadQueue m_PostLoadQueue;
    int m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_IntegrationHeldBack = false;
    bool m_MustCompleteNextFrame;
};

// The objects of a single load: scene GameObjects neither persistent nor kept.
void UnloadPreviousLevel(LevelLoadingState& state);
