#include "Runtime/objects/services/PlayerLoopServices.h"


VELTO_IMPLEMENT_OBJECT_CLASS(TimeManager)
VELTO_IMPLEMENT_OBJECT_CLASS(BuildSettings)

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
