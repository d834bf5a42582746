#pragma once
// The seams through which the camera's render reaches what other parts of
// the camera subsystem build: command buffers, image filters, flares, the
// legacy GUI layer and the deferred rendering paths: three interfaces, each
// missing until its owner provides it (Service<const CameraRenderHooks> from
// the effects, Service<const DeferredPathRenderer> from the deferred loops,
// Service<const CameraRealtimeGIHooks> from realtime GI); a missing interface
// or a null entry means "nothing of that kind", and the camera renders
// without it.
//
// What they hold:
// - command buffers: executeCommandBuffers runs the camera's list for one
//   camera event (0-22); releaseCommandBufferTemporaries frees the temporary
//   textures those lists took, after the camera's render.
// - image filters: hasImageFilters / prepareImageFilters /
//   getFilterTexture / getGrabTexture / runImageFilters stand for the
//   camera's two filter lists (after-opaque and the rest).
// - deferred paths: renderDeferred draws the opaque list of path 2 (legacy
//   deferred lighting) or 3 (deferred shading) and hands back the objects it
//   could not draw with its depth textures; answering false falls back to
//   the forward loop for the whole list.
// - flares: renderFlares (the camera then runs the scripts'
//   "OnRenderObject" itself); the GUI layer: renderGUILayer.
// - realtime global illumination: realtimeGIActive says whether it runs;
//   updateRealtimeGIFromCamera lets it update from a camera that rendered.
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "core/memory/dynamic_array.h"
#include "core/base/Service.h"

class Camera;
class RenderLoop;
class RenderTexture;
struct ShaderPassContext;

// What a deferred path hands back to the frame.
struct DeferredPathOutput
{
    dynamic_array<RenderObjectData>* leftovers = nullptr; // filled by the path
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthIsDepthOnly = false;
};

struct CameraRenderHooks
{
    void (*executeCommandBuffers)(Camera& camera, int cameraEvent, ShaderPassContext& context) = nullptr;
    void (*releaseCommandBufferTemporaries)(Camera& camera) = nullptr;

    // afterOpaqueOnly: the list that runs after opaque geometry; else any.
    bool (*hasImageFilters)(const Camera& camera, bool afterOpaqueOnly) = nullptr;
    void (*prepareImageFilters)(Camera& camera, bool needsIntermediate, bool hdr, int antiAliasing) = nullptr;
    // final: the filters' final texture; else their first texture.
    RenderTexture* (*getFilterTexture)(Camera& camera, bool final) = nullptr;
    RenderTexture* (*getGrabTexture)(Camera& camera, bool opaqueOnly) = nullptr;
    void (*runImageFilters)(Camera& camera, RenderTexture* target, bool opaqueOnly, bool usingIntermediate,
                            bool grabbed, bool hdr) = nullptr;

    void (*renderFlares)(Camera& camera) = nullptr;
    void (*renderGUILayer)(Camera& camera) = nullptr;
};

struct DeferredPathRenderer
{
    bool (*renderDeferred)(RenderLoop& loop, int renderingPath, dynamic_array<RenderObjectData>& opaque,
                           DeferredPathOutput& out) = nullptr;
};

struct CameraRealtimeGIHooks
{
    bool (*realtimeGIActive)() = nullptr;
    void (*updateRealtimeGIFromCamera)(Camera& camera) = nullptr;
};

// What the camera reads: the provided table, or an empty one (all null).
inline const CameraRenderHooks& CameraHooks()
{
    static constexpr CameraRenderHooks kNone{};
    const CameraRenderHooks* hooks = Service<const CameraRenderHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}

// Camera events, by the place they fire.
enum CameraEvent : int
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
    kCameraEventCount = 23,
};

// Runs the command buffers of one event when the slot is filled.
void FireCameraEvent(Camera& camera, int cameraEvent, ShaderPassContext& context);
