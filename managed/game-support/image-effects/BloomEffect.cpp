/*
 * Draws a glow and optional lens flares over the camera's image. OnRenderImage shrinks the frame
 * to quarter size, keeps what passes a threshold, blurs that, draws ghosts or streaks into the
 * blurred image and lays the result over the frame at full size. Work images are temporary targets
 * handed from method to method, so ownership matters: BlurBloom releases the image it is given and
 * returns another. The materials are shared between the steps and keep their last values, so
 * values are set shortly before the draw that reads them.
 */
#include "managed/game-support/image-effects/BloomEffect.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"

#include <cmath>

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::Graphics;
using VeltoEngine::RenderTexture;
using VeltoEngine::RenderTextureFormat;

namespace
{

// Blend material passes.
constexpr int32_t kBlendDownsample = 2;
// These numbers are pass positions in the shader, so the two must change together. Passes 0 and 1
// have no name here: Composite takes them directly as finalPass.
constexpr int32_t kBlendMaskCopy = 3;
constexpr int32_t kBlendFilter = 6;
constexpr int32_t kBlendMaskInPlace = 7;
constexpr int32_t kBlendAddScaled = 9;
constexpr int32_t kBlendBrighter = 10;
constexpr int32_t kBlendAddOver = 11;
constexpr int32_t kBlendScreenOver = 12;
constexpr int32_t kBlendHalfOneTap = 13;
constexpr int32_t kBlendQuarterFromHalf = 14;
// Blur-and-flares material passes.
constexpr int32_t kStretch = 1;
constexpr int32_t kStreakThreshold = 2;
constexpr int32_t kStreakTint = 3;
constexpr int32_t kPairedBlur = 4;
constexpr int32_t kPairedBlurBrighter = 5;
constexpr int32_t kSeparableBlur = 6;
constexpr int32_t kSeparableBlurBrighter = 7;

// Divides nothing itself: callers pass w / 4 and h / 4, or the size of an existing quarter image.
// There is no depth buffer, and the caller must see to the release.
RenderTexture* Quarter(int32_t width, int32_t height, RenderTextureFormat format)
{
    return RenderTexture::GetTemporary(width, height, 0, format);
}
} // namespace

void BloomEffect::Ctor()
{
    CameraImageEffect::Ctor();
    blendMode = 1;
    hdrMode = 0;
    blurSpread = 2.5f;
    quality = 1;
    bloomIntensity = 0.5f;
    bloomThreshold = 0.5f;
    bloomThresholdColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    bloomBlurIterations = 2;
    flareBlurIterations = 2;
    flareRotation = 0.0f;
    flareMode = 1;
    flareStretchWidth = 2.5f;
    flareIntensity = 0.0f;
    flareThreshold = 0.3f;
    flareSaturation = 0.75f;
    flareColorA = Color{0.4f, 0.4f, 0.8f, 0.75f};
    flareColorB = Color{0.4f, 0.8f, 0.8f, 0.75f};
    flareColorC = Color{0.8f, 0.4f, 0.8f, 0.75f};
    flareColorD = Color{0.8f, 0.4f, 0.0f, 0.75f};
}

// Mode 1 asks for HDR whatever the source is; mode 0 needs both a half-float source and an HDR
// camera; any other value leaves hdr false. Device support has the last word, even over mode 1.
bool BloomEffect::UsesHdr(CameraImageEffect& effect, int32_t hdrMode, RenderTexture* source)
{
    bool hdr = hdrMode == 1;
    if (hdrMode == 0 && source->get_format() == RenderTextureFormat::ARGBHalf)
    {
        // Without a camera there is no HDR image to keep.
        const Ref<VeltoEngine::Camera> camera = effect.GetComponent<VeltoEngine::Camera>();
        hdr = camera && camera->get_hdr();
    }
    return hdr && effect.hdrTexturesSupported;
}

