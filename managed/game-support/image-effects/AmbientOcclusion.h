#pragma once
// Two screen-space darkenings of creases and contacts.
//
// AmbientObscuranceEffect: rebuilds view-space positions from the depth
// texture with the camera's projection, computes obscurance at full or half
// resolution (downsampleShift), blurs it blurPasses times in both directions
// and multiplies it into the image.
//
// AmbientOcclusionEffect: samples the depth-normals texture around each
// pixel with a random-rotation texture at 1/downsampleFactor resolution,
// blurs, and composites; its settings are clamped into their ranges each
// frame. Its support is decided at Start (image effects, the depth format,
// a supported shader of exactly five passes); when it cannot run the
// component switches off and the frame's image passes through unchanged.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
using VeltoEngine::Texture2D;

struct AmbientObscuranceEffect : CameraImageEffect
{
    float obscuranceIntensity;
    float sampleRadius;
    int32_t blurPasses;
    float blurSpread;
    int32_t downsampleShift;
    Ref<Texture2D> randomTexture;
    Ref<Shader> obscuranceShader;
    Ref<Material> obscuranceMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void SetProjection();
};

enum class OcclusionSampleCount : int32_t
{
    Low = 0,
    Medium = 1,
    High = 2,
};

struct AmbientOcclusionEffect : VeltoEngine::MonoBehaviour
{
    float sampleRadius;
    OcclusionSampleCount sampleQuality;
    float occlusionStrength;
    int32_t blurAmount;
    int32_t downsampleFactor;
    float attenuation;
    float minDepthDifference;
    Ref<Shader> occlusionShader;
    Ref<Material> occlusionMaterial;
    Ref<Texture2D> randomTexture;
    bool occlusionSupported;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void CreateOcclusionMaterials();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void ClampSettings();
    // Blurs ao horizontally then vertically; the result replaces it.
    RenderTexture* Blur(RenderTexture* source, RenderTexture* ao);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::AmbientObscuranceEffect, "ImageEffects", "AmbientObscuranceEffect")
AMBREL_MANAGED_NAME(ImageEffects::OcclusionSampleCount, "ImageEffects", "OcclusionSampleCount")
AMBREL_MANAGED_NAME(ImageEffects::AmbientOcclusionEffect, "ImageEffects", "AmbientOcclusionEffect")
