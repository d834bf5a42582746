// VeltoEngine.Input and VeltoEngine.TouchScreenKeyboard: the native side of
// their internal calls. The range checks of the key, button and touch
// arguments are made here.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/player/InputManager.h"

// Answers script queries about keys, mouse, axes, touches and text composition from native input
// state, and lets a managed object own a native on-screen keyboard. Queries that need the input
// manager fall back to zero, false or empty text without it, while a bad key, button or touch
// index raises a managed exception. The touch calls read one list with two different bounds. The
// calls on a keyboard object share one pointer slot inside it, filled by the constructor helper
// and cleared by Destroy.
static_assert(sizeof(Touch) == 68, "the managed Touch is the record's first 68 bytes");

namespace
{
// Before the input manager exists nothing is pressed.
const InputManager* Input()
{
    return GetInputManagerPtr();
}

// Code 0 is "none": silently false.
bool CheckKeyCode(int32_t key)
{
    // Tested before the range, so code 0 gives false without an exception; the callers then answer
    // 0 without asking the manager.
    if (key == 0)
        return false;
    // Valid codes run from 1 to kKeyCount - 1. The raise is expected not to return, since the next
    // statement would report the key as usable.
    if (key < 0 || key >= kKeyCount)
        RaiseArgumentException("Invalid KeyCode enum.");
    return true;
}

// Keeps the sum kMouseButtonKey + button inside the seven key codes of the mouse buttons: button 2
// reads code kMouseButtonKey + 2, and 7 raises instead of reading some other key.
void CheckMouseButton(int32_t button)
{
    if (button < 0 || button > 6)
        RaiseArgumentException("Invalid mouse button index.");
}

// ---- VeltoEngine.Input ----
ScriptingBool Input_CUSTOM_GetKeyInt(int32_t key)
{
    if (!CheckKeyCode(key))
        return 0;
    // The && binds tighter than the ?:, so a missing manager ends the test early and yields 0.
    return Input() && Input()->GetKey(key) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetKeyDownInt(int32_t key)
{
    if (!CheckKeyCode(key))
        return 0;
    return Input() && Input()->GetKeyDown(key) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetMouseButton(int32_t button)
{
    CheckMouseButton(button);
    // Mouse buttons have no state of their own here; they are looked up in the same key table as
    // the keyboard.
    return Input() && Input()->GetKey(kMouseButtonKey + button) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetMouseButtonDown(int32_t button)
{
    CheckMouseButton(button);
    return Input() && Input()->GetKeyDown(kMouseButtonKey + button) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetMouseButtonUp(int32_t button)
{
    CheckMouseButton(button);
    return Input() && Input()->GetKeyUp(kMouseButtonKey + button) ? 1 : 0;
}

float Input_CUSTOM_GetAxisRaw(ICallString axisName)
{
    // The name is converted only when there is a manager to ask; without one the axis rests at 0.
    return Input() ? Input()->GetAxisRaw(std::string(axisName.ToUTF8())) : 0.0f;
}

ScriptingBool Input_CUSTOM_GetButtonDown(ICallString buttonName)
{
    return Input() && Input()->GetButtonDown(std::string(buttonName.ToUTF8())) ? 1 : 0;
}

// The result goes out through the pointer, which is written on both paths. The mouse has no depth,
// so z stays 0.
void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f* value)
{
    const InputManager* input = Input();
    *value = input ? Vector3f(input->mousePositionX, input->mousePositionY, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    const InputManager* input = Input();
    *value = input ? Vector2f(input->scrollDeltaX, input->scrollDeltaY) : Vector2f(0.0f, 0.0f);
}

ScriptingBool Input_Get_Custom_PropMousePresent()
{
    return IsMousePresent() ? 1 : 0;
}

Touch Input_CUSTOM_GetTouch(int32_t index)
{
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // index. With two active touches out of three published, index 2 raises here but is served by
    // GetFrameTouch.
    if (index < 0 || static_cast<uint32_t>(index) >= GetActiveTouchCount())
        RaiseArgumentException("Index out of bounds.");
    Touch touch;
    // The count and the record are fetched by separate calls, so a failed read is still reported
    // rather than returning an unfilled touch.
    if (!GetTouch(static_cast<uint32_t>(index), touch))
        RaiseVeltoException("Internal error.");
    return touch;
}

int32_t Input_Get_Custom_PropTouchCount()
{
    return static_cast<int32_t>(GetActiveTouchCount());
}

// The whole published list: a finger that lifted is in it for the one frame
// it ends in, also after the last active touch.
int32_t Input_Get_Custom_PropFrameTouchCount()
{
    return static_cast<int32_t>(GetTouchCount());
}

Touch Input_CUSTOM_GetFrameTouch(int32_t index)
{
    // Same reader as Input_CUSTOM_GetTouch, so an index names the same record in both; just the
    // upper bound differs. Pair this call with the frame touch count, not with the active count.
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    Touch touch;
    if (!GetTouch(static_cast<uint32_t>(index), touch))
        RaiseVeltoException("Internal error.");
    return touch;
}

ScriptingBool Input_Get_Custom_PropTouchSupported()
{
    return IsTouchSupported() ? 1 : 0;
}

void Input_Set_Custom_PropImeCompositionMode(int32_t value)
{
    // A mode set before the manager exists is dropped, not remembered for later.
    if (InputManager* input = GetInputManagerPtr())
        input->imeCompositionMode = value;
}

ScriptingStringPtr Input_Get_Custom_PropCompositionString()
{
    const InputManager* input = Input();
    // The length is passed along, so the text does not depend on a terminating zero.
    return input ? NewScriptingStringWithLength(input->compositionString.data(), input->compositionString.size())
                 : NewScriptingString("");
}

void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        input->compositionCursorX = value->x;
        input->compositionCursorY = value->y;
    }
}

// ---- VeltoEngine.TouchScreenKeyboard ----
// A disposed or never-opened keyboard raises nothing: getters answer "",
// false, setters do nothing.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    // Field order and the 32-bit width must match the managed record, because the caller's memory
    // is read in place.
    uint32_t keyboardType;
    // This and the three flags below are integers, not bools: whatever is not zero counts as true
    // when the keyboard is built.
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
// Five fields of 4 bytes make 20. The check catches an added or resized field, but two swapped
// fields would still pass it.
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20, "managed record layout");

// Reads the native pointer straight from the managed object, 16 bytes from its start. This must be
// the slot that SetNativePtrOfScriptingObject writes. A null object and a cleared slot both give
// null, which is what lets the callers treat a disposed keyboard like one that was never opened.
KeyboardOnScreen* KeyboardOf(ScriptingObjectPtr self)
{
    return self ? *reinterpret_cast<KeyboardOnScreen**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

void TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper(
    ScriptingObjectPtr self, const TouchScreenKeyboard_InternalConstructorHelperArguments* arguments, ICallString text,
    ICallString textPlaceholder)
{
    // Both converted strings are kept in locals so that their character pointers stay valid until
    // the keyboard's constructor has returned.
    const EngineString initial = text.ToUTF8();
    const EngineString placeholder = textPlaceholder.ToUTF8();
    auto* keyboard = new KeyboardOnScreen(initial.c_str(), arguments->keyboardType, arguments->autocorrection != 0,
                                          arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
                                          placeholder.c_str());
    // From here on the managed object owns the keyboard, and Destroy is the matching release.
    SetNativePtrOfScriptingObject(self, keyboard);
}

// Also run from the finalizer thread.
void TouchScreenKeyboard_CUSTOM_Destroy(ScriptingObjectPtr self)
{
    // A second call, such as the finalizer's after an explicit dispose, finds the slot empty and
    // does nothing.
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
    {
        // The slot is cleared before the delete, so it does not hold a pointer to a keyboard
        // already being torn down.
        SetNativePtrOfScriptingObject(self, nullptr);
        delete keyboard;
    }
}

ScriptingStringPtr TouchScreenKeyboard_Get_Custom_PropText(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return NewScriptingString("");
    // The returned text is held in a local because its data and size are both read in the next
    // statement.
    const std::string text = keyboard->GetText();
    return NewScriptingStringWithLength(text.data(), text.size());
}

void TouchScreenKeyboard_Set_Custom_PropText(ScriptingObjectPtr self, ICallString value)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->SetText(value.ToUTF8().c_str());
}

// Takes no keyboard object: the setting goes to the shell and is not tied to one instance.
void TouchScreenKeyboard_Set_Custom_PropHideInput(ScriptingBool value)
{
    ShellKeyboardSetInputHidden(value != 0);
}

ScriptingBool TouchScreenKeyboard_Get_Custom_PropActive(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard && keyboard->IsActive() ? 1 : 0;
}

void TouchScreenKeyboard_Set_Custom_PropActive(ScriptingObjectPtr self, ScriptingBool value)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->SetActive(value != 0);
}

ScriptingBool TouchScreenKeyboard_Get_Custom_PropDone(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    // A disposed keyboard reads as not done, so polling code cannot take disposal for completion.
    return keyboard && keyboard->IsDone() ? 1 : 0;
}

ScriptingBool TouchScreenKeyboard_Get_Custom_PropWasCanceled(ScriptingObjectPtr self)
{
    const KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard && keyboard->WasCanceled() ? 1 : 0;
}
} // namespace

