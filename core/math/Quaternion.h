/*
 * Defines the quaternion value type, with x, y, z, w stored in that order, and its inline
 * arithmetic; the conversions are declared at the end. The operators work on plain four-component
 * values and do not renormalise, while rotating a vector or inverting by conjugate holds for unit
 * quaternions.
 */
#pragma once
#include <cmath>

#include "core/math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    // Leaves the components uninitialised; use identity() for a neutral start.
    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Indexes from x, so the four floats must stay adjacent and in this order. The index is not
    // checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    // Exact comparison: q and -q are unequal although they describe the same rotation.
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& a)
{
    return Quaternionf(-a.x, -a.y, -a.z, -a.w);
}
inline Quaternionf operator*(const Quaternionf& a, float s)
{
    return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline Quaternionf operator/(const Quaternionf& a, float s)
{
    return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s);
}
// Hamilton product: b is applied first.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    // A zero quaternion divides by 0 and yields NaN components.
    return q / Magnitude(q);
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    // Equals the inverse when q has unit length.
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-5f)
{
    // Compares component by component, so q and -q differ here too, and a NaN gives false.
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon &&
           std::fabs(a.w - b.w) <= epsilon;
}
// Rotates v by the unit quaternion q.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    // Avoids building a matrix. Turning (1, 0, 0) by (0, 0, 0.7071, 0.7071) gives t = (0, 1.414,
    // 0), then (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// Quaternion.cpp
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
// Euler angles in radians, applied z, then x, then y.
Quaternionf QuaternionFromEuler(const Vector3f& angles);
Vector3f EulerFromQuaternion(const Quaternionf& q);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out);
// Returns false, without writing out, when no look rotation can be built.
bool QuaternionFromLookDirection(const Vector3f& view, const Vector3f& up, Quaternionf* out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Expects unit vectors; FromToQuaternion does the normalising and handles tiny lengths.
Quaternionf FromToQuaternionNormalized(const Vector3f& from, const Vector3f& to);
