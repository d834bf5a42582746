/*
 * Runs the filter picked by mode over the camera's image. Each frame OnRenderImage waits for the
 * preparation step to succeed, asks CurrentMaterial for the material of the mode and hands it to
 * DrawMode, which sets that filter's uniforms and blits. PrepareResources fills the seven material
 * slots from their shaders, and OnDisable empties the same seven, so a new mode has to be added to
 * the slot table, the switch and the destroy list together. The block at the end describes the
 * class and its fields to the managed runtime.
 */
#include "managed/game-support/image-effects/Antialiasing.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Graphics;
using VeltoEngine::RenderTextureFormat;

namespace
{
// The passes of the edge-tangent shader.
enum TangentPass : int32_t
{
    kTangentPassBlur = 0, // blurs along the edge tangent
    kTangentPassShow = 1, // shows the tangent as a colour
};
// The passes of the two-step shader.
enum TwoStepPass : int32_t
{
    kTwoStepPassLuminance = 0,    // luminance into alpha
    kTwoStepPassBlend = 1,        // blends along the edges
    kTwoStepPassBlendSharpen = 2, // the same, then sharpens
};
} // namespace

// The default mode is EdgeThreshold, so of the values below only the two thresholds and
// edgeSharpening affect the image at first. The offset scale, radius and debugView wait for
// EdgeTangent, and sharpenSecondPass for TwoStep.
void AntialiasingEffect::Ctor()
{
    CameraImageEffect::Ctor();
    mode = AntialiasingMode::EdgeThreshold;
    debugView = false;
    sampleOffsetScale = 0.2f;
    filterRadius = 18.0f;
    minimumEdgeThreshold = 0.05f;
    relativeEdgeThreshold = 0.2f;
    edgeSharpening = 4.0f;
    sharpenSecondPass = false;
}

Material* AntialiasingEffect::CurrentMaterial()
{
    switch (mode)
    {
        case AntialiasingMode::NeighbourBlend:
            return materialMode0;
        case AntialiasingMode::EdgeThreshold:
            return materialMode1;
        case AntialiasingMode::RotatedGrid:
            return materialMode2;
        case AntialiasingMode::AxisBlur:
            return materialMode3;
        case AntialiasingMode::EdgeTangent:
            return materialMode4;
        case AntialiasingMode::Directional:
            return materialMode5;
        case AntialiasingMode::TwoStep:
            return materialMode6;
    }
    // Reached when mode holds an integer without an enumerator, such as 7. The switch has no
    // default label, so a mode added to the enum but not here also ends up null and is drawn as a
    // plain copy.
    return nullptr;
}

void AntialiasingEffect::OnDisable()
{
    DestroyOwnedMaterials({&materialMode0, &materialMode1, &materialMode2, &materialMode3, &materialMode4,
                           &materialMode5, &materialMode6});
}

bool AntialiasingEffect::PrepareResources()
{
    CheckDeviceSupport(false);
    // The members are references, so assigning slot.material in the loop writes the effect's own
    // field even though the table is const and local.
    struct Slot
    {
        Ref<Shader>& shader;
        Ref<Material>& material;
    };
    // Each pair must join the shader and material of the same mode. The rows are not in mode order
    // (the first is mode 2), so the table can't be indexed by mode.
    const Slot slots[] = {{shaderMode2, materialMode2}, {shaderMode3, materialMode3}, {shaderMode0, materialMode0},
                          {shaderMode1, materialMode1}, {shaderMode4, materialMode4}, {shaderMode5, materialMode5},
                          {shaderMode6, materialMode6}};
    bool missing = false;
    for (const Slot& slot : slots)
    {
        // An unsupported shader leaves its mode without a material (that mode
        // passes the image through); a missing one is logged once here.
        slot.material = QuietMaterialForShader(slot.shader, slot.material);
        // The loop goes on after a missing shader, so the later slots are still processed.
        missing = missing || !slot.shader;
    }
    // This return has to stay ahead of the check below, which calls through shaderMode5 and needs
    // it to be set.
    if (missing)
    {
        // Switched off; the missing shader's line was the one log line.
        MarkUnsupported();
        return supported;
    }
    // Mode 5 decides for the whole component: if its shader is unsupported the effect is switched
    // off even while mode selects another filter.
    if (!shaderMode5->get_isSupported())
    {
        MarkUnsupported();
        WarnDisabled();
    }
    return supported;
}

