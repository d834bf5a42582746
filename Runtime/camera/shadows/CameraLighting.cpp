/*
 * Connects a camera's culled lights and shadows to the render loops through a table of functions.
 * For each cull, PrepareCameraLighting gathers shadow data, culls lights, makes caster records and
 * starts a job that builds per-object light lists. Passes then wait for that job, and ComputeBlock
 * turns an object's list into a fixed-size block, which the set-up functions later convert back
 * and apply. The shadow map functions use the same caster records, reached through each light's
 * shadowData. All of this state lives in the CullResultsLighting owned by the cull results, whose
 * fences must be waited for before it is read, replaced or deleted.
 */
#include "Runtime/camera/shadows/CameraLighting.h"

#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>
#include <cstring>

namespace
{
// Adapter for the light culling callback. The user data must be a CameraShadowData, which is what
// PrepareCameraLighting passes along with this function.
bool InShadowRange(const void* userData, const AABB& bounds)
{
    return IsInShadowRange(*static_cast<const CameraShadowData*>(userData), bounds);
}

void WaitForLighting(const CullResults& results)
{
    if (results.lighting)
        WaitForJobSyncPoint(results.lighting->perObjectFence);
}

// Null when there are no render settings. ComputeBlock then leaves the harmonics at zero.
const float* AmbientSH()
{
    RenderSettings* settings = GetRenderSettingsPointer();
    return settings ? settings->GetAmbientProbe().sh : nullptr;
}

// A block without lights, copied whole: the loop fills one per object, and
// a copy of a known block is cheaper than a fill and a store.
ForwardLightBlock MakeEmptyBlock()
{
    ForwardLightBlock block;
    std::memset(&block, 0, sizeof(block));
    block.lastAdditiveFade = 1.0f;
    block.lastVertexFade = 1.0f;
    return block;
}
const ForwardLightBlock kEmptyBlock = MakeEmptyBlock();

// The node must be the element inside results.visibleNodes and not a copy, because its address
// gives the index into the light lists. The output is overwritten completely, so the caller need
// not clear it.
void ComputeBlock(const CullResults& results, const VisibleNode& node, bool lightmapped, bool vertexLitMode,
                  int pixelLightCount, ForwardLightBlock& out)
{
    std::memcpy(&out, &kEmptyBlock, sizeof(out));
    const float* ambientSH = AmbientSH();
    CullResultsLighting* lighting = results.lighting;
    const ptrdiff_t index = &node - results.visibleNodes.data();
    if (!lighting || index < 0 || size_t(index) >= results.visibleNodes.size() ||
        lighting->perObject.offsets.size() != results.visibleNodes.size() + 1)
    {
        // Without usable lists a forward block still gets the ambient term, but no lights, not
        // even the main one. A vertex-lit block keeps zero harmonics.
        if (!vertexLitMode && ambientSH != nullptr)
            std::memcpy(out.sh, ambientSH, sizeof(out.sh));
        return;
    }
    WaitForJobSyncPoint(lighting->perObjectFence);
    const PerObjectLightOutput& lists = lighting->perObject;
    // Offsets mark where each object's lights begin, with one extra entry for the end. With
    // offsets 0, 2, 2, 5 the first object has lights 0 and 1, the second has none and the third
    // has three starting at 2.
    const int first = lists.offsets[size_t(index)];
    const int count = lists.offsets[size_t(index) + 1] - first;
    const uint32_t probeFlags = GetLightProbeAvailabilityFlags();
    // An object lit by probes cannot take the short path below even with an empty list, since its
    // harmonics have to come from the block builder. Vertex-lit mode never asks for probes.
    const bool usesProbes =
        !vertexLitMode && RendererUsesLightProbes(*node.renderer, (probeFlags & kForwardBakedProbesAvailable) != 0,
                                                  (probeFlags & kForwardRealtimeProbesAvailable) != 0);
    if (count == 0 && !usesProbes)
    {
        // No light of its own (most objects of a scene with few lights):
        // what the block builder makes of an empty list, without building
        // one. Vertex-lit blocks stay zero; forward ones take the ambient
        // term and the main light its mask lets through.
        if (vertexLitMode)
            return;
        if (ambientSH != nullptr)
            std::memcpy(out.sh, ambientSH, sizeof(out.sh));
        const ActiveLight* main = lighting->lights.GetMainLight();
        // The mask keeps the layer within 0 to 31, so it can be used as a bit position in a 32-bit
        // mask.
        if (main != nullptr && MainLightReaches(*main, uint32_t(node.renderer->BaseGetLayer()) & 31u, false))
        {
            out.mainLight = main;
            out.mainLightCastsShadows = main->hasShadows && main->light->GetShadowType() != kShadowsNone;
        }
        return;
    }

    // The builder takes the ambient term by reference in every mode, so a missing one is passed as
    // zero harmonics.
    SphericalHarmonicsL2 ambient;
    if (ambientSH != nullptr)
        std::memcpy(ambient.sh, ambientSH, sizeof(ambient.sh));
    else
        ambient.SetZero();
    ForwardLightingObject object;
    object.layer = uint32_t(node.renderer->BaseGetLayer()) & 31u;
    object.worldBounds = node.worldAABB;
    object.localExtents = node.localAABB.m_Extent;
    object.renderer = node.renderer;
    uint32_t flags = probeFlags;
    if (lightmapped)
        flags |= kForwardLightmapped;
    if (vertexLitMode)
        flags |= kForwardVertexLitOnly;
    // Clearing first puts the new block at offset 0, where it is read back below. The scratch
    // buffer is shared by all objects of this cull, so the block is valid until the next call and
    // its contents are copied out here.
    lighting->blockScratch.clear();
    BuildForwardLightsBlock(lighting->blockScratch, lists.lights.data() + first, count, lighting->lights, object, flags,
                            pixelLightCount, ambient);
    const ForwardLightsBlock& block = GetForwardLightsBlock(lighting->blockScratch, 0);

    std::memcpy(out.sh, block.sh.sh, sizeof(out.sh));
    out.mainLight = block.mainLight;
    // The loop's block has fixed arrays. Lights past their capacity are dropped from the end of
    // the builder's list, and the same holds for vertex lights below.
    out.additiveCount = std::min(int(block.addLightCount), int(kLoopMaxAdditiveLights));
    out.lastAdditiveFade = block.lastAddLightBlend;
    for (int i = 0; i < out.additiveCount; ++i)
        out.additive[i] = block.GetLights()[i];
    out.vertexCount = std::min(int(block.vertexLightCount), int(kLoopMaxVertexLights));
    for (int i = 0; i < out.vertexCount; ++i)
        out.vertex[i] = block.GetVertexLights()[i];
    out.lastVertexFade = block.lastVertexLightBlend;
    // The null test comes first because a block may have no main light, in which case the flag is
    // false.
    out.mainLightCastsShadows = block.mainLight && block.mainLight->hasShadows &&
                                block.mainLight->light->GetShadowType() != kShadowsNone;
}

// The loop's block back in the layout the set-up functions read.
const ForwardLightsBlock& ToLightsBlock(const ForwardLightBlock& in, std::vector<uint8_t>& buffer)
{
    ForwardLightsBlock header;
    std::memcpy(header.sh.sh, in.sh, sizeof(header.sh.sh));
    header.mainLight = static_cast<const ActiveLight*>(in.mainLight);
    header.addLightCount = in.additiveCount;
    header.vertexLightCount = in.vertexCount;
    header.lastAddLightBlend = in.lastAdditiveFade;
    header.lastVertexLightBlend = in.lastVertexFade;
    buffer.resize(sizeof(header) + sizeof(void*) * size_t(in.additiveCount + in.vertexCount));
    std::memcpy(buffer.data(), &header, sizeof(header));
    std::memcpy(buffer.data() + sizeof(header), in.additive, sizeof(void*) * size_t(in.additiveCount));
    std::memcpy(buffer.data() + sizeof(header) + sizeof(void*) * size_t(in.additiveCount), in.vertex,
                sizeof(void*) * size_t(in.vertexCount));
    return GetForwardLightsBlock(buffer, 0);
}

void SetupBaseLights(GfxDevice&, const ForwardLightBlock* block, ShaderPassContext&)
{
    // A null block means no lights, so what an earlier object set is cleared.
    if (!block)
    {
        ClearForwardLights();
        return;
    }
    // Kept between calls to reuse its storage. Each call overwrites the block of the one before,
    // so this must stay on one thread.
    static std::vector<uint8_t> buffer;
    SetupForwardBaseLights(ToLightsBlock(*block, buffer));
}

// A null block is passed on as a count of zero with a null list, so the call is still made.
void SetupVertexLightsOfBlock(GfxDevice&, const ForwardLightBlock* block, ShaderPassContext& context)
{
    const int count = block ? block->vertexCount : 0;
    SetupVertexLightsFromActive(count, block ? reinterpret_cast<const ActiveLight* const*>(block->vertex) : nullptr,
                                context.keywords);
}

// Returns true when the scissor was written. A directional light returns false and leaves the
// rectangle untouched, so the caller must not use it then. The index k must be below the block's
// additiveCount.
bool SetupAdditiveLight(GfxDevice& device, const ForwardLightBlock& block, int k, float fade, ShaderPassContext&,
                        RectInt& scissor)
{
    const ActiveLight& light = *static_cast<const ActiveLight*>(block.additive[k]);
    SetupForwardAddLight(light, fade);
    if (light.type == kLightDirectional)
        return false;
    scissor = ComputeLightScissorRect(light.screenRect, device.GetViewport(), false);
    return true;
}
} // namespace

