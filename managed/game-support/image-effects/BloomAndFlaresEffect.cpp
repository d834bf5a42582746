/*
 * Adds a glow, and optionally lens flares, to the camera's image. OnRenderImage shrinks the frame
 * to quarter size, keeps its bright parts, blurs them and blends the result with the full-size
 * source. Three quarter-size targets, r, s and t, are handed from step to step, and each step
 * relies on where the one before left its result: the bloom ends in r, and both flare paths add
 * onto r. Targets are discarded as soon as their pixels have been used, so moving a step means
 * checking which of the three still holds an image.
 */
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::Graphics;
using VeltoEngine::RenderTexture;
using VeltoEngine::RenderTextureFormat;

namespace
{
// The largest scale a medium-precision uniform is sure to hold.
constexpr float kMaxThresholdScale = 16384.0f;

// Blend material passes.
constexpr int32_t kBlendDownsample = 2;
// Used by Vignette with the mask bound as the second texture. Passes 0 and 1 have no constant here
// because the final composite picks its pass through blendMode or HDR.
constexpr int32_t kBlendMaskCopy = 3;
// Streak material passes.
constexpr int32_t kStretch = 1;
// DrawStreaks runs the passes in the order threshold, tint, then stretch three times.
constexpr int32_t kStreakThreshold = 2;
constexpr int32_t kStreakTint = 3;
} // namespace

// Flares start switched off, so the flare values matter only once flaresEnabled is set; flareMode
// 1 then gives streaks without ghosts.
void BloomAndFlaresEffect::Ctor()
{
    CameraImageEffect::Ctor();
    blendMode = 1;
    hdrMode = 0;
    blurSpread = 1.5f;
    sourceAlphaAsMask = 0.5f;
    bloomIntensity = 1.0f;
    bloomThreshold = 0.5f;
    bloomBlurIterations = 2;
    flaresEnabled = false;
    flareBlurIterations = 2;
    flareMode = 1;
    flareStretchWidth = 3.5f;
    flareIntensity = 1.0f;
    flareThreshold = 0.3f;
    flareColorA = Color{0.4f, 0.4f, 0.8f, 0.75f};
    flareColorB = Color{0.4f, 0.8f, 0.8f, 0.75f};
    flareColorC = Color{0.8f, 0.4f, 0.8f, 0.75f};
    flareColorD = Color{0.8f, 0.4f, 0.0f, 0.75f};
}

// Returns 1 / (1 - t), the factor that stretches what is left above the threshold back to the full
// 0-1 range: t = 0.5 gives 2, and t = 0.75 gives 4. From t = 1 upwards the range is zero or
// negative, so the cap is returned and there is no division by zero or change of sign.
float BloomAndFlaresEffect::ThresholdScale(float t)
{
    const float range = 1.0f - t;
    return range > 1.0f / kMaxThresholdScale ? 1.0f / range : kMaxThresholdScale;
}

bool BloomAndFlaresEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    blendMaterial = MaterialForShader(blendShader, blendMaterial);
    flareMaterial = MaterialForShader(flareShader, flareMaterial);
    vignetteMaterial = MaterialForShader(vignetteShader, vignetteMaterial);
    separableBlurMaterial = MaterialForShader(separableBlurShader, separableBlurMaterial);
    addMaterial = MaterialForShader(addShader, addMaterial);
    streakMaterial = MaterialForShader(streakShader, streakMaterial);
    brightPassMaterial = MaterialForShader(brightPassShader, brightPassMaterial);
    // Read after all seven materials have been requested, so a failure recorded by any of those
    // calls counts.
    if (!supported)
        WarnDisabled();
    return supported;
}

// Packs the threshold into x and its scale into y; 0.5 without HDR gives (0.5, 2). In HDR the
// scale stays 1, since brightness has no upper end at 1 to stretch towards. It reads useHdr, which
// OnRenderImage must have set for this frame. alphaWeight is sourceAlphaAsMask for the bloom and 0
// for the ghosts.
void BloomAndFlaresEffect::Threshold(float t, float alphaWeight, RenderTexture* from, RenderTexture* to)
{
    brightPassMaterial->SetColor(EffectProperties::Threshold(),
                                 Color{t, useHdr ? 1.0f : ThresholdScale(t), 0.0f, 0.0f});
    brightPassMaterial->SetFloat(EffectProperties::AlphaWeight(), alphaWeight);
    Graphics::Blit(from, to, brightPassMaterial);
}

