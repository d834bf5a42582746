#include "Runtime/camera/effects/CameraEffects.h"

#include "Runtime/camera/commandbuffer/CommandBufferRegistry.h"
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/effects/Halos.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/core/log/StartupShutdown.h"

namespace
{
void StartEffects(void*)
{
    CreateHaloManager();
}

void StopEffects(void*)
{
    ReleaseAllCameraImageFilters();
    ReleaseAllCommandBufferLists();
    DestroyFlareManager();
    DestroyHaloManager();
    ForgetImageFilterMaterials();
    ForgetCubemapFilterMaterials();
}
} // namespace

void RegisterCameraEffects()
{
    AddStartupShutdownEntry(&StartEffects, &StopEffects, 0, nullptr);
}
