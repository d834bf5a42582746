/*
 * Accumulates lighting in nine spherical-harmonics coefficients per colour channel and converts
 * the sum from linear to gamma. The adders write straight into the stored, normalised
 * coefficients. The conversion removes that normalisation, evaluates a cubic polynomial with
 * Product as its multiplication, and puts the normalisation back.
 */
#include "core/math/SphericalHarmonicsL2.h"

#include "core/math/Simd.h"

namespace
{
// Normalisation of the stored coefficients.
const float kNormalization[9] = {0.28209478f, -0.32573497f, 0.32573497f,  -0.32573497f, 0.27313709f,
                                 -0.27313709f, 0.07884789f,  -0.27313709f, 0.13656855f};

// Coupling constants of the third-order product, each unordered triple of
// basis indices (i <= j <= k) once, with the sign this basis gives it.
const float kC0 = 0.28209479f, kC1 = 0.12615663f, kC2 = 0.21850969f, kC3 = 0.25231326f, kC4 = 0.18022375f,
            kC5 = 0.15607835f, kC6 = 0.09011188f;
struct Coupling
{
    // Basis indices of one non-zero coupling and its constant.
    int i, j, k;
    float c;
};
const Coupling kCouplings[] = {
    {0, 0, 0, kC0},  {0, 1, 1, kC0},  {0, 2, 2, kC0},  {0, 3, 3, kC0},  {0, 4, 4, kC0},  {0, 5, 5, kC0},
    {0, 6, 6, kC0},  {0, 7, 7, kC0},  {0, 8, 8, kC0},  {1, 1, 6, -kC1}, {1, 1, 8, -kC2}, {1, 2, 5, kC2},
    {1, 3, 4, kC2},  {2, 2, 6, kC3},  {2, 3, 7, kC2},  {3, 3, 6, -kC1}, {3, 3, 8, kC2},  {4, 4, 6, -kC4},
    {4, 5, 7, kC5},  {5, 5, 6, kC6},  {5, 5, 8, -kC5}, {6, 6, 6, kC4},  {6, 7, 7, kC6},  {6, 8, 8, -kC4},
    {7, 7, 8, kC5},
};

using namespace velto::simd;

// The product of two functions projected back onto the nine coefficients;
// each lane is one colour channel.
void Product(const float4 a[9], const float4 b[9], float4 out[9])
{
    // out is cleared before a and b are read, so it must not be the same array as either; a and b
    // may be the same.
    for (int n = 0; n < 9; ++n)
        out[n] = Zero();
    for (const Coupling& t : kCouplings)
    {
        const float4 c = Splat(t.c);
        // The table lists a triple once, so each distinct ordering is added by hand: one when all
        // indices match, three when two match, six otherwise. {1, 2, 5} feeds out[5] from a[1] *
        // b[2] and a[2] * b[1], and out[1] and out[2] likewise.
        auto add = [&](int p, int q, int r) { out[r] = Add(out[r], Mul(c, Mul(a[p], b[q]))); };
        if (t.i == t.j && t.j == t.k)
            add(t.i, t.i, t.i);
        else if (t.i == t.j)
        {
            add(t.i, t.i, t.k);
            add(t.i, t.k, t.i);
            add(t.k, t.i, t.i);
        }
        else if (t.j == t.k)
        {
            add(t.i, t.j, t.j);
            add(t.j, t.i, t.j);
            add(t.j, t.j, t.i);
        }
        else
        {
            add(t.i, t.j, t.k);
            add(t.i, t.k, t.j);
            add(t.j, t.i, t.k);
            add(t.j, t.k, t.i);
            add(t.k, t.i, t.j);
            add(t.k, t.j, t.i);
        }
    }
}
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddWeightedL1(const Vector4f& red, const Vector4f& green, const Vector4f& blue,
                                         float weight)
{
    const Vector4f* channels[3] = {&red, &green, &blue};
    for (int c = 0; c < 3; ++c)
    {
        const Vector4f& v = *channels[c];
        float* s = sh + c * kCoefficientCount;
        // (L0, x, y, z) to the basis order constant, y, z, x.
        s[0] += v.x * weight;
        s[1] += v.z * weight;
        s[2] += v.w * weight;
        s[3] += v.y * weight;
    }
}

void SphericalHarmonicsL2::AddRealtimeL1(const float c[12], float scale)
{
    // Four consecutive floats belong to one channel: 0-3 red, 4-7 green, 8-11 blue.
    AddWeightedL1(Vector4f(c[0], c[1], c[2], c[3]), Vector4f(c[4], c[5], c[6], c[7]),
                  Vector4f(c[8], c[9], c[10], c[11]), scale);
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBA& color)
{
    // Ambient light is the same in every direction, so it touches just the constant term of each
    // channel, at 0, 9 and 18. Alpha is ignored.
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBA& color)
{
    // The nine basis functions evaluated at d. The quadratic terms scale with the square of its
    // length, so a d that is not unit length distorts the balance between bands.
    const float basis[9] = {
        0.2820948f,
        -0.48860252f * d.y,
        0.48860252f * d.z,
        -0.48860252f * d.x,
        1.0925485f * d.x * d.y,
        -1.0925485f * d.y * d.z,
        0.9461747f * (d.z * d.z - 0.33333334f),
        -1.0925485f * d.x * d.z,
        0.54627424f * (d.x * d.x - d.y * d.y),
    };
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c)
    {
        const float k = channels[c] * 2.956793f;
        for (int i = 0; i < 9; ++i)
            sh[c * kCoefficientCount + i] += k * basis[i] * kNormalization[i];
    }
}

void SphericalHarmonicsL2::ConvertLinearToGamma()
{
    float4 f[9], f2[9], f3[9];
    for (int i = 0; i < 9; ++i)
    {
        const float s = i == 0 ? 0.2820948f : 0.33820426f;
        // Packs red, green and blue into lanes so one pass handles all three; the fourth lane
        // stays 0.
        f[i] = Mul(Set(sh[i], sh[9 + i], sh[18 + i], 0.0f), Splat(s / kNormalization[i]));
    }
    // Square, then cube. Each product is cut back to nine coefficients, so the cube is built from
    // an already truncated square.
    Product(f, f, f2);
    Product(f2, f, f3);
    for (int i = 0; i < 9; ++i)
    {
        // Approximates the gamma curve: 0 stays 0, 1 gives about 1.0 and 0.5 gives about 0.73. The
        // qualified name is needed because the member Add hides the free function.
        const float4 g = velto::simd::Add(Sub(Mul(Splat(2.3f), f[i]), Mul(Splat(2.05455f), f2[i])),
                                          Mul(Splat(0.754545f), f3[i]));
        // The reciprocal of the factor s used on the way in, so a coefficient the polynomial left
        // alone would come back unchanged.
        const float t = i == 0 ? 3.5449078f : 2.956793f;
        alignas(16) float lanes[4];
        Store4(lanes, Mul(g, Splat(t * kNormalization[i])));
        sh[i] = lanes[0];
        sh[9 + i] = lanes[1];
        sh[18 + i] = lanes[2];
    }
}
