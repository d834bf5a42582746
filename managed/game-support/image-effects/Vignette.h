#pragma once
// VignetteEffect: darkens the image towards its borders, optionally mixing
// in a blurred copy there (edgeBlur), then shifts colour channels apart
// towards the borders with the simple or the advanced aberration pass. Its
// three shaders: the vignette (pass 0 combines image and blurred image), a
// separable blur and the aberration (pass 0 the half-size copy, passes 1 and
// 2 the simple and the advanced aberration). Every temporary is released
// before the callback returns. A missing or unsupported shader switches the
// component off with one log line and the image passes through.
// Disabling the effect destroys its materials.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class AberrationMode : int32_t
{
    Simple = 0,
    Advanced = 1,
};

struct VignetteEffect : CameraImageEffect
{
    AberrationMode aberrationMode;
    float vignetteStrength;
    float lateralAberration;
    float axialAberration;
    float edgeBlur;
    float blurSpread;
    float luminanceFalloff;
    float axialBlurDistance;
    Ref<Shader> vignetteShader;
    Ref<Shader> blurShader;
    Ref<Shader> aberrationShader;
    Ref<Material> vignetteMaterial;
    Ref<Material> blurMaterial;
    Ref<Material> aberrationMaterial;

    // The blur's step per unit of blurSpread, in texture coordinates.
    static constexpr float kBlurStep = 1.0f / 512.0f;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    // The blurred half-size image for edgeBlur (a temporary the caller releases).
    RenderTexture* BlurredHalf(RenderTexture* source, int32_t width, int32_t height);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::AberrationMode, "ImageEffects", "AberrationMode")
AMBREL_MANAGED_NAME(ImageEffects::VignetteEffect, "ImageEffects", "VignetteEffect")
