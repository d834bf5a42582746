// Culling and rendering one camera: the cull entry with its recursion guard,
// the fixed order of a render's steps, the target and matrix set-up, the
// built-in shader values, clearing, the depth textures and the standalone
// render that restores the previous camera.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/camera/StandaloneRenderCanvases.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GraphicsHelper.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"

#include <cmath>

namespace
{
// A camera without a game object gets no message; the caller carries on either way.
void SendToGameObject(Camera& camera, const EngineMessage& message)
{
    if (Velto::GameObject* go = camera.GetGameObjectPtr())
        go->SendMessage(message);
}

// The managed Camera's static event for this camera, once the scripting
// manager published its classes and the method was found.
void FireManagedCameraEvent(ScriptingMethodPtr CommonScriptingClasses::*member, Camera& camera)
{
    // The member pointer picks the event, so the pre-cull, pre-render and post-render calls share
    // this one lookup. A null table or an unfound method is a normal state and drops the event
    // silently.
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->*member == nullptr)
        return;
    InvokeWithObjectArgument(classes->*member, &camera);
}

// What a render outside the camera loop puts back: the previous camera (set
// up again), target, sRGB write, viewport and matrices.
struct CameraRenderOldState
{
    RectInt viewport;
    RenderTexture* active = nullptr;
    bool srgb = false;
    Camera* camera = nullptr;
    Matrix4x4f world, view, projection;

    // Must run before the new camera is made current, because it records the manager's current
    // camera along with the device state.
    void Save(GfxDevice& device)
    {
        viewport = device.GetViewport();
        active = GetActiveRenderTexture();
        srgb = device.GetSRGBWrite();
        camera = GetCameraManager().GetCurrentCamera();
        world = device.GetWorldMatrix();
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
    }
    // The order matters. SetupRender recomputes the previous camera's shader values and also
    // writes the view and projection, so the saved matrices go in last and win. Flags of 0 keep
    // that set-up from binding a target or preparing image filters; the saved target is bound
    // separately, followed by sRGB write and viewport.
    void Restore(GfxDevice& device) const
    {
        GetCameraManager().SetCurrentCamera(camera);
        if (camera != nullptr)
            camera->SetupRender(GetSharedPassContext(), 0);
        RenderTexture::SetActive(active);
        device.SetSRGBWrite(srgb);
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
};

// Takes the pointer by reference and nulls it, so releasing the same field twice is harmless. The
// pointer is cleared even when the pool is gone, for example during shutdown.
void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
    texture = nullptr;
}

// Without quality settings this answers 0, which CalculateUsingHDR reads as multisampling being
// off.
int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

// Index 1 is the same format number that RenderDepthTexture asks the pool for, so the two have to
// change together.
bool DepthRenderTexturesSupported()
{
    return GetGfxCaps().hasRenderTextures && GetGfxCaps().supportsRenderTextureFormat[1];
}

int KeywordIndex(const char* name)
{
    return GetShaderKeywordIndex(name);
}

// A negative index means there is no such keyword to switch, and the call then does nothing.
void SetKeyword(ShaderPassContext& context, int index, bool on)
{
    if (index < 0)
        return;
    on ? context.keywords.Enable(index) : context.keywords.Disable(index);
}

// Writes straight into the device's built-in values. An unknown name or an index outside the table
// is ignored, and the 64 bytes are the 16 floats of one matrix.
void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (FindBuiltinMatrix(name, &index) && index >= 0 && index < kBuiltinMatrixCount)
        std::memcpy(device.GetBuiltinParamValues().matrices[index].m, m.GetPtr(), 64);
}
} // namespace

// A null shader stores ID 0, which turns replacement off. The tag is stored all the same, but
// CustomCull uses -1 as the tag ID while there is no shader.
void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
    m_ReplacementTag = tag;
}

// The target is held by instance ID and looked up on each call, so the result may be null. ID 0
// skips the lookup, and an object that is not a render texture also gives null, which callers
// treat as having no texture target.
RenderTexture* Camera::GetTargetRenderTexture() const
{
    const InstanceID id = m_TargetTexture.GetInstanceID();
    return id != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(id)) : nullptr;
}

void Camera::ClearIntermediateRenderers(size_t firstIndex)
{
    m_IntermediateRenderers->Clear(firstIndex);
}

// Culling -----------------------------------------------------------------------

void Camera::Cull(CullResults& results)
{
    // No explicit flag here, so CustomCull turns away a camera that is disabled or whose object is
    // inactive.
    CameraCullingInput input;
    input.camera = this;
    input.flags = kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    CustomCull(input, results);
}

// The explicit flag lets a disabled or inactive camera be culled on request. A shader passed here
// takes precedence over the one stored by SetReplacementShader; an empty tag becomes -1, meaning
// no tag was given.
void Camera::StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results)
{
    CameraCullingInput input;
    input.camera = this;
    input.flags = kCullFlagExplicit | kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
    if (replacementShader != nullptr)
    {
        input.replacementShader = replacementShader;
        input.replacementTagID = replacementTag.empty() ? -1 : Prismel::GetShaderTagID(replacementTag);
    }
    CustomCull(input, results);
}

void Camera::CalculateCullingParameters(CullResults& results) const
{
    FillCullingInputs(*this, results.inputs);
}

