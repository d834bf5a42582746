#pragma once
// Colour correction: remaps the image's colours.
//
// ColorCorrectionCurvesEffect bakes its per-channel curves into small
// lookup textures (256 texels a curve) and draws the image through them,
// with a saturation factor, optionally blending towards a second set of
// curves by depth and replacing one key colour afterwards. The curves are
// baked only while refreshPending is set (at Start, or after an editor
// change), never per frame.
//
// ColorCorrectionLookupEffect draws the image through a 3D lookup texture:
// the identity, or one converted from a horizontal strip of d slices of
// d x d texels (a d^2 x d texture). A strip of any other shape is refused.
//
// ColorCorrectionRampEffect maps each channel through a ramp texture.
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Textures.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

namespace ImageEffects
{
using VeltoEngine::AnimationCurve;
using VeltoEngine::Texture;
using VeltoEngine::Texture2D;
using VeltoEngine::Texture3D;

struct ColorCorrectionCurvesEffect : CameraImageEffect
{
    Ref<AnimationCurve> redCurve;
    Ref<AnimationCurve> greenCurve;
    Ref<AnimationCurve> blueCurve;
    bool depthCorrection;
    Ref<AnimationCurve> depthCurve;
    Ref<AnimationCurve> depthRedCurve;
    Ref<AnimationCurve> depthGreenCurve;
    Ref<AnimationCurve> depthBlueCurve;
    Ref<Material> curvesMaterial;
    Ref<Material> depthCurvesMaterial;
    Ref<Material> selectiveMaterial;
    Ref<Texture2D> rgbCurveTexture;      // 256 x 4: rows red, green, blue
    Ref<Texture2D> depthRgbCurveTexture; // 256 x 4: the far pixels' rows
    Ref<Texture2D> depthCurveTexture;    // 256 x 1: blend weight over depth
    float saturation;
    bool selectiveCorrection;
    VeltoEngine::Color selectiveFromColor;
    VeltoEngine::Color selectiveToColor;
    int32_t curvesMode; // 0 simple, 1 advanced (asks for the depth texture)
    Ref<Shader> depthCurvesShader;
    Ref<Shader> curvesShader;
    Ref<Shader> selectiveShader;
    bool refreshPending;

    void Ctor();
    void Start();
    bool PrepareResources();
    void BakeCurves();
    // The editor's entry: bakes the curves now.
    void UpdateTextures() { BakeCurves(); }
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct ColorCorrectionLookupEffect : CameraImageEffect
{
    Ref<Shader> lookupShader;
    Ref<Material> lookupMaterial;
    Ref<Texture3D> lookupTexture;
    ambrel::String* sourceTextureName; // empty for the identity

    void Ctor();
    bool PrepareResources();
    void OnDisable();
    void OnDestroy();
    void SetIdentityLookup();
    // A strip of d slices side by side: d^2 x d texels.
    bool ValidDimensions(Texture2D* texture);
    void Convert(Texture2D* texture, ambrel::String* name);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct ColorCorrectionRampEffect : SingleShaderImageEffect
{
    Ref<Texture> rampTexture;

    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::ColorCorrectionCurvesEffect, "ImageEffects", "ColorCorrectionCurvesEffect")
AMBREL_MANAGED_NAME(ImageEffects::ColorCorrectionLookupEffect, "ImageEffects", "ColorCorrectionLookupEffect")
AMBREL_MANAGED_NAME(ImageEffects::ColorCorrectionRampEffect, "ImageEffects", "ColorCorrectionRampEffect")
