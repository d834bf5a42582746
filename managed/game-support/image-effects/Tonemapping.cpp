/*
 * Maps the brightness of a rendered image into a displayable range, by a fixed exposure operator,
 * a user-drawn curve or an exposure that adapts over time. OnRenderImage chooses the route: the
 * exposure and curve types finish in one blit, while the others go to RenderAdaptive, which
 * shrinks the image to a single measured value. Two things outlive a frame: the baked curve, with
 * the keys it was made from, and a 1 by 1 adaptation texture that holds the current brightness
 * level. OnDisable destroys both, so the next use bakes and adapts from the start.
 */
#include "managed/game-support/image-effects/Tonemapping.h"

#include "managed/engine-api/Application.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>
#include <cmath>

namespace ImageEffects
{
using VeltoEngine::AnimationCurve;
using VeltoEngine::Color;
using VeltoEngine::Debug;
using VeltoEngine::Graphics;
using VeltoEngine::HideFlags;
using VeltoEngine::Keyframe;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::Texture2D;

namespace
{
// The preferred format for the adaptation textures; CreateAdaptationTexture asks for support
// before using it.
constexpr RenderTextureFormat kRGHalf = static_cast<RenderTextureFormat>(13);
// Passes of the shader beside those of the exposure operators.
constexpr int32_t kAdaptiveFinalPass = 0, kLuminancePass = 1, kAdaptPass = 2, kFreshAdaptPass = 3, kCurvePass = 4,
                  kAutoWhiteReducePass = 9, kAutoWhiteFinalPass = 10;
// The exposure operators' passes.
constexpr int32_t kExposureBPass = 5, kExposureAPass = 6, kExposureHalfPass = 7, kExposureCPass = 8;
// 2^31 would not fit the size: 30 halvings at most.
constexpr int32_t kMaxLevels = 30;

// Compares exactly, without a tolerance, so the smallest edit to a key's time, value or slopes
// counts as a change.
bool SameKey(const Keyframe& a, const Keyframe& b)
{
    return a.m_Time == b.m_Time && a.m_Value == b.m_Value && a.m_InSlope == b.m_InSlope && a.m_OutSlope == b.m_OutSlope;
}

// Accepts an empty reference and leaves it empty, so it can be called for textures that the
// current tonemapper type never made.
template <typename T> void DestroyNow(Ref<T>& object)
{
    if (object)
        VeltoEngine::EngineObject::DestroyImmediate(object.Get(), false);
    object = nullptr;
}
} // namespace

// Runs the base constructor before setting the defaults. adaptationFormat holds a provisional
// value here; CreateAdaptationTexture decides the real one.
void TonemappingEffect::Ctor()
{
    CameraImageEffect::Ctor();
    tonemapperType = TonemapperType::ExposureC;
    adaptiveTextureSize = 256;
    remapCurve = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
    exposure = 1.5f;
    middleGray = 0.4f;
    whitePoint = 2.0f;
    adaptionSpeed = 1.5f;
    adaptationFormat = RenderTextureFormat::ARGBHalf;
    bakedRangeScale = 1.0f;
}

// Makes the curve texture just for the UserCurve type, the one type that samples it. Changing to
// that type while running is covered, because the test is made again on each call.
bool TonemappingEffect::PrepareResources()
{
    CheckDeviceSupport(false, true);
    tonemapMaterial = MaterialForShader(tonemapShader, tonemapMaterial);
    if (!curveTexture && tonemapperType == TonemapperType::UserCurve)
    {
        curveTexture = VeltoEngine::New<Texture2D, &Texture2D::CtorLinear>(256, 1, VeltoEngine::TextureFormat::ARGB32,
                                                                           false, true);
        curveTexture->set_filterMode(VeltoEngine::FilterMode::Bilinear);
        curveTexture->set_wrapMode(VeltoEngine::TextureWrapMode::Clamp);
        curveTexture->set_hideFlags(HideFlags::DontSave);
        // A new texture holds no curve yet. Forgetting the keys makes CurveChangedSinceBake report
        // a change, so the next frame fills it.
        bakedKeys = nullptr;
    }
    if (!supported)
        WarnDisabled();
    return supported;
}

// Dropping the adaptation texture also drops the adapted brightness; the next adaptive frame
// starts from its own measurement.
void TonemappingEffect::OnDisable()
{
    DestroyNow(adaptationTexture);
    DestroyNow(tonemapMaterial);
    DestroyNow(curveTexture);
    bakedKeys = nullptr;
}

// Samples the curve from time 0 to its last key into the texture and returns the factor that maps
// an input value to a texture coordinate. The default curve ends at 2, so the factor is 0.5. The
// time of the last key must not be zero, as it is the divisor.
float TonemappingEffect::UpdateCurveTexture()
{
    float range = 1.0f;
    // A missing or empty curve is replaced by the default and stored, so the reads below have at
    // least one key to work with.
    if (!remapCurve || remapCurve->get_length() == 0)
        remapCurve = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
    const int32_t keys = remapCurve->get_length();
    if (keys > 0)
        range = remapCurve->get_Item(keys - 1).m_Time;
    // For the default curve, the sample near t = 0.5 evaluates the curve at time 1 and writes
    // about 0.5 to the texel in the middle.
    for (float t = 0.0f; t <= 1.0f; t += 1.0f / 255.0f)
    {
        const float v = remapCurve->Evaluate(t * range);
        curveTexture->SetPixel(static_cast<int32_t>(std::floor(t * 255.0f)), 0, Color{v, v, v, 1.0f});
    }
    curveTexture->Apply(true, false);
    // Recorded after the upload, so that keys and factor describe what the texture now holds.
    bakedKeys = remapCurve->get_keys();
    bakedRangeScale = 1.0f / range;
    return bakedRangeScale;
}

// Tells OnRenderImage whether to bake. It answers true when nothing has been baked or the curve is
// missing, which lets UpdateCurveTexture put the default in place.
bool TonemappingEffect::CurveChangedSinceBake()
{
    if (bakedKeys == nullptr || !remapCurve)
        return true;
    // Equal lengths are established first, so the loop can index both key lists with the same i.
    const int32_t keys = remapCurve->get_length();
    if (keys != static_cast<int32_t>(bakedKeys->length))
        return true;
    for (int32_t i = 0; i < keys; ++i)
        if (!SameKey(remapCurve->get_Item(i), (*bakedKeys)[i]))
            return true;
    return false;
}

// Returns true only when it has just made the texture, which tells RenderAdaptive that there is no
// earlier brightness to blend from.
bool TonemappingEffect::CreateAdaptationTexture()
{
    if (adaptationTexture)
        return false;
    adaptationFormat = VeltoEngine::SystemInfo::SupportsRenderTextureFormat(static_cast<int32_t>(kRGHalf))
                           ? kRGHalf
                           : RenderTextureFormat::ARGBHalf;
    adaptationTexture = VeltoEngine::New<RenderTexture>(1, 1, 0, adaptationFormat);
    adaptationTexture->set_hideFlags(HideFlags::DontSave);
    return true;
}

// Needs usable resources from PrepareOrCopy before it touches the material. Every type with a pass
// of its own ends in the blit at the bottom.
void TonemappingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // Keeps the exposure above zero and stores the corrected value.
    exposure = std::max(exposure, 0.001f);
    int32_t pass = -1;
    switch (tonemapperType)
    {
        case TonemapperType::ExposureA:
            pass = kExposureAPass;
            break;
        case TonemapperType::ExposureB:
            pass = kExposureBPass;
            break;
        case TonemapperType::ExposureC:
            pass = kExposureCPass;
            break;
        case TonemapperType::ExposureHalf:
            pass = kExposureHalfPass;
            break;
        case TonemapperType::UserCurve:
            pass = kCurvePass;
            break;
        // Takes both adaptive types, and unknown values too; RenderAdaptive tells them apart at
        // its end.
        default:
            RenderAdaptive(source, destination);
            return;
    }
    if (tonemapperType == TonemapperType::UserCurve)
    {
        // Baked again only when the curve changed: an unchanged frame uploads nothing.
        const float rangeScale = CurveChangedSinceBake() ? UpdateCurveTexture() : bakedRangeScale;
        // The factor and the texture come from the same bake and must be set together, or the
        // shader would look up the wrong part of the curve.
        tonemapMaterial->SetFloat(EffectProperties::RangeScale(), rangeScale);
        tonemapMaterial->SetTexture(EffectProperties::CurveTex(), curveTexture.Get());
    }
    else
    {
        // ExposureHalf works with half the setting: the default 1.5 reaches the shader as 0.75.
        const float e = tonemapperType == TonemapperType::ExposureHalf ? exposure * 0.5f : exposure;
        tonemapMaterial->SetFloat(EffectProperties::Exposure(), e);
    }
    Graphics::Blit(source, destination, tonemapMaterial, pass);
}

