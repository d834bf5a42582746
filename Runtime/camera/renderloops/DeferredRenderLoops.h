#pragma once
// The deferred rendering paths: deferred shading (path 3: a four-target
// G-buffer, lights accumulated into its last target, a final pass onto the
// camera's target) and legacy deferred lighting (path 2: normals, a light
// buffer, then the objects again reading it). Objects whose shader has no
// pass for the path come back as leftovers for the forward loop. Without
// the path's lighting material the camera renders with the forward loop.
// Main thread.
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "core/math/Color.h"

#include <cstdint>

class Light;
class Material;
class Mesh;
class RenderLoop;

// The render-path materials: Service<const DeferredMaterialSource> when
// provided, else the graphics settings' deferred, deferred-reflections and
// legacy deferred slots (renderingPath kRenderPathDeferred,
// kDeferredReflectionsSlot, kRenderPathLegacyDeferred).
enum : int
{
    kDeferredReflectionsSlot = 100,
};
struct DeferredMaterialSource
{
    Material* (*material)(int renderingPath);
};
Material* GetDeferredMaterial(int renderingPath);

// The stencil bits of culled layers: out[layer] is 8, 4, 2, 1 for the first
// four layers (lowest first) that some light's culling mask leaves out, 0
// for every other layer. lightMasks holds the non-zero masks of the frame.
void BuildCulledLayerStencilTable(const uint32_t* lightMasks, int count, uint8_t out[32]);
// The stencil bits of the layers a light does not see.
uint8_t LightCulledLayerStencilMask(uint32_t lightCullingMask, const uint8_t table[32]);

enum DeferredStencilBits : uint8_t
{
    kDeferredStencilNonBackground = 128,
    kDeferredStencilNotLightmapped = 64,
    kDeferredStencilBeyondShadows = 32,
    kDeferredStencilVolumeMark = 16,
};

// The reference an object writes in the G-buffer and normals passes.
int DeferredObjectStencilReference(bool staticLightmapped, bool probeLit, bool beyondShadowDistance,
                                   uint8_t culledLayerBit);

// 0 realtime, 1 actually lightmapped mixed light, 2 area or baked light.
int DeferredLightmappingClass(const Light& light);

// How a light is drawn: a screen quad or one of the volume meshes.
enum DeferredLightGeometry : int
{
    kLightGeometryQuad = 0,
    kLightGeometryIcosahedron = 1,
    kLightGeometryIcosphere = 2,
    kLightGeometryPyramid = 3,
};
// type: the light type; asQuad: "_LightAsQuad"; screenHeight: the height
// of the light's screen rectangle in viewport units.
DeferredLightGeometry ChooseDeferredLightGeometry(int type, bool asQuad, float screenHeight);

// One stencil pass of a light: reference, read mask and whether it needs
// the volume mark.
struct DeferredLightStencilPass
{
    int reference;
    int readMask;
};
// Fills passes (up to 2) for the lightmapping class and the light's
// culled-layer mask; answers the pass count.
int DeferredLightStencilPasses(int lightmappingClass, uint8_t culledLayerMask, bool volumeMarked,
                               DeferredLightStencilPass out[2]);

// The ambient vector of the deferred paths ("velto_Ambient"): colour times
// intensity, per channel to linear in linear space; alpha unchanged.
ColorRGBA DeferredAmbient(const ColorRGBA& ambient, float intensity, bool linear);

// The volume meshes, made on first use and kept ("icosahedron.fbx",
// "icosphere.fbx", "pyramid.fbx", "Cube.fbx").
Mesh* GetDeferredLightMesh(DeferredLightGeometry geometry);
Mesh* GetDeferredCubeMesh();

// The deferred-path seam of the camera's render loop.
bool RenderDeferredPath(RenderLoop& loop, int renderingPath, dynamic_array<RenderObjectData>& opaque,
                        DeferredPathOutput& out);

// Installs the seam and the shutdown step that forgets the materials.
void RegisterDeferredRenderLoops();
