/*
 * Pins the results of small math utilities: the random generator, colour string parsing,
 * float-to-half conversion, the choice of active colour space and nine-coefficient spherical
 * harmonics. Most expectations are hand-listed values, but the bulk half conversion and the
 * linear-to-gamma conversion are compared with slower reference functions kept in unnamed
 * namespaces. A deliberate change of rounding, sign or coefficient order therefore has to be made
 * in the reference too. The colour space test works on process-wide services, so it installs its
 * sources in a fixed order and clears them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/math/ColorSpace.h"
#include "core/math/ColorString.h"
#include "core/math/HalfFloat.h"
#include "core/math/Random.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/base/Service.h"
#include "tests/core/math/MathTestUtility.h"

using velto::math::FloatBits;
using velto::math::FloatFromBits;

TEST(Random, SeedingAndXorshiftStep)
{
    RandomState r;
    InitRandomState(r, 0);
    // Each word after the first is 1812433253 times the one before plus 1, modulo 2^32, so seed 0
    // gives 0, 1, 1812433254, 1900727103.
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 1u);
    EXPECT_EQ(r.z, 1812433254u);
    EXPECT_EQ(r.w, 1900727103u);
    // With x = 0 the step reduces to w ^ (w >> 19): 1900727103 >> 19 is 3625, and the XOR gives
    // 1900725526. The old w moves down into z, which the next line checks.
    EXPECT_EQ(RandomNext(r), 1900725526u);
    EXPECT_EQ(r.z, 1900727103u);

    // Output 0x7FFFFF in the low bits gives exactly 1.
    RandomState top{0, 0, 0, 0x7FFFF0u};
    // x is 0 here, so the new w is 0x7FFFF0 ^ (0x7FFFF0 >> 19) = 0x7FFFF0 ^ 0xF = 0x7FFFFF. The
    // upper end of the float range is thus inclusive.
    EXPECT_EQ(RandomNextFloat(top), 1.0f);
    RandomState zero{0, 0, 0, 0};
    EXPECT_EQ(RandomNextFloat(zero), 0.0f);

    ASSERT_NE(GetGlobalRandom(), nullptr);
    // An all-zero state maps to itself under xorshift and would yield zeros for good, so the
    // shared generator must start from something else.
    EXPECT_NE(GetGlobalRandom()->w, 0u);
}

TEST(ColorString, HexFormsAndNames)
{
    struct Case
    {
        const char* text;
        bool ok;
        Color32 color;
    };
    const Color32 white(255, 255, 255, 255);
    // Hex forms take 3, 4, 6 or 8 digits. In the short forms a digit is doubled, so 1234 reads as
    // 0x11, 0x22, 0x33, 0x44, that is 17, 34, 51, 68; without alpha digits alpha is 255. Names
    // ignore case but must match in full: a trailing space fails, and "grey" is known while "gray"
    // is not.
    const Case cases[] = {
        {"#f00", true, {255, 0, 0, 255}},
        {"#0000ff80", true, {0, 0, 255, 128}},
        {"#1234", true, {17, 34, 51, 68}},
        {"#A0b1C2", true, {160, 177, 194, 255}},
        {"#0123456789", false, white},
        {"#12g", false, white},
        {"#12345", false, white},
        {"#", false, white},
        {"MaGenTa", true, {255, 0, 255, 255}},
        {"grey", true, {128, 128, 128, 255}},
        {"gray", false, white},
        {"lightblue", true, {173, 216, 230, 255}},
        {"red ", false, white},
        {"", false, white},
    };
    for (const Case& c : cases)
    {
        // The starting colour equals no expected result, so a parser that left its output
        // untouched on failure would be caught: failure has to write white.
        Color32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseColorString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

namespace
{
// Truncating float to half, written from the formats' definitions.
uint16_t ReferenceHalf(uint32_t f)
{
    const uint32_t sign = (f >> 16) & 0x8000;
    const int exponent = int((f >> 23) & 0xFF);
    const uint32_t mantissa = f & 0x7FFFFF;
    // Infinity keeps a zero mantissa and NaN keeps its top ten mantissa bits. A NaN whose set bits
    // all lie in the low 13 therefore turns into infinity, as 0x7F801FFF does in the known values
    // below.
    if (exponent == 255)
        return uint16_t(sign | 0x7C00 | (mantissa >> 13));
    const int e = exponent - 127;
    // The largest half exponent is 15, so 65536 = 2^16 and beyond become infinity instead of being
    // clamped to 65504.
    if (e > 15)
        return uint16_t(sign | 0x7C00);
    if (e >= -14)
        return uint16_t(sign | ((e + 15) << 10) | (mantissa >> 13));
    // The smallest half denormal is 2^-24. Anything below it truncates to zero but keeps its sign,
    // so -1e-8 gives 0x8000.
    if (e < -24)
        return uint16_t(sign);
    // Denormal: (1.mantissa) * 2^e in units of 2^-24, truncated.
    const uint64_t full = (uint64_t(1) << 23) | mantissa;
    // The shift runs from 14 at e = -15 to 23 at e = -24. For 2^-24 itself, 2^23 >> 23 leaves 1,
    // the smallest denormal.
    return uint16_t(sign | uint32_t(full >> (23 - (e + 24))));
}
}

TEST(HalfFloat, KnownValues)
{
    struct Case
    {
        uint32_t bits;
        uint16_t half;
    };
    // The rows sit on the edges of the format: 65504 is the largest finite half and 2^-14 (0x0400)
    // the smallest normal one. 1.00048828125 is 1 + 2^-11, half a step above 1, and must truncate
    // to 0x3C00.
    const Case cases[] = {
        {FloatBits(1.0f), 0x3C00},         {FloatBits(65504.0f), 0x7BFF},  {FloatBits(65536.0f), 0x7C00},
        {FloatBits(-1e-8f), 0x8000},       {FloatBits(5.9604645e-8f), 0x0001}, {FloatBits(1.00048828125f), 0x3C00},
        {0x7FC00000u, 0x7E00},             {0x7F801FFFu, 0x7C00},          {FloatBits(-2.0f), 0xC000},
        {0x7F800000u, 0x7C00},             {FloatBits(6.1035156e-5f), 0x0400},
    };
    HalfFloatTables& tables = GetHalfFloatTables();
    for (const Case& c : cases)
    {
        const float f = FloatFromBits(c.bits);
        uint16_t h = 0;
        FloatToHalf(tables, &f, &h);
        EXPECT_EQ(h, c.half) << std::hex << c.bits;
    }
}

TEST(HalfFloat, ArrayConversionMatchesTheFormatDefinition)
{
    velto::test::RandomSource rng(1);
    std::vector<float> in(1 << 18);
    for (float& f : in)
        f = FloatFromBits(static_cast<uint32_t>(rng.Engine()()));
    // Random bit patterns need not reach every exponent, so the first 256 inputs are replaced by
    // one value per exponent, all with the same non-zero mantissa. Exponent 255 then yields a NaN
    // and exponent 0 a float denormal.
    for (int e = 0; e < 256; ++e)
        in[e] = FloatFromBits(uint32_t(e) << 23 | 0x5A5A5Au);
    std::vector<uint16_t> out(in.size());
    FloatToHalfArray(GetHalfFloatTables(), in.data(), out.data(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], ReferenceHalf(FloatBits(in[i]))) << std::hex << FloatBits(in[i]);
}

// Threads converting with tables nobody has built yet: the thread sanitizer
// build checks that the first build is not a data race.
TEST(HalfFloat, FirstUseFromSeveralThreadsAtOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        // A new table object per round gives the threads another unbuilt table to race on; a
        // single object would exercise the first build just once.
        HalfFloatTables tables;
        std::vector<std::thread> threads;
        // Sized before the threads start, so no reallocation can occur and each thread writes its
        // own element. The index t is captured by value because the loop goes on changing it.
        std::vector<uint16_t> results(4);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&tables, &results, t] {
                const float one = 1.0f;
                FloatToHalf(tables, &one, &results[t]);
                if (t == 0)
                    GetHalfFloatTables();
            });
        // All threads must be joined before the results are read and before tables, which they
        // hold by reference, goes out of scope.
        for (std::thread& t : threads)
            t.join();
        for (uint16_t h : results)
            EXPECT_EQ(h, 0x3C00);
    }
}

namespace
{
int32_t g_SettingsColorSpace = 1;
bool g_SettingsLoaded = false;
bool g_LinearCapable = false;
bool QuerySettings(int32_t& colorSpace)
{
    // The setting is written even when the return value says it is not loaded, so a caller has to
    // look at the return value first.
    colorSpace = g_SettingsColorSpace;
    return g_SettingsLoaded;
}
bool QueryCapability()
{
    return g_LinearCapable;
}
}

TEST(ColorSpace, ActiveColorSpace)
{
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
    // The steps below add one condition at a time: no source or unloaded settings give -1, a
    // loaded request for 1 without the capability gives 0, and 1 appears once the capability
    // source also answers true.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    // Static storage keeps the object alive for as long as the service may hold its address.
    static const PlayerSettingsColorSpaceSource kSettingsColorSpace{QuerySettings};
    Service<const PlayerSettingsColorSpaceSource>::Set(&kSettingsColorSpace);
    EXPECT_EQ(GetActiveColorSpace(), -1);
    g_SettingsLoaded = true;
    EXPECT_EQ(GetActiveColorSpace(), 0);
    static const GraphicsColorSpaceCapabilitySource kLinearCapable{QueryCapability};
    Service<const GraphicsColorSpaceCapabilitySource>::Set(&kLinearCapable);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    g_LinearCapable = true;
    EXPECT_EQ(GetActiveColorSpace(), 1);
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    Service<const GraphicsColorSpaceCapabilitySource>::Set(nullptr);
}

TEST(SphericalHarmonics, ElementwiseOperationsAndLights)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = float(i);
        b.sh[i] = 1.0f;
    }
    a.Add(b);
    EXPECT_EQ(a.sh[26], 27.0f);
    // Element 3 goes 3 + 1 - 2 = 2, so the weight applies to the added set and not to the sum.
    a.AddWeighted(b, -2.0f);
    EXPECT_EQ(a.sh[3], 2.0f);
    a.SetZero();
    for (float f : a.sh)
        EXPECT_EQ(f, 0.0f);

    a.AddAmbientLight(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    // The 27 floats are three runs of nine, one per colour channel, so 0, 9 and 18 are the
    // constant terms. Ambient light adds the colour there unscaled; blue is 0, which is why 18
    // also reads zero.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(a.sh[i], i == 0 ? 1.0f : (i == 9 ? 0.5f : 0.0f)) << i;

    a.SetZero();
    // The first component goes to coefficient 0 and the other three are x, y, z, stored in the
    // order y, z, x. At weight 0.5, (1, 2, 3, 4) becomes 0.5, 1.5, 2, 1, and coefficients from 4
    // up stay untouched.
    a.AddWeightedL1(Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(0, 0, 0, 0), 0.5f);
    EXPECT_EQ(a.GetCoefficient(0, 0), 0.5f);
    EXPECT_EQ(a.GetCoefficient(0, 1), 1.5f); // y
    EXPECT_EQ(a.GetCoefficient(0, 2), 2.0f); // z
    EXPECT_EQ(a.GetCoefficient(0, 3), 1.0f); // x
    EXPECT_EQ(a.GetCoefficient(1, 3), 3.0f);
    EXPECT_EQ(a.GetCoefficient(1, 4), 0.0f);

    // A light straight up touches only the z-symmetric coefficients.
    a.SetZero();
    a.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBA(1.0f, 2.0f, 0.0f, 1.0f));
    for (int i = 0; i < 9; ++i)
    {
        if (i != 0 && i != 2 && i != 6)
        {
            EXPECT_EQ(a.GetCoefficient(0, i), 0.0f) << i;
        }
    }
    EXPECT_FLOAT_EQ(a.GetCoefficient(0, 2), 2.956793f * 0.48860252f * 0.32573497f);
    // At z = 1 the basis function b[6] below is 0.31539157 * 2 = 0.6307831, the same as 0.9461747
    // * 2/3. The leading 2 is the green intensity, and the last factor equals n[6] in the gamma
    // test.
    EXPECT_FLOAT_EQ(a.GetCoefficient(1, 6), 2.0f * 2.956793f * 0.9461747f * 0.6666666f * 0.07884789f);
    EXPECT_EQ(a.GetCoefficient(2, 0), 0.0f);
}

namespace
{
// The nine basis functions of the stored order, with their signs.
void Basis(double x, double y, double z, double b[9])
{
    // The point must lie on the unit sphere, because b[6] uses x*x + y*y + z*z = 1 in its short
    // form. The odd-numbered functions carry a minus sign that the normalisation table n repeats.
    b[0] = 0.28209479177387814;
    b[1] = -0.4886025119029199 * y;
    b[2] = 0.4886025119029199 * z;
    b[3] = -0.4886025119029199 * x;
    b[4] = 1.0925484305920792 * x * y;
    b[5] = -1.0925484305920792 * y * z;
    b[6] = 0.31539156525252005 * (3 * z * z - 1);
    b[7] = -1.0925484305920792 * x * z;
    b[8] = 0.5462742152960396 * (x * x - y * y);
}

// Projection of the product of two functions, by quadrature over the
// sphere (Gauss-Legendre in z, uniform in the angle): exact for these
// polynomial degrees.
void ProjectProduct(const double f[9], const double g[9], double out[9])
{
    // The integrand multiplies three functions of degree 2, so its degree is at most 6. Ten
    // Gauss-Legendre nodes are exact up to degree 19 and 24 equal angles integrate every harmonic
    // below 24.
    const int kNodes = 10, kAngles = 24;
    double z[kNodes], w[kNodes];
    for (int i = 0; i < kNodes; ++i)
    {
        double x = std::cos(M_PI * (i + 0.75) / (kNodes + 0.5)), dp = 1;
        for (int it = 0; it < 100; ++it)
        {
            double p0 = 1, p1 = x;
            // After the recurrence p1 holds the Legendre polynomial of degree kNodes and p0 the
            // one below it, which together give the derivative for the Newton step.
            for (int k = 2; k <= kNodes; ++k)
            {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = kNodes * (x * p1 - p0) / (x * x - 1);
            x -= p1 / dp;
        }
        z[i] = x;
        w[i] = 2 / ((1 - x * x) * dp * dp);
    }
    // out is cleared before f and g are read, so it must not be the same array as either of them.
    for (int k = 0; k < 9; ++k)
        out[k] = 0;
    for (int i = 0; i < kNodes; ++i)
        for (int a = 0; a < kAngles; ++a)
        {
            const double r = std::sqrt(1 - z[i] * z[i]), phi = 2 * M_PI * a / kAngles;
            double b[9];
            Basis(r * std::cos(phi), r * std::sin(phi), z[i], b);
            double fv = 0, gv = 0;
            for (int k = 0; k < 9; ++k)
            {
                fv += f[k] * b[k];
                gv += g[k] * b[k];
            }
            // The node weights sum to 2, so all point weights together make 4 pi, the area of the
            // sphere.
            const double weight = w[i] * 2 * M_PI / kAngles;
            for (int k = 0; k < 9; ++k)
                out[k] += fv * gv * b[k] * weight;
        }
}
}

TEST(SphericalHarmonics, LinearToGammaUsesTheThirdOrderProduct)
{
    static const double n[9] = {0.28209478, -0.32573497, 0.32573497, -0.32573497, 0.27313709,
                                -0.27313709, 0.07884789,  -0.27313709, 0.13656855};
    velto::test::RandomSource rng(2);
    SphericalHarmonicsL2 sh;
    for (int trial = 0; trial < 5; ++trial)
    {
        sh.SetZero();
        sh.AddAmbientLight(ColorRGBA(rng.Range(0.2f, 1), rng.Range(0.2f, 1), rng.Range(0.2f, 1), 1));
        for (int l = 0; l < 3; ++l)
            sh.AddDirectionalLight(Normalize(rng.Vector()),
                                   ColorRGBA(rng.Range(0, 0.3f), rng.Range(0, 0.3f), rng.Range(0, 0.3f), 1));
        SphericalHarmonicsL2 expected = sh;
        for (int c = 0; c < 3; ++c)
        {
            double f[9], f2[9], f3[9];
            // Dividing by n and scaling turns stored coefficients into coefficients of Basis. The
            // factors undo the ones applied on the way back: 0.2820948 * 3.5449078 and 0.33820426
            // * 2.956793 are both 1 to within rounding.
            for (int i = 0; i < 9; ++i)
                f[i] = sh.GetCoefficient(c, i) / n[i] * (i == 0 ? 0.2820948 : 0.33820426);
            ProjectProduct(f, f, f2);
            // The cube is built from the square already cut down to nine coefficients, not from
            // the full product, so the order of the two projections affects the result.
            ProjectProduct(f2, f, f3);
            for (int i = 0; i < 9; ++i)
                expected.GetCoefficient(c, i) = float((2.3 * f[i] - 2.05455 * f2[i] + 0.754545 * f3[i]) *
                                                      (i == 0 ? 3.5449078 : 2.956793) * n[i]);
        }
        sh.ConvertLinearToGamma();
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(sh.sh[i], expected.sh[i], 1e-5f * (1 + std::fabs(expected.sh[i]))) << trial << " " << i;
    }

    // Constant light follows the cubic that approximates the gamma curve.
    sh.SetZero();
    // The stored constant is chosen so that its product with 0.2820948 is 0.5. The cubic then
    // gives 1.15 - 0.51364 + 0.09432 = 0.73068, and having no constant term it leaves the unlit
    // green channel at exactly zero.
    sh.AddAmbientLight(ColorRGBA(0.5f / 0.2820948f, 0, 0, 1));
    sh.ConvertLinearToGamma();
    const double L = 0.5;
    EXPECT_NEAR(sh.sh[0] * 0.2820948, 2.3 * L - 2.05455 * L * L + 0.754545 * L * L * L, 1e-5);
    EXPECT_EQ(sh.sh[9], 0.0f);
}