void Camera::CustomCull(const CameraCullingInput& input, CullResults& results)
{
    // Culling fills this camera's lists and runs code that could ask for another cull of the same
    // camera; a nested call is rejected here instead of working on half-filled state.
    VELTO_FAIL_IF_MODE(m_IsCulling, "Recursive culling with the same camera is not possible.", kLogModeError,
                       GetInstanceID());
    if (!IsValidToRender())
        return;
    SendToGameObject(*this, kOnPreCull);
    FireManagedCameraEvent(&CommonScriptingClasses::camera_FireOnPreCull, *this);
    // Tested after the pre-cull messages, so a script that disables the camera in its handler
    // still stops this cull. Returning here does not set isCulled, and RenderWithParams refuses
    // results without it.
    if ((input.flags & kCullFlagExplicit) == 0 && (GetGameObjectPtr() == nullptr || !IsActive() || !GetEnabled()))
        return;
    m_IsCulling = true;

    RendererScene& scene = GetRendererScene();
    // Pending registrations and dirty bounds are settled first because the lists below take raw
    // pointers and counts from the scene. The scene has to stay as it is while those are in use.
    Renderer::ProcessPendingSceneRegistrations(false);
    scene.RefreshDirtyBounds();
    CalculateCullingParameters(results);
    CullingInputs& inputs = results.inputs;
    inputs.cullLights = (input.flags & kCullFlagNeedsLighting) != 0;
    inputs.useOcclusion = (input.flags & kCullFlagOcclusionCull) != 0;
    // The path is fixed at cull time and stored in the results; DoRender and the depth textures
    // use this stored value, so the passes agree with what was culled.
    results.renderPath = CalculateRenderingPath();
    inputs.renderPath = results.renderPath;

    IntermediateRendererList& sceneIntermediate = scene.GetIntermediateRenderers();
    // Static nodes fill the first s slots of the scene's arrays and dynamic ones follow. With 100
    // static and 40 dynamic nodes, the first list covers slots 0 to 99 and the second starts at
    // 100 with a count of 40.
    const int s = scene.StaticNodeCount();
    inputs.rendererLists.lists[kCullStaticScene] = {scene.GetNodes(), scene.GetBounds(), s};
    inputs.rendererLists.lists[kCullDynamicScene] = {scene.GetNodes() + s, scene.GetBounds() + s,
                                                     scene.DynamicNodeCount()};
    inputs.rendererLists.lists[kCullSceneIntermediate] = {sceneIntermediate.GetNodes(), sceneIntermediate.GetBounds(),
                                                          sceneIntermediate.GetCount()};
    inputs.rendererLists.lists[kCullCameraIntermediate] = {m_IntermediateRenderers->GetNodes(),
                                                           m_IntermediateRenderers->GetBounds(),
                                                           m_IntermediateRenderers->GetCount()};
    inputs.guardedScene = &scene;

    // This frame's LOD selection of every registry.
    std::vector<LodGroupRegistry*> registries;
    CollectLodRegistries(GetInstanceID(), registries, 0);
    const GameClock clock = GetGameClock();
    // The clock gives the inverse, so 50 becomes a step of 0.02 seconds. A clock that is not
    // advancing gives 0 instead of a division by zero.
    const float deltaTime = clock.invDeltaTime > 0.0f ? 1.0f / clock.invDeltaTime : 0.0f;
    CameraLodParameters lod;
    lod.orthographic = m_Orthographic;
    const Vector3f position = GetPosition();
    lod.position[0] = position.x, lod.position[1] = position.y, lod.position[2] = position.z;
    lod.fieldOfView = m_FieldOfView;
    lod.orthographicSize = m_OrthographicSize;
    // Masks and fades are parallel to the registry list, so a slot's position identifies its
    // registry.
    results.lodMasks.clear();
    results.lodFades.clear();
    for (LodGroupRegistry* registry : registries)
    {
        // A null registry still pushes the default selection; skipping it would shift the entries
        // of every later registry.
        LodSelection selection;
        if (registry != nullptr)
            selection = registry->SelectForCamera(lod, GetInstanceID(), deltaTime);
        results.lodMasks.push_back(selection.masks);
        results.lodFades.push_back(selection.fades);
    }

    // The shader given with the call wins; otherwise the camera's own replacement is used. With
    // neither, the shader is null and the tag ID is -1, which means a normal render.
    if (input.replacementShader != nullptr)
    {
        results.replacementShader = input.replacementShader;
        results.replacementTagID = input.replacementTagID;
    }
    else
    {
        results.replacementShader = m_ReplacementShader.Get();
        results.replacementTagID =
            results.replacementShader != nullptr && !m_ReplacementTag.empty() ? Prismel::GetShaderTagID(m_ReplacementTag) : -1;
    }
    // Set before FinishSceneCulling, which receives these results, and already limited to the far
    // plane.
    results.shadowDistance = CalculateShadowDistance().x;
    // FinishSceneCulling makes the frame's lights once the visible records exist.
    FinishSceneCulling(this, results);
    // Set last, so results count as culled once every step above has run.
    results.isCulled = true;
    m_IsCulling = false;
}

// Rendering ---------------------------------------------------------------------

CameraRenderingParams Camera::GetRenderingParams() const
{
    // Collects the matrices and position in one value, so the depth passes and the main pass of a
    // render use the same view even if the camera changes in between.
    CameraRenderingParams params;
    params.worldToCamera = GetWorldToCameraMatrix();
    params.projection = GetProjectionMatrix();
    params.worldPosition = GetPosition();
    return params;
}

void Camera::Render(CullResults& results, ShaderPassContext& context, uint32_t renderFlags)
{
    RenderWithParams(results, context, nullptr, renderFlags);
}

