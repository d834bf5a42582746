/*
 * Picks a back end for the shell's rendering API and installs the device it makes. Back ends fill
 * the factory table through SetGfxDeviceFactory, which has to happen before CreateGfxDevice, since
 * an empty slot yields no device. CreateGfxDevice maps the API to a renderer id, turns the
 * threading mode into creation flags and goes either to a real back end or to the client front
 * end. RegisterGfxDevice is a separate step that clears the module's callback lists and adds the
 * plug-in start-up entries.
 */
#include "Runtime/gfx/GfxDeviceCreation.h"

#include "core/log/CallbackArray.h"
#include "core/log/CommandLine.h"
#include "core/log/StartupShutdown.h"
#include "core/threads/ProcessorCount.h"
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/gfx/PluginInterface.h"
#include "Runtime/gfx/TextureIDMap.h"

#include <iterator>

namespace
{
GfxDeviceFactory gFactories[kGfxFactoryCount] = {};
static_assert(std::size(gFactories) == kGfxFactoryCount, "one factory slot per kind");

struct RendererCreator
{
    int32_t renderer;
    GfxDeviceFactoryKind factory;
    int32_t request;
};

enum : int32_t
{
    kKnownRendererCount = 4,
};

// Every renderer id a back end serves; any other id has no real device.
constexpr RendererCreator kRendererCreators[] = {
    {kGfxRendererOpenGLES20, kGfxFactoryGLES, kGfxApiLevelAutomatic},
    {kGfxRendererOpenGLES3x, kGfxFactoryGLES, kGfxApiLevelAutomatic},
    {kGfxRendererOpenGLCore, kGfxFactoryGLES, kGfxApiLevelAutomatic},
    {kGfxRendererMetal, kGfxFactoryMetal, 0},
};
static_assert(std::size(kRendererCreators) == kKnownRendererCount, "a creator for every renderer a back end serves");

GfxDeviceModuleCallbacks gModuleCallbacks;

void CreateRegistryEntry(void*)
{
    CreatePluginInterfaceRegistry();
}

void DestroyRegistryEntry(void*)
{
    DestroyPluginInterfaceRegistry();
}

void RegisterGraphicsInterfaceEntry(void*)
{
    RegisterGraphicsPluginInterface();
}

enum : int32_t
{
    kRegistryStartupOrder = -1,
    kGraphicsInterfaceStartupOrder = 0,
};
} // namespace

// A kind outside the table is ignored, and a null factory empties the slot.
void SetGfxDeviceFactory(GfxDeviceFactoryKind kind, GfxDeviceFactory factory)
{
    if (kind >= 0 && kind < kGfxFactoryCount)
        gFactories[kind] = factory;
}

int GetRendererForRenderingAPI(int renderingAPI)
{
    switch (renderingAPI)
    {
        case kShellRenderingGLES2:
            return kGfxRendererOpenGLES20;
        case kShellRenderingGLES3:
            return kGfxRendererOpenGLES3x;
        case kShellRenderingMetal:
            return kGfxRendererMetal;
        default:
            return kGfxRendererNull;
    }
}

// Direct is added unless a threading mode was asked for and the renderer's bit is in the mask.
// With threaded true, mode 1 and renderer 11, bit 11 of 0x147047 is clear, so the result is 1 | 4
// = 5.
uint32_t GetGfxCreationFlags(bool threaded, int threadingMode, int renderer)
{
    uint32_t flags = threaded ? kGfxCreateThreaded : 0u;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    const bool clientCapable =
        renderer >= 0 && renderer < 32 && (kThreadableRendererMask & (1u << static_cast<uint32_t>(renderer))) != 0;
    if (!(threadingMode != 0 && clientCapable))
        flags |= kGfxCreateDirect;
    return flags;
}

GfxDevice* CreateRealGfxDevice(int renderer)
{
    for (const RendererCreator& creator : kRendererCreators)
    {
        if (creator.renderer != renderer)
            continue;
        GfxDeviceFactory factory = gFactories[creator.factory];
        return factory != nullptr ? factory(renderer, creator.request) : nullptr;
    }
    return nullptr;
}

bool CreateGfxDevice(int renderingAPI, int threadingMode)
{
    GetGlobalCallbacks().gfxDeviceCreated.Invoke();

    // Failed stands until a branch below has a device in hand, so a missing factory or a null
    // result needs no handling of its own.
    SetGfxThreadingMode(kGfxThreadingFailed);
    bool threaded = threadingMode == kGfxThreadingThreadedClient;
    // Mode 1 is threaded on any machine, mode 0 needs more than one processor and an interactive
    // session, and mode 2 stays unthreaded.
    if (!threaded)
        threaded = GetProcessorCount() > 1 && IsInteractiveSession() && threadingMode != kGfxThreadingDirectClient;

    const int renderer = GetRendererForRenderingAPI(renderingAPI);
    const uint32_t flags = GetGfxCreationFlags(threaded, threadingMode, renderer);
    GfxDevice* device = nullptr;
    if (flags & kGfxCreateDirect)
    {
        device = CreateRealGfxDevice(renderer);
        if (device != nullptr)
            SetGfxThreadingMode(kGfxThreadingDirectClient);
    }
    else if (gFactories[kGfxFactoryClient] != nullptr)
    {
        device = gFactories[kGfxFactoryClient](renderer, static_cast<int>(flags));
        if (device != nullptr)
            SetGfxThreadingMode(kGfxThreadingThreadedClient);
    }

    // Reached on failure too, then with a null device.
    SetGfxDevice(device);
    TextureIDMap::Initialize();
    return device != nullptr;
}

GfxDeviceModuleCallbacks& GetGfxDeviceModuleCallbacks()
{
    return gModuleCallbacks;
}

void RegisterGfxDevice()
{
    ProvideGfxDeviceServices();
    gModuleCallbacks.textRendering[0].Clear();
    gModuleCallbacks.textRendering[1].Clear();
    gModuleCallbacks.canvas.Clear();
    ResetDynamicBatchState();
    // The registry takes the lower order value, -1 against 0, and is the one of the two with a
    // teardown function.
    AddStartupShutdownEntry(&CreateRegistryEntry, &DestroyRegistryEntry, kRegistryStartupOrder, nullptr);
    AddStartupShutdownEntry(&RegisterGraphicsInterfaceEntry, nullptr, kGraphicsInterfaceStartupOrder, nullptr);
}
