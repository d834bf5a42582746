/*
 * Darkens the camera image where nearby geometry blocks ambient light, with two separate effects
 * that share no state. Both follow the same path: a first pass writes an occlusion value into a
 * temporary texture, optional passes blur it, and a last pass combines it with the source into the
 * destination. One effect leans on CameraImageEffect for its support checks and material; the
 * other is a plain MonoBehaviour that checks support in Start and builds its own. Settings travel
 * through the material, so they must be set before the Blit that reads them, and a temporary
 * texture is released after its last reader has run.
 */
#include "managed/game-support/image-effects/AmbientOcclusion.h"

#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>
#include <cmath>

namespace ImageEffects
{
using VeltoEngine::Camera;
using VeltoEngine::Color;
using VeltoEngine::DepthTextureMode;
using VeltoEngine::Graphics;
using VeltoEngine::HideFlags;
using VeltoEngine::Matrix4x4;
using VeltoEngine::SystemInfo;

namespace
{
// Combined with the camera's other depth modes by a bitwise or, so it must stay a single bit.
constexpr int32_t kDepthNormalsBit = 2;
// Three passes that find the openness, one blur and one apply; the highest index used is therefore
// 4.
constexpr int32_t kOcclusionPasses = 5;
constexpr int32_t kDepthFormat = 1;
} // namespace

// ---- AmbientObscuranceEffect -----------------------------------------------------------------
void AmbientObscuranceEffect::Ctor()
{
    CameraImageEffect::Ctor();
    obscuranceIntensity = 0.5f;
    sampleRadius = 0.2f;
    blurPasses = 1;
    blurSpread = 1.25f;
    // A shift of 0 means full size, so by default the upscale pass does not run.
    downsampleShift = 0;
}

void AmbientObscuranceEffect::OnDisable()
{
    DestroyOwnedMaterials({&obscuranceMaterial});
}

bool AmbientObscuranceEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    obscuranceMaterial = MaterialForShader(obscuranceShader, obscuranceMaterial);
    if (!supported)
        WarnDisabled();
    // Read after both calls above, so a failure that either of them records in the flag counts.
    return supported;
}

void AmbientObscuranceEffect::SetProjection()
{
    Ref<Camera> camera = GetComponent<Camera>();
    const Matrix4x4 p = camera->get_projectionMatrix();
    const float* m = p.Data();
    const float screenWidth = static_cast<float>(VeltoEngine::Screen::get_width());
    const float screenHeight = static_cast<float>(VeltoEngine::Screen::get_height());
    // Packs two scales (x, y) and two offsets (z, w) that turn a pixel position into a view-plane
    // position. With a width of 1000, m[0] = 1 and m[2] = 0, x is -0.002 and z is 1: column 0
    // gives 1, column 500 gives 0 and column 1000 gives -1. m[0] and m[5] are divisors and must
    // not be zero.
    obscuranceMaterial->SetColor(
        EffectProperties::ProjectionInfo(),
        Color{-2.0f / (screenWidth * m[0]), -2.0f / (screenHeight * m[5]), (1.0f - m[2]) / m[0], (1.0f + m[6]) / m[5]});
    obscuranceMaterial->SetMatrix(EffectProperties::InverseProjection(), Matrix4x4::Inverse(p));
}

namespace
{
// The passes of the obscurance shader.
enum ObscurancePass : int32_t
{
    // These values are handed to Blit as pass indexes, so they have to follow the order of the
    // passes in the shader. Index 3 is not used here, hence the gap.
    kObscurancePassFind = 0,    // twelve spiral taps within the radius
    kObscurancePassBlur = 1,    // nine taps along the blur direction
    kObscurancePassApply = 2,   // multiplies the image by the obscurance
    kObscurancePassUpscale = 4, // copies a half-size obscurance up
};

// The passes of the occlusion shader (its first three find the openness with
// 8, 14 or 26 taps, by the sample count).
enum OcclusionPass : int32_t
{
    // Starts at 3 because indexes 0 to 2 come straight from sampleQuality.
    kOcclusionPassBlur = 3,  // five taps along the blur offsets
    kOcclusionPassApply = 4, // darkens the image by the openness
};
} // namespace

void AmbientObscuranceEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The material is used below without a test, which relies on a false result whenever it could
    // not be prepared.
    if (!PrepareOrCopy(source, destination))
        return;
    // Sent for each image, since the projection and the screen size can change between frames.
    SetProjection();
    Material* material = obscuranceMaterial;
    material->SetTexture(EffectProperties::RandomTex(), randomTexture);
    material->SetFloat(EffectProperties::Radius(), sampleRadius);
    material->SetFloat(EffectProperties::RadiusSquared(), sampleRadius * sampleRadius);
    material->SetFloat(EffectProperties::Intensity(), obscuranceIntensity);
    material->SetFloat(EffectProperties::BlurDistance(), blurSpread);

    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    // The shift halves the size per step: 1920 x 1080 with a shift of 1 gives 960 x 540.
    RenderTexture* ao = RenderTexture::GetTemporary(w >> downsampleShift, h >> downsampleShift);
    Graphics::Blit(source, ao, material, kObscurancePassFind);
    if (downsampleShift > 0)
    {
        // Taken before the small texture is released, so the pool cannot hand out the same texture
        // as source and target. Afterwards ao is full size in either case, which the blur loop and
        // the final pass build on.
        RenderTexture* full = RenderTexture::GetTemporary(w, h);
        Graphics::Blit(ao, full, material, kObscurancePassUpscale);
        RenderTexture::ReleaseTemporary(ao);
        ao = full;
    }
    // One round is two blits, across into t and then down into a new ao, so a blur over an area
    // costs two one-dimensional passes. At the end of a round ao is again the single texture held.
    // With blurPasses at 0 the unblurred result is used.
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        material->SetColor(EffectProperties::BlurDirection(), Color{1.0f, 0.0f, 0.0f, 0.0f});
        RenderTexture* t = RenderTexture::GetTemporary(w, h);
        Graphics::Blit(ao, t, material, kObscurancePassBlur);
        RenderTexture::ReleaseTemporary(ao);
        // The direction lives in the shared material, so it must change between the two blits;
        // otherwise both would blur across.
        material->SetColor(EffectProperties::BlurDirection(), Color{0.0f, 1.0f, 0.0f, 0.0f});
        ao = RenderTexture::GetTemporary(w, h);
        Graphics::Blit(t, ao, material, kObscurancePassBlur);
        RenderTexture::ReleaseTemporary(t);
    }
    material->SetTexture(EffectProperties::OcclusionTex(), ao);
    Graphics::Blit(source, destination, material, kObscurancePassApply);
    // Released last, because the apply pass still samples it through the material.
    RenderTexture::ReleaseTemporary(ao);
}

// ---- AmbientOcclusionEffect ------------------------------------------------------------------
void AmbientOcclusionEffect::Ctor()
{
    sampleRadius = 0.4f;
    sampleQuality = OcclusionSampleCount::Medium;
    occlusionStrength = 1.5f;
    blurAmount = 2;
    downsampleFactor = 2;
    attenuation = 1.0f;
    minDepthDifference = 0.01f;
    // Stays false until Start has proved otherwise, so an image that arrives earlier is merely
    // copied.
    occlusionSupported = false;
}

void AmbientOcclusionEffect::Start()
{
    if (SystemInfo::get_supportsImageEffects() && SystemInfo::SupportsRenderTextureFormat(kDepthFormat))
    {
        CreateOcclusionMaterials();
        // A shader with another number of passes would make the fixed pass indexes point at the
        // wrong pass or at none, so it counts as unsupported.
        if (occlusionMaterial && occlusionMaterial->get_passCount() == kOcclusionPasses)
        {
            occlusionSupported = true;
            return;
        }
    }
    occlusionSupported = false;
    set_enabled(false);
}

void AmbientOcclusionEffect::OnEnable()
{
    Ref<Camera> camera = GetComponent<Camera>();
    // Adds the bit to what is already set, so modes that other components asked for survive: 1
    // becomes 3, and 2 stays 2. OnDisable does not take the bit away again, as another effect may
    // depend on it.
    camera->set_depthTextureMode(
        static_cast<DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthNormalsBit));
}

void AmbientOcclusionEffect::OnDisable()
{
    // The material is marked HideAndDontSave, so it is not cleaned up along with the scene and has
    // to be destroyed here.
    if (occlusionMaterial)
        VeltoEngine::EngineObject::DestroyImmediate(occlusionMaterial.Get(), false);
}