void Camera::RenderWithParams(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* given,
                              uint32_t renderFlags)
{
    // Results from a cull that was turned away have isCulled unset, and the render ends here
    // without touching the device.
    if (!IsValidToRender() || !results.isCulled)
        return;
    VELTO_FAIL_IF_MODE(m_IsRendering,
                       "Attempting to render from a camera that is currently rendering. Create a copy of the "
                       "camera (Camera.CopyFrom) if you wish to do this.",
                       kLogModeWarning, GetInstanceID());
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // From here until the image filters are done, a script that renders this same camera again is
    // refused by the check above.
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    const GameClock clock = GetGameClock();
    // Velocity is distance times the inverse time step: 0.5 units at an inverse step of 60 gives
    // 30 units per second. A stopped clock, or an inverse step of 100000 or more, uses 1, so
    // velocity becomes the plain distance moved. Rendering again without moving gives zero.
    const float inverseDelta = clock.invDeltaTime > 0.0f && clock.invDeltaTime < 1e5f ? clock.invDeltaTime : 1.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
    // Made current before the callbacks and the pre-render message, so code run from them finds
    // this camera as the current one.
    GetCameraManager().SetCurrentCamera(this);
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);
    if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
    {
        SendToGameObject(*this, kOnPreRender);
        FireManagedCameraEvent(&CommonScriptingClasses::camera_FireOnPreRender, *this);
    }

    // Read after the pre-render message, so matrices that a script changes there still count for
    // this render. Parameters given by the caller are used as they are.
    const CameraRenderingParams params = given != nullptr ? *given : GetRenderingParams();
    // Depth textures come before the main set-up because their passes bind their own targets and
    // run the same set-up with flags of 0. Doing it the other way round would leave the main pass
    // with their state.
    RenderDepthTextures(results, context, params);
    // The prepare flag is added here and not in the depth passes, so the filter temporaries are
    // requested for the main pass.
    SetupRenderWithParams(context, params, renderFlags | kRenderFlagPrepareImageFilters);
    DoRender(results, renderFlags);

    const CameraRenderHooks& hooks = CameraHooks();
    RenderTexture* target = GetTargetRenderTexture();
    // A script may have disabled the camera since the cull. Flares, image filters, the GUI layer
    // and the last event are then left out, but the clean-up below still runs.
    const bool enabledOrExplicit = (renderFlags & kRenderFlagExplicit) != 0 || GetEnabled();
    if (enabledOrExplicit)
    {
        // A replacement render shows just the replaced objects, so flares and the scripts'
        // render-object callbacks are left out.
        if (results.replacementShader == nullptr)
            RenderFlaresAndRenderObjects(renderFlags);
        m_RenderLoop->RenderImageEffects(target, false);
    }
    // The filters have finished, so the camera's own target becomes the current one again.
    // GetCurrentTargetRect then answers with the camera's viewport rectangle instead of the size
    // of a filter texture, for the GUI layer and the last command buffers.
    m_CurrentTargetTexture = target;
    m_IsRendering = false;
    if (enabledOrExplicit)
    {
        if ((renderFlags & kRenderFlagNoScriptMessages) == 0 && hooks.renderGUILayer != nullptr)
            hooks.renderGUILayer(*this);
        FireCameraEvent(*this, kCameraEventAfterEverything, context);
    }
    // The culling inputs point into this camera's intermediate renderers, so jobs must finish
    // before that list is cleared. When another stereo eye follows, the list is kept for it.
    results.WaitForJobs();
    if ((renderFlags & kRenderFlagMoreStereoEyes) == 0)
        ClearIntermediateRenderers();
    // Comes after the last camera event, so command buffers fired there can still use the depth
    // textures and the loop's temporaries.
    CleanupAfterRendering(&results);
}

// Validity is checked again because script handlers ran after the first check in RenderWithParams.
// A camera that became invalid skips the draw and its post-render message.
void Camera::DoRender(CullResults& results, uint32_t renderFlags)
{
    if (!IsValidToRender())
        return;
    m_RenderLoop->Render(results.renderPath, results, m_ShadowCache, false);
    if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
    {
        SendToGameObject(*this, kOnPostRender);
        FireManagedCameraEvent(&CommonScriptingClasses::camera_FireOnPostRender, *this);
    }
    const CameraRealtimeGIHooks* gi = Service<const CameraRealtimeGIHooks>::Get();
    // The update needs the interface, both of its entries and a running system; any of these
    // missing just skips it.
    if (((renderFlags & kRenderFlagExplicit) != 0 || GetEnabled()) && gi != nullptr &&
        gi->realtimeGIActive != nullptr && gi->updateRealtimeGIFromCamera != nullptr && gi->realtimeGIActive())
        gi->updateRealtimeGIFromCamera(*this);
    // Drawing may leave the winding inverted, and later passes and cameras expect it normal. The
    // depth passes reset it for the same reason.
    GetGfxDevice().SetInvertWinding(false);
    Shader::ProcessPendingSupportChecks();
}

void Camera::RenderFlaresAndRenderObjects(uint32_t renderFlags)
{
    if (auto* flares = CameraHooks().renderFlares)
        flares(*this);
    if ((renderFlags & kRenderFlagNoScriptMessages) == 0)
        GetCameraManager().InvokeRenderObjectCallbacks();
}

// Gives back what one render took: command buffer temporaries, the loop's textures, the shadow
// maps and the two depth textures. The textures must not be used after this, and ReleaseTemporary
// nulls the camera's two fields.
void Camera::CleanupAfterRendering(CullResults* results)
{
    (void)results;
    if (auto* release = CameraHooks().releaseCommandBufferTemporaries)
        release(*this);
    m_RenderLoop->ReleaseTemporaryTextures();
    m_ShadowCache->Clear();
    ReleaseTemporary(m_DepthTexture);
    ReleaseTemporary(m_DepthNormalsTexture);
}

// Set-up ------------------------------------------------------------------------

bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR)
        return false;
    const int path = CalculateRenderingPath();
    // A device whose HDR default falls back to the LDR default has no HDR format.
    const GfxDevice& device = GetGfxDevice();
    const int hdrFormat = device.GetDefaultHDRRenderTextureFormat();
    const bool hdrFormatSupported = hdrFormat >= 0 && hdrFormat < GfxCaps::kRenderTextureFormatCount &&
                                    hdrFormat != device.GetDefaultRenderTextureFormat() &&
                                    GetGfxCaps().supportsRenderTextureFormat[hdrFormat];
    // Deferred shading needs its own HDR capability. Other paths need the quality level's
    // anti-aliasing to be 0, while both deferred paths are exempt, matching the single sample
    // CalculateAntiAliasing gives them. With a quality setting of 4, for instance, a forward
    // camera stays LDR.
    return hdrFormatSupported && (path != kRenderPathDeferred || GetGfxCaps().hasDeferredShadingHDR) &&
           (QualityAntiAliasing() == 0 || path == kRenderPathLegacyDeferred || path == kRenderPathDeferred);
}

// Both deferred paths need the intermediate target even without filters. Otherwise it takes a
// filter in either list, hence the false argument; with the hook missing the answer is no.
bool Camera::CalculateNeedsIntermediateTarget() const
{
    const int path = CalculateRenderingPath();
    if (path == kRenderPathLegacyDeferred || path == kRenderPathDeferred)
        return true;
    const CameraRenderHooks& hooks = CameraHooks();
    return hooks.hasImageFilters != nullptr && hooks.hasImageFilters(*this, false);
}

// Only a non-deferred camera with a render texture takes over that texture's sample count. The
// deferred paths, and cameras without a texture target, get 1.
int Camera::CalculateAntiAliasing() const
{
    const int path = CalculateRenderingPath();
    RenderTexture* target = GetTargetRenderTexture();
    if (target != nullptr && path != kRenderPathLegacyDeferred && path != kRenderPathDeferred)
        return target->GetAntiAliasing();
    return 1;
}

// True for a camera that draws straight to the back buffer with a clear mode other than skybox or
// solid colour. What is already on screen has to remain under its picture, so
// SetupRenderWithParams does not redirect it into a filter texture.
bool Camera::NeedsGrabForImageEffects(bool needsIntermediate) const
{
    if (needsIntermediate || GetTargetRenderTexture() != nullptr)
        return false;
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr && device->GetActiveRenderColorSurface(0) != device->GetBackBufferColorSurface())
        return false;
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

// On its own target the camera covers its viewport; in an intermediate texture it covers the whole
// texture from the origin. A camera on the right half of a 1920x1080 screen has a rectangle
// starting at x 960, but in a 960x1080 filter texture it starts at 0.
Rectf Camera::GetCurrentTargetRect() const
{
    RenderTexture* target = GetTargetRenderTexture();
    if (m_CurrentTargetTexture == nullptr || m_CurrentTargetTexture == target)
        return GetScreenViewportRect();
    return Rectf(0, 0, float(m_CurrentTargetTexture->GetWidth()), float(m_CurrentTargetTexture->GetHeight()));
}

// Binds the texture chosen by the set-up. With none, it binds the camera's stored colour and depth
// surfaces, which can be several colour targets at once or the back buffer.
void Camera::ActivateCurrentTarget()
{
    if (m_CurrentTargetTexture != nullptr)
    {
        RenderTexture::SetActive(m_CurrentTargetTexture);
        return;
    }
    // Back-buffer slots (no owning texture) are bound as null, which means the
    // device's own back buffer: a re-created device has new back-buffer
    // surfaces and the ones stored here are gone.
    RenderSurfaceBase* colors[kMaxTargetBuffers] = {};
    for (int i = 0; i < m_TargetColorBufferCount; ++i)
        colors[i] = m_TargetBuffersOriginatingRT[i] != nullptr ? m_TargetColorBuffers[i] : nullptr;
    RenderSurfaceBase* depth = m_TargetBuffersOriginatingRT[0] != nullptr ? m_TargetDepthBuffer : nullptr;
    RenderTexture::SetActiveSurfaces(m_TargetColorBufferCount, colors, depth, m_TargetBuffersOriginatingRT, 0, -1, 0);
    // Records the texture that owns the first colour slot, so later rectangle and target queries
    // match what was bound. For the back buffer it stays null.
    m_CurrentTargetTexture = m_TargetBuffersOriginatingRT[0];
}

void Camera::SetupRender(ShaderPassContext& context, uint32_t renderFlags)
{
    SetupRenderWithParams(context, GetRenderingParams(), renderFlags);
}

// Chooses the target, optionally binds it, then sets the matrices and shader values. Choosing and
// binding are separate, because the depth passes need the matrices while their own texture stays
// bound. The caller's context keeps the HDR and gamma keywords set here.
void Camera::SetupRenderWithParams(ShaderPassContext& context, const CameraRenderingParams& params,
                                   uint32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    m_UsingHDR = CalculateUsingHDR();
    static const int hdrKeyword = KeywordIndex("VELTO_HDR_ON");
    static const int gammaKeyword = KeywordIndex("VELTO_COLORSPACE_GAMMA");
    SetKeyword(context, hdrKeyword, m_UsingHDR);
    SetKeyword(context, gammaKeyword, GetActiveColorSpace() != kLinearColorSpace);

    const bool needsIntermediate = CalculateNeedsIntermediateTarget();
    const int antiAliasing = CalculateAntiAliasing();
    const CameraRenderHooks& hooks = CameraHooks();
    // Must come before getFilterTexture below, since preparing is what takes the temporaries that
    // call can hand back.
    if ((renderFlags & kRenderFlagPrepareImageFilters) != 0 && hooks.prepareImageFilters != nullptr)
        hooks.prepareImageFilters(*this, needsIntermediate, m_UsingHDR, antiAliasing);

    RenderTexture* target = GetTargetRenderTexture();
    m_CurrentTargetTexture = nullptr;
    bool usesFilterTexture = false;
    // A filter texture replaces the camera's target when there is one, and the scene is then drawn
    // into it for the filters to process. With no hook, no texture or a needed grab, the camera's
    // own target stays.
    if (!NeedsGrabForImageEffects(needsIntermediate) && hooks.getFilterTexture != nullptr)
    {
        RenderTexture* filter = hooks.getFilterTexture(*this, (renderFlags & kRenderFlagRenderToFinalTexture) != 0);
        if (filter != nullptr)
        {
            m_CurrentTargetTexture = filter;
            usesFilterTexture = true;
        }
    }
    if (!usesFilterTexture)
        m_CurrentTargetTexture = target;

    // Without this flag m_CurrentTargetTexture changes but the device keeps whatever is bound,
    // along with its viewport. RenderDepthTexture and RenderDepthNormalsTexture depend on that.
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
    {
        ActivateCurrentTarget();
        // The viewport is set for display 0; with another target display the device keeps the one
        // it has. The back buffer uses the camera's screen rectangle, and anything else uses the
        // rectangle of the current target.
        if (m_TargetDisplay == 0)
        {
            const bool backBuffer = device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface();
            device.SetViewport(RoundRectfToRectInt(backBuffer ? GetScreenViewportRect() : GetCurrentTargetRect()));
        }
    }
    device.SetProjectionMatrix(params.projection);
    device.SetViewMatrix(params.worldToCamera);
    SetCameraShaderProps(context, params);
}

