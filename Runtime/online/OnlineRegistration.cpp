#include "Runtime/Mono/Coroutine.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/GameCenter.h"
#include "Runtime/online/Online.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"

namespace
{
EngineString StreamedScenePath(const std::string& scene)
{
    AssetBundleManager* manager = GetAssetBundleManagerPtr();
    return manager != nullptr ? manager->GetStreamedScenePath(scene) : EngineString();
}

void StartupOnline(void*)
{
    CreateAssetBundleManager();
    SetAssetBundleScenePathResolver(&StreamedScenePath);
    StartupWebStreams();
}

void ShutdownOnline(void*)
{
    SetAssetBundleScenePathResolver(nullptr);
    ShutdownWebStreams();
    DestroyCachingManager();
    DestroyAssetBundleManager();
}

void CallWhenDownloaded(void* request, Object* owner, void* coroutine, void (*cleanup)(void*))
{
    WWW::CallWhenDone(static_cast<WWW*>(request), &ContinueCoroutine, owner, coroutine, cleanup);
}

const ClassRegistrationRow kOnlineClassRows[] = {
    {kClassAssetBundle, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterOnline()
{
    AddClassRegistrationRows(kOnlineClassRows);
    AddStartupShutdownEntry(&StartupOnline, &ShutdownOnline, 1, nullptr);
    CoroutineWebDownloadHooks& hooks = GetCoroutineWebDownloadHooks();
    hooks.callWhenDone = &CallWhenDownloaded;
    hooks.doneCheck = &WWW::CallWhenDoneCheck;
    RegisterGameCenter();
}
