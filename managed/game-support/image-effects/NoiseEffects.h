#pragma once
// Film noise.
//
// FilmicGrainEffect covers the image with a grid of tiles (TileCount
// pixels of the source's width each), each showing a random window of the
// grain texture, weighted per channel and by the image's brightness
// (shadows, mid-grey, highlights). A softness renders the grain grid at a
// lower resolution first and lays it over the image afterwards.
//
// NoiseAndScratchesEffect overlays a tiled grain texture and a scratch
// texture at random offsets; the scratches hold their offset for a random
// time. Without the colour noise shader it falls back to the monochrome one.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Textures.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

namespace ImageEffects
{
using VeltoEngine::Texture2D;

struct FilmicGrainEffect : CameraImageEffect
{
    float intensityScale;
    float overallIntensity;
    float shadowIntensity;
    float highlightIntensity;
    float midGray;
    bool useComputePath;
    float softness; // 0 to 0.99, clamped each frame
    bool monochromeGrain;
    VeltoEngine::Vector3 channelIntensities;
    VeltoEngine::Vector3 channelTiling;
    float monochromeTiling;
    VeltoEngine::FilterMode grainFilterMode;
    Ref<Texture2D> grainTexture;
    Ref<Shader> grainShader;
    Ref<Material> grainMaterial;
    Ref<Shader> computeGrainShader;
    Ref<Material> computeGrainMaterial;

    // The tile size, in pixels of the source's width.
    static float TileCount;

    void Ctor();
    void OnDisable();
    bool PrepareResources();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    // One quad per tile over target, each with a random one-texel window of
    // grain on unit 0 and the tile's own 0-1 coordinates on unit 1.
    static void DrawGrainGrid(RenderTexture* source, RenderTexture* target, Material* material, Texture2D* grain,
                              int32_t pass);
};

struct NoiseAndScratchesEffect : VeltoEngine::MonoBehaviour
{
    bool monochrome;
    bool useBasicFallback;
    float grainStrengthMin;
    float grainStrengthMax;
    float grainScale;
    float scratchStrengthMin;
    float scratchStrengthMax;
    float scratchRate; // scratch changes per second
    float scratchJitter;
    Ref<Texture2D> grainTexture;
    Ref<Texture2D> scratchTexture;
    Ref<Shader> basicNoiseShader;
    Ref<Shader> colorNoiseShader;
    Ref<Material> basicNoiseMaterial;
    Ref<Material> colorNoiseMaterial;
    float scratchTimeLeft;
    float scratchOffsetX;
    float scratchOffsetY;

    void Ctor();
    void Start();
    void OnDisable();
    void ClampParameters();
    // The basic material (monochrome, or the colour shader unsupported) or
    // the colour one, made when missing (hide flags 61).
    Material* get_material();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::FilmicGrainEffect, "ImageEffects", "FilmicGrainEffect")
AMBREL_MANAGED_NAME(ImageEffects::NoiseAndScratchesEffect, "ImageEffects", "NoiseAndScratchesEffect")
