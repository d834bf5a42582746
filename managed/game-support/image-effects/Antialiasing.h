#pragma once
// AntialiasingEffect: smooths the camera's image with one of seven
// screen-space filters chosen by `mode`, each with its own shader and
// material. Support follows the mode-5 shader. A missing shader reference
// (any slot) switches the component off with one log line and the image
// passes through; a mode whose own shader is unsupported, or a mode outside
// 0-6, passes the image through while the component stays on.
// Disabling the effect destroys the materials it made.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class AntialiasingMode : int32_t
{
    NeighbourBlend = 0,
    EdgeThreshold = 1, // minimum and relative edge thresholds, sharpening
    RotatedGrid = 2,
    AxisBlur = 3,
    EdgeTangent = 4, // sample offset scale and filter radius; pass 1 shows the tangent
    Directional = 5,
    TwoStep = 6, // luminance step, then the blend (pass 1) or blend and sharpen (pass 2)
};

struct AntialiasingEffect : CameraImageEffect
{
    AntialiasingMode mode;
    bool debugView;
    float sampleOffsetScale;
    float filterRadius;
    float minimumEdgeThreshold;
    float relativeEdgeThreshold;
    float edgeSharpening;
    bool sharpenSecondPass;
    Ref<Shader> shaderMode5;
    Ref<Material> materialMode5;
    Ref<Shader> shaderMode6;
    Ref<Material> materialMode6;
    Ref<Shader> shaderMode4;
    Ref<Material> materialMode4;
    Ref<Shader> shaderMode2;
    Ref<Material> materialMode2;
    Ref<Shader> shaderMode3;
    Ref<Material> materialMode3;
    Ref<Shader> shaderMode0;
    Ref<Material> materialMode0;
    Ref<Shader> shaderMode1;
    Ref<Material> materialMode1;

    void Ctor();
    // The material of `mode`; null outside 0-6.
    Material* CurrentMaterial();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void DrawMode(Material* material, RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::AntialiasingMode, "ImageEffects", "AntialiasingMode")
AMBREL_MANAGED_NAME(ImageEffects::AntialiasingEffect, "ImageEffects", "AntialiasingEffect")
