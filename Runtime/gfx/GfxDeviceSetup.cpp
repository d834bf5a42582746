/*
 * Creates the device through CreateGfxDevice with its default threading mode of 0.
 */
#include "Runtime/gfx/GfxDeviceSetup.h"

#include "Runtime/gfx/GfxDeviceCreation.h"

bool InitializeGfxDevice(int renderingAPI)
{
    return CreateGfxDevice(renderingAPI);
}
