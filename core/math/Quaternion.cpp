/*
 * Interpolates quaternions and converts them to and from Euler angles, rotation matrices and pairs
 * of directions. Two templates hold the matrix arithmetic once for the 3x3 and 4x4 types, and the
 * public functions wrap them. Euler extraction, look directions and from-to rotations go through a
 * temporary 3x3 matrix. Quaternions are taken as unit length and matrices as pure rotations.
 */
#include "core/math/Quaternion.h"

#include <cmath>

#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float cosAngle = Dot(a, b);
    Quaternionf to = b;
    // The shorter arc.
    if (cosAngle < 0.0f)
    {
        cosAngle = -cosAngle;
        to = -b;
    }
    // Near 1 the sine goes to 0 and the division below loses precision, so close inputs blend
    // linearly and are renormalised instead. Both branches expect unit inputs, and t is not
    // clamped.
    if (cosAngle < 0.95f)
    {
        const float angle = std::acos(cosAngle);
        const float sinAngle = std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / sinAngle;
    }
    return Normalize(a + (to - a) * t);
}

Quaternionf QuaternionFromEuler(const Vector3f& e)
{
    const float cx = std::cos(e.x * 0.5f), sx = std::sin(e.x * 0.5f);
    const float cy = std::cos(e.y * 0.5f), sy = std::sin(e.y * 0.5f);
    const float cz = std::cos(e.z * 0.5f), sz = std::sin(e.z * 0.5f);
    return Quaternionf(sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                       cx * cy * cz + sx * sy * sz);
}

Vector3f EulerFromQuaternion(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    Vector3f angles;
    MatrixToEuler(m, angles);
    return angles;
}

namespace
{
template <typename M>
void QuaternionToRotation(const Quaternionf& q, M& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Column c is the image of axis c. For q = (0, 0, 0.7071, 0.7071), (0, 0) is 1 - 2 * 0.5 = 0
    // and (1, 0) is 2 * 0.5 = 1, so x turns into y.
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(1, 0) = 2.0f * (x * y + w * z);
    m.Get(2, 0) = 2.0f * (x * z - w * y);
    m.Get(0, 1) = 2.0f * (x * y - w * z);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(2, 1) = 2.0f * (y * z + w * x);
    m.Get(0, 2) = 2.0f * (x * z + w * y);
    m.Get(1, 2) = 2.0f * (y * z - w * x);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

template <typename M>
void RotationToQuaternion(const M& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // The trace is 4w^2 - 1, so this root is 2w and 0.5 / s below becomes 1 / (4w).
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // With w small, the largest diagonal element picks the component to divide by, which keeps
        // the root at 1 or more. A half turn about z has diagonal (-1, -1, 1): i = 2, s = 2, z = 1
        // and w = 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        float* v = q.GetPtr();
        v[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Takes out the length error left by a matrix that is not quite orthonormal.
    q = Normalize(q);
}
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionToRotation(q, m);
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionToRotation(q, m);
    // The template writes just the upper 3x3 block, so the translation and the bottom row are
    // filled here.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    RotationToQuaternion(m, q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    RotationToQuaternion(m, q);
}

bool QuaternionFromLookDirection(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    // On failure *out keeps its old value.
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}

Quaternionf FromToQuaternionNormalized(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.MakeFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // A vector this short has no usable direction, and dividing by its length could overflow or
    // give NaN.
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::identity();
    return FromToQuaternionNormalized(from / fromLength, to / toLength);
}
