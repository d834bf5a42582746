#pragma once
// BloomAndFlaresEffect: the older bloom. The same downsample, threshold,
// separable blur and composite as BloomEffect, with lens flares switched on
// by flaresEnabled, horizontal streaks only, the source alpha as a threshold
// mask and seven materials. A threshold of 1 or more without HDR keeps a
// finite scale (nothing passes it). Every target that is read keeps its
// contents: a discard comes only after the last read. Its blend and streak
// materials take BloomEffect's blend and blur-and-flares shaders.
#include "managed/game-support/image-effects/BloomEffect.h"

namespace ImageEffects
{
struct BloomAndFlaresEffect : CameraImageEffect
{
    int32_t blendMode; // final pass without HDR
    int32_t hdrMode;   // 0 automatic, 1 on, other values off
    bool useHdr;       // this frame's choice
    float blurSpread;
    float sourceAlphaAsMask;
    float bloomIntensity;
    float bloomThreshold;
    int32_t bloomBlurIterations; // raised to 1 when below
    bool flaresEnabled;
    int32_t flareBlurIterations;
    int32_t flareMode; // 0 ghosts, 1 streaks, other values both
    float flareStretchWidth;
    float flareIntensity;
    float flareThreshold;
    VeltoEngine::Color flareColorA; // also the streak tint
    VeltoEngine::Color flareColorB;
    VeltoEngine::Color flareColorC;
    VeltoEngine::Color flareColorD;
    VeltoEngine::Ref<VeltoEngine::Texture2D> flareVignetteMask;
    VeltoEngine::Ref<VeltoEngine::Shader> flareShader;
    VeltoEngine::Ref<VeltoEngine::Material> flareMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> vignetteShader;
    VeltoEngine::Ref<VeltoEngine::Material> vignetteMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> separableBlurShader;
    VeltoEngine::Ref<VeltoEngine::Material> separableBlurMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> addShader;
    VeltoEngine::Ref<VeltoEngine::Material> addMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> blendShader;
    VeltoEngine::Ref<VeltoEngine::Material> blendMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> streakShader;
    VeltoEngine::Ref<VeltoEngine::Material> streakMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> brightPassShader;
    VeltoEngine::Ref<VeltoEngine::Material> brightPassMaterial;

    void Ctor();
    bool PrepareResources();
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination);

    // 1 / (1 - t), kept finite: a threshold at or above 1 lets nothing
    // through, so any finite scale gives the same image.
    static float ThresholdScale(float t);

private:
    void Threshold(float t, float alphaWeight, VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void Vignette(float amount, VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void BlendGhosts(VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void Add(float intensity, VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void BlurBloom(VeltoEngine::RenderTexture* r, VeltoEngine::RenderTexture* s, VeltoEngine::RenderTexture* t,
                   float aspect);
    void DrawGhosts(VeltoEngine::RenderTexture* r, VeltoEngine::RenderTexture* s, VeltoEngine::RenderTexture* t);
    void DrawStreaks(VeltoEngine::RenderTexture* r, VeltoEngine::RenderTexture* s, VeltoEngine::RenderTexture* t,
                     float aspect);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::BloomAndFlaresEffect, "ImageEffects", "BloomAndFlaresEffect")
