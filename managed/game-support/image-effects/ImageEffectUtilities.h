#pragma once
// What sits beside the image effects: ImageEffectStatics (the rotation
// distortion blit and two obsolete blit forwarders) and the component
// ImageEffectDrawHelper (immediate-mode quads over a destination). The free
// DrawEdgeStrips is the one body of both bases' and the helper's strip
// drawing. A null material, source or destination where one is read raises
// the managed null-reference exception; nothing else is tested.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"

namespace ImageEffects
{
using VeltoEngine::Material;
using VeltoEngine::RenderTexture;
using VeltoEngine::Texture;
using VeltoEngine::Vector2;

// One-texel strips along the four edges of destination, once for every pass.
void DrawEdgeStrips(RenderTexture* destination, Material* material);

struct ImageEffectStatics : VeltoEngine::MonoBehaviour
{
    // Rotates the image around center (uv) within radius by angle degrees:
    // sets the rotation matrix, centre-radius and angle properties and blits
    // with every pass. A source stored upside down flips centre y and angle.
    static void RenderDistortion(Material* material, RenderTexture* source, RenderTexture* destination, float angle,
                                 Vector2 center, Vector2 radius);
    // Obsolete: use Graphics.Blit(source, destination [, material]).
    static void CopyBlit(RenderTexture* source, RenderTexture* destination);
    static void MaterialBlit(Material* material, RenderTexture* source, RenderTexture* destination);
};

struct ImageEffectDrawHelper : VeltoEngine::MonoBehaviour
{
    // Logs one line and draws nothing.
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    static void DrawCameraFacingQuad(float distance, RenderTexture* source, RenderTexture* destination,
                                     Material* material, VeltoEngine::Camera* camera);
    static void DrawEdgeStrips(RenderTexture* destination, Material* material)
    {
        ImageEffects::DrawEdgeStrips(destination, material);
    }
    static void DrawQuad(float x1, float x2, float y1, float y2, RenderTexture* source, RenderTexture* destination,
                         Material* material);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::ImageEffectStatics, "ImageEffects", "ImageEffectStatics")
AMBREL_MANAGED_NAME(ImageEffects::ImageEffectDrawHelper, "ImageEffects", "ImageEffectDrawHelper")
