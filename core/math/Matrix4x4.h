#pragma once
#include <cstdint>

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

class Matrix3x3f;

// 4x4 matrix, column-major with column vectors: element in row r, column c at
// index 4c + r; columns 0-2 are the axes, column 3 the translation.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);
    struct IdentityTag
    {
    };
    constexpr explicit Matrix4x4f(IdentityTag) : m_Data{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    explicit Matrix4x4f(const Matrix3x3f& m) { FromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int c) const
    {
        return Vector4f(m_Data[4 * c], m_Data[4 * c + 1], m_Data[4 * c + 2], m_Data[4 * c + 3]);
    }
    void SetColumn(int c, const Vector4f& v)
    {
        m_Data[4 * c] = v.x;
        m_Data[4 * c + 1] = v.y;
        m_Data[4 * c + 2] = v.z;
        m_Data[4 * c + 3] = v.w;
    }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    // Upper 3x4 times (v, 1): the affine transform of a point.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // Upper 3x3 times v: the transform of a direction.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full transform with division by w; false (and a zero result) when |w|
    // is at most 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    Matrix4x4f& MakeIdentity();
    Matrix4x4f& MakeZero();
    Matrix4x4f& MakeTranslation(const Vector3f& t);
    Matrix4x4f& MakeScale(const Vector3f& s);
    Matrix4x4f& MakeTranslationRotation(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& MakeTranslationRotationScale(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& MakeInverseTranslationRotation(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& MakeFromColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& MakeFromAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& MakeFromAxesAndPosition(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c);
    // Vertical field of view in degrees.
    Matrix4x4f& MakePerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& MakePerspectiveCotangent(float cotangent, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4f& MakeFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this * m
    Matrix4x4f& PostMultiply(const Matrix4x4f& m);
    // this = this * T(v)
    Matrix4x4f& Translate(const Vector3f& v);
    Matrix4x4f& ScaleAxes(const Vector3f& s);
    Matrix4x4f& Transpose();

    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);
    double GetDeterminant() const;
    bool IsIdentity(float tolerance = 1e-5f) const;
    static bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f);

    static const Matrix4x4f identity;
};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// out = a * b from the upper 3x4 parts; out's bottom row is (0, 0, 0, 1).
// out must not alias a or b.
void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// in and out may be the same matrix.
bool InvertMatrixGaussJordan(const Matrix4x4f& in, Matrix4x4f& out);
// 0: no scale, 1: uniform scale, 2: non-uniform scale.
int ClassifyMatrixScale(const Matrix4x4f& m, float tolerance);

// Array transforms; a count of 0 or less does nothing; strides in bytes.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int32_t count);
void TransformDirections3x3(const Matrix4x4f& m, const Vector3f* in, int inStride, Vector3f* out, int outStride,
                            int32_t count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, int inStride, Vector3f* out, int outStride,
                        int32_t count);
