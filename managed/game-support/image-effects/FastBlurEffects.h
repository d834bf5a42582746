#pragma once
// The fast blur family: downsample the source into a temporary, blur it by
// ping-ponging between two temporaries, then write (or, for the bloom, add
// over the source) into the destination. Temporaries have no depth buffer
// and all go back to the pool before the callback returns.
//
// BloomOptimizedEffect: pass 1 downsamples and thresholds, passes 2/3 (or
// 4/5, second pass set) blur, pass 0 adds the result over the source.
// BlurOptimizedEffect: pass 0 downsamples, passes 1/2 (or 3/4) blur, a
// plain copy writes the result. With holdStillPicture it blurs once and keeps
// the result for a scene that no longer moves (the level behind an end
// screen): while the camera's view (its matrices and pixel rectangle) stays
// as it was, the camera neither clears nor draws any of its layers and the
// kept picture (at the source's size) is copied out texel for texel; a
// changed view, another screen size or ReleaseHeldPicture blurs again.
// BlurEffect: a plain script component sharing one material between all its
// instances; four-tap multi-tap blits downsample and blur.
//
// A missing or unsupported shader turns the component off with one log line
// and the image passes through unchanged.
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <cstdint>

namespace ImageEffects
{
struct BloomOptimizedEffect : CameraImageEffect
{
    float threshold;
    float intensity;
    float blurSize;
    int32_t resolutionMode; // 0 low (a quarter of each side), else half
    int32_t blurIterations;
    int32_t blurPassSet; // 0 first blur pass pair, else the second
    Ref<Shader> bloomShader;
    Ref<Material> bloomMaterial;

    void Ctor();
    bool PrepareResources();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct BlurOptimizedEffect : CameraImageEffect
{
    int32_t downsample; // a shift of each side
    float blurSize;
    int32_t blurIterations;
    int32_t blurPassSet;
    bool holdStillPicture;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    // The kept blur (its own texture, not pooled) and the view it shows.
    Ref<RenderTexture> heldPicture;
    uint64_t heldView;
    // Shown in the kept picture's place while set: the same picture with what
    // is drawn over it already in (not serialized; set anew each frame).
    Ref<RenderTexture> shownInstead;
    // The camera's layers and clear flags while a held frame neither draws
    // nor clears (cameraClear 0: the camera is as it was).
    int32_t cameraLayers;
    int32_t cameraClear;
    bool showsHeldPicture;
    // Blurs computed since the component was made (not serialized).
    int32_t blursComputed;

    void Ctor();
    bool PrepareResources();
    void OnDisable();
    void OnPreCull();
    void OnPostRender();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    // Drops the kept picture: the next frame draws the scene and blurs again.
    void ReleaseHeldPicture();
    // Whether a frame drawn now would show the kept picture as it is (the
    // camera's view unchanged since it was kept).
    bool WillShowHeldPicture();

private:
    // The blurred source, a pooled temporary the caller gives back.
    RenderTexture* Blur(RenderTexture* source);
    void KeepPicture(RenderTexture* source, RenderTexture* blurred);
    void ShowHeldPicture(RenderTexture* destination);
};

struct BlurEffect : VeltoEngine::MonoBehaviour
{
    int32_t iterations;
    float blurSpread;
    Ref<Shader> blurShader;

    // Every BlurEffect's material: made from the first shader that asks,
    // destroyed when any of them is disabled.
    static Ref<Material> sharedMaterial;

    void Ctor();
    // Null when the shader is missing.
    Material* get_sharedMaterial();
    void Start();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    void DownsampleFourTap(RenderTexture* source, RenderTexture* destination);
    void ConeFourTap(RenderTexture* source, RenderTexture* destination, int32_t iteration);

private:
    // Whether the device and the shader can run the effect; logs and turns
    // the component off when not.
    bool CanRun();
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::BloomOptimizedEffect, "ImageEffects", "BloomOptimizedEffect")
AMBREL_MANAGED_NAME(ImageEffects::BlurOptimizedEffect, "ImageEffects", "BlurOptimizedEffect")
AMBREL_MANAGED_NAME(ImageEffects::BlurEffect, "ImageEffects", "BlurEffect")
