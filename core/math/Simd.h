/*
 * Wraps four floats as float4 and supplies the same set of function names twice, once over SSE2
 * intrinsics and once over a plain array. The two transform helpers at the end are built from
 * those names and so compile against either set. Comparison results differ in representation
 * between the two, so they are meant to travel from Less through Or to LaneMask and not to be used
 * as numbers.
 */
#pragma once
// Four-wide float helpers for the math kernels' .cpp files only (kept out of
// the public headers). SSE2 where present, otherwise plain scalar code with
// the same operation order, so both give identical results.
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Left undefined elsewhere, which the #if below reads as 0.
#define VELTO_SIMD_SSE2 1
#endif

namespace velto::simd
{
#if VELTO_SIMD_SSE2
typedef __m128 float4;

inline float4 Load4(const void* p)
{
    // The unaligned load accepts any float address, at the cost of reading a full 16 bytes.
    return _mm_loadu_ps(static_cast<const float*>(p));
}
// Reads exactly 12 bytes; w is 0.
inline float4 Load3(const void* p)
{
    const float* f = static_cast<const float*>(p);
    // The 64-bit integer forms take unaligned addresses.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
    // Loading a single float clears the upper lanes, and that is where the 0 in w comes from once
    // the halves are joined.
    const __m128 z = _mm_load_ss(f + 2);
    return _mm_movelh_ps(xy, z);
}
inline void Store4(void* p, float4 v)
{
    _mm_storeu_ps(static_cast<float*>(p), v);
}
// Writes exactly 12 bytes (8 + 4).
inline void Store3(void* p, float4 v)
{
    float* f = static_cast<float*>(p);
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castps_si128(v));
    // Brings lane 2 down to lane 0, the lane that the single-float store writes.
    _mm_store_ss(f + 2, _mm_movehl_ps(v, v));
}
inline float4 Set(float x, float y, float z, float w)
{
    return _mm_setr_ps(x, y, z, w);
}
inline float4 Splat(float s)
{
    return _mm_set1_ps(s);
}
inline float4 Zero()
{
    return _mm_setzero_ps();
}
// pshufd leaves its source intact, which saves a register copy per
// broadcast in two-operand SSE code.
template <int I>
inline float4 Broadcast(float4 v)
{
    // The shuffle needs its selector at compile time, hence the template parameter.
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(I, I, I, I)));
}
inline float4 Add(float4 a, float4 b)
{
    return _mm_add_ps(a, b);
}
inline float4 Sub(float4 a, float4 b)
{
    return _mm_sub_ps(a, b);
}
inline float4 Mul(float4 a, float4 b)
{
    return _mm_mul_ps(a, b);
}
inline float4 Min(float4 a, float4 b)
{
    return _mm_min_ps(a, b);
}
inline float4 Max(float4 a, float4 b)
{
    return _mm_max_ps(a, b);
}
inline float4 Neg(float4 a)
{
    // -0.0f has just the sign bit set, so the xor flips the sign and nothing else.
    return _mm_xor_ps(_mm_set1_ps(-0.0f), a);
}
inline float4 Abs(float4 a)
{
    // Clears the sign bit and keeps the rest.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), a);
}
// Lanes where a < b.
inline int MaskLess(float4 a, float4 b)
{
    // Bit i stands for lane i: (1, 5, 2, 9) against 3 in each lane gives bits 0 and 2, so 5. A NaN
    // lane compares false.
    return _mm_movemask_ps(_mm_cmplt_ps(a, b));
}
// All bits set in the lanes where a < b, to combine with Or.
inline float4 Less(float4 a, float4 b)
{
    return _mm_cmplt_ps(a, b);
}
inline float4 Or(float4 a, float4 b)
{
    return _mm_or_ps(a, b);
}
inline int LaneMask(float4 m)
{
    // Collects the sign bit of each lane, which a comparison mask has set or clear along with its
    // other bits.
    return _mm_movemask_ps(m);
}
// Replaces lane 3 of v by the lane 3 of w.
inline float4 WithW(float4 v, float4 w)
{
    // All ones in lane 3 alone: the and-not keeps x, y, z of v, and the and keeps the last lane of
    // w.
    const __m128 keepW = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    return _mm_or_ps(_mm_andnot_ps(keepW, v), _mm_and_ps(keepW, w));
}
inline float GetX(float4 v)
{
    return _mm_cvtss_f32(v);
}
// Transposes the 4x4 block given as four rows.
inline void Transpose(float4& r0, float4& r1, float4& r2, float4& r3)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}
#else
struct float4
{
    float v[4];
};