void AmbientOcclusionEffect::CreateOcclusionMaterials()
{
    // Can be called repeatedly, as an existing material is kept. With no shader, or an unsupported
    // one, the material stays empty, and Start turns that into a disabled effect.
    if (occlusionMaterial || !occlusionShader || !occlusionShader->get_isSupported())
        return;
    occlusionMaterial = VeltoEngine::New<Material, &Material::CtorWithShader>(occlusionShader.Get());
    occlusionMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    // Bound once per material, so a randomTexture assigned later reaches the shader with the next
    // material that is made.
    occlusionMaterial->SetTexture(EffectProperties::RandomTex(), randomTexture);
}

// Writes the limited values back into the fields, so an out-of-range setting from a script is
// changed for good. The limits repeat the ranges noted at the registration below; change both
// together.
void AmbientOcclusionEffect::ClampSettings()
{
    // The lower limit of 1 also protects the division of the image size: a factor of 0 becomes 1,
    // which is full size.
    downsampleFactor = std::clamp(downsampleFactor, 1, 6);
    sampleRadius = std::clamp(sampleRadius, 0.05f, 1.0f);
    minDepthDifference = std::clamp(minDepthDifference, 0.00001f, 0.5f);
    occlusionStrength = std::clamp(occlusionStrength, 0.5f, 4.0f);
    // Its reciprocal goes to the shader; the limits keep that between 0.5 and 5.
    attenuation = std::clamp(attenuation, 0.2f, 2.0f);
    blurAmount = std::clamp(blurAmount, 0, 4);
}

// Takes over ao and releases it; the caller gets a different texture back and must release that
// one instead. The result has the size of source, so blurring also brings a reduced ao up to full
// size.
RenderTexture* AmbientOcclusionEffect::Blur(RenderTexture* source, RenderTexture* ao)
{
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    const float amount = static_cast<float>(blurAmount);
    RenderTexture* bx = RenderTexture::GetTemporary(w, h, 0);
    // Turns the amount from pixels into texture coordinates: 2 at a width of 1920 is 2 / 1920,
    // about 0.00104. The division is done in floating point because amount is a float.
    occlusionMaterial->SetColor(EffectProperties::BlurOffsets(), Color{amount / w, 0.0f, 0.0f, 0.0f});
    occlusionMaterial->SetTexture(EffectProperties::OcclusionTex(), ao);
    Graphics::Blit(nullptr, bx, occlusionMaterial, kOcclusionPassBlur);
    RenderTexture::ReleaseTemporary(ao);
    RenderTexture* by = RenderTexture::GetTemporary(w, h, 0);
    occlusionMaterial->SetColor(EffectProperties::BlurOffsets(), Color{0.0f, amount / h, 0.0f, 0.0f});
    // The second pass must read the result of the first, so the texture is rebound along with the
    // offset.
    occlusionMaterial->SetTexture(EffectProperties::OcclusionTex(), bx);
    Graphics::Blit(source, by, occlusionMaterial, kOcclusionPassBlur);
    RenderTexture::ReleaseTemporary(bx);
    return by;
}

void AmbientOcclusionEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // An effect that cannot run still hands the camera its image.
    if (!occlusionSupported || !occlusionShader || !occlusionShader->get_isSupported())
    {
        set_enabled(false);
        Graphics::Blit(source, destination);
        return;
    }
    CreateOcclusionMaterials();
    // Has to come before the size below is divided by downsampleFactor.
    ClampSettings();
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    RenderTexture* ao = RenderTexture::GetTemporary(w / downsampleFactor, h / downsampleFactor, 0);

    Ref<Camera> camera = GetComponent<Camera>();
    const float farClip = camera->get_farClipPlane();
    // Half the view's height at the far plane; 0.017453292 converts degrees to radians. With a
    // field of view of 60 and a far plane at 1000, y is tan(30 degrees) x 1000, about 577.4, and
    // an aspect of 16:9 makes x about 1026.4.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * farClip;
    const float x = y * camera->get_aspect();
    occlusionMaterial->SetColor(EffectProperties::FarCorner(), Color{x, y, farClip, 0.0f});
    // Without a random texture the divisors stay 1, so the scale below remains defined.
    float noiseWidth = 1.0f, noiseHeight = 1.0f;
    if (randomTexture)
    {
        noiseWidth = static_cast<float>(randomTexture->get_width());
        noiseHeight = static_cast<float>(randomTexture->get_height());
    }
    // Says how often the noise texture repeats across the occlusion texture: 960 x 540 with 64 x
    // 64 noise gives 15 and about 8.4. It uses the size of ao, not of source, since the finding
    // pass draws into ao.
    occlusionMaterial->SetColor(EffectProperties::NoiseScale(),
                                Color{static_cast<float>(ao->get_width()) / noiseWidth,
                                      static_cast<float>(ao->get_height()) / noiseHeight, 0.0f, 0.0f});
    occlusionMaterial->SetColor(EffectProperties::Params(),
                                Color{sampleRadius, minDepthDifference, 1.0f / attenuation, occlusionStrength});
    // The sample count setting doubles as the pass index, so its values must stay 0 to 2. The
    // image is passed along just when no blur follows.
    Graphics::Blit(blurAmount == 0 ? source : nullptr, ao, occlusionMaterial, static_cast<int32_t>(sampleQuality));
    // Blur has already released the old texture, so ao must be replaced by its result before it is
    // used again.
    if (blurAmount > 0)
        ao = Blur(source, ao);
    occlusionMaterial->SetTexture(EffectProperties::OcclusionTex(), ao);
    Graphics::Blit(source, destination, occlusionMaterial, kOcclusionPassApply);
    RenderTexture::ReleaseTemporary(ao);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsAmbientOcclusion)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // FieldAttribute and MethodAttribute name no target and belong to the entry just before them,
    // so these lines must move together. The material is private and not serialized because
    // PrepareResources makes it from the shader at run time.
    DefineClass<AmbientObscuranceEffect>(kGameSupportAssembly, kImageEffectsNamespace, "AmbientObscuranceEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Rendering/Screen Space Ambient Obscurance"
        .Field("obscuranceIntensity", &AmbientObscuranceEffect::obscuranceIntensity)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 3
        .Field("sampleRadius", &AmbientObscuranceEffect::sampleRadius)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.1 to 3
        .Field("blurPasses", &AmbientObscuranceEffect::blurPasses)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 3
        .Field("blurSpread", &AmbientObscuranceEffect::blurSpread)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 5
        .Field("downsampleShift", &AmbientObscuranceEffect::downsampleShift)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 1
        .Field("randomTexture", &AmbientObscuranceEffect::randomTexture)
        .Field("obscuranceShader", &AmbientObscuranceEffect::obscuranceShader)
        .Field("obscuranceMaterial", &AmbientObscuranceEffect::obscuranceMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&AmbientObscuranceEffect::Ctor>(".ctor")
        .Method<&AmbientObscuranceEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&AmbientObscuranceEffect::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectOpaque");

    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "OcclusionSampleCount");
    // Derives from MonoBehaviour directly, without CameraImageEffect's checks. The material and
    // the support flag are not serialized, as Start works both out again.
    DefineClass<AmbientOcclusionEffect>(kGameSupportAssembly, kImageEffectsNamespace, "AmbientOcclusionEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Rendering/Screen Space Ambient Occlusion"
        .Field("sampleRadius", &AmbientOcclusionEffect::sampleRadius)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.05 to 1
        .Field("sampleQuality", &AmbientOcclusionEffect::sampleQuality)
        .Field("occlusionStrength", &AmbientOcclusionEffect::occlusionStrength)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.5 to 4
        .Field("blurAmount", &AmbientOcclusionEffect::blurAmount)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0 to 4
        .Field("downsampleFactor", &AmbientOcclusionEffect::downsampleFactor)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 1 to 6
        .Field("attenuation", &AmbientOcclusionEffect::attenuation)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.2 to 2
        .Field("minDepthDifference", &AmbientOcclusionEffect::minDepthDifference)
        .FieldAttribute("VeltoEngine", "RangeAttribute") // 0.00001 to 0.5
        .Field("occlusionShader", &AmbientOcclusionEffect::occlusionShader)
        .Field("occlusionMaterial", &AmbientOcclusionEffect::occlusionMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("randomTexture", &AmbientOcclusionEffect::randomTexture)
        .Field("occlusionSupported", &AmbientOcclusionEffect::occlusionSupported, kFieldPrivate | kFieldNotSerialized)
        .Method<&AmbientOcclusionEffect::Ctor>(".ctor")
        .Method<&AmbientOcclusionEffect::CreateOcclusionMaterials>("CreateOcclusionMaterials")
        .Method<&AmbientOcclusionEffect::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectOpaque");
}
