/*
 * Copies, transposes and multiplies 4x4 matrices with four-wide vectors, one vector per column.
 * Products load their operands into Columns values, combine them in registers or locals and store
 * afterwards, which is what allows an output to be an input. The array versions apply that
 * guarantee to one index at a time, not to the array as a whole.
 */
#include "core/math/MatrixKernels.h"

#include "core/math/Matrix4x4.h"
#include "core/math/Simd.h"

using namespace velto::simd;

void CopyMatrix4x4(const float* src, float* dst)
{
    const float4 c0 = Load4(src), c1 = Load4(src + 4), c2 = Load4(src + 8), c3 = Load4(src + 12);
    Store4(dst, c0);
    Store4(dst + 4, c1);
    Store4(dst + 8, c2);
    Store4(dst + 12, c3);
}

void TransposeMatrix4x4(const float* src, float* dst)
{
    // Transpose works in place on the four locals; src is no longer needed once they are loaded.
    float4 c0 = Load4(src), c1 = Load4(src + 4), c2 = Load4(src + 8), c3 = Load4(src + 12);
    Transpose(c0, c1, c2, c3);
    Store4(dst, c0);
    Store4(dst + 4, c1);
    Store4(dst + 8, c2);
    Store4(dst + 12, c3);
}

namespace
{
struct Columns
{
    float4 c0, c1, c2, c3;
};

inline Columns LoadColumns(const float* m)
{
    return Columns{Load4(m), Load4(m + 4), Load4(m + 8), Load4(m + 12)};
}

// Column j of a * b = sum over k of column k of a times b[k][j].
inline float4 ProductColumn(const Columns& a, float4 bColumn)
{
    // Each Broadcast picks one component of b's column as the weight for a whole column of a. A
    // bColumn of (0, 0, 0, 1) therefore yields a's fourth column.
    float4 r = Mul(a.c0, Broadcast<0>(bColumn));
    r = Add(r, Mul(a.c1, Broadcast<1>(bColumn)));
    r = Add(r, Mul(a.c2, Broadcast<2>(bColumn)));
    return Add(r, Mul(a.c3, Broadcast<3>(bColumn)));
}

inline Columns Product(const Columns& a, const Columns& b)
{
    return Columns{ProductColumn(a, b.c0), ProductColumn(a, b.c1), ProductColumn(a, b.c2), ProductColumn(a, b.c3)};
}

inline void StoreColumns(float* out, const Columns& m)
{
    Store4(out, m.c0);
    Store4(out + 4, m.c1);
    Store4(out + 8, m.c2);
    Store4(out + 12, m.c3);
}
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    const Columns r = Product(LoadColumns(a->m_Data), LoadColumns(b->m_Data));
    StoreColumns(out->m_Data, r);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int count)
{
    // out[i] may be a[i] or b[i], but an output shifted forward, such as out = a + 1, would
    // overwrite a[i + 1] before it is read.
    for (int i = 0; i < count; ++i)
        StoreColumns(out[i].m_Data, Product(LoadColumns(a[i].m_Data), LoadColumns(b[i].m_Data)));
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, int count)
{
    // Loaded once, ahead of the loop, so a store to out cannot change the base used for later
    // elements.
    const Columns m = LoadColumns(base->m_Data);
    for (int i = 0; i < count; ++i)
    {
        const Columns ba = Product(m, LoadColumns(a[i].m_Data));
        StoreColumns(out[i].m_Data, Product(ba, LoadColumns(b[i].m_Data)));
    }
}
