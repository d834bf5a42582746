#pragma once
// The Metal display surface: the display's layer and its drawable of the
// frame, an optional target texture of the rendering size, a multisampled
// colour texture, depth and stencil textures, and the engine's render
// surfaces over them; the per-frame drawable handling and the present.
// Also the shell's side of the Metal device (its glue and frame calls).
// Main thread only.
#include "Classes/DisplayManager.h"
#include "Platform/metal/Metal.h"

#include <memory>
#include <vector>

struct ShellOverlay;

struct VeltoDisplaySurfaceMTL : VeltoDisplaySurfaceBase
{
    mtl::MetalLayer* layer = nullptr;
    mtl::Ref<mtl::Device> device;
    mtl::Ref<mtl::CommandQueue> commandQueue;
    mtl::Ref<mtl::Drawable> drawable;
    mtl::Ref<mtl::Texture> systemColorRB;
    mtl::Ref<mtl::Texture> targetColorRT;
    mtl::Ref<mtl::Texture> targetAAColorRT;
    mtl::Ref<mtl::Texture> depthRB;
    mtl::Ref<mtl::Texture> stencilRB;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    // Owned here: the layer the display's drawables come from.
    std::unique_ptr<mtl::MetalLayer> ownedLayer;
};

void MarkMultisampleSupportedMTL();
bool IsMultisampleSupportedMTL();

void BuildSystemSurfaceMTL(VeltoDisplaySurfaceMTL* surface);
void BuildTargetSurfaceMTL(VeltoDisplaySurfaceMTL* surface);
void BuildDepthBufferMTL(VeltoDisplaySurfaceMTL* surface);
void BuildEngineBuffersMTL(VeltoDisplaySurfaceMTL* surface);
void ReleaseSystemSurfaceMTL(VeltoDisplaySurfaceMTL* surface);
void ReleaseTargetSurfaceMTL(VeltoDisplaySurfaceMTL* surface);
void ReleaseDepthBufferMTL(VeltoDisplaySurfaceMTL* surface);
void ReleaseEngineBuffersMTL(VeltoDisplaySurfaceMTL* surface);
void BeginFrameMTL(VeltoDisplaySurfaceMTL* surface);
void EndFrameMTL(VeltoDisplaySurfaceMTL* surface);
// The main screen's surface also shows the shell's overlays.
void PreparePresentMTL(VeltoDisplaySurfaceMTL* surface, bool showsOverlays = false);
void PresentSurfaceMTL(VeltoDisplaySurfaceMTL* surface);

// A new surface record for a display: its layer, the shell's device and a
// queue of its own.
VeltoDisplaySurfaceMTL* NewDisplaySurfaceMTL(mtl::Device* device);
// Rebuilds the pieces whose inputs changed (the Metal side of the display
// manager's surface recreation).
void RecreateSurfaceMTL(VeltoDisplaySurfaceMTL* surface, bool systemChanged, bool rebuildTarget, bool rebuildDepth);
void DestroyDisplaySurfaceMTL(VeltoDisplaySurfaceMTL* surface);

// The shell's Metal device, made by the rendering-API choice (the stand-in
// on this platform); null when none could be made.
mtl::Device* ShellMetalDevice();
bool MakeShellMetalDevice();
void ReleaseShellMetalDevice();
// Installs Service<const MetalShellGlue> and the in-pass clear.
void InstallMetalShellGlue();
// The repaint's two ends with Metal: the frame's command buffer starts with
// the main display's surfaces; at the end every display drops its drawable
// and the command buffer is committed.
void StartRepaintFrameMetal();
void FinishRepaintFrameMetal();

// Copies the overlays into the texture (the view measuring pointsWidth x
// pointsHeight points over its pixels) with a blit pass recorded into the
// command buffer, over what the buffer drew into it before. Textures of
// formats other than 8-bit RGBA or BGRA are left alone.
void DrawShellOverlaysMetal(mtl::Device& device, mtl::CommandBuffer& commands, mtl::Texture& target,
                            double pointsWidth, double pointsHeight, const std::vector<ShellOverlay>& overlays);
// A present of the overlays alone over black, for the turns the paused
// engine draws no frame while an overlay covers its view.
void PresentShellOverlaysOnlyMTL(VeltoDisplaySurfaceMTL* surface, const std::vector<ShellOverlay>& overlays);
