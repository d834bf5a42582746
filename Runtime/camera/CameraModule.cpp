#include "Runtime/camera/CameraModule.h"

#include "Runtime/camera/CullingGroup.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/core/log/StartupShutdown.h"

void RegisterCameraModule()
{
    AddLodGroupRegistryStartupEntry();
    AddCullingGroupRegistryStartupEntry();
    // A write in progress finishes before the engine goes away.
    AddStartupShutdownEntry(nullptr, [](void*) { WaitForScreenshotWriter(); }, 0, nullptr);
}
