// The realtime GI module: at start-up it installs the kit's allocator,
// makes the one runtime manager, offers it as IEnlighten and runs its frame
// step from the player loop; at engine shutdown, before objects are
// destroyed, it takes everything down again.
#include "Runtime/GI/Enlighten/RealtimeGI.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/IEnlighten.h"
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/loop/PlayerLoopOrder.h"


namespace
{
Geo::AnsiAllocator* gKitAllocator = nullptr;

class EnlightenInterface final : public IEnlighten
{
public:
    bool SetRendererEmissiveColor(InstanceID renderer, const ColorRGBA& colour) override
    {
        EnlightenRuntimeManager* m = GetEnlightenRuntimeManager();
        return m != nullptr && m->SetRendererEmissiveColor(renderer, colour);
    }
    bool UpdateRendererAlbedo(InstanceID renderer) override
    {
        EnlightenRuntimeManager* m = GetEnlightenRuntimeManager();
        return m != nullptr && m->UpdateRendererAlbedo(renderer);
    }
    void LoadSceneGI(int sceneHandle) override
    {
        if (EnlightenRuntimeManager* m = GetEnlightenRuntimeManager())
            m->LoadSceneGI(sceneHandle);
    }
    void SyncGIData(const char* folder) override
    {
        if (EnlightenRuntimeManager* m = GetEnlightenRuntimeManager())
            m->SyncGIData(folder != nullptr ? folder : "");
    }
    void UpdateAllAlbedos() override
    {
        if (EnlightenRuntimeManager* m = GetEnlightenRuntimeManager())
            m->UpdateAllAlbedos();
    }
};
EnlightenInterface gInterface;

void CleanupEnlightenModule()
{
    if (gKitAllocator == nullptr)
        return;
    Service<IEnlighten>::Set(nullptr);
    delete GetEnlightenRuntimeManager();
    SetEnlightenRuntimeManager(nullptr);
    HLRTManager::SetSystemFactory(nullptr);
    Geo::SetMemoryAllocator(nullptr);
    delete gKitAllocator;
    gKitAllocator = nullptr;
}

void InitializeEnlightenModule(void*)
{
    if (gKitAllocator != nullptr)
        return; // already up: start-up ran twice without a shutdown
    gKitAllocator = new Geo::AnsiAllocator();
    Geo::SetMemoryAllocator(gKitAllocator);
    HLRTManager::SetSystemFactory(&CreateAtlasedSystem);
    SetEnlightenRuntimeManager(new EnlightenRuntimeManager());
    Service<IEnlighten>::Set(&gInterface);
    InitMetaOutputPropertyNames();
    GetGlobalCallbacks().engineShutdown.Register(&CleanupEnlightenModule);
}

// Programs that run the start-up entries without an engine shutdown (tools,
// tests) take the module down here; after a shutdown there is nothing left.
void ShutdownEnlightenModule(void*)
{
    GetGlobalCallbacks().engineShutdown.Unregister(&CleanupEnlightenModule);
    CleanupEnlightenModule();
}

void CreateGIDebugVisualization(void*)
{
    GIDebugVisualization::Create();
}
void DestroyGIDebugVisualization(void*)
{
    GIDebugVisualization::Destroy();
}

void RealtimeGIStep()
{
    if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
        manager->Update();
}
} // namespace

void RegisterRealtimeGI()
{
    AddStartupShutdownEntry(&InitializeEnlightenModule, &ShutdownEnlightenModule, 0, nullptr);
    AddStartupShutdownEntry(&CreateGIDebugVisualization, &DestroyGIDebugVisualization, 0, nullptr);
    AddPlayerLoopCallback(kStagePreRenderDevice, kOrderRealtimeGI, &RealtimeGIStep);
}