// Fills the built-in values shaders read for the camera. It runs after any target binding, and the
// projection sign is read from the device at that point, so calling it earlier could publish the
// sign of another target.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params)
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f& p = params.worldPosition;
    SetBuiltinVector(device, BuiltinVectorIndex("_WorldSpaceCameraPos"), p.x, p.y, p.z, 0.0f);

    // View space looks down negative Z, while these shader matrices have forward positive.
    // Negating the third row turns a view depth of -5, five units in front of the camera, into 5.
    Matrix4x4f flip(Matrix4x4f::IdentityTag{});
    flip.Get(2, 2) = -1.0f;
    const Matrix4x4f worldToCamera = flip * params.worldToCamera;
    Matrix4x4f cameraToWorld;
    // The affine inverse is enough because a view matrix is a rotation and a translation. The
    // projection further down is not affine and needs the full inversion.
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    SetBuiltinMatrix(device, "_WorldToCamera", worldToCamera);
    SetBuiltinMatrix(device, "_CameraToWorld", cameraToWorld);
    // With the translation cleared, this matrix turns directions and ignores where the camera
    // stands. Multiplying by flipY on the right negates its second column.
    Matrix4x4f reflection = worldToCamera;
    reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
    Matrix4x4f flipY(Matrix4x4f::IdentityTag{});
    flipY.Get(1, 1) = -1.0f;
    static const FastPropertyName reflectionName("_Reflection");
    context.properties.SetMatrix(reflectionName.index, (reflection * flipY).GetPtr());
    SetBuiltinMatrix(device, "velto_CameraProjection", params.projection);
    Matrix4x4f inverseProjection;
    InvertMatrixGaussJordan(params.projection, inverseProjection);
    SetBuiltinMatrix(device, "velto_CameraInvProjection", inverseProjection);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    SetBuiltinVector(device, BuiltinVectorIndex("_ProjectionParams"), device.GetInvertProjectionMatrix() ? -1.0f : 1.0f,
                     nearPlane, farPlane,
                     farPlane != 0.0f ? 1.0f / farPlane : 1.0f);
    const Rectf r = GetScreenViewportRect();
    // An empty viewport uses 1 for the divisions, so the last two values stay finite. A width of
    // 1000 gives 1.001 in the third component.
    const float w = r.width > 0.0f ? r.width : 1.0f, h = r.height > 0.0f ? r.height : 1.0f;
    SetBuiltinVector(device, BuiltinVectorIndex("_ScreenParams"), r.width, r.height, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
    // With near 0.5 and far 1000 the ratio is 2000, giving -1999, 2000, -1.999 and 2. A near plane
    // of 0 uses the far distance as the ratio instead of dividing by zero.
    const float ratio = nearPlane != 0.0f ? farPlane / nearPlane : farPlane;
    SetBuiltinVector(device, BuiltinVectorIndex("_ZBufferParams"), 1.0f - ratio, ratio, (1.0f - ratio) / farPlane,
                     ratio / farPlane);
    const Matrix4x4f& proj = params.projection;
    // Decided from the matrix in use and not from m_Orthographic, so a custom projection is
    // classified correctly. An orthographic matrix has the bottom row 0, 0, 0, 1; a perspective
    // one has a depth term there and fails the test.
    const bool orthographic = proj.Get(3, 0) == 0.0f && proj.Get(3, 1) == 0.0f && proj.Get(3, 2) == 0.0f &&
                              proj.Get(3, 3) == 1.0f;
    SetBuiltinVector(device, BuiltinVectorIndex("velto_OrthoParams"), m_OrthographicSize * m_Aspect,
                     m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f);
}

// Clearing ----------------------------------------------------------------------

void Camera::Clear(bool colorOnly)
{
    uint32_t flags;
    // The skybox mode clears colour too, so the background colour shows when no skybox material is
    // found. A value outside the enum clears everything, like a solid colour.
    switch (m_ClearFlags)
    {
    case kClearSkybox:
    case kClearSolidColor:
        flags = kGfxClearAll;
        break;
    case kClearDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    case kClearNothing:
        flags = 0;
        break;
    default:
        flags = kGfxClearAll;
        break;
    }
    // Masking leaves at most the colour bit, so a depth-only camera ends up with 0 and the call
    // does nothing.
    if (colorOnly)
        flags &= kGfxClearColor;
    if (flags == 0)
        return;
    // The background colour is stored in gamma space. With linear rendering it is converted first,
    // so 0.5 becomes about 0.21; alpha is not a colour and stays unchanged.
    ColorRGBA color = m_BackGroundColor;
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    ClearViewport(flags, color, GetCurrentTargetRect());
}