// Expects the non-null material that belongs to the current mode, because the switch looks at mode
// again to decide which uniforms and passes that material gets.
void AntialiasingEffect::DrawMode(Material* material, RenderTexture* source, RenderTexture* destination)
{
    switch (mode)
    {
        case AntialiasingMode::EdgeThreshold:
            material->SetFloat(EffectProperties::EdgeThresholdMin(), minimumEdgeThreshold);
            material->SetFloat(EffectProperties::EdgeThreshold(), relativeEdgeThreshold);
            material->SetFloat(EffectProperties::EdgeSharpness(), edgeSharpening);
            Graphics::Blit(source, destination, material);
            return;
        case AntialiasingMode::RotatedGrid:
            // The anisotropy level is a property of the source texture, so it is raised just for
            // this blit. Afterwards it is 0, whatever it was before.
            source->set_anisoLevel(4);
            Graphics::Blit(source, destination, material);
            source->set_anisoLevel(0);
            return;
        case AntialiasingMode::EdgeTangent:
            source->set_anisoLevel(0);
            material->SetFloat(EffectProperties::OffsetScale(), sampleOffsetScale);
            material->SetFloat(EffectProperties::BlurRadius(), filterRadius);
            // This is the one mode in which debugView has an effect.
            Graphics::Blit(source, destination, material, debugView ? kTangentPassShow : kTangentPassBlur);
            return;
        case AntialiasingMode::TwoStep:
        {
            source->set_anisoLevel(0);
            // Colour and luminance travel together in this texture: the second blit is given luma
            // and not source, so whatever it blends must already have been written by the first.
            RenderTexture* luma =
                RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0, RenderTextureFormat::Default);
            Graphics::Blit(source, luma, material, kTwoStepPassLuminance);
            Graphics::Blit(luma, destination, material,
                           sharpenSecondPass ? kTwoStepPassBlendSharpen : kTwoStepPassBlend);
            // Released only after the second blit has read it. No other mode takes a temporary.
            RenderTexture::ReleaseTemporary(luma);
            return;
        }
        // NeighbourBlend, AxisBlur and Directional come here, as they have no settings to pass on.
        // A mode outside the enum doesn't, since OnRenderImage has already copied the image for
        // it.
        default:
            Graphics::Blit(source, destination, material);
            return;
    }
}

void AntialiasingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // Looked up after the preparation step and on every frame, so a change of mode takes effect at
    // the next image.
    Ref<Material> material = CurrentMaterial();
    // Null either for a mode outside the enum or for a mode whose slot got no material. The
    // destination must still be written, hence the plain copy.
    if (!material)
    {
        Graphics::Blit(source, destination);
        return;
    }
    DrawMode(material, source, destination);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsAntialiasing)
{
    using namespace ambrel;
    using namespace ImageEffects;
    using E = AntialiasingEffect;
    // Materials are rebuilt from the shaders by PrepareResources and destroyed on disable, so they
    // are registered as private and not serialized. The shader references and settings carry no
    // such flags.
    constexpr uint16_t kOwned = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "AntialiasingMode");
    DefineClass<E>(kGameSupportAssembly, kImageEffectsNamespace, "AntialiasingEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Other/Antialiasing"
        .Field("mode", &E::mode)
        .Field("debugView", &E::debugView)
        .Field("sampleOffsetScale", &E::sampleOffsetScale)
        .Field("filterRadius", &E::filterRadius)
        .Field("minimumEdgeThreshold", &E::minimumEdgeThreshold)
        .Field("relativeEdgeThreshold", &E::relativeEdgeThreshold)
        .Field("edgeSharpening", &E::edgeSharpening)
        .Field("sharpenSecondPass", &E::sharpenSecondPass)
        .Field("shaderMode5", &E::shaderMode5)
        .Field("materialMode5", &E::materialMode5, kOwned)
        .Field("shaderMode6", &E::shaderMode6)
        .Field("materialMode6", &E::materialMode6, kOwned)
        .Field("shaderMode4", &E::shaderMode4)
        .Field("materialMode4", &E::materialMode4, kOwned)
        .Field("shaderMode2", &E::shaderMode2)
        .Field("materialMode2", &E::materialMode2, kOwned)
        .Field("shaderMode3", &E::shaderMode3)
        .Field("materialMode3", &E::materialMode3, kOwned)
        .Field("shaderMode0", &E::shaderMode0)
        .Field("materialMode0", &E::materialMode0, kOwned)
        .Field("shaderMode1", &E::shaderMode1)
        .Field("materialMode1", &E::materialMode1, kOwned)
        .Method<&E::Ctor>(".ctor")
        .Method<&E::CurrentMaterial>("CurrentMaterial")
        .Method<&E::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual);
}
