/*
 * Does the value arithmetic for vectors, rotations, matrices, colours, rectangles, boxes, rays and
 * planes. The larger types lean on the smaller ones: Bounds, Ray and Plane are built from Vector3,
 * the matrix comparison goes column by column through Vector4, and Color borrows Vector4's hash.
 * Static functions mostly take their operands by value and return a new value, while Normalize(),
 * the setters and the Encapsulate and Expand calls change the object itself. Two notions of
 * equality live side by side: the vector operators allow a small tolerance, whereas EqualsValue
 * compares exactly and treats NaN as equal to NaN.
 */
#pragma once
// The engine API's math value types: plain structs laid out like the engine's
// Vector2f, Vector3f, Vector4f, Quaternionf, Matrix4x4f, ColorRGBA, Color32,
// Rectf and AABB, so internal calls take them by pointer unchanged. The small
// arithmetic is inline here for the rest of the managed code; text, hashing,
// index errors and the internal calls live in the .cpp files.
//
// The C++ operators (+ - * / == != and the compound forms, the implicit
// conversions) are the managed operators: each one calls its op_* function,
// so `a + b` gives exactly what op_Addition(a, b) gives. They are hidden
// friends, found only for the type's own operands, as the managed operators
// are.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Mathf.h"

namespace VeltoEngine
{
using ambrel::Object;
using ambrel::String;

// Two thresholds shared by every vector-based type.
constexpr float kNormalizeEpsilon = 1e-5f;
// Compared with the squared length of a difference, so the real tolerance is a distance of about
// 1e-5. A gap of 1e-6 on one axis squares to 1e-12 and counts as equal; a gap of 1e-4 squares to
// 1e-8 and doesn't.
constexpr float kEqualityEpsilon = 9.99999944e-11f;
// Factors between degrees and radians: 180 * 0.017453292 is about 3.14159, and the next constant
// turns it back, as Vector3::Angle does with its acos result.
constexpr float kDeg2Rad = 0.017453292f;
constexpr float kRad2Deg = 57.29578f;

// The class library's float hash and equality (NaN equals NaN).
inline int32_t FloatHash(float f)
{
    int32_t bits;
    // Copies the bit pattern instead of converting the number, so 1.0f gives 0x3F800000 and not 1.
    // Reading the float through an int pointer would break the aliasing rules; memcpy is the
    // defined way.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
inline bool FloatEquals(float a, float b)
{
    // Only NaN differs from itself, so the second half is true just when both are NaN. With a
    // plain == a value holding NaN would not equal its own copy. 0 and -0 are equal by the first
    // half.
    return a == b || (a != a && b != b);
}
// Hash combining of the value types: h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1),
// right shifts arithmetic.
inline int32_t HashShiftLeft2(int32_t h)
{
    // Shifted as unsigned because float bit patterns often fill the top bits, and left-shifting a
    // negative or overflowing signed value was undefined before C++20. Bits pushed out at the top
    // are dropped.
    return static_cast<int32_t>(static_cast<uint32_t>(h) << 2);
}

// Vector2 names these types in its conversions before they are defined; the bodies that need them
// complete come further down.
struct Vector3;
struct Vector4;
struct Quaternion;

// With no constructor, a plain `Vector2 v;` leaves both fields unset, while `Vector2{}` zeroes
// them. The same holds for the other value types here.
struct Vector2
{
    float x, y;

    static Vector2 Make(float x, float y) { return Vector2{x, y}; }
    // Fills an existing value in place, where Make returns a new one.
    void Ctor(float inX, float inY) { x = inX, y = inY; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 get_zero() { return {0.0f, 0.0f}; }
    static Vector2 get_one() { return {1.0f, 1.0f}; }
    static Vector2 get_up() { return {0.0f, 1.0f}; }
    static Vector2 get_down() { return {0.0f, -1.0f}; }
    static Vector2 get_right() { return {1.0f, 0.0f}; }

    float get_sqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 v) { return v.get_sqrMagnitude(); }
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    // Scales to length 1 in place: (3, 4) has length 5 and becomes (0.6, 0.8). A vector no longer
    // than kNormalizeEpsilon becomes zero, which avoids dividing by a length at or near 0. A NaN
    // length fails the comparison too and also gives zero.
    void Normalize()
    {
        // Taken once, before either field changes; measuring again for y would use the already
        // scaled x.
        const float m = get_magnitude();
        if (m > kNormalizeEpsilon)
            x = x / m, y = y / m;
        else
            x = 0.0f, y = 0.0f;
    }
    Vector2 get_normalized() const
    {
        // Works on a copy, so the vector it is called on keeps its length.
        Vector2 v = *this;
        v.Normalize();
        return v;
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 op_Addition(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    static Vector2 op_UnaryNegation(Vector2 v) { return {-v.x, -v.y}; }
    static Vector2 op_Multiply(Vector2 v, float f) { return {v.x * f, v.y * f}; }
    static Vector2 op_Multiply(float f, Vector2 v) { return {v.x * f, v.y * f}; }
    static Vector2 op_Division(Vector2 v, float f) { return {v.x / f, v.y / f}; }
    // Because of the tolerance, a can equal b and b equal c while a and c differ. A vector with an
    // infinite or NaN component isn't even equal to itself, since the difference is then not a
    // small number; op_Inequality, as the plain negation, is true for it.
    static bool op_Equality(Vector2 a, Vector2 b) { return SqrMagnitude(op_Subtraction(a, b)) < kEqualityEpsilon; }
    static bool op_Inequality(Vector2 a, Vector2 b) { return !op_Equality(a, b); }
    static float Distance(Vector2 a, Vector2 b) { return op_Subtraction(a, b).get_magnitude(); }
    // Mirrors direction about the line at right angles to normal by taking away twice the part
    // along normal. The normal must have length 1, or the removed part is scaled wrongly. For (1,
    // -1) and normal (0, 1) the dot product is -1, f is 2, and the result is (1, 1).
    static Vector2 Reflect(Vector2 direction, Vector2 normal)
    {
        const float f = -2.0f * (direction.x * normal.x + direction.y * normal.y);
        return op_Addition(direction, op_Multiply(normal, f));
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength)
    {
        // Squares are compared so that the root is taken only when the vector must be shortened.
        // (3, 4) with limit 2 gives 25 > 4, is normalized to (0.6, 0.8) and returned as (1.2,
        // 1.6).
        if (v.get_sqrMagnitude() > maxLength * maxLength)
            return op_Multiply(v.get_normalized(), maxLength);
        return v;
    }
    static Vector2 op_Implicit(Vector3 v);
    static Vector3 op_Implicit(Vector2 v);

    // Both operands need the same vector type. Vector2 and Vector3 convert into each other, so an
    // expression mixing them finds two equally good operators and doesn't compile; convert one
    // side first.
    friend Vector2 operator+(Vector2 a, Vector2 b) { return op_Addition(a, b); }
    friend Vector2 operator-(Vector2 a, Vector2 b) { return op_Subtraction(a, b); }
    friend Vector2 operator-(Vector2 v) { return op_UnaryNegation(v); }
    friend Vector2 operator*(Vector2 v, float f) { return op_Multiply(v, f); }
    friend Vector2 operator*(float f, Vector2 v) { return op_Multiply(f, v); }
    friend Vector2 operator/(Vector2 v, float f) { return op_Division(v, f); }
    friend bool operator==(Vector2 a, Vector2 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector2 a, Vector2 b) { return op_Inequality(a, b); }
    // The operand is a copy and the result is built before it is stored, so `v += v` and `v -= v`
    // work.
    Vector2& operator+=(Vector2 b) { return *this = op_Addition(*this, b); }
    Vector2& operator-=(Vector2 b) { return *this = op_Subtraction(*this, b); }
    Vector2& operator*=(float f) { return *this = op_Multiply(*this, f); }
    Vector2& operator/=(float f) { return *this = op_Division(*this, f); }
    operator Vector3() const; // op_Implicit: z = 0
    operator Vector4() const; // Vector4::op_Implicit: z = w = 0

    // The shift makes the hash depend on order. (1, 2) gives 0x3F800000, as the bits of 2.0f are
    // shifted out entirely, while (2, 1) gives 0x40000000 ^ 0xFE000000 = 0xBE000000.
    int32_t GetHashCode() const { return FloatHash(x) ^ HashShiftLeft2(FloatHash(y)); }
    bool Equals(Object* other) const;
    String* ToString() const;
};

struct Vector3
{
    float x, y, z;

    static Vector3 Make(float x, float y, float z) { return Vector3{x, y, z}; }
    void Ctor(float inX, float inY, float inZ) { x = inX, y = inY, z = inZ; }
    void Ctor2(float inX, float inY) { x = inX, y = inY, z = 0.0f; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 get_zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 get_one() { return {1.0f, 1.0f, 1.0f}; }
    static Vector3 get_up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 get_down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 get_right() { return {1.0f, 0.0f, 0.0f}; }
    static Vector3 get_left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 get_forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 get_back() { return {0.0f, 0.0f, -1.0f}; }

    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float SqrMagnitude(Vector3 v) { return v.get_sqrMagnitude(); }
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_magnitude() const { return Magnitude(*this); }
    // Returns the scaled copy and leaves the argument alone. Lengths up to kNormalizeEpsilon, and
    // NaN, give the zero vector, so callers may get a result of length 0 and not 1.
    static Vector3 Normalize(Vector3 v)
    {
        const float m = Magnitude(v);
        if (m > kNormalizeEpsilon)
            return op_Division(v, m);
        return get_zero();
    }
    // Changes this vector, unlike the static form with the same name: `v.Normalize()` alters v,
    // `Vector3::Normalize(v)` only returns a value.
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The result is at right angles to both inputs, and swapping them flips its sign. Right (1, 0,
    // 0) with up (0, 1, 0) gives (0, 0, 1), which is get_forward. Parallel inputs give zero.
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b)
    {
        const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // The unsigned angle in degrees, 0 to 180, whatever the lengths. If either vector is too short
    // to normalize, its direction is zero, the dot product is 0 and the answer is 90.
    static float Angle(Vector3 from, Vector3 to)
    {
        float d = Dot(Normalize(from), Normalize(to));
        // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos
        // returns NaN; the clamp keeps equal directions at about 0 degrees and opposite ones at
        // 180.
        d = d < -1.0f ? -1.0f : d > 1.0f ? 1.0f : d;
        return std::acos(d) * kRad2Deg;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength)
    {
        // The same test as in Vector2: (0, 0, 10) with limit 4 gives 100 > 16 and comes back as
        // (0, 0, 4). A vector exactly at the limit is returned untouched.
        if (v.get_sqrMagnitude() > maxLength * maxLength)
            return op_Multiply(Normalize(v), maxLength);
        return v;
    }
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        // Keeps the result between a and b: t = 1.5 acts as 1 and t = -2 as 0. NaN passes both
        // tests and makes the result NaN.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    // Both vectors are taken by reference, so the caller's variables are open to being rewritten.
    static void OrthoNormalize(Vector3& normal, Vector3& tangent);

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_UnaryNegation(Vector3 v) { return {-v.x, -v.y, -v.z}; }
    static Vector3 op_Multiply(Vector3 v, float f) { return {v.x * f, v.y * f, v.z * f}; }
    static Vector3 op_Multiply(float f, Vector3 v) { return {v.x * f, v.y * f, v.z * f}; }
    static Vector3 op_Division(Vector3 v, float f) { return {v.x / f, v.y / f, v.z / f}; }
    static bool op_Equality(Vector3 a, Vector3 b) { return SqrMagnitude(op_Subtraction(a, b)) < kEqualityEpsilon; }
    static bool op_Inequality(Vector3 a, Vector3 b) { return !op_Equality(a, b); }

    friend Vector3 operator+(Vector3 a, Vector3 b) { return op_Addition(a, b); }
    friend Vector3 operator-(Vector3 a, Vector3 b) { return op_Subtraction(a, b); }
    friend Vector3 operator-(Vector3 v) { return op_UnaryNegation(v); }
    friend Vector3 operator*(Vector3 v, float f) { return op_Multiply(v, f); }
    friend Vector3 operator*(float f, Vector3 v) { return op_Multiply(f, v); }
    friend Vector3 operator/(Vector3 v, float f) { return op_Division(v, f); }
    friend bool operator==(Vector3 a, Vector3 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector3 a, Vector3 b) { return op_Inequality(a, b); }
    Vector3& operator+=(Vector3 b) { return *this = op_Addition(*this, b); }
    Vector3& operator-=(Vector3 b) { return *this = op_Subtraction(*this, b); }
    Vector3& operator*=(float f) { return *this = op_Multiply(*this, f); }
    Vector3& operator/=(float f) { return *this = op_Division(*this, f); }
    operator Vector2() const; // Vector2::op_Implicit: z is dropped
    operator Vector4() const; // Vector4::op_Implicit: w = 0

    int32_t GetHashCode() const { return FloatHash(x) ^ HashShiftLeft2(FloatHash(y)) ^ (FloatHash(z) >> 2); }
    bool Equals(Object* other) const;
    // Stricter than ==: (1, 0, 0) and (1.000001, 0, 0) are equal to op_Equality but not here. This
    // is the comparison that suits GetHashCode, which works on the exact bits.
    bool EqualsValue(const Vector3& o) const { return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z); }
    String* ToString() const;
    String* ToString(String* format) const;
};

// Besides its use as a vector, this is the row and column type of Matrix4x4 and the form Color
// takes for hashing.
struct Vector4
{
    float x, y, z, w;

    static Vector4 Make(float x, float y, float z, float w) { return Vector4{x, y, z, w}; }
    void Ctor(float inX, float inY, float inZ, float inW) { x = inX, y = inY, z = inZ, w = inW; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector4 get_zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Vector4 get_one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    float get_sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    static float SqrMagnitude(Vector4 v) { return v.get_sqrMagnitude(); }
    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Vector4 op_Addition(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    static Vector4 op_UnaryNegation(Vector4 v) { return {-v.x, -v.y, -v.z, -v.w}; }
    static Vector4 op_Multiply(Vector4 v, float f) { return {v.x * f, v.y * f, v.z * f, v.w * f}; }
    static Vector4 op_Multiply(float f, Vector4 v) { return {v.x * f, v.y * f, v.z * f, v.w * f}; }
    static Vector4 op_Division(Vector4 v, float f) { return {v.x / f, v.y / f, v.z / f, v.w / f}; }
    // The vector rule, used by the matrix comparison.
    static bool ApproximatelyEqual(Vector4 a, Vector4 b) { return SqrMagnitude(op_Subtraction(a, b)) < kEqualityEpsilon; }
    // Shares its test with the matrix comparison, so a change to ApproximatelyEqual alters both.
    static bool op_Equality(Vector4 a, Vector4 b) { return ApproximatelyEqual(a, b); }
    static bool op_Inequality(Vector4 a, Vector4 b) { return !op_Equality(a, b); }
    static Vector4 op_Implicit(Vector3 v);
    static Vector3 op_Implicit(Vector4 v);
    // Needed as a direct step: C++ applies at most one user-defined conversion implicitly, so a
    // Vector2 would not reach Vector4 by way of Vector3.
    static Vector4 op_Implicit(Vector2 v) { return {v.x, v.y, 0.0f, 0.0f}; }

    friend Vector4 operator+(Vector4 a, Vector4 b) { return op_Addition(a, b); }
    friend Vector4 operator-(Vector4 a, Vector4 b) { return op_Subtraction(a, b); }
    friend Vector4 operator-(Vector4 v) { return op_UnaryNegation(v); }
    friend Vector4 operator*(Vector4 v, float f) { return op_Multiply(v, f); }
    friend Vector4 operator*(float f, Vector4 v) { return op_Multiply(f, v); }
    friend Vector4 operator/(Vector4 v, float f) { return op_Division(v, f); }
    friend bool operator==(Vector4 a, Vector4 b) { return op_Equality(a, b); }
    friend bool operator!=(Vector4 a, Vector4 b) { return op_Inequality(a, b); }
    Vector4& operator+=(Vector4 b) { return *this = op_Addition(*this, b); }
    Vector4& operator-=(Vector4 b) { return *this = op_Subtraction(*this, b); }
    Vector4& operator*=(float f) { return *this = op_Multiply(*this, f); }
    Vector4& operator/=(float f) { return *this = op_Division(*this, f); }
    operator Vector3() const; // op_Implicit: w is dropped

    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ HashShiftLeft2(FloatHash(y)) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(Object* other) const;
    bool EqualsValue(const Vector4& o) const
    {
        return FloatEquals(x, o.x) && FloatEquals(y, o.y) && FloatEquals(z, o.z) && FloatEquals(w, o.w);
    }
    String* ToString() const;
};

// The conversions are defined here because a body that returns or reads a Vector3 or Vector4 by
// value needs that type complete, and inside Vector2 both are only declared.
inline Vector2 Vector2::op_Implicit(Vector3 v)
{
    return {v.x, v.y};
}
inline Vector3 Vector2::op_Implicit(Vector2 v)
{
    return {v.x, v.y, 0.0f};
}
// Works per component, so the result may equal neither input: (1, 5, 0) and (3, 2, 0) give (1, 2,
// 0). Bounds::Encapsulate relies on this to find the corners of a grown box.
inline Vector3 Vector3::Min(Vector3 a, Vector3 b)
{
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
}
inline Vector3 Vector3::Max(Vector3 a, Vector3 b)
{
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
}
inline Vector4 Vector4::op_Implicit(Vector3 v)
{
    // With w = 0, multiplying the result by a Matrix4x4 leaves out the translation column, as
    // suits a direction. Set w to 1 for a position.
    return {v.x, v.y, v.z, 0.0f};
}
inline Vector3 Vector4::op_Implicit(Vector4 v)
{
    return {v.x, v.y, v.z};
}
// The conversion operators only forward to op_Implicit; the argument's own type picks the
// overload.
inline Vector2::operator Vector3() const
{
    return Vector2::op_Implicit(*this);
}
inline Vector2::operator Vector4() const
{
    return Vector4::op_Implicit(*this);
}
inline Vector3::operator Vector2() const
{
    return Vector2::op_Implicit(*this);
}
inline Vector3::operator Vector4() const
{
    return Vector4::op_Implicit(*this);
}
inline Vector4::operator Vector3() const
{
    return Vector4::op_Implicit(*this);
}

// A rotation, with the vector part in x, y, z and the scalar part in w. The formulas below expect
// length 1, and multiplying doesn't restore it, so rounding builds up over long chains. A zeroed
// Quaternion isn't the identity, which needs w = 1.
struct Quaternion
{
    float x, y, z, w;

    void Ctor(float inX, float inY, float inZ, float inW) { x = inX, y = inY, z = inZ, w = inW; }
    void set_Item(int32_t index, float value);

    static Quaternion get_identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Combines two rotations so that r acts first and l second: (l * r) * p matches l * (r * p).
    // The order matters, as swapping the operands generally gives another rotation.
    static Quaternion op_Multiply(Quaternion l, Quaternion r)
    {
        return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
    }
    // Rotates p by applying the 3x3 matrix that q stands for, without storing it. The diagonal
    // terms of the form 1 - (yy + zz) hold only for a unit q; any other length distorts the
    // result.
    static Vector3 op_Multiply(Quaternion q, Vector3 p)
    {
        const float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
        const float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
        const float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
        const float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
        // For a quarter turn about z, q is (0, 0, 0.7071, 0.7071), so zz and wz are about 1 and
        // the other products 0. The point (1, 0, 0) then gives x = 1 - 1 = 0 and y = 0 + 1 = 1,
        // that is (0, 1, 0).
        return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
    }
    // Unequal when the dot product is at most 0.999999 (NaN: not unequal);
    // equal when it is above (NaN: not equal either).
    static bool op_Inequality(Quaternion a, Quaternion b) { return Dot(a, b) <= 0.999999f; }
    // For unit quaternions the dot product is the cosine of half the angle between them, so the
    // limit allows about 0.16 degrees. q and -q turn a point the same way, yet their dot product
    // is -1 and they count as unequal.
    static bool op_Equality(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }

    friend Quaternion operator*(Quaternion l, Quaternion r) { return op_Multiply(l, r); }
    friend Vector3 operator*(Quaternion q, Vector3 p) { return op_Multiply(q, p); }
    friend bool operator==(Quaternion a, Quaternion b) { return op_Equality(a, b); }
    friend bool operator!=(Quaternion a, Quaternion b) { return op_Inequality(a, b); }
    // r goes on the right, so the added rotation acts before the one already held.
    Quaternion& operator*=(Quaternion r) { return *this = op_Multiply(*this, r); }

    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    // Takes the y axis as the upward direction when the caller gives none.
    static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, Vector3::get_up()); }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion q);
    Vector3 get_eulerAngles() const;
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    static Quaternion Euler(Vector3 angles);

    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ HashShiftLeft2(FloatHash(y)) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(Object* other) const;
    String* ToString() const;
};

struct Ray;

// Vectors are multiplied as columns on the right, so the translation sits in m03, m13 and m23,
// next to each other in memory.
struct Matrix4x4
{
    // Column by column: m00 m10 m20 m30 m01 ... m33.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    // Treats the sixteen fields as one array starting at m00. It depends on their declared order
    // and on there being no padding, so don't reorder them or put a field between them.
    float* Data() { return &m00; }
    const float* Data() const { return &m00; }
    // Indexes memory directly with no range check; row and column must be 0 to 3. Row 1, column 2
    // is 1 + 8 = 9, which is m12.
    float At(int row, int column) const { return Data()[row + 4 * column]; }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // Folds the pair into the flat index used by the one-argument form: row 2, column 3 becomes 2
    // + 12 = 14, which is m23.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(row + column * 4, value); }
    Vector4 GetColumn(int32_t i) const
    {
        // A column is four neighbouring floats: column 3 is read from indices 12 to 15, m03 to
        // m33.
        return {get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3)};
    }
    void SetColumn(int32_t i, Vector4 v)
    {
        set_Item(i * 4, v.x), set_Item(i * 4 + 1, v.y), set_Item(i * 4 + 2, v.z), set_Item(i * 4 + 3, v.w);
    }
    // Neighbours in a row lie four floats apart, so row 1 is read from indices 1, 5, 9 and 13.
    Vector4 GetRow(int32_t i) const { return {get_Item(i), get_Item(i + 4), get_Item(i + 8), get_Item(i + 12)}; }
    void SetRow(int32_t i, Vector4 v)
    {
        set_Item(i, v.x), set_Item(i + 4, v.y), set_Item(i + 8, v.z), set_Item(i + 12, v.w);
    }

    static Matrix4x4 get_zero() { return Matrix4x4{}; }
    static Matrix4x4 get_identity()
    {
        // The empty braces zero the whole matrix, so only the diagonal is left to set; without
        // them the other twelve cells would be indeterminate.
        Matrix4x4 m{};
        m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
        return m;
    }
    static Matrix4x4 Scale(Vector3 v)
    {
        Matrix4x4 m{};
        // m33 stays 1 so that a point's fourth coordinate isn't scaled along with the rest.
        m.m00 = v.x, m.m11 = v.y, m.m22 = v.z, m.m33 = 1.0f;
        return m;
    }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }
    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(Matrix4x4 m);
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    static bool Invert(Matrix4x4& inMatrix, Matrix4x4& result);
    bool get_isIdentity() const;
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);

    // Transforms a position with the full matrix, including the perspective divide. Use it for
    // projection matrices; MultiplyPoint3x4 gives the same answer for less work when the bottom
    // row is 0 0 0 1.
    Vector3 MultiplyPoint(Vector3 v) const
    {
        Vector3 r{((m00 * v.x + m01 * v.y) + m02 * v.z) + m03, ((m10 * v.x + m11 * v.y) + m12 * v.z) + m13,
                  ((m20 * v.x + m21 * v.y) + m22 * v.z) + m23};
        // The bottom row gives the divisor. With the row (0, 0, 1, 0) and z = 2 the sum is 2, w is
        // 0.5 and the other results are halved. A sum of 0 gives infinities or NaN, as nothing
        // here checks for it.
        const float w = 1.0f / (((m30 * v.x + m31 * v.y) + m32 * v.z) + m33);
        return {r.x * w, r.y * w, r.z * w};
    }
    // Rotates, scales and moves the point but ignores the bottom row, so it is right only for
    // matrices without a projection part.
    Vector3 MultiplyPoint3x4(Vector3 v) const
    {
        return {((m00 * v.x + m01 * v.y) + m02 * v.z) + m03, ((m10 * v.x + m11 * v.y) + m12 * v.z) + m13,
                ((m20 * v.x + m21 * v.y) + m22 * v.z) + m23};
    }
    // For directions: the fourth column is left out, so moving an object doesn't change them.
    // Scale still applies, and a unit vector may come back with another length.
    Vector3 MultiplyVector(Vector3 v) const
    {
        return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }
    // The product applies r first, then l, so a parent's matrix goes on the left of its child's.
    static Matrix4x4 op_Multiply(Matrix4x4 l, Matrix4x4 r)
    {
        // Left unset because the loops write all sixteen cells. The operands are copies, so `m *=
        // m` doesn't read cells already overwritten.
        Matrix4x4 out;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                out.Data()[i + 4 * j] =
                    l.At(i, 0) * r.At(0, j) + l.At(i, 1) * r.At(1, j) + l.At(i, 2) * r.At(2, j) + l.At(i, 3) * r.At(3, j);
        return out;
    }
    static Vector4 op_Multiply(Matrix4x4 m, Vector4 v)
    {
        Vector4 out;
        // Steps through x, y, z and w as an array, which relies on the four floats lying side by
        // side.
        float* o = &out.x;
        for (int i = 0; i < 4; ++i)
            o[i] = m.At(i, 0) * v.x + m.At(i, 1) * v.y + m.At(i, 2) * v.z + m.At(i, 3) * v.w;
        return out;
    }
    static bool op_Equality(Matrix4x4 a, Matrix4x4 b)
    {
        // The tolerance applies to each column on its own, and the first column that differs ends
        // the comparison.
        for (int i = 0; i < 4; ++i)
            if (!Vector4::ApproximatelyEqual(a.GetColumn(i), b.GetColumn(i)))
                return false;
        return true;
    }
    static bool op_Inequality(Matrix4x4 a, Matrix4x4 b) { return !op_Equality(a, b); }

    friend Matrix4x4 operator*(Matrix4x4 l, Matrix4x4 r) { return op_Multiply(l, r); }
    friend Vector4 operator*(Matrix4x4 m, Vector4 v) { return op_Multiply(m, v); }
    friend bool operator==(Matrix4x4 a, Matrix4x4 b) { return op_Equality(a, b); }
    friend bool operator!=(Matrix4x4 a, Matrix4x4 b) { return op_Inequality(a, b); }
    Matrix4x4& operator*=(Matrix4x4 r) { return *this = op_Multiply(*this, r); }

    int32_t GetHashCode() const
    {
        // Combines the column hashes with the same shifts the vectors use for their components, so
        // swapping two columns normally changes the result.
        return GetColumn(0).GetHashCode() ^ HashShiftLeft2(GetColumn(1).GetHashCode()) ^
               (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
    }
    bool Equals(Object* other) const;
    String* ToString() const;
    String* ToString(String* format) const;
};

// Declared early for Color's conversion operator, whose body follows once Color32 is complete.
struct Color32;

// Four float channels with no clamping: arithmetic can leave them above 1 or below 0, and only
// Lerp's t is limited. The narrowing to 0..1 happens in Color32::ChannelToByte.
struct Color
{
    float r, g, b, a;

    void Ctor(float inR, float inG, float inB, float inA) { r = inR, g = inG, b = inB, a = inA; }
    void Ctor3(float inR, float inG, float inB) { r = inR, g = inG, b = inB, a = 1.0f; }

    static Color get_red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static Color get_blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Not pure (1, 1, 0): green is about 0.92 and blue about 0.016. As colour equality is exact,
    // comparing this with a hand-written (1, 1, 0) is false.
    static Color get_yellow() { return {1.0f, 0.921568632f, 0.0156862754f, 1.0f}; }
    static Color get_magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static Color get_clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    static Color Lerp(Color x, Color y, float t)
    {
        // Holds t to 0..1, so the blend never goes past either colour; alpha is blended with the
        // same t.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Channel by channel, alpha included.
    static Color op_Addition(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    static Color op_Subtraction(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    static Color op_Multiply(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Alpha is scaled as well: white times 0.5 is (0.5, 0.5, 0.5, 0.5). Put alpha back afterwards
    // if only the brightness should change.
    static Color op_Multiply(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
    static Color op_Multiply(float f, Color c) { return {c.r * f, c.g * f, c.b * f, c.a * f}; }
    static Color op_Division(Color c, float f) { return {c.r / f, c.g / f, c.b / f, c.a / f}; }
    // Colour equality is exact (not-a-number is unequal), unlike the vectors'.
    static bool op_Equality(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
    static bool op_Inequality(Color x, Color y) { return !op_Equality(x, y); }
    // The weights add up to 1, so white gives about 1 and greys keep their value. Alpha plays no
    // part.
    float get_grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    Color get_linear() const;
    Color get_gamma() const;
    // Looks at r, g and b only. The result isn't clamped, so it exceeds 1 for colours brighter
    // than white.
    float get_maxColorComponent() const
    {
        const float m = r > g ? r : g;
        return m > b ? m : b;
    }
    static Vector4 op_Implicit(Color c) { return {c.r, c.g, c.b, c.a}; }

    friend Color operator+(Color x, Color y) { return op_Addition(x, y); }
    friend Color operator-(Color x, Color y) { return op_Subtraction(x, y); }
    friend Color operator*(Color x, Color y) { return op_Multiply(x, y); }
    friend Color operator*(Color c, float f) { return op_Multiply(c, f); }
    friend Color operator*(float f, Color c) { return op_Multiply(f, c); }
    friend Color operator/(Color c, float f) { return op_Division(c, f); }
    friend bool operator==(Color x, Color y) { return op_Equality(x, y); }
    friend bool operator!=(Color x, Color y) { return op_Inequality(x, y); }
    Color& operator+=(Color y) { return *this = op_Addition(*this, y); }
    Color& operator-=(Color y) { return *this = op_Subtraction(*this, y); }
    Color& operator*=(Color y) { return *this = op_Multiply(*this, y); }
    Color& operator*=(float f) { return *this = op_Multiply(*this, f); }
    Color& operator/=(float f) { return *this = op_Division(*this, f); }
    operator Vector4() const { return op_Implicit(*this); }
    operator Color32() const; // Color32::op_Implicit: truncated bytes

    // Goes through Vector4, so a colour hashes like the vector with the same four numbers.
    int32_t GetHashCode() const { return op_Implicit(*this).GetHashCode(); }
    bool Equals(Object* other) const;
    String* ToString() const;
};

// The four-byte form of a colour, one byte per channel with r first in memory. Converting from
// Color loses precision and range.
struct Color32
{
    uint8_t r, g, b, a;

    void Ctor(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) { r = inR, g = inG, b = inB, a = inA; }
    // Truncating: 0.999 gives 254, only 1 and above give 255; NaN gives 0.
    static uint8_t ChannelToByte(float c)
    {
        // Must come before the cast below: converting NaN or a number that doesn't fit the target
        // integer type is undefined in C++.
        if (c < 0.0f || c != c)
            return 0;
        if (c > 1.0f)
            return 255;
        // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 becomes 127. Here c is already
        // within 0 to 1, so the product fits a byte.
        return static_cast<uint8_t>(c * 255.0f);
    }
    static Color32 op_Implicit(Color c)
    {
        return {ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a)};
    }
    // Dividing by a float keeps the fraction: 128 gives about 0.502, where an integer division
    // would give 0 for every value below 255.
    static Color op_Implicit(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    operator Color() const { return op_Implicit(*this); }
    String* ToString() const;
};

inline Color::operator Color32() const
{
    return Color32::op_Implicit(*this);
}

// Stored as the corner with the smallest x and y plus a size, so the far edges are worked out on
// request and follow any change to position or size.
struct Rect
{
    float x, y, width, height;

    void Ctor(float inX, float inY, float inWidth, float inHeight)
    {
        x = inX, y = inY, width = inWidth, height = inHeight;
    }
    void CtorCopy(Rect source) { *this = source; }
    // Takes edges and stores a size: (1, 2, 5, 8) becomes x 1, y 2, width 4, height 6. The edges
    // aren't sorted, so a swapped pair gives a negative size.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

    float get_x() const { return x; }
    // Moves the whole rectangle: the width is kept, so xMax moves by the same amount. set_y acts
    // likewise.
    void set_x(float v) { x = v; }
    float get_y() const { return y; }
    void set_y(float v) { y = v; }
    float get_width() const { return width; }
    void set_width(float v) { width = v; }
    float get_height() const { return height; }
    void set_height(float v) { height = v; }
    Vector2 get_position() const { return {x, y}; }
    Vector2 get_min() const { return {x, y}; }
    float get_xMin() const { return x; }
    float get_yMin() const { return y; }
    float get_xMax() const { return x + width; }
    float get_yMax() const { return y + height; }
    Vector2 get_max() const { return {x + width, y + height}; }
    Vector2 get_center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 get_size() const { return {width, height}; }

    // The near edges are inside and the far edges outside, so a point on the border of two
    // adjoining rectangles belongs to only one. With x = 0 and width = 10, 0 is in and 10 is out.
    // A zero or negative size contains nothing.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // z is ignored.
    bool Contains(Vector3 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool Overlaps(Rect o) const
    {
        // Strict comparisons, so rectangles that only touch don't overlap: one ending at x = 10
        // and another starting there give false.
        return o.x + o.width > x && o.x < x + width && o.y + o.height > y && o.y < y + height;
    }
    static bool op_Equality(Rect l, Rect r)
    {
        // Exact, without the vectors' tolerance; a NaN field makes a rectangle unequal even to
        // itself.
        return l.x == r.x && l.y == r.y && l.width == r.width && l.height == r.height;
    }
    static bool op_Inequality(Rect l, Rect r) { return !op_Equality(l, r); }
    friend bool operator==(Rect l, Rect r) { return op_Equality(l, r); }
    friend bool operator!=(Rect l, Rect r) { return op_Inequality(l, r); }

    int32_t GetHashCode() const
    {
        // The second place goes to width and the third to y, not the order of the fields. Changing
        // that order changes the hash values.
        return FloatHash(x) ^ HashShiftLeft2(FloatHash(width)) ^ (FloatHash(y) >> 2) ^ (FloatHash(height) >> 1);
    }
    bool Equals(Object* other) const;
    String* ToString() const;
};

struct Ray
{
    Vector3 origin;
    Vector3 direction;

    // Normalizes the direction so that distances along the ray are true lengths. Filling the
    // fields directly skips this step. A zero direction stays zero.
    void Ctor(Vector3 inOrigin, Vector3 inDirection) { origin = inOrigin, direction = Vector3::Normalize(inDirection); }
    Vector3 get_origin() const { return origin; }
    Vector3 get_direction() const { return direction; }
    // With the unit direction set by Ctor, distance is in world units; negative values lie behind
    // the origin.
    Vector3 GetPoint(float distance) const { return Vector3::op_Addition(origin, Vector3::op_Multiply(direction, distance)); }
    String* ToString() const;
};

// An axis-aligned box kept as its centre and half its size. The corners are derived, so nothing
// has to be kept in step when either field changes.
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    // Takes the full size and halves it: size (4, 2, 2) is stored as extents (2, 1, 1).
    void Ctor(Vector3 inCenter, Vector3 size) { center = inCenter, extents = Vector3::op_Multiply(size, 0.5f); }
    Vector3 get_center() const { return center; }
    void set_center(Vector3 v) { center = v; }
    Vector3 get_extents() const { return extents; }
    void set_extents(Vector3 v) { extents = v; }
    Vector3 get_size() const { return Vector3::op_Multiply(extents, 2.0f); }
    // Resizes about the centre, which stays put; set_min and set_max, in contrast, hold the
    // opposite corner still.
    void set_size(Vector3 v) { extents = Vector3::op_Multiply(v, 0.5f); }
    Vector3 get_min() const { return Vector3::op_Subtraction(center, extents); }
    Vector3 get_max() const { return Vector3::op_Addition(center, extents); }
    // The one place that recomputes centre and extents from corners.
    void SetMinMax(Vector3 min, Vector3 max)
    {
        // extents must be set first, since the centre is computed from it. Corners (0, 0, 0) and
        // (4, 2, 2) give extents (2, 1, 1) and then centre (2, 1, 1). The corners aren't sorted: a
        // min above max gives negative extents.
        extents = Vector3::op_Multiply(Vector3::op_Subtraction(max, min), 0.5f);
        center = Vector3::op_Addition(min, extents);
    }
    // The opposite corner is read from the old box and passed by value before SetMinMax changes
    // anything.
    void set_min(Vector3 v) { SetMinMax(v, get_max()); }
    void set_max(Vector3 v) { SetMinMax(get_min(), v); }
    // Grows the box just enough to include the point; one already inside changes nothing beyond
    // rounding. A zero-sized box at the origin still counts the origin as covered, so start from
    // the first real point when gathering a set.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }
    void Encapsulate(Bounds other)
    {
        // Adding two opposite corners is enough to cover an axis-aligned box; the second call
        // works on the box the first has already grown.
        Encapsulate(Vector3::op_Subtraction(other.center, other.extents));
        Encapsulate(Vector3::op_Addition(other.center, other.extents));
    }
    void Expand(float amount)
    {
        // amount is the growth of the full size, so half goes on each side: a box of size 2
        // expanded by 1 has size 3. A negative amount shrinks it.
        amount *= 0.5f;
        extents = Vector3::op_Addition(extents, Vector3{amount, amount, amount});
    }
    void Expand(Vector3 amount) { extents = Vector3::op_Addition(extents, Vector3::op_Multiply(amount, 0.5f)); }
    bool Intersects(Bounds o) const
    {
        const Vector3 lo = get_min(), hi = get_max(), olo = o.get_min(), ohi = o.get_max();
        // The boxes must meet on all three axes. Equality counts, so boxes that share only a face,
        // edge or corner do intersect, unlike Rect::Overlaps.
        return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
    }
    bool Contains(Vector3 point) const;
    float SqrDistance(Vector3 point) const;
    bool IntersectRay(Ray ray) const;
    bool IntersectRay(Ray ray, float& distance) const;
    Vector3 ClosestPoint(Vector3 point) const;

    static bool op_Equality(Bounds l, Bounds r)
    {
        // Uses the vectors' tolerance for the centre and the extents separately.
        return Vector3::op_Equality(l.center, r.center) && Vector3::op_Equality(l.extents, r.extents);
    }
    static bool op_Inequality(Bounds l, Bounds r) { return !op_Equality(l, r); }
    friend bool operator==(Bounds l, Bounds r) { return op_Equality(l, r); }
    friend bool operator!=(Bounds l, Bounds r) { return op_Inequality(l, r); }
    int32_t GetHashCode() const { return center.GetHashCode() ^ HashShiftLeft2(extents.GetHashCode()); }
    bool Equals(Object* other) const;
    String* ToString() const;
    String* ToString(String* format) const;
};

// The plane of points p for which Dot(normal, p) + distance is 0.
struct Plane
{
    Vector3 normal;
    float distance;

    // The distance uses the normal as passed (callers pass unit normals).
    void Ctor(Vector3 inNormal, Vector3 point)
    {
        normal = Vector3::Normalize(inNormal);
        // Negated so that the given point satisfies the plane equation: normal (0, 1, 0) through
        // (0, 3, 0) gives distance -3, and 3 + -3 = 0.
        distance = -(inNormal.x * point.x + inNormal.y * point.y + inNormal.z * point.z);
    }
    Vector3 get_normal() const { return normal; }
    float get_distance() const { return distance; }
    bool Raycast(Ray ray, float& enter) const;
};

// These sizes rule out padding. An added field, or a virtual function with its hidden pointer,
// stops the build here instead of shifting the data that internal calls read through pointers.
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16, "vector layouts");
static_assert(sizeof(Quaternion) == 16 && sizeof(Matrix4x4) == 64, "rotation and matrix layouts");
static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4, "colour layouts");
static_assert(sizeof(Rect) == 16 && sizeof(Bounds) == 24 && sizeof(Ray) == 24 && sizeof(Plane) == 16,
              "geometry layouts");
// The operators are members and friends only: the types stay plain data.
static_assert(std::is_standard_layout_v<Vector2> && std::is_standard_layout_v<Vector3> &&
                  std::is_standard_layout_v<Vector4> && std::is_standard_layout_v<Quaternion> &&
                  std::is_standard_layout_v<Matrix4x4> && std::is_standard_layout_v<Color> &&
                  std::is_standard_layout_v<Color32> && std::is_standard_layout_v<Rect> &&
                  std::is_standard_layout_v<Bounds>,
              "value types are standard-layout");
// Trivially copyable means a plain byte copy is enough to pass these around. Being aggregates is
// what permits the `{x, y, z}` returns above; adding a C++ constructor would end that, and this
// check would fail.
static_assert(std::is_trivially_copyable_v<Vector3> && std::is_trivially_copyable_v<Color> &&
                  std::is_trivially_copyable_v<Matrix4x4> && std::is_aggregate_v<Vector3> &&
                  std::is_aggregate_v<Color32>,
              "value types stay plain aggregates");
}

// Placed outside the namespace, so the types are spelled out in full, each with its managed
// namespace and class name.
AMBREL_MANAGED_NAME(VeltoEngine::Vector2, "VeltoEngine", "Vector2")
AMBREL_MANAGED_NAME(VeltoEngine::Vector3, "VeltoEngine", "Vector3")
AMBREL_MANAGED_NAME(VeltoEngine::Vector4, "VeltoEngine", "Vector4")
AMBREL_MANAGED_NAME(VeltoEngine::Quaternion, "VeltoEngine", "Quaternion")
AMBREL_MANAGED_NAME(VeltoEngine::Matrix4x4, "VeltoEngine", "Matrix4x4")
AMBREL_MANAGED_NAME(VeltoEngine::Color, "VeltoEngine", "Color")
AMBREL_MANAGED_NAME(VeltoEngine::Color32, "VeltoEngine", "Color32")
AMBREL_MANAGED_NAME(VeltoEngine::Rect, "VeltoEngine", "Rect")
AMBREL_MANAGED_NAME(VeltoEngine::Bounds, "VeltoEngine", "Bounds")
AMBREL_MANAGED_NAME(VeltoEngine::Ray, "VeltoEngine", "Ray")
AMBREL_MANAGED_NAME(VeltoEngine::Plane, "VeltoEngine", "Plane")
