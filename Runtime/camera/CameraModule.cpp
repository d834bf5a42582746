#include "Runtime/camera/CameraModule.h"

#include "Runtime/camera/CullingGroup.h"
#include "Runtime/camera/LODGroupRegistry.h"

void RegisterCameraModule()
{
    AddLodGroupRegistryStartupEntry();
    AddCullingGroupRegistryStartupEntry();
}
