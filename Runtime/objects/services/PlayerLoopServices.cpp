/*
 * Finds the path of an asset-bundle scene, first among the registered names and then through the
 * optional resolver.
 */
#include "Runtime/objects/services/PlayerLoopServices.h"

#include <map>

namespace
{
std::map<std::string, std::string>& AssetBundleScenes()
{
    // Built on first use, so registration works even during static initialisation.
    static std::map<std::string, std::string> scenes;
    return scenes;
}

AssetBundleScenePathResolver gSceneResolver = nullptr;
} // namespace

EngineString GetAssetBundleScenePath(const std::string& sceneName)
{
    auto it = AssetBundleScenes().find(sceneName);
    if (it != AssetBundleScenes().end())
        return EngineString(it->second);
    return gSceneResolver != nullptr ? gSceneResolver(sceneName) : EngineString();
}

void SetAssetBundleScenePathResolver(AssetBundleScenePathResolver resolver)
{
    gSceneResolver = resolver;
}

void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path)
{
    // Registering a name again replaces its path; erasing an unknown name does nothing.
    AssetBundleScenes()[sceneName] = path;
}

void UnregisterAssetBundleScene(const std::string& sceneName)
{
    AssetBundleScenes().erase(sceneName);
}
