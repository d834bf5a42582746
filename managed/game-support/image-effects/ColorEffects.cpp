/*
 * Draws three full-screen colour effects, each as a single blit from source to destination through
 * a material. Every OnRenderImage asks PrepareOrCopy first and returns when it yields false, so no
 * material is touched before preparation has succeeded. Grayscale and sepia take their material
 * from the shared base, while the overlay makes its own in PrepareResources and gives it up in
 * OnDisable. The registration block at the end binds the classes and their fields to the managed
 * runtime by name.
 */
#include "managed/game-support/image-effects/ColorEffects.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Graphics;

void GrayscaleEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // On false the image has already been passed through, so nothing more may be drawn.
    if (!PrepareOrCopy(source, destination))
        return;
    Ref<Material> material = get_material();
    // No ramp is a null texture, not a reason to skip the draw.
    material->SetTexture(EffectProperties::RampTex(), rampTexture.Get());
    // Set on each draw, so a change to rampShift shows in the next frame.
    material->SetFloat(EffectProperties::RampOffset(), rampShift);
    Graphics::Blit(source, destination, material);
}

void SepiaToneEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    Ref<Material> material = get_material();
    Graphics::Blit(source, destination, material);
}

void ScreenOverlayEffect::Ctor()
{
    // The base constructor runs first, so the defaults below stand whatever it sets.
    CameraImageEffect::Ctor();
    overlayBlendMode = OverlayBlendMode::Overlay;
    overlayIntensity = 1.0f;
}

void ScreenOverlayEffect::OnDisable()
{
    DestroyOwnedMaterials({&overlayMaterial});
}

bool ScreenOverlayEffect::PrepareResources()
{
    // The effects that read depth pass true here; the overlay needs only the colour image.
    CheckDeviceSupport(false);
    overlayMaterial = MaterialForShader(overlayShader, overlayMaterial);
    if (!supported)
        WarnDisabled();
    // Read after the material has been asked for, so the answer covers the shader as well as the
    // device.
    return supported;
}

void ScreenOverlayEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    overlayMaterial->SetColor(EffectProperties::UVTransform(), VeltoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
    overlayMaterial->SetFloat(EffectProperties::Intensity(), overlayIntensity);
    overlayMaterial->SetTexture(EffectProperties::OverlayTex(), overlayTexture.Get());
    // The enum value is the pass index: the default, Overlay, is 3 and runs pass 3. Renumbering
    // the enum would pick other passes and change what saved components mean.
    Graphics::Blit(source, destination, overlayMaterial, static_cast<int32_t>(overlayBlendMode));
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsColor)
{
    using namespace ambrel;
    using namespace ImageEffects;
    DefineClass<GrayscaleEffect>(kGameSupportAssembly, kImageEffectsNamespace, "GrayscaleEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Color Adjustments/Grayscale"
        .Field("rampTexture", &GrayscaleEffect::rampTexture)
        .Field("rampShift", &GrayscaleEffect::rampShift)
        .FieldAttribute("VeltoEngine", "RangeAttribute");
    DefineClass<SepiaToneEffect>(kGameSupportAssembly, kImageEffectsNamespace, "SepiaToneEffect")
        .Parent(kImageEffectsNamespace, "SingleShaderImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "AddComponentMenu"); // "Image Effects/Color Adjustments/Sepia Tone"
    // Registered ahead of ScreenOverlayEffect, whose overlayBlendMode field has this type; int32_t
    // matches the underlying type of the enum.
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "OverlayBlendMode");
    DefineClass<ScreenOverlayEffect>(kGameSupportAssembly, kImageEffectsNamespace, "ScreenOverlayEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Other/Screen Overlay"
        .Field("overlayBlendMode", &ScreenOverlayEffect::overlayBlendMode)
        .Field("overlayIntensity", &ScreenOverlayEffect::overlayIntensity)
        .Field("overlayTexture", &ScreenOverlayEffect::overlayTexture)
        .Field("overlayShader", &ScreenOverlayEffect::overlayShader)
        .Field("overlayMaterial", &ScreenOverlayEffect::overlayMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&ScreenOverlayEffect::Ctor>(".ctor")
        .Method<&ScreenOverlayEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
