/*
 * Blurs a camera's image by depth around a focal depth, with an optional foreground layer and
 * optional bokeh sprites. For each image, the focus values are worked out first, because they set
 * the aspect and step size that the blurs use. The circle of confusion goes into the source's
 * alpha, medium and low copies are blurred and merged, and the merged image is blended over the
 * source. With a foreground, that result goes to a texture which a second stage reads back,
 * reusing the same work textures. The temporary textures sit in members only during one render
 * call. The end registers the class with the managed runtime.
 */
#include "managed/game-support/image-effects/DepthOfFieldDeprecated.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/GridMeshCaches.h"

#include <algorithm>

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::FilterMode;
using VeltoEngine::GL;
using VeltoEngine::Graphics;
using VeltoEngine::Mesh;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Flag ORed into the camera's depth texture mode, to request a depth texture.
constexpr int32_t kDepthBit = 1;

// The 0 asks for no depth buffer, as these textures only take full-screen passes and sprites. Each
// texture taken here has to go back through ReleaseTemporary.
RenderTexture* Temporary(int32_t w, int32_t h, RenderTextureFormat format = RenderTextureFormat::Default)
{
    return RenderTexture::GetTemporary(w, h, 0, format);
}

// Accepts an empty slot, so textures that were not allocated this time need no check by the
// caller. Clearing the slot keeps a second call from releasing the same texture twice.
void ReleaseSlot(Ref<RenderTexture>& slot)
{
    if (slot)
        RenderTexture::ReleaseTemporary(slot);
    slot = nullptr;
}

// The blur shader takes its sample offset as a colour: x and y are fractions of the texture size,
// not pixels.
void SetOffsets(Material* m, float x, float y)
{
    VELTO_ASSERT(m != nullptr);
    m->SetColor(EffectProperties::BlurOffsets(), Color{x, y, 0.0f, 0.0f});
}
} // namespace

// The pass of the main shader that Downsample draws with.
int32_t DepthOfFieldDeprecatedEffect::SmoothDownsamplePass = 6;
// Widens the low-resolution blur while bokeh is on, and also enters the sprite size in AddBokeh.
float DepthOfFieldDeprecatedEffect::BokehExtraBlur = 2.0f;

namespace
{
// The passes of the main shader.
enum DeprecatedDofPass : int32_t
{
    kDofPassBlendBackground = 0,     // the blurred background over the image
    kDofPassShowFocusForeground = 1, // shows the focus instead of blending
    kDofPassShowFocusBackground = 2,
    kDofPassWriteCircle = 3,      // the circle of confusion into alpha
    kDofPassBlendForeground = 4,  // the blurred foreground over the image
    kDofPassForegroundCircle = 5, // keeps the foreground's circle
    kDofPassAddBokeh = 8,         // adds the bokeh sprites
    kDofPassBokehCandidates = 11, // picks the bokeh candidates by the threshold
};
// The blur shader's blend of the medium and low images by the circle.
constexpr int32_t kDofBlurPassBlendMediumLow = 3;
// The bokeh shader's one pass.
constexpr int32_t kDofBokehPass = 0;
} // namespace

// The defaults give a background-only blur, since a foreground needs layerMode 2 or more, with
// half-size medium and quarter-size low textures. The current curves, focusDepth01, aspect and
// baseStep are only starting values: SetFocus overwrites them before they are used for drawing.
void DepthOfFieldDeprecatedEffect::Ctor()
{
    CameraImageEffect::Ctor();
    layerMode = 1;
    resolutionMode = 4;
    simpleMode = true;
    focusDistance = 1.0f;
    smoothness = 0.5f;
    focusDepth = 0.0f;
    nearCurve = 1.0f;
    farCurve = 1.0f;
    currentNearCurve = 2.0f;
    currentFarCurve = 2.0f;
    focusDepth01 = 0.1f;
    focusSize = 0.0f;
    blurIterations = 2;
    maxBlurSpread = 1.75f;
    foregroundExtrude = 1.15f;
    showFocus = false;
    bokehLayers = 1;
    aspect = 1.25f;
    baseStep = 1.0f / 512.0f;
    bokehEnabled = false;
    bokehSupported = true;
    bokehScale = 2.4f;
    bokehIntensity = 0.15f;
    bokehThresholdContrast = 0.1f;
    bokehThresholdLuminance = 0.55f;
    bokehDownsample = 1;
}

