/*
 * Recolours the rendered image in three ways: through curves baked into small 2D textures, through
 * a 3D lookup texture, and through a ramp texture. Each OnRenderImage first checks that its effect
 * can run, then binds its textures to a material and blits source to destination. In the curves
 * effect, refreshPending links set-up to drawing: Ctor and Start set it, and the next draw that
 * passes the check bakes the curves and clears it. The lookup effect keeps its 3D texture between
 * draws and falls back to an identity lookup when it has none. The block at the end registers the
 * classes with the managed runtime.
 */
#include "managed/game-support/image-effects/ColorCorrectionEffects.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>
#include <cmath>

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::Debug;
using VeltoEngine::Graphics;
using VeltoEngine::HideFlags;
using VeltoEngine::SystemInfo;
using VeltoEngine::TextureFormat;
using VeltoEngine::TextureWrapMode;

namespace
{
constexpr int32_t kCurveSamples = 256;

// From (0, 0) to (1, 1) with flat tangents at both keys.
AnimationCurve* DefaultCurve()
{
    // Every call builds new keys and a new curve, so the seven curves of one effect share nothing
    // and editing one leaves the others alone. Because of the flat tangents the curve eases in and
    // out instead of following the straight line, so it is not an exact identity remap.
    auto* keys = static_cast<ambrel::ArrayOf<VeltoEngine::Keyframe>*>(
        ambrel::NewArray(ambrel::ClassOf<VeltoEngine::Keyframe>(), 2));
    (*keys)[0].Ctor(0.0f, 0.0f, 0.0f, 0.0f);
    (*keys)[1].Ctor(1.0f, 1.0f, 0.0f, 0.0f);
    return ambrel::New<AnimationCurve>(keys);
}

Color Grey(float value)
{
    return Color{value, value, value, 1.0f};
}

// The curve textures are ARGB32, whose channels hold only 0 to 1, while a curve may overshoot
// between or beyond its keys: a value of 1.2 is stored as 1. A missing curve raises the managed
// null reference error instead of being skipped.
float Clamped(AnimationCurve* curve, float t)
{
    if (curve == nullptr)
        ambrel::RaiseNullReference();
    return std::clamp(curve->Evaluate(t), 0.0f, 1.0f);
}

// Creates the texture only while the reference is empty, so PrepareResources can call this
// repeatedly without losing baked texels. The height counts only at creation; an existing texture
// keeps its own.
void MakeCurveTexture(Ref<Texture2D>& texture, int32_t height)
{
    if (!texture)
        texture = VeltoEngine::New<Texture2D, &Texture2D::CtorLinear>(kCurveSamples, height, TextureFormat::ARGB32,
                                                                      false, true);
}

// Expects size * size * size colours with red varying fastest, then green, then blue, as both
// callers fill them. Apply has to follow SetPixels for the new texels to take effect.
Texture3D* NewLookup(int32_t size, ambrel::ArrayOf<Color>* colors)
{
    auto* lookup = VeltoEngine::New<Texture3D>(size, size, size, TextureFormat::ARGB32, false);
    lookup->SetPixels(colors);
    lookup->Apply(false);
    return lookup;
}

// The count must not be negative, since the cast to an unsigned length would turn it into a huge
// one.
ambrel::ArrayOf<Color>* NewColors(int32_t count)
{
    return static_cast<ambrel::ArrayOf<Color>*>(ambrel::NewArray(ambrel::ClassOf<Color>(), uintptr_t(count)));
}

// Clears the reference as well as destroying the texture, so a second call does nothing and
// OnRenderImage can tell that a lookup has to be made again.
void DestroyNow(Ref<Texture3D>& texture)
{
    if (texture)
        VeltoEngine::EngineObject::DestroyImmediate(texture.Get(), false);
    texture = nullptr;
}
} // namespace

