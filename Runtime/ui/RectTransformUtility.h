#pragma once
// The native side of RectTransformUtility: the hit test of a screen point
// against a UI rectangle (graphic raycasts) and the pixel snapping of points
// and rectangles on pixel-perfect canvases (mesh building of graphics).
// Main thread; every pointer argument may be null.
#include "core/math/Rect.h"
#include "core/math/Vector2.h"

class Camera;
class Transform;

namespace UI
{
class RectTransform;

// What snapping needs of a canvas: its rect transform (null when it has
// none), its root's scale factor and whether its effective render mode is
// world space. The canvas fills it; nothing here knows the canvas class.
struct PixelSnapCanvas
{
    RectTransform* rectTransform = nullptr;
    float scaleFactor = 1.0f;
    bool worldSpace = false;
};

// Without a camera the rectangle's world x and y are screen coordinates (an
// overlay canvas); with one, the ray through the point is tested against the
// rectangle's two triangles. A point on an edge is inside. False for no rect.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, const Camera* camera);

// The point of the element's space moved onto the canvas's pixel grid; as
// given when there is no element or canvas, on a world canvas, with a scale
// factor of 0 or without the canvas's rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, const PixelSnapCanvas* canvas);

// The rectangle's edges snapped the same way (its four edge midpoints);
// (0, 0, 0, 0) without a rect transform, the rect as it is when no snapping
// applies.
Rectf PixelAdjustRect(RectTransform* rect, const PixelSnapCanvas* canvas);
} // namespace UI
