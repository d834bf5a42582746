/*
 * Finds edges with one blit whose shader pass is chosen by the edge mode. Enabling the component
 * adds the depth bit that the mode needs to the camera; after that, PrepareResources compares the
 * mode with previousMode and adds the new bit when it has changed. OnRenderImage draws only after
 * PrepareOrCopy succeeds, and it sends all settings again for every frame it draws, so edits to
 * them show at once.
 */
#include "managed/game-support/image-effects/EdgeDetection.h"

#include "managed/engine-api/Cameras.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

namespace ImageEffects
{
using VeltoEngine::Camera;
using VeltoEngine::Color;
using VeltoEngine::DepthTextureMode;
using VeltoEngine::Graphics;

namespace
{
// These values are combined with the camera's DepthTextureMode as plain bits, so they must match
// that enum's values.
constexpr int32_t kDepthBit = 1;
constexpr int32_t kDepthNormalsBit = 2;
} // namespace

void EdgeDetectionEffect::Ctor()
{
    CameraImageEffect::Ctor();
    edgeMode = EdgeDetectMode::DepthB;
    depthSensitivity = 1.0f;
    normalSensitivity = 1.0f;
    luminanceThreshold = 0.2f;
    edgeExponent = 1.0f;
    sampleDistance = 1.0f;
    edgesOnlyAmount = 0.0f;
    backgroundColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    // Matches the default edgeMode, so a new component does not start with a pending mode change.
    previousMode = static_cast<int32_t>(EdgeDetectMode::DepthB);
}

void EdgeDetectionEffect::Start()
{
    // The mode may no longer be the constructor's default by now, so the change check starts from
    // the actual value.
    previousMode = static_cast<int32_t>(edgeMode);
}

void EdgeDetectionEffect::OnEnable()
{
    ApplyCameraDepthMode();
}

void EdgeDetectionEffect::ApplyCameraDepthMode()
{
    int32_t bit = 0;
    switch (edgeMode)
    {
        case EdgeDetectMode::DepthNormalsA:
        case EdgeDetectMode::DepthNormalsB:
            bit = kDepthNormalsBit;
            break;
        case EdgeDetectMode::DepthA:
        case EdgeDetectMode::DepthB:
            bit = kDepthBit;
            break;
        default:
            // Luminance mode needs neither depth texture, so it leaves before the camera is even
            // looked up.
            return;
    }
    Ref<Camera> camera = GetComponent<Camera>();
    // The bit is ORed in to keep those already set on the camera. If the mode is 1 and
    // DepthNormalsA adds 2, the result is 3; a plain assignment would drop the depth texture.
    camera->set_depthTextureMode(
        static_cast<DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) | bit));
}

void EdgeDetectionEffect::OnDisable()
{
    DestroyOwnedMaterials({&edgeMaterial});
}

bool EdgeDetectionEffect::PrepareResources()
{
    CheckDeviceSupport(true);
    edgeMaterial = MaterialForShader(edgeShader, edgeMaterial);
    // The comparison has to come before previousMode is updated, or a change would never be seen.
    // Switching from DepthB (3) to DepthNormalsA (0) applies the camera bits once, and later calls
    // skip it until the mode changes again.
    if (static_cast<int32_t>(edgeMode) != previousMode)
        ApplyCameraDepthMode();
    previousMode = static_cast<int32_t>(edgeMode);
    if (!supported)
        WarnDisabled();
    return supported;
}

void EdgeDetectionEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    edgeMaterial->SetColor(EffectProperties::Sensitivity(),
                           Color{depthSensitivity, normalSensitivity, 1.0f, normalSensitivity});
    edgeMaterial->SetFloat(EffectProperties::EdgesOnly(), edgesOnlyAmount);
    edgeMaterial->SetFloat(EffectProperties::SampleDistance(), sampleDistance);
    edgeMaterial->SetColor(EffectProperties::BackgroundColor(), backgroundColor);
    edgeMaterial->SetFloat(EffectProperties::EdgeExponent(), edgeExponent);
    edgeMaterial->SetFloat(EffectProperties::LuminanceThreshold(), luminanceThreshold);
    // The enum value is used as the pass index unchanged, so DepthB draws with pass 3. Renumbering
    // the enum means reordering the shader's passes too.
    Graphics::Blit(source, destination, edgeMaterial, static_cast<int32_t>(edgeMode));
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectsEdgeDetection)
{
    using namespace ambrel;
    using namespace ImageEffects;
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "EdgeDetectMode");
    // Neither edgeMaterial nor previousMode is serialized: the first is created by
    // PrepareResources and the second is set again by the constructor and Start.
    DefineClass<EdgeDetectionEffect>(kGameSupportAssembly, kImageEffectsNamespace, "EdgeDetectionEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Edge Detection/Edge Detection"
        .Field("edgeMode", &EdgeDetectionEffect::edgeMode)
        .Field("depthSensitivity", &EdgeDetectionEffect::depthSensitivity)
        .Field("normalSensitivity", &EdgeDetectionEffect::normalSensitivity)
        .Field("luminanceThreshold", &EdgeDetectionEffect::luminanceThreshold)
        .Field("edgeExponent", &EdgeDetectionEffect::edgeExponent)
        .Field("sampleDistance", &EdgeDetectionEffect::sampleDistance)
        .Field("edgesOnlyAmount", &EdgeDetectionEffect::edgesOnlyAmount)
        .Field("backgroundColor", &EdgeDetectionEffect::backgroundColor)
        .Field("edgeShader", &EdgeDetectionEffect::edgeShader)
        .Field("edgeMaterial", &EdgeDetectionEffect::edgeMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("previousMode", &EdgeDetectionEffect::previousMode, kFieldPrivate | kFieldNotSerialized)
        .Method<&EdgeDetectionEffect::Ctor>(".ctor")
        .Method<&EdgeDetectionEffect::ApplyCameraDepthMode>("ApplyCameraDepthMode")
        .Method<&EdgeDetectionEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&EdgeDetectionEffect::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectOpaque");
}
