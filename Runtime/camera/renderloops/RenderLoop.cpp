/*
 * Draws one frame of a camera from its culling results. Render copies the camera state, turns the
 * visible renderers' materials into entries split by queue into an opaque and a transparent list,
 * then draws the opaque objects, the sky, the opaque image effects and the transparent objects.
 * Opaque objects go through the deferred path if one is installed and accepts them, else through
 * the forward or vertex-lit loop. Cull results and shadow cache are borrowed from PrepareFrame to
 * EndFrame. Queue callbacks run between draws, within the queue range that Render sets for each
 * pass.
 */
#include "Runtime/camera/renderloops/RenderLoop.h"

#include "Runtime/camera/Camera.h"
#include "core/log/Assert.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/renderloops/CameraRenderLoop.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>

#include <cstring>

void FireCameraEvent(Camera& camera, int cameraEvent, ShaderPassContext& context)
{
    if (auto* execute = CameraHooks().executeCommandBuffers)
        execute(camera, cameraEvent, context);
}

RenderLoop::RenderLoop(Camera& camera)
    : m_Camera(camera), m_ViewMatrix(Matrix4x4f::IdentityTag{}), m_PixelRect(0, 0, 0, 0), m_Opaque(),
      m_Transparent()
{
}

RenderLoop::~RenderLoop()
{
    // The destructor gives nothing back to the pool; ReleaseTemporaryTextures must have emptied
    // the slots before the loop is deleted.
    VELTO_ASSERT(std::all_of(std::begin(m_TemporaryTextures), std::end(m_TemporaryTextures),
                             [](RenderTexture* t) { return t == nullptr; }));
}

RenderLoop* NewCameraRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteCameraRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void RenderLoop::SetTemporaryTexture(int slot, RenderTexture* texture)
{
    // Slots out of range are ignored silently, as are the active and current-target ones, which do
    // not name a stored texture.
    if (slot > kBuiltinRenderTextureActive && slot < kRenderLoopTemporarySlots &&
        slot != kBuiltinRenderTextureCurrentTarget)
        m_TemporaryTextures[slot] = texture;
}

// The active slot is answered with whatever render texture is bound at the moment. The
// current-target slot reads as null, since the setter refuses it.
RenderTexture* RenderLoop::GetTemporaryTexture(int slot) const
{
    if (slot == kBuiltinRenderTextureActive)
        return GetActiveRenderTexture();
    if (slot < 0 || slot >= kRenderLoopTemporarySlots)
        return nullptr;
    return m_TemporaryTextures[slot];
}

// Slots are cleared even when there is no pool to take the texture, so a second call finds them
// empty and the destructor's check holds.
void RenderLoop::ReleaseTemporaryTextures()
{
    for (RenderTexture*& texture : m_TemporaryTextures)
        if (texture != nullptr)
        {
            if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
                pool->ReleaseTemporary(texture);
            texture = nullptr;
        }
    Prismel::ReleaseGrabTextures();
}

// Must run before GatherObjects, which reads the matrix, eye position and sort choice copied here.
// Temporary slots are simply overwritten with null and not returned to the pool, so the previous
// frame's textures have to be released before this.
void RenderLoop::PrepareFrame(CullResults& results, CameraShadowMapCache* shadowCache, bool skipQueueCallbacks)
{
    m_CullResults = &results;
    m_ShadowCache = shadowCache;
    m_ViewMatrix = m_Camera.GetWorldToCameraMatrix();
    m_PixelRect = m_Camera.GetCurrentTargetRect();
    m_CameraPosition = m_Camera.GetPosition();
    const int sortMode = m_Camera.GetTransparencySortMode();
    // Mode 2 sorts by depth along the view and mode 1 by distance from the eye; other values
    // follow the projection, so an orthographic camera sorts by depth.
    m_SortByViewDepth = sortMode == 2 ? true : (sortMode == 1 ? false : m_Camera.GetOrthographic());
    m_SkipQueueCallbacks = skipQueueCallbacks;
    m_HasReplacementShader = results.replacementShader != nullptr;
    m_Opaque.clear();
    m_Transparent.clear();
    m_Gathered = false;
    std::fill(std::begin(m_TemporaryTextures), std::end(m_TemporaryTextures), nullptr);
}

namespace
{
constexpr size_t kGatherPrefetchAhead = 8, kGatherPrefetchBlockAhead = 4, kGatherPrefetchSlotsAhead = 2;

uint32_t PropertyVersionOf(const BaseRenderer& renderer)
{
    const ShaderPropertyBlock* block = renderer.GetCustomProperties();
    return block != nullptr ? block->GetHash() : 0;
}
} // namespace

