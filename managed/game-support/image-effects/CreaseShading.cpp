/*
 * Shades creases by comparing a sharp depth image with a blurred copy of it. PrepareOrCopy guards
 * the frame, since the drawing needs all three materials that PrepareResources makes. The frame
 * then runs in a fixed order: depth pass, half-size copy, repeated two-direction blur, and a
 * composite that reads both depth images over the source. Only the materials outlive a frame, and
 * OnDisable destroys them.
 */
#include "managed/game-support/image-effects/CreaseShading.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Color;
using VeltoEngine::Graphics;

void CreaseShadingEffect::Ctor()
{
    CameraImageEffect::Ctor();
    intensity = 0.5f;
    softness = 1;
    spread = 1.0f;
}

void CreaseShadingEffect::OnDisable()
{
    DestroyOwnedMaterials({&blurMaterial, &depthMaterial, &applyMaterial});
}

bool CreaseShadingEffect::PrepareResources()
{
    // Depth support is asked for because the first pass draws the camera's depth.
    CheckDeviceSupport(true);
    blurMaterial = MaterialForShader(blurShader, blurMaterial);
    depthMaterial = MaterialForShader(depthShader, depthMaterial);
    applyMaterial = MaterialForShader(applyShader, applyMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void CreaseShadingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    // Both sides are converted before dividing; in whole numbers 1920 / 1080 would come out as 1.
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    constexpr float q = 1.0f / 512.0f;

    RenderTexture* sharp = RenderTexture::GetTemporary(w, h, 0);
    RenderTexture* blurred = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    Graphics::Blit(source, sharp, depthMaterial);
    Graphics::Blit(sharp, blurred);
    // With softness at 0 or below no round runs, and the composite compares the sharp depth with
    // the plain half-size copy.
    for (int32_t i = 0; i < softness; ++i)
    {
        RenderTexture* half = RenderTexture::GetTemporary(w / 2, h / 2, 0);
        blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{0.0f, spread * q, 0.0f, 0.0f});
        Graphics::Blit(blurred, half, blurMaterial);
        RenderTexture::ReleaseTemporary(blurred);
        // Fetched anew after its release, so after each round blurred is again the one half-size
        // texture held, and the single release at the end is enough.
        blurred = RenderTexture::GetTemporary(w / 2, h / 2, 0);
        // Dividing by the aspect makes both steps equally long on screen. With spread 1 at 1920 x
        // 1080 the vertical step is 1/512 of the height and the horizontal one about 0.0011 of the
        // width, each about 2.1 pixels.
        blurMaterial->SetColor(EffectProperties::BlurOffsets(), Color{spread * q / aspect, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(half, blurred, blurMaterial);
        RenderTexture::ReleaseTemporary(half);
    }
    applyMaterial->SetTexture(EffectProperties::DepthTex(), sharp);
    applyMaterial->SetTexture(EffectProperties::BlurredTex(), blurred);
    applyMaterial->SetFloat(EffectProperties::Intensity(), intensity);
    Graphics::Blit(source, destination, applyMaterial);
    // Both textures are inputs of the composite, so they are released only after it has been
    // drawn.
    RenderTexture::ReleaseTemporary(sharp);
    RenderTexture::ReleaseTemporary(blurred);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsCreaseShading)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // The materials are registered as not serialized because PrepareResources makes them from the
    // three shader fields, which are saved.
    DefineClass<CreaseShadingEffect>(kGameSupportAssembly, kImageEffectsNamespace, "CreaseShadingEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Edge Detection/Crease Shading"
        .Field("intensity", &CreaseShadingEffect::intensity)
        .Field("softness", &CreaseShadingEffect::softness)
        .Field("spread", &CreaseShadingEffect::spread)
        .Field("blurShader", &CreaseShadingEffect::blurShader)
        .Field("blurMaterial", &CreaseShadingEffect::blurMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("depthShader", &CreaseShadingEffect::depthShader)
        .Field("depthMaterial", &CreaseShadingEffect::depthMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("applyShader", &CreaseShadingEffect::applyShader)
        .Field("applyMaterial", &CreaseShadingEffect::applyMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&CreaseShadingEffect::Ctor>(".ctor")
        .Method<&CreaseShadingEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&CreaseShadingEffect::OnRenderImage>("OnRenderImage");
}