// ---- ColorCorrectionCurvesEffect ------------------------------------------------------------
namespace
{
// The passes of the lookup shader: gamma rendering, and linear rendering
// looking up in gamma space, where lookups are authored.
enum LookupPass : int32_t
{
    // These values are handed to Blit as pass indices, so they must stay in step with the order of
    // the passes in the lookup shader.
    kLookupPassGamma = 0,
    kLookupPassLinear = 1,
};
} // namespace

void ColorCorrectionCurvesEffect::Ctor()
{
    CameraImageEffect::Ctor();
    redCurve = DefaultCurve();
    greenCurve = DefaultCurve();
    blueCurve = DefaultCurve();
    depthCurve = DefaultCurve();
    depthRedCurve = DefaultCurve();
    depthGreenCurve = DefaultCurve();
    depthBlueCurve = DefaultCurve();
    saturation = 1.0f;
    selectiveFromColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    selectiveToColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    refreshPending = true;
}

void ColorCorrectionCurvesEffect::Start()
{
    CameraImageEffect::Start();
    // Only marks the curves as stale; the baking waits for the first draw, when the textures are
    // known to be needed. A curve changed later shows only after BakeCurves runs again.
    refreshPending = true;
}

bool ColorCorrectionCurvesEffect::PrepareResources()
{
    // curvesMode matters only to this support check. Whether the depth curves are drawn is decided
    // by depthCorrection in OnRenderImage.
    CheckDeviceSupport(curvesMode == 1);
    curvesMaterial = MaterialForShader(curvesShader, curvesMaterial);
    depthCurvesMaterial = MaterialForShader(depthCurvesShader, depthCurvesMaterial);
    selectiveMaterial = MaterialForShader(selectiveShader, selectiveMaterial);
    MakeCurveTexture(rgbCurveTexture, 4);
    MakeCurveTexture(depthRgbCurveTexture, 4);
    MakeCurveTexture(depthCurveTexture, 1);
    for (Texture2D* texture : {rgbCurveTexture.Get(), depthRgbCurveTexture.Get(), depthCurveTexture.Get()})
    {
        // Set on every call, so textures made just above get the same settings as older ones.
        // Clamping keeps a lookup at the very end of a curve, input 1, from being filtered with
        // the entry for input 0.
        texture->set_hideFlags(HideFlags::DontSave);
        texture->set_wrapMode(TextureWrapMode::Clamp);
    }
    if (!supported)
        WarnDisabled();
    return supported;
}

void ColorCorrectionCurvesEffect::BakeCurves()
{
    // UpdateTextures can arrive here before anything has been drawn, so the textures are created
    // first. The result is ignored: the curves are baked even where the effect is not supported.
    PrepareResources();
    if (redCurve && greenCurve && blueCurve)
    {
        // Stepped in single precision as the editor does: 256 samples.
        for (float t = 0.0f; t <= 1.0f; t += 1.0f / 255.0f)
        {
            // The column comes from the same t that the curves are evaluated at, so a texel and
            // its value belong together: t = 0 fills column 0 and t = 1/255 fills column 1. The
            // loop stops once t passes 1, so x is at most 255, the last of the 256 columns.
            const int32_t x = static_cast<int32_t>(std::floor(t * 255.0f));
            rgbCurveTexture->SetPixel(x, 0, Grey(Clamped(redCurve, t)));
            rgbCurveTexture->SetPixel(x, 1, Grey(Clamped(greenCurve, t)));
            rgbCurveTexture->SetPixel(x, 2, Grey(Clamped(blueCurve, t)));
            depthCurveTexture->SetPixel(x, 0, Grey(Clamped(depthCurve, t)));
            depthRgbCurveTexture->SetPixel(x, 0, Grey(Clamped(depthRedCurve, t)));
            depthRgbCurveTexture->SetPixel(x, 1, Grey(Clamped(depthGreenCurve, t)));
            depthRgbCurveTexture->SetPixel(x, 2, Grey(Clamped(depthBlueCurve, t)));
        }
    }
    // Applied once after all the SetPixel calls rather than per texel. This also runs when a
    // colour curve is missing and the loop was skipped.
    rgbCurveTexture->Apply(true, false);
    depthRgbCurveTexture->Apply(true, false);
    depthCurveTexture->Apply(true, false);
}

void ColorCorrectionCurvesEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // Cleared only after baking, and reached only when the effect can run, so a request made while
    // it cannot stays pending until a later draw.
    if (refreshPending)
    {
        BakeCurves();
        refreshPending = false;
    }
    if (depthCorrection)
    {
        // The bit is or-ed into the camera's current mode so that flags other effects rely on
        // survive. It is set again on each draw while depthCorrection is on, and nothing in this
        // class clears it.
        VeltoEngine::Camera* camera = GetComponent<VeltoEngine::Camera>();
        const int32_t mode = static_cast<int32_t>(camera->get_depthTextureMode());
        camera->set_depthTextureMode(static_cast<VeltoEngine::DepthTextureMode>(mode | 1));
    }
    // Selective correction is a second blit that reads the result of the first, so the curves then
    // draw into a temporary texture of the source's size instead of the destination.
    RenderTexture* target = destination;
    if (selectiveCorrection)
        target = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0);
    Material* material = curvesMaterial;
    if (depthCorrection)
    {
        material = depthCurvesMaterial;
        material->SetTexture(EffectProperties::RgbCurveTex(), rgbCurveTexture.Get());
        material->SetTexture(EffectProperties::DepthCurveTex(), depthCurveTexture.Get());
        material->SetTexture(EffectProperties::DepthRgbCurveTex(), depthRgbCurveTexture.Get());
    }
    else
    {
        material->SetTexture(EffectProperties::RgbCurveTex(), rgbCurveTexture.Get());
    }
    // Set after the material is chosen, so saturation applies with or without depth correction.
    material->SetFloat(EffectProperties::Saturation(), saturation);
    Graphics::Blit(source, target, material);
    if (selectiveCorrection)
    {
        selectiveMaterial->SetColor(EffectProperties::SelectiveKeyColor(), selectiveFromColor);
        selectiveMaterial->SetColor(EffectProperties::SelectiveTargetColor(), selectiveToColor);
        Graphics::Blit(target, destination, selectiveMaterial);
        // Must come after the second blit, which still reads from target. The test is the same as
        // the one that allocated it, so the destination itself is never released here.
        RenderTexture::ReleaseTemporary(target);
    }
}

// ---- ColorCorrectionLookupEffect ------------------------------------------------------------
void ColorCorrectionLookupEffect::Ctor()
{
    CameraImageEffect::Ctor();
    sourceTextureName = ambrel::NewString("");
}

bool ColorCorrectionLookupEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    lookupMaterial = MaterialForShader(lookupShader, lookupMaterial);
    // Missing 3D texture support leads to the warning but is not part of the returned condition,
    // which is why OnRenderImage tests it again.
    if (!supported || !SystemInfo::get_supports3DTextures())
        WarnDisabled();
    return supported;
}

void ColorCorrectionLookupEffect::OnDisable()
{
    // Only the material goes here, and PrepareResources asks for it again on the next draw. The
    // lookup texture stays until OnDestroy, because a converted one could not be rebuilt from the
    // name alone.
    DestroyOwnedMaterials({&lookupMaterial});
}

void ColorCorrectionLookupEffect::OnDestroy()
{
    DestroyNow(lookupTexture);
}

void ColorCorrectionLookupEffect::SetIdentityLookup()
{
    // With 16 steps the indices run from 0 to 15, so dividing by 15 reaches exactly 0 and 1 at the
    // ends. Texel i = 3, j = 2, k = 1 lands at 3 + 32 + 256 = 291 and holds red 3/15 = 0.2.
    constexpr int32_t kSize = 16;
    ambrel::ArrayOf<Color>* colors = NewColors(kSize * kSize * kSize);
    for (int32_t k = 0; k < kSize; ++k)
        for (int32_t j = 0; j < kSize; ++j)
            for (int32_t i = 0; i < kSize; ++i)
                (*colors)[i + kSize * j + kSize * kSize * k] = Color{i / 15.0f, j / 15.0f, k / 15.0f, 1.0f};
    DestroyNow(lookupTexture);
    lookupTexture = NewLookup(kSize, colors);
    sourceTextureName = ambrel::NewString("");
}

