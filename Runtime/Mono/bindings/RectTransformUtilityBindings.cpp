// VeltoEngine.RectTransformUtility: the native side of its internal calls
// (all static), registered in this order. Every object argument may be null
// or destroyed and then counts as missing.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/ui/RectTransformUtility.h"

namespace
{
// The native object of an argument when it is one of T; null otherwise.
template <typename T>
T* ArgumentOf(ScriptingObjectPtr managed)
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
} // namespace

void RegisterRectTransformUtilityBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
         &RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
