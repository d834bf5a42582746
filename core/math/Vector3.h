/*
 * A three-float vector with inline arithmetic, products, lengths and comparisons, plus
 * declarations of the heavier basis and rotation helpers. Its components are consecutive floats,
 * which indexing and GetPtr depend on. SqrMagnitude, Magnitude and Normalize all build on Dot, and
 * none of them treats a zero vector specially.
 */
#pragma once
#include <cmath>

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three consecutive floats; explicit, so a pointer doesn't silently convert to a vector.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    // i must be 0, 1 or 2; there is no range check.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // s is passed by value, so v /= v.x divides all three components by the old x.
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Exact, component by component; CompareApproximately is the variant with a tolerance.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static constexpr Vector3f zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static constexpr Vector3f one() { return Vector3f(1.0f, 1.0f, 1.0f); }
    static constexpr Vector3f xAxis() { return Vector3f(1.0f, 0.0f, 0.0f); }
    static constexpr Vector3f yAxis() { return Vector3f(0.0f, 1.0f, 0.0f); }
    static constexpr Vector3f zAxis() { return Vector3f(0.0f, 0.0f, 1.0f); }
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator-(const Vector3f& a)
{
    return Vector3f(-a.x, -a.y, -a.z);
}
inline Vector3f operator*(const Vector3f& a, float s)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator*(float s, const Vector3f& a)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
inline Vector3f operator/(const Vector3f& a, float s)
{
    return Vector3f(a.x / s, a.y / s, a.z / s);
}
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// xAxis() crossed with yAxis() gives zAxis(), and swapping the arguments flips the sign. Parallel
// inputs give a zero vector, which must not be passed on to Normalize.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
// v must have a nonzero length: (0, 0, 0) comes out as NaN in each component. NormalizeRobust
// covers that case.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
// t is not clamped: between 0 and 10 on one axis, t = 1.5 gives 15.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
// Chosen per component, so the result can differ from both inputs: (1, 5, 0) and (2, 3, 0) give
// (1, 3, 0).
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
// Compares squared distances to avoid a root. maxDist is an absolute distance, not relative to the
// size of the vectors, and a NaN component makes the answer false.
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDist = 1e-5f)
{
    return SqrMagnitude(b - a) <= maxDist * maxDist;
}

// Rotation and orthonormal-basis helpers (Vector3.cpp).
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);
Vector3f OrthoNormalVector(const Vector3f& n);
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
// Gives (0, 1, 0) with invLength 0 when no component exceeds 1e-5 in size; otherwise invLength is
// the reciprocal of the length, with such tiny components counted as zero.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);
