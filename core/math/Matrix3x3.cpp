/*
 * Builds, inverts and decomposes 3x3 matrices, mainly rotations. Most methods overwrite the matrix
 * in place and return it for chaining, while the inversions return whether they succeeded. Free
 * functions convert a matrix to Euler angles and build one from a view direction. Rotations act on
 * column vectors, so column i is where axis i ends up.
 */
#include "core/math/Matrix3x3.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/math/Matrix4x4.h"

// Takes the upper-left 3x3 part, which drops the translation.
Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::MakeIdentity()
{
    MakeZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::MakeZero()
{
    std::memset(m_Data, 0, sizeof m_Data);
    return *this;
}

Matrix3x3f& Matrix3x3f::MakeScale(const Vector3f& v)
{
    MakeZero();
    m_Data[0] = v.x;
    m_Data[4] = v.y;
    m_Data[8] = v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Through the 4x4 Gauss-Jordan inverse, so both agree bit for bit.
    Matrix4x4f m(*this);
    const bool ok = InvertMatrixGaussJordan(m, m);
    // Copied back whether or not the inversion succeeded, so keep a copy if the old values matter
    // after a false result.
    FromMatrix4x4(m);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

// axis must have unit length, or the result is not a pure rotation. About z by 90 degrees, column
// 0 becomes (0,1,0): x turns towards y.
Matrix3x3f& Matrix3x3f::MakeAxisAngle(const Vector3f& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::MakeFromToRotation(const Vector3f& from, const Vector3f& to)
{
    const float e = Dot(from, to);
    // from and to must be unit vectors, so e is the cosine between them. Both near-parallel cases
    // leave early because Dot(v, v) below would approach zero.
    if (static_cast<double>(e) > 0.999999)
        return MakeIdentity();
    if (static_cast<double>(e) < -0.999999)
    {
        // Half turn about an axis perpendicular to from: 2 u u^T - I.
        Vector3f axis = Vector3f(1.0f, 0.0f, 0.0f);
        // X cannot serve as the helper axis when from nearly lies along it, since nothing would
        // remain after removing the part along from.
        if (static_cast<double>(from.y * from.y + from.z * from.z) < 1e-6)
            axis = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f u = Normalize(axis - from * Dot(axis, from));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = 2.0f * u[r] * u[c] - (r == c ? 1.0f : 0.0f);
        return *this;
    }
    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(2, 1) = h * v.y * v.z + v.x;
    Get(2, 2) = e + h * v.z * v.z;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r.Get(row, c) = a.Get(row, 0) * b.Get(0, c) + a.Get(row, 1) * b.Get(1, c) + a.Get(row, 2) * b.Get(2, c);
    return r;
}

namespace
{
// Angles from atan2 and asin are brought into [0, 2 pi).
float WrapAngle(float a)
{
    // Values down to -0.0001 are left alone, so rounding noise around zero does not jump to almost
    // 2 pi.
    if (a < -0.0001f)
        return a + 6.2831855f;
    if (a > 6.2830853f)
        return a - 6.2831855f;
    return a;
}
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    // For a rotation applied z first, then x, then y, this entry is -sin(x). Beyond 0.999, about
    // 87 degrees, y and z turn about nearly the same axis, so z is set to 0, y takes the whole
    // turn and the result is false.
    const float m12 = m.Get(1, 2);
    if (m12 < 0.999f)
    {
        if (m12 > -0.999f)
        {
            v.x = WrapAngle(std::asin(-m12));
            v.y = WrapAngle(std::atan2(m.Get(0, 2), m.Get(2, 2)));
            v.z = WrapAngle(std::atan2(m.Get(1, 0), m.Get(1, 1)));
            return true;
        }
        v.x = 1.5707964f;
        v.y = WrapAngle(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        v.z = 0.0f;
        return false;
    }
    // 3 pi / 2, which is -90 degrees brought into the positive range.
    v.x = 4.712389f;
    v.y = WrapAngle(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
    v.z = 0.0f;
    return false;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    const float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        out->MakeIdentity();
        return false;
    }
    const Vector3f z = view / viewLength;
    Vector3f x = Cross(up, z);
    const float length = Magnitude(x);
    // Reached when up is parallel to view or nearly zero, which leaves no sideways direction.
    if (length < 1e-5f)
    {
        out->MakeIdentity();
        return false;
    }
    x /= length;
    const Vector3f y = Cross(z, x);
    // Unlike the two failures above, this one returns without writing to out.
    if (std::fabs(SqrMagnitude(y) - 1.0f) > 1e-6f)
        return false;
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}
