#pragma once
// The deferred rendering paths: deferred shading (path 3: a four-target
// G-buffer, lights accumulated into its last target, a final pass onto the
// camera's target) and legacy deferred lighting (path 2: normals, a light
// buffer, then the objects again reading it). Objects whose shader has no
// pass for the path come back as leftovers for the forward loop. Without
// the path's lighting material the camera renders with the forward loop.
// Main thread.
#include "Runtime/camera/renderloops/CameraRenderHooks.h"

#include <cstdint>

class Material;
class RenderLoop;

// The render-path materials (from the graphics settings once they are
// there); the default looks up the built-in deferred shaders by name and
// takes them when they have at least 2 passes.
typedef Material* (*DeferredMaterialSource)(int renderingPath);
void SetDeferredMaterialSource(DeferredMaterialSource source);
Material* GetDeferredMaterial(int renderingPath);

// The stencil bits of culled layers: out[layer] is 8, 4, 2, 1 for the first
// four layers (lowest first) that some light's culling mask leaves out, 0
// for every other layer. lightMasks holds the non-zero masks of the frame.
void BuildCulledLayerStencilTable(const uint32_t* lightMasks, int count, uint8_t out[32]);
// The stencil bits of the layers a light does not see.
uint8_t LightCulledLayerStencilMask(uint32_t lightCullingMask, const uint8_t table[32]);

// The deferred-path seam of the camera's render loop.
bool RenderDeferredPath(RenderLoop& loop, int renderingPath, dynamic_array<RenderObjectData>& opaque,
                        DeferredPathOutput& out);

// Installs the seam and the shutdown step that forgets the materials.
void RegisterDeferredRenderLoops();
