#include "Runtime/camera/renderloops/ReflectionProbeRendering.h"

#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/core/base/Service.h"
#include "Runtime/core/log/Assert.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/math/ColorSpace.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>

namespace
{
InstanceID gCaptureCamera = 0;
EffectMaterial gConvolutionMaterial("Hidden/CubeBlur");
EffectMaterial gBlendMaterial("Hidden/CubeBlend");

int Property(const char* name)
{
    return FastPropertyName::IndexForName(name);
}

RenderTexture* ResolveRenderTexture(InstanceID id)
{
    return id != 0 ? dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(id)) : nullptr;
}

void DestroyTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
}

bool RealtimeProbesEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
}

bool WantsMipMaps()
{
    return GetGfxCaps().shaderCapsLevel > 20;
}

// A probe-sized render texture without depth: a cube for cube probes. The
// mip levels of the convolution and of the probe's own texture are written
// one by one, so only the capture generates its own.
RenderTexture* MakeProbeTexture(const ReflectionProbe& probe, const char* name, bool generateMips)
{
    RenderTexture* t =
        static_cast<RenderTexture*>(Object::Produce(kClassRenderTexture, 0, kMemTexture, kCreateObjectDefault));
    if (t == nullptr)
        return nullptr;
    t->Reset();
    t->SetHideFlags(61);
    t->SetName(name);
    const int size = std::max(probe.resolution, 1);
    t->SetWidth(size);
    t->SetHeight(size);
    const GfxDevice& device = GetGfxDevice();
    t->SetColorFormat(probe.hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat());
    t->SetDepthFormat(0);
    t->SetDimension(probe.type == kReflectionProbeCube ? 4 : 2);
    t->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.hdr);
    t->SetMipMap(WantsMipMaps());
    t->SetGenerateMips(generateMips);
    t->PostLoad(kPostLoadCreatedByCode);
    if (!t->Create())
    {
        DestroySingleObject(t);
        return nullptr;
    }
    return t;
}

bool CreateStateTextures(ProbeRenderState& state, const ReflectionProbe& probe)
{
    RenderTexture* capture = MakeProbeTexture(probe, "Reflection Probe Capture", true);
    RenderTexture* convolution = MakeProbeTexture(probe, "Reflection Probe Convolution", false);
    if (capture == nullptr || convolution == nullptr)
    {
        DestroyTexture(capture);
        DestroyTexture(convolution);
        return false;
    }
    state.captureTexture = capture->GetInstanceID();
    state.convolutionTexture = convolution->GetInstanceID();
    return true;
}

bool CullEverything(const BaseRenderer&, void*)
{
    return false;
}

void RenderFlatProbe(Camera& camera, RenderTexture& capture, const ReflectionProbe& probe)
{
    Transform& t = camera.GetGameObject().GetTransform();
    const Vector3f forward = probe.transform->TransformDirection(Vector3f(0, 0, 1));
    const Vector3f up = probe.transform->TransformDirection(Vector3f(0, 1, 0));
    const Vector3f scale = probe.transform->GetLossyScale();
    // The camera sees along its local -z: local +z along forward looks along -forward.
    Quaternionf rotation = Quaternionf::identity();
    QuaternionFromLookDirection(forward, up * -1.0f, &rotation);
    t.SetPositionAndRotation(probe.transform->GetPosition() + forward * probe.nearClip, rotation);
    camera.SetOrthographic(true);
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetTargetTexture(capture.GetInstanceID());
    camera.StandaloneRender(0, nullptr, std::string());
    camera.SetTargetTexture(0);
}

void RenderFaces(ProbeRenderState& state, const ReflectionProbe* probe, int faceMask)
{
    RenderTexture* capture = ResolveRenderTexture(state.captureTexture);
    if (capture == nullptr)
        return;
    Camera& camera = GetReflectionProbesCamera();
    Transform& t = camera.GetGameObject().GetTransform();
    t.SetRotation(Quaternionf::identity());
    camera.SetOrthographic(false);
    if (probe == nullptr)
    {
        // The default reflection: the sky alone.
        t.SetPosition(Vector3f(0, 0, 0));
        camera.SetClearFlags(1);
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(capture, faceMask, &CullEverything, nullptr);
        return;
    }
    QualitySettings* quality = GetQualitySettingsPointer();
    const float savedShadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistance(probe->shadowDistance);
    const Color32 bg = ColorRGBAToColor32(probe->backgroundColor);
    camera.SetBackgroundColor(ColorRGBA(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f));
    camera.SetNear(probe->nearClip);
    camera.SetFar(probe->farClip);
    camera.SetClearFlags(uint32_t(probe->clearFlags));
    camera.SetCullingMask(uint32_t(probe->cullingMask));
    if (probe->type == kReflectionProbeFlat && probe->transform != nullptr)
        RenderFlatProbe(camera, *capture, *probe);
    else
    {
        t.SetPosition(probe->transform != nullptr ? probe->transform->GetPosition() : Vector3f(0, 0, 0));
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(capture, faceMask);
    }
    if (quality != nullptr)
        quality->SetShadowDistance(savedShadowDistance);
}

