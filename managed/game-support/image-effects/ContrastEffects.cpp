/*
 * Holds two independent contrast effects. ContrastEnhanceEffect keeps nothing between frames but
 * its materials: it shrinks the image, blurs it in two directions and composites the result with
 * the source. ContrastStretchEffect derives from MonoBehaviour directly, checks its shaders in
 * Start and makes its materials on first use. It carries state from frame to frame in two 1 x 1
 * textures, which OnEnable creates and OnDisable destroys. In each frame Adapt moves
 * currentAdaptIndex to the other texture and writes it, and the apply pass then reads that same
 * one.
 */
#include "managed/game-support/image-effects/ContrastEffects.h"

#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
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
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::RenderTextureReadWrite;

// ---- ContrastEnhanceEffect ------------------------------------------------------------------
void ContrastEnhanceEffect::Ctor()
{
    CameraImageEffect::Ctor();
    intensity = 0.5f;
    threshold = 0.0f;
    blurSpread = 1.0f;
}

void ContrastEnhanceEffect::OnDisable()
{
    DestroyOwnedMaterials({&blurMaterial, &compositeMaterial});
}

bool ContrastEnhanceEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    compositeMaterial = MaterialForShader(compositeShader, compositeMaterial);
    blurMaterial = MaterialForShader(blurShader, blurMaterial);
    if (!supported)
        WarnDisabled();
    // Read only after both materials have been asked for, so the answer covers both shaders as
    // well as the device.
    return supported;
}

void ContrastEnhanceEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    const int32_t w = source->get_width(), h = source->get_height();
    // Sizes are whole numbers rounded down: a 1920 x 1080 source gives 960 x 540 here and 480 x
    // 270 for the quarter.
    RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    // Shrinking by two at a time lets bilinear filtering take in every texel on the way; one jump
    // to a quarter would skip some.
    Graphics::Blit(source, half);
    RenderTexture* quarter = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(half, quarter);
    RenderTexture::ReleaseTemporary(half);
    // Both blur directions step by the quarter image's texels.
    const float quarterWidth = static_cast<float>(quarter->get_width());
    const float quarterHeight = static_cast<float>(quarter->get_height());
    // With blurSpread 1 and a quarter height of 270 the vertical step is 1 / 270, about 0.0037 in
    // texture coordinates, which is one texel.
    blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{0.0f, blurSpread / quarterHeight, 0.0f, 0.0f});
    // Each direction writes to a texture of its own, because the blur reads neighbouring texels
    // that an in-place draw would be changing.
    RenderTexture* vertical = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(quarter, vertical, blurMaterial);
    RenderTexture::ReleaseTemporary(quarter);
    // The same material serves both directions, so the offsets may change only after the vertical
    // blit and must change before the horizontal one.
    blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{blurSpread / quarterWidth, 0.0f, 0.0f, 0.0f});
    RenderTexture* blurred = RenderTexture::GetTemporary(w / 4, h / 4, 0);
    Graphics::Blit(vertical, blurred, blurMaterial);
    RenderTexture::ReleaseTemporary(vertical);
    compositeMaterial->SetTexture(EffectProperties::BlurredTex(), blurred);
    compositeMaterial->SetFloat(EffectProperties::Intensity(), intensity);
    compositeMaterial->SetColor(EffectProperties::Threshold(), Color{threshold, threshold, threshold, threshold});
    Graphics::Blit(source, destination, compositeMaterial);
    // The composite material samples this texture in the blit above, so it can go back only now.
    RenderTexture::ReleaseTemporary(blurred);
}

// ---- ContrastStretchEffect ------------------------------------------------------------------
namespace
{
// Returns the cached material and makes one only when the reference is empty or its object has
// been destroyed. The new one is stored through the reference, so the caller's field is updated.
// The shader is not checked here: the getters rely on Start having switched the effect off when
// one is missing.
Material* MaterialOf(Shader* shader, Ref<Material>& instance)
{
    if (!instance)
    {
        instance = VeltoEngine::New<Material, &Material::CtorWithShader>(shader);
        // The effect also runs in edit mode, and this flag keeps the material out of the saved
        // scene. Scene unloading does not remove such an object either, so OnDisable has to
        // destroy it.
        instance->set_hideFlags(HideFlags::HideAndDontSave);
    }
    return instance;
}

// The Ref wrapper also sees a destroyed engine object, which a plain null test on the pointer
// would miss. It is tested first, so get_isSupported is not called on a missing shader.
bool Runs(Shader* shader)
{
    return Ref<Shader>(shader) && shader->get_isSupported();
}
} // namespace