bool ColorCorrectionLookupEffect::ValidDimensions(Texture2D* texture)
{
    if (!Ref<Texture2D>(texture))
        return false;
    // Slices of d x d side by side: anything wider is not d slices of d.
    const int32_t width = texture->get_width(), height = texture->get_height();
    // A 256 x 16 strip passes, since 16 * 16 = 256, while a 256 x 256 image fails. The height test
    // rejects an empty texture, for which 0 * 0 == 0 would hold. The product is taken in 64 bits
    // because a height of 65536 would already overflow 32.
    return height > 0 && int64_t(height) * height == width;
}

void ColorCorrectionLookupEffect::Convert(Texture2D* texture, ambrel::String* name)
{
    if (!Ref<Texture2D>(texture))
    {
        // Tested apart from the shape so that the message fits the cause. The current lookup and
        // its name are left as they were.
        Debug::LogError(ambrel::NewString("Couldn't convert the texture to a 3D lookup texture: no texture given."));
        return;
    }
    if (!ValidDimensions(texture))
    {
        Debug::LogWarning(ambrel::Concat("The given 2D texture ", texture->get_name(),
                                         " cannot be used as a 3D lookup texture: it must be d^2 x d texels."));
        sourceTextureName = ambrel::NewString("");
        return;
    }
    const int32_t d = texture->get_height();
    ambrel::ArrayOf<Color>* strip = texture->GetPixels();
    // For d = 16, the texel i = 3, j = 0, k = 2 goes to index 3 + 0 + 512 = 515. It is read from
    // column 3 + 32 = 35 of row 15, at index 35 + 256 * 15 = 3875, as a row of the strip is d * d
    // texels long.
    ambrel::ArrayOf<Color>* colors = NewColors(d * d * d);
    // Slice k of the blue axis lies at horizontal offset d * k; green runs
    // downwards in the strip.
    for (int32_t k = 0; k < d; ++k)
        for (int32_t j = 0; j < d; ++j)
            for (int32_t i = 0; i < d; ++i)
                (*colors)[i + d * j + d * d * k] = (*strip)[(i + d * k) + d * d * (d - 1 - j)];
    // The new colours are complete by now, so the old lookup is given up only after the input has
    // passed every check.
    DestroyNow(lookupTexture);
    lookupTexture = NewLookup(d, colors);
    sourceTextureName = name;
}

void ColorCorrectionLookupEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The virtual call runs the override of the object's actual class. If either test fails, the
    // image is copied unchanged so that the destination is still filled.
    if (!ambrel::CallVirtual<&CameraImageEffect::PrepareResources>(this) || !SystemInfo::get_supports3DTextures())
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Covers both a lookup that was never made and one that has been destroyed. Setting the
    // identity also resets sourceTextureName.
    if (!lookupTexture)
        SetIdentityLookup();
    const float n = static_cast<float>(lookupTexture->get_width());
    lookupTexture->set_wrapMode(TextureWrapMode::Clamp);
    // Applied as c * scale + offset, these move a colour from 0..1 onto the span between the
    // centres of the first and last texels. For n = 16 the scale is 0.9375 and the offset 0.03125,
    // so 0 maps to 0.03125 and 1 to 0.96875. Without them the ends of the range would fall on the
    // texture's border and the identity would shift colours.
    lookupMaterial->SetFloat(EffectProperties::LookupScale(), (n - 1.0f) / n);
    lookupMaterial->SetFloat(EffectProperties::LookupOffset(), 1.0f / (2.0f * n));
    lookupMaterial->SetTexture(EffectProperties::LookupTex(), lookupTexture.Get());
    const bool linear = VeltoEngine::QualitySettings::get_activeColorSpace() == VeltoEngine::ColorSpace::Linear;
    Graphics::Blit(source, destination, lookupMaterial, linear ? kLookupPassLinear : kLookupPassGamma);
}

