#include "Runtime/objects/services/PlayerLoopServices.h"

#include <map>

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