// Draws every face and mip level of a cube render texture through the
// material, with "_CubeFace" and "_Level" set per draw.
template <class PerLevel> void DrawCubeLevels(RenderTexture& destination, Material& material, PerLevel perLevel)
{
    RenderTexture* saved = GetActiveRenderTexture();
    const int face = Property("_CubeFace"), level = Property("_Level");
    const int levels = std::max(destination.CountMipmaps(), 1);
    for (int l = 0; l < levels; ++l)
    {
        material.SetFloat(level, float(l));
        perLevel(l, levels);
        for (int f = 0; f < 6; ++f)
        {
            RenderTexture::SetActive(&destination, l, f);
            material.SetFloat(face, float(f));
            Blit(nullptr, &destination, &material, 0, false, f);
        }
    }
    RenderTexture::SetActive(saved);
}

// The convolve step convolves; the finish step finds it done.
void Convolve(ProbeRenderState& state, int stage)
{
    RenderTexture* capture = ResolveRenderTexture(state.captureTexture);
    RenderTexture* convolution = ResolveRenderTexture(state.convolutionTexture);
    if (stage != 0 || capture == nullptr || convolution == nullptr || !capture->HasMipMap() ||
        capture->GetDimension() != 4)
        return;
    Material* material = gConvolutionMaterial.Get();
    if (material == nullptr)
        return;
    material->SetTexture(Property("_MainTex"), capture);
    // Level 0 is the sharp copy; each level after widens the cone.
    const int spread = Property("_Spread");
    DrawCubeLevels(*convolution, *material, [&](int l, int levels) {
        material->SetFloat(spread, levels > 1 ? 0.9f * float(l) / float(levels - 1) : 0.0f);
    });
}

// The cube-map blend: blend of a against b into the destination.
void BlendCubemaps(RenderTexture& a, RenderTexture& b, RenderTexture& destination, float blend)
{
    Material* material = gBlendMaterial.Get();
    if (material == nullptr)
        return;
    material->SetTexture(Property("_TexA"), &a);
    material->SetTexture(Property("_TexB"), &b);
    material->SetFloat(Property("_Blend"), blend);
    DrawCubeLevels(destination, *material, [](int, int) {});
}

InstanceID Finish(ProbeRenderState& state, ReflectionProbe& probe)
{
    RenderTexture* capture = ResolveRenderTexture(state.captureTexture);
    RenderTexture* convolution = ResolveRenderTexture(state.convolutionTexture);
    if (capture == nullptr)
        return 0;
    RenderTexture* source = capture->HasMipMap() && convolution != nullptr ? convolution : capture;
    RenderTexture* destination = nullptr;
    if (probe.targetTexture != 0)
    {
        destination = ResolveRenderTexture(probe.targetTexture);
        DestroyTexture(ResolveRenderTexture(probe.realtimeTexture));
        probe.realtimeTexture = 0;
    }
    else
    {
        destination = ResolveRenderTexture(probe.realtimeTexture);
        if (destination == nullptr)
            destination = MakeProbeTexture(probe, "Reflection Probe Texture", false);
    }
    VELTO_FAIL_IF_V(destination == nullptr || destination->GetDimension() != source->GetDimension(),
                    "Reflection probe target must be a render texture of the probe's dimension", 0);
    if (RenderTexture::EnsureCreated(destination) == nullptr)
        return 0;
    if (source->GetDimension() == 4)
        BlendCubemaps(*source, *source, *destination, 1.0f);
    else
        BlitCopy(source, destination);
    return destination->GetInstanceID();
}
} // namespace

Camera& GetReflectionProbesCamera()
{
    if (Camera* camera = dynamic_instanceid_cast<Camera>(Object::IDToPointer(gCaptureCamera)))
        return *camera;
    Velto::GameObject& go =
        CreateGameObjectWithHideFlags("Reflection Probes Camera", true, 61, "Transform", "Camera", nullptr);
    Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    // It renders only when a probe asks.
    camera.SetEnabled(false);
    gCaptureCamera = camera.GetInstanceID();
    return camera;
}

void InstallReflectionProbeRendering()
{
    static const ReflectionProbeRenderHooks kHooks{.realtimeProbesEnabled = &RealtimeProbesEnabled,
                                                   .createStateTextures = &CreateStateTextures,
                                                   .renderFaces = &RenderFaces,
                                                   .convolve = &Convolve,
                                                   .finish = &Finish};
    Service<const ReflectionProbeRenderHooks>::Set(&kHooks);
}