void BloomAndFlaresEffect::Vignette(float amount, RenderTexture* from, RenderTexture* to)
{
    // A mask texture takes the place of the computed vignette, and amount is then ignored.
    if (flareVignetteMask)
    {
        blendMaterial->SetTexture(EffectProperties::SecondTex(), flareVignetteMask);
        Graphics::Blit(from, to, blendMaterial, kBlendMaskCopy);
        return;
    }
    vignetteMaterial->SetFloat(EffectProperties::Intensity(), amount);
    Graphics::Blit(from, to, vignetteMaterial);
}

// Adds the ghosts of from onto what to holds.
void BloomAndFlaresEffect::BlendGhosts(RenderTexture* from, RenderTexture* to)
{
    const Color colors[4] = {flareColorA, flareColorB, flareColorC, flareColorD};
    BloomEffect::AddGhosts(flareMaterial, colors, flareIntensity, from, to);
}

void BloomAndFlaresEffect::Add(float intensity, RenderTexture* from, RenderTexture* to)
{
    addMaterial->SetFloat(EffectProperties::Intensity(), intensity);
    // The draw adds to the pixels already in the target, so their being kept is announced first.
    // Discarding the target before this call would lose the bloom.
    to->MarkRestoreExpected();
    Graphics::Blit(from, to, addMaterial);
}

