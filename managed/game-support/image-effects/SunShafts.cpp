/*
 * Finds the bright sky in the camera's image, smears it outwards from the sun in a reduced buffer
 * and lays the result over the image. OnRenderImage drives the frame: ExtractBrightSky fills the
 * buffer, its edges are cleared, a loop of blur passes swaps it with a second temporary texture,
 * and a last blit composites it. The steps share one material, whose offsets, sun position and
 * threshold must be set before the pass that reads them. The end of the file registers the effect
 * and its two enums.
 */
#include "managed/game-support/image-effects/SunShafts.h"

#include "managed/engine-api/Cameras.h"
#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/OwnedMaterials.h"

#include <algorithm>

namespace ImageEffects
{
using VeltoEngine::Camera;
using VeltoEngine::Color;
using VeltoEngine::DepthTextureMode;
using VeltoEngine::GL;
using VeltoEngine::Graphics;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::Vector3;

namespace
{
// ORed into the camera's depth texture mode when useDepth is on.
constexpr int32_t kDepthBit = 1;
// Scales blurRadius down to the offsets given to the blur pass; the default 2.5 becomes about
// 0.0033.
constexpr float kStep = 1.0f / 768.0f;
// The default HDR format, for a camera that renders in HDR.
constexpr RenderTextureFormat kDefaultHdr = static_cast<RenderTextureFormat>(9);

// Gives the number by which width and height are divided. Low and any unknown value share the
// default of 4; at Normal a 1920 by 1080 source gets a 960 by 540 buffer.
int32_t Divider(SunShaftsResolution resolution)
{
    switch (resolution)
    {
        case SunShaftsResolution::Normal:
            return 2;
        case SunShaftsResolution::High:
            return 1;
        default:
            return 4;
    }
}
} // namespace

namespace
{
// The passes of the sun shafts shader.
enum SunShaftsPass : int32_t
{
    // The values go to Graphics::Blit as pass indices, so they must follow the order of the passes
    // in the shader.
    kShaftsPassScreen = 0,       // screens the shafts over the image
    kShaftsPassRadialBlur = 1,   // smears towards the sun
    kShaftsPassDepthBright = 2,  // the bright far-plane pixels of the depth texture
    kShaftsPassSkyboxBright = 3, // the bright pixels where the image shows the sky
    kShaftsPassAdd = 4,          // adds the shafts
};
} // namespace

void SunShaftsEffect::Ctor()
{
    CameraImageEffect::Ctor();
    shaftResolution = SunShaftsResolution::Normal;
    shaftBlendMode = ShaftsScreenBlendMode::Screen;
    radialBlurPasses = 2;
    shaftColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    brightnessThreshold = Color{0.87f, 0.74f, 0.65f, 1.0f};
    blurRadius = 2.5f;
    shaftIntensity = 1.15f;
    maxShaftRadius = 0.75f;
    useDepth = true;
}

void SunShaftsEffect::OnDisable()
{
    DestroyOwnedMaterials({&shaftsMaterial, &clearMaterial});
}

// The device check is told whether depth is needed, so its answer can change with useDepth. Both
// materials are requested before the result is reported.
bool SunShaftsEffect::PrepareResources()
{
    CheckDeviceSupport(useDepth);
    shaftsMaterial = MaterialForShader(shaftsShader, shaftsMaterial);
    clearMaterial = MaterialForShader(clearShader, clearMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

// Fills buffer with the sky parts that will become shafts. The caller must have set the threshold
// and the sun position on shaftsMaterial beforehand.
void SunShaftsEffect::ExtractBrightSky(RenderTexture* source, RenderTexture* buffer)
{
    if (useDepth)
    {
        Graphics::Blit(source, buffer, shaftsMaterial, kShaftsPassDepthBright);
        return;
    }
    Ref<Camera> camera = GetComponent<Camera>();
    // The sky is rendered in the same kind of format as the camera's image, so that the two can be
    // compared without one of them losing its brightest values.
    const RenderTextureFormat format = camera->get_hdr() ? kDefaultHdr : RenderTextureFormat::Default;
    RenderTexture* sky = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0, format);
    // ClearWithSkybox draws into the active target, so the temporary texture has to be made active
    // first.
    RenderTexture::set_active(sky);
    GL::ClearWithSkybox(false, camera);
    shaftsMaterial->SetTexture(EffectProperties::SkyboxTex(), sky);
    Graphics::Blit(source, buffer, shaftsMaterial, kShaftsPassSkyboxBright);
    // Released only after the blit, which samples it through the material.
    RenderTexture::ReleaseTemporary(sky);
}

void SunShaftsEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareOrCopy(source, destination))
        return;
    // The bit is added to the modes already set, so depth textures that other effects asked for
    // stay enabled.
    Ref<Camera> camera = GetComponent<Camera>();
    if (useDepth)
        camera->set_depthTextureMode(
            static_cast<DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) | kDepthBit));

    // Without a sunSource the shafts start from the middle of the screen. The z of 0 passes the
    // test for a sun in front of the camera, so they are still drawn.
    Vector3 sun{0.5f, 0.5f, 0.0f};
    if (sunSource)
    {
        Vector3 position = sunSource->get_position();
        sun = Camera::INTERNAL_CALL_WorldToViewportPoint(camera.Get(), position);
    }
    // The fourth component is free to carry the shaft radius along with the position.
    const Color sunPosition{sun.x, sun.y, sun.z, maxShaftRadius};

    const int32_t divider = Divider(shaftResolution);
    const int32_t rw = source->get_width() / divider;
    const int32_t rh = source->get_height() / divider;
    RenderTexture* buffer = RenderTexture::GetTemporary(rw, rh, 0);
    // The unscaled radius is in force just for the extraction; the blur offsets replace it before
    // the loop.
    shaftsMaterial->SetColor(EffectProperties::BlurOffsets(), Color{blurRadius, blurRadius, 0.0f, 0.0f});
    shaftsMaterial->SetColor(EffectProperties::SunPosition(), sunPosition);
    shaftsMaterial->SetColor(EffectProperties::Threshold(), brightnessThreshold);
    ExtractBrightSky(source, buffer);
    DrawEdgeStrips(buffer, clearMaterial);

    // At least one pair of blurs runs, and a value outside the range is corrected in the setting
    // itself.
    radialBlurPasses = std::clamp(radialBlurPasses, 1, 4);
    // The offsets grow from blur to blur. With radius 2.5 and two passes, the four blurs use about
    // 0.0033, 0.0195, 0.0391 and 0.0586; the third, for example, is 2.5 * 2 * 6 / 768.
    float offset = blurRadius * kStep;
    shaftsMaterial->SetColor(EffectProperties::BlurOffsets(), Color{offset, offset, 0.0f, 0.0f});
    shaftsMaterial->SetColor(EffectProperties::SunPosition(), sunPosition);
    for (int32_t i = 0; i < radialBlurPasses; ++i)
    {
        // A blur cannot read and write the same texture, so buffer and t take turns. Each is
        // released once it has been read, which keeps at most two alive and leaves the result in
        // buffer after the loop.
        RenderTexture* t = RenderTexture::GetTemporary(rw, rh, 0);
        Graphics::Blit(buffer, t, shaftsMaterial, kShaftsPassRadialBlur);
        RenderTexture::ReleaseTemporary(buffer);
        offset = blurRadius * (2.0f * static_cast<float>(i) + 1.0f) * 6.0f * kStep;
        shaftsMaterial->SetColor(EffectProperties::BlurOffsets(), Color{offset, offset, 0.0f, 0.0f});
        buffer = RenderTexture::GetTemporary(rw, rh, 0);
        Graphics::Blit(t, buffer, shaftsMaterial, kShaftsPassRadialBlur);
        RenderTexture::ReleaseTemporary(t);
        offset = blurRadius * (2.0f * static_cast<float>(i) + 2.0f) * 6.0f * kStep;
        shaftsMaterial->SetColor(EffectProperties::BlurOffsets(), Color{offset, offset, 0.0f, 0.0f});
    }

    // The viewport z is negative when the sun is behind the camera. The colour then becomes zero
    // rather than the blits being skipped, so the destination is still written.
    const Color shaft = sun.z >= 0.0f ? Color{shaftColor.r * shaftIntensity, shaftColor.g * shaftIntensity,
                                              shaftColor.b * shaftIntensity, shaftColor.a * shaftIntensity}
                                      : Color{0.0f, 0.0f, 0.0f, 0.0f};
    shaftsMaterial->SetColor(EffectProperties::Color(), shaft);
    shaftsMaterial->SetTexture(EffectProperties::SecondTex(), buffer);
    Graphics::Blit(source, destination, shaftsMaterial,
                   shaftBlendMode == ShaftsScreenBlendMode::Screen ? kShaftsPassScreen : kShaftsPassAdd);
    // This releases the last buffer of the loop, after the composite has read it as its second
    // texture.
    RenderTexture::ReleaseTemporary(buffer);
}
} // namespace ImageEffects

