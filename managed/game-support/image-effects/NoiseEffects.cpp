/*
 * Draws two kinds of film noise over a camera's image and registers both components with the
 * runtime. FilmicGrainEffect has PrepareResources ready its materials on each frame, packs its
 * settings into shader colours and leaves the drawing to DrawGrainGrid, straight into the
 * destination or by way of a smaller temporary texture. NoiseAndScratchesEffect decides in Start
 * whether it can run, clamps its settings on each frame and blits once with the material from
 * get_material. Both copy the source unchanged when they have nothing to draw with, and both drop
 * their materials in OnDisable, to be made again on demand.
 */
#include "managed/game-support/image-effects/NoiseEffects.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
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
using VeltoEngine::FilterMode;
using VeltoEngine::GL;
using VeltoEngine::Graphics;
using VeltoEngine::HideFlags;
using VeltoEngine::Random;
using VeltoEngine::Vector3;

namespace
{
// Packs a per-channel setting into the colour form that Material::SetColor takes; the fourth
// component is zero.
Color Widened(Vector3 v)
{
    return Color{v.x, v.y, v.z, 0.0f};
}
} // namespace

// ---- FilmicGrainEffect ----------------------------------------------------------------------
float FilmicGrainEffect::TileCount = 64.0f;

// Runs the base constructor first, then sets the defaults. useComputePath, monochromeGrain and the
// texture, shader and material references are not assigned here.
void FilmicGrainEffect::Ctor()
{
    CameraImageEffect::Ctor();
    intensityScale = 0.25f;
    overallIntensity = 0.5f;
    shadowIntensity = 1.0f;
    highlightIntensity = 1.0f;
    midGray = 0.2f;
    softness = 0.0f;
    channelIntensities = Vector3{1.0f, 1.0f, 1.0f};
    channelTiling = Vector3{64.0f, 64.0f, 64.0f};
    monochromeTiling = 64.0f;
    grainFilterMode = FilterMode::Bilinear;
}

// Either material may be missing, since the compute one is made just when that path is in use. The
// helper skips empty references and clears both, so the next PrepareResources starts again from
// the shaders.
void FilmicGrainEffect::OnDisable()
{
    DestroyOwnedMaterials({&grainMaterial, &computeGrainMaterial});
}

