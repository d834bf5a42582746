#pragma once
// CreaseShadingEffect: darkens creases. The camera's linear depth is drawn
// into a full-size colour texture, a half-size copy of it is blurred
// `softness` times (steps of `spread` / 512, the horizontal one divided by
// the aspect), and the composite darkens the image where the sharp depth
// lies behind the blurred one, by `intensity`. Temporaries have no depth
// buffer and the default format; all of them go back within the frame.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct CreaseShadingEffect : CameraImageEffect
{
    float intensity;
    int32_t softness;
    float spread;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> depthShader;
    Ref<Material> depthMaterial;
    Ref<Shader> applyShader;
    Ref<Material> applyMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::CreaseShadingEffect, "ImageEffects", "CreaseShadingEffect")
