#pragma once
// CameraMotionBlurEffect: blurs the image along each pixel's motion since the
// previous frame. Velocities come from the depth texture and the change of
// the camera's view-projection (pass 0); filter 0 blurs along one direction
// from the camera's own turn and movement, 1 along each pixel's velocity, and
// 2 to 4 reduce the velocities to tiles of their largest one and its
// neighbourhood first (3 on its own material where compute is supported, else
// as 2; 4 weighs by discs). Layers in excludeLayers are drawn again into the
// velocity buffer with a clearing shader through a hidden camera. The
// previous frame is remembered at start, on becoming active again and once
// per engine frame unless previewing. A velocityDownsample below 1 counts
// as 1.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
enum class MotionBlurFilter : int32_t
{
    CameraMotion = 0,
    LocalBlur = 1,
    Reconstruction = 2,
    ReconstructionCompute = 3,
    ReconstructionDisc = 4,
};

struct CameraMotionBlurEffect : CameraImageEffect
{
    // The largest blur radius of the tiled filters, in pixels.
    static float MaxRadius;

    MotionBlurFilter blurFilter;
    bool previewMode;
    VeltoEngine::Vector3 previewMotion;
    float translationScale;
    float rotationScale;
    float maxVelocity;
    float minVelocity;
    float velocityScale;
    float depthSoftness;
    int32_t velocityDownsample;
    VeltoEngine::LayerMask excludeLayers;
    Ref<VeltoEngine::GameObject> excludeCameraObject;
    Ref<Shader> motionBlurShader;
    Ref<Shader> computeMotionBlurShader;
    Ref<Shader> velocityClearShader;
    Ref<Material> motionBlurMaterial;
    Ref<Material> computeMotionBlurMaterial;
    Ref<VeltoEngine::Texture2D> noiseTexture;
    float jitter;
    bool showVelocity;
    float showVelocityScale;
    VeltoEngine::Matrix4x4 currentViewProjection;
    VeltoEngine::Matrix4x4 previousViewProjection;
    int32_t previousFrameCount;
    bool wasActive;
    VeltoEngine::Vector3 previousForward;
    VeltoEngine::Vector3 previousUp;
    VeltoEngine::Vector3 previousPosition;
    Ref<VeltoEngine::Camera> camera;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    bool PrepareResources();
    void ComputeViewProjection();
    void RememberFrame();
    void SmoothPosition();
    VeltoEngine::Camera* ExcludeCamera();
    static int32_t DivideRoundingUp(int32_t x, int32_t d) { return (x + d - 1) / d; }
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void SetMatrices(int32_t k);
    void DrawVelocities(RenderTexture* source, RenderTexture* velocity);
    VeltoEngine::Color CameraBlurDirection(int32_t width);
    void Output(RenderTexture* source, RenderTexture* destination, RenderTexture* velocity, RenderTexture* tileMax,
                RenderTexture* neighbourMax, int32_t k, bool fallback);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::MotionBlurFilter, "ImageEffects", "MotionBlurFilter")
AMBREL_MANAGED_NAME(ImageEffects::CameraMotionBlurEffect, "ImageEffects", "CameraMotionBlurEffect")