// Brings gathered entries up to date when nodes or property blocks have changed since. Only the
// renderer, LOD fade and property version are read again; distance, queue and material stay as
// gathered. The node pointers must still be valid.
void RefreshObjectCopies(dynamic_array<RenderObjectData>& objects)
{
    for (RenderObjectData& o : objects)
    {
        o.renderer = o.node->renderer;
        o.lodFade = o.node->lodFade;
        o.propertyVersion = PropertyVersionOf(*o.renderer);
    }
}

// Adds one entry per drawable material slot, so a renderer with three materials gives up to three
// entries that share one distance. Entries point into results.visibleNodes, so that array must not
// be resized or freed while the lists are in use.
void RenderLoop::GatherObjects()
{
    // Taken before any block is read, so a change made during the gather also shows up as a
    // different count afterwards.
    m_GatheredVersionChanges = ShaderPropertyBlock::GetVersionChangeCount();
    m_Gathered = true;
    CullResults& results = *m_CullResults;
    Shader* replacement = results.replacementShader;
    const int tagID = results.replacementTagID;
    Material* defaultMaterial = nullptr;
    // Renderers in a row often share a material: its lookup and its shader's
    // are kept from one to the next (nothing is destroyed inside the loop).
    InstanceID lastMaterialID = 0;
    Material* lastMaterial = nullptr;
    Shader* lastShader = nullptr;
    const float v20 = m_ViewMatrix.Get(2, 0), v21 = m_ViewMatrix.Get(2, 1), v22 = m_ViewMatrix.Get(2, 2),
                v23 = m_ViewMatrix.Get(2, 3);
    const Vector3f eye = m_CameraPosition;
    const size_t nodeCount = results.visibleNodes.size();
    for (size_t n = 0; n < nodeCount; ++n)
    {
        // The renderers lie far apart; the one a few nodes ahead is asked
        // for while this one is read, its property block and material list
        // nearer, the list's entries nearer still.
        if (n + kGatherPrefetchAhead < nodeCount)
            results.visibleNodes[n + kGatherPrefetchAhead].renderer->PrefetchForDraw();
        if (n + kGatherPrefetchBlockAhead < nodeCount)
        {
            const BaseRenderer& ahead = *results.visibleNodes[n + kGatherPrefetchBlockAhead].renderer;
            if (const Renderer* component = ahead.AsComponentRenderer())
                component->PrefetchSlotLists();
            else
                ahead.PrefetchMaterialList();
            if (const ShaderPropertyBlock* block = ahead.GetCustomProperties())
                block->PrefetchHash();
        }
        if (n + kGatherPrefetchSlotsAhead < nodeCount)
            results.visibleNodes[n + kGatherPrefetchSlotsAhead].renderer->PrefetchMaterialEntries();
        const VisibleNode& node = results.visibleNodes[n];
        BaseRenderer& renderer = *node.renderer;
        if (renderer.GetCastShadowsMode() == kRendererShadowsOnly)
            continue;
        const uint32_t propertyVersion = PropertyVersionOf(renderer);
        const Vector3f& c = node.worldAABB.m_Center;
        const float viewZ = v20 * c.x + v21 * c.y + v22 * c.z + v23;
        float distance;
        // Both measures fall as objects get farther: a center 10 units straight ahead gives -10 by
        // view depth or -100 by squared distance. A positive sorting fudge lowers the value more,
        // so a fudge of 2 turns -10 into -12 and the object sorts as if it were farther away.
        if (m_SortByViewDepth)
            distance = viewZ;
        else
        {
            const Vector3f d = c - eye;
            distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        distance -= renderer.GetSortingFudge();
        const uint16_t oddNegative =
            (node.transformType & kTransformOddNegativeScale) != 0 ? uint16_t(kSubShaderOddNegativeScaleBit) : 0;
        // A component renderer's slots are read from its lists; others'
        // through their overrides.
        const Renderer* component = renderer.AsComponentRenderer();
        const int count = component != nullptr ? component->GetMaterialCount() : renderer.BaseGetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            const PPtr<Material> reference =
                component != nullptr ? component->GetMaterial(i) : renderer.BaseGetMaterial(i);
            Material* material;
            Shader* shader;
            // Id 0 is ruled out because lastMaterialID starts at 0: a null reference would
            // otherwise match before any lookup and yield a null material instead of the default
            // one.
            if (reference.GetInstanceID() != 0 && reference.GetInstanceID() == lastMaterialID)
            {
                material = lastMaterial;
                shader = lastShader;
            }
            else
            {
                material = reference.Get();
                if (material == nullptr)
                {
                    if (defaultMaterial == nullptr)
                        defaultMaterial = Material::GetDefaultMaterial();
                    material = defaultMaterial;
                    if (material == nullptr)
                        continue;
                }
                shader = material->GetShader();
                // The default material stands in for references that resolve to nothing, so it is
                // not remembered under their ids.
                if (material != defaultMaterial)
                {
                    lastMaterialID = reference.GetInstanceID();
                    lastMaterial = material;
                    lastShader = shader;
                }
            }
            int subShader = kSubShaderUnchosen;
            if (replacement != nullptr)
            {
                // A negative index means that the replacement shader has no match for this
                // material, and the slot is not drawn at all.
                subShader = FindReplacementSubShader(material, shader, replacement, tagID);
                if (subShader < 0)
                    continue;
            }
            // A material's own queue wins when it is not negative. Otherwise the queue comes from
            // the shader that will draw: the replacement's chosen subshader if it has runtime
            // data, else the material's shader, with 2000 when there is none.
            int queue = material->GetCustomRenderQueue();
            if (queue < 0)
            {
                if (replacement != nullptr && replacement->GetRuntime() != nullptr)
                    queue = replacement->GetRuntime()->GetSubShaderQueue(subShader);
                else
                    queue = shader != nullptr ? shader->GetRenderQueue() : 2000;
            }
            RenderObjectData& o = (queue <= kRenderQueueOpaqueLast ? m_Opaque : m_Transparent).push_back();
            o.material = material;
            o.queue = int16_t(queue);
            o.subsetIndex =
                int16_t(component != nullptr ? component->GetSubsetIndex(i) : renderer.BaseGetSubsetIndex(i));
            // The mask holds the subshader index to 15 bits, so it cannot spill into the bit that
            // marks an odd negative scale.
            o.subShaderIndex = uint16_t((subShader & 0x7FFF) | oddNegative);
            o.materialIndex = int16_t(i);
            // The static index takes the low half and the dynamic one the high half: 2 and 1 pack
            // to 0x00010002.
            o.lightmapIndices = uint32_t(renderer.m_LightmapIndex) | (uint32_t(renderer.m_LightmapIndexDynamic) << 16);
            o.staticBatchID = renderer.GetStaticBatchMeshID();
            o.distance = distance;
            o.distanceAlongView = -viewZ;
            o.node = &node;
            o.shader = replacement != nullptr ? replacement : shader;
            o.drawItemTag = renderer.GetDrawItemTag();
            o.sortingKey = renderer.GetSortingKey();
            o.renderer = &renderer;
            o.propertyVersion = propertyVersion;
            o.lodFade = node.lodFade;
        }
    }
}

