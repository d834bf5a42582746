#pragma once
// BloomEffect: a glow around the bright parts of the camera's image and,
// when flareIntensity is above Mathf.Epsilon, lens flares (mirrored ghosts,
// anamorphic streaks along flareRotation, or both). All work is done at half
// and quarter size; only the final composite writes the full-size target.
// Four materials: bright pass (threshold), blur-and-flares (separable blur
// and streak passes), blend (resampling, masks, composite) and flare
// (ghosts). Streaks and ghosts both start from the blurred bloom image. A
// missing shader switches the effect off with one log line and the frame
// passes through.
#include "managed/game-support/image-effects/ImageEffectBases.h"

namespace ImageEffects
{
struct BloomEffect : CameraImageEffect
{
    // Blur and streak offsets are given for an image 512 texels wide.
    static constexpr float kOffsetUnit = 1.0f / 512.0f;

    int32_t blendMode; // final pass without HDR: 0 screen, 1 add
    int32_t hdrMode;   // 0 automatic, 1 on, other values off
    bool useHdr;       // this frame's choice
    float blurSpread;
    int32_t quality; // 0 cheap, 1 or more high
    float bloomIntensity;
    float bloomThreshold;
    VeltoEngine::Color bloomThresholdColor;
    int32_t bloomBlurIterations; // clamped into 1-10 each frame
    int32_t flareBlurIterations;
    float flareRotation; // radians
    int32_t flareMode;   // 0 ghosts, 1 streaks, 2 both
    float flareStretchWidth;
    float flareIntensity;
    float flareThreshold;
    float flareSaturation;
    VeltoEngine::Color flareColorA; // also the streak tint
    VeltoEngine::Color flareColorB;
    VeltoEngine::Color flareColorC;
    VeltoEngine::Color flareColorD;
    VeltoEngine::Ref<VeltoEngine::Texture2D> flareVignetteMask;
    VeltoEngine::Ref<VeltoEngine::Shader> flareShader;
    VeltoEngine::Ref<VeltoEngine::Material> flareMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> blendShader;
    VeltoEngine::Ref<VeltoEngine::Material> blendMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> blurAndFlaresShader;
    VeltoEngine::Ref<VeltoEngine::Material> blurAndFlaresMaterial;
    VeltoEngine::Ref<VeltoEngine::Shader> brightPassShader;
    VeltoEngine::Ref<VeltoEngine::Material> brightPassMaterial;

    void Ctor();
    bool PrepareResources();
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination);

    // HDR for this frame: hdrMode 1, or 0 with an HDR camera rendering into
    // format 2; and the device renders into format 2.
    static bool UsesHdr(CameraImageEffect& effect, int32_t hdrMode, VeltoEngine::RenderTexture* source);
    // Adds the ghosts of from onto what to holds: the flare material's four
    // colours (A to D) times intensity, every pass.
    // The seven-tap blur, taps step texels apart, as the weights of whole
    // texels: the centre (weights.r) and two bilinear taps a side,
    // offsets.b and .a texels out, at weights.g and .b. False when the taps
    // reach beyond four texels.
    static bool PairedTaps(float step, VeltoEngine::Color& offsets, VeltoEngine::Color& weights);
    // The glow at the blend material's intensity onto the camera's image
    // into destination: finalPass 0 screens, 1 adds. overCopy: by the
    // device's copy of source and the glow blended over it where the device
    // copies; otherwise (and without overCopy) one draw reads both.
    static void Composite(VeltoEngine::Material* blend, VeltoEngine::RenderTexture* glow,
                          VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination,
                          int32_t finalPass, bool overCopy);
    static void AddGhosts(VeltoEngine::Material* flare, const VeltoEngine::Color (&colors)[4], float intensity,
                          VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);

private:
    // filtered: the light four-tap filter first, in the same draw.
    void ThresholdByColor(VeltoEngine::Color color, VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to,
                          bool filtered);
    void ThresholdByValue(float t, VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void Vignette(VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void BlendGhosts(VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    void AddStreaks(VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to);
    // The seven-tap blur along one axis, step in uv; brighter keeps the
    // brighter of it and what to holds.
    void AxisBlur(VeltoEngine::RenderTexture* from, VeltoEngine::RenderTexture* to, float step, bool vertical,
                  bool brighter);
    void Downsample(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* quarter,
                    VeltoEngine::RenderTextureFormat format);
    // Blurs the thresholded image (taking it over); answers the result, of
    // its size.
    VeltoEngine::RenderTexture* BlurBloom(VeltoEngine::RenderTexture* bright, float aspect,
                                          VeltoEngine::RenderTextureFormat format);
    void DrawGhosts(VeltoEngine::RenderTexture* bloom, VeltoEngine::RenderTexture* quarter,
                    VeltoEngine::RenderTexture* flares);
    void DrawStreaks(VeltoEngine::RenderTexture* bloom, VeltoEngine::RenderTexture* quarter,
                     VeltoEngine::RenderTexture* flares, float aspect);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::BloomEffect, "ImageEffects", "BloomEffect")
