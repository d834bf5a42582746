// Drawing the casters into a light's shadow map and collecting a directional
// light's shadows through the screen. Main thread.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
// The first two values go to SetForceCullMode, the third is compared with a renderer's
// cast-shadows mode.
enum : int
{
    kForcedCullNone = -1,
    kForcedCullOff = 0,
    kCastShadowsTwoSided = 2,
};

// One caster pass to draw. The key holds, from the top: bit 63 two-sided, bits 32 to 62 the
// shader's instance ID, bits 16 to 31 the mesh batch key, bits 0 to 13 the depth. Sorting by it
// puts draws that can share a pass setup next to each other.
struct ShadowCasterSortItem
{
    uint64_t key;
    int pass;
    int item;
};

// Kept as an ID, not a pointer, so that CollectionMaterial looks it up on each call and makes a
// new material when the lookup finds none.
InstanceID gCollectMaterial = 0;

// Stays at -1 for a name that is not found, which SetVector takes as "skip".
int VectorSlot(const char* name)
{
    int slot = -1;
    FindBuiltinVector(name, &slot);
    return slot;
}

void SetVector(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    if (slot >= 0)
        device.GetBuiltinParamValues().vectors[slot] = BuiltinVector{x, y, z, w};
}

// Tells whether two draws can share one fade setting. Negative fades must agree to a millionth,
// others only by sixteenths: 0.50 and 0.55 both give step 8 and match, 0.57 gives step 9 and does
// not.
bool SameLODFade(float a, float b)
{
    if ((a < 0.0f) != (b < 0.0f))
        return false;
    if (a < 0.0f)
        return std::fabs(a - b) <= 0.000001f;
    return int(a * 16.0f) == int(b * 16.0f);
}

// Draws the items whose mask has this cascade's bit. The caller must have set the target, view,
// projection and bias vector first. A spot light uses cascade 0, and a point light reuses bit 0
// for the face being drawn.
void DrawShadowCasters(int cascade, const ShadowMapJobHeader& h, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    std::vector<ShadowCasterSortItem> items;
    const Matrix4x4f& viewProjection = h.cameraData.cullingViewProjection;
    for (size_t i = 0; i < h.drawItems.size(); ++i)
    {
        const ShadowCasterDrawItem& d = h.drawItems[i];
        if ((d.cascadeMask & (1u << uint32_t(cascade))) == 0)
            continue;
        const BaseRenderer& renderer = *h.casters[size_t(d.casterIndex)].renderer;
        const Vector4f clip = viewProjection.MultiplyVector4(Vector4f(d.bounds->m_Center, 1.0f));
        // The depth comes from the camera's culling matrix, not the light's, and merely orders the
        // draws. A centre with w of 0 counts as nearest, and z = 0.5 becomes 8191 of 16383.
        const float z = clip.w != 0.0f ? std::clamp(clip.z / clip.w, 0.0f, 1.0f) : 0.0f;
        const uint64_t depth = uint64_t(z * 16383.0f) & 0x3FFFu;
        const uint64_t twoSided = renderer.GetCastShadowsMode() == kCastShadowsTwoSided ? 1u : 0u;
        const uint64_t batch = uint64_t(uint32_t(renderer.GetMeshBatchKey()) & 0xFFFFu);
        for (int p = d.firstPass; p < d.endPass; ++p)
        {
            const Shader* shader = h.passes[size_t(p)].shader;
            // 31 bits are kept so that the shifted ID ends at bit 62 and cannot spill into the
            // two-sided flag.
            const uint64_t shaderKey = uint64_t(uint32_t(shader ? shader->GetInstanceID() : 0) & 0x7FFFFFFFu);
            items.push_back({(twoSided << 63) | (shaderKey << 32) | (batch << 16) | depth, p, int(i)});
        }
    }
    std::sort(items.begin(), items.end(),
              [](const ShadowCasterSortItem& a, const ShadowCasterSortItem& b) { return a.key < b.key; });
    if (!items.empty())
    {
        device.SetGlobalDepthBias(1.0f, 1.0f);
        device.SetLODFade(0.0f);
    }

    static const int kBias = VectorSlot("velto_LightShadowBias");
    const VertexChannelBindings* bindings = nullptr;
    int currentCull = kForcedCullNone;
    bool havePrevious = false;
    uint32_t previousUpper = 0, previousProps = 0;
    float previousFade = 0.0f;
    for (const ShadowCasterSortItem& s : items)
    {
        const ShadowCasterDrawItem& d = h.drawItems[size_t(s.item)];
        const ShadowCasterPass& pass = h.passes[size_t(s.pass)];
        BaseRenderer& renderer = *h.casters[size_t(d.casterIndex)].renderer;
        AABB refreshed;
        renderer.GetWorldAABB(refreshed); // brings a dirty transform up to date
        const uint32_t upper = uint32_t(s.key >> 32);
        const uint32_t props = renderer.GetCustomProperties() ? renderer.GetCustomProperties()->GetHash() : 0u;
        // The pass is applied again only when the two-sided flag, shader, property hash or fade
        // changes. A new batch key or depth alone keeps the current bindings. Null bindings force
        // another try, so one failed pass does not suppress the draws after it.
        const bool same = havePrevious && upper == previousUpper && props == previousProps &&
                          SameLODFade(d.lodFade, previousFade) && bindings != nullptr;
        if (!same)
        {
            device.SetLODFade(d.lodFade);
            const int cull = renderer.GetCastShadowsMode() == kCastShadowsTwoSided ? kForcedCullOff : kForcedCullNone;
            if (cull != currentCull)
            {
                device.SetForceCullMode(cull);
                currentCull = cull;
            }
            const uint8_t kind = renderer.GetRendererKind();
            BuiltinVector& bias = device.GetBuiltinParamValues().vectors[kBias];
            // For these kinds the normal bias in z is zero just while ApplyPass runs. It is put
            // back right after, so the next renderer starts from the cascade's own value.
            const float savedNormalBias = bias.z;
            if (kind >= 5 && kind <= 8)
                bias.z = 0.0f;
            int passIndex = 0;
            Prismel::Pass* casterPass = pass.shader->GetShadowCasterPassToUse(pass.subShaderIndex, &passIndex);
            // Without a caster pass the bindings are null and the draw below is skipped.
            bindings = casterPass ? pass.material->ApplyPass(*casterPass, context, pass.shader, passIndex) : nullptr;
            bias.z = savedNormalBias;
            previousUpper = upper;
            previousProps = props;
            previousFade = d.lodFade;
            havePrevious = true;
        }
        if (bindings)
        {
            device.SetWorldMatrixAndType(renderer.GetWorldMatrix(), uint32_t(renderer.GetTransformType()));
            renderer.Render(pass.subsetIndex, *bindings);
        }
    }
    // The caller's matrices come back, and the depth bias and forced culling return to neutral so
    // later drawing does not inherit them.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(kForcedCullNone);
}