// The object lists keep their entries until the next PrepareFrame, but queue callbacks stop here,
// since QueueCallbackRunner needs the cull results.
void RenderLoop::EndFrame()
{
    m_CullResults = nullptr;
    m_ShadowCache = nullptr;
}

void RenderLoop::Render(int renderingPath, CullResults& results, CameraShadowMapCache* shadowCache,
                        bool skipQueueCallbacks)
{
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    ForgetPerObjectOverrides();
    PrepareFrame(results, shadowCache, skipQueueCallbacks);
    const DeferredPathRenderer* deferred = Service<const DeferredPathRenderer>::Get();
    const bool tryDeferred = (renderingPath == kRenderPathDeferred || renderingPath == kRenderPathLegacyDeferred) &&
                             deferred != nullptr && deferred->renderDeferred != nullptr;
    // The forward opaque pass clears first; with no shadow maps drawn before
    // it, the clear goes to the driver before the gather, whose work nothing
    // drawn depends on, so the driver's threads clear while it runs.
    const bool clearBeforeGather =
        !tryDeferred && renderingPath != kRenderPathVertexLit && !ForwardOpaqueDrawsShadowMaps(*this);
    // Set ahead of the early clear so that the clear color is written under the same conversion as
    // the draws.
    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    if (clearBeforeGather)
    {
        device.SetViewMatrix(m_ViewMatrix);
        m_Camera.Clear();
    }
    GatherObjects();
    if (auto* begin = ForwardEnvironment().beginFrame)
        begin();

    // The two pass ranges are half-open and meet without overlap: opaque runs from 0 through
    // kRenderQueueOpaqueLast and transparent starts one above, the same split GatherObjects uses.
    // The range must be set before a QueueCallbackRunner is built for the pass, because its
    // constructor reads the first queue.
    m_QueueFirst = 0;
    m_QueueEnd = kRenderQueueOpaqueLast + 1;
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthOnly = false;
    bool drawn = false;
    if (tryDeferred)
    {
        dynamic_array<RenderObjectData> leftovers;
        leftovers.reserve(m_Opaque.size() / 16);
        DeferredPathOutput out;
        out.leftovers = &leftovers;
        // The deferred path may decline by returning false, and the same opaque list then goes to
        // the forward loop. No early clear was made in that case, so the forward loop is still
        // told to clear.
        if (deferred->renderDeferred(*this, renderingPath, m_Opaque, out))
        {
            depth = out.depthTexture;
            depthNormals = out.depthNormalsTexture;
            depthOnly = out.depthIsDepthOnly;
            RenderLeftovers(renderingPath, leftovers, depth, depthNormals, depthOnly);
            drawn = true;
        }
    }
    if (!drawn)
    {
        // Without a deferred path every lit path draws forward.
        if (renderingPath == kRenderPathVertexLit)
            RunVertexLitRenderLoop(*this, m_Opaque, true, true);
        else
            RunForwardRenderLoop(*this, m_Opaque, true, false, !clearBeforeGather);
    }

    // The sky follows the opaque objects so that depth testing can reject covered pixels, and
    // precedes the transparent ones so that they blend over it.
    m_Camera.RenderSkybox();
    RenderImageEffects(m_Camera.GetTargetRenderTexture(), true);

    m_QueueFirst = kRenderQueueOpaqueLast + 1;
    m_QueueEnd = kRenderQueueTransparentEnd;
    if (renderingPath == kRenderPathVertexLit)
        RunVertexLitRenderLoop(*this, m_Transparent, false, false);
    else
        RunForwardRenderLoop(*this, m_Transparent, false, false, false);
    // depth is null unless the deferred path drew and supplied one, so after a forward or
    // vertex-lit opaque pass this returns at once.
    RenderObjectsToDepthTextures(depth, depthNormals, m_Transparent, depthOnly, false);

    EndFrame();
    device.SetWireframe(wireframe);
}

