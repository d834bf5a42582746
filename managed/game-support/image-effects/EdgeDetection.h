#pragma once
// EdgeDetectionEffect: outlines the image. The mode is also the shader's
// pass: 0 and 1 find edges in the camera's depth-normals texture, 2 and 3 in
// its depth texture, 4 in the image's luminance. Edges are drawn over the
// image, or over backgroundColor as edgesOnlyAmount goes to 1. The camera
// gets the depth texture from the support check and, for modes 0 and 1, the
// depth-normals texture; a mode change is noticed at the next frame.
// Depth-texture values once added to the camera stay. A missing or
// unsupported shader switches the component off with one log line and the
// image passes through.
// Disabling the effect destroys its material.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class EdgeDetectMode : int32_t
{
    DepthNormalsA = 0,
    DepthNormalsB = 1,
    DepthA = 2,
    DepthB = 3,
    Luminance = 4,
};

struct EdgeDetectionEffect : CameraImageEffect
{
    EdgeDetectMode edgeMode;
    float depthSensitivity;
    float normalSensitivity;
    float luminanceThreshold;
    float edgeExponent;
    float sampleDistance;
    float edgesOnlyAmount;
    VeltoEngine::Color backgroundColor;
    Ref<Shader> edgeShader;
    Ref<Material> edgeMaterial;
    int32_t previousMode;

    void Ctor();
    void Start();
    void OnEnable();
    // Adds the camera texture the current mode reads to the camera's
    // depth-texture mode.
    void ApplyCameraDepthMode();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::EdgeDetectMode, "ImageEffects", "EdgeDetectMode")
AMBREL_MANAGED_NAME(ImageEffects::EdgeDetectionEffect, "ImageEffects", "EdgeDetectionEffect")
