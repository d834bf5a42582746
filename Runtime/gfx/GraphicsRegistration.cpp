// The graphics subsystem's one registration function.
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/GLES.h"
#include "Runtime/gfx/metal/Metal.h"
#include "Runtime/gfx/threaded/GfxDeviceThreaded.h"

// RegisterGfxDevice runs first, then the GLES, Metal and client registrations; a second call runs
// all four again.
void RegisterGraphics()
{
    RegisterGfxDevice();
    RegisterGfxDeviceGLES();
    RegisterGfxDeviceMetal();
    RegisterGfxDeviceClient();
}