// Called from OnRenderImage on each frame, so switching useComputePath takes effect with the next
// image. The current materials are handed back to MaterialForShader along with their shaders, and
// its result replaces them.
bool FilmicGrainEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    grainMaterial = MaterialForShader(grainShader, grainMaterial);
    // OnRenderImage picks its material by this same test. The two must stay alike, or a frame
    // could choose the compute material without its having been requested here.
    if (useComputePath && computeSupported)
        computeGrainMaterial = MaterialForShader(computeGrainShader, computeGrainMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Draws separate quads instead of one full-screen blit because each tile needs its own random
// texture window. The caller must already have put the grain texture and the colours on the
// material; this method adds the source as main texture and selects the pass. The grain argument
// serves just for its width.
void FilmicGrainEffect::DrawGrainGrid(RenderTexture* source, RenderTexture* target, Material* material,
                                      Texture2D* grain, int32_t pass)
{
    // The quads below go to the active render target, so it is switched before any drawing. It
    // stays set on return.
    RenderTexture::set_active(target);
    const float n = static_cast<float>(grain->get_width());
    const float sourceWidth = static_cast<float>(source->get_width());
    // A source 1920 pixels wide gives 1920 / 64 = 30 tiles, so stepX is 1/30 of the width. The
    // count may be fractional.
    const float tiles = sourceWidth / TileCount;
    material->SetTexture(EffectProperties::MainTex(), source);
    GL::PushMatrix();
    GL::LoadOrtho();
    const float stepX = 1.0f / tiles;
    // The aspect ratio keeps the tiles square in pixels: at 1920 by 1080, 0.0333 * 1.778 is about
    // 0.0593 of the height, again 64 pixels. Since both steps are fractions of the image, a
    // smaller target of the same shape gets the same grid.
    const float stepY = stepX * (sourceWidth / static_cast<float>(source->get_height()));
    const float window = 1.0f / n;
    material->SetPass(pass);
    GL::Begin(GL::QUADS);
    // Tiles start inside the 0 to 1 square, but the last column or row may reach past 1: 1080 / 64
    // is 16.875, so a 17th row hangs over the edge. That covers the image without a gap.
    for (float x = 0.0f; x < 1.0f; x += stepX)
    {
        for (float y = 0.0f; y < 1.0f; y += stepY)
        {
            // Snaps the corner to a whole texel: with a 64-texel texture a draw of 0.37 becomes
            // floor(23.68) / 64 = 0.359. The width is used for both directions, so the grain
            // texture is expected to be square.
            const float u = std::floor(Random::Range(0.0f, 1.0f) * n) / n;
            const float v = std::floor(Random::Range(0.0f, 1.0f) * n) / n;
            GL::MultiTexCoord2(0, u, v);
            GL::MultiTexCoord2(1, 0.0f, 0.0f);
            GL::Vertex3(x, y, 0.1f);
            GL::MultiTexCoord2(0, u + window, v);
            GL::MultiTexCoord2(1, 1.0f, 0.0f);
            GL::Vertex3(x + stepX, y, 0.1f);
            GL::MultiTexCoord2(0, u + window, v + window);
            GL::MultiTexCoord2(1, 1.0f, 1.0f);
            GL::Vertex3(x + stepX, y + stepY, 0.1f);
            GL::MultiTexCoord2(0, u, v + window);
            GL::MultiTexCoord2(1, 0.0f, 1.0f);
            GL::Vertex3(x, y + stepY, 0.1f);
        }
    }
    GL::End();
    // Pairs with PushMatrix above and gives the caller its matrices back.
    GL::PopMatrix();
}

void FilmicGrainEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Dispatched virtually, so an override in a derived class is the one that runs. It has to come
    // before the material is chosen below, because it is what creates that material.
    const bool prepared = ambrel::CallVirtual<&CameraImageEffect::PrepareResources>(this);
    if (!prepared || !grainTexture)
    {
        // The destination is filled even when no grain can be drawn. The warning that follows is
        // for the missing texture alone; for an unsupported device PrepareResources has already
        // called WarnDisabled.
        Graphics::Blit(source, destination);
        if (prepared)
            Debug::LogWarning(ambrel::NewString("Noise and grain has no grain texture to draw with."), get_transform());
        return;
    }
    // Staying below 1 keeps the reduced texture from shrinking to nothing: at 0.99 a width of 1920
    // still leaves 19 pixels. The clamped value is stored back into the setting.
    softness = std::clamp(softness, 0.0f, 0.99f);
    // Monochrome grain weighs the three channels equally and ignores channelIntensities.
    const Color channels = monochromeGrain ? Color{1.0f, 1.0f, 1.0f, 0.0f} : Widened(channelIntensities);
    // The default 0.2 gives (0.2, 1.25, -5): the grey point, then the reciprocals of the spans
    // above and below it, the second one negated. Both divisions need midGray strictly between 0
    // and 1 to stay finite.
    const Color midGrey{midGray, 1.0f / (1.0f - midGray), -1.0f / midGray, 0.0f};
    // intensityScale multiplies all three strengths; the defaults give 0.5 * 0.25 = 0.125 overall
    // and 0.25 each for shadows and highlights.
    const Color intensities{overallIntensity * intensityScale, shadowIntensity * intensityScale,
                            highlightIntensity * intensityScale, 0.0f};
    const bool compute = useComputePath && computeSupported;
    Material* material = compute ? computeGrainMaterial.Get() : grainMaterial.Get();
    if (compute)
        material->SetFloat(EffectProperties::FrameCount(), static_cast<float>(VeltoEngine::Time::get_frameCount()));
    else
    {
        // Wrap and filter modes are set on the texture object itself, so other users of the same
        // texture see them too. The compute path leaves them as they are and takes the frame
        // number instead.
        grainTexture->set_wrapMode(VeltoEngine::TextureWrapMode::Repeat);
        grainTexture->set_filterMode(grainFilterMode);
        const float m = monochromeTiling;
        // Monochrome mode gives the three channels one common tiling, so they sample the same
        // grain.
        material->SetColor(EffectProperties::GrainTiling(),
                           monochromeGrain ? Color{m, m, m, 0.0f} : Widened(channelTiling));
    }
    material->SetTexture(EffectProperties::GrainTex(), grainTexture.Get());
    material->SetColor(EffectProperties::ChannelWeights(), channels);
    material->SetColor(EffectProperties::MidGrey(), midGrey);
    material->SetColor(EffectProperties::GrainIntensities(), intensities);
    // Passes: direct grid, then grid into the low-resolution texture and the
    // pass laying that over the image (the compute shader has each twice,
    // colour and monochrome, before its composite pass 4).
    const int32_t mono = compute && monochromeGrain ? 1 : 0;
    // Any real softness takes the two-step route. The compute material then uses pass 2, or 3 for
    // monochrome, followed by 4; the other material uses 2 followed by 1. Without softness it is a
    // single pass: 0, or 1 for compute monochrome.
    if (softness > VeltoEngine::Mathf::Epsilon)
    {
        // A softness of 0.5 turns 1920 by 1080 into 960 by 540; the fraction is cut off.
        RenderTexture* soft =
            RenderTexture::GetTemporary(static_cast<int32_t>(float(source->get_width()) * (1.0f - softness)),
                                        static_cast<int32_t>(float(source->get_height()) * (1.0f - softness)));
        DrawGrainGrid(source, soft, material, grainTexture, compute ? 2 + mono : 2);
        // The finished grid takes the place of the grain texture for the composite. This has to
        // wait until DrawGrainGrid is done, as that still samples the real grain; the next frame
        // binds the real one again.
        material->SetTexture(EffectProperties::GrainTex(), soft);
        Graphics::Blit(source, destination, material, compute ? 4 : 1);
        // The composite above reads this texture, so it goes back to the pool only now.
        RenderTexture::ReleaseTemporary(soft);
    }
    else
    {
        DrawGrainGrid(source, destination, material, grainTexture, mono);
    }
}

