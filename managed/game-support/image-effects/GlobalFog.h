#pragma once
// GlobalFogEffect: fog over the rendered image from the camera's depth
// texture. Distance fog follows the scene's fog settings; height fog thickens
// below fogTopY; either or both. Each pixel's world position is the camera
// position plus its linear depth times the ray to its far frustum corner; the
// four corners go to the shader as the rows of one matrix and each quad
// vertex picks its row by its z. With both kinds off the image is copied.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct GlobalFogEffect : CameraImageEffect
{
    bool applyDistanceFog;
    bool skipFarDepth;
    bool radialFogDistance;
    bool applyHeightFog;
    float fogTopY;
    float heightFogDensity;
    float fogStartOffset;
    Ref<Shader> fogShader;
    Ref<Material> fogMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    // A full-screen quad into destination whose corner (0,0), (1,0), (1,1),
    // (0,1) carries z 3, 2, 1, 0: the frustum-corner row it stands for.
    static void DrawFrustumQuad(RenderTexture* source, RenderTexture* destination, Material* material, int32_t pass);

private:
    void SetFogProperties();
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::GlobalFogEffect, "ImageEffects", "GlobalFogEffect")
