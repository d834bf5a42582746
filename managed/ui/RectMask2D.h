#pragma once
// RectMask2D: a clipper that hides what its registered clippables draw
// outside its rect, intersected with the rects of the active masks above it
// up to the nearest canvas. ClipRects holds the rectangle operations,
// RectCornerClipper maps a rect transform into a canvas's space.
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/ClipAreaRegistry.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
struct RectMask2D;

struct RectCornerClipper : ambrel::Object
{
    ambrel::ArrayOf<Vector3>* m_WorldCorners;
    ambrel::ArrayOf<Vector3>* m_CanvasCorners;

    void Ctor();
    // The rect's corners in the canvas transform's local space.
    Rect RectInCanvas(Ref<RectTransform> t, Ref<Canvas> c);
};

struct ClipRects : ambrel::Object
{
    // The intersection of the masks' canvas rects; (0, 0, 0, 0) and invalid
    // when there are none, when it is empty, or when a mask has no canvas.
    static Rect IntersectMasks(ambrel::List* masks, bool& valid);
    // (0, 0, 0, 0) when a and b do not overlap.
    static Rect Intersect(Rect a, Rect b);
};

struct RectMask2D : UIComponentBase
{
    Ref<RectCornerClipper> m_VertexClipper;
    Ref<RectTransform> m_RectTransform;
    ambrel::List* m_ClipTargets; // IRectClippable, in registration order
    bool m_ShouldRecalculateClipRects;
    ambrel::List* m_Clippers; // this and the active masks above, nearest first
    Rect m_LastClipRectCanvasSpace;
    bool m_LastValidClipRect;

    void Ctor();
    // The outermost active canvas above (or on) the mask; null when none.
    Canvas* OutermostCanvas();
    // False, with (0, 0, 0, 0), when the mask is under no canvas.
    bool TryGetCanvasRect(Rect& rect);
    Rect get_canvasRect();
    RectTransform* get_rectTransform();
    void AddTarget(Object* clippable);
    void RemoveTarget(Object* clippable);
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);
    void ApplyClipping();

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::RectCornerClipper, "VeltoEngine.UI", "RectCornerClipper")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ClipRects, "VeltoEngine.UI", "ClipRects")
AMBREL_MANAGED_NAME(VeltoEngine::UI::RectMask2D, "VeltoEngine.UI", "RectMask2D")