void RenderLoop::RenderLeftovers(int renderingPath, dynamic_array<RenderObjectData>& leftovers, RenderTexture* depth,
                                 RenderTexture* depthNormals, bool depthOnly)
{
    if (leftovers.empty())
        return;
    // Deferred shading leaves fog to its own passes; its leftovers draw unfogged.
    const ForwardEnvironmentSource& environment = ForwardEnvironment();
    // Fog is touched only when it can be both read and set, because the old value must be back
    // before the transparent pass. The legacy deferred path keeps fog on its leftovers.
    const bool fogOff =
        renderingPath == kRenderPathDeferred && environment.getFog != nullptr && environment.setFog != nullptr;
    const bool fog = fogOff && environment.getFog();
    if (fogOff)
        environment.setFog(false);
    RunForwardRenderLoop(*this, leftovers, true, true, false);
    RenderObjectsToDepthTextures(depth, depthNormals, leftovers, depthOnly, true);
    if (fogOff)
        environment.setFog(fog);
}

// Draws objects that the deferred pass left out into the depth textures it produced. Bit 1 of the
// camera's mode asks for depth and bit 2 for depth with normals: with mode 3, transparent objects
// go through both passes, while leftovers go through the second alone.
void RenderLoop::RenderObjectsToDepthTextures(RenderTexture* depth, RenderTexture* depthNormals,
                                              dynamic_array<RenderObjectData>& objects, bool depthOnly,
                                              bool afterDeferred)
{
    if (depth == nullptr || objects.empty())
        return;
    ShaderPassContext& context = GetSharedPassContext();
    const int mode = m_Camera.GetDepthTextureMode();
    const uint32_t setupFlags = afterDeferred ? kRenderFlagSetRenderTarget
                                              : (kRenderFlagSetRenderTarget | kRenderFlagRenderToFinalTexture);
    // Fetched before the target switches below, which change the active depth surface. Passes that
    // write to a color surface bind this one, so they test against the camera's own depth.
    RenderSurfaceBase* cameraDepth = GetGfxDevice().GetActiveRenderDepthSurface();
    if (!afterDeferred && (mode & 1) != 0)
    {
        if (depthOnly)
            RenderTexture::SetActive(depth);
        else
        {
            RenderSurfaceBase* color = depth->GetColorSurface();
            RenderTexture* textures[1] = {depth};
            RenderTexture::SetActiveSurfaces(1, &color, cameraDepth, textures, 0, -1, 0);
        }
        ReplacementSpec spec{m_CullResults != nullptr ? m_CullResults->replacementShader : nullptr,
                             m_CullResults != nullptr ? m_CullResults->replacementTagID : -1};
        RenderSceneDepthPass(objects, spec, false, context);
        // The depth pass has switched targets; this sets the camera up again, so that the next
        // pass and later drawing do not land in the depth texture.
        m_Camera.SetupRender(context, setupFlags);
    }
    if (depthNormals != nullptr && (mode & 2) != 0)
    {
        if (Shader* shader = m_Camera.GetDepthNormalsShader())
        {
            RenderSurfaceBase* color = depthNormals->GetColorSurface();
            RenderTexture* textures[1] = {depthNormals};
            RenderTexture::SetActiveSurfaces(1, &color, cameraDepth, textures, 0, -1, 0);
            RenderSceneShaderReplacement(objects, shader, "RenderType", context);
            m_Camera.SetupRender(context, setupFlags);
        }
    }
}

