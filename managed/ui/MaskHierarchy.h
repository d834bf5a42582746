#pragma once
// MaskHierarchy: the hierarchy walks both mask kinds share. A stencil mask
// tells the graphics below it that the stencil situation changed, and its
// bit is found from the masks above it up to the sort root; a rect mask
// tells the clippables below it to find their clipper again, and finds the
// rect masks above it up to the nearest canvas. Every walk borrows its
// component lists from the shared pool and returns them before answering.
#include "managed/engine-api/Canvas.h"
#include "managed/ui/ClipAreaRegistry.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
struct RectMask2D;

// IStencilMaskable: RefreshStencilState, dispatched on the object's class.
struct IStencilMaskable : ambrel::Object
{
    using RefreshStencilState = ambrel::InterfaceMethod<IStencilMaskable, "RefreshStencilState", void()>;
};

struct MaskHierarchy
{
    // Every IStencilMaskable in the active children of the mask's object,
    // not those on the object itself, refreshes its stencil state.
    static void NotifyStencilChanged(Component* mask);
    // Every IRectClippable there finds its clipper again.
    static void NotifyRectMaskChanged(Component* mask);
    // The nearest level with an override-sorting canvas, else the outermost
    // level with a canvas; null under no canvas.
    static Transform* FindSortRoot(Transform* start);
    // The levels above transform, up to and including stop, that carry an
    // active mask with an active graphic; 0 when transform is stop.
    static int32_t StencilDepth(Ref<Transform> transform, Ref<Transform> stop);
    // The first active rect mask above the clippable, not looking past the
    // nearest level with a canvas; null when there is none (or the clippable
    // has no rect transform).
    static RectMask2D* FindRectMaskFor(Object* clippable);
    // The active rect masks from the mask's own level upwards, nearest first
    // and in component order, up to and including the nearest level with a
    // canvas. The list is cleared first.
    static void CollectRectMasks(Ref<RectMask2D> mask, ambrel::List* into);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::IStencilMaskable, "VeltoEngine.UI", "IStencilMaskable")
AMBREL_MANAGED_NAME(VeltoEngine::UI::MaskHierarchy, "VeltoEngine.UI", "MaskHierarchy")