// Keeps the camera for the focus calculations. The depth bit is ORed in, so modes that other
// effects have requested on the same camera stay set.
void DepthOfFieldDeprecatedEffect::OnEnable()
{
    camera = GetComponent<VeltoEngine::Camera>();
    camera->set_depthTextureMode(static_cast<VeltoEngine::DepthTextureMode>(
        static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthBit));
}

void DepthOfFieldDeprecatedEffect::OnDisable()
{
    QuadMeshCache::Cleanup();
}

void DepthOfFieldDeprecatedEffect::CreateMaterials()
{
    blurMaterial = MaterialForShader(blurShader, blurMaterial);
    dofMaterial = MaterialForShader(dofShader, dofMaterial);
    // Worked out anew on each call, whether or not bokeh is enabled. OnRenderImage uses it to
    // switch bokeh off. The bokeh material is made only when it is wanted, and AddBokeh draws
    // nothing without it.
    bokehSupported = bokehShader && bokehShader->get_isSupported();
    if (bokehEnabled && bokehSupported && bokehShader)
        bokehMaterial = MaterialForShader(bokehShader, bokehMaterial);
}

bool DepthOfFieldDeprecatedEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    CreateMaterials();
    if (!supported)
        WarnDisabled();
    return supported;
}

// Turns a distance from the camera into a 0 to 1 depth between the clip planes, by projecting a
// point on the view axis. With near 1, far 101 and distance 11, the point lies 10 ahead and the
// result is 10 / 100 = 0.1. A distance equal to near gives 0, and one equal to far gives 1.
float DepthOfFieldDeprecatedEffect::FocalDepth01(float distance)
{
    Transform* t = camera->get_transform();
    const float near = camera->get_nearClipPlane();
    const Vector3 point = Vector3::op_Addition(t->get_position(),
                                               Vector3::op_Multiply(t->get_forward(), distance - near));
    return camera->WorldToViewportPoint(point).z / (camera->get_farClipPlane() - near);
}

// Divides the source size for the medium texture and finalDefocus.
int32_t DepthOfFieldDeprecatedEffect::Divider()
{
    return resolutionMode == 3 || resolutionMode == 4 ? 2 : 1;
}

// Takes Divider's result as its base. The medium and low divisors are 1 and 1 in mode 1, 1 and 2
// in mode 2, 2 and 2 in mode 3, and 2 and 4 in mode 4.
int32_t DepthOfFieldDeprecatedEffect::LowDivider(int32_t base)
{
    int32_t d = base;
    if (resolutionMode == 2)
        d *= 2;
    if (resolutionMode == 4)
        d *= 2;
    return d;
}

// Fills the texture slots for one render call; ReleaseTextures has to follow. A 1920x1080 source
// in mode 4 gives 960x540 medium and 480x270 low textures. Slots for a layer that is off are set
// to null, which ReleaseTextures accepts.
void DepthOfFieldDeprecatedEffect::AllocateTextures(bool foreground, RenderTexture* source, int32_t divider,
                                                    int32_t lowDivider)
{
    const int32_t w = source->get_width(), h = source->get_height();
    foregroundTexture = foreground ? Temporary(w, h) : nullptr;
    mediumRezWorkTexture = Temporary(w / divider, h / divider);
    finalDefocus = Temporary(w / divider, h / divider);
    lowRezWorkTexture = Temporary(w / lowDivider, h / lowDivider);
    bokehSource = nullptr;
    bokehSource2 = nullptr;
    if (bokehEnabled)
    {
        const int32_t d = lowDivider * bokehDownsample;
        // The half-float format keeps values above 1, so bright sprites can add up without being
        // cut off.
        bokehSource = Temporary(w / d, h / d, RenderTextureFormat::ARGBHalf);
        bokehSource->set_filterMode(FilterMode::Bilinear);
        bokehSource2 = Temporary(w / d, h / d, RenderTextureFormat::ARGBHalf);
        bokehSource2->set_filterMode(FilterMode::Bilinear);
        // A temporary texture can come back with old contents, so this one is cleared to
        // transparent black. AddBokeh clears the other one itself.
        RenderTexture::set_active(bokehSource2);
        GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    }
    source->set_filterMode(FilterMode::Bilinear);
    finalDefocus->set_filterMode(FilterMode::Bilinear);
    mediumRezWorkTexture->set_filterMode(FilterMode::Bilinear);
    lowRezWorkTexture->set_filterMode(FilterMode::Bilinear);
    if (foregroundTexture)
        foregroundTexture->set_filterMode(FilterMode::Bilinear);
}