// Depth 1 is the far end, so a texel that no caster covers holds the farthest value and casts no
// shadow.
void ClearShadowTarget(GfxDevice& device)
{
    const float white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearAll, white, 1.0f, 0);
}

// Finds the collecting material or creates it on first use. Returns null when there is no script
// mapper or the shader is not found, and the caller then gives up the collection.
Material* CollectionMaterial()
{
    if (Material* m = dynamic_instanceid_cast<Material>(Object::IDToPointer(gCollectMaterial)))
        return m;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader("Hidden/Internal-PrePassCollectShadows") : nullptr;
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    gCollectMaterial = material ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

// Draws the map that PrepareShadowMap sized and returns it as a temporary texture, which the
// caller must hand back to the pool. Returns null when no texture can be had. Size, format and
// cube flag were fixed before the job was submitted, so they may be read before the wait.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& h, ShaderPassContext& context)
{
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (!pool)
        return nullptr;
    RenderTexture* rt = pool->GetTemporary(h.width, h.height, 1, h.format, h.cube ? 1u : 0u, 1, 1);
    if (!rt)
        return nullptr;
    rt->SetName("Shadowmap");
    // Only format 3, the one PrepareShadowMap picks for native shadow maps, can be filtered. The
    // force flag outranks the forbid flag.
    const bool filtered = h.format == 3 && (caps.forceFilteredShadowMaps ||
                                            ((caps.shadowCascades || h.activeLight->light->GetShadowType() > 1) &&
                                             !caps.forbidShadowFiltering));
    rt->SetFilterMode(filtered ? 1 : 0);
    rt->ApplySettings();
    if (!rt->IsCreated() && !rt->Create())
    {
        pool->ReleaseTemporary(rt);
        return nullptr;
    }
    h.shadowMap = rt;
    // Drawing works on a copy of the context; at the end just its properties are copied back.
    ShaderPassContext drawContext(context);
    // The light type, matrices, cascades and draw items below are written by the projection job
    // and must not be read before it is done.
    WaitForJobSyncPoint(h.fence);

    GfxDevice& device = GetGfxDevice();
    const Light& light = *h.activeLight->light;
    const bool savedSRGB = device.GetSRGBWrite();
    // Depth written as colour must be stored as it is, without gamma encoding.
    device.SetSRGBWrite(false);
    // The cube face matrices have determinant +1, while the spot and cascade views mirror Z.
    // Triangles therefore turn the other way on cube faces, and normal culling would drop the
    // wrong side.
    device.SetInvertWinding(h.lightType == kLightPoint);

    static const int kLightPos = VectorSlot("_WorldSpaceLightPos0");
    static const int kPositionRange = VectorSlot("_LightPositionRange");
    static const int kBias = VectorSlot("velto_LightShadowBias");
    const int projectionParams = GetShadowProjectionParamsPropertyName();
    // Must run before DrawShadowCasters, whose ApplyPass reads these properties.
    auto setProjectionParams = [&](float nearPlane, float farPlane) {
        const float v[4] = {0.0f, nearPlane, farPlane, 0.0f};
        drawContext.properties.SetVector(projectionParams, v);
    };

    if (h.lightType == kLightPoint)
    {
        SetVector(device, kPositionRange, h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1.0f / h.lightRange);
        SetVector(device, kLightPos, h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1.0f);
        // The same planes as in the face projections: a range of 10 gives 0.01 and 10.1, a range
        // of 0.5 gives 0.005 and 0.505.
        const float nearPlane = std::min(0.01f * h.lightRange, 0.01f), farPlane = 1.01f * h.lightRange;
        // The face loop overwrites each item's cascade mask, so the items are saved here and put
        // back afterwards.
        std::vector<ShadowCasterDrawItem> items = h.drawItems;
        for (int f = 0; f < 6; ++f)
        {
            RenderTexture::SetActive(rt, 0, f, 12);
            ClearShadowTarget(device);
            // The event fires once per map, after the first face is cleared. The face's matrices
            // are set after it, so they hold for the draws whatever the event ran.
            if (f == 0)
                ExecuteLightEvent(light, kLightEventBeforeShadowMap);
            device.SetViewMatrix(h.faceViews[f]);
            device.SetProjectionMatrix(h.faceProjections[f]);
            Plane planes[6];
            ExtractFrustumPlanes(h.faceProjections[f] * h.faceViews[f], planes);
            for (size_t i = 0; i < h.drawItems.size(); ++i)
            {
                bool inside = true;
                const AABB& b = *h.drawItems[i].bounds;
                // Tests the first four planes, leaving out the last two. A box stays while any
                // part reaches the inner side: a centre 2 units outside with a reach of 3 gives 1
                // and is kept.
                for (int p = 0; p < 4 && inside; ++p)
                {
                    const Plane& pl = planes[p];
                    const float reach = pl.GetDistanceToPoint(b.m_Center) + std::fabs(pl.normal.x) * b.m_Extent.x +
                                        std::fabs(pl.normal.y) * b.m_Extent.y + std::fabs(pl.normal.z) * b.m_Extent.z;
                    inside = reach >= 0.0f;
                }
                h.drawItems[i].cascadeMask = inside ? 1u : 0u;
            }
            setProjectionParams(nearPlane, farPlane);
            DrawShadowCasters(0, h, drawContext);
        }
        h.drawItems = items;
    }
    else if (h.lightType == kLightDirectional)
    {
        SetVector(device, kLightPos, h.lightDirection.x, h.lightDirection.y, h.lightDirection.z, 0.0f);
        RenderTexture::SetActive(rt);
        ClearShadowTarget(device);
        ExecuteLightEvent(light, kLightEventBeforeShadowMap);
        // Much the same test picks the 5x5 filter in CollectScreenSpaceShadows. A wider filter
        // reads texels farther from the point being shaded, so it needs the larger normal bias
        // used below.
        const bool softCascades = h.shadowType == kShadowsSoft && caps.shaderLevel >= 30 && caps.shadowCascades &&
                                  AreSoftShadowsEnabled();
        for (int row = 0; row < h.gridRows; ++row)
            for (int column = 0; column < h.gridColumns; ++column)
            {
                const int k = row * h.gridColumns + column;
                // The cell of a disabled cascade keeps its cleared value.
                if (k >= h.cascadeCount || !h.cascades[k].enabled)
                    continue;
                const CascadeRecord& c = h.cascades[k];
                device.SetViewMatrix(c.view);
                device.SetProjectionMatrix(c.projection);
                const float normalBias = h.normalBias * (softCascades ? 2.5f : 1.0f);
                // The projection's depth scale turns the bias from world units into clip depth:
                // with near -1 and far 19 the scale is -0.1, so a bias of 0.05 becomes 0.005. The
                // normal bias is counted in texels and becomes world units through the larger
                // texel size.
                SetVector(device, kBias, -(h.bias * c.projection.Get(2, 2)), 1.0f,
                          normalBias * std::max(c.texelSizeX, c.texelSizeY), 0.0f);
                setProjectionParams(c.lightNear, c.lightFar);
                // A single cascade leaves a border of one texel at the cleared value, so a 1024
                // map is drawn in 1022 texels from (1, 1). Several cascades fill their whole
                // cells.
                const RectInt viewport =
                    h.cascadeCount == 1
                        ? RectInt(column * h.cellWidth + 1, row * h.cellHeight + 1, h.cellWidth - 2, h.cellHeight - 2)
                        : RectInt(column * h.cellWidth, row * h.cellHeight, h.cellWidth, h.cellHeight);
                device.SetViewport(viewport);
                DrawShadowCasters(k, h, drawContext);
            }
    }
    else if (h.lightType == kLightSpot)
    {
        SetVector(device, kLightPos, h.lightPosition.x, h.lightPosition.y, h.lightPosition.z, 1.0f);
        RenderTexture::SetActive(rt);
        ClearShadowTarget(device);
        ExecuteLightEvent(light, kLightEventBeforeShadowMap);
        device.SetViewMatrix(h.spotView);
        device.SetProjectionMatrix(h.spotProjection);
        SetVector(device, kBias, h.bias * (caps.doubleSpotBias ? 2.0f : 1.0f), 0.0f, 0.0f, 0.0f);
        // Matches the near and far planes of the spot projection, for example 0.4 and 10 for a
        // range of 10.
        setProjectionParams(0.04f * h.lightRange, h.lightRange);
        DrawShadowCasters(0, h, drawContext);
    }

    device.SetInvertWinding(false);
    device.SetSRGBWrite(savedSRGB);
    ExecuteLightEvent(light, kLightEventAfterShadowMap);
    context.properties.CopyFrom(drawContext.properties);
    return rt;
}

// Draws a full-screen quad that resolves the directional map into a screen-sized texture. It takes
// over the shadow map, which goes back to the pool even on failure if there is a pool. The caller
// owns the returned texture; null means nothing was collected.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                                         int shadowType, ShaderPassContext& context)
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    Material* material = CollectionMaterial();
    if (!pool || !material)
    {
        if (pool && shadowMap)
            pool->ReleaseTemporary(shadowMap);
        return nullptr;
    }
    // The collecting pass reads the map itself, so the screen keyword stays off. The call near the
    // end turns it on for receivers that read the result.
    SetShadowKeywords(context.keywords, kLightDirectional, shadowType, false, false);
    const RectInt pixels = camera.GetScreenViewportRectInt();
    RenderTexture* rt = pool->GetTemporary(pixels.width, pixels.height, 0, 0, 0u, 1, 1);
    if (!rt)
    {
        pool->ReleaseTemporary(shadowMap);
        return nullptr;
    }
    rt->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(rt);
    GfxDevice& device = GetGfxDevice();
    const float clearColor[4] = {1, 0, 1, 0};
    device.Clear(kGfxClearColor, clearColor, 1.0f, 0);

    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(ortho);
    device.SetWorldMatrix(Matrix4x4f::identity);
    material->SetTexture(GetShadowMapTexturePropertyName(), shadowMap);
    ExecuteLightEvent(light, kLightEventBeforeScreenspaceMask);

    int subShader = 0;
    if (shadowType == kShadowsSoft && AreSoftShadowsEnabled() && GetShadowDeviceCaps().shaderLevel >= 30)
    {
        Shader* shader = material->GetShader();
        const int index =
            shader ? shader->FindSubShaderWithTag(Prismel::GetShaderTagID("ShadowmapFilter"), Prismel::GetShaderTagID("PCF_5x5")) : -1;
        // Sub-shader 0 is the default already, and -1 means that no sub-shader has the tag.
        if (index > 0)
            subShader = index;
    }
    if (const VertexChannelBindings* bindings = material->SetPass(0, context, subShader))
    {
        Matrix4x4f flip;
        flip.MakeScale(Vector3f(1, 1, -1));
        // The camera looks down negative Z, and the flip makes depth positive. Each corner's
        // normal carries the ray to the far plane, so scaling it by a pixel's 0 to 1 depth gives
        // its view position: with far at 1000, a depth of 0.25 lies at z = 250.
        const Matrix4x4f toView = flip * camera.GetWorldToCameraMatrix();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, bindings);
        for (const auto& c : corners)
        {
            const Vector3f far = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], camera.GetFar()));
            const Vector3f n = toView.MultiplyPoint3(far);
            device.ImmediateTexCoord(0, c[0], c[1], 0.0f);
            device.ImmediateNormal(n.x, n.y, n.z);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // Released only after the quad has sampled it, since the pool may hand it out again.
    pool->ReleaseTemporary(shadowMap);
    SetShadowKeywords(context.keywords, kLightDirectional, shadowType, true, true);
    ExecuteLightEvent(light, kLightEventAfterScreenspaceMask);
    return rt;
}
