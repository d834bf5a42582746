/*
 * Runs two camera effects from their image callbacks and registers their classes with the managed
 * runtime. Both callbacks stop when PrepareOrCopy returns false and use their material unchecked
 * after that. The trail effect feeds its output back: the blended picture stays in
 * accumulationTexture as input for the next frame, until OnDisable or a size change drops it. The
 * tilt shift effect carries no picture from frame to frame and picks its shader pass from quality
 * and mode.
 */
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>

namespace ImageEffects
{
using VeltoEngine::FilterMode;
using VeltoEngine::Graphics;
using VeltoEngine::HideFlags;

// ---- AccumulationMotionBlurEffect -----------------------------------------------------------
void AccumulationMotionBlurEffect::Ctor()
{
    trailAmount = 0.8f;
}

void AccumulationMotionBlurEffect::Start()
{
    // The trail has to live in a render texture, so without support for them the component
    // switches itself off and skips the base Start.
    if (!VeltoEngine::SystemInfo::get_supportsRenderTextures())
    {
        set_enabled(false);
        return;
    }
    SingleShaderImageEffect::Start();
}

void AccumulationMotionBlurEffect::OnDisable()
{
    SingleShaderImageEffect::OnDisable();
    // The texture outlives single frames, so it is destroyed by hand. With the reference cleared,
    // the next OnRenderImage allocates again and no old trail reappears.
    if (accumulationTexture)
        VeltoEngine::EngineObject::DestroyImmediate(accumulationTexture.Get(), false);
    accumulationTexture = nullptr;
}

void AccumulationMotionBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    const int32_t w = source->get_width(), h = source->get_height();
    // The null test comes first, so sizes are read only from a texture that exists. Going from
    // 1280 x 720 to 1920 x 1080 fails the width test and replaces the texture.
    if (!accumulationTexture || accumulationTexture->get_width() != w || accumulationTexture->get_height() != h)
    {
        if (accumulationTexture)
            VeltoEngine::EngineObject::DestroyImmediate(accumulationTexture.Get(), false);
        // The first frame of a new size starts without a trail.
        accumulationTexture = VeltoEngine::New<RenderTexture>(w, h, 0);
        accumulationTexture->set_hideFlags(HideFlags::HideAndDontSave);
        // Seeds the new texture, because the blend below builds on what it holds. In this frame
        // the image is blended with itself.
        Graphics::Blit(source, accumulationTexture);
    }
    RenderTexture* accumulation = accumulationTexture;
    if (softenTrail)
    {
        // Shrinking the trail and stretching it back loses fine detail: 1920 x 1080 goes through
        // 480 x 270. This happens before the new frame is blended in, so only the older frames are
        // softened.
        RenderTexture* quarter = RenderTexture::GetTemporary(w / 4, h / 4, 0);
        accumulation->MarkRestoreExpected();
        Graphics::Blit(accumulation, quarter);
        Graphics::Blit(quarter, accumulation);
        RenderTexture::ReleaseTemporary(quarter);
    }
    // The clamped value is stored back in the field. The limit of 0.92 keeps the new frame's
    // weight at 0.08 or more; a trail of 1 would give it weight 0. The default 0.8 gives 0.2.
    trailAmount = std::clamp(trailAmount, 0.0f, 0.92f);
    Ref<Material> blend = get_material();
    blend->SetTexture(EffectProperties::MainTex(), accumulation);
    blend->SetFloat(EffectProperties::AccumulationWeight(), 1.0f - trailAmount);
    // The new frame is blended over what the texture holds.
    accumulation->MarkRestoreExpected();
    Graphics::Blit(source, accumulation, blend);
    // The blend goes to the accumulation texture first and is copied out afterwards; blended
    // straight into the destination, it would be lost to the next frame.
    Graphics::Blit(accumulation, destination);
}

