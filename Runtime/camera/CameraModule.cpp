/*
 * Connects the camera subsystem to the engine through one function, RegisterCamera. It adds the
 * class rows, installs the hooks other modules call, publishes two services and queues start-up
 * and shutdown entries, then hands over to the shadow and effect registrations. The two service
 * objects hold functions rather than values, so their answers are looked up when somebody asks,
 * not when registration runs.
 */
#include "Runtime/camera/CameraModule.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CullingGroup.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/camera/effects/CameraEffects.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/ReflectionProbeRendering.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "core/log/StartupShutdown.h"
#include "core/base/Service.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/ClassRegistry.h"

namespace
{
const ClassRegistrationRow kCameraClassRows[] = {
    {kClassCamera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr},
    {kClassGraphicsSettings, &GraphicsSettings::RegisterClass, &GraphicsSettings::InitializeClass, nullptr,
     &GraphicsSettings::CleanupClass},
    {kClassSkybox, &Skybox::RegisterClass, nullptr, nullptr, nullptr},
    {kClassQualitySettings, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr},
    {kClassGUILayer, &GUILayer::RegisterClass, nullptr, nullptr, nullptr},
    {kClassFlareLayer, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr},
    {kClassGUITexture, &GUITexture::RegisterClass, nullptr, nullptr, &GUITexture::CleanupClass},
    {kClassGUIElement, &GUIElement::RegisterClass, nullptr, nullptr, nullptr},
};
// Reads the current quality level on each call, so a changed level shows up without registering
// again. While no QualitySettings object exists the answer is 4.
const QualityBlendWeightsSource kQualityBlendWeights{[]
                                                     {
                                                         const QualitySettings* quality = GetQualitySettingsPointer();
                                                         return quality != nullptr ? quality->GetCurrent().blendWeights
                                                                                   : 4;
                                                     }};
// Looks the manager up when the list is asked for, so registration itself does not need
// GetCameraManager to be usable yet.
BehaviourListNode& RenderObjectBehaviourList()
{
    return GetCameraManager().GetRenderObjectBehaviours();
}
// Registered by address below, like kQualityBlendWeights; both sit at namespace scope so that the
// pointers stay valid after RegisterCamera returns.
const RenderObjectBehaviours kRenderObjectBehaviours{&RenderObjectBehaviourList};
} // namespace

void RegisterCamera()
{
    AddClassRegistrationRows(kCameraClassRows);
    AddLodGroupRegistryStartupEntry();
    InstallRendererLodHooks();
    InstallQualityTextureHooks();
    InstallForwardLightingFromGI();
    InstallReflectionProbeRendering();
    InstallRenderTextureCameraHooks();
    InstallCameraTargetHooks();
    Service<const RenderObjectBehaviours>::Set(&kRenderObjectBehaviours);
    // This only queues the entry: GetCullingGroupRegistry returns null until the entry's start-up
    // function has run.
    AddCullingGroupRegistryStartupEntry();
    Service<const QualityBlendWeightsSource>::Set(&kQualityBlendWeights);
    // A write in progress finishes before the engine goes away.
    AddStartupShutdownEntry(nullptr, [](void*) { WaitForScreenshotWriter(); }, 0, nullptr);
    // The sub-systems of the folder, in this order: the lighting source, then
    // the effects and the deferred loops.
    RegisterShadows();
    RegisterCameraEffects();
}
