#pragma once
// SunShaftsEffect: light shafts from the sun's place on screen. The bright
// parts of the sky (far-plane pixels of the depth texture, or where the image
// matches a skybox-only render) go into a buffer of a 1/4, 1/2 or full
// resolution; its border is cleared so the smear pulls in no edge values;
// it is smeared towards the sun in radialBlurPasses (1 to 4, stored back)
// pairs of growing steps and composited by screen (blend mode 0) or add. A
// sun behind the camera adds nothing.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class SunShaftsResolution : int32_t
{
    Low = 0,
    Normal = 1,
    High = 2,
};

enum class ShaftsScreenBlendMode : int32_t
{
    Screen = 0,
    Add = 1,
};

struct SunShaftsEffect : CameraImageEffect
{
    SunShaftsResolution shaftResolution;
    ShaftsScreenBlendMode shaftBlendMode;
    Ref<VeltoEngine::Transform> sunSource;
    int32_t radialBlurPasses;
    VeltoEngine::Color shaftColor;
    VeltoEngine::Color brightnessThreshold;
    float blurRadius;
    float shaftIntensity;
    float maxShaftRadius;
    bool useDepth;
    Ref<Shader> shaftsShader;
    Ref<Material> shaftsMaterial;
    Ref<Shader> clearShader;
    Ref<Material> clearMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void ExtractBrightSky(RenderTexture* source, RenderTexture* buffer);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::SunShaftsResolution, "ImageEffects", "SunShaftsResolution")
AMBREL_MANAGED_NAME(ImageEffects::ShaftsScreenBlendMode, "ImageEffects", "ShaftsScreenBlendMode")
AMBREL_MANAGED_NAME(ImageEffects::SunShaftsEffect, "ImageEffects", "SunShaftsEffect")