void DepthOfFieldDeprecatedEffect::Downsample(RenderTexture* from, RenderTexture* to)
{
    // Gives the shader the texel size of the target, not of the source: 1/960 and 1/540 for a
    // 960x540 target. This replaces the value that SetFocus stored, and it stays until the next
    // Downsample or SetFocus.
    dofMaterial->SetColor(EffectProperties::InvRenderTargetSize(),
                          Color{1.0f / static_cast<float>(to->get_width()),
                                1.0f / static_cast<float>(to->get_height()), 0.0f, 0.0f});
    Graphics::Blit(from, to, dofMaterial, SmoothDownsamplePass);
}

// One iteration or fewer runs a vertical and a horizontal pass, two run HexBlur, and three or more
// add one further separable blur; values above 3 change nothing more. The source and target may be
// the same texture, because every pass reads one texture and writes another by way of tmp.
void DepthOfFieldDeprecatedEffect::Blur(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass,
                                        float spread)
{
    RenderTexture* tmp = Temporary(to->get_width(), to->get_height());
    Material* b = blurMaterial;
    const auto separable = [&](RenderTexture* a, RenderTexture* c)
    {
        SetOffsets(b, 0.0f, spread * baseStep);
        Graphics::Blit(a, tmp, b, pass);
        // Dividing by the aspect makes both steps equally long in pixels. At 1920x1080 with spread
        // 1.75, the vertical step is 1.75 / 512 of 1080 and the horizontal one 1.75 / 1.778 / 512
        // of 1920, about 3.7 pixels each.
        SetOffsets(b, spread / aspect * baseStep, 0.0f);
        Graphics::Blit(tmp, c, b, pass);
    };
    if (iterations <= 1)
        separable(from, to);
    else
    {
        HexBlur(from, to, pass, spread, tmp);
        if (iterations >= 3)
            separable(to, to);
    }
    RenderTexture::ReleaseTemporary(tmp);
}

// Blurs along four directions in turn: vertical, horizontal and the two diagonals. The passes
// alternate between tmp and the target, so their even number leaves the result in the target.
// Adding or removing a single pass would leave it in tmp.
void DepthOfFieldDeprecatedEffect::HexBlur(RenderTexture* from, RenderTexture* to, int32_t pass, float spread,
                                           RenderTexture* tmp)
{
    Material* b = blurMaterial;
    const float a = spread / aspect * baseStep, s = spread * baseStep;
    SetOffsets(b, 0.0f, s);
    Graphics::Blit(from, tmp, b, pass);
    SetOffsets(b, a, 0.0f);
    Graphics::Blit(tmp, to, b, pass);
    SetOffsets(b, a, s);
    Graphics::Blit(to, tmp, b, pass);
    SetOffsets(b, a, -s);
    Graphics::Blit(tmp, to, b, pass);
}

void DepthOfFieldDeprecatedEffect::ForegroundBlur(RenderTexture* from, RenderTexture* to, int32_t iterations,
                                                  int32_t pass, float spread)
{
    // Binds the blur's input as a second texture as well. It stays bound through all passes, while
    // the main input changes from pass to pass.
    blurMaterial->SetTexture(EffectProperties::TapHigh(), from);
    Blur(from, to, iterations, pass, spread);
}

