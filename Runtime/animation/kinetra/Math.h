#pragma once
// Kinetra's four-float vector and transform (translation, rotation quaternion
// (x, y, z, w), scale) with the products the runtime uses. Plain scalar code:
// results match the formulas up to float rounding, so callers and tests
// compare with tolerances.
#include <cmath>
#include <cstdint>

namespace kinetra
{
struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;

    float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr float4 Splat(float s) { return float4(s, s, s, s); }

    static const char* GetTypeString() { return "float4"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(w, "w");
    }
};
static_assert(sizeof(float4) == 16);

inline float4 operator+(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 operator-(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 operator-(const float4& a) { return float4(-a.x, -a.y, -a.z, -a.w); }
inline float4 operator*(const float4& a, const float4& b) { return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
inline float4 operator*(const float4& a, float s) { return float4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline float4 operator*(float s, const float4& a) { return a * s; }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }
inline float4& operator-=(float4& a, const float4& b) { return a = a - b; }

inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The xyz cross product; w is 0.
inline float4 Cross3(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}
// a + w * (b - a).
inline float4 Lerp(const float4& a, const float4& b, float w) { return a + (b - a) * w; }

inline constexpr float4 QuatIdentity() { return float4(0, 0, 0, 1); }
inline float4 QuatConj(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }
// The Hamilton product a * b.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// Multiplies by the reciprocal square root of the squared length; a zero
// quaternion becomes the identity rather than NaN.
inline float4 QuatNormalize(const float4& q)
{
    const float d = Dot4(q, q);
    if (!(d > 1e-30f))
        return QuatIdentity();
    return q * (1.0f / std::sqrt(d));
}
// v + 2w (q.xyz x v) + 2 (q.xyz x (q.xyz x v)).
inline float4 QuatRotate(const float4& q, const float4& v)
{
    const float4 u(q.x, q.y, q.z, 0);
    const float4 c = Cross3(u, v);
    const float4 r = v + c * (2.0f * q.w) + Cross3(u, c) * 2.0f;
    return float4(r.x, r.y, r.z, v.w);
}
// normalise(w x, w y, w z, q.w): a part of the rotation.
inline float4 QuatScaled(const float4& q, float w) { return QuatNormalize(float4(q.x * w, q.y * w, q.z * w, q.w)); }
// b negated when its four-dimensional dot product with a is negative.
inline float4 QuatAlign(const float4& a, const float4& b) { return Dot4(a, b) < 0 ? -b : b; }

struct alignas(16) xform
{
    float4 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};

    static const char* GetTypeString() { return "xform"; }
    template <class TF>
    void Transfer(TF& tr)
    {
        tr.Transfer(t, "t");
        tr.Transfer(q, "q");
        tr.Transfer(s, "s");
    }
};
static_assert(sizeof(xform) == 48);

inline xform XformIdentity() { return xform(); }
// a * b, b expressed in a's frame.
inline xform XformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatRotate(a.q, a.s * b.t);
    r.t.w = 0;
    r.q = QuatNormalize(QuatMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}
// The inverse of a * b's a: scale 1 / s, rotation conjugated.
inline xform XformInvert(const xform& a)
{
    xform r;
    r.s = float4(1.0f / a.s.x, 1.0f / a.s.y, 1.0f / a.s.z, 1);
    r.q = QuatConj(a.q);
    r.t = r.s * QuatRotate(r.q, -a.t);
    r.t.w = 0;
    return r;
}
// t + rotate(q, s * p).
inline float4 XformApply(const xform& x, const float4& p)
{
    float4 r = x.t + QuatRotate(x.q, x.s * p);
    r.w = p.w;
    return r;
}
} // namespace kinetra
