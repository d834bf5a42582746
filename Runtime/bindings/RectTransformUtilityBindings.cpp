// VeltoEngine.RectTransformUtility: the native side of its internal calls
// (all static), registered in this order. Every object argument may be null
// or destroyed and then counts as missing.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/Camera.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/RectTransformUtility.h"

namespace
{
// The native object of an argument when it is one of T; null otherwise.
template <typename T> T* ArgumentOf(ScriptingObjectPtr managed)
{
    return managed ? dynamic_cast<T*>(GetCachedPtrOfScriptingObject(managed)) : nullptr;
}

ScriptingBool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect,
                                                                                     const Vector2f* screenPoint,
                                                                                     ScriptingObjectPtr camera)
{
    return UI::RectangleContainsScreenPoint(ArgumentOf<UI::RectTransform>(rect), *screenPoint,
                                            ArgumentOf<Camera>(camera));
}

// What snapping reads of a canvas: its rect transform, its root's scale
// factor and whether it draws in world space.
UI::PixelSnapCanvas SnapCanvasOf(UI::Canvas& canvas)
{
    UI::PixelSnapCanvas snap;
    snap.rectTransform = CastToRectTransform(canvas.GetTransformPtr());
    snap.scaleFactor = canvas.GetRootCanvas()->GetScaleFactor();
    snap.worldSpace = canvas.GetRenderMode() == UI::kRenderWorld;
    return snap;
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element,
                                                                ScriptingObjectPtr canvas, Vector2f* output)
{
    UI::Canvas* native = ArgumentOf<UI::Canvas>(canvas);
    const UI::PixelSnapCanvas snap = native ? SnapCanvasOf(*native) : UI::PixelSnapCanvas();
    *output = UI::PixelAdjustPoint(*point, ArgumentOf<Transform>(element), native ? &snap : nullptr);
}

Rectf RectTransformUtility_CUSTOM_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas)
{
    UI::Canvas* native = ArgumentOf<UI::Canvas>(canvas);
    const UI::PixelSnapCanvas snap = native ? SnapCanvasOf(*native) : UI::PixelSnapCanvas();
    return UI::PixelAdjustRect(ArgumentOf<UI::RectTransform>(rect), native ? &snap : nullptr);
}
} // namespace

void RegisterRectTransformUtilityBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
         &RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint},
        {"VeltoEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint",
         &RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint},
        {"VeltoEngine.RectTransformUtility::PixelAdjustRect", &RectTransformUtility_CUSTOM_PixelAdjustRect},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
