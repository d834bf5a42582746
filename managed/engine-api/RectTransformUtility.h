#pragma once
// VeltoEngine.RectTransformUtility: screen points against UI rectangles, pixel
// snapping and layout flips. The hit test and the snapping are the engine's;
// the screen-to-plane geometry and the flips are computed here. A null camera
// means an overlay canvas: the screen itself is the camera.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>

namespace VeltoEngine
{
struct Camera;
struct Canvas;

struct RectTransformUtility
{
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
    {
        return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, cam);
    }
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    static Ray ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector2& localPoint);
    static void FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2{input.y, input.x}; }

    static bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* cam);
    static void INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                               Vector2& output);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::RectTransformUtility, "VeltoEngine", "RectTransformUtility")
