/*
 * Connects camera and light code to the effect managers and the command buffer lists through
 * tables of function pointers. RegisterCameraEffects publishes the tables through Service and
 * hands over StartEffects and StopEffects as a pair for startup and shutdown. The adapters behind
 * the table entries find their state by camera instance ID or through a manager, then forward the
 * call. A camera without image filters or a missing halo manager is a normal case, answered with
 * false, null, 0 or no work.
 */
#include "Runtime/camera/effects/CameraEffects.h"

#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/commandbuffer/CommandBufferRegistry.h"
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/camera/effects/Flares.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/camera/effects/Halos.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DeferredRenderLoops.h"
#include "core/log/StartupShutdown.h"
#include "core/base/Service.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/shaders/PropertySheet.h"

namespace
{
// Camera side.

void ExecuteCommandBuffers(Camera& camera, int event, ShaderPassContext& context)
{
    ExecuteCameraCommandBuffers(camera.GetInstanceID(), event, context);
}

void ReleaseCommandBufferTemporaries(Camera& camera)
{
    ReleaseCameraCommandBufferTemporaries(camera.GetInstanceID());
    // Lists of cameras destroyed since give their buffers back.
    ReleaseCommandBuffersOfDestroyedCameras();
    // Image filters are kept by instance ID, apart from the camera object, so the entries of
    // destroyed cameras are swept out here too.
    ReleaseImageFiltersOfDestroyedCameras();
}

// Opaque filters count in both modes, final ones only when afterOpaqueOnly is false. A camera with
// nothing but final filters thus gives false for afterOpaqueOnly true, and true otherwise.
bool HasImageFilters(const Camera& camera, bool afterOpaqueOnly)
{
    const ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID());
    if (filters == nullptr)
        return false;
    return !filters->GetOpaqueFilters().empty() || (!afterOpaqueOnly && !filters->GetFinalFilters().empty());
}

void PrepareImageFilters(Camera& camera, bool needsIntermediate, bool hdr, int antiAliasing)
{
    ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID());
    // A camera that has no filters gets an entry only when it needs the intermediate texture;
    // otherwise nothing is prepared and the later lookups keep answering null.
    if (filters == nullptr && needsIntermediate)
        filters = &GetCameraImageFilters(camera.GetInstanceID());
    if (filters != nullptr)
        filters->Prepare(needsIntermediate, hdr, antiAliasing);
}

RenderTexture* GetFilterTexture(Camera& camera, bool final)
{
    const ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID());
    if (filters == nullptr)
        return nullptr;
    return final ? filters->GetCameraRenderTarget(false, true) : filters->GetFirstTemporary();
}

// The flag is ignored: the answer is the same first temporary that GetFilterTexture gives when
// final is false.
RenderTexture* GetGrabTexture(Camera& camera, bool)
{
    const ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID());
    return filters != nullptr ? filters->GetFirstTemporary() : nullptr;
}

void RunImageFilters(Camera& camera, RenderTexture* target, bool opaqueOnly, bool usingIntermediate, bool grabbed,
                     bool hdr)
{
    // Run takes usingIntermediate before opaqueOnly, the reverse of this hook's order. Both are
    // bool, so a mix-up would compile without an error.
    if (ImageFilters* filters = FindCameraImageFilters(camera.GetInstanceID()))
        filters->Run(target, usingIntermediate, opaqueOnly, grabbed, hdr);
}

void RenderFlares(Camera& camera)
{
    FlareManager& flares = GetFlareManager();
    if (flares.HasCamera(camera))
        flares.RenderFlares(camera, GetSharedPassContext());
}

void RenderGUILayer(Camera& camera)
{
    // The layer is looked up on the camera's own game object at each call, so adding, removing or
    // disabling the component takes effect at the next render.
    Velto::GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go != nullptr ? go->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}

void RenderHalos(const CullResults& results, ShaderPassContext& context, void*)
{
    HaloManager* halos = GetHaloManager();
    // The queue callback is not handed a camera, so the current one is taken from the manager;
    // without one no halo is drawn.
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (halos != nullptr && camera != nullptr)
        halos->RenderRenderable(*camera, results.replacementShader != nullptr, context);
}

// Light side.

int AddHalo()
{
    // Without a halo manager the light gets handle 0.
    return GetHaloManager() != nullptr ? GetHaloManager()->AddHalo() : 0;
}

void UpdateHalo(int handle, Color32 color, uint32_t layers, const Light*, const Vector3f& position, float size)
{
    // The light itself is not used. The layer mask only changes its type: the cast to int32_t
    // keeps all 32 bits, so a mask with the top bit set becomes negative but selects the same
    // layers.
    if (HaloManager* halos = GetHaloManager())
        halos->UpdateHalo(handle, color, int32_t(layers), position, size);
}