void ContrastStretchEffect::Ctor()
{
    adaptSpeed = 0.02f;
    minimumLimit = 0.2f;
    maximumLimit = 0.6f;
    // Only the array is made here; its two slots get their textures in OnEnable.
    adaptTextures = static_cast<ambrel::ArrayOf<RenderTexture*>*>(
        ambrel::NewArray(VeltoEngine::ManagedClassOf<RenderTexture>(), 2));
    currentAdaptIndex = 0;
}

// Made on demand rather than in Start, so after OnDisable has destroyed the material the next draw
// makes a new one.
Material* ContrastStretchEffect::get_luminanceMaterial()
{
    return MaterialOf(luminanceShader, luminanceMaterial);
}

Material* ContrastStretchEffect::get_reduceMaterial()
{
    return MaterialOf(reduceShader, reduceMaterial);
}

Material* ContrastStretchEffect::get_adaptMaterial()
{
    return MaterialOf(adaptShader, adaptMaterial);
}

Material* ContrastStretchEffect::get_applyMaterial()
{
    return MaterialOf(applyShader, applyMaterial);
}

void ContrastStretchEffect::Start()
{
    if (!VeltoEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // A missing shader switches the effect off like an unsupported one:
    // running on, it would throw each frame and lose the image.
    for (Shader* shader : {adaptShader.Get(), applyShader.Get(), luminanceShader.Get(), reduceShader.Get()})
    {
        if (Runs(shader))
            continue;
        // Only a missing shader is logged; an unsupported one switches the effect off silently.
        // The first failure ends the loop, so at most one message appears.
        if (!Ref<Shader>(shader))
            Debug::Log(ambrel::Concat("Missing shader in ", VeltoEngine::ObjectToString::Call(this)), this);
        set_enabled(false);
        return;
    }
}

void ContrastStretchEffect::OnEnable()
{
    const bool linear = VeltoEngine::QualitySettings::get_activeColorSpace() == VeltoEngine::ColorSpace::Linear;
    for (RenderTexture*& slot : *adaptTextures)
    {
        // A texture that is still alive is kept, and the range stored in it with it.
        if (Ref<RenderTexture>(slot))
            continue;
        slot = VeltoEngine::New<RenderTexture>(1, 1, 0, RenderTextureFormat::Default);
        // The sRGB conversion follows the project's colour space: on in linear, off otherwise.
        RenderTexture::Internal_SetSRGBReadWrite(slot, linear);
        slot->set_hideFlags(HideFlags::HideAndDontSave);
    }
}

void ContrastStretchEffect::OnDisable()
{
    for (RenderTexture*& slot : *adaptTextures)
    {
        if (Ref<RenderTexture>(slot))
            VeltoEngine::EngineObject::DestroyImmediate(slot, false);
        // Cleared even when the texture was already gone, so OnEnable finds an empty slot and
        // fills it. The adapted range is lost here, and the effect starts from new textures when
        // enabled again.
        slot = nullptr;
    }
    DestroyOwnedMaterials({&luminanceMaterial, &reduceMaterial, &adaptMaterial, &applyMaterial});
}

float ContrastStretchEffect::AdaptRate(float adaptSpeed, float frameTime)
{
    // The share left over, 1 - adaptSpeed, is raised to the number of 1/30 s steps in the frame,
    // so slow and fast frames adapt alike. With adaptSpeed 0.02 a frame of 1/30 s gives 0.02, and
    // one of 1/10 s gives 1 - 0.98^3, about 0.059.
    const float rate = 1.0f - std::pow(1.0f - adaptSpeed, frameTime * 30.0f);
    // At 1/120 s the formula gives about 0.005, which is raised to 0.01; a frame time of zero
    // gives 0 and is raised as well.
    return std::clamp(rate, 0.01f, 1.0f);
}

void ContrastStretchEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    RenderTexture* reduced = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0);
    Graphics::Blit(source, reduced, get_luminanceMaterial());
    // Both sides halve until they are 1, so the loop ends for any size: 5 x 2 becomes 2 x 1 and
    // then 1 x 1. A source of one texel skips it.
    while (reduced->get_width() > 1 || reduced->get_height() > 1)
    {
        // Without the lower bound the shorter side would reach 0 while the longer one is still
        // being halved.
        const int32_t w = std::max(1, reduced->get_width() / 2), h = std::max(1, reduced->get_height() / 2);
        RenderTexture* next = RenderTexture::GetTemporary(w, h, 0);
        Graphics::Blit(reduced, next, get_reduceMaterial());
        // Released as soon as it has been read, so no more than two textures of the chain are held
        // at a time.
        RenderTexture::ReleaseTemporary(reduced);
        reduced = next;
    }
    // Must come before the index is used below, because it moves currentAdaptIndex to the texture
    // it has just written.
    Adapt(reduced);
    Material* apply = get_applyMaterial();
    apply->SetTexture(EffectProperties::AdaptedLuminanceTex(), (*adaptTextures)[currentAdaptIndex]);
    Graphics::Blit(source, destination, apply);
    RenderTexture::ReleaseTemporary(reduced);
}