// Lists the effect under the names the runtime uses; the two materials are marked as not stored,
// since PrepareResources makes them from the shaders.
AMBREL_CLASSES(ImageEffectsSunShafts)
{
    using namespace ambrel;
    using namespace ImageEffects;
    // Both enums are registered with int32_t, the underlying type they have in the header.
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "SunShaftsResolution");
    DefineEnum<int32_t>(kGameSupportAssembly, kImageEffectsNamespace, "ShaftsScreenBlendMode");
    DefineClass<SunShaftsEffect>(kGameSupportAssembly, kImageEffectsNamespace, "SunShaftsEffect")
        .Parent(kImageEffectsNamespace, "CameraImageEffect")
        .Attribute("VeltoEngine", "ExecuteInEditMode")
        .Attribute("VeltoEngine", "RequireComponent")
        .Attribute("VeltoEngine", "AddComponentMenu") // "Image Effects/Rendering/Sun Shafts"
        .Field("shaftResolution", &SunShaftsEffect::shaftResolution)
        .Field("shaftBlendMode", &SunShaftsEffect::shaftBlendMode)
        .Field("sunSource", &SunShaftsEffect::sunSource)
        .Field("radialBlurPasses", &SunShaftsEffect::radialBlurPasses)
        .Field("shaftColor", &SunShaftsEffect::shaftColor)
        .Field("brightnessThreshold", &SunShaftsEffect::brightnessThreshold)
        .Field("blurRadius", &SunShaftsEffect::blurRadius)
        .Field("shaftIntensity", &SunShaftsEffect::shaftIntensity)
        .Field("maxShaftRadius", &SunShaftsEffect::maxShaftRadius)
        .Field("useDepth", &SunShaftsEffect::useDepth)
        .Field("shaftsShader", &SunShaftsEffect::shaftsShader)
        .Field("shaftsMaterial", &SunShaftsEffect::shaftsMaterial, kFieldPrivate | kFieldNotSerialized)
        .Field("clearShader", &SunShaftsEffect::clearShader)
        .Field("clearMaterial", &SunShaftsEffect::clearMaterial, kFieldPrivate | kFieldNotSerialized)
        .Method<&SunShaftsEffect::Ctor>(".ctor")
        .Method<&SunShaftsEffect::PrepareResources>("PrepareResources", kMethodPublic | kMethodVirtual)
        .Method<&SunShaftsEffect::OnRenderImage>("OnRenderImage");
}
