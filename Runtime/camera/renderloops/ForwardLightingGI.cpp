// The forward loops' lights from the lighting subsystem: the camera's cull
// culls the light list into the frame's active lights; each object gets the
// lights that reach its bounds, most important first, folded into a light
// block; the passes write the chosen lights into the built-in values.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

struct CullResultsLighting
{
    ActiveLights active;
    std::vector<uint8_t> blocks;
    std::vector<LightReference> scratch;
};

namespace
{
void PrepareLights(const Camera& camera, CullResults& results)
{
    if (results.lighting == nullptr)
        results.lighting = new CullResultsLighting;
    CullResultsLighting& lighting = *results.lighting;
    lighting.blocks.clear();
    if (CountActiveLights() == 0)
    {
        lighting.active.Clear();
        return;
    }
    LightCullingCamera input;
    std::copy(results.inputs.frustumPlanes, results.inputs.frustumPlanes + 6, input.planes);
    input.cullingMask = camera.GetCullingMask();
    input.position = camera.GetPosition();
    input.forward = camera.GetForward();
    input.nearClip = camera.GetNear();
    input.farClip = camera.GetFar();
    input.worldToClip = camera.GetWorldToClipMatrix();
    input.shadowDistance = results.shadowDistance;
    CullLights(input, lighting.active);
}

void DestroyLights(CullResults& results)
{
    delete results.lighting;
    results.lighting = nullptr;
}

void BeginFrame()
{
    if (RenderSettings* settings = GetRenderSettingsPointer())
    {
        settings->SetupAmbient();
        settings->ApplyFog();
    }
}

const float* AmbientSH()
{
    RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->GetAmbientProbe().sh : nullptr;
}

bool Reaches(const ActiveLight& light, const AABB& bounds, float& sqrDistance)
{
    if (light.type == kLightDirectional)
    {
        sqrDistance = 0.0f;
        return true;
    }
    const Vector3f d = light.position - bounds.m_Center;
    sqrDistance = SqrMagnitude(d);
    const float reach = light.range + Magnitude(bounds.m_Extent);
    return sqrDistance <= reach * reach;
}

void ComputeBlock(const CullResults& results, const VisibleNode& node, bool lightmapped, bool vertexLitMode,
                  int pixelLightCount, ForwardLightBlock& out)
{
    std::memset(&out, 0, sizeof(out));
    const float* ambient = AmbientSH();
    if (ambient != nullptr)
        std::memcpy(out.sh, ambient, sizeof(out.sh));
    if (results.lighting == nullptr)
        return;
    CullResultsLighting& lighting = *results.lighting;
    const int layer = node.renderer->BaseGetLayer();
    lighting.scratch.clear();
    for (size_t i = 0; i < lighting.active.lights.size(); ++i)
    {
        const ActiveLight& light = lighting.active.lights[i];
        if ((light.cullingMask & (1u << (uint32_t(layer) & 31))) == 0)
            continue;
        float sqrDistance = 0.0f;
        if (!Reaches(light, node.worldAABB, sqrDistance))
            continue;
        const float attenuation =
            light.type == kLightDirectional ? 1.0f : LightDistanceAttenuation(light.range, sqrDistance);
        lighting.scratch.push_back(LightReference{int32_t(i), light.importance * attenuation});
    }
    std::stable_sort(lighting.scratch.begin(), lighting.scratch.end(),
                     [](const LightReference& a, const LightReference& b) { return a.importance > b.importance; });
    ForwardLightingObject object;
    object.layer = uint32_t(layer);
    object.worldBounds = node.worldAABB;
    object.localExtents = node.localAABB.m_Extent;
    uint32_t flags = 0;
    if (lightmapped)
        flags |= kForwardLightmapped;
    if (vertexLitMode)
        flags |= kForwardVertexLitOnly;
    SphericalHarmonicsL2 ambientSH;
    std::memset(&ambientSH, 0, sizeof(ambientSH));
    if (ambient != nullptr)
        std::memcpy(ambientSH.sh, ambient, sizeof(ambientSH.sh));
    const size_t offset =
        BuildForwardLightsBlock(lighting.blocks, lighting.scratch.data(), int(lighting.scratch.size()),
                                lighting.active, object, flags, pixelLightCount, ambientSH);
    const ForwardLightsBlock& block = GetForwardLightsBlock(lighting.blocks, offset);
    std::memcpy(out.sh, block.sh.sh, sizeof(out.sh));
    out.mainLight = block.mainLight;
    out.mainLightCastsShadows = block.mainLight != nullptr && block.mainLight->hasShadows;
    out.additiveCount = std::min<int>(block.addLightCount, kLoopMaxAdditiveLights);
    out.lastAdditiveFade = block.lastAddLightBlend;
    for (int k = 0; k < out.additiveCount; ++k)
        out.additive[k] = block.GetLights()[k];
    out.vertexCount = std::min<int>(block.vertexLightCount, kLoopMaxVertexLights);
    for (int k = 0; k < out.vertexCount; ++k)
        out.vertex[k] = block.GetVertexLights()[k];
    out.sourceOffset = offset;
}

const CullResultsLighting* gDrawing = nullptr;

void BeginPass(const CullResults& results)
{
    gDrawing = results.lighting;
}

void SetupBaseLights(GfxDevice&, const ForwardLightBlock* block, ShaderPassContext&)
{
    if (block == nullptr || gDrawing == nullptr || gDrawing->blocks.size() <= block->sourceOffset)
    {
        ClearForwardLights();
        return;
    }
    SetupForwardBaseLights(GetForwardLightsBlock(gDrawing->blocks, block->sourceOffset));
}

void SetupVertexLights(GfxDevice&, const ForwardLightBlock* block, ShaderPassContext& context)
{
    const int count = block != nullptr ? block->vertexCount : 0;
    const ActiveLight* lights[kLoopMaxVertexLights] = {};
    for (int k = 0; k < count; ++k)
        lights[k] = static_cast<const ActiveLight*>(block->vertex[k]);
    SetupVertexLightsFromActive(count, lights, context.keywords);
}

bool SetupAdditiveLight(GfxDevice& device, const ForwardLightBlock& block, int k, float fade, ShaderPassContext&,
                        RectInt& scissor)
{
    const ActiveLight& light = *static_cast<const ActiveLight*>(block.additive[k]);
    SetupForwardAddLight(light, fade);
    if (light.type == kLightDirectional)
        return false;
    const RectInt viewport = device.GetViewport();
    scissor = RectInt(viewport.x + int(std::floor(light.screenRect.x * float(viewport.width))),
                      viewport.y + int(std::floor(light.screenRect.y * float(viewport.height))),
                      int(std::ceil(light.screenRect.width * float(viewport.width))) + 1,
                      int(std::ceil(light.screenRect.height * float(viewport.height))) + 1);
    return true;
}

void SetupObjectLightmaps(const BaseRenderer& renderer, ShaderPassContext& context)
{
    SetupLightmaps(renderer.m_LightmapIndex, renderer.m_LightmapIndexDynamic, context);
}

Material* EnvironmentSkybox()
{
    RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

bool SkyboxSunLight(SkyboxSun& out)
{
    RenderSettings* settings = GetRenderSettingsPointer();
    Light* sun = settings != nullptr ? settings->GetSunLight() : nullptr;
    if (sun == nullptr)
        return false;
    const Vector3f d = sun->GetForward() * -1.0f;
    out.direction[0] = d.x, out.direction[1] = d.y, out.direction[2] = d.z;
    const ColorRGBA& c = sun->GetFinalColor();
    out.color[0] = c.r, out.color[1] = c.g, out.color[2] = c.b, out.color[3] = c.a;
    return true;
}
} // namespace

void InstallForwardLightingFromGI()
{
    ForwardLightingSource& source = GetForwardLightingSource();
    source.prepareLights = &PrepareLights;
    source.destroyLights = &DestroyLights;
    source.beginFrame = &BeginFrame;
    source.beginPass = &BeginPass;
    source.computeBlock = &ComputeBlock;
    source.ambientSH = &AmbientSH;
    source.setupBaseLights = &SetupBaseLights;
    source.setupVertexLights = &SetupVertexLights;
    source.setupAdditiveLight = &SetupAdditiveLight;
    source.setupLightmaps = &SetupObjectLightmaps;
    SetEnvironmentSkyboxSource(&EnvironmentSkybox);
    SetSkyboxSunSource(&SkyboxSunLight);
}