// Render calls this with opaqueOnly true, between the sky and the transparent objects. The before
// and after events fire whether or not the camera has filters, so command buffers attached to them
// still run.
void RenderLoop::RenderImageEffects(RenderTexture* target, bool opaqueOnly)
{
    ShaderPassContext& context = GetSharedPassContext();
    FireCameraEvent(m_Camera, opaqueOnly ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects,
                    context);
    const CameraRenderHooks& hooks = CameraHooks();
    const bool intermediate = m_Camera.CalculateNeedsIntermediateTarget();
    bool grabbed = false;
    bool grabNeeded = false;
    if (hooks.hasImageFilters != nullptr && hooks.hasImageFilters(m_Camera, false) &&
        m_Camera.NeedsGrabForImageEffects(intermediate))
    {
        grabNeeded = true;
        RenderTexture* grab = hooks.getGrabTexture != nullptr ? hooks.getGrabTexture(m_Camera, opaqueOnly) : nullptr;
        if (grab != nullptr)
        {
            const Rectf r = m_Camera.GetScreenViewportRect();
            // Adding 0.5 before truncation rounds to the nearest pixel: 10.6 becomes 11 and 10.4
            // becomes 10.
            const RectInt rect(int(r.x + 0.5f), int(r.y + 0.5f), int(r.width + 0.5f), int(r.height + 0.5f));
            GetGfxDevice().SetViewport(rect);
            RenderTexture::EnsureCreated(grab);
            // The copy is limited to the smaller of viewport and texture; a 1920-wide view with a
            // 1280-wide grab copies 1280 columns.
            const int w = std::min(rect.width, grab->GetWidth());
            const int h = std::min(rect.height, grab->GetHeight());
            grab->GrabPixels(rect.x, rect.y, w, h);
            grabbed = true;
        }
    }
    if (hooks.runImageFilters != nullptr)
        hooks.runImageFilters(m_Camera, target, opaqueOnly, intermediate, grabbed, m_Camera.GetUsingHDR());
    (void)grabNeeded;
    FireCameraEvent(m_Camera, opaqueOnly ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects,
                    context);
}

// Relies on the callback list being sorted by rising queue, since m_Next moves forward only.
QueueCallbackRunner::QueueCallbackRunner(RenderLoop& loop, ShaderPassContext& context)
    : m_Loop(loop), m_Context(context), m_Enabled(!loop.SkipsQueueCallbacks())
{
    const auto& callbacks = GetCameraManager().GetCustomRenderQueueCallbacks();
    // Callbacks before the pass's range belong to an earlier pass.
    while (m_Next < callbacks.size() && callbacks[m_Next].queue < loop.GetQueueFirst())
        ++m_Next;
}

// Runs pending callbacks up to and including the given queue. With callbacks at 1000, 2000 and
// 2000, RunUpTo(1500) runs the first and RunUpTo(2000) the other two. Queues should be passed in
// rising order; m_Next keeps a callback from running twice in one pass. Callbacks at or past the
// end of the range are left for a later pass.
void QueueCallbackRunner::RunUpTo(int queue)
{
    if (!m_Enabled || m_Loop.GetCullResults() == nullptr)
        return;
    const auto& callbacks = GetCameraManager().GetCustomRenderQueueCallbacks();
    while (m_Next < callbacks.size() && callbacks[m_Next].queue <= queue && callbacks[m_Next].queue < m_Loop.GetQueueEnd())
    {
        const auto& c = callbacks[m_Next++];
        c.function(*m_Loop.GetCullResults(), m_Context, c.userData);
    }
}

// Runs what is left in the pass's range, such as callbacks above the queue of the last object
// drawn. The range's end is exclusive, hence the minus one.
void QueueCallbackRunner::Finish()
{
    RunUpTo(m_Loop.GetQueueEnd() - 1);
}
