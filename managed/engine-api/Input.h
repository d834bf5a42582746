/*
 * Declares the polling interface for keys, mouse, touches and text composition, along with an
 * object for the on-screen keyboard. Input is static and keeps no data: each question goes to the
 * engine, and touches come back as Touch records copied by value. A keyboard starts with an Open
 * overload, which allocates the object and constructs it through an option record; after that its
 * text and state are polled through the same object. Touch and the option record are shared with
 * native code as raw memory, so their field order and sizes are fixed.
 */
#pragma once
// VeltoEngine.Input with the Touch value type, and the on-screen keyboard
// VeltoEngine.TouchScreenKeyboard, which owns its native keyboard through a
// plain pointer field.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
// These numbers arrive from the platform inside Touch::m_Phase, so they cannot be renumbered on
// this side alone.
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// The first 68 bytes of the platform's touch record.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    // Kept as a plain number, with no enum for it and no getter.
    int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    TouchPhase get_phase() const { return m_Phase; }
};
// One 4-byte ID, three 8-byte vectors and ten 4-byte fields: 4 + 24 + 40 = 68, with no padding.
// Adding or removing a field would shift what the engine writes.
static_assert(sizeof(Touch) == 68, "VeltoEngine.Touch layout");

struct Input
{
    static bool GetKeyInt(int32_t key);
    static bool GetKeyDownInt(int32_t key);
    // The public form only forwards; the Int variant is the one that calls the engine.
    static bool GetKey(int32_t key) { return GetKeyInt(key); }
    static bool GetKeyDown(int32_t key) { return GetKeyDownInt(key); }
    static float GetAxisRaw(String* axisName);
    static bool GetButtonDown(String* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static void INTERNAL_get_mousePosition(Vector3& value);
    static Vector3 get_mousePosition();
    static void INTERNAL_get_mouseScrollDelta(Vector2& value);
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    static ambrel::ArrayOf<Touch>* get_touches();
    // Internal, for the UI's touch module: every touch of the frame, those
    // that ended or were canceled in it included (touchCount leaves them
    // out, so a lifted last finger would never be seen).
    static int32_t get_frameTouchCount();
    // The index runs over get_frameTouchCount, not get_touchCount, so the same index can mean a
    // different touch in GetTouch.
    static Touch GetFrameTouch(int32_t index);
    // True on the device; the platform layer can switch it off.
    static bool get_touchSupported();
    static void set_imeCompositionMode(IMECompositionMode value);
    static String* get_compositionString();
    static void INTERNAL_set_compositionCursorPos(Vector2& value);
    // Takes a copy, so that a temporary can be passed even though the inner call needs a variable
    // to refer to.
    static void set_compositionCursorPos(Vector2 value) { INTERNAL_set_compositionCursorPos(value); }
};

enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

// Flags are stored as 32-bit numbers, not bool, so that each field has the same width on both
// sides: 5 fields of 4 bytes make 20.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20, "keyboard option record");

struct TouchScreenKeyboard : Object
{
    // The C++ wrappers never read or set this field; they pass the whole object and leave the
    // pointer to the engine.
    void* m_Ptr;

    void Ctor(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
              bool alert, String* textPlaceholder);
    void
    TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                  String* text, String* textPlaceholder);
    // Private to managed code, where it runs through the finalizer.
    void Destroy();
    static TouchScreenKeyboard* Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, String* textPlaceholder);
    static TouchScreenKeyboard* Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure);
    // The two shorter forms lead straight to the seven-argument Open, which is the only one that
    // allocates.
    static TouchScreenKeyboard* Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline);
    String* get_text();
    void set_text(String* value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    static bool get_isSupported();
    static bool IsSupportedOn(int32_t platform);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::TouchPhase, "VeltoEngine", "TouchPhase")
AMBREL_MANAGED_NAME(VeltoEngine::IMECompositionMode, "VeltoEngine", "IMECompositionMode")
AMBREL_MANAGED_NAME(VeltoEngine::Touch, "VeltoEngine", "Touch")
AMBREL_MANAGED_NAME(VeltoEngine::TouchScreenKeyboardType, "VeltoEngine", "TouchScreenKeyboardType")
AMBREL_MANAGED_NAME(VeltoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, "VeltoEngine",
                    "TouchScreenKeyboard_InternalConstructorHelperArguments")
AMBREL_MANAGED_NAME(VeltoEngine::TouchScreenKeyboard, "VeltoEngine", "TouchScreenKeyboard")