// ---- ColorCorrectionRampEffect --------------------------------------------------------------
void ColorCorrectionRampEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // The material comes from the base class; only the ramp is bound here, on each draw, so a
    // changed rampTexture shows at the next one.
    Ref<Material> ramp = get_material();
    ramp->SetTexture(EffectProperties::RampTex(), rampTexture.Get());
    Graphics::Blit(source, destination, ramp);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsColorCorrection)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // Marks what is worked out at run time, such as materials, textures and the pending flag, so
    // that it is not serialized. For the lookup effect this means that sourceTextureName is saved
    // but the converted texture is not.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    using Curves = ColorCorrectionCurvesEffect;
    DefineClass<Curves>(kGameSupportAssembly, kImageEffectsNamespace, "ColorCorrectionCurvesEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine",
                   "AddComponentMenu") // "Image Effects/Color Adjustments/Color Correction (Curves, Saturation)"
        .Field("redCurve", &Curves::redCurve)
        .Field("greenCurve", &Curves::greenCurve)
        .Field("blueCurve", &Curves::blueCurve)
        .Field("depthCorrection", &Curves::depthCorrection)
        .Field("depthCurve", &Curves::depthCurve)
        .Field("depthRedCurve", &Curves::depthRedCurve)
        .Field("depthGreenCurve", &Curves::depthGreenCurve)
        .Field("depthBlueCurve", &Curves::depthBlueCurve)
        .Field("curvesMaterial", &Curves::curvesMaterial, kState)
        .Field("depthCurvesMaterial", &Curves::depthCurvesMaterial, kState)
        .Field("selectiveMaterial", &Curves::selectiveMaterial, kState)
        .Field("rgbCurveTexture", &Curves::rgbCurveTexture, kState)
        .Field("depthRgbCurveTexture", &Curves::depthRgbCurveTexture, kState)
        .Field("depthCurveTexture", &Curves::depthCurveTexture, kState)
        .Field("saturation", &Curves::saturation)
        .Field("selectiveCorrection", &Curves::selectiveCorrection)
        .Field("selectiveFromColor", &Curves::selectiveFromColor)
        .Field("selectiveToColor", &Curves::selectiveToColor)
        .Field("curvesMode", &Curves::curvesMode)
        .Field("depthCurvesShader", &Curves::depthCurvesShader)
        .Field("curvesShader", &Curves::curvesShader)
        .Field("selectiveShader", &Curves::selectiveShader)
        .Field("refreshPending", &Curves::refreshPending, kState)
        .Method<&Curves::Ctor>(".ctor")
        .Method<&Curves::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Curves::BakeCurves>("BakeCurves")
        .Method<&Curves::UpdateTextures>("UpdateTextures");
    using Lookup = ColorCorrectionLookupEffect;
    // PrepareResources is registered as virtual because OnRenderImage reaches it through
    // CallVirtual on the base class's method.
    DefineClass<Lookup>(kGameSupportAssembly, kImageEffectsNamespace, "ColorCorrectionLookupEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine",
                   "AddComponentMenu") // "Image Effects/Color Adjustments/Color Correction (3D Lookup Texture)"
        .Field("lookupShader", &Lookup::lookupShader)
        .Field("lookupMaterial", &Lookup::lookupMaterial, kState)
        .Field("lookupTexture", &Lookup::lookupTexture, kState)
        .Field("sourceTextureName", &Lookup::sourceTextureName)
        .Method<&Lookup::Ctor>(".ctor")
        .Method<&Lookup::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&Lookup::SetIdentityLookup>("SetIdentityLookup")
        .Method<&Lookup::ValidDimensions>("ValidDimensions")
        .Method<&Lookup::Convert>("Convert");
    DefineClass<ColorCorrectionRampEffect>(kGameSupportAssembly, kImageEffectsNamespace, "ColorCorrectionRampEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Color Adjustments/Color Correction (Ramp)"
        .Field("rampTexture", &ColorCorrectionRampEffect::rampTexture);
}
