// What the forward loops take from the lighting subsystem besides the lights
// (those come from the shadows' camera lighting): the frame's ambient and
// fog values, an object's lightmaps, its reflection probes, and the skybox's
// material and sun.
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "core/math/Vector3.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/PropertySheet.h"

namespace
{
void BeginFrame()
{
    if (RenderSettings* settings = GetRenderSettingsPointer())
    {
        settings->SetupAmbient();
        settings->ApplyFog();
    }
    // The lightmaps are bound for every loop of the frame: their decode
    // values go into the shared properties once, before any object.
    SetLightmapDecodeValues(GetSharedPassContext());
}

void SetupObjectLightmaps(const BaseRenderer& renderer, ShaderPassContext& context)
{
    SetupLightmaps(renderer.m_LightmapIndex, renderer.m_LightmapIndexDynamic, context);
}

bool GetFog()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr && settings->GetFog();
}

void SetFog(bool on)
{
    if (RenderSettings* settings = GetRenderSettingsPointer())
        settings->SetFogEnabled(on);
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
// The probe manager's two samples as the batcher sets them.
bool SampleReflectionProbes(const BaseRenderer& renderer, const AABB& worldBounds, RendererReflectionSample& out)
{
    const ReflectionProbes* probes = GetReflectionProbesPointer();
    if (probes == nullptr)
        return false;
    ReflectionProbeBlock block;
    probes->GetRendererBlock(renderer, worldBounds, probes->GetDefaultBlock(), block);
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSample& s = block.samples[i];
        ReflectionProbeSampleProbe& p = out.probes[i];
        p.cubemap = s.textureID;
        p.hdrDecode = Vector4f(s.hdrDecode[0], s.hdrDecode[1], s.hdrDecode[2], s.hdrDecode[3]);
        p.boxCentre = s.boxCenter;
        p.boxExtents = s.boxExtents;
        p.probePosition = Vector4f(s.probePosition, s.boxProjection);
    }
    out.blend = block.blend;
    return true;
}
bool TakesDefaultReflectionSample(const BaseRenderer& renderer, uint32_t& version)
{
    const ReflectionProbes* probes = GetReflectionProbesPointer();
    if (probes == nullptr || !probes->TakesDefaultBlock(renderer))
        return false;
    version = probes->GetDefaultBlockVersion();
    return true;
}
const ReflectionProbeSource kReflectionProbes{&SampleReflectionProbes, &TakesDefaultReflectionSample};
const EnvironmentSkyboxSource kEnvironmentSkybox{&EnvironmentSkybox};
const SkyboxSunSource kSkyboxSun{&SkyboxSunLight};

// The GI environment capture's faces: one pass of a six-sided skybox, or
// the whole skybox (pass -1).
void DrawSkyboxForGI(Material* skybox, int pass)
{
    if (skybox == nullptr)
        return;
    if (pass >= 0)
        DrawSkyboxFace(*skybox, pass);
    else
        DrawSkyboxSphere(*skybox);
}
const GISkyboxDrawer kGISkyboxDrawer{&DrawSkyboxForGI};
} // namespace

void InstallForwardLightingFromGI()
{
    static const ForwardEnvironmentSource kEnvironment{
        .beginFrame = &BeginFrame, .setupLightmaps = &SetupObjectLightmaps, .getFog = &GetFog, .setFog = &SetFog};
    Service<const ForwardEnvironmentSource>::Set(&kEnvironment);
    Service<const EnvironmentSkyboxSource>::Set(&kEnvironmentSkybox);
    Service<const SkyboxSunSource>::Set(&kSkyboxSun);
    Service<const ReflectionProbeSource>::Set(&kReflectionProbes);
    Service<const GISkyboxDrawer>::Set(&kGISkyboxDrawer);
}