// The scissor limits the clear to the rectangle, so other cameras' parts of the same target are
// kept. The scissor is switched off again afterwards, but the viewport stays on this rectangle.
void Camera::ClearViewport(uint32_t clearFlags, const ColorRGBA& color, const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt r = RoundRectfToRectInt(rect);
    device.SetViewport(r);
    device.SetScissorRect(r);
    const float c[4] = {color.r, color.g, color.b, color.a};
    GraphicsHelper::Clear(clearFlags, c, 1.0f, 0);
    device.DisableScissor();
}

// Skybox ------------------------------------------------------------------------

Material* Camera::GetSkyboxMaterial() const
{
    // The camera's own Skybox component wins when it is enabled and has a material. If any of
    // these conditions fails, the environment's skybox is used, which may also be null.
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (Skybox* skybox = go->template QueryComponent<Skybox>())
            if (skybox->GetEnabled())
                if (Material* material = skybox->GetMaterial())
                    return material;
    return GetEnvironmentSkyboxMaterial();
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    // The material is checked before the events, so command buffers at the two skybox events run
    // only when a sky is drawn.
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    ShaderPassContext& context = GetSharedPassContext();
    FireCameraEvent(*this, kCameraEventBeforeSkybox, context);
    ::RenderSkybox(material, *this);
    FireCameraEvent(*this, kCameraEventAfterSkybox, context);
}

// Unlike Camera::RenderSkybox, this ignores the clear mode and fires no events. It sets the
// matrices itself and leaves the skybox projection on the device, so the caller must set its own
// before drawing more. Without a material nothing happens, not even the depth clear.
void Camera::ClearWithSkybox(bool clearDepth)
{
    Material* material = GetSkyboxMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetSkyboxProjectionMatrix(m_NearClip));
    device.SetViewMatrix(GetWorldToCameraMatrix());
    if (clearDepth)
    {
        const float c[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, c, 1.0f, 0);
    }
    ::RenderSkybox(material, *this);
}

// Depth textures ----------------------------------------------------------------

void InstallRenderTextureCameraHooks()
{
    // The table is static because the service keeps a pointer to it. Its function reports the
    // current camera's pixel size, and answers false when there is no current camera or the size
    // is empty.
    static const RenderTextureCameraSize kCameraSize{[](int& width, int& height)
                                                     {
                                                         const Camera* camera = GetCameraManager().GetCurrentCamera();
                                                         if (camera == nullptr)
                                                             return false;
                                                         const RectInt pixels = camera->GetScreenViewportRectInt();
                                                         width = pixels.width;
                                                         height = pixels.height;
                                                         return width > 0 && height > 0;
                                                     }};
    Service<const RenderTextureCameraSize>::Set(&kCameraSize);
}

// The two tested terms are zero when depth depends on view Z alone. A projection with a tilted
// near plane makes depth vary with X and Y, and reading a distance back from the depth texture
// would then be wrong.
bool Camera::IsDepthTextureUsable() const
{
    const Matrix4x4f& proj = GetProjectionMatrix();
    return DepthRenderTexturesSupported() && proj.Get(2, 0) == 0.0f && proj.Get(2, 1) == 0.0f;
}

// Null when the mapper, the shader or support for it is missing; RenderDepthNormalsTexture then
// makes no texture.
Shader* Camera::GetDepthNormalsShader() const
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void Camera::RenderDepthTextures(CullResults& results, ShaderPassContext& context,
                                 const CameraRenderingParams& params)
{
    static const int softParticles = KeywordIndex("SOFTPARTICLES_ON");
    // Switched off first, since the context may still carry the setting of the previous camera. It
    // comes back on below when this camera wants soft particles and has a depth source to fade
    // them against.
    SetKeyword(context, softParticles, false);
    const QualitySettings* quality = GetQualitySettingsPointer();
    const bool softWanted = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int path = results.renderPath;
    const bool deferred = path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
    if (softWanted && deferred)
        SetKeyword(context, softParticles, true);
    int mode = m_DepthTextureMode;
    // Directional shadows collected through the screen read the depth.
    if (results.replacementShader == nullptr && !deferred && results.needsScreenSpaceShadows &&
        ScreenSpaceShadowsSupported() && IsDepthTextureUsable())
        mode |= 1;
    // Depth is read from the G-buffer in the deferred paths.
    if (deferred)
        mode &= ~2;
    if (mode == 0 || !DepthRenderTexturesSupported() || !IsValidToRender())
        return;
    bool rendered = false;
    if ((mode & 1) != 0)
    {
        if (softWanted)
            SetKeyword(context, softParticles, true);
        RenderDepthTexture(results, context, params);
        rendered = m_DepthTexture != nullptr;
    }
    if ((mode & 2) != 0)
    {
        RenderDepthNormalsTexture(results, context, params);
        rendered = rendered || m_DepthNormalsTexture != nullptr;
    }
    // The passes above leave their own texture bound. Their set-up calls have already stored the
    // camera's target in m_CurrentTargetTexture, so it can be bound again here.
    if (rendered)
        RenderTexture::SetActive(m_CurrentTargetTexture);
}

