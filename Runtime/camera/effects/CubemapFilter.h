#pragma once
// GPU work on cube render textures for reflection probes: blending two cube
// maps into a third, and filtering a rendered cube map into a blurred mip
// chain (rougher surfaces sample blurrier mips), spread over several calls
// by mip windows. One full-screen quad per face and mip, its texture
// coordinates the cube directions of the face's corners. Main thread.
#include "core/math/Vector3.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class ShaderPropertySheet;
class Texture;

// Corner k of face f is the direction for quad corner (0,0), (1,0), (1,1),
// (0,1) in that order.
extern const Vector3f kCubeFaceCorners[6][4];

struct CubePassState
{
    Material* material = nullptr;
    int pass = -1;
    // Per-draw values, applied and emptied by every face drawn.
    ShaderPropertySheet* values = nullptr;
};

void DrawCubeFace(GfxDevice& device, CubePassState& state, RenderTexture* target, int mip, int face, float depth);
// Applies pass 0 of the material when it changes.
void SetCubePassMaterial(CubePassState& state, Material* material);

// False without the blend shader.
bool BlendCubemaps(Texture* textureA, Texture* textureB, RenderTexture* target, float blend);
// Filters mips firstMip..lastMip of the faces in faceMask (bits 0-5); source
// and scratch are cube render textures of one size with mip chains. -1
// without textures or shaders; 1 once the chain is complete for face 5,
// else 0.
int FilterCubemapMips(RenderTexture* source, RenderTexture* scratch, uint32_t flags, uint32_t faceMask, int firstMip,
                      int lastMip, bool finish);
// Shutdown: the cached materials go.
void ForgetCubemapFilterMaterials();