// Measures the image by shrinking it step by step to one pixel, moves the stored brightness
// towards that value and tonemaps with the result.
void TonemappingEffect::RenderAdaptive(RenderTexture* source, RenderTexture* destination)
{
    // Comes first because it also settles adaptationFormat, which the temporary textures below
    // use.
    const bool fresh = CreateAdaptationTexture();
    // Below 2 there would be no level to measure into.
    adaptiveTextureSize = std::max(adaptiveTextureSize, 2);
    RenderTexture* square = RenderTexture::GetTemporary(adaptiveTextureSize, adaptiveTextureSize, 0, adaptationFormat);
    Graphics::Blit(source, square);
    const int32_t size = square->get_width();
    // The whole part of the base-2 logarithm: 256 gives 8 levels, and 300 gives 8 as well. With a
    // size of at least 2 there is always a level[0].
    const int32_t levels =
        std::min(kMaxLevels, static_cast<int32_t>(std::log(static_cast<double>(size)) / std::log(2.0)));
    RenderTexture* level[kMaxLevels];
    for (int32_t i = 0; i < levels; ++i)
    {
        // For 256 the sides run 128, 64 and so on down to 1. The largest shift is 30, which still
        // fits a 32-bit integer.
        const int32_t side = size / (1 << (i + 1));
        level[i] = RenderTexture::GetTemporary(side, side, 0, adaptationFormat);
    }
    const bool autoWhite = tonemapperType == TonemapperType::AdaptiveAutoWhite;
    // The first step turns colour into luminance, so the later levels reduce brightness values and
    // not colours.
    Graphics::Blit(square, level[0], tonemapMaterial, kLuminancePass);
    for (int32_t i = 0; i + 1 < levels; ++i)
    {
        // The auto-white type reduces with a pass of its own; the plain type uses an ordinary
        // blit.
        if (autoWhite)
            Graphics::Blit(level[i], level[i + 1], tonemapMaterial, kAutoWhiteReducePass);
        else
            Graphics::Blit(level[i], level[i + 1]);
    }
    adaptionSpeed = std::max(adaptionSpeed, 0.001f);
    tonemapMaterial->SetFloat(EffectProperties::AdaptionSpeed(), adaptionSpeed);
    // The texture is drawn over without being cleared, because its old content is the brightness
    // reached in the previous frame.
    adaptationTexture->MarkRestoreExpected();
    // A new texture has no earlier value to approach, so it takes the separate pass for a first
    // frame.
    Graphics::Blit(level[levels - 1], adaptationTexture, tonemapMaterial, fresh ? kFreshAdaptPass : kAdaptPass);
    middleGray = std::max(middleGray, 0.001f);
    // The white point is passed squared in the fourth component; the default 2 arrives as 4.
    tonemapMaterial->SetColor(EffectProperties::GreyWhite(),
                              Color{middleGray, middleGray, middleGray, whitePoint * whitePoint});
    tonemapMaterial->SetTexture(EffectProperties::AdaptationTex(), adaptationTexture.Get());
    if (autoWhite)
        Graphics::Blit(source, destination, tonemapMaterial, kAutoWhiteFinalPass);
    else if (tonemapperType == TonemapperType::Adaptive)
        Graphics::Blit(source, destination, tonemapMaterial, kAdaptiveFinalPass);
    else
    {
        // An unknown type is reported and the image copied. The branch does not return early, so
        // the textures below are still released.
        Debug::LogError(ambrel::NewString("Unknown tonemapper type: the image is copied unchanged."));
        Graphics::Blit(source, destination);
    }
    // These were borrowed for this frame alone; each level and the square go back once the final
    // blit is done.
    for (int32_t i = 0; i < levels; ++i)
        RenderTexture::ReleaseTemporary(level[i]);
    RenderTexture::ReleaseTemporary(square);
}
} // namespace ImageEffects

