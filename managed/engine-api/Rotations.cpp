// Quaternion and Matrix4x4: index errors, text, the internal calls and the
// registration.
#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
// Indexes the components by memory position, counting from x, so y, z and w must follow x directly
// and in that order.
void Quaternion::set_Item(int32_t index, float value)
{
    // Checked before the write, because an index such as -1 or 4 would land outside the
    // quaternion.
    if (index < 0 || index > 3)
        RaiseIndexOutOfRange("Invalid Quaternion index!");
    (&x)[index] = value;
}

// The angle is passed on unconverted, unlike in Euler. The axis arrives by value, so the engine
// gets the address of a local copy and the caller's vector stays out of its reach.
Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    return AMBREL_ICALL("VeltoEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,VeltoEngine.Vector3&)",
                        Quaternion (*)(float, Vector3*))(angle, &axis);
}

// The signature string marks both vectors with & and the pointer type must agree with it; the
// compiler checks neither against the engine's function.
Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    return AMBREL_ICALL(
        "VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
        Quaternion (*)(Vector3*, Vector3*))(&from, &to);
}

// Both vectors have the same type, so exchanging them compiles; the order here is forward, then
// upwards.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    return AMBREL_ICALL(
        "VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation(VeltoEngine.Vector3&,VeltoEngine.Vector3&)",
        Quaternion (*)(Vector3*, Vector3*))(&forward, &upwards);
}

// No clamping of t happens on this side; the engine receives it as given.
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    return AMBREL_ICALL(
        "VeltoEngine.Quaternion::INTERNAL_CALL_Slerp(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,System.Single)",
        Quaternion (*)(Quaternion*, Quaternion*, float))(&a, &b, t);
}

// Has the same parameters as Slerp and differs in the internal call it names, so the string
// decides which interpolation runs.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    return AMBREL_ICALL(
        "VeltoEngine.Quaternion::INTERNAL_CALL_Lerp(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,System.Single)",
        Quaternion (*)(Quaternion*, Quaternion*, float))(&a, &b, t);
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    return AMBREL_ICALL("VeltoEngine.Quaternion::INTERNAL_CALL_Inverse(VeltoEngine.Quaternion&)",
                        Quaternion (*)(Quaternion*))(&q);
}

// The engine works in radians, scripts in degrees.
Vector3 Quaternion::get_eulerAngles() const
{
    // The method is const but the internal call takes a pointer to non-const, hence the copy.
    Quaternion q = *this;
    const Vector3 radians =
        AMBREL_ICALL("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(VeltoEngine.Quaternion&)",
                     Vector3 (*)(Quaternion*))(&q);
    // Scales the three components alike: a quarter turn of about 1.5708 comes out as 90.
    return Vector3::op_Multiply(radians, kRad2Deg);
}

Quaternion Quaternion::Euler(Vector3 angles)
{
    // The inverse conversion to get_eulerAngles, done before the call: 180 goes in as about
    // 3.14159. It is a named variable because its address is passed.
    Vector3 radians = Vector3::op_Multiply(angles, kDeg2Rad);
    return AMBREL_ICALL("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(VeltoEngine.Vector3&)",
                        Quaternion (*)(Vector3*))(&radians);
}

// Compares component by component, not by rotation: q and -q describe the same turn yet differ
// here.
bool Quaternion::Equals(Object* other) const
{
    // A null from UnboxIf makes the result false, so the fields are read only through a valid
    // pointer.
    const Quaternion* o = UnboxIf<Quaternion>(other);
    return o && FloatEquals(x, o->x) && FloatEquals(y, o->y) && FloatEquals(z, o->z) && FloatEquals(w, o->w);
}

String* Quaternion::ToString() const
{
    // Shares the format text used for four-component values; the arguments must stay in the order
    // x, y, z, w. The floats are boxed because the formatter takes objects.
    return FormatArgs(kVector4Format, {BoxSingle(x), BoxSingle(y), BoxSingle(z), BoxSingle(w)});
}

// Takes a flat index from 0 to 15 over the element storage; the overload with two indices is
// separate.
float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        RaiseIndexOutOfRange("Invalid matrix index!");
    return Data()[index];
}

// The same bounds as the getter, tested before the write so that a bad index changes nothing.
void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        RaiseIndexOutOfRange("Invalid matrix index!");
    Data()[index] = value;
}

// The three parts are by-value parameters, so their addresses point at copies that live until the
// call returns.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    return AMBREL_ICALL(
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS(VeltoEngine.Vector3&,VeltoEngine.Quaternion&,VeltoEngine.Vector3&)",
        Matrix4x4 (*)(Vector3*, Quaternion*, Vector3*))(&position, &rotation, &scale);
}

// Gives back a matrix with no word on success; a caller that must know whether the inversion
// worked uses Invert.
Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    return AMBREL_ICALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse(VeltoEngine.Matrix4x4&)",
                        Matrix4x4 (*)(Matrix4x4*))(&m);
}

