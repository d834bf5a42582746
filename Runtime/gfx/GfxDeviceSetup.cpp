#include "Runtime/gfx/GfxDeviceSetup.h"

#include "Classes/VeltoAppController.h"
#include "Runtime/gfx/GfxDeviceCreation.h"

bool InitializeGfxDevice()
{
    return CreateGfxDevice(VeltoSelectedRenderingAPI());
}