// Draws the visible objects' depth into a temporary, then publishes it to shaders. The texture
// stays in m_DepthTexture until CleanupAfterRendering, and a missing pool or texture leaves the
// field null, which RenderDepthTextures reads as nothing rendered.
void Camera::RenderDepthTexture(CullResults& results, ShaderPassContext& context, const CameraRenderingParams& params)
{
    ReleaseTemporary(m_DepthTexture);
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    m_DepthTexture = pool->GetTemporary(-1, -1, 2, 1, 0, 1, 1);
    if (m_DepthTexture == nullptr)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthTexture);
    // White is the farthest depth, so pixels that no object covers read as lying at the far plane.
    const float white[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearAll, white, 1.0f, 0);
    // Flags of 0 keep the depth texture bound and leave the image filters alone.
    SetupRenderWithParams(context, params, 0);
    FireCameraEvent(*this, kCameraEventBeforeDepthTexture, context);
    // Passes on the frame's replacement shader and tag, so the depth pass works from the same
    // replacement choice as the main pass.
    ReplacementSpec spec{results.replacementShader, results.replacementTagID};
    RenderSceneDepthPass(results.visibleNodes, spec, false, context);
    GetGfxDevice().SetInvertWinding(false);
    // Published after drawing and before the after-event, so command buffers fired there can
    // already sample the finished texture.
    SetGlobalTextureProperty(m_DepthTexture, "_CameraDepthTexture");
    FireCameraEvent(*this, kCameraEventAfterDepthTexture, context);
}

void Camera::RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& context,
                                       const CameraRenderingParams& params)
{
    // The shader is looked up first, so nothing is taken from the pool when it cannot be used.
    Shader* shader = GetDepthNormalsShader();
    if (shader == nullptr)
        return;
    ReleaseTemporary(m_DepthNormalsTexture);
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    m_DepthNormalsTexture = pool->GetTemporary(-1, -1, 1, 0, 0, 1, 1);
    if (m_DepthNormalsTexture == nullptr)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::SetActive(m_DepthNormalsTexture);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GraphicsHelper::Clear(kGfxClearAll, clear, 1.0f, 0);
    // As in the plain depth pass, flags of 0 set the matrices but leave the bound texture and the
    // filters alone.
    SetupRenderWithParams(context, params, 0);
    FireCameraEvent(*this, kCameraEventBeforeDepthNormalsTexture, context);
    RenderSceneShaderReplacement(results.visibleNodes, shader, "RenderType", context);
    GetGfxDevice().SetInvertWinding(false);
    SetGlobalTextureProperty(m_DepthNormalsTexture, "_CameraDepthNormalsTexture");
    FireCameraEvent(*this, kCameraEventAfterDepthNormalsTexture, context);
}

RenderTexture* Camera::GetBuiltinRenderTexture(int index) const
{
    if (index == kBuiltinRenderTextureCurrentTarget)
        return m_CurrentTargetTexture;
    return m_RenderLoop->GetTemporaryTexture(index);
}

// Returns the shadow distance in x, limited by the far plane, and the far plane in y. A far plane
// of 1000 with a quality distance of 150 gives (150, 1000); without quality settings both are the
// far plane.
Vector2f Camera::CalculateShadowDistance() const
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    const float distance = quality != nullptr ? quality->GetShadowDistance() : m_FarClip;
    return Vector2f(std::min(m_FarClip, distance), m_FarClip);
}

// Standalone render ---------------------------------------------------------------

void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    GfxDevice& device = GetGfxDevice();
    // This may run between frames, so new renderers and moved bounds are brought up to date before
    // the canvases and the cull use the scene.
    UpdateRendererSceneRegistrations();
    GetRendererScene().RefreshDirtyBounds();
    // The canvases are placed and rebuilt for this camera as in a frame.
    if (const StandaloneRenderCanvases* canvases = Service<const StandaloneRenderCanvases>::Get())
    {
        canvases->placeCameraCanvases();
        canvases->prepareForRendering();
    }
    GetGlobalCallbacks().beforeStandaloneRender.Invoke(*this);
    CameraManager& manager = GetCameraManager();
    CameraRenderOldState old;
    const bool restore = (renderFlags & kRenderFlagStandalone) == 0;
    // Saved before this camera becomes current, otherwise Restore would bring back this camera
    // instead of the previous one. With the standalone flag the caller gets no state put back.
    if (restore)
        old.Save(device);
    manager.SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    CullResults results;
    StandaloneCull(replacementShader, replacementTag, results);
    // The frame is closed here only if it was opened here; a render requested inside a running
    // frame must not end that frame.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return;
    }
    // The explicit flag makes a disabled camera run its filters and last event as well. A
    // replacement shader also silences the render's script messages, but the pre-cull message went
    // out with the cull above.
    uint32_t flags = renderFlags | kRenderFlagExplicit;
    if (replacementShader != nullptr)
        flags |= kRenderFlagNoScriptMessages;
    RenderWithParams(results, GetSharedPassContext(), nullptr, flags);
    if (restore)
        old.Restore(device);
    // RenderWithParams can return before its own wait, and the results live on this stack frame,
    // so their jobs have to finish before the function ends.
    results.WaitForJobs();
    if (beganFrame)
        device.EndFrame();
}

// Cubemap and stereo renders ------------------------------------------------------

namespace
{
// Rows of each face's view rotation, +X -X +Y -Y +Z -Z.
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The rows are the camera's axes in world space, and the last column moves the camera to the
// origin. For face +Z at (1, 2, 3) the column is (-1, 2, 3); the point (1, 2, 8) then lands at (0,
// 0, -5), five units straight ahead.
Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f m(Matrix4x4f::IdentityTag{});
    for (int row = 0; row < 3; ++row)
    {
        const float* r = kCubeFaceRows[face][row];
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = r[column];
        m.Get(row, 3) = -(r[0] * position.x + r[1] * position.y + r[2] * position.z);
    }
    return m;
}
} // namespace

