#pragma once
// DepthOfFieldEffect: blurs the image by each pixel's distance from a focal
// plane. Pass 0 of the main shader writes the circle of confusion into the
// source's alpha; the disc blur then gathers over it (at half or full
// resolution). Where compute is supported, the bokeh method instead appends
// bright out-of-focus pixels to a point buffer while copying (bokeh pass 0,
// the buffer on random-write slot 1), copies the append count into the
// indirect arguments and splats the bokeh texture once per point with one
// indirect point draw, without reading anything back. Elsewhere that method
// draws with the disc blur. An aperture of 1 or more is held just below 1, so
// the curve's slope stays finite.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/ComputeBuffers.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct DepthOfFieldEffect : CameraImageEffect
{
    static constexpr int32_t kPointCount = 90000;
    static constexpr int32_t kPointStride = 28;
    // The widest aperture: 1 / (1 - aperture) stays finite.
    static constexpr float kMaxAperture = 0.99f;

    bool showFocus;
    float focusDistance;
    float focusRange;
    float aperture;
    Ref<VeltoEngine::Transform> focusTarget;
    float maxBlurRadius;
    bool fullResolution;
    int32_t blurMethod;
    int32_t blurQuality;
    bool foregroundBlur;
    float foregroundSpread;
    Ref<Shader> dofShader;
    Ref<Material> dofMaterial;
    Ref<Shader> bokehShader;
    Ref<Material> bokehMaterial;
    float bokehThreshold;
    float bokehSpawnHeuristic;
    Ref<VeltoEngine::Texture2D> bokehTexture;
    float bokehScale;
    float bokehIntensity;
    float focusDepth01;
    Ref<VeltoEngine::ComputeBuffer> drawArgsBuffer;
    Ref<VeltoEngine::ComputeBuffer> pointBuffer;
    float blurWidth;
    Ref<VeltoEngine::Camera> camera;

    // The point buffer's material property name, made once.
    static ambrel::String* pointBufferName;

    void Ctor();
    void OnEnable();
    void OnDisable();
    bool PrepareResources();
    void CreateBuffers();
    void ReleaseBuffers();
    float FocalDepth01(float distance);
    void WriteBlurRadius(RenderTexture* target, bool dilateForeground);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void SetBokehMaterial(RenderTexture* blurred, RenderTexture* foregroundMask);
    void DrawBokehPoints(RenderTexture* target, int32_t pass);
    void BokehFullResolution(RenderTexture* source, RenderTexture* destination);
    void BokehHalfResolution(RenderTexture* source, RenderTexture* destination);
    void DiscBlur(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::DepthOfFieldEffect, "ImageEffects", "DepthOfFieldEffect")