Matrix4x4 Matrix4x4::Transpose(Matrix4x4 m)
{
    return AMBREL_ICALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose(VeltoEngine.Matrix4x4&)",
                        Matrix4x4 (*)(Matrix4x4*))(&m);
}

bool Matrix4x4::Invert(Matrix4x4& inMatrix, Matrix4x4& result)
{
    // The engine reads from a copy, so inMatrix and result may be the same matrix without the
    // output overwriting the input midway.
    Matrix4x4 copy = inMatrix;
    // The engine's answer is taken as a 32-bit integer and turned into a bool by the comparison,
    // so any nonzero value counts as true.
    return AMBREL_ICALL("VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert(VeltoEngine.Matrix4x4&,VeltoEngine.Matrix4x4&)",
                        int32_t (*)(Matrix4x4*, Matrix4x4*))(&copy, &result) != 0;
}

bool Matrix4x4::get_isIdentity() const
{
    // Copied for the same reason as in get_eulerAngles: a const object cannot be handed to a call
    // that takes a non-const pointer.
    Matrix4x4 copy = *this;
    return AMBREL_ICALL("VeltoEngine.Matrix4x4::get_isIdentity()", int32_t (*)(Matrix4x4*))(&copy) != 0;
}

// All six arguments are floats, so a swapped pair goes unnoticed by the compiler; the order is the
// one in the signature.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return AMBREL_ICALL("VeltoEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,"
                        "System.Single,System.Single)",
                        Matrix4x4 (*)(float, float, float, float, float, float))(left, right, bottom, top, zNear,
                                                                                  zFar);
}

// Passes fov on without a conversion from this side.
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    return AMBREL_ICALL(
        "VeltoEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)",
        Matrix4x4 (*)(float, float, float, float))(fov, aspect, zNear, zFar);
}

// Works on four columns of four values, which together cover the sixteen elements, and stops at
// the first column that differs.
bool Matrix4x4::Equals(Object* other) const
{
    const Matrix4x4* o = UnboxIf<Matrix4x4>(other);
    if (o == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!GetColumn(i).EqualsValue(o->GetColumn(i)))
            return false;
    return true;
}

String* Matrix4x4::ToString() const
{
    // Four lines of four tab-separated numbers with five decimals, including a newline after the
    // last line. The identity's first line reads 1.00000, 0.00000, 0.00000, 0.00000.
    const char* format = "{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                         "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n";
    // The arguments go row by row, m00, m01, m02, m03, so the text reads like a written matrix.
    // This is not the order in which the registration below lists the fields.
    return FormatArgs(format, {BoxSingle(m00), BoxSingle(m01), BoxSingle(m02), BoxSingle(m03), BoxSingle(m10),
                               BoxSingle(m11), BoxSingle(m12), BoxSingle(m13), BoxSingle(m20), BoxSingle(m21),
                               BoxSingle(m22), BoxSingle(m23), BoxSingle(m30), BoxSingle(m31), BoxSingle(m32),
                               BoxSingle(m33)});
}

String* Matrix4x4::ToString(String* f) const
{
    // The placeholders carry no format of their own, because each number is already text by the
    // time it is inserted.
    const char* format = "{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n";
    // Turns one element into a string with the caller's format; the return type is spelled out as
    // Object* because that is what FormatArgs collects.
    auto s = [f](float v) -> Object* { return SingleToString(v, f); };
    return FormatArgs(format, {s(m00), s(m01), s(m02), s(m03), s(m10), s(m11), s(m12), s(m13), s(m20), s(m21),
                               s(m22), s(m23), s(m30), s(m31), s(m32), s(m33)});
}
}

