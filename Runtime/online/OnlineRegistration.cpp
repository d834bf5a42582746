/*
 * Plugs the online code into the engine. RegisterOnline hands over the class rows, one startup and
 * shutdown pair, and two hook tables through which coroutines and texture creation are reached by
 * way of Service slots. StartupOnline builds the bundle manager before publishing the scene
 * resolver that asks it for paths, and ShutdownOnline withdraws the resolver first.
 */
#include "Runtime/Mono/Coroutine.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/GameCenter.h"
#include "Runtime/online/Online.h"
#include "Runtime/online/WWW.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/online/cloud/CloudServices.h"
#include "Runtime/online/network/MasterServerInterface.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
// Gives an empty path while no bundle manager exists, so a lookup outside its lifetime finds no
// scene.
EngineString StreamedScenePath(const std::string& scene)
{
    AssetBundleManager* manager = GetAssetBundleManagerPtr();
    return manager != nullptr ? manager->GetStreamedScenePath(scene) : EngineString();
}

void StartupOnline(void*)
{
    CreateAssetBundleManager();
    // Static because the service slot is given its address, which must outlive this call.
    static const AssetBundleSceneResolver resolver = {&StreamedScenePath};
    Service<const AssetBundleSceneResolver>::Set(&resolver);
    StartupWebStreams();
}

void ShutdownOnline(void*)
{
    Service<const AssetBundleSceneResolver>::Set(nullptr);
    // Joins the decompression threads, so the caching manager below is destroyed after they have
    // stopped working.
    ShutdownWebStreams();
    DestroyCachingManager();
    DestroyAssetBundleManager();
}

// A downloaded image as a new texture; bytes that do not decode leave the
// placeholder image in it.
Object* TextureFromDownload(const uint8_t* data, size_t size, bool markNonReadable, bool readAllowed)
{
    Texture2D* texture = CreateTexture2DForScript(2, 2, kTexFormatARGB32, false, false, 0);
    if (texture == nullptr)
        return nullptr;
    // Either flag is enough to make the texture unreadable: the caller's wish or a refused read
    // permission.
    texture->LoadImage(data, size, false, markNonReadable || !readAllowed);
    return texture;
}

// The hook passes the request untyped; it must point to a WWW, since the cast checks nothing.
void CallWhenDownloaded(void* request, Object* owner, void* coroutine, void (*cleanup)(void*))
{
    WWW::CallWhenDone(static_cast<WWW*>(request), &ContinueCoroutine, owner, coroutine, cleanup);
}

const ClassRegistrationRow kOnlineClassRows[] = {
    {kClassAssetBundle, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr},
    {kClassNetworkManager, &NetworkManager::RegisterClass, nullptr, nullptr, nullptr},
    {kClassNetworkView, &NetworkView::RegisterClass, nullptr, nullptr, nullptr},
    {kClassMasterServerInterface, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void RegisterOnline()
{
    AddClassRegistrationRows(kOnlineClassRows);
    AddStartupShutdownEntry(&StartupOnline, &ShutdownOnline, 1, nullptr);
    static const CoroutineWebDownloadHooks kCoroutineHooks{&CallWhenDownloaded, &WWW::CallWhenDoneCheck};
    static const WWWTextureHooks kTextureHooks{&TextureFromDownload};
    Service<const CoroutineWebDownloadHooks>::Set(&kCoroutineHooks);
    Service<const WWWTextureHooks>::Set(&kTextureHooks);
    RegisterGameCenter();
    // The procedural output cache keeps its files in the disk cache.
    RegisterSubstanceCacheStore();
    RegisterCloudServices();
}
