#pragma once
// Single-pass colour effects. GrayscaleEffect maps the image's luminance
// (shifted by rampShift) through a ramp texture; SepiaToneEffect draws the
// image through its shader; both sit on SingleShaderImageEffect.
// ScreenOverlayEffect (a CameraImageEffect) blends overlayTexture over the
// image with the shader pass that overlayBlendMode names. A missing or
// unsupported shader switches each of them off with one log line and the
// image passes through.
// Disabling the overlay destroys its material (the other two destroy theirs
// through their base).
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
using VeltoEngine::Texture;
using VeltoEngine::Texture2D;

struct GrayscaleEffect : SingleShaderImageEffect
{
    Ref<Texture> rampTexture;
    float rampShift;

    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct SepiaToneEffect : SingleShaderImageEffect
{
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// The value is the overlay shader's pass.
enum class OverlayBlendMode : int32_t
{
    Additive = 0,
    ScreenBlend = 1,
    Multiply = 2,
    Overlay = 3,
    AlphaBlend = 4,
};

struct ScreenOverlayEffect : CameraImageEffect
{
    OverlayBlendMode overlayBlendMode;
    float overlayIntensity;
    Ref<Texture2D> overlayTexture;
    Ref<Shader> overlayShader;
    Ref<Material> overlayMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::GrayscaleEffect, "ImageEffects", "GrayscaleEffect")
AMBREL_MANAGED_NAME(ImageEffects::SepiaToneEffect, "ImageEffects", "SepiaToneEffect")
AMBREL_MANAGED_NAME(ImageEffects::OverlayBlendMode, "ImageEffects", "OverlayBlendMode")
AMBREL_MANAGED_NAME(ImageEffects::ScreenOverlayEffect, "ImageEffects", "ScreenOverlayEffect")
