#pragma once
// Native plug-ins find engine services by a 128-bit interface identifier. The
// device layer registers its graphics interface here: the renderer query and
// device-event callback registration.
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;

    bool operator<(const PluginInterfaceGUID& other) const
    {
        return high != other.high ? high < other.high : low < other.low;
    }
    bool operator==(const PluginInterfaceGUID& other) const = default;
};

typedef void (*DeviceEventCallback)(int eventType);

// The graphics interface, in this order.
struct GraphicsPluginInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(DeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(DeviceEventCallback callback);
};

// The identifier plug-ins ask for the graphics interface with.
constexpr PluginInterfaceGUID kGraphicsPluginInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
// The renderer code the graphics interface reports.
constexpr int32_t kPluginRendererCode = 4;

// The process-wide registry, its two entry points in this order.
struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    // An identifier already present keeps its first pointer.
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* pointer);
};

// Created by start-up before any interface is registered.
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();
// Null before creation.
PluginInterfaceRegistry* GetPluginInterfaceRegistry();
const GraphicsPluginInterface& GetGraphicsPluginInterface();
void RegisterGraphicsPluginInterface();

// The native plug-ins' render-event callbacks, in registration order, as the
// layer that keeps the plug-in registry lists them
// (Service<const PluginRenderEventSource>): false past the end, a null
// callback for a plug-in without one.
struct PluginRenderEventSource
{
    bool (*callbackAt)(int index, void (**callback)(int eventID));
};
bool GetPluginRenderEventCallback(int index, void (**callback)(int eventID));
