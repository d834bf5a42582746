/*
 * Stores a 3x3 float matrix and does the small work inline: element access, columns and products
 * with column vectors. Get and the index operators reach the same nine floats, so a write through
 * one shows in the other. Matrix4x4f needs just a forward declaration because it is taken by
 * reference.
 */
#pragma once
#include "core/math/Vector3.h"

class Matrix4x4f;

// 3x3 matrix, column-major: element (r, c) at index 3c + r.
class Matrix3x3f
{
public:
    float m_Data[9];

    // A plain local declaration leaves the nine floats indeterminate; fill them before reading.
    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    // A 3x3 matrix holds no translation, so points and directions transform alike.
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    // Column c starts at index 3c: column 2 is elements 6, 7 and 8.
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[3 * c], m_Data[3 * c + 1], m_Data[3 * c + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[3 * c] = v.x;
        m_Data[3 * c + 1] = v.y;
        m_Data[3 * c + 2] = v.z;
    }

    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& MakeIdentity();
    Matrix3x3f& MakeZero();
    Matrix3x3f& MakeScale(const Vector3f& v);
    Matrix3x3f& Transpose();
    bool Invert();
    // The inverse transposed: the normal matrix.
    bool InvertTranspose();
    Matrix3x3f& MakeAxisAngle(const Vector3f& unitAxis, float angle);
    Matrix3x3f& MakeFromToRotation(const Vector3f& from, const Vector3f& to);
};

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);

// Euler angles in radians (z, then x, then y); false in gimbal lock.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& angles);
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