// Registers the enum, the settings and the working state. Fields marked kState are remade while
// running: the material, both textures, the format, the keys and the range factor.
AMBREL_CLASSES(ImageEffectsTonemapping)
{
    using namespace ambrel;
    using namespace ImageEffects;
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    using Fx = TonemappingEffect;
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "TonemapperType");
    DefineClass<Fx>(kGameSupportAssembly, kImageEffectsNamespace, "TonemappingEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Color Adjustments/Tonemapping"
        .Field("tonemapperType", &Fx::tonemapperType)
        .Field("adaptiveTextureSize", &Fx::adaptiveTextureSize)
        .Field("remapCurve", &Fx::remapCurve)
        .Field("curveTexture", &Fx::curveTexture, kState)
        .Field("exposure", &Fx::exposure)
        .Field("middleGray", &Fx::middleGray)
        .Field("whitePoint", &Fx::whitePoint)
        .Field("adaptionSpeed", &Fx::adaptionSpeed)
        .Field("tonemapShader", &Fx::tonemapShader)
        .Field("tonemapMaterial", &Fx::tonemapMaterial, kState)
        .Field("adaptationTexture", &Fx::adaptationTexture, kState)
        .Field("adaptationFormat", &Fx::adaptationFormat, kState)
        .Field("bakedKeys", &Fx::bakedKeys, kState)
        .Field("bakedRangeScale", &Fx::bakedRangeScale, kState)
        .Method<&Fx::Ctor>(".ctor")
        .Method<&Fx::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Fx::UpdateCurveTexture>("UpdateCurveTexture")
        .Method<&Fx::CreateAdaptationTexture>("CreateAdaptationTexture")
        .Method<&Fx::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectTransformsToLDR");
}
