#pragma once
// Creating the graphics device at start-up, and the module's one
// registration function.
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;

// The real back ends and the threaded front end register their makers here.
enum GfxDeviceFactoryKind : int32_t
{
    kGfxFactoryGLES = 0,
    kGfxFactoryMetal = 1,
    kGfxFactoryClient = 2,
    kGfxFactoryCount = 3,
};
// Real devices get the renderer id and the API level request (4:
// automatic); the client gets the renderer id and the creation flags.
typedef GfxDevice* (*GfxDeviceFactory)(int renderer, int request);
void SetGfxDeviceFactory(GfxDeviceFactoryKind kind, GfxDeviceFactory factory);

enum GfxCreationFlags : uint32_t
{
    kGfxCreateThreaded = 1u << 0,
    kGfxCreateDirect = 1u << 2,
};
// Renderer ids a threading mode may run behind the client front end.
constexpr uint32_t kThreadableRendererMask = 0x147047;

enum : int32_t
{
    kGfxApiLevelAutomatic = 4,
};

// The shell's rendering-API choice as a renderer id.
int GetRendererForRenderingAPI(int renderingAPI);
uint32_t GetGfxCreationFlags(bool threaded, int threadingMode, int renderer);
// Null for a renderer no back end serves (or whose factory is missing).
GfxDevice* CreateRealGfxDevice(int renderer);

// Runs the before-creation callbacks, makes the device for the shell's
// rendering API and makes it current. threadingMode is the player's setting
// (1 threaded, 2 direct, 0 none). False when no device was made.
bool CreateGfxDevice(int renderingAPI, int threadingMode = 0);

// Lists the device unit owns for the text-rendering and canvas modules.
struct GfxDeviceModuleCallbacks;
GfxDeviceModuleCallbacks& GetGfxDeviceModuleCallbacks();

// Registers the device module: start-up entries of the plug-in registry and
// the graphics interface, and the module's cleared lists.
void RegisterGfxDevice();
// Stores the device's side of the object model's services in their slot
// (Service<IGfxDeviceServices>).
void ProvideGfxDeviceServices();