// ---- TiltShiftEffect ------------------------------------------------------------------------
void TiltShiftEffect::Ctor()
{
    CameraImageEffect::Ctor();
    focusMode = TiltShiftMode::TiltShift;
    blurQuality = TiltShiftQuality::Normal;
    focusAreaSize = 1.0f;
    maxBlurRadius = 5.0f;
    downsampleShift = 0;
}

void TiltShiftEffect::OnDisable()
{
    DestroyOwnedMaterials({&tiltShiftMaterial});
}

bool TiltShiftEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    tiltShiftMaterial = MaterialForShader(tiltShiftShader, tiltShiftMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void TiltShiftEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    tiltShiftMaterial->SetFloat(EffectProperties::BlurSize(), std::max(maxBlurRadius, 0.0f));
    tiltShiftMaterial->SetFloat(EffectProperties::BlurArea(), focusAreaSize);
    // The composite of a downsampled blur masks by the same focus area.
    tiltShiftMaterial->SetFloat(EffectProperties::FocusMode(), static_cast<float>(focusMode));
    source->set_filterMode(FilterMode::Bilinear);
    RenderTexture* target = destination;
    // The mask keeps the shift count within 0 to 31, the range defined for a 32-bit integer: 33
    // acts as 1, and 32 acts as 0, which means full size.
    const int32_t shift = downsampleShift & 31;
    const bool downsampled = shift > 0;
    if (downsampled)
    {
        target = RenderTexture::GetTemporary(ShiftedSize(source->get_width(), shift),
                                             ShiftedSize(source->get_height(), shift), 0, source->get_format());
        target->set_filterMode(FilterMode::Bilinear);
    }
    // A stored quality outside the three kinds draws as the nearest one.
    const int32_t quality = std::clamp(static_cast<int32_t>(blurQuality), 0, 2);
    // Preview with TiltShift is pass 0 and High with IrisMode is 2 * 2 + 1 = 5, just below
    // kCompositePass. A mode value other than TiltShift counts as iris.
    const int32_t pass = quality * 2 + (focusMode != TiltShiftMode::TiltShift ? 1 : 0);
    Graphics::Blit(source, target, tiltShiftMaterial, pass);
    if (downsampled)
    {
        // The composite reads the full-size source again next to the small blurred image, so the
        // target can be released only after this blit.
        tiltShiftMaterial->SetTexture(EffectProperties::BlurredTex(), target);
        Graphics::Blit(source, destination, tiltShiftMaterial, kCompositePass);
        RenderTexture::ReleaseTemporary(target);
    }
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsTrailAndTilt)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // For objects made at run time: they are private and not saved with the component, unlike the
    // settings and the shader.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    using Trail = AccumulationMotionBlurEffect;
    DefineClass<Trail>(kGameSupportAssembly, kImageEffectsNamespace, "AccumulationMotionBlurEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Blur/Motion Blur (Color Accumulation)"
        .Field("trailAmount", &Trail::trailAmount)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("softenTrail", &Trail::softenTrail)
        .Field("accumulationTexture", &Trail::accumulationTexture, kState)
        .Method<&Trail::Ctor>(".ctor");
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "TiltShiftMode");
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "TiltShiftQuality");
    DefineClass<TiltShiftEffect>(kGameSupportAssembly, kImageEffectsNamespace, "TiltShiftEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Camera/Tilt Shift (Lens Blur)"
        .Field("focusMode", &TiltShiftEffect::focusMode)
        .Field("blurQuality", &TiltShiftEffect::blurQuality)
        .Field("focusAreaSize", &TiltShiftEffect::focusAreaSize)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("maxBlurRadius", &TiltShiftEffect::maxBlurRadius)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("downsampleShift", &TiltShiftEffect::downsampleShift)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("tiltShiftShader", &TiltShiftEffect::tiltShiftShader)
        .Field("tiltShiftMaterial", &TiltShiftEffect::tiltShiftMaterial, kState)
        .Method<&TiltShiftEffect::Ctor>(".ctor")
        .Method<&TiltShiftEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
