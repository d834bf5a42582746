#pragma once
// The UI canvas subsystem's face: its registration function, the canvas
// registry and the frame hooks. Other headers of the face: Canvas.h,
// CanvasRenderer.h, CanvasGroup.h (the components) and UIVertex.h.
//
// The registry holds the root list (every running root canvas and every
// nested canvas with override sorting; overlay canvases in drawing order)
// and, per canvas, the renderers whose changes are still to be copied into
// its instructions. Main thread.
#include "core/memory/dynamic_array.h"

#include <map>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasRegistry
{
public:
    CanvasRegistry();
    ~CanvasRegistry();
    CanvasRegistry(const CanvasRegistry&) = delete;
    CanvasRegistry& operator=(const CanvasRegistry&) = delete;

    // A non-overlay canvas goes to the end; an overlay canvas before the
    // first entry of a greater sorting order (equal orders keep arrival).
    void AddRootCanvas(Canvas& canvas);
    // The first occurrence; also forgets the canvas's dirty renderers.
    void RemoveRootCanvas(Canvas& canvas);
    void MarkAllRootCanvasesForResort();
    // Position in the root list; the list's length when absent.
    int GetRenderOrder(const Canvas& canvas) const;
    // Stable insertion sort by the root-list comparator (not a strict weak
    // order across modes, so no std::sort).
    void SortOverlayCanvases();
    // A renderer is in the set of one canvas at a time: adding it to another
    // takes it out of the first.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer);
    // Syncs the canvas's renderers in set order, then empties its set. The
    // sets keep their memory: a steady frame allocates nothing here.
    void SyncDirtyRenderers(Canvas& canvas);
    bool IsDirty(const Canvas* canvas, const CanvasRenderer* renderer) const;
    // False only when the canvas's set is known to be empty (no lookup).
    bool MayHaveDirtyRenderers(const Canvas& canvas) const;
    size_t GetDirtyRendererCount(const Canvas* canvas) const;

    const dynamic_array<Canvas*>& GetRootCanvases() const { return m_RootCanvases; }
    bool IsInRootList(const Canvas& canvas) const;

private:
    typedef dynamic_array<CanvasRenderer*> RendererList;
    void ForgetAll(RendererList& list);

    dynamic_array<Canvas*> m_RootCanvases;
    std::map<Canvas*, RendererList> m_DirtyRenderers;
    Canvas* m_LastDirtyCanvas = nullptr;
    RendererList* m_LastDirtyList = nullptr;
    RendererList m_Syncing;
};

// Null before the canvas class is initialised and after its clean-up.
CanvasRegistry* GetCanvasRegistryPtr();
CanvasRegistry& GetCanvasRegistry();

// Releases every live canvas's batch data and sets its resort and rebatch
// flags (the device's buffers became invalid). Any fence is waited for first.
void ReleaseAllCanvasBatches();

// The frame's steps (player-loop callbacks, added by RegisterCanvas) and the
// per-camera callback. The steps do nothing until the canvas class first
// initialised.
void QueueWorldCanvases();          // before the main-thread jobs
void QueueCameraCanvases();         // before rendering
void RenderOverlayCanvases();       // after the cameras
void UpdateCanvasRects();           // early and late update
void UpdateCameraCanvasPlacement(); // late update, and a camera's standalone render
void PrepareCanvasesForRendering(); // late update, and a camera's standalone render
void QueueCanvasesForCamera(Camera& camera);

// The global "velto_GUIZTestMode": 4 while queuing for cameras, 8 for overlays.
constexpr float kGUIZTestLessEqual = 4.0f;
constexpr float kGUIZTestAlways = 8.0f;
} // namespace UI

// Registers the canvas classes, their start-up callbacks, the frame's steps
// and the camera's standalone-render service; the canvas class
// initialisation installs the per-camera callback and the device callback
// and makes the registry.
void RegisterCanvas();