AMBREL_CLASSES(VeltoEngineRotations)
{
    using namespace ambrel;
    using VeltoEngine::Matrix4x4;
    using VeltoEngine::Quaternion;
    using VeltoEngine::Vector3;
    using VeltoEngine::Vector4;
    constexpr const char* kEngine = "VeltoEngine.dll";
    // Marks the methods that take the place of the base object's: GetHashCode, Equals and the
    // ToString without parameters.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

    // Overloaded names such as op_Multiply and Euler need a cast, since a template argument must
    // name one function. The fields are listed in the order that set_Item's indexing counts.
    DefineValueType<Quaternion>(kEngine, "VeltoEngine", "Quaternion")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Method<&Quaternion::Ctor>(".ctor")
        .Method<&Quaternion::set_Item>("set_Item")
        .Method<&Quaternion::get_identity>("get_identity")
        .Method<&Quaternion::Dot>("Dot")
        .Method<static_cast<Quaternion (*)(Quaternion, Quaternion)>(&Quaternion::op_Multiply)>("op_Multiply")
        .Method<static_cast<Vector3 (*)(Quaternion, Vector3)>(&Quaternion::op_Multiply)>("op_Multiply")
        .Method<&Quaternion::op_Inequality>("op_Inequality")
        .Method<&Quaternion::AngleAxis>("AngleAxis")
        .Method<&Quaternion::FromToRotation>("FromToRotation")
        .Method<static_cast<Quaternion (*)(Vector3, Vector3)>(&Quaternion::LookRotation)>("LookRotation")
        .Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::LookRotation)>("LookRotation")
        .Method<&Quaternion::Slerp>("Slerp")
        .Method<&Quaternion::Lerp>("Lerp")
        .Method<&Quaternion::Inverse>("Inverse")
        .Method<&Quaternion::get_eulerAngles>("get_eulerAngles")
        .Method<static_cast<Quaternion (*)(float, float, float)>(&Quaternion::Euler)>("Euler")
        .Method<static_cast<Quaternion (*)(Vector3)>(&Quaternion::Euler)>("Euler")
        .Method<&Quaternion::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Quaternion::Equals>("Equals", kVirtual)
        .Method<&Quaternion::ToString>("ToString", kVirtual);

    // The names run down the columns: entry number = row + 4 * column, so m12 is entry 1 + 4 * 2 =
    // 9 and m01 is entry 4.
    static const char* const kElementNames[16] = {"m00", "m10", "m20", "m30", "m01", "m11", "m21", "m31",
                                                  "m02", "m12", "m22", "m32", "m03", "m13", "m23", "m33"};
    // Runs parallel to kElementNames. An entry moved in one list but not the other would register
    // an element under another's name.
    float Matrix4x4::* const kElements[16] = {
        &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30, &Matrix4x4::m01, &Matrix4x4::m11,
        &Matrix4x4::m21, &Matrix4x4::m31, &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
        &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
    // Kept in a variable so that the loop can add the fields before the chain of methods continues
    // on the same builder.
    ClassBuilder matrix = DefineValueType<Matrix4x4>(kEngine, "VeltoEngine", "Matrix4x4");
    for (int i = 0; i < 16; ++i)
        matrix.Field(kElementNames[i], kElements[i]);
    // get_Item and set_Item each exist with a flat index and with two indices; the casts tell them
    // apart. At the end, the ToString that takes a format is registered without the virtual flag.
    matrix.Method<static_cast<float (Matrix4x4::*)(int32_t) const>(&Matrix4x4::get_Item)>("get_Item")
        .Method<static_cast<void (Matrix4x4::*)(int32_t, float)>(&Matrix4x4::set_Item)>("set_Item")
        .Method<static_cast<float (Matrix4x4::*)(int32_t, int32_t) const>(&Matrix4x4::get_Item)>("get_Item")
        .Method<static_cast<void (Matrix4x4::*)(int32_t, int32_t, float)>(&Matrix4x4::set_Item)>("set_Item")
        .Method<&Matrix4x4::GetColumn>("GetColumn")
        .Method<&Matrix4x4::SetColumn>("SetColumn")
        .Method<&Matrix4x4::GetRow>("GetRow")
        .Method<&Matrix4x4::SetRow>("SetRow")
        .Method<&Matrix4x4::get_zero>("get_zero")
        .Method<&Matrix4x4::get_identity>("get_identity")
        .Method<&Matrix4x4::Scale>("Scale")
        .Method<&Matrix4x4::TRS>("TRS")
        .Method<&Matrix4x4::SetTRS>("SetTRS")
        .Method<&Matrix4x4::Inverse>("Inverse")
        .Method<&Matrix4x4::get_inverse>("get_inverse")
        .Method<&Matrix4x4::Transpose>("Transpose")
        .Method<&Matrix4x4::get_transpose>("get_transpose")
        .Method<&Matrix4x4::Invert>("Invert")
        .Method<&Matrix4x4::get_isIdentity>("get_isIdentity")
        .Method<&Matrix4x4::Ortho>("Ortho")
        .Method<&Matrix4x4::Perspective>("Perspective")
        .Method<&Matrix4x4::MultiplyPoint>("MultiplyPoint")
        .Method<&Matrix4x4::MultiplyPoint3x4>("MultiplyPoint3x4")
        .Method<&Matrix4x4::MultiplyVector>("MultiplyVector")
        .Method<static_cast<Matrix4x4 (*)(Matrix4x4, Matrix4x4)>(&Matrix4x4::op_Multiply)>("op_Multiply")
        .Method<static_cast<Vector4 (*)(Matrix4x4, Vector4)>(&Matrix4x4::op_Multiply)>("op_Multiply")
        .Method<&Matrix4x4::op_Equality>("op_Equality")
        .Method<&Matrix4x4::op_Inequality>("op_Inequality")
        .Method<&Matrix4x4::GetHashCode>("GetHashCode", kVirtual)
        .Method<&Matrix4x4::Equals>("Equals", kVirtual)
        .Method<static_cast<String* (Matrix4x4::*)() const>(&Matrix4x4::ToString)>("ToString", kVirtual)
        .Method<static_cast<String* (Matrix4x4::*)(String*) const>(&Matrix4x4::ToString)>("ToString");
}