// supported is read only after all four materials have been asked for, so a failure at any of the
// shaders counts for this frame.
bool BloomEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    blendMaterial = MaterialForShader(blendShader, blendMaterial);
    flareMaterial = MaterialForShader(flareShader, flareMaterial);
    blurAndFlaresMaterial = MaterialForShader(blurAndFlaresShader, blurAndFlaresMaterial);
    brightPassMaterial = MaterialForShader(brightPassShader, brightPassMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

namespace
{
// The passes of the bright-pass shader.
enum BrightPass : int32_t
{
    kBrightPassByValue = 0,   // one threshold for every channel
    kBrightPassByChannel = 1, // a threshold per channel
    kBrightPassFiltered = 2,  // the light filter, then a threshold per channel
};
} // namespace

// The threshold is a colour, so each channel can have its own limit. The filtered pass also does
// the smoothing that Downsample leaves out at high quality.
void BloomEffect::ThresholdByColor(Color color, RenderTexture* from, RenderTexture* to, bool filtered)
{
    brightPassMaterial->SetColor(EffectProperties::Threshold(), color);
    Graphics::Blit(from, to, brightPassMaterial, filtered ? kBrightPassFiltered : kBrightPassByChannel);
}

void BloomEffect::ThresholdByValue(float t, RenderTexture* from, RenderTexture* to)
{
    brightPassMaterial->SetColor(EffectProperties::Threshold(), Color{t, t, t, t});
    Graphics::Blit(from, to, brightPassMaterial, kBrightPassByValue);
}

// Without a mask the image still has to reach the target, so it is copied; when from and to are
// the same there is nothing to do.
void BloomEffect::Vignette(RenderTexture* from, RenderTexture* to)
{
    if (flareVignetteMask)
    {
        blendMaterial->SetTexture(EffectProperties::SecondTex(), flareVignetteMask);
        to->MarkRestoreExpected();
        // A target cannot be read while it is drawn into, so in place no source is passed and the
        // mask is blended onto what the target holds. That is why its contents must be kept.
        const bool inPlace = from == to;
        Graphics::Blit(inPlace ? nullptr : from, to, blendMaterial, inPlace ? kBlendMaskInPlace : kBlendMaskCopy);
    }
    else if (from != to)
    {
        to->DiscardContents();
        Graphics::Blit(from, to);
    }
}

void BloomEffect::AddGhosts(VeltoEngine::Material* flare, const Color (&colors)[4], float intensity,
                            RenderTexture* from, RenderTexture* to)
{
    flare->SetColor(EffectProperties::FlareColorA(), colors[0] * intensity);
    flare->SetColor(EffectProperties::FlareColorB(), colors[1] * intensity);
    flare->SetColor(EffectProperties::FlareColorC(), colors[2] * intensity);
    flare->SetColor(EffectProperties::FlareColorD(), colors[3] * intensity);
    to->MarkRestoreExpected();
    Graphics::Blit(from, to, flare);
}

void BloomEffect::BlendGhosts(RenderTexture* from, RenderTexture* to)
{
    const Color colors[4] = {flareColorA, flareColorB, flareColorC, flareColorD};
    AddGhosts(flareMaterial, colors, flareIntensity, from, to);
}

void BloomEffect::AddStreaks(RenderTexture* from, RenderTexture* to)
{
    // Composite draws with the same Intensity property, so OnRenderImage must set bloomIntensity
    // after the flares are drawn, or the glow would go on at 1.
    blendMaterial->SetFloat(EffectProperties::Intensity(), 1.0f);
    to->MarkRestoreExpected();
    Graphics::Blit(from, to, blendMaterial, kBlendAddScaled);
}

// Spreads the seven taps over whole texels, then joins neighbours into pairs that one bilinear
// read can fetch. At step 1 the taps fall on texels: near is 0.232 + 0.0855 = 0.3175, read at 1 +
// 0.0855 / 0.3175 = 1.27 texels, and far is 0.0205 at 3.0. The weights, 0.324 + 2 * 0.3175 + 2 *
// 0.0205, add up to 1.
bool BloomEffect::PairedTaps(float step, Color& offsets, Color& weights)
{
    static constexpr float kTapWeights[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
    float texel[9] = {}; // offsets -4 to 4
    for (int32_t k = -3; k <= 3; ++k)
    {
        const float x = static_cast<float>(k) * step;
        // floor, not a plain cast, so that taps left of the centre split correctly: x = -1.5 gives
        // below = -2 and f = 0.5, half the weight to texel -2 and half to -1.
        const float below = std::floor(x), f = x - below;
        const int32_t i = static_cast<int32_t>(below) + 4;
        // A tap exactly on texel 4 fits; one beyond it would need texel[9], outside the array. The
        // outermost tap lies at 3 * step, so the limit is a step of about 1.33. On false neither
        // output has been written.
        if (i < 0 || i > 8 || (i == 8 && f > 0.0f))
            return false;
        texel[i] += kTapWeights[k + 3] * (1.0f - f);
        if (f > 0.0f)
            texel[i + 1] += kTapWeights[k + 3] * f;
    }
    // The kernel is symmetric: the right side's pairs (1, 2) and (3, 4).
    const float near = texel[5] + texel[6], far = texel[7] + texel[8];
    // A bilinear read at 1 + t gives 1 - t of texel 1 and t of texel 2, so t is texel 2's share of
    // the pair. The guards avoid 0 / 0 for an empty pair, as the far one is at a step of 0.5.
    offsets.b = 1.0f + (near > 0.0f ? texel[6] / near : 0.0f);
    offsets.a = 3.0f + (far > 0.0f ? texel[8] / far : 0.0f);
    weights = Color{texel[4], near, far, 0.0f};
    return true;
}

// Takes the paired passes when the taps lie close enough, else the seven separate ones. For a 1920
// by 1080 frame with blurSpread 2.5 the quarter image is 270 high: 2.5 / 512 * 270 = 1.32 texels,
// paired. The second iteration's spread of 3.125 gives 1.65, too wide.
void BloomEffect::AxisBlur(RenderTexture* from, RenderTexture* to, float step, bool vertical, bool brighter)
{
    // from and to have one size: a tap k steps out is k * step * size texels out.
    const int32_t size = vertical ? to->get_height() : to->get_width();
    VeltoEngine::Material* m = blurAndFlaresMaterial;
    Color offsets{0.0f, 0.0f, 0.0f, 0.0f}, weights;
    if (PairedTaps(step * static_cast<float>(size), offsets, weights))
    {
        const float texel = 1.0f / static_cast<float>(size);
        // For the paired passes r and g hold one texel along the axis, in uv, and b and a the
        // distances in texels; the separable passes take the step itself in r and g.
        offsets.r = vertical ? 0.0f : texel;
        offsets.g = vertical ? texel : 0.0f;
        m->SetColor(EffectProperties::BlurWeights(), weights);
        m->SetColor(EffectProperties::BlurOffsets(), offsets);
        Graphics::Blit(from, to, m, brighter ? kPairedBlurBrighter : kPairedBlur);
        return;
    }
    m->SetColor(EffectProperties::BlurOffsets(),
                vertical ? Color{0.0f, step, 0.0f, 0.0f} : Color{step, 0.0f, 0.0f, 0.0f});
    Graphics::Blit(from, to, m, brighter ? kSeparableBlurBrighter : kSeparableBlur);
}

void BloomEffect::Downsample(RenderTexture* source, RenderTexture* quarter, RenderTextureFormat format)
{
    if (quality > 0)
    {
        // The light filter that ends the high-quality chain is drawn with
        // the threshold (ThresholdByColor). The four-tap downsample twice
        // over, with the taps moved to the quarter-size pass: one tap a
        // half-size texel instead of four, nine a quarter-size one.
        const int32_t w = source->get_width(), h = source->get_height();
        RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0, format);
        Graphics::Blit(source, half, blendMaterial, kBlendHalfOneTap);
        Graphics::Blit(half, quarter, blendMaterial, kBlendQuarterFromHalf);
        RenderTexture::ReleaseTemporary(half);
    }
    else
    {
        // Four taps a texel out of each quarter texel's centre read the same
        // four-by-four box as a half-size copy and the light filter.
        Graphics::Blit(source, quarter, blendMaterial, kBlendDownsample);
    }
}

// Each iteration blurs the previous iteration's image down, then across, with a wider spread, so
// the blur builds up. Low quality returns the last image; high quality returns the brightest value
// each pixel had in any iteration, filtered once more. The caller releases the result.
RenderTexture* BloomEffect::BlurBloom(RenderTexture* bright, float aspect, RenderTextureFormat format)
{
    const int32_t w = bright->get_width(), h = bright->get_height();
    // The clamped count is written back to the field, so 0 becomes 1 and 50 becomes 10 for good.
    // At least one iteration is needed, or brightest would still be null after the loop.
    bloomBlurIterations = VeltoEngine::Mathf::Clamp(bloomBlurIterations, 1, 10);
    // High quality keeps the brightest of every iteration's image: the first
    // image itself, later ones blended in (the last straight from its blur).
    RenderTexture* brightest = nullptr;
    for (int32_t i = 0; i < bloomBlurIterations; ++i)
    {
        const float spread = (1.0f + 0.25f * static_cast<float>(i)) * blurSpread;
        RenderTexture* vertical = Quarter(w, h, format);
        AxisBlur(bright, vertical, spread * BloomEffect::kOffsetUnit, true, false);
        // In the second iteration bright and brightest are the same target, which must live until
        // the final filter has read it.
        if (bright != brightest)
            RenderTexture::ReleaseTemporary(bright);
        bright = nullptr;
        // Dividing by the aspect keeps the blur round: at 16:9 one uv step across covers 1.78
        // times as many pixels as one down.
        const float across = spread / aspect * BloomEffect::kOffsetUnit;
        const bool last = i + 1 == bloomBlurIterations;
        if (quality > 0 && brightest != nullptr && last)
        {
            brightest->MarkRestoreExpected();
            AxisBlur(vertical, brightest, across, false, true);
            RenderTexture::ReleaseTemporary(vertical);
            break;
        }
        bright = Quarter(w, h, format);
        AxisBlur(vertical, bright, across, false, false);
        RenderTexture::ReleaseTemporary(vertical);
        if (quality <= 0)
            continue;
        if (brightest == nullptr)
        {
            brightest = bright;
        }
        else
        {
            brightest->MarkRestoreExpected();
            Graphics::Blit(bright, brightest, blendMaterial, kBlendBrighter);
        }
    }
    if (quality <= 0)
        return bright;
    if (bright != brightest && bright != nullptr)
        RenderTexture::ReleaseTemporary(bright);
    // brightest cannot be read and written in one draw, so the final filter needs a target of its
    // own.
    RenderTexture* bloom = Quarter(w, h, format);
    bloom->DiscardContents();
    Graphics::Blit(brightest, bloom, blendMaterial, kBlendFilter);
    RenderTexture::ReleaseTemporary(brightest);
    return bloom;
}

// Keeps the brightest parts of the blurred bloom, smooths them at high quality, masks them and
// adds their ghosts back onto bloom. quarter serves as scratch space: its downsampled image was
// last read by the bright pass.
void BloomEffect::DrawGhosts(RenderTexture* bloom, RenderTexture* quarter, RenderTexture* flares)
{
    ThresholdByValue(flareThreshold, bloom, flares);
    if (quality > 0)
    {
        blurAndFlaresMaterial->SetColor(EffectProperties::BlurOffsets(),
                                        Color{0.0f, 1.5f / static_cast<float>(quarter->get_height()), 0.0f, 0.0f});
        quarter->DiscardContents();
        Graphics::Blit(flares, quarter, blurAndFlaresMaterial, kSeparableBlur);
        blurAndFlaresMaterial->SetColor(EffectProperties::BlurOffsets(),
                                        Color{1.5f / static_cast<float>(quarter->get_width()), 0.0f, 0.0f, 0.0f});
        flares->DiscardContents();
        Graphics::Blit(quarter, flares, blurAndFlaresMaterial, kSeparableBlur);
    }
    Vignette(flares, flares);
    BlendGhosts(flares, bloom);
}

// The streaks start from the thresholded bloom image, as the ghosts do.
void BloomEffect::DrawStreaks(RenderTexture* bloom, RenderTexture* quarter, RenderTexture* flares, float aspect)
{
    const float x = VeltoEngine::Mathf::Cos(flareRotation), y = VeltoEngine::Mathf::Sin(flareRotation);
    const float stretch = flareStretchWidth / aspect * BloomEffect::kOffsetUnit;
    VeltoEngine::Material* m = blurAndFlaresMaterial;
    m->SetColor(EffectProperties::BlurOffsets(), Color{x, y, 0.0f, 0.0f});
    m->SetColor(EffectProperties::Threshold(), Color{flareThreshold, 1.0f, 0.0f, 0.0f});
    // The alpha counts as strength: the default colour A at intensity 2 is scaled by 0.75 * 2 =
    // 1.5, so its red of 0.4 becomes 0.6.
    m->SetColor(EffectProperties::Color(), flareColorA * (flareColorA.a * flareIntensity));
    m->SetFloat(EffectProperties::Saturation(), flareSaturation);
    quarter->DiscardContents();
    Graphics::Blit(bloom, quarter, m, kStreakThreshold);
    flares->DiscardContents();
    Graphics::Blit(quarter, flares, m, kStreakTint);

    // Three stretches follow, each working on the last one's output at double the width: the
    // default 2.5 gives 2.5, 5 and 10. The image swaps between the two targets, and each discard
    // hits the one whose contents were already read.
    m->SetColor(EffectProperties::BlurOffsets(), Color{x * stretch, y * stretch, 0.0f, 0.0f});
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth);
    quarter->DiscardContents();
    Graphics::Blit(flares, quarter, m, kStretch);
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth * 2.0f);
    flares->DiscardContents();
    Graphics::Blit(quarter, flares, m, kStretch);
    m->SetFloat(EffectProperties::StretchWidth(), flareStretchWidth * 4.0f);
    quarter->DiscardContents();
    Graphics::Blit(flares, quarter, m, kStretch);

    const float s2 = flareStretchWidth * 2.0f / aspect * BloomEffect::kOffsetUnit;
    // Each round blurs into flares and back, so the result is in quarter after any number of
    // rounds, none included.
    for (int32_t i = 0; i < flareBlurIterations; ++i)
    {
        m->SetColor(EffectProperties::BlurOffsets(), Color{x * s2, y * s2, 0.0f, 0.0f});
        flares->DiscardContents();
        Graphics::Blit(quarter, flares, m, kSeparableBlur);
        m->SetColor(EffectProperties::BlurOffsets(), Color{x * s2, y * s2, 0.0f, 0.0f});
        quarter->DiscardContents();
        Graphics::Blit(flares, quarter, m, kSeparableBlur);
    }

    if (flareMode == 1)
    {
        AddStreaks(quarter, bloom);
        return;
    }
    // Here the ghosts are made from the streaks: the masked streaks go to flares, their ghosts are
    // added onto quarter, and both reach bloom in one draw.
    Vignette(quarter, flares);
    BlendGhosts(flares, quarter);
    AddStreaks(quarter, bloom);
}