// Renders each face chosen by faceMask into one shared 2D temporary and copies it into the cubemap
// or cube render texture. The camera is changed for the duration, so its fields have to be put
// back before the normal return. True means the faces were processed; a mask that selects none
// also gives true.
bool Camera::RenderToCubemap(Texture* texture, int faceMask, CullFilterFunc* cullFilter, void* cullFilterData)
{
    // At most one of the two pointers is set, and the rest of the function uses cubemap to choose
    // between pixel readback and a blit.
    Cubemap* cubemap = dynamic_cast<Cubemap*>(texture);
    RenderTexture* cubeTarget = cubemap == nullptr ? dynamic_cast<RenderTexture*>(texture) : nullptr;
    if (cubemap != nullptr)
    {
        VELTO_FAIL_IF_V(!cubemap->IsReadable(), "Unable to render to cubemap, make sure it's marked as'Readable'",
                        false);
        const int format = cubemap->GetTextureFormat();
        // A cubemap with neither pixel data nor a format yet is accepted; otherwise the format
        // must be one of the two named in the message.
        const bool unformatted = cubemap->GetPixelData() == nullptr && format < 0;
        VELTO_FAIL_IF_MODE_V(!unformatted && format != kTexFormatARGB32 && format != kTexFormatRGB24,
                             "Unsupported cubemap format - needs to be ARGB32 or RGB24", kLogModeError, GetInstanceID(),
                             false);
    }
    else if (cubeTarget != nullptr)
    {
        VELTO_FAIL_IF_MODE_V(cubeTarget->GetDimension() != 4, "Render texture must be a cubemap", kLogModeError,
                             GetInstanceID(), false);
    }
    VELTO_FAIL_IF_MODE_V(cubemap == nullptr && cubeTarget == nullptr,
                         "A valid Cubemap texture or render texture must be provided", kLogModeError, GetInstanceID(),
                         false);
    if (!GetGfxCaps().hasRenderTextures || !GetTextureCaps().hasRenderToCubemap)
        return false;

    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    UpdateRendererSceneRegistrations();
    GetRendererScene().RefreshDirtyBounds();

    const int size = texture->GetDataWidth();
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Using the cube target's own format keeps the face copies from changing precision. A Cubemap
    // is read back on the CPU and gets the device's default format.
    const int format = cubeTarget != nullptr ? cubeTarget->GetColorFormat() : device.GetDefaultRenderTextureFormat();
    RenderTexture* faceTexture = pool != nullptr ? pool->GetTemporary(size, size, 2, format, 0, 0, 1) : nullptr;
    if (faceTexture == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture",
                          GetInstanceID());
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    CameraRenderOldState old;
    old.Save(device);
    GetCameraManager().SetCurrentCamera(this);

    // Everything overridden below is copied first, including whether the aspect and view were
    // automatic, so that the camera goes back to following its screen and transform if it did
    // before.
    const float savedFieldOfView = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const int savedPath = m_RenderingPath;
    const InstanceID savedTarget = m_TargetTexture.GetInstanceID();
    const bool savedImplicitView = m_ImplicitWorldToCameraMatrix;
    const Matrix4x4f savedView = m_WorldToCameraMatrix;
    // Ninety degrees at an aspect of 1 makes each face span 45 degrees to either side, so the six
    // views meet at their edges with no gap or overlap.
    m_FieldOfView = 90.0f;
    m_TargetTexture.SetInstanceID(faceTexture->GetInstanceID());
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    // Evaluated after the target was replaced, so the answer is the path this render would really
    // take. Either deferred path is switched to forward for the faces.
    const int path = CalculateRenderingPath();
    if (path == kRenderPathLegacyDeferred || path == kRenderPathDeferred)
        m_RenderingPath = kRenderPathForward;

    // The face rotations mirror the image.
    device.SetUserBackfaceMode(true);
    const Vector3f position = GetPosition();
    for (int face = 0; face < 6; ++face)
    {
        // Bit n selects face n in the +X -X +Y -Y +Z -Z order: a mask of 5 has bits 0 and 2 set
        // and renders +X and +Y.
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(faceTexture);
        SetWorldToCameraMatrix(CubeFaceWorldToCamera(face, position));
        // Each face looks in a different direction and needs its own cull, after its view matrix
        // is set. The caller's filter is handed to each of them.
        CullResults results;
        results.cullFilter = cullFilter;
        results.cullFilterData = cullFilterData;
        StandaloneCull(nullptr, std::string(), results);
        // The flag binds the target chosen by the set-up, which follows from m_TargetTexture
        // pointing at the face texture.
        RenderWithParams(results, GetSharedPassContext(), nullptr, kRenderFlagExplicit | kRenderFlagSetRenderTarget);
        if (cubemap != nullptr)
        {
            // The render may end with another target bound, and ReadPixels takes its pixels from
            // the active one.
            RenderTexture::SetActive(faceTexture);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, GetTextureCaps().readbackIsUpsideDown, false);
        }
        else
        {
            RenderTexture::SetActive(cubeTarget, 0, face);
            BlitCopy(faceTexture, cubeTarget, face);
        }
        results.WaitForJobs();
    }

    m_RenderingPath = savedPath;
    // An automatic view goes back to following the transform. Setting the saved matrix instead
    // would freeze the camera at its current place.
    if (savedImplicitView)
        ResetWorldToCameraMatrix();
    else
        SetWorldToCameraMatrix(savedView);
    m_FieldOfView = savedFieldOfView;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    MarkProjectionDirty();
    m_TargetTexture.SetInstanceID(savedTarget);
    // Comes after the camera's own fields are back: if this camera was also the previous one,
    // Restore sets it up again from those fields.
    old.Restore(device);
    device.SetUserBackfaceMode(false);
    // Released once neither the camera nor the device is meant to use it: the target ID and the
    // active target were both put back above.
    pool->ReleaseTemporary(faceTexture);

    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpaceNoApply(1);
        cubemap->Apply(true, false);
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}

void Camera::RenderStereo(uint32_t renderFlags)
{
    // Eyes come from a display module; without one there is nothing to draw.
    (void)renderFlags;
}
