#include "Runtime/camera/CameraModule.h"

#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CullingGroup.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"

void RegisterCameraModule()
{
    AddLodGroupRegistryStartupEntry();
    InstallRendererLodHooks();
    InstallQualityTextureHooks();
    InstallForwardLightingFromGI();
    InstallRenderTextureCameraHooks();
    InstallCameraTargetHooks();
    SetRenderObjectBehaviourList(&GetCameraManager().GetRenderObjectBehaviours());
    AddCullingGroupRegistryStartupEntry();
    SetQualityBlendWeightsSource([] {
        const QualitySettings* quality = GetQualitySettingsPointer();
        return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
    });
    // A write in progress finishes before the engine goes away.
    AddStartupShutdownEntry(nullptr, [](void*) { WaitForScreenshotWriter(); }, 0, nullptr);
}
