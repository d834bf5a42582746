#pragma once
// Contrast effects.
//
// ContrastEnhanceEffect is an unsharp mask: a quarter-size copy of the image
// is blurred and the difference from it, past a threshold, is added back
// with an intensity.
//
// ContrastStretchEffect measures the image's luminance range by reducing it
// to one texel, moves a stored range towards it over time (two 1 x 1
// textures written in turn) and stretches the image to the stored range.
// Its range never grows narrower than minimumLimit to maximumLimit, so a
// flat image is not stretched without bound.
#include "managed/game-support/image-effects/ImageEffectBases.h"

namespace ImageEffects
{
struct ContrastEnhanceEffect : CameraImageEffect
{
    float intensity;
    float threshold;
    Ref<Material> blurMaterial;
    Ref<Material> compositeMaterial;
    float blurSpread;
    Ref<Shader> blurShader;
    Ref<Shader> compositeShader;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct ContrastStretchEffect : VeltoEngine::MonoBehaviour
{
    float adaptSpeed;
    float minimumLimit;
    float maximumLimit;
    ambrel::ArrayOf<RenderTexture*>* adaptTextures;
    int32_t currentAdaptIndex;
    Ref<Shader> luminanceShader;
    Ref<Material> luminanceMaterial;
    Ref<Shader> reduceShader;
    Ref<Material> reduceMaterial;
    Ref<Shader> adaptShader;
    Ref<Material> adaptMaterial;
    Ref<Shader> applyShader;
    Ref<Material> applyMaterial;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

    // Each made from its shader (hide flags 61) when missing or destroyed.
    Material* get_luminanceMaterial();
    Material* get_reduceMaterial();
    Material* get_adaptMaterial();
    Material* get_applyMaterial();

    // The share of the distance to the measured range covered this frame:
    // adaptSpeed per 1/30 s, at least 0.01.
    static float AdaptRate(float adaptSpeed, float frameTime);

private:
    void Adapt(RenderTexture* current);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::ContrastEnhanceEffect, "ImageEffects", "ContrastEnhanceEffect")
AMBREL_MANAGED_NAME(ImageEffects::ContrastStretchEffect, "ImageEffects", "ContrastStretchEffect")