// Draws the sprites for the candidates in info into work, then adds work to the target through the
// main shader. The contents of work are lost. Without a bokeh material it returns before touching
// any texture.
void DepthOfFieldDeprecatedEffect::AddBokeh(RenderTexture* info, RenderTexture* work, RenderTexture* target)
{
    if (!bokehMaterial)
        return;
    ambrel::ArrayOf<Mesh*>* meshes = QuadMeshCache::GetMeshes(work->get_width(), work->get_height());
    RenderTexture::set_active(work);
    GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    GL::PushMatrix();
    GL::LoadIdentity();
    // Point sampling gives each sprite the colour of a single candidate texel instead of a mix
    // with its neighbours. Bilinear is restored at the end, since later steps use the same
    // texture.
    info->set_filterMode(FilterMode::Point);
    const float r = static_cast<float>(info->get_width()) / static_cast<float>(info->get_height());
    // With the default settings and a 480x270 info texture, s is 2 / 480 + 2.4 * 1.75 * 2 / 512,
    // about 0.0206. The y scale is s * r, about 0.0366, so both sides cover the same number of
    // pixels.
    const float s = 2.0f / static_cast<float>(info->get_width()) + bokehScale * maxBlurSpread * BokehExtraBlur * baseStep;
    Material* k = bokehMaterial;
    k->SetTexture(EffectProperties::Source(), info);
    k->set_mainTexture(bokehTexture);
    k->SetColor(EffectProperties::ArScale(), Color{s, s * r, 0.5f, 0.5f * r});
    k->SetFloat(EffectProperties::Intensity(), bokehIntensity);
    // DrawMeshNow draws with the pass that was last set, so all material properties have to be in
    // place before this call.
    k->SetPass(kDofBokehPass);
    for (Mesh* mesh : *meshes)
        if (Ref<Mesh>(mesh))
            Graphics::DrawMeshNow(mesh, VeltoEngine::Matrix4x4::get_identity());
    GL::PopMatrix();
    Graphics::Blit(work, target, dofMaterial, kDofPassAddBokeh);
    info->set_filterMode(FilterMode::Bilinear);
}

void DepthOfFieldDeprecatedEffect::ReleaseTextures()
{
    ReleaseSlot(foregroundTexture);
    ReleaseSlot(finalDefocus);
    ReleaseSlot(mediumRezWorkTexture);
    ReleaseSlot(lowRezWorkTexture);
    ReleaseSlot(bokehSource);
    ReleaseSlot(bokehSource2);
}

void DepthOfFieldDeprecatedEffect::SetFocus(RenderTexture* source)
{
    const float near = camera->get_nearClipPlane(), far = camera->get_farClipPlane();
    if (simpleMode)
    {
        focusDepth01 = focusTarget ? camera->WorldToViewportPoint(focusTarget->get_position()).z / far
                                   : FocalDepth01(focusDistance);
        // In simple mode the transition grows with the focal depth. A depth of 0.1 with smoothness
        // 0.5 gives 0.05, which goes to the shader as 1 / 0.05 = 20. The other mode passes
        // nearCurve and farCurve on unchanged.
        currentNearCurve = focusDepth01 * smoothness;
        currentFarCurve = currentNearCurve;
    }
    else
    {
        focusDepth01 = focusTarget ? camera->WorldToViewportPoint(focusTarget->get_position()).z / far
                                   : FocalDepth01(focusDepth);
        currentNearCurve = nearCurve;
        currentFarCurve = farCurve;
    }
    // Blur, HexBlur and AddBokeh depend on these two values. The step is a fraction of the image,
    // so a given spread looks equally wide at every resolution.
    aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    baseStep = 1.0f / 512.0f;
    Material* m = dofMaterial;
    m->SetFloat(EffectProperties::ForegroundBlurExtrude(), foregroundExtrude);
    const float n = simpleMode ? 1.0f / currentNearCurve : currentNearCurve;
    const float f = simpleMode ? 1.0f / currentFarCurve : currentFarCurve;
    // focusSize is in world units and is scaled to the clip range, then halved to reach equally
    // far on both sides of the focal depth. A size of 10 with near 1 and far 101 gives 0.05.
    m->SetColor(EffectProperties::CurveParams(), Color{n, f, focusSize / (far - near) * 0.5f, focusDepth01});
    m->SetColor(EffectProperties::InvRenderTargetSize(),
                Color{1.0f / static_cast<float>(source->get_width()), 1.0f / static_cast<float>(source->get_height()),
                      0.0f, 0.0f});
}

