/*
 * Renders what a reflection probe sees and turns it into the probe's texture, through a table of
 * functions registered as a service. A render state holds two textures by instance id: faces are
 * drawn into the capture, the other is scratch space for blurring the capture's mips, and the
 * capture is then copied to the probe's target or its own texture. The order matters, since
 * blurring and copying both read what was left in the capture. One camera serves every probe, so
 * projection and rotation are reset before each render.
 */
#include "Runtime/camera/renderloops/ReflectionProbeRendering.h"

#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/math/Quaternion.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/textures/RenderTexture.h"

#include <algorithm>

namespace
{
// Held as an id, not a pointer: once the camera is destroyed the lookup no longer yields it, and
// GetReflectionProbesCamera makes another.
InstanceID gCaptureCamera = 0;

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

// When false, probe textures have a single level and Convolve returns early, so the capture is
// copied unblurred.
bool WantsMipMaps()
{
    return GetGfxCaps().shaderCapsLevel > 20;
}

// A probe-sized render texture without depth: a cube for cube probes. Its
// mip levels are written one by one, never generated.
RenderTexture* MakeProbeTexture(const ReflectionProbe& probe, const char* name)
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
    t->SetGenerateMips(false);
    t->PostLoad(kPostLoadCreatedByCode);
    // Creation comes after all properties are set, because size, format and mip layout are fixed
    // with the surface. On failure the object is destroyed here, so the caller gets either a
    // usable texture that it owns or null.
    if (!t->Create())
    {
        DestroySingleObject(t);
        return nullptr;
    }
    return t;
}

// Both textures or neither: if one fails, the other is destroyed and the state keeps the ids it
// had.
bool CreateStateTextures(ProbeRenderState& state, const ReflectionProbe& probe)
{
    RenderTexture* capture = MakeProbeTexture(probe, "Reflection Probe Capture");
    RenderTexture* convolution = MakeProbeTexture(probe, "Reflection Probe Convolution");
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
    Quaternionf rotation = Quaternionf::identity();
    QuaternionFromLookDirection(forward * -1.0f, up * -1.0f, &rotation);
    t.SetPositionAndRotation(probe.transform->GetPosition() + forward * probe.nearClip, rotation);
    camera.SetOrthographic(true);
    // Scale y is the orthographic size and x over y the aspect: a scale of (4, 2) gives size 2 and
    // aspect 2. The floor of 0.01 keeps a zero or negative scale out of the division.
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetTargetTexture(capture.GetInstanceID());
    // The camera activates its target only when asked to.
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    camera.SetTargetTexture(0);
}

void RenderFaces(ProbeRenderState& state, const ReflectionProbe* probe, int faceMask)
{
    RenderTexture* capture = ResolveRenderTexture(state.captureTexture);
    if (capture == nullptr)
        return;
    // Render textures stay usable while the capture renders.
    struct TemporaryEnable
    {
        // The count is given back on every way out, including the early return for the default
        // reflection.
        TemporaryEnable() { RenderTexture::AdjustTemporaryEnableCount(true); }
        ~TemporaryEnable() { RenderTexture::AdjustTemporaryEnableCount(false); }
    } enable;
    Camera& camera = GetReflectionProbesCamera();
    Transform& t = camera.GetGameObject().GetTransform();
    // A flat probe leaves the shared camera turned and orthographic, which would spoil cube faces
    // drawn after it.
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
    // Shadow distance belongs to the global quality settings, so the probe's value is put in for
    // this render and the old one restored at the end. A return added in between would leave the
    // probe's value in force.
    const float savedShadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistance(probe->shadowDistance);
    const Color32 bg = ColorRGBAToColor32(probe->backgroundColor);
    camera.SetBackgroundColor(ColorRGBA(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f));
    camera.SetNear(probe->nearClip);
    camera.SetFar(probe->farClip);
    camera.SetClearFlags(uint32_t(probe->clearFlags));
    camera.SetCullingMask(uint32_t(probe->cullingMask));
    camera.SetProbeRenderFlag(probe->renderFlag);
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

int TopMip(const RenderTexture& texture)
{
    int top = 0;
    // A width of 128 gives 7, as 128 >> 7 is 1 and 128 >> 8 is 0; a width of 1 gives 0.
    while ((texture.GetWidth() >> (top + 1)) >= 1)
        ++top;
    return top;
}

// The capture's blur chain, with the convolution texture as its scratch:
// the convolve step blurs every level, the finish step resamples them into
// the capture's mips. The result stays in the capture.
void Convolve(ProbeRenderState& state, int stage)
{
    RenderTexture* capture = ResolveRenderTexture(state.captureTexture);
    RenderTexture* convolution = ResolveRenderTexture(state.convolutionTexture);
    if (capture == nullptr || convolution == nullptr || !capture->HasMipMap() || capture->GetDimension() != 4)
        return;
    const int top = TopMip(*capture);
    // Level 0 stays sharp, as blurring starts at 1. With a top level of 7, stage 0 covers levels 1
    // to 7; the other stage passes 8 to 7, a range with no level in it, which leaves just the
    // finishing work asked for by the last argument.
    if (stage == 0)
        FilterCubemapMips(capture, convolution, 0, 63, 1, top, false);
    else
        FilterCubemapMips(capture, convolution, 0, 63, top + 1, top, true);
}

// Returns the id of the texture that holds the result, or 0 if the capture is gone or there is no
// usable destination. A texture made here is not recorded in the probe; the caller learns of it
// from the returned id.
InstanceID Finish(ProbeRenderState& state, ReflectionProbe& probe)
{
    RenderTexture* source = ResolveRenderTexture(state.captureTexture);
    if (source == nullptr)
        return 0;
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
            destination = MakeProbeTexture(probe, "Reflection Probe Texture");
    }
    VELTO_FAIL_IF_V(destination == nullptr || destination->GetDimension() != source->GetDimension(),
                    "Reflection probe target must be a render texture of the probe's dimension", 0);
    if (RenderTexture::EnsureCreated(destination) == nullptr)
        return 0;
    // Both inputs are the same cube, so the blend amounts to a plain copy.
    if (source->GetDimension() == 4)
        BlendCubemaps(source, source, destination, 1.0f);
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
    // Static, because the service is given its address and uses it after this function returns.
    static const ReflectionProbeRenderHooks kHooks{.realtimeProbesEnabled = &RealtimeProbesEnabled,
                                                   .createStateTextures = &CreateStateTextures,
                                                   .renderFaces = &RenderFaces,
                                                   .convolve = &Convolve,
                                                   .finish = &Finish};
    Service<const ReflectionProbeRenderHooks>::Set(&kHooks);
}