void PrepareCameraLighting(Camera& camera, CullResults& results)
{
    // Created on the first cull and reused by later ones. DestroyCameraLighting frees it.
    if (!results.lighting)
        results.lighting = new CullResultsLighting();
    CullResultsLighting& l = *results.lighting;
    // Jobs from an earlier cull may still be using the lists and caster records, so all of them
    // must end before anything is replaced.
    WaitForJobSyncPoint(l.perObjectFence);
    for (const std::unique_ptr<ShadowCullingInputs>& record : l.shadowRecords)
        WaitForJobSyncPoint(record->fence);
    l.shadowRecords.clear();
    results.needsScreenSpaceShadows = false;

    // Comes before light culling, which takes the shadow distance, the culling sphere and the
    // range callback's data from the result.
    SetupCameraShadowData(camera, camera.GetPosition(), results.replacementShader, results.replacementTagID,
                          &results.inputs, l.shadowData);
    LightCullingCamera cull;
    camera.CalculateFrustumPlanes(cull.planes);
    cull.planeCount = 6;
    cull.cullingMask = camera.GetCullingMask();
    cull.position = camera.GetPosition();
    cull.forward = camera.GetForward();
    cull.nearClip = camera.GetNear();
    cull.farClip = camera.GetFar();
    cull.worldToClip = camera.GetWorldToClipMatrix();
    cull.shadowDistance = l.shadowData.shadowDistance;
    cull.hasShadowCullingSphere = l.shadowData.hasCullingSphere;
    cull.shadowSphereCenter = l.shadowData.cullingSphereCenter;
    cull.shadowSphereRadius = l.shadowData.cullingSphereRadius;
    cull.isInShadowRange = &InShadowRange;
    cull.shadowRangeUserData = &l.shadowData;
    CullLights(cull, l.lights);

    // Shadow casters of the visible lights that cast shadows this frame.
    if (results.renderPath != kRenderPathVertexLit && AreShadowsEnabled(true))
    {
        // The scan stops where the offscreen spot group starts, so lights from that group on get
        // no caster record here.
        const int end = l.lights.GroupStart(kActiveOffscreenSpot);
        for (int i = 0; i < end; ++i)
        {
            ActiveLight& a = l.lights.lights[size_t(i)];
            if (!a.visible || !a.hasShadows || a.light->GetShadowType() == kShadowsNone)
                continue;
            // One visible directional light with shadows is enough to set this. It was reset
            // above, so it describes this cull alone.
            if (a.type == kLightDirectional)
                results.needsScreenSpaceShadows = true;
            // Each record is allocated separately, so the pointer stored in the light stays valid
            // while the vector grows.
            l.shadowRecords.push_back(std::make_unique<ShadowCullingInputs>());
            // The index refers to l.lights.lights, so that array must keep its order as long as
            // the records are in use.
            l.shadowRecords.back()->lightIndex = i;
            a.shadowData = l.shadowRecords.back().get();
        }
        // A plain pointer list for the call below, in the same order. Ownership stays with
        // shadowRecords.
        std::vector<ShadowCullingInputs*> records;
        for (const std::unique_ptr<ShadowCullingInputs>& r : l.shadowRecords)
            records.push_back(r.get());
        CullShadowCasters(l.shadowData, l.lights, results.renderPath, camera.GetCullingMask(), records.data(),
                          int(records.size()), results.cullingFence);
    }

    PerObjectLightSettings settings;
    settings.renderPath = results.renderPath;
    // Emptied before scheduling, because from then on the job may write to it until perObjectFence
    // has been waited for.
    l.perObject = PerObjectLightOutput();
    SchedulePerObjectLightLists(l.perObjectFence, settings,
                                MakeLitRecordView(results.visibleNodes.data(), int(results.visibleNodes.size())),
                                l.lights, l.perObject);
}