inline float4 Load4(const void* p)
{
    float4 r;
    // Copying bytes puts no alignment demand on p.
    std::memcpy(r.v, p, 16);
    return r;
}
inline float4 Load3(const void* p)
{
    float4 r;
    // Copies 12 bytes, so a packed three-float vector at the end of a buffer is not overrun.
    std::memcpy(r.v, p, 12);
    r.v[3] = 0.0f;
    return r;
}
inline void Store4(void* p, float4 v)
{
    std::memcpy(p, v.v, 16);
}
inline void Store3(void* p, float4 v)
{
    std::memcpy(p, v.v, 12);
}
inline float4 Set(float x, float y, float z, float w)
{
    return float4{{x, y, z, w}};
}
inline float4 Splat(float s)
{
    return float4{{s, s, s, s}};
}
inline float4 Zero()
{
    return Splat(0.0f);
}
template <int I>
inline float4 Broadcast(float4 v)
{
    return Splat(v.v[I]);
}
// Generates one function per operation; expr is evaluated for each lane with a, b and i in scope.
#define VELTO_SIMD_LANEWISE(name, expr)                                                                                \
    inline float4 name(float4 a, float4 b)                                                                             \
    {                                                                                                                  \
        float4 r;                                                                                                      \
        for (int i = 0; i < 4; ++i)                                                                                    \
            r.v[i] = (expr);                                                                                           \
        return r;                                                                                                      \
    }
VELTO_SIMD_LANEWISE(Add, a.v[i] + b.v[i])
VELTO_SIMD_LANEWISE(Sub, a.v[i] - b.v[i])
VELTO_SIMD_LANEWISE(Mul, a.v[i] * b.v[i])
VELTO_SIMD_LANEWISE(Min, b.v[i] < a.v[i] ? b.v[i] : a.v[i])
VELTO_SIMD_LANEWISE(Max, b.v[i] > a.v[i] ? b.v[i] : a.v[i])
#undef VELTO_SIMD_LANEWISE
inline float4 Neg(float4 a)
{
    // Works on the by-value parameter, so the caller's vector is unchanged.
    for (float& f : a.v)
        f = -f;
    return a;
}
inline float4 Abs(float4 a)
{
    for (float& f : a.v)
        f = std::fabs(f);
    return a;
}
inline int MaskLess(float4 a, float4 b)
{
    int m = 0;
    for (int i = 0; i < 4; ++i)
        m |= (a.v[i] < b.v[i]) ? (1 << i) : 0;
    return m;
}
inline float4 Less(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] < b.v[i] ? 1.0f : 0.0f;
    return r;
}
inline float4 Or(float4 a, float4 b)
{
    for (int i = 0; i < 4; ++i)
        a.v[i] = (a.v[i] != 0.0f || b.v[i] != 0.0f) ? 1.0f : 0.0f;
    return a;
}
inline int LaneMask(float4 m)
{
    int r = 0;
    for (int i = 0; i < 4; ++i)
        r |= m.v[i] != 0.0f ? (1 << i) : 0;
    return r;
}
inline float4 WithW(float4 v, float4 w)
{
    v.v[3] = w.v[3];
    return v;
}
inline float GetX(float4 v)
{
    return v.v[0];
}
inline void Transpose(float4& r0, float4& r1, float4& r2, float4& r3)
{
    float4* rows[4] = {&r0, &r1, &r2, &r3};
    // Visiting just j > i swaps each pair once; covering the whole block would swap everything
    // back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
        {
            const float t = rows[i]->v[j];
            rows[i]->v[j] = rows[j]->v[i];
            rows[j]->v[i] = t;
        }
}
#endif

// Point transform in the scalar order: ((c0 x + c1 y) + c2 z) + c3.
inline float4 TransformPoint(float4 c0, float4 c1, float4 c2, float4 c3, float4 p)
{
    // Floating-point addition is not associative, so the order of these sums has to stay for
    // results to match scalar code. p.w is ignored.
    float4 r = Mul(c0, Broadcast<0>(p));
    r = Add(r, Mul(c1, Broadcast<1>(p)));
    r = Add(r, Mul(c2, Broadcast<2>(p)));
    return Add(r, c3);
}
inline float4 TransformDirection(float4 c0, float4 c1, float4 c2, float4 d)
{
    // Leaves out the translation column, since a direction has no position.
    float4 r = Mul(c0, Broadcast<0>(d));
    r = Add(r, Mul(c1, Broadcast<1>(d)));
    return Add(r, Mul(c2, Broadcast<2>(d)));
}
}
