// Vector2, Vector3 and Vector4: text, hashing, index errors, the two internal
// calls and their registration.
#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
// Reads a component by position, 0 for x and 1 for y. No return follows the raise, so the method
// relies on RaiseIndexOutOfRange not coming back.
float Vector2::get_Item(int32_t index) const
{
    if (index == 0)
        return x;
    if (index == 1)
        return y;
    RaiseIndexOutOfRange("Invalid Vector2 index!");
}

// Writes the component chosen by the same numbering as get_Item. A bad index raises before either
// component changes.
void Vector2::set_Item(int32_t index, float value)
{
    if (index == 0)
        x = value;
    else if (index == 1)
        y = value;
    else
        RaiseIndexOutOfRange("Invalid Vector2 index!");
}

// A null result from UnboxIf means the object does not hold a Vector2, and the short-circuit then
// gives false without touching o. Components are compared through FloatEquals rather than the ==
// operator.
bool Vector2::Equals(Object* other) const
{
    const Vector2* o = UnboxIf<Vector2>(other);
    return o && FloatEquals(x, o->x) && FloatEquals(y, o->y);
}

// The format items take objects, so the floats are boxed first. F1 prints one decimal: x = 1.5 and
// y = 2 come out as "(1.5, 2.0)".
String* Vector2::ToString() const
{
    return FormatArgs("({0:F1}, {1:F1})", {BoxSingle(x), BoxSingle(y)});
}

// Maps 0, 1 and 2 to x, y and z. As in Vector2, the default case must not return, because nothing
// follows the switch.
float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            RaiseIndexOutOfRange("Invalid Vector3 index!");
    }
}

// Each valid case ends in a break, without which a write to x would run on into y and z. An index
// outside 0 to 2 raises with the vector unchanged.
void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        default:
            RaiseIndexOutOfRange("Invalid Vector3 index!");
    }
}

// The internal call wants the vectors by address. a and b are by-value parameters, so the pointers
// refer to this call's own copies and the caller's vectors stay as they were; the result comes
// back by value.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    return AMBREL_ICALL(
        "VeltoEngine.Vector3::INTERNAL_CALL_Slerp(VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single)",
        Vector3 (*)(Vector3*, Vector3*, float))(&a, &b, t);
}

// Unlike Slerp, this hands over the addresses of the caller's own vectors, so whatever the engine
// writes through them is seen by the caller. That is the sole way a result gets out, as the call
// returns void.
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent)
{
    AMBREL_ICALL("VeltoEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
                 void (*)(Vector3*, Vector3*))(&normal, &tangent);
}

// Unboxes first and leaves the component comparison to EqualsValue, which is reached when UnboxIf
// gave a non-null pointer.
bool Vector3::Equals(Object* other) const
{
    const Vector3* o = UnboxIf<Vector3>(other);
    return o && EqualsValue(*o);
}

String* Vector3::ToString() const
{
    return FormatArgs("({0:F1}, {1:F1}, {2:F1})", {BoxSingle(x), BoxSingle(y), BoxSingle(z)});
}

// The format is applied to each component by SingleToString, so the outer template receives
// finished strings and adds just the brackets and commas. That is why its items carry no F1,
// unlike the overload without a format.
String* Vector3::ToString(String* format) const
{
    return FormatArgs("({0}, {1}, {2})", {SingleToString(x, format), SingleToString(y, format), SingleToString(z, format)});
}

float Vector4::get_Item(int32_t index) const
{
    // The range check has to come before the indexing below, which has no check of its own. Valid
    // positions are 0 to 3.
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange("Invalid Vector4 index!");
    // Treats the components as an array that begins at x, so index 2 reads z. This depends on x,
    // y, z and w being adjacent floats in that order; reordering the fields would change what each
    // index means.
    return (&x)[index];
}

// Uses the same layout as get_Item, so index 3 writes w. The check runs before the store, and a
// bad index leaves the vector unchanged.
void Vector4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange("Invalid Vector4 index!");
    (&x)[index] = value;
}

bool Vector4::Equals(Object* other) const
{
    const Vector4* o = UnboxIf<Vector4>(other);
    return o && EqualsValue(*o);
}

