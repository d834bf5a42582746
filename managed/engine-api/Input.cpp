// VeltoEngine.Input, Touch and TouchScreenKeyboard: the internal-call
// wrappers, the touch array, the keyboard's option record and platforms, and
// the registration.
#include "managed/engine-api/Input.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
namespace
{
// The internal calls in this file pass a managed boolean as a 32-bit integer. Arguments go through
// here so that the engine receives exactly 0 or 1; results come back the other way with a
// comparison against 0.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// ---- VeltoEngine.Input ------------------------------------------------------
bool Input::GetKeyInt(int32_t key)
{
    // The string names the engine function by its managed signature and the second macro argument
    // gives its native type. The two must agree, since the compiler cannot check one against the
    // other. The result is an int32_t, and any value other than 0 counts as true.
    return AMBREL_ICALL("VeltoEngine.Input::GetKeyInt(System.Int32)", int32_t(*)(int32_t))(key) != 0;
}

bool Input::GetKeyDownInt(int32_t key)
{
    return AMBREL_ICALL("VeltoEngine.Input::GetKeyDownInt(System.Int32)", int32_t(*)(int32_t))(key) != 0;
}

float Input::GetAxisRaw(String* axisName)
{
    // A float needs no conversion, so the engine's result is returned as it is. The name is not
    // checked for null before the call.
    return AMBREL_ICALL("VeltoEngine.Input::GetAxisRaw(System.String)", float (*)(String*))(axisName);
}

bool Input::GetButtonDown(String* buttonName)
{
    // Like GetAxisRaw, this hands the managed string over unchanged; only the integer result is
    // turned into a bool.
    return AMBREL_ICALL("VeltoEngine.Input::GetButtonDown(System.String)", int32_t(*)(String*))(buttonName) != 0;
}

bool Input::GetMouseButton(int32_t button)
{
    return AMBREL_ICALL("VeltoEngine.Input::GetMouseButton(System.Int32)", int32_t(*)(int32_t))(button) != 0;
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return AMBREL_ICALL("VeltoEngine.Input::GetMouseButtonDown(System.Int32)", int32_t(*)(int32_t))(button) != 0;
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return AMBREL_ICALL("VeltoEngine.Input::GetMouseButtonUp(System.Int32)", int32_t(*)(int32_t))(button) != 0;
}

void Input::INTERNAL_get_mousePosition(Vector3& value)
{
    // The managed by-reference parameter, written with & in the signature, is a plain pointer on
    // the native side. The engine writes the position straight into the caller's variable.
    AMBREL_ICALL("VeltoEngine.Input::INTERNAL_get_mousePosition(VeltoEngine.Vector3&)", void (*)(Vector3*))(&value);
}

Vector3 Input::get_mousePosition()
{
    // Starts at zero so that the result is defined even if the call writes nothing.
    Vector3 value{};
    INTERNAL_get_mousePosition(value);
    return value;
}

void Input::INTERNAL_get_mouseScrollDelta(Vector2& value)
{
    AMBREL_ICALL("VeltoEngine.Input::INTERNAL_get_mouseScrollDelta(VeltoEngine.Vector2&)", void (*)(Vector2*))(&value);
}

Vector2 Input::get_mouseScrollDelta()
{
    // The same pattern as the mouse position with two components: a zeroed local, filled through
    // its address and then returned by value.
    Vector2 value{};
    INTERNAL_get_mouseScrollDelta(value);
    return value;
}

bool Input::get_mousePresent()
{
    return AMBREL_ICALL("VeltoEngine.Input::get_mousePresent()", int32_t(*)())() != 0;
}

int32_t Input::get_touchCount()
{
    // This count belongs with GetTouch; the frame count below belongs with GetFrameTouch. Mixing
    // the pairs would use an index from one list on the other.
    return AMBREL_ICALL("VeltoEngine.Input::get_touchCount()", int32_t(*)())();
}

Touch Input::GetTouch(int32_t index)
{
    // The whole 68-byte record comes back by value, so the C++ struct must have the very layout
    // the engine fills. The size check beside the declaration of Touch guards this.
    return AMBREL_ICALL("VeltoEngine.Input::GetTouch(System.Int32)", Touch(*)(int32_t))(index);
}

int32_t Input::get_frameTouchCount()
{
    return AMBREL_ICALL("VeltoEngine.Input::get_frameTouchCount()", int32_t(*)())();
}

Touch Input::GetFrameTouch(int32_t index)
{
    // Returns the same record type as GetTouch, but the index counts through the frame's full
    // list, ended and canceled touches included.
    return AMBREL_ICALL("VeltoEngine.Input::GetFrameTouch(System.Int32)", Touch(*)(int32_t))(index);
}

bool Input::get_touchSupported()
{
    return AMBREL_ICALL("VeltoEngine.Input::get_touchSupported()", int32_t(*)())() != 0;
}

// Builds a new managed array on each call by asking for the touches one at a time. Code that needs
// a single touch can call GetTouch and avoid the allocation.
ambrel::ArrayOf<Touch>* Input::get_touches()
{
    // Read once and kept, so that the array's length and the loop below use the same number.
    const int32_t count = get_touchCount();
    // A negative count is turned into length 0, because an array cannot have a negative length.
    // With a count of -1 the array is empty and the loop does not run.
    auto* touches =
        static_cast<ambrel::ArrayOf<Touch>*>(ambrel::NewArray(ManagedClassOf<Touch>(), count > 0 ? count : 0));
    // Fills each slot in index order: with a count of 3 it asks for touches 0, 1 and 2, which are
    // exactly the slots of the array.
    for (int32_t i = 0; i < count; ++i)
        (*touches)[static_cast<uintptr_t>(i)] = GetTouch(i);
    return touches;
}

void Input::set_imeCompositionMode(IMECompositionMode value)
{
    // The engine function is declared with a plain int32_t, so the enum is cast to its underlying
    // number; Off travels as 2.
    AMBREL_ICALL("VeltoEngine.Input::set_imeCompositionMode(VeltoEngine.IMECompositionMode)", void (*)(int32_t))
    (static_cast<int32_t>(value));
}

String* Input::get_compositionString()
{
    return AMBREL_ICALL("VeltoEngine.Input::get_compositionString()", String * (*)())();
}

void Input::INTERNAL_set_compositionCursorPos(Vector2& value)
{
    // Passes the address of the variable it was given. The public setter in the header calls this
    // with its own copy, so script code's vector is not the one the engine sees.
    AMBREL_ICALL("VeltoEngine.Input::INTERNAL_set_compositionCursorPos(VeltoEngine.Vector2&)", void (*)(Vector2*))
    (&value);
}

// ---- VeltoEngine.TouchScreenKeyboard ----------------------------------------
void TouchScreenKeyboard::Ctor(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
                               bool secure, bool alert, String* textPlaceholder)
{
    // Zeroed first, then each field is set. The options travel as one record by address, while the
    // two strings go as separate arguments because they are managed objects.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    // The numbers are kept as they are: EmailAddress, which is 7, is stored as 7u.
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    // Each flag takes a full 32-bit field holding 0 or 1, the form the record's fixed layout asks
    // for.
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    // Must come last, since the engine reads the record during this call. The record is a local
    // and is gone once Ctor returns, so its address is good only until then.
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(
    TouchScreenKeyboard_InternalConstructorHelperArguments& arguments, String* text, String* textPlaceholder)
{
    // The signature lists the three declared parameters only; the object itself comes first in the
    // native type and in the call. The two string pieces are joined by the compiler with nothing
    // between them, so a stray space at the break would change the name being looked up.
    AMBREL_ICALL(
        "VeltoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(VeltoEngine."
        "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
        void (*)(TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments*, String*, String*))
    (this, &arguments, text, textPlaceholder);
}

void TouchScreenKeyboard::Destroy()
{
    // Also reached from the finalizer, when the collector gives up the object. The wrapper does
    // not touch m_Ptr itself but hands the whole object to the engine.
    AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::Destroy()", void (*)(TouchScreenKeyboard*))(this);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure, bool alert, String* textPlaceholder)
{
    // Allocation and construction are separate steps. NewObject does not run Ctor, which is an
    // ordinary C++ method here, so it is called explicitly before the object is handed out.
    auto* keyboard = static_cast<TouchScreenKeyboard*>(ambrel::NewObject(ManagedClassOf<TouchScreenKeyboard>()));
    keyboard->Ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    return keyboard;
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline, bool secure)
{
    // Alert is off, and the placeholder is a managed string object, not null.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, ambrel::NewString(""));
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                               bool multiline)
{
    // Fills in secure as well: Open(text, Default, true, false) becomes the full form with
    // autocorrection on and multiline, secure and alert off.
    return Open(text, keyboardType, autocorrection, multiline, false, false, ambrel::NewString(""));
}

String* TouchScreenKeyboard::get_text()
{
    return AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::get_text()", String * (*)(TouchScreenKeyboard*))(this);
}

void TouchScreenKeyboard::set_text(String* value)
{
    AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::set_text(System.String)", void (*)(TouchScreenKeyboard*, String*))
    (this, value);
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    // The one static setter of this class: no keyboard is passed, so the setting cannot be tied to
    // a particular instance.
    AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void (*)(int32_t))
    (ToICallBool(value));
}

bool TouchScreenKeyboard::get_active()
{
    return AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::get_active()", int32_t(*)(TouchScreenKeyboard*))(this) != 0;
}

void TouchScreenKeyboard::set_active(bool value)
{
    // Unlike set_hideInput, this passes the object first and then the flag as 0 or 1.
    AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::set_active(System.Boolean)", void (*)(TouchScreenKeyboard*, int32_t))
    (this, ToICallBool(value));
}

bool TouchScreenKeyboard::get_done()
{
    return AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::get_done()", int32_t(*)(TouchScreenKeyboard*))(this) != 0;
}

bool TouchScreenKeyboard::get_wasCanceled()
{
    // A separate question from get_done: each asks the engine anew and nothing is remembered on
    // the C++ side.
    return AMBREL_ICALL("VeltoEngine.TouchScreenKeyboard::get_wasCanceled()", int32_t(*)(TouchScreenKeyboard*))(this) !=
           0;
}

// Decides from the number alone, so it can be asked about a platform other than the running one.
// 11 gives true, while 12 is not listed and falls to the default, false. Another platform needs
// its own case here.
bool TouchScreenKeyboard::IsSupportedOn(int32_t platform)
{
    switch (platform)
    {
        case 8:
        case 11:
        case 21:
        case 22:
        case 23:
        case 26:
        case 30:
            return true;
        default:
            return false;
    }
}

bool TouchScreenKeyboard::get_isSupported()
{
    // Feeds the running platform's number into the table above, so both answers come from one
    // list.
    return IsSupportedOn(static_cast<int32_t>(Application::get_platform()));
}

namespace
{
// Finalizers receive a plain Object. The downcast holds because this function is registered for
// TouchScreenKeyboard alone, and that class is sealed.
void TouchScreenKeyboardFinalize(Object* self)
{
    static_cast<TouchScreenKeyboard*>(self)->Destroy();
}
} // namespace
} // namespace VeltoEngine

// Describes the classes above to the managed runtime. The quoted names are what managed code binds
// to, so a renamed C++ method must keep its string here.
AMBREL_CLASSES(VeltoEngineInput)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::String;
    // Sealed and abstract together is how managed metadata marks a static class: it can be neither
    // instantiated nor derived from.
    constexpr uint32_t kStatic = kTypePublic | kTypeSealed | kTypeAbstract;
    // Used for the two frame-touch methods, which keeps them out of reach of script assemblies.
    constexpr uint16_t kInternalStatic = 0x3 | kMethodStatic; // assembly-visible

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "TouchPhase");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "IMECompositionMode");
    // The fields are registered as private, so scripts read a touch through the getters. Only the
    // finger ID, the position and the phase have one; the other fields are there to keep the
    // layout whole.
    DefineValueType<Touch>(kEngineAssembly, "VeltoEngine", "Touch")
        .Field("m_FingerId", &Touch::m_FingerId, kFieldPrivate)
        .Field("m_Position", &Touch::m_Position, kFieldPrivate)
        .Field("m_RawPosition", &Touch::m_RawPosition, kFieldPrivate)
        .Field("m_PositionDelta", &Touch::m_PositionDelta, kFieldPrivate)
        .Field("m_TimeDelta", &Touch::m_TimeDelta, kFieldPrivate)
        .Field("m_TapCount", &Touch::m_TapCount, kFieldPrivate)
        .Field("m_Phase", &Touch::m_Phase, kFieldPrivate)
        .Field("m_Type", &Touch::m_Type, kFieldPrivate)
        .Field("m_Pressure", &Touch::m_Pressure, kFieldPrivate)
        .Field("m_maximumPossiblePressure", &Touch::m_maximumPossiblePressure, kFieldPrivate)
        .Field("m_Radius", &Touch::m_Radius, kFieldPrivate)
        .Field("m_RadiusVariance", &Touch::m_RadiusVariance, kFieldPrivate)
        .Field("m_AltitudeAngle", &Touch::m_AltitudeAngle, kFieldPrivate)
        .Field("m_AzimuthAngle", &Touch::m_AzimuthAngle, kFieldPrivate)
        .Method<&Touch::get_fingerId>("get_fingerId")
        .Method<&Touch::get_position>("get_position")
        .Method<&Touch::get_phase>("get_phase");

    // The class has no instance data, so its size is that of a bare object. The Int variants and
    // INTERNAL_ methods are private, and scripts reach them through their public counterparts.
    DefineClass(kEngineAssembly, "VeltoEngine", "Input", sizeof(ambrel::Object))
        .Flags(kStatic)
        .Method<&Input::GetKeyInt>("GetKeyInt", kMethodPrivate | kMethodStatic)
        .Method<&Input::GetKeyDownInt>("GetKeyDownInt", kMethodPrivate | kMethodStatic)
        .Method<&Input::GetKey>("GetKey")
        .Method<&Input::GetKeyDown>("GetKeyDown")
        .Method<&Input::GetAxisRaw>("GetAxisRaw")
        .Method<&Input::GetButtonDown>("GetButtonDown")
        .Method<&Input::GetMouseButton>("GetMouseButton")
        .Method<&Input::GetMouseButtonDown>("GetMouseButtonDown")
        .Method<&Input::GetMouseButtonUp>("GetMouseButtonUp")
        .Method<&Input::INTERNAL_get_mousePosition>("INTERNAL_get_mousePosition", kMethodPrivate | kMethodStatic)
        .Method<&Input::get_mousePosition>("get_mousePosition")
        .Method<&Input::INTERNAL_get_mouseScrollDelta>("INTERNAL_get_mouseScrollDelta", kMethodPrivate | kMethodStatic)
        .Method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta")
        .Method<&Input::get_mousePresent>("get_mousePresent")
        .Method<&Input::get_touchCount>("get_touchCount")
        .Method<&Input::GetTouch>("GetTouch")
        .Method<&Input::get_touches>("get_touches")
        .Method<&Input::get_frameTouchCount>("get_frameTouchCount", kInternalStatic)
        .Method<&Input::GetFrameTouch>("GetFrameTouch", kInternalStatic)
        .Method<&Input::get_touchSupported>("get_touchSupported")
        .Method<&Input::set_imeCompositionMode>("set_imeCompositionMode")
        .Method<&Input::get_compositionString>("get_compositionString")
        .Method<&Input::INTERNAL_set_compositionCursorPos>("INTERNAL_set_compositionCursorPos",
                                                           kMethodPrivate | kMethodStatic)
        .Method<&Input::set_compositionCursorPos>("set_compositionCursorPos");

    // The option record has the same field order as the C++ struct, because the engine reads it
    // through a raw pointer.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "TouchScreenKeyboardType");
    DefineValueType<TouchScreenKeyboard_InternalConstructorHelperArguments>(
        kEngineAssembly, "VeltoEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .Field("keyboardType", &TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType)
        .Field("autocorrection", &TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection)
        .Field("multiline", &TouchScreenKeyboard_InternalConstructorHelperArguments::multiline)
        .Field("secure", &TouchScreenKeyboard_InternalConstructorHelperArguments::secure)
        .Field("alert", &TouchScreenKeyboard_InternalConstructorHelperArguments::alert);
    // The three Open overloads share one managed name and differ by parameters; each cast picks
    // the C++ overload that is meant. The finalizer at the end of the chain makes sure Destroy is
    // tied to collection. IsSupportedOn is not registered, so only C++ code can call it.
    DefineClass<TouchScreenKeyboard>(kEngineAssembly, "VeltoEngine", "TouchScreenKeyboard")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Ptr", &TouchScreenKeyboard::m_Ptr, kFieldPrivate)
        .Method<&TouchScreenKeyboard::Ctor>(".ctor")
        .Method<&TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper>(
            "TouchScreenKeyboard_InternalConstructorHelper", kMethodPrivate)
        .Method<&TouchScreenKeyboard::Destroy>("Destroy", kMethodPrivate)
        .Method<static_cast<TouchScreenKeyboard* (*)(String*, TouchScreenKeyboardType, bool, bool, bool, bool,
                                                     String*)>(&TouchScreenKeyboard::Open)>("Open")
        .Method<static_cast<TouchScreenKeyboard* (*)(String*, TouchScreenKeyboardType, bool, bool, bool)>(
            &TouchScreenKeyboard::Open)>("Open")
        .Method<static_cast<TouchScreenKeyboard* (*)(String*, TouchScreenKeyboardType, bool, bool)>(
            &TouchScreenKeyboard::Open)>("Open")
        .Method<&TouchScreenKeyboard::get_text>("get_text")
        .Method<&TouchScreenKeyboard::set_text>("set_text")
        .Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput")
        .Method<&TouchScreenKeyboard::get_active>("get_active")
        .Method<&TouchScreenKeyboard::set_active>("set_active")
        .Method<&TouchScreenKeyboard::get_done>("get_done")
        .Method<&TouchScreenKeyboard::get_wasCanceled>("get_wasCanceled")
        .Method<&TouchScreenKeyboard::get_isSupported>("get_isSupported")
        .Finalizer(&TouchScreenKeyboardFinalize);
}