// ---- NoiseAndScratchesEffect ----------------------------------------------------------------
void NoiseAndScratchesEffect::Ctor()
{
    // These defaults already lie within the limits that ClampParameters enforces.
    monochrome = true;
    grainStrengthMin = 0.1f;
    grainStrengthMax = 0.2f;
    grainScale = 2.0f;
    scratchStrengthMin = 0.05f;
    scratchStrengthMax = 0.25f;
    scratchRate = 10.0f;
    scratchJitter = 0.01f;
}

// Settles once whether the component can run. A missing shader of either kind disables it; the
// fallback to the basic material is for a colour shader that is present but not supported.
void NoiseAndScratchesEffect::Start()
{
    if (!VeltoEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // Comes before the support checks because those call into both shaders.
    if (!basicNoiseShader || !colorNoiseShader)
    {
        Debug::Log(ambrel::Concat("Missing shader in ", VeltoEngine::ObjectToString::Call(this)), this);
        set_enabled(false);
        return;
    }
    // The basic shader is needed in either mode, so without support for it the component is
    // switched off even if the colour shader would work.
    if (!basicNoiseShader->get_isSupported())
        set_enabled(false);
    else if (!colorNoiseShader->get_isSupported())
        useBasicFallback = true;
}

void NoiseAndScratchesEffect::OnDisable()
{
    DestroyOwnedMaterials({&basicNoiseMaterial, &colorNoiseMaterial});
}

// Brings the settings into range and stores them back. OnRenderImage relies on two of the lower
// limits: grainScale and scratchRate are divisors there, so they must not reach zero.
void NoiseAndScratchesEffect::ClampParameters()
{
    grainStrengthMin = std::clamp(grainStrengthMin, 0.0f, 5.0f);
    grainStrengthMax = std::clamp(grainStrengthMax, 0.0f, 5.0f);
    grainScale = std::clamp(grainScale, 0.1f, 50.0f);
    scratchStrengthMin = std::clamp(scratchStrengthMin, 0.0f, 5.0f);
    scratchStrengthMax = std::clamp(scratchStrengthMax, 0.0f, 5.0f);
    scratchRate = std::clamp(scratchRate, 1.0f, 30.0f);
    scratchJitter = std::clamp(scratchJitter, 0.0f, 1.0f);
}

// Makes what is missing on first use and returns one of the two. The fields keep ownership, so
// callers must not destroy the result, and OnDisable ends its life.
Material* NoiseAndScratchesEffect::get_material()
{
    if (!basicNoiseMaterial)
    {
        basicNoiseMaterial = VeltoEngine::New<Material, &Material::CtorWithShader>(basicNoiseShader.Get());
        basicNoiseMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    }
    // The colour material is made even while monochrome is on, so toggling that setting later just
    // switches between two existing materials. With the fallback active it is not made.
    if (!colorNoiseMaterial && !useBasicFallback)
    {
        colorNoiseMaterial = VeltoEngine::New<Material, &Material::CtorWithShader>(colorNoiseShader.Get());
        colorNoiseMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    }
    return useBasicFallback || monochrome ? basicNoiseMaterial.Get() : colorNoiseMaterial.Get();
}

void NoiseAndScratchesEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    ClampParameters();
    if (scratchTimeLeft <= 0.0f)
    {
        // Averages scratchRate changes per second: at 10 the hold lies between 0 and 0.2 seconds,
        // 0.1 on average. A random value of 0.25 would give 0.25 * 2 / 10 = 0.05 seconds.
        scratchTimeLeft = Random::get_value() * 2.0f / scratchRate;
        scratchOffsetX = Random::get_value();
        scratchOffsetY = Random::get_value();
    }
    // Counted down after the test, so a new offset is used for at least the current frame, even
    // when its hold is shorter than the frame.
    scratchTimeLeft -= VeltoEngine::Time::get_deltaTime();
    Material* material = get_material();
    // Nothing to draw with: the image as it is, not a lost frame.
    if (!Ref<Material>(material) || !grainTexture || !scratchTexture)
    {
        Graphics::Blit(source, destination);
        return;
    }
    material->SetTexture(EffectProperties::GrainTex(), grainTexture.Get());
    material->SetTexture(EffectProperties::ScratchTex(), scratchTexture.Get());
    // A larger grainScale means fewer repeats and so coarser grain. On a 1920-pixel screen with a
    // 128-pixel texture, scale 2 gives 1920 / 128 * 0.5 = 7.5 repeats across.
    const float s = 1.0f / grainScale;
    const float screenWidth = float(VeltoEngine::Screen::get_width());
    const float screenHeight = float(VeltoEngine::Screen::get_height());
    // The grain gets a new offset on each frame, unlike the scratches, whose base offset is held.
    const float grainX = Random::get_value(), grainY = Random::get_value();
    material->SetColor(EffectProperties::GrainOffsetScale(),
                       Color{grainX, grainY, screenWidth / float(grainTexture->get_width()) * s,
                             screenHeight / float(grainTexture->get_height()) * s});
    // Shakes the held scratch offset by at most scratchJitter in each direction. The jitter is
    // added to a copy for the shader and never to the stored offset, so it does not build up.
    const float jitterX = Random::get_value() * scratchJitter, jitterY = Random::get_value() * scratchJitter;
    material->SetColor(EffectProperties::ScratchOffsetScale(),
                       Color{scratchOffsetX + jitterX, scratchOffsetY + jitterY,
                             screenWidth / float(scratchTexture->get_width()),
                             screenHeight / float(scratchTexture->get_height())});
    // Both strengths are drawn anew per frame, which makes the noise flicker between its limits.
    const float grainStrength = Random::Range(grainStrengthMin, grainStrengthMax);
    const float scratchStrength = Random::Range(scratchStrengthMin, scratchStrengthMax);
    material->SetColor(EffectProperties::Intensity(), Color{grainStrength, scratchStrength, 0.0f, 0.0f});
    Graphics::Blit(source, destination, material);
}
} // namespace ImageEffects

