/*
 * Draws three full-screen distortions. The fisheye prepares its own material, packs its two
 * strengths into one colour vector and blits with it, while the twirl and the vortex hand their
 * angle, centre and radius to a shared helper. Each render callback asks PrepareOrCopy first and
 * draws only when it returns true, so a material is never used before preparation. The block at
 * the end registers the three classes with the runtime.
 */
#include "managed/game-support/image-effects/Displacement.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/ImageEffectUtilities.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Graphics;

namespace
{
// The fisheye shader's strength per unit of the script's setting.
constexpr float kFisheyeScale = 0.15625f;

void RenderRotation(SingleShaderImageEffect& effect, RenderTexture* source, RenderTexture* destination, float angle,
                    Vector2 center, Vector2 radius)
{
    if (!effect.PrepareOrCopy(source, destination))
        return;
    ImageEffectStatics::RenderDistortion(effect.get_material(), source, destination, angle, center, radius);
}
} // namespace

void FisheyeEffect::Ctor()
{
    CameraImageEffect::Ctor();
    strengthX = 0.05f;
    strengthY = 0.05f;
}

void FisheyeEffect::OnDisable()
{
    DestroyOwnedMaterials({&fisheyeMaterial});
}

bool FisheyeEffect::PrepareResources()
{
    // False because the fisheye reads only the colour image; edge detection passes true to get the
    // camera's depth texture.
    CheckDeviceSupport(false);
    // The current material goes in and the result is stored back, so the field always holds the
    // one that OnDisable has to destroy.
    fisheyeMaterial = MaterialForShader(fisheyeShader, fisheyeMaterial);
    // The flag is read only now because the device check and a missing or unsupported shader can
    // both switch the effect off.
    if (!supported)
        WarnDisabled();
    return supported;
}

void FisheyeEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // The casts matter: as integers, 1920 / 1080 would give 1 instead of about 1.78.
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    // Only the horizontal strength is scaled by the aspect. With both strengths at 0.05 and a 1920
    // x 1080 source, a is about 0.0139 and b about 0.0078.
    const float a = strengthX * aspect * kFisheyeScale;
    const float b = strengthY * kFisheyeScale;
    fisheyeMaterial->SetColor(EffectProperties::Intensity(), VeltoEngine::Color{a, b, a, b});
    Graphics::Blit(source, destination, fisheyeMaterial);
}

void TwirlEffect::Ctor()
{
    MonoBehaviour::Ctor();
    radius = Vector2{0.3f, 0.3f};
    angle = 50.0f;
    center = Vector2{0.5f, 0.5f};
}

void TwirlEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    RenderRotation(*this, source, destination, angle, center, radius);
}

void VortexEffect::Ctor()
{
    // Starts with the same angle and centre as the twirl, but with a radius of 0.4 instead of 0.3.
    MonoBehaviour::Ctor();
    radius = Vector2{0.4f, 0.4f};
    angle = 50.0f;
    center = Vector2{0.5f, 0.5f};
}

void VortexEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    RenderRotation(*this, source, destination, angle, center, radius);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsDisplacement)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // FieldAttribute names no field and belongs to the Field before it, so the order of this chain
    // matters. The material is not serialized because PrepareResources creates it at run time.
    DefineClass<FisheyeEffect>(kGameSupportAssembly, kImageEffectsNamespace, "FisheyeEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Displacement/Fisheye"
        .Field("strengthX", &FisheyeEffect::strengthX)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("strengthY", &FisheyeEffect::strengthY)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("fisheyeShader", &FisheyeEffect::fisheyeShader)
        .Field("fisheyeMaterial", &FisheyeEffect::fisheyeMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&FisheyeEffect::Ctor>(".ctor")
        .Method<&FisheyeEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
    DefineClass<TwirlEffect>(kGameSupportAssembly, kImageEffectsNamespace, "TwirlEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Displacement/Twirl"
        .Field("radius", &TwirlEffect::radius)
        .Field("angle", &TwirlEffect::angle)
        .FieldAttribute("VeltoEngine", "RangeAttribute")
        .Field("center", &TwirlEffect::center)
        .Method<&TwirlEffect::Ctor>(".ctor");
    // Unlike the twirl's angle, this one is registered without a RangeAttribute.
    DefineClass<VortexEffect>(kGameSupportAssembly, kImageEffectsNamespace, "VortexEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Displacement/Vortex"
        .Field("radius", &VortexEffect::radius)
        .Field("angle", &VortexEffect::angle)
        .Field("center", &VortexEffect::center)
        .Method<&VortexEffect::Ctor>(".ctor");
}