// Writes the new range from the previous one and the measured texel. Two textures are needed
// because a draw cannot dependably read the texture it renders into, so the roles swap on each
// call: index 0 goes to 1, and 1 back to 0.
void ContrastStretchEffect::Adapt(RenderTexture* current)
{
    const int32_t previous = currentAdaptIndex;
    currentAdaptIndex = (previous + 1) % 2;
    const float rate = AdaptRate(adaptSpeed, VeltoEngine::Time::get_deltaTime());
    Material* adapt = get_adaptMaterial();
    adapt->SetTexture(EffectProperties::CurrentLuminanceTex(), current);
    adapt->SetColor(EffectProperties::AdaptParams(), Color{rate, minimumLimit, maximumLimit, 0.0f});
    RenderTexture* target = (*adaptTextures)[currentAdaptIndex];
    // Clear acts on the active render target, so the texture has to be made active first.
    RenderTexture::set_active(target);
    VeltoEngine::GL::Clear(false, true, Color{0.0f, 0.0f, 0.0f, 0.0f});
    Graphics::Blit((*adaptTextures)[previous], target, adapt);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsContrast)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // Marks what is made at run time, such as materials and the adapted range, so that it is not
    // saved with the component.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    using Enhance = ContrastEnhanceEffect;
    DefineClass<Enhance>(kGameSupportAssembly, kImageEffectsNamespace, "ContrastEnhanceEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine",
                   "AddComponentMenu") // "Image Effects/Color Adjustments/Contrast Enhance (Unsharp Mask)"
        .Field("intensity", &Enhance::intensity)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("threshold", &Enhance::threshold)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("blurMaterial", &Enhance::blurMaterial, kState)
        .Field("compositeMaterial", &Enhance::compositeMaterial, kState)
        .Field("blurSpread", &Enhance::blurSpread)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("blurShader", &Enhance::blurShader)
        .Field("compositeShader", &Enhance::compositeShader)
        .Method<&Enhance::Ctor>(".ctor")
        .Method<&Enhance::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
    using Stretch = ContrastStretchEffect;
    // The parent is MonoBehaviour and not CameraImageEffect, so PrepareOrCopy is not available and
    // Start does the support checks.
    DefineClass<Stretch>(kGameSupportAssembly, kImageEffectsNamespace, "ContrastStretchEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Color Adjustments/Contrast Stretch"
        .Field("adaptSpeed", &Stretch::adaptSpeed)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("minimumLimit", &Stretch::minimumLimit)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("maximumLimit", &Stretch::maximumLimit)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("adaptTextures", &Stretch::adaptTextures, kState)
        .Field("currentAdaptIndex", &Stretch::currentAdaptIndex, kState)
        .Field("luminanceShader", &Stretch::luminanceShader)
        .Field("luminanceMaterial", &Stretch::luminanceMaterial, kState)
        .Field("reduceShader", &Stretch::reduceShader)
        .Field("reduceMaterial", &Stretch::reduceMaterial, kState)
        .Field("adaptShader", &Stretch::adaptShader)
        .Field("adaptMaterial", &Stretch::adaptMaterial, kState)
        .Field("applyShader", &Stretch::applyShader)
        .Field("applyMaterial", &Stretch::applyMaterial, kState)
        .Method<&Stretch::Ctor>(".ctor")
        .Method<&Stretch::get_luminanceMaterial>("get_luminanceMaterial")
        .Method<&Stretch::get_reduceMaterial>("get_reduceMaterial")
        .Method<&Stretch::get_adaptMaterial>("get_adaptMaterial")
        .Method<&Stretch::get_applyMaterial>("get_applyMaterial");
}