// finalPass serves in two ways: as the pass itself for the draw that reads both images, and mapped
// to the matching blend-over pass after a copy. Either way the caller must have set Intensity.
void BloomEffect::Composite(VeltoEngine::Material* blend, RenderTexture* glow, RenderTexture* source,
                            RenderTexture* destination, int32_t finalPass, bool overCopy)
{
    // The device's copy of the camera's image and the glow blended over it
    // cost less than a draw that reads both.
    if (overCopy && source != destination && Graphics::CopyTexels(source, destination))
    {
        Graphics::Blit(glow, destination, blend, finalPass == 0 ? kBlendScreenOver : kBlendAddOver);
        return;
    }
    blend->SetTexture(EffectProperties::SecondTex(), source);
    Graphics::Blit(glow, destination, blend, finalPass);
}

void BloomEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    useHdr = UsesHdr(*this, hdrMode, source);
    const RenderTextureFormat format = useHdr ? RenderTextureFormat::ARGBHalf : RenderTextureFormat::Default;
    // Screen, 1 - (1 - a) * (1 - b), works only up to 1: two values of 2 would give 0. HDR images
    // go beyond 1, so they are added whatever blendMode says.
    const int32_t finalPass = useHdr ? 1 : blendMode;

    const int32_t w = source->get_width(), h = source->get_height();
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    RenderTexture* quarter = Quarter(w / 4, h / 4, format);
    Downsample(source, quarter, format);

    RenderTexture* bright = Quarter(w / 4, h / 4, format);
    ThresholdByColor(bloomThresholdColor * bloomThreshold, quarter, bright, quality > 0);
    // bright is gone after this call and must not be released here.
    RenderTexture* bloom = BlurBloom(bright, aspect, format);

    // The flares go into bloom before the composite, so bloomIntensity scales them as well.
    if (flareIntensity > VeltoEngine::Mathf::Epsilon)
    {
        RenderTexture* flares = Quarter(w / 4, h / 4, format);
        if (flareMode == 0)
            DrawGhosts(bloom, quarter, flares);
        else
            DrawStreaks(bloom, quarter, flares, aspect);
        RenderTexture::ReleaseTemporary(flares);
    }

    // The composite's bilinear tap reads the quarter-size glow directly: a
    // half-size copy between them cost a quarter of the frame's pixels
    // again, for a glow already blurred over several of its texels.
    blendMaterial->SetFloat(EffectProperties::Intensity(), bloomIntensity);
    Composite(blendMaterial, bloom, source, destination, finalPass, true);
    RenderTexture::ReleaseTemporary(quarter);
    RenderTexture::ReleaseTemporary(bloom);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsBloom)
{
    using namespace ambrel;
    using ImageEffects::BloomEffect;
    // For what the effect makes or chooses itself, the materials and useHdr: private and not
    // stored, as PrepareResources and OnRenderImage set them again.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    DefineClass<BloomEffect>(kGameSupportAssembly, ImageEffects::kImageEffectsNamespace, "BloomEffect")
        .Parent(ImageEffects::kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Bloom and Glow/Bloom"
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Field("blendMode", &BloomEffect::blendMode)
        .Field("hdrMode", &BloomEffect::hdrMode)
        .Field("useHdr", &BloomEffect::useHdr, kState)
        .Field("blurSpread", &BloomEffect::blurSpread)
        .Field("quality", &BloomEffect::quality)
        .Field("bloomIntensity", &BloomEffect::bloomIntensity)
        .Field("bloomThreshold", &BloomEffect::bloomThreshold)
        .Field("bloomThresholdColor", &BloomEffect::bloomThresholdColor)
        .Field("bloomBlurIterations", &BloomEffect::bloomBlurIterations)
        .Field("flareBlurIterations", &BloomEffect::flareBlurIterations)
        .Field("flareRotation", &BloomEffect::flareRotation)
        .Field("flareMode", &BloomEffect::flareMode)
        .Field("flareStretchWidth", &BloomEffect::flareStretchWidth)
        .Field("flareIntensity", &BloomEffect::flareIntensity)
        .Field("flareThreshold", &BloomEffect::flareThreshold)
        .Field("flareSaturation", &BloomEffect::flareSaturation)
        .Field("flareColorA", &BloomEffect::flareColorA)
        .Field("flareColorB", &BloomEffect::flareColorB)
        .Field("flareColorC", &BloomEffect::flareColorC)
        .Field("flareColorD", &BloomEffect::flareColorD)
        .Field("flareVignetteMask", &BloomEffect::flareVignetteMask)
        .Field("flareShader", &BloomEffect::flareShader)
        .Field("flareMaterial", &BloomEffect::flareMaterial, kState)
        .Field("blendShader", &BloomEffect::blendShader)
        .Field("blendMaterial", &BloomEffect::blendMaterial, kState)
        .Field("blurAndFlaresShader", &BloomEffect::blurAndFlaresShader)
        .Field("blurAndFlaresMaterial", &BloomEffect::blurAndFlaresMaterial, kState)
        .Field("brightPassShader", &BloomEffect::brightPassShader)
        .Field("brightPassMaterial", &BloomEffect::brightPassMaterial, kState)
        .Method<&BloomEffect::Ctor>(".ctor")
        .Method<&BloomEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