void DeleteHalo(int handle)
{
    if (HaloManager* halos = GetHaloManager())
        halos->DeleteHalo(handle);
}

int AddFlare()
{
    return GetFlareManager().AddFlare();
}

void UpdateFlare(int handle, InstanceID flare, const Vector3f& position, bool directional, const ColorRGBA& color,
                 uint32_t layerMask, uint32_t ignoreLayers, float strength, float fadeSpeed)
{
    GetFlareManager().UpdateFlare(handle, flare, position, directional, color, int32_t(layerMask),
                                  int32_t(ignoreLayers), strength, fadeSpeed);
}

void DeleteFlare(int handle)
{
    GetFlareManager().DeleteFlare(handle);
}

void RetainCommandBuffer(RenderingCommandBuffer* buffer)
{
    // AddRef is a member function, so null has to be caught before the call.
    if (buffer != nullptr)
        buffer->AddRef();
}

void ReleaseCommandBuffer(RenderingCommandBuffer* buffer)
{
    RenderingCommandBuffer::Release(buffer);
}

void ExecuteLightEventHook(const Light& light, int event)
{
    // The light hook has no context parameter, unlike the camera hook, so the shared pass context
    // is used. Light lists are reached through the light, camera lists through an instance ID.
    ExecuteLightCommandBuffers(light, event, GetSharedPassContext());
}

// The share of fog at a view-space depth: the render settings' one curve,
// whatever their fog mode.
float FogFactor(float viewZ)
{
    // Without render settings the share is 0, meaning no fog.
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->CalculateFogFactor(viewZ) : 0.0f;
}

void StartEffects(void*)
{
    CreateHaloManager();
    // The manager is created before the callback that draws with it is added.
    GetCameraManager().AddCustomRenderQueueCallback(HaloManager::kRenderQueue, &RenderHalos, nullptr);
}

void StopEffects(void*)
{
    // Removed first, with the same function and user pointer it was added with, so the queue no
    // longer calls RenderHalos when the halo manager is destroyed below.
    GetCameraManager().RemoveCustomRenderQueueCallback(&RenderHalos, nullptr);
    ReleaseAllCameraImageFilters();
    ReleaseAllCommandBufferLists();
    DestroyFlareManager();
    DestroyHaloManager();
    // The materials are forgotten last, after the image filters of all cameras have been released.
    ForgetImageFilterMaterials();
    ForgetCubemapFilterMaterials();
}
// A lambda without captures converts to the plain function pointer that the table holds. The type
// is passed on unchanged.
const CommandBufferBuiltinTextures kBuiltinTextures{[](Camera& c, int type)
                                                    { return c.GetBuiltinRenderTexture(type); }};
} // namespace

void RegisterCameraEffects()
{
    // Service is given the address, so each table here has static storage and outlives this call.
    // Designated initializers must follow the order in which the struct declares its members.
    static const CameraRenderHooks kCameraHooks{
        .executeCommandBuffers = &ExecuteCommandBuffers,
        .releaseCommandBufferTemporaries = &ReleaseCommandBufferTemporaries,
        .hasImageFilters = &HasImageFilters,
        .prepareImageFilters = &PrepareImageFilters,
        .getFilterTexture = &GetFilterTexture,
        .getGrabTexture = &GetGrabTexture,
        .runImageFilters = &RunImageFilters,
        .renderFlares = &RenderFlares,
        .renderGUILayer = &RenderGUILayer,
    };
    Service<const CameraRenderHooks>::Set(&kCameraHooks);

    static const LightEffectsHooks kLightHooks{
        .addHalo = &AddHalo,
        .updateHalo = &UpdateHalo,
        .deleteHalo = &DeleteHalo,
        .addFlare = &AddFlare,
        .updateFlare = &UpdateFlare,
        .deleteFlare = &DeleteFlare,
        .retainCommandBuffer = &RetainCommandBuffer,
        .releaseCommandBuffer = &ReleaseCommandBuffer,
        .executeLightEvent = &ExecuteLightEventHook,
    };
    Service<const LightEffectsHooks>::Set(&kLightHooks);

    Service<const CommandBufferBuiltinTextures>::Set(&kBuiltinTextures);
    InstallScriptImageFilterHost();
    static const FlareHooks kFlareHooks{.fogFactor = &FogFactor};
    Service<const FlareHooks>::Set(&kFlareHooks);
    RegisterDeferredRenderLoops();
    // Registration itself creates no halo manager; that waits until StartEffects is run.
    AddStartupShutdownEntry(&StartEffects, &StopEffects, 0, nullptr);
}
