#pragma once
// Effects that displace the image's texture coordinates. FisheyeEffect (a
// CameraImageEffect) bends the image outward by a strength per axis, scaled
// by the source's aspect ratio. TwirlEffect and VortexEffect (on
// SingleShaderImageEffect) turn the image around `center` within the
// elliptic `radius` by `angle` degrees, through
// ImageEffectStatics::RenderDistortion; they differ in their shader and
// their initial radius. A missing or unsupported shader switches each of
// them off with one log line and the image passes through.
// Disabling the fisheye destroys its material (the other two destroy theirs
// through their base).
#include "managed/game-support/image-effects/ImageEffectBases.h"

namespace ImageEffects
{
using VeltoEngine::Vector2;

struct FisheyeEffect : CameraImageEffect
{
    float strengthX;
    float strengthY;
    Ref<Shader> fisheyeShader;
    Ref<Material> fisheyeMaterial;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct TwirlEffect : SingleShaderImageEffect
{
    Vector2 radius;
    float angle; // degrees
    Vector2 center;

    void Ctor();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct VortexEffect : SingleShaderImageEffect
{
    Vector2 radius;
    float angle; // degrees
    Vector2 center;

    void Ctor();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::FisheyeEffect, "ImageEffects", "FisheyeEffect")
AMBREL_MANAGED_NAME(ImageEffects::TwirlEffect, "ImageEffects", "TwirlEffect")
AMBREL_MANAGED_NAME(ImageEffects::VortexEffect, "ImageEffects", "VortexEffect")
