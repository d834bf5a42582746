#pragma once
// What the object model uses of the player loop, settings and loading: the
// time values, the build's level list, the loading thread's operation queue,
// the built-in resources, loaded asset-bundle scenes and the unused-asset
// collector's marking step. The player-loop subsystem fills these in.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/objects/GameManager.h"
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

// The unused-asset collector (Runtime/player/GarbageCollectSharedAssets.h).
class GenericSlowGarbageCollector;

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
