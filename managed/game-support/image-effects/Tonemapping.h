#pragma once
// Tonemapping maps the camera's high-dynamic-range image into displayable
// values: with a fixed exposure (four operators), through a user curve baked
// into a 256 x 1 lookup texture (baked again only when the curve changes),
// or adaptively from the image's average luminance, measured on the GPU by
// repeated halving and adapted over time in a 1 x 1 texture.
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Textures.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class TonemapperType : int32_t
{
    ExposureA = 0,
    UserCurve = 1,
    ExposureB = 2,
    ExposureC = 3,
    ExposureHalf = 4,
    Adaptive = 5,
    AdaptiveAutoWhite = 6,
};

struct TonemappingEffect : CameraImageEffect
{
    TonemapperType tonemapperType;
    int32_t adaptiveTextureSize; // at least 2: one level of halving
    Ref<VeltoEngine::AnimationCurve> remapCurve;
    Ref<VeltoEngine::Texture2D> curveTexture;
    float exposure;
    float middleGray;
    float whitePoint;
    float adaptionSpeed;
    Ref<Shader> tonemapShader;
    Ref<Material> tonemapMaterial;
    Ref<RenderTexture> adaptationTexture;
    VeltoEngine::RenderTextureFormat adaptationFormat;
    // The keys and range scale of the last bake (null: nothing baked).
    ambrel::ArrayOf<VeltoEngine::Keyframe>* bakedKeys;
    float bakedRangeScale;

    void Ctor();
    bool PrepareResources();
    void OnDisable();
    // Bakes the curve; the range scale (1 / the last key's time).
    float UpdateCurveTexture();
    // True when it made the texture, false when it was there.
    bool CreateAdaptationTexture();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    bool CurveChangedSinceBake();
    void RenderAdaptive(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::TonemapperType, "ImageEffects", "TonemapperType")
AMBREL_MANAGED_NAME(ImageEffects::TonemappingEffect, "ImageEffects", "TonemappingEffect")
