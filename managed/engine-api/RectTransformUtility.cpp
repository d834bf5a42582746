// RectTransformUtility: the internal-call wrappers, the screen-to-plane
// geometry, the layout flips and the registration.
#include "managed/engine-api/RectTransformUtility.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Canvas.h"

namespace VeltoEngine
{
namespace
{
// The overlay's stand-in camera looks along +z from in front of the canvas.
constexpr float kOverlayRayOriginZ = -100.0f;

// Only a live object that is exactly a RectTransform takes part in a flip.
RectTransform* FlippableChild(Ref<Transform> child)
{
    // The klass comparison is by identity, so a type derived from RectTransform is skipped along
    // with everything below it.
    if (!child || child->klass != ManagedClassOf<RectTransform>())
        return nullptr;
    // No type test is needed here, as the class was matched just above.
    return static_cast<RectTransform*>(child.Get());
}
} // namespace

bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint,
                                                                      Camera* cam)
{
    // The reference becomes a pointer for the engine, matching the & in the signature string. The
    // cam pointer is passed on as it is, null included.
    return AMBREL_ICALL("VeltoEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint("
                        "VeltoEngine.RectTransform,VeltoEngine.Vector2&,VeltoEngine.Camera)",
                        bool (*)(RectTransform*, Vector2*, Camera*))(rect, &screenPoint, cam);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                                          Vector2& output)
{
    AMBREL_ICALL("VeltoEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(VeltoEngine.Vector2&,"
                 "VeltoEngine.Transform,VeltoEngine.Canvas,VeltoEngine.Vector2&)",
                 void (*)(Vector2*, Transform*, Canvas*, Vector2*))
    (&point, elementTransform, canvas, &output);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    // Starts at zero so that the result is defined before the engine writes through the reference.
    Vector2 output{0.0f, 0.0f};
    INTERNAL_CALL_PixelAdjustPoint(point, elementTransform, canvas, output);
    return output;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    // Here the engine returns the Rect by value, so no output variable is needed as in
    // PixelAdjustPoint.
    return AMBREL_ICALL(
        "VeltoEngine.RectTransformUtility::PixelAdjustRect(VeltoEngine.RectTransform,VeltoEngine.Canvas)",
        Rect(*)(RectTransform*, Canvas*))(rectTransform, canvas);
}

Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos)
{
    if (cam)
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0.0f});
    // Without a camera, screen pixels serve directly as world x and y: (400, 300) gives a ray from
    // (400, 300, -100) along +z.
    return Ray{Vector3{screenPos.x, screenPos.y, kOverlayRayOriginZ}, Vector3{0.0f, 0.0f, 1.0f}};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector3& worldPoint)
{
    // Cleared first, so a miss leaves the caller with zero and not an old value.
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    // A null rect is the caller's error, raised before it is touched.
    if (rect == nullptr)
        ambrel::RaiseNullReference();
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    Plane plane;
    // The plane passes through the rect's position and its normal is the rect's own -z, turned by
    // its rotation. For an unrotated rect at z = 0 the normal points at the overlay ray's origin,
    // and the ray from (400, 300, -100) meets the plane 100 units on, at (400, 300, 0).
    plane.Ctor(Quaternion::op_Multiply(rect->get_rotation(), Vector3{0.0f, 0.0f, -1.0f}), rect->get_position());
    float enter = 0.0f;
    // True means that the ray met the rect's plane, which has no edges; the point may lie well
    // outside the rectangle. Use RectangleContainsScreenPoint for a hit test.
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector2& localPoint)
{
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 worldPoint;
    // This call also raises the error for a null rect, so it has to come before rect is used
    // below.
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, worldPoint))
        return false;
    const Vector3 local = rect->InverseTransformPoint(worldPoint);
    // The local z is dropped; x and y are the position within the rect's plane.
    localPoint = Vector2{local.x, local.y};
    return true;
}

// Mirrors the layout along one axis, given as a Vector2 index. A null rect is ignored, not raised
// as in the plane methods.
void RectTransformUtility::FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (!rect)
        return;
    // Children first; they never keep their positioning. The count is read on
    // every step.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = FlippableChild(rect->GetChild(i)))
                FlipLayoutOnAxis(child, axis, false, true);

    // The getter's result is a local copy: changing it has no effect on the rect until set_pivot
    // writes it back. A pivot of 0.25 becomes 0.75.
    Vector2 pivot = rect->get_pivot();
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    // Leaves the anchored position and the anchors as they were; the pivot is already mirrored by
    // now.
    if (keepPositioning)
        return;

    // The offset changes sign, so 30 becomes -30.
    Vector2 anchoredPosition = rect->get_anchoredPosition();
    anchoredPosition.set_Item(axis, -anchoredPosition.get_Item(axis));
    rect->set_anchoredPosition(anchoredPosition);

    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Both old values are read before either is overwritten. Mirroring also exchanges the roles of
    // the ends: anchors 0.1 and 0.4 become 0.6 and 0.9. Mirroring each in place would give a
    // minimum of 0.9 above a maximum of 0.6.
    const float a = anchorMin.get_Item(axis);
    const float b = anchorMax.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - b);
    anchorMax.set_Item(axis, 1.0f - a);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

// Exchanges x and y throughout the layout, so a second identical call restores the rect's own
// values.
void RectTransformUtility::FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (!rect)
        return;
    // Children are transposed in full, whatever keepPositioning says for the rect at the top.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = FlippableChild(rect->GetChild(i)))
                FlipLayoutAxes(child, false, true);

    rect->set_pivot(GetTransposed(rect->get_pivot()));
    // The size is swapped even when keepPositioning is set, while FlipLayoutOnAxis leaves the size
    // alone.
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    // Each anchor is transposed on its own, with no exchange between the two: minimum (0, 0.2) and
    // maximum (1, 0.6) become (0.2, 0) and (0.6, 1), still in order on both axes.
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineRectTransformUtility)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using RTU = RectTransformUtility;
    // Sealed and abstract together is how the runtime's type system expresses a static class. It
    // has no fields of its own, so the bare Object size is enough.
    DefineClass(kEngineAssembly, "VeltoEngine", "RectTransformUtility", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&RTU::RectangleContainsScreenPoint>("RectangleContainsScreenPoint")
        .Method<&RTU::PixelAdjustPoint>("PixelAdjustPoint")
        .Method<&RTU::PixelAdjustRect>("PixelAdjustRect")
        .Method<&RTU::ScreenPointToRay>("ScreenPointToRay")
        .Method<&RTU::ScreenPointToWorldPointInRectangle>("ScreenPointToWorldPointInRectangle")
        .Method<&RTU::ScreenPointToLocalPointInRectangle>("ScreenPointToLocalPointInRectangle")
        .Method<&RTU::FlipLayoutOnAxis>("FlipLayoutOnAxis")
        .Method<&RTU::FlipLayoutAxes>("FlipLayoutAxes")
        .Method<&RTU::GetTransposed>("GetTransposed")
        .Method<&RTU::INTERNAL_CALL_RectangleContainsScreenPoint>("INTERNAL_CALL_RectangleContainsScreenPoint",
                                                                  kMethodPrivate)
        .Method<&RTU::INTERNAL_CALL_PixelAdjustPoint>("INTERNAL_CALL_PixelAdjustPoint", kMethodPrivate);
}