// Expects the image with its blurred background in foregroundTexture, and overwrites source with
// it. The medium, low, finalDefocus and bokeh textures are used again here, so the background
// stage must be completely done with them.
void DepthOfFieldDeprecatedEffect::ForegroundStage(RenderTexture* source, RenderTexture* destination, float amplifier)
{
    Material* m = dofMaterial;
    Graphics::Blit(foregroundTexture, source, m, kDofPassForegroundCircle);
    Downsample(source, mediumRezWorkTexture);
    ForegroundBlur(mediumRezWorkTexture, mediumRezWorkTexture, 1, 2, maxBlurSpread);
    if (BokehLayerOn())
    {
        m->SetColor(EffectProperties::Threshold(),
                    Color{bokehThresholdContrast * 0.5f, bokehThresholdLuminance, 0.0f, 0.0f});
        Graphics::Blit(mediumRezWorkTexture, bokehSource2, m, kDofPassBokehCandidates);
        // A plain copy followed by a blur in place. Without bokeh, the blur reads the medium
        // texture directly and scales it down in its first pass.
        Graphics::Blit(mediumRezWorkTexture, lowRezWorkTexture);
        ForegroundBlur(lowRezWorkTexture, lowRezWorkTexture, blurIterations, 1, maxBlurSpread * amplifier);
    }
    else
        ForegroundBlur(mediumRezWorkTexture, lowRezWorkTexture, blurIterations, 1, maxBlurSpread);
    // Enlarges the low result to the medium size; the bilinear filter set on allocation smooths
    // the step up.
    Graphics::Blit(lowRezWorkTexture, finalDefocus);
    m->SetTexture(EffectProperties::TapLowForeground(), finalDefocus);
    Graphics::Blit(source, destination, m, showFocus ? kDofPassShowFocusForeground : kDofPassBlendForeground);
    if (BokehLayerOn())
        AddBokeh(bokehSource2, bokehSource, destination);
}

void DepthOfFieldDeprecatedEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // SetFocus divides by a curve that is scaled by this value, so it is kept away from zero.
    smoothness = std::max(smoothness, 0.1f);
    // Has to come before AllocateTextures, which creates the bokeh textures only when this flag is
    // set.
    bokehEnabled = bokehEnabled && bokehSupported;
    const float amplifier = bokehEnabled ? BokehExtraBlur : 1.0f;
    SetFocus(source);
    // A foreground needs room between the near plane and the focal distance; without it the extra
    // texture and passes are skipped.
    const bool foreground =
        layerMode >= 2 && focusDistance > camera->get_nearClipPlane() + VeltoEngine::Mathf::Epsilon;
    const int32_t d = Divider();
    AllocateTextures(foreground, source, d, LowDivider(d));
    Material* m = dofMaterial;
    // Has to run before the first Downsample, because all smaller textures derive from the source
    // as it is after this pass.
    Graphics::Blit(source, source, m, kDofPassWriteCircle);
    Downsample(source, mediumRezWorkTexture);
    // One light blur of the medium texture comes first. The bokeh candidates and the low texture
    // are both made from this smoothed image.
    Blur(mediumRezWorkTexture, mediumRezWorkTexture, 1, 4, maxBlurSpread);
    if (BokehLayerOn())
    {
        m->SetColor(EffectProperties::Threshold(),
                    Color{bokehThresholdContrast, bokehThresholdLuminance, 0.95f, 0.0f});
        Graphics::Blit(mediumRezWorkTexture, bokehSource2, m, kDofPassBokehCandidates);
        Graphics::Blit(mediumRezWorkTexture, lowRezWorkTexture);
        // With bokeh on, the spread is doubled by the amplifier, from 1.75 to 3.5 at the default
        // settings.
        Blur(lowRezWorkTexture, lowRezWorkTexture, blurIterations, 0, maxBlurSpread * amplifier);
    }
    else
    {
        Downsample(mediumRezWorkTexture, lowRezWorkTexture);
        Blur(lowRezWorkTexture, lowRezWorkTexture, blurIterations, 0, maxBlurSpread);
    }
    blurMaterial->SetTexture(EffectProperties::TapLow(), lowRezWorkTexture);
    blurMaterial->SetTexture(EffectProperties::TapMedium(), mediumRezWorkTexture);
    // There is no main input, because both images come from the two textures bound just above.
    Graphics::Blit(nullptr, finalDefocus, blurMaterial, kDofBlurPassBlendMediumLow);
    // The sprites go into the defocused image before it is blended with the source, so the blend
    // treats them as part of the background.
    if (BokehLayerOn())
        AddBokeh(bokehSource2, bokehSource, finalDefocus);
    m->SetTexture(EffectProperties::TapLowBackground(), finalDefocus);
    m->SetTexture(EffectProperties::TapMedium(), mediumRezWorkTexture);
    // With a foreground, the result has to go to a texture that ForegroundStage can read;
    // otherwise this is the last draw and goes straight to the destination.
    Graphics::Blit(source, foreground ? foregroundTexture.Get() : destination, m,
                   showFocus ? kDofPassShowFocusBackground : kDofPassBlendBackground);
    if (foreground)
        ForegroundStage(source, destination, amplifier);
    // Both the foreground and the background-only path end here, so each allocation above is
    // matched by one release.
    ReleaseTextures();
}
} // namespace ImageEffects