// Leaves the bloom in r and the last vertical pass in t (the streaks start
// from it).
void BloomAndFlaresEffect::BlurBloom(RenderTexture* r, RenderTexture* s, RenderTexture* t, float aspect)
{
    // At least one round is needed: the input is in s, while the composite reads r, whose contents
    // the caller has discarded. The corrected value is written back to the setting itself.
    if (bloomBlurIterations < 1)
        bloomBlurIterations = 1;
    for (int32_t i = 0; i < bloomBlurIterations; ++i)
    {
        // Each round blurs wider than the last. With blurSpread 1.5 the spreads are 1.5, 2.25 and
        // 3.
        const float spread = (1.0f + 0.5f * static_cast<float>(i)) * blurSpread;
        // The first round reads the thresholded image in s; later rounds go on from the result in
        // r.
        RenderTexture* from = i == 0 ? s : r;
        separableBlurMaterial->SetColor(EffectProperties::BlurOffsets(),
                                        Color{0.0f, spread * BloomEffect::kOffsetUnit, 0.0f, 0.0f});
        Graphics::Blit(from, t, separableBlurMaterial);
        from->DiscardContents();
        // Horizontal offsets are divided by the aspect ratio so that the blur reaches equally far
        // both ways on screen. At 16:9 a spread of 1.5 becomes about 0.84 of the width unit.
        separableBlurMaterial->SetColor(EffectProperties::BlurOffsets(),
                                        Color{spread / aspect * BloomEffect::kOffsetUnit, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(t, r, separableBlurMaterial);
        // The last round keeps t, because DrawStreaks takes it as input. With two iterations it is
        // discarded after the first only.
        if (i + 1 < bloomBlurIterations)
            t->DiscardContents();
    }
}

// The ghosts go onto the bloom in r, which the composite reads.
void BloomAndFlaresEffect::DrawGhosts(RenderTexture* r, RenderTexture* s, RenderTexture* t)
{
    // Ghosts don't use the vertical pass left in t, so the target is free to take the thresholded
    // bloom. The image then goes from r to t, to s, and back onto r.
    t->DiscardContents();
    Threshold(flareThreshold, 0.0f, r, t);
    Vignette(0.975f, t, s);
    t->DiscardContents();
    BlendGhosts(s, r);
    s->DiscardContents();
}

// Takes its input from t, and bounces between s and t. Threshold, tint and three stretches make
// five blits, so the streaks end in s; adding or removing a single blit would leave them in t and
// break the steps that follow.
void BloomAndFlaresEffect::DrawStreaks(RenderTexture* r, RenderTexture* s, RenderTexture* t, float aspect)
{
    VeltoEngine::Material* m = streakMaterial;
    m->SetColor(EffectProperties::Threshold(), Color{flareThreshold, ThresholdScale(flareThreshold), 0.0f, 0.0f});
    // The tint's strength is the colour's alpha times flareIntensity. The defaults give 0.75,
    // turning the red, green and blue of 0.4, 0.4, 0.8 into 0.3, 0.3, 0.6.
    m->SetColor(EffectProperties::Color(), flareColorA * (flareColorA.a * flareIntensity));
    Graphics::Blit(t, s, m, kStreakThreshold);
    t->DiscardContents();
    Graphics::Blit(s, t, m, kStreakTint);
    s->DiscardContents();
    // Set once for all three stretches; only the width changes between them.
    m->SetColor(EffectProperties::BlurOffsets(),
                Color{blurSpread / aspect * BloomEffect::kOffsetUnit, 0.0f, 0.0f, 0.0f});
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth);
    Graphics::Blit(t, s, m, kStretch);
    t->DiscardContents();
    // The width doubles with each stretch, so the default 3.5 is followed by 7 and 14, and a
    // streak grows long in few passes.
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth * 2.0f);
    Graphics::Blit(s, t, m, kStretch);
    s->DiscardContents();
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth * 4.0f);
    Graphics::Blit(t, s, m, kStretch);
    t->DiscardContents();

    const float width = flareStretchWidth * 2.0f / aspect * BloomEffect::kOffsetUnit;
    // Both blits of a round use the same horizontal offset, which smooths along the streak and not
    // across it. Two per round bring the result back to s, so any count works, and zero or less
    // skips the smoothing.
    for (int32_t i = 0; i < flareBlurIterations; ++i)
    {
        separableBlurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{width, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(s, t, separableBlurMaterial);
        s->DiscardContents();
        separableBlurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{width, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(t, s, separableBlurMaterial);
        t->DiscardContents();
    }

    // Mode 0 never gets here, so this covers every value other than 1: streaks and ghosts
    // together.
    if (flareMode != 1)
    {
        // The ghosts of the streaks join the streaks in s.
        Vignette(1.0f, s, t);
        BlendGhosts(t, s);
        t->DiscardContents();
    }
    // Only now does r change, so the streaks land on the finished bloom.
    Add(1.0f, s, r);
    s->DiscardContents();
}

void BloomAndFlaresEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // Must come before the targets are created and before Threshold runs, as both the texture
    // format and the threshold scale depend on it.
    useHdr = BloomEffect::UsesHdr(*this, hdrMode, source);
    const RenderTextureFormat format = useHdr ? RenderTextureFormat::ARGBHalf : RenderTextureFormat::Default;
    // With HDR the composite uses pass 1 whatever blendMode says. Otherwise blendMode is itself
    // the pass number.
    const int32_t finalPass = useHdr ? 1 : blendMode;

    const int32_t w = source->get_width(), h = source->get_height();
    // The casts keep the fraction: 1920 by 1080 gives 1.78, where integer division would give 1.
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0, format);
    RenderTexture* r = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    RenderTexture* s = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);
    RenderTexture* t = RenderTexture::GetTemporary(w / 4, h / 4, 0, format);

    // The frame shrinks in two halvings, for example 1920x1080 to 960x540 to 480x270. The middle
    // texture is needed only between them and is released at once.
    Graphics::Blit(source, half, blendMaterial, kBlendDownsample);
    Graphics::Blit(half, r, blendMaterial, kBlendDownsample);
    RenderTexture::ReleaseTemporary(half);
    // Moves the image from r to s, which is where BlurBloom expects its input and why r can be
    // discarded next.
    Threshold(bloomThreshold, sourceAlphaAsMask, r, s);
    r->DiscardContents();
    BlurBloom(r, s, t, aspect);

    if (flaresEnabled)
    {
        if (flareMode == 0)
            DrawGhosts(r, s, t);
        else
            DrawStreaks(r, s, t, aspect);
    }

    blendMaterial->SetFloat(EffectProperties::Intensity(), bloomIntensity);
    // The blit passes the glow in r as its input, so the untouched frame has to reach the shader
    // as the second texture.
    blendMaterial->SetTexture(EffectProperties::SecondTex(), source);
    Graphics::Blit(r, destination, blendMaterial, finalPass);
    // Released after the composite has read r. Nothing returns between taking these three targets
    // and this point, so each one is given back every frame.
    RenderTexture::ReleaseTemporary(r);
    RenderTexture::ReleaseTemporary(s);
    RenderTexture::ReleaseTemporary(t);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsBloomAndFlares)
{
    using namespace ambrel;
    using ImageEffects::BloomAndFlaresEffect;
    // For values worked out while running, useHdr and the materials: they are set again by
    // OnRenderImage and PrepareResources, so they are kept private and out of the saved data.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    DefineClass<BloomAndFlaresEffect>(kGameSupportAssembly, ImageEffects::kImageEffectsNamespace,
                                      "BloomAndFlaresEffect")
        .Parent(ImageEffects::kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Bloom and Glow/BloomAndFlares (3.5, Deprecated)"
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Field("blendMode", &BloomAndFlaresEffect::blendMode)
        .Field("hdrMode", &BloomAndFlaresEffect::hdrMode)
        .Field("useHdr", &BloomAndFlaresEffect::useHdr, kState)
        .Field("blurSpread", &BloomAndFlaresEffect::blurSpread)
        .Field("sourceAlphaAsMask", &BloomAndFlaresEffect::sourceAlphaAsMask)
        .Field("bloomIntensity", &BloomAndFlaresEffect::bloomIntensity)
        .Field("bloomThreshold", &BloomAndFlaresEffect::bloomThreshold)
        .Field("bloomBlurIterations", &BloomAndFlaresEffect::bloomBlurIterations)
        .Field("flaresEnabled", &BloomAndFlaresEffect::flaresEnabled)
        .Field("flareBlurIterations", &BloomAndFlaresEffect::flareBlurIterations)
        .Field("flareMode", &BloomAndFlaresEffect::flareMode)
        .Field("flareStretchWidth", &BloomAndFlaresEffect::flareStretchWidth)
        .Field("flareIntensity", &BloomAndFlaresEffect::flareIntensity)
        .Field("flareThreshold", &BloomAndFlaresEffect::flareThreshold)
        .Field("flareColorA", &BloomAndFlaresEffect::flareColorA)
        .Field("flareColorB", &BloomAndFlaresEffect::flareColorB)
        .Field("flareColorC", &BloomAndFlaresEffect::flareColorC)
        .Field("flareColorD", &BloomAndFlaresEffect::flareColorD)
        .Field("flareVignetteMask", &BloomAndFlaresEffect::flareVignetteMask)
        .Field("flareShader", &BloomAndFlaresEffect::flareShader)
        .Field("flareMaterial", &BloomAndFlaresEffect::flareMaterial, kState)
        .Field("vignetteShader", &BloomAndFlaresEffect::vignetteShader)
        .Field("vignetteMaterial", &BloomAndFlaresEffect::vignetteMaterial, kState)
        .Field("separableBlurShader", &BloomAndFlaresEffect::separableBlurShader)
        .Field("separableBlurMaterial", &BloomAndFlaresEffect::separableBlurMaterial, kState)
        .Field("addShader", &BloomAndFlaresEffect::addShader)
        .Field("addMaterial", &BloomAndFlaresEffect::addMaterial, kState)
        .Field("blendShader", &BloomAndFlaresEffect::blendShader)
        .Field("blendMaterial", &BloomAndFlaresEffect::blendMaterial, kState)
        .Field("streakShader", &BloomAndFlaresEffect::streakShader)
        .Field("streakMaterial", &BloomAndFlaresEffect::streakMaterial, kState)
        .Field("brightPassShader", &BloomAndFlaresEffect::brightPassShader)
        .Field("brightPassMaterial", &BloomAndFlaresEffect::brightPassMaterial, kState)
        .Method<&BloomAndFlaresEffect::Ctor>(".ctor")
        .Method<&BloomAndFlaresEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