void RegisterInputBindings()
{
    // Each name must match the managed type and method exactly. The compiler cannot compare a
    // function's parameters with its managed declaration, so change both sides together.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Input::GetKeyInt", &Input_CUSTOM_GetKeyInt},
        {"VeltoEngine.Input::GetKeyDownInt", &Input_CUSTOM_GetKeyDownInt},
        {"VeltoEngine.Input::GetMouseButton", &Input_CUSTOM_GetMouseButton},
        {"VeltoEngine.Input::GetMouseButtonDown", &Input_CUSTOM_GetMouseButtonDown},
        {"VeltoEngine.Input::GetMouseButtonUp", &Input_CUSTOM_GetMouseButtonUp},
        {"VeltoEngine.Input::GetAxisRaw", &Input_CUSTOM_GetAxisRaw},
        {"VeltoEngine.Input::GetButtonDown", &Input_CUSTOM_GetButtonDown},
        {"VeltoEngine.Input::INTERNAL_get_mousePosition", &Input_CUSTOM_INTERNAL_get_mousePosition},
        {"VeltoEngine.Input::INTERNAL_get_mouseScrollDelta", &Input_CUSTOM_INTERNAL_get_mouseScrollDelta},
        {"VeltoEngine.Input::get_mousePresent", &Input_Get_Custom_PropMousePresent},
        {"VeltoEngine.Input::GetTouch", &Input_CUSTOM_GetTouch},
        {"VeltoEngine.Input::get_touchCount", &Input_Get_Custom_PropTouchCount},
        {"VeltoEngine.Input::get_frameTouchCount", &Input_Get_Custom_PropFrameTouchCount},
        {"VeltoEngine.Input::GetFrameTouch", &Input_CUSTOM_GetFrameTouch},
        {"VeltoEngine.Input::get_touchSupported", &Input_Get_Custom_PropTouchSupported},
        {"VeltoEngine.Input::set_imeCompositionMode", &Input_Set_Custom_PropImeCompositionMode},
        {"VeltoEngine.Input::get_compositionString", &Input_Get_Custom_PropCompositionString},
        {"VeltoEngine.Input::INTERNAL_set_compositionCursorPos", &Input_CUSTOM_INTERNAL_set_compositionCursorPos},
        {"VeltoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
         &TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper},
        {"VeltoEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_CUSTOM_Destroy},
        {"VeltoEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_Get_Custom_PropText},
        {"VeltoEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_Set_Custom_PropText},
        {"VeltoEngine.TouchScreenKeyboard::set_hideInput", &TouchScreenKeyboard_Set_Custom_PropHideInput},
        {"VeltoEngine.TouchScreenKeyboard::get_active", &TouchScreenKeyboard_Get_Custom_PropActive},
        {"VeltoEngine.TouchScreenKeyboard::set_active", &TouchScreenKeyboard_Set_Custom_PropActive},
        {"VeltoEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_Get_Custom_PropDone},
        {"VeltoEngine.TouchScreenKeyboard::get_wasCanceled", &TouchScreenKeyboard_Get_Custom_PropWasCanceled},
    };
    // The count comes from the array itself, 27 entries now, so a new row needs no other edit.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