// Ties the managed names to the C++ members and methods. Settings, shaders and the bokeh texture
// are registered with the default flags.
AMBREL_CLASSES(ImageEffectsDepthOfFieldDeprecated)
{
    using namespace ambrel;
    using namespace ImageEffects;
    using Fx = DepthOfFieldDeprecatedEffect;
    // Marks values that are worked out again at run time, such as materials, the camera, the
    // current curves and temporary textures, so they are not saved with the component.
    constexpr int kState = kFieldPrivate | kFieldNotSerialized;
    DefineClass<Fx>(kGameSupportAssembly, kImageEffectsNamespace, "DepthOfFieldDeprecatedEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Camera/Depth of Field (deprecated)"
        .StaticField("SmoothDownsamplePass", &Fx::SmoothDownsamplePass, kFieldPrivate | kFieldStatic)
        .StaticField("BokehExtraBlur", &Fx::BokehExtraBlur, kFieldPrivate | kFieldStatic)
        .Field("layerMode", &Fx::layerMode)
        .Field("resolutionMode", &Fx::resolutionMode)
        .Field("simpleMode", &Fx::simpleMode)
        .Field("focusDistance", &Fx::focusDistance)
        .Field("smoothness", &Fx::smoothness)
        .Field("focusDepth", &Fx::focusDepth)
        .Field("nearCurve", &Fx::nearCurve)
        .Field("farCurve", &Fx::farCurve)
        .Field("currentNearCurve", &Fx::currentNearCurve, kState)
        .Field("currentFarCurve", &Fx::currentFarCurve, kState)
        .Field("focusDepth01", &Fx::focusDepth01, kState)
        .Field("focusTarget", &Fx::focusTarget)
        .Field("focusSize", &Fx::focusSize)
        .Field("blurIterations", &Fx::blurIterations)
        .Field("maxBlurSpread", &Fx::maxBlurSpread)
        .Field("foregroundExtrude", &Fx::foregroundExtrude)
        .Field("blurShader", &Fx::blurShader)
        .Field("blurMaterial", &Fx::blurMaterial, kState)
        .Field("dofShader", &Fx::dofShader)
        .Field("dofMaterial", &Fx::dofMaterial, kState)
        .Field("showFocus", &Fx::showFocus)
        .Field("bokehLayers", &Fx::bokehLayers)
        .Field("aspect", &Fx::aspect, kState)
        .Field("baseStep", &Fx::baseStep, kState)
        .Field("bokehEnabled", &Fx::bokehEnabled)
        .Field("bokehSupported", &Fx::bokehSupported, kState)
        .Field("bokehShader", &Fx::bokehShader)
        .Field("bokehTexture", &Fx::bokehTexture)
        .Field("bokehScale", &Fx::bokehScale)
        .Field("bokehIntensity", &Fx::bokehIntensity)
        .Field("bokehThresholdContrast", &Fx::bokehThresholdContrast)
        .Field("bokehThresholdLuminance", &Fx::bokehThresholdLuminance)
        .Field("bokehDownsample", &Fx::bokehDownsample)
        .Field("bokehMaterial", &Fx::bokehMaterial, kState)
        .Field("camera", &Fx::camera, kState)
        .Field("foregroundTexture", &Fx::foregroundTexture, kState)
        .Field("mediumRezWorkTexture", &Fx::mediumRezWorkTexture, kState)
        .Field("finalDefocus", &Fx::finalDefocus, kState)
        .Field("lowRezWorkTexture", &Fx::lowRezWorkTexture, kState)
        .Field("bokehSource", &Fx::bokehSource, kState)
        .Field("bokehSource2", &Fx::bokehSource2, kState)
        .Method<&Fx::Ctor>(".ctor")
        .Method<&Fx::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Fx::CreateMaterials>("CreateMaterials", kMethodPublic)
        .Method<&Fx::FocalDepth01>("FocalDepth01")
        .Method<&Fx::Divider>("Divider")
        .Method<&Fx::LowDivider>("LowDivider")
        .Method<&Fx::OnRenderImage>("OnRenderImage");
}
