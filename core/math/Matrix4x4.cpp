/*
 * Builds, combines, inverts and compares 4x4 transforms, and applies them to arrays of vectors.
 * The Make and From methods overwrite the matrix and return it, so calls can be chained;
 * PostMultiply, Translate, ScaleAxes and Transpose change what is already there. Full products go
 * through MultiplyMatrices4x4, while the affine product and inverse take the bottom row as (0, 0,
 * 0, 1) without reading it. Both inversions report a singular input by returning false with a
 * zeroed output, so test the result before using the matrix.
 */
#include "core/math/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/math/Matrix3x3.h"
#include "core/math/MatrixKernels.h"

namespace
{
const float kIdentityData[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The constexpr constructor makes this constant-initialized, so it already holds its value when
// dynamic initializers in other translation units run.
const Matrix4x4f Matrix4x4f::identity{Matrix4x4f::IdentityTag()};

Matrix4x4f::Matrix4x4f(const float data[16])
{
    // The parameter is really a pointer, so the size has to come from m_Data; sizeof data would
    // give the size of a pointer.
    std::memcpy(m_Data, data, sizeof m_Data);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    // Row 3 times (v, 1). It is computed before out is written, so v and out may be the same
    // vector.
    const float w = m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15];
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = MultiplyPoint3(v) / w;
    return true;
}

Matrix4x4f& Matrix4x4f::MakeIdentity()
{
    std::memcpy(m_Data, kIdentityData, sizeof m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeZero()
{
    std::memset(m_Data, 0, sizeof m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& t)
{
    MakeIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& s)
{
    MakeIdentity();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotation(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix4x4(q, *this);
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslationRotationScale(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    // The result is T * R * S: scaling column c by the matching component of s makes the scale act
    // first, along the unrotated axes. The position is set last and stays unscaled.
    QuaternionToMatrix4x4(q, *this);
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeInverseTranslationRotation(const Vector3f& t, const Quaternionf& q)
{
    // The inverse of T(t) * R(q) is R(q)^-1 * T(-t). The conjugate is the inverse rotation only
    // for a unit quaternion. Translate adds to column 3, so the rotation step has to leave the
    // position at zero. Check: the point t is first moved to the origin and stays there.
    QuaternionToMatrix4x4(Conjugate(q), *this);
    return Translate(-t);
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFromColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return MakeFromAxesAndPosition(Vector3f(0.0f, 0.0f, 0.0f), a, b, c);
}

Matrix4x4f& Matrix4x4f::MakeFromAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Here a, b and c become the rows, so the 3x3 part is the transpose of what MakeFromColumns
    // builds. For orthonormal axes that is the inverse rotation: it maps a to (1, 0, 0).
    const Vector3f rows[3] = {a, b, c};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            Get(r, col) = rows[r][col];
    m_Data[3] = m_Data[7] = m_Data[11] = 0.0f;
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFromAxesAndPosition(const Vector3f& p, const Vector3f& a, const Vector3f& b,
                                                const Vector3f& c)
{
    SetColumn(0, Vector4f(a, 0.0f));
    SetColumn(1, Vector4f(b, 0.0f));
    SetColumn(2, Vector4f(c, 0.0f));
    SetColumn(3, Vector4f(p, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Half the angle, in radians: a fovY of 90 gives about 0.785, whose cotangent is 1.
    const float half = fovY * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float cotangent = std::cos(half) / std::sin(half);
    // This call clears the matrix and writes the same cotangent to x and y, so the aspect
    // correction of x must come after it.
    MakePerspectiveCotangent(cotangent, zNear, zFar);
    Get(0, 0) = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePerspectiveCotangent(float cotangent, float zNear, float zFar)
{
    MakeZero();
    // The view looks down -z: w becomes -z, and after the division z = -zNear lands on -1 and z =
    // -zFar on 1. With zNear 1 and zFar 3 the z row is (-2, -3), so z = -3 gives 6 - 3 = 3 over w
    // = 3, which is 1. Equal planes would divide by zero.
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    MakeZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    // The off-centre terms sit in column 2 so that they grow with depth and survive the division
    // by w. Bounds symmetric about zero make them vanish.
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
    Get(2, 3) = -(2.0f * zFar) * zNear / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar)
{
    MakeZero();
    // Each axis is scaled to a length of 2 and then shifted to be centred on 0. With left 0 and
    // right 4, x becomes 0.5x - 1, so 0 maps to -1 and 4 to 1. The bottom row stays (0, 0, 0, 1),
    // so w is 1 for points.
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::PostMultiply(const Matrix4x4f& m)
{
    // Using this as both input and output works because the kernel loads both operands before it
    // stores the product.
    MultiplyMatrices4x4(this, &m, this);
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    return r;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    // Only column 3 changes in a product with a translation on the right. Row 3 is included so
    // that projective matrices come out right too; for an affine matrix it adds zero.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::ScaleAxes(const Vector3f& s)
{
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // Rows of out are written while a and b are still being read, which is why neither may be the
    // output.
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        // The last term is a's translation taken once, for the 1 that b's bottom row is assumed to
        // end in.
        out.Get(r, 3) = a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3) + a.Get(r, 3);
    }
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

bool InvertMatrixGaussJordan(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Four rows of [input row | identity row].
    float rows[4][8];
    // Pivoting swaps these pointers instead of moving eight floats per row; from here on, rows are
    // reached through r in their current order.
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        r[i] = rows[i];
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = in.Get(i, c);
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
    }

    // Forward elimination to upper triangular form.
    for (int k = 0; k < 4; ++k)
    {
        // Pivot: neighbours compared from the bottom up.
        for (int j = 3; j > k; --j)
            if (std::fabs(r[j][k]) > std::fabs(r[j - 1][k]))
                std::swap(r[j], r[j - 1]);
        const float pivot = r[k][k];
        // The pivot is the largest candidate, so zero means the whole remaining column is zero and
        // the matrix is singular. The test is exact: a nearly singular matrix still goes through.
        if (pivot == 0.0f)
        {
            out.MakeZero();
            return false;
        }
        for (int j = k + 1; j < 4; ++j)
        {
            const float factor = r[j][k] / pivot;
            // Column k below the pivot is not cleared, since those entries are never read again.
            for (int c = k + 1; c < 4; ++c)
                r[j][c] -= factor * r[k][c];
            for (int c = 4; c < 8; ++c)
                if (r[k][c] != 0.0f)
                    r[j][c] -= factor * r[k][c];
        }
    }

    // Back substitution, from the last row up. Only the right halves are updated: the entries
    // above the diagonal are needed just once, as factors, and still hold their eliminated values
    // then.
    for (int k = 3; k >= 0; --k)
    {
        const float pivot = r[k][k];
        for (int c = 4; c < 8; ++c)
            r[k][c] /= pivot;
        for (int j = k - 1; j >= 0; --j)
        {
            const float factor = r[j][k];
            for (int c = 4; c < 8; ++c)
                r[j][c] -= factor * r[k][c];
        }
    }

    // The result goes out through r, so row i is the one that ended up with pivot i, whatever row
    // it came from.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            out.Get(i, c) = r[i][4 + c];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Everything needed from in is copied to locals before out is written, so both may be the same
    // matrix.
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative products summed apart, then combined.
    float positive = 0.0f, negative = 0.0f;
    const float products[6] = {m00 * m11 * m22,  m10 * m21 * m02,  m20 * m01 * m12,
                               -m20 * m11 * m02, -m10 * m01 * m22, -m00 * m21 * m12};
    for (float p : products)
    {
        if (p >= 0.0f)
            positive += p;
        else
            negative += p;
    }
    const float det = positive + negative;
    // The squared determinant is tested, so the sign does not matter; the limit is |det| of about
    // 3.2e-13. Small uniform scales reach it: 1e-5 on each axis gives 1e-15 and is rejected.
    if (static_cast<double>(det * det) < 1e-25)
    {
        out.MakeZero();
        return false;
    }

    const float invDet = 1.0f / det;
    // The adjugate, which is the transposed cofactor matrix, divided by the determinant.
    float inv[3][3];
    inv[0][0] = (m11 * m22 - m21 * m12) * invDet;
    inv[0][1] = -(m01 * m22 - m21 * m02) * invDet;
    inv[0][2] = (m01 * m12 - m11 * m02) * invDet;
    inv[1][0] = -(m10 * m22 - m20 * m12) * invDet;
    inv[1][1] = (m00 * m22 - m20 * m02) * invDet;
    inv[1][2] = -(m00 * m12 - m10 * m02) * invDet;
    inv[2][0] = (m10 * m21 - m20 * m11) * invDet;
    inv[2][1] = -(m00 * m21 - m20 * m01) * invDet;
    inv[2][2] = (m00 * m11 - m10 * m01) * invDet;
    const float t[3] = {in.Get(0, 3), in.Get(1, 3), in.Get(2, 3)};

    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = inv[r][c];
        // The inverse of x -> M * x + t is x -> M^-1 * x - M^-1 * t, so the new translation is the
        // old one passed through the inverted 3x3 part and negated.
        out.Get(r, 3) = -(inv[r][0] * t[0] + inv[r][1] * t[1] + inv[r][2] * t[2]);
        out.Get(3, r) = 0.0f;
    }
    out.Get(3, 3) = 1.0f;
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    // Worked in double so that the differences of products lose less precision than they would in
    // float.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Cofactor expansion along row 0 with 2x2 minors of rows 2 and 3.
    const double s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const double s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double c0 = m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2;
    const double c1 = m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4;
    const double c2 = m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5;
    const double c3 = m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    return CompareApproximately(*this, identity, tolerance);
}

bool Matrix4x4f::CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= tolerance))
            return false;
    return true;
}

int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance)
{
    // Lengths carry no sign, so a mirrored axis looks the same as a plain one. With a tolerance of
    // 0.01, lengths (1, 1, 1) give 0, (2, 2, 2) give 1 and (1, 2, 1) give 2.
    const float lengths[3] = {Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ())};
    const float minLength = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    const float maxLength = std::max(lengths[0], std::max(lengths[1], lengths[2]));
    const double tol = tolerance;
    if (static_cast<double>(minLength) >= 1.0 - tol && static_cast<double>(maxLength) <= 1.0 + tol)
        return 0;
    // The zero check guards the division; a matrix with a collapsed axis is reported as
    // non-uniform, even when all three are zero.
    if (minLength != 0.0f && static_cast<double>(maxLength / minLength) < 1.0 + tol)
        return 1;
    return 2;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, int inStride, Vector3f* out, int outStride,
                            int32_t count)
{
    // Strides count bytes, so the walk uses byte pointers. Copying through a local vector puts no
    // alignment demand on the stride and leaves the bytes between elements untouched. It also lets
    // the array be transformed in place when both strides match.
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    for (int32_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof v);
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof v);
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, int inStride, Vector3f* out, int outStride,
                        int32_t count)
{
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    for (int32_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof v);
        // Unlike the direction version, this adds the translation; the bottom row is ignored and
        // nothing is divided by w.
        v = m.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof v);
    }
}
