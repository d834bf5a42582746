/*
 * Draws the vignette and colour fringes in up to three stages, passing the picture on through
 * temporaries. BlurredHalf makes a soft half-size copy when edgeBlur is set, the vignette pass
 * combines it with the source into a full-size temporary, and the aberration pass writes the
 * destination. With edgeBlur and vignetteStrength both zero the first two stages are skipped and
 * the aberration pass reads the source directly. The materials come from PrepareResources and are
 * kept until OnDisable.
 */
#include "managed/game-support/image-effects/Vignette.h"

#include "managed/engine-api/Mathf.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::Graphics;
using VeltoEngine::Mathf;
using VeltoEngine::RenderTextureFormat;

namespace
{
// The passes of the chromatic aberration shader.
enum AberrationPass : int32_t
{
    // These values are handed to Blit as pass indices, so they must follow the order of the passes
    // in the shader.
    kAberrationPassHalfCopy = 0,
    kAberrationPassLateral = 1,      // the lateral shift
    kAberrationPassLateralAxial = 2, // the same with axial fringes around bright areas
};
// The vignette shader's one pass.
constexpr int32_t kVignettePass = 0;
} // namespace

void VignetteEffect::Ctor()
{
    CameraImageEffect::Ctor();
    aberrationMode = AberrationMode::Simple;
    vignetteStrength = 0.036f;
    lateralAberration = 0.2f;
    axialAberration = 0.5f;
    edgeBlur = 0.0f;
    blurSpread = 0.75f;
    luminanceFalloff = 0.25f;
    axialBlurDistance = 2.5f;
}

void VignetteEffect::OnDisable()
{
    DestroyOwnedMaterials({&vignetteMaterial, &blurMaterial, &aberrationMaterial});
}

bool VignetteEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    vignetteMaterial = MaterialForShader(vignetteShader, vignetteMaterial);
    blurMaterial = MaterialForShader(blurShader, blurMaterial);
    aberrationMaterial = MaterialForShader(aberrationShader, aberrationMaterial);
    // Tested once, after all three materials have been requested, so one check covers the whole
    // set.
    if (!supported)
        WarnDisabled();
    return supported;
}

// Copies the source to half size, then runs two rounds of a vertical and a horizontal blur. Each
// blit reads one temporary and writes another, and the one just read is released at once, so no
// more than two are held here at a time.
RenderTexture* VignetteEffect::BlurredHalf(RenderTexture* source, int32_t width, int32_t height)
{
    const RenderTextureFormat format = source->get_format();
    const int32_t w = width / 2;
    const int32_t h = height / 2;
    RenderTexture* half = RenderTexture::GetTemporary(w, h, 0, format);
    Graphics::Blit(source, half, aberrationMaterial, kAberrationPassHalfCopy);
    const float step = blurSpread * kBlurStep;
    // The casts matter: integer division would turn 1920 / 1080 into 1 instead of 1.78.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    for (int i = 0; i < 2; ++i)
    {
        blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{0.0f, step, 0.0f, 0.0f});
        RenderTexture* other = RenderTexture::GetTemporary(w, h, 0, format);
        Graphics::Blit(half, other, blurMaterial);
        RenderTexture::ReleaseTemporary(half);
        // Texture coordinates run from 0 to 1 on both axes, so the horizontal step is divided by
        // the aspect to cover the same distance in pixels. With blurSpread 0.75 at 1920 x 1080,
        // the vertical step 0.00146 and the horizontal step 0.00082 both come to about 1.6
        // full-size pixels.
        blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{step / aspect, 0.0f, 0.0f, 0.0f});
        half = RenderTexture::GetTemporary(w, h, 0, format);
        Graphics::Blit(other, half, blurMaterial);
        RenderTexture::ReleaseTemporary(other);
    }
    return half;
}

void VignetteEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    const int32_t width = source->get_width();
    const int32_t height = source->get_height();
    RenderTexture* color = nullptr;
    RenderTexture* half = nullptr;
    const bool prePass = edgeBlur != 0.0f || vignetteStrength != 0.0f;
    if (prePass)
    {
        color = RenderTexture::GetTemporary(width, height, 0, source->get_format());
        if (edgeBlur != 0.0f)
            half = BlurredHalf(source, width, height);
        // Maps a strength from 0 up to, but not including, 1 onto an open-ended factor: 0 gives 0,
        // 0.036 about 0.037, 0.5 gives 1 and 0.9 gives 9. The next line treats edgeBlur the same
        // way.
        vignetteMaterial->SetFloat(EffectProperties::Intensity(), 1.0f / (1.0f - vignetteStrength) - 1.0f);
        vignetteMaterial->SetFloat(EffectProperties::Blur(), 1.0f / (1.0f - edgeBlur) - 1.0f);
        // This is null when edgeBlur is 0; the Blur factor set above is 0 in that case too.
        vignetteMaterial->SetTexture(EffectProperties::BlurredTex(), half);
        Graphics::Blit(source, color, vignetteMaterial, kVignettePass);
    }
    aberrationMaterial->SetFloat(EffectProperties::LateralAberration(), lateralAberration);
    aberrationMaterial->SetFloat(EffectProperties::AxialAberration(), axialAberration);
    aberrationMaterial->SetColor(EffectProperties::BlurDistance(),
                                 Color{-axialBlurDistance, axialBlurDistance, 0.0f, 0.0f});
    // A falloff of 0.25 gives a factor of 4, and smaller falloffs give larger ones. Zero and
    // negative values are raised to Epsilon first, so the divisor stays positive.
    aberrationMaterial->SetFloat(EffectProperties::LuminanceFactor(),
                                 1.0f / Mathf::Max(Mathf::Epsilon, luminanceFalloff));
    RenderTexture* input = prePass ? color : source;
    // The shifted samples can fall outside the image near its borders; clamping repeats the edge
    // colour there, where wrapping would bring in the opposite side.
    input->set_wrapMode(VeltoEngine::TextureWrapMode::Clamp);
    Graphics::Blit(input, destination, aberrationMaterial,
                   aberrationMode == AberrationMode::Advanced ? kAberrationPassLateralAxial : kAberrationPassLateral);
    // Both stay null when their stage was skipped. They are released only here, after the last
    // blit that reads from the chain.
    if (color != nullptr)
        RenderTexture::ReleaseTemporary(color);
    if (half != nullptr)
        RenderTexture::ReleaseTemporary(half);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsVignette)
{
    using namespace ambrel;
    using namespace ImageEffects;
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "AberrationMode");
    DefineClass<VignetteEffect>(kGameSupportAssembly, kImageEffectsNamespace, "VignetteEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Camera/Vignette and Chromatic Aberration"
        .Field("aberrationMode", &VignetteEffect::aberrationMode)
        .Field("vignetteStrength", &VignetteEffect::vignetteStrength)
        .Field("lateralAberration", &VignetteEffect::lateralAberration)
        .Field("axialAberration", &VignetteEffect::axialAberration)
        .Field("edgeBlur", &VignetteEffect::edgeBlur)
        .Field("blurSpread", &VignetteEffect::blurSpread)
        .Field("luminanceFalloff", &VignetteEffect::luminanceFalloff)
        .Field("axialBlurDistance", &VignetteEffect::axialBlurDistance)
        .Field("vignetteShader", &VignetteEffect::vignetteShader)
        .Field("blurShader", &VignetteEffect::blurShader)
        .Field("aberrationShader", &VignetteEffect::aberrationShader)
        .Field("vignetteMaterial", &VignetteEffect::vignetteMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("blurMaterial", &VignetteEffect::blurMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("aberrationMaterial", &VignetteEffect::aberrationMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&VignetteEffect::Ctor>(".ctor")
        .Method<&VignetteEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