// Shared with Quaternion.
const char* const kVector4Format = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

// The template has four items, filled in x, y, z, w order. Changing its text here also changes how
// Quaternion prints.
String* Vector4::ToString() const
{
    return FormatArgs(kVector4Format, {BoxSingle(x), BoxSingle(y), BoxSingle(z), BoxSingle(w)});
}
}

namespace
{
constexpr const char* kEngine = "VeltoEngine.dll";
// Flags for GetHashCode, Equals and the ToString without parameters, the methods that override
// those of System.Object.
constexpr uint16_t kVirtual = ambrel::kMethodPublic | ambrel::kMethodVirtual;
}

AMBREL_CLASSES(VeltoEngineVectors)
{
    using namespace ambrel;
    using VeltoEngine::Vector2;
    using VeltoEngine::Vector3;
    using VeltoEngine::Vector4;

    // The strings are the names managed code binds to, with op_ names standing for C# operators.
    // An overloaded C++ name cannot serve as a template argument by itself, so a static_cast picks
    // the signature: op_Multiply is registered once for each operand order and op_Implicit once
    // for each direction between Vector2 and Vector3.
    DefineValueType<Vector2>(kEngine, "VeltoEngine", "Vector2")
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Method<&Vector2::Ctor>(".ctor")
        .Method<&Vector2::get_Item>("get_Item")
        .Method<&Vector2::set_Item>("set_Item")
        .Method<&Vector2::get_zero>("get_zero")
        .Method<&Vector2::get_one>("get_one")
        .Method<&Vector2::get_up>("get_up")
        .Method<&Vector2::get_down>("get_down")
        .Method<&Vector2::get_right>("get_right")
        .Method<&Vector2::get_sqrMagnitude>("get_sqrMagnitude")
        .Method<&Vector2::SqrMagnitude>("SqrMagnitude")
        .Method<&Vector2::get_magnitude>("get_magnitude")
        .Method<&Vector2::Normalize>("Normalize")
        .Method<&Vector2::get_normalized>("get_normalized")
        .Method<&Vector2::Scale>("Scale")
        .Method<&Vector2::Dot>("Dot")
        .Method<&Vector2::Distance>("Distance")
        .Method<&Vector2::Reflect>("Reflect")
        .Method<&Vector2::ClampMagnitude>("ClampMagnitude")
        .Method<&Vector2::op_Addition>("op_Addition")
        .Method<&Vector2::op_Subtraction>("op_Subtraction")
        .Method<static_cast<Vector2 (*)(Vector2, float)>(&Vector2::op_Multiply)>("op_Multiply")
        .Method<static_cast<Vector2 (*)(float, Vector2)>(&Vector2::op_Multiply)>("op_Multiply")
        .Method<&Vector2::op_Division>("op_Division")
        .Method<&Vector2::op_Equality>("op_Equality")
        .Method<&Vector2::op_Inequality>("op_Inequality")
        .Method<static_cast<Vector2 (*)(Vector3)>(&Vector2::op_Implicit)>("op_Implicit")
        .Method<static_cast<Vector3 (*)(Vector2)>(&Vector2::op_Implicit)>("op_Implicit")
        .Method<&Vector2::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Vector2::Equals>("Equals", kVirtual)
        .Method<&Vector2::ToString>("ToString", kVirtual);

    // Ctor and Ctor2 are separate C++ names that both become ".ctor", told apart by their
    // parameters. Normalize is registered twice, once static and returning a vector, once as an
    // instance method that returns nothing. The ToString that takes a format is left without
    // kVirtual because System.Object has no such method to override.
    DefineValueType<Vector3>(kEngine, "VeltoEngine", "Vector3")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Method<&Vector3::Ctor>(".ctor")
        .Method<&Vector3::Ctor2>(".ctor")
        .Method<&Vector3::get_Item>("get_Item")
        .Method<&Vector3::set_Item>("set_Item")
        .Method<&Vector3::get_zero>("get_zero")
        .Method<&Vector3::get_one>("get_one")
        .Method<&Vector3::get_up>("get_up")
        .Method<&Vector3::get_down>("get_down")
        .Method<&Vector3::get_right>("get_right")
        .Method<&Vector3::get_left>("get_left")
        .Method<&Vector3::get_forward>("get_forward")
        .Method<&Vector3::get_back>("get_back")
        .Method<&Vector3::get_sqrMagnitude>("get_sqrMagnitude")
        .Method<&Vector3::SqrMagnitude>("SqrMagnitude")
        .Method<&Vector3::Magnitude>("Magnitude")
        .Method<&Vector3::get_magnitude>("get_magnitude")
        .Method<static_cast<Vector3 (*)(Vector3)>(&Vector3::Normalize)>("Normalize")
        .Method<static_cast<void (Vector3::*)()>(&Vector3::Normalize)>("Normalize")
        .Method<&Vector3::get_normalized>("get_normalized")
        .Method<&Vector3::Dot>("Dot")
        .Method<&Vector3::Cross>("Cross")
        .Method<&Vector3::Distance>("Distance")
        .Method<&Vector3::Angle>("Angle")
        .Method<&Vector3::ClampMagnitude>("ClampMagnitude")
        .Method<&Vector3::Min>("Min")
        .Method<&Vector3::Max>("Max")
        .Method<&Vector3::Lerp>("Lerp")
        .Method<&Vector3::Slerp>("Slerp")
        .Method<&Vector3::OrthoNormalize>("OrthoNormalize")
        .Method<&Vector3::op_Addition>("op_Addition")
        .Method<&Vector3::op_Subtraction>("op_Subtraction")
        .Method<&Vector3::op_UnaryNegation>("op_UnaryNegation")
        .Method<static_cast<Vector3 (*)(Vector3, float)>(&Vector3::op_Multiply)>("op_Multiply")
        .Method<static_cast<Vector3 (*)(float, Vector3)>(&Vector3::op_Multiply)>("op_Multiply")
        .Method<&Vector3::op_Division>("op_Division")
        .Method<&Vector3::op_Equality>("op_Equality")
        .Method<&Vector3::op_Inequality>("op_Inequality")
        .Method<&Vector3::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Vector3::Equals>("Equals", kVirtual)
        .Method<static_cast<String* (Vector3::*)() const>(&Vector3::ToString)>("ToString", kVirtual)
        .Method<static_cast<String* (Vector3::*)(String*) const>(&Vector3::ToString)>("ToString");

    // Three conversions share the name op_Implicit: from Vector3, to Vector3 and from Vector2.
    // Their casts must spell out both parameter and return type, since overloads that differ in
    // these are separate entries.
    DefineValueType<Vector4>(kEngine, "VeltoEngine", "Vector4")
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Method<&Vector4::Ctor>(".ctor")
        .Method<&Vector4::get_Item>("get_Item")
        .Method<&Vector4::set_Item>("set_Item")
        .Method<&Vector4::get_zero>("get_zero")
        .Method<&Vector4::get_one>("get_one")
        .Method<&Vector4::get_sqrMagnitude>("get_sqrMagnitude")
        .Method<&Vector4::SqrMagnitude>("SqrMagnitude")
        .Method<&Vector4::Dot>("Dot")
        .Method<&Vector4::op_Subtraction>("op_Subtraction")
        .Method<static_cast<Vector4 (*)(Vector4, float)>(&Vector4::op_Multiply)>("op_Multiply")
        .Method<static_cast<Vector4 (*)(float, Vector4)>(&Vector4::op_Multiply)>("op_Multiply")
        .Method<&Vector4::op_Division>("op_Division")
        .Method<static_cast<Vector4 (*)(Vector3)>(&Vector4::op_Implicit)>("op_Implicit")
        .Method<static_cast<Vector3 (*)(Vector4)>(&Vector4::op_Implicit)>("op_Implicit")
        .Method<static_cast<Vector4 (*)(Vector2)>(&Vector4::op_Implicit)>("op_Implicit")
        .Method<&Vector4::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Vector4::Equals>("Equals", kVirtual)
        .Method<&Vector4::ToString>("ToString", kVirtual);
}
