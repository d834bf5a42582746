#pragma once
// Four-wide 4x4 matrix kernels. Every kernel reads all of its inputs before
// writing, so outputs may alias inputs where noted.
class Matrix4x4f;

void CopyMatrix4x4(const float* src, float* dst);
// src may equal dst.
void TransposeMatrix4x4(const float* src, float* dst);
// out = a * b; out may equal a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
// out[i] = a[i] * b[i], count >= 1.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count);
// out[i] = base * a[i] * b[i], count >= 1.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, int count);
