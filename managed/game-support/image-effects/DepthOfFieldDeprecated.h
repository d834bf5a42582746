#pragma once
// DepthOfFieldDeprecatedEffect: the older depth of field. Pass 3 of the main
// shader writes the circle of confusion into the source's alpha; medium- and
// low-resolution copies are blurred (separable, or hexagonal in four
// directions), blended by it over the sharp image, and with layerMode 2 or
// more the foreground is blurred in a second stage over the result. Bokeh
// sprites, one quad per low-resolution pixel from QuadMeshCache, are added
// when bokehLayers has the bit of value 2.
#include "managed/engine-api/Cameras.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct DepthOfFieldDeprecatedEffect : CameraImageEffect
{
    static int32_t SmoothDownsamplePass;
    static float BokehExtraBlur;

    int32_t layerMode;
    int32_t resolutionMode;
    bool simpleMode;
    float focusDistance;
    float smoothness;
    float focusDepth;
    float nearCurve;
    float farCurve;
    float currentNearCurve;
    float currentFarCurve;
    float focusDepth01;
    Ref<VeltoEngine::Transform> focusTarget;
    float focusSize;
    int32_t blurIterations;
    float maxBlurSpread;
    float foregroundExtrude;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> dofShader;
    Ref<Material> dofMaterial;
    bool showFocus;
    int32_t bokehLayers;
    float aspect;
    float baseStep;
    bool bokehEnabled;
    bool bokehSupported;
    Ref<Shader> bokehShader;
    Ref<VeltoEngine::Texture2D> bokehTexture;
    float bokehScale;
    float bokehIntensity;
    float bokehThresholdContrast;
    float bokehThresholdLuminance;
    int32_t bokehDownsample;
    Ref<Material> bokehMaterial;
    Ref<VeltoEngine::Camera> camera;
    Ref<RenderTexture> foregroundTexture;
    Ref<RenderTexture> mediumRezWorkTexture;
    Ref<RenderTexture> finalDefocus;
    Ref<RenderTexture> lowRezWorkTexture;
    Ref<RenderTexture> bokehSource;
    Ref<RenderTexture> bokehSource2;

    void Ctor();
    void OnEnable();
    void OnDisable();
    bool PrepareResources();
    // The material work of PrepareResources, without the support check.
    void CreateMaterials();
    float FocalDepth01(float distance);
    int32_t Divider();
    int32_t LowDivider(int32_t base);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void AllocateTextures(bool foreground, RenderTexture* source, int32_t divider, int32_t lowDivider);
    void Downsample(RenderTexture* from, RenderTexture* to);
    void Blur(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void HexBlur(RenderTexture* from, RenderTexture* to, int32_t pass, float spread, RenderTexture* tmp);
    void ForegroundBlur(RenderTexture* from, RenderTexture* to, int32_t iterations, int32_t pass, float spread);
    void AddBokeh(RenderTexture* info, RenderTexture* work, RenderTexture* target);
    void ReleaseTextures();
    bool BokehLayerOn() const { return bokehEnabled && (bokehLayers & 2) != 0; }
    void SetFocus(RenderTexture* source);
    void ForegroundStage(RenderTexture* source, RenderTexture* destination, float amplifier);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::DepthOfFieldDeprecatedEffect, "ImageEffects", "DepthOfFieldDeprecatedEffect")
