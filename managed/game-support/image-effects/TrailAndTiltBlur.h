#pragma once
// AccumulationMotionBlurEffect keeps a copy of the frames so far and blends
// each new frame into it, so moving things leave trails; the copy lives as
// long as the component is enabled and is refilled when the image's size
// changes. TiltShiftEffect blurs the image outside a focus band (or, in iris
// mode, outside a focus circle), at full or half resolution.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct AccumulationMotionBlurEffect : SingleShaderImageEffect
{
    float trailAmount; // 0 to 0.92, clamped each frame
    bool softenTrail;
    Ref<RenderTexture> accumulationTexture;

    void Ctor();
    void Start();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// The value is the pass offset within a quality's pair of passes.
enum class TiltShiftMode : int32_t
{
    TiltShift = 0,
    IrisMode = 1,
};

// Each quality has two passes, one per mode.
enum class TiltShiftQuality : int32_t
{
    Preview = 0,
    Normal = 1,
    High = 2,
};

struct TiltShiftEffect : CameraImageEffect
{
    TiltShiftMode focusMode;
    TiltShiftQuality blurQuality;
    float focusAreaSize;
    float maxBlurRadius;
    int32_t downsampleShift; // 0 or 1
    Ref<Shader> tiltShiftShader;
    Ref<Material> tiltShiftMaterial;

    // The composite pass of a downsampled blur, after the quality passes.
    static constexpr int32_t kCompositePass = 6;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::AccumulationMotionBlurEffect, "ImageEffects", "AccumulationMotionBlurEffect")
AMBREL_MANAGED_NAME(ImageEffects::TiltShiftMode, "ImageEffects", "TiltShiftMode")
AMBREL_MANAGED_NAME(ImageEffects::TiltShiftQuality, "ImageEffects", "TiltShiftQuality")
AMBREL_MANAGED_NAME(ImageEffects::TiltShiftEffect, "ImageEffects", "TiltShiftEffect")