// Null is returned for a light without a caster record, which includes those skipped during
// preparation, and when the receivers' bounds are not valid.
ShadowMapJobHeader* StartShadowMap(const CullResults& results, const ActiveLight& light, const MinMaxAABB& receivers)
{
    CullResultsLighting* lighting = results.lighting;
    if (!lighting || !light.shadowData || !receivers.IsValid())
        return nullptr;
    // A little larger, so receivers on the bounds' faces keep their shadows.
    const MinMaxAABB grown(receivers.m_Min - Vector3f(0.01f, 0.01f, 0.01f), receivers.m_Max + Vector3f(0.01f, 0.01f, 0.01f));
    ShadowMapRequest request;
    request.cameraData = &lighting->shadowData;
    request.light = &light;
    request.casters = light.shadowData;
    request.casterBounds = &grown;
    return PrepareShadowMap(request);
}

RenderTexture* RenderShadowMapForReceivers(const Camera& camera, ShadowMapJobHeader& header,
                                           ShaderPassContext& context)
{
    // Drawn first, so that a failure leaves the shadow texture and keywords in the context as this
    // function found them.
    RenderTexture* map = RenderShadowMap(header, context);
    if (!map)
        return nullptr;
    const Light& light = *header.activeLight->light;
    context.properties.SetTexture(GetShadowMapTexturePropertyName(), map);
    SetShadowKeywords(context.keywords, header.lightType, header.shadowType, false, AreSoftShadowsEnabled());
    SetCascadeShaderParameters(header, context.keywords);
    Vector4f fade;
    float distance = 0.0f, radius = 0.0f;
    // Fills the distance and radius that the shadow data on the next line is computed from, so the
    // order matters.
    GetShadowFadeCenterAndRange(camera, fade, distance, radius);
    const Vector4f data = ComputeLightShadowData(camera, light.GetShadowStrength(), distance, radius);
    int slot = -1;
    // The slot is looked up by name, and the vector is left alone if the name is not found.
    if (FindBuiltinVector("_LightShadowData", &slot))
        GetGfxDevice().GetBuiltinParamValues().vectors[slot] = BuiltinVector{data.x, data.y, data.z, data.w};
    if (FindBuiltinVector("velto_ShadowFadeCenterAndType", &slot))
        GetGfxDevice().GetBuiltinParamValues().vectors[slot] = BuiltinVector{fade.x, fade.y, fade.z, fade.w};
    return map;
}

// Accepts null. The jobs work on memory inside this object, so deleting it before their fences are
// done would leave them writing to freed memory.
void DestroyCameraLighting(CullResultsLighting* lighting)
{
    if (!lighting)
        return;
    WaitForJobSyncPoint(lighting->perObjectFence);
    for (const std::unique_ptr<ShadowCullingInputs>& record : lighting->shadowRecords)
        WaitForJobSyncPoint(record->fence);
    delete lighting;
}

void InstallForwardLightingSource()
{
    // Static because the service is given a pointer to the table, which has to outlive this call.
    static const ForwardLightingSource kLights{
        .prepareLights = &PrepareCameraLighting,
        .destroyLighting = &DestroyCameraLighting,
        .beginPass = &WaitForLighting,
        .computeBlock = &ComputeBlock,
        .ambientSH = &AmbientSH,
        .setupBaseLights = &SetupBaseLights,
        .setupVertexLights = &SetupVertexLightsOfBlock,
        .setupAdditiveLight = &SetupAdditiveLight,
    };
    Service<const ForwardLightingSource>::Set(&kLights);
}

void RegisterShadows()
{
    InstallForwardLightingSource();
}