// Ties the names the runtime knows to the members of both structs. A field that is added, renamed
// or removed in the header has to be changed here as well.
AMBREL_CLASSES(ImageEffectsNoise)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // For fields that are rebuilt or recomputed while running, such as the materials, and so are
    // not stored with the component.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    using Grain = FilmicGrainEffect;
    DefineClass<Grain>(kGameSupportAssembly, kImageEffectsNamespace, "FilmicGrainEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Noise/Noise And Grain (Filmic)"
        .Field("intensityScale", &Grain::intensityScale)
        .Field("overallIntensity", &Grain::overallIntensity)
        .Field("shadowIntensity", &Grain::shadowIntensity)
        .Field("highlightIntensity", &Grain::highlightIntensity)
        .Field("midGray", &Grain::midGray)
        .Field("useComputePath", &Grain::useComputePath)
        .Field("softness", &Grain::softness)
        .Field("monochromeGrain", &Grain::monochromeGrain)
        .Field("channelIntensities", &Grain::channelIntensities)
        .Field("channelTiling", &Grain::channelTiling)
        .Field("monochromeTiling", &Grain::monochromeTiling)
        .Field("grainFilterMode", &Grain::grainFilterMode)
        .Field("grainTexture", &Grain::grainTexture)
        .Field("grainShader", &Grain::grainShader)
        .Field("grainMaterial", &Grain::grainMaterial, kState)
        .Field("computeGrainShader", &Grain::computeGrainShader)
        .Field("computeGrainMaterial", &Grain::computeGrainMaterial, kState)
        .StaticField("TileCount", &Grain::TileCount, kFieldPublic | kFieldStatic)
        .Method<&Grain::Ctor>(".ctor")
        .Method<&Grain::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
    using Scratches = NoiseAndScratchesEffect;
    // RangeAttribute follows the seven fields that ClampParameters limits. The limits themselves
    // are not given here, so ClampParameters is the place to change them.
    DefineClass<Scratches>(kGameSupportAssembly, kImageEffectsNamespace, "NoiseAndScratchesEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Noise/Noise and Scratches"
        .Field("monochrome", &Scratches::monochrome)
        .Field("useBasicFallback", &Scratches::useBasicFallback, kState)
        .Field("grainStrengthMin", &Scratches::grainStrengthMin)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("grainStrengthMax", &Scratches::grainStrengthMax)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("grainScale", &Scratches::grainScale)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("scratchStrengthMin", &Scratches::scratchStrengthMin)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("scratchStrengthMax", &Scratches::scratchStrengthMax)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("scratchRate", &Scratches::scratchRate)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("scratchJitter", &Scratches::scratchJitter)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("grainTexture", &Scratches::grainTexture)
        .Field("scratchTexture", &Scratches::scratchTexture)
        .Field("basicNoiseShader", &Scratches::basicNoiseShader)
        .Field("colorNoiseShader", &Scratches::colorNoiseShader)
        .Field("basicNoiseMaterial", &Scratches::basicNoiseMaterial, kState)
        .Field("colorNoiseMaterial", &Scratches::colorNoiseMaterial, kState)
        .Field("scratchTimeLeft", &Scratches::scratchTimeLeft, kState)
        .Field("scratchOffsetX", &Scratches::scratchOffsetX, kState)
        .Field("scratchOffsetY", &Scratches::scratchOffsetY, kState)
        .Method<&Scratches::Ctor>(".ctor")
        .Method<&Scratches::get_material>("get_material");
}
