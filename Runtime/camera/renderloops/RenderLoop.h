#pragma once
// A camera's frame from the cull results to the drawn picture: every
// visible renderer's material slots become RenderObjectData records, split
// at queue 2500 into an opaque and a transparent list; the opaque list goes
// to the loop of the rendering path, then the skybox, the after-opaque image
// effects and the transparent list follow. One RenderLoop per camera; main
// thread.
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"

#include <cstdint>

class Camera;
class RenderTexture;
struct CullResults;
struct ShaderPassContext;
class CameraShadowMapCache;

enum : int
{
    kRenderLoopTemporarySlots = 15,
    kBuiltinRenderTextureActive = 1,
    kBuiltinRenderTextureCurrentTarget = 2,
};

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    void Render(int renderingPath, CullResults& results, CameraShadowMapCache* shadowCache, bool skipQueueCallbacks);
    void RenderImageEffects(RenderTexture* target, bool opaqueOnly);

    // Slot 1 answers the active render texture; others what the loops stored.
    void SetTemporaryTexture(int slot, RenderTexture* texture);
    RenderTexture* GetTemporaryTexture(int slot) const;
    void ReleaseTemporaryTextures();

    // Frame data, valid inside Render.
    Camera& GetCamera() const { return m_Camera; }
    CullResults* GetCullResults() const { return m_CullResults; }
    CameraShadowMapCache* GetShadowCache() const { return m_ShadowCache; }
    const Matrix4x4f& GetViewMatrix() const { return m_ViewMatrix; }
    const Rectf& GetPixelRect() const { return m_PixelRect; }
    const Vector3f& GetCameraPosition() const { return m_CameraPosition; }
    bool SortsByViewDepth() const { return m_SortByViewDepth; }
    bool SkipsQueueCallbacks() const { return m_SkipQueueCallbacks; }
    bool HasReplacementShader() const { return m_HasReplacementShader; }
    int GetQueueFirst() const { return m_QueueFirst; }
    int GetQueueEnd() const { return m_QueueEnd; }
    dynamic_array<RenderObjectData>& GetOpaqueObjects() { return m_Opaque; }
    dynamic_array<RenderObjectData>& GetTransparentObjects() { return m_Transparent; }

    // Fills the two lists from the cull results (step 2 of Render; tests
    // and benchmarks call it alone after PrepareFrame).
    void PrepareFrame(CullResults& results, CameraShadowMapCache* shadowCache, bool skipQueueCallbacks);
    void GatherObjects();
    // Whether the gathered objects' property-block versions are still the
    // blocks' own: the lists were gathered this frame and no block changed
    // since (`versionChanges` is ShaderPropertyBlock's count now).
    bool GatheredVersionsCurrent(uint32_t versionChanges) const
    {
        return m_Gathered && m_GatheredVersionChanges == versionChanges;
    }

    void RenderLeftovers(int renderingPath, dynamic_array<RenderObjectData>& leftovers, RenderTexture* depth,
                         RenderTexture* depthNormals, bool depthOnly);
    void RenderObjectsToDepthTextures(RenderTexture* depth, RenderTexture* depthNormals,
                                      dynamic_array<RenderObjectData>& objects, bool depthOnly, bool afterDeferred);

private:
    void EndFrame();

    Camera& m_Camera;
    CullResults* m_CullResults = nullptr;
    CameraShadowMapCache* m_ShadowCache = nullptr;
    Matrix4x4f m_ViewMatrix;
    Rectf m_PixelRect;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    bool m_SortByViewDepth = false;
    bool m_SkipQueueCallbacks = false;
    bool m_HasReplacementShader = false;
    int m_QueueFirst = 0;
    int m_QueueEnd = kRenderQueueOpaqueLast + 1;
    bool m_Gathered = false;
    uint32_t m_GatheredVersionChanges = 0;
    dynamic_array<RenderObjectData> m_Opaque;
    dynamic_array<RenderObjectData> m_Transparent;
    RenderTexture* m_TemporaryTextures[kRenderLoopTemporarySlots] = {};
};

// Runs the camera manager's per-queue callbacks of one pass of a loop, each
// at most once: before the first object of a later queue, and the rest at
// the end of the pass.
class QueueCallbackRunner
{
public:
    QueueCallbackRunner(RenderLoop& loop, ShaderPassContext& context);
    // Runs every callback not yet run whose queue is at most `queue`.
    void RunUpTo(int queue);
    // Runs the remaining callbacks below the pass's end.
    void Finish();

private:
    RenderLoop& m_Loop;
    ShaderPassContext& m_Context;
    size_t m_Next = 0;
    bool m_Enabled;
};

// Copies each object's renderer, LOD fade and property-block version from
// its node and renderer again (lists made by hand, or blocks changed since
// the gather).
void RefreshObjectCopies(dynamic_array<RenderObjectData>& objects);

// The loops of paths 0 and 1 (also the transparent list of the deferred
// paths, and their leftovers).
void RunForwardRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                          bool noBatchingAcrossObjects, bool clearFirst);
// Whether the forward opaque pass may draw shadow maps before its objects
// (and so before its clear): a light of the cull casts shadows this frame.
bool ForwardOpaqueDrawsShadowMaps(const RenderLoop& loop);
void RunVertexLitRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                            bool clearFirst);
