/*
 * Keeps a process-wide map from identifier to interface pointer and gives plug-ins a table of two
 * functions to use it. The map has to be created first: before that, lookups give null and
 * registrations are dropped. The graphics interface enters through
 * RegisterGraphicsPluginInterface, which creates the map if needed.
 */
#include "Runtime/gfx/PluginInterface.h"

#include "core/log/CallbackArray.h"
#include "core/base/Service.h"

#include <map>

namespace
{
typedef std::map<PluginInterfaceGUID, void*> InterfaceMap;

// Owns the map only: the registered pointers are not deleted with it and must stay valid while
// they can be looked up.
InterfaceMap* gInterfaces = nullptr;

void* GetInterface(PluginInterfaceGUID guid)
{
    if (gInterfaces == nullptr)
        return nullptr;
    InterfaceMap::const_iterator it = gInterfaces->find(guid);
    return it == gInterfaces->end() ? nullptr : it->second;
}

void RegisterInterface(PluginInterfaceGUID guid, void* pointer)
{
    if (gInterfaces != nullptr)
        gInterfaces->emplace(guid, pointer);
}

PluginInterfaceRegistry gRegistry = {GetInterface, RegisterInterface};

int32_t GetRenderer()
{
    return kPluginRendererCode;
}

void RegisterDeviceEventCallback(DeviceEventCallback callback)
{
    GetGlobalCallbacks().deviceEvents.Register(callback);
}

void UnregisterDeviceEventCallback(DeviceEventCallback callback)
{
    GetGlobalCallbacks().deviceEvents.Unregister(callback);
}

const GraphicsPluginInterface gGraphicsInterface = {GetRenderer, RegisterDeviceEventCallback,
                                                    UnregisterDeviceEventCallback};
} // namespace

void CreatePluginInterfaceRegistry()
{
    if (gInterfaces == nullptr)
        gInterfaces = new InterfaceMap();
}

void DestroyPluginInterfaceRegistry()
{
    delete gInterfaces;
    gInterfaces = nullptr;
}

PluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    return gInterfaces != nullptr ? &gRegistry : nullptr;
}

const GraphicsPluginInterface& GetGraphicsPluginInterface()
{
    return gGraphicsInterface;
}

void RegisterGraphicsPluginInterface()
{
    CreatePluginInterfaceRegistry();
    // The map stores plain void pointers, hence the cast; the object itself is const and must not
    // be written through it.
    gRegistry.RegisterInterface(kGraphicsPluginInterfaceGUID,
                                const_cast<GraphicsPluginInterface*>(&gGraphicsInterface));
}

bool GetPluginRenderEventCallback(int index, void (**callback)(int eventID))
{
    *callback = nullptr;
    // The output is cleared before the service is asked, so it is null when there is no service.
    const PluginRenderEventSource* source = Service<const PluginRenderEventSource>::Get();
    return source != nullptr && source->callbackAt(index, callback);
}
