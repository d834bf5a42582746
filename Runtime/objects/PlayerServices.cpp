/*
 * Forwards the object model's questions to function tables that other modules install. The table
 * is looked up at each call, and both it and the wanted function may be null, in which case a
 * neutral answer is given. Scene paths also have a local map, which is asked before the resolver.
 */
#include "Runtime/objects/PlayerServices.h"

#include <map>

namespace
{
std::map<std::string, std::string>& AssetBundleScenes()
{
    // Built on first use, so it is ready however early a scene is registered.
    static std::map<std::string, std::string> scenes;
    return scenes;
}
} // namespace

GameClock GetGameClock()
{
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    return player != nullptr && player->getGameClock != nullptr ? player->getGameClock() : GameClock();
}

Object* GetBuiltinResource(ClassID classID, const std::string& name)
{
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    return player != nullptr && player->getBuiltinResource != nullptr ? player->getBuiltinResource(classID, name)
                                                                      : nullptr;
}

void MarkReachableForCollector(InstanceID id, GenericSlowGarbageCollector& collector)
{
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    if (player != nullptr && player->markReachable != nullptr)
        player->markReachable(id, collector);
}

EngineString GetAssetBundleScenePath(const std::string& sceneName)
{
    auto it = AssetBundleScenes().find(sceneName);
    // A registered name wins, even over a resolver that knows the same scene.
    if (it != AssetBundleScenes().end())
        return EngineString(it->second);
    const AssetBundleSceneResolver* resolver = Service<const AssetBundleSceneResolver>::Get();
    return resolver != nullptr && resolver->scenePath != nullptr ? resolver->scenePath(sceneName) : EngineString();
}

void RegisterAssetBundleScene(const std::string& sceneName, const std::string& path)
{
    // Registering a name again replaces its path.
    AssetBundleScenes()[sceneName] = path;
}

void UnregisterAssetBundleScene(const std::string& sceneName)
{
    AssetBundleScenes().erase(sceneName);
}
