// The C++ operators of the math value types: each gives bit for bit what its
// op_* function gives (edge values included), the compound forms what the
// binary forms give, and the conversions are the op_Implicit ones. Which
// operand mixes compile is checked as the managed rules have it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/SphericalHarmonics.h"

namespace
{
using namespace VeltoEngine;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bit for bit, so that NaN results compare too.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename A, typename B>
concept Addable = requires(A a, B b) { a + b; };
template <typename A, typename B>
concept Comparable = requires(A a, B b) { a == b; };
template <typename A, typename B>
concept Multipliable = requires(A a, B b) { a * b; };

// Mixed vectors are ambiguous, as in managed code: each converts to the other.
static_assert(Addable<Vector2, Vector2> && !Addable<Vector2, Vector3> && !Addable<Vector3, Vector4>);
static_assert(!Comparable<Vector2, Vector3> && !Comparable<Vector3, Vector4>);
// No operators where the managed type has none.
static_assert(!Addable<Quaternion, Quaternion> && !Comparable<Color32, Color32> && !Multipliable<Vector3, Vector3>);
static_assert(Multipliable<Quaternion, Vector3> && Multipliable<Matrix4x4, Vector4> && Multipliable<float, Color>);

struct VectorCase
{
    Vector3 a, b;
    float f;
};
// Ordinary values, signed zeros, infinities, NaN and a zero divisor.
const VectorCase kVectorCases[] = {
    {{1, 2, 3}, {4, -5, 6.5f}, 2.0f},
    {{0.1f, 0.2f, 0.3f}, {1e-6f, -1e-7f, 3e-8f}, 3.0f},
    {{-0.0f, 0.0f, 1e30f}, {0.0f, -0.0f, 1e30f}, 1e10f},
    {{kInf, -kInf, kNaN}, {kInf, kInf, 1}, -0.5f},
    {{1, -1, 0}, {0, 0, 0}, 0.0f},  // 1/0 = inf, -1/0 = -inf, 0/0 = NaN
    {{1, -1, 0}, {0, 0, 0}, -0.0f}, // the signs turn
};

TEST(MathOperators, VectorOperatorsGiveTheOpFunctionsResults)
{
    for (const VectorCase& c : kVectorCases)
    {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " f=" << c.f);
        const Vector3 a = c.a, b = c.b;
        EXPECT_TRUE(SameBits(a + b, Vector3::op_Addition(a, b)));
        EXPECT_TRUE(SameBits(a - b, Vector3::op_Subtraction(a, b)));
        EXPECT_TRUE(SameBits(-a, Vector3::op_UnaryNegation(a)));
        EXPECT_TRUE(SameBits(a * c.f, Vector3::op_Multiply(a, c.f)));
        EXPECT_TRUE(SameBits(c.f * a, Vector3::op_Multiply(c.f, a)));
        EXPECT_TRUE(SameBits(a / c.f, Vector3::op_Division(a, c.f)));
        EXPECT_EQ(a == b, Vector3::op_Equality(a, b));
        EXPECT_EQ(a != b, Vector3::op_Inequality(a, b));

        const Vector2 a2{a.x, a.y}, b2{b.x, b.y};
        EXPECT_TRUE(SameBits(a2 + b2, Vector2::op_Addition(a2, b2)));
        EXPECT_TRUE(SameBits(a2 - b2, Vector2::op_Subtraction(a2, b2)));
        EXPECT_TRUE(SameBits(-a2, Vector2{-a2.x, -a2.y}));
        EXPECT_TRUE(SameBits(a2 * c.f, Vector2::op_Multiply(a2, c.f)));
        EXPECT_TRUE(SameBits(c.f * a2, Vector2::op_Multiply(c.f, a2)));
        EXPECT_TRUE(SameBits(a2 / c.f, Vector2::op_Division(a2, c.f)));
        EXPECT_EQ(a2 == b2, Vector2::op_Equality(a2, b2));
        EXPECT_EQ(a2 != b2, Vector2::op_Inequality(a2, b2));

        const Vector4 a4{a.x, a.y, a.z, c.f}, b4{b.x, b.y, b.z, -c.f};
        EXPECT_TRUE(SameBits(a4 + b4, Vector4{a4.x + b4.x, a4.y + b4.y, a4.z + b4.z, a4.w + b4.w}));
        EXPECT_TRUE(SameBits(a4 - b4, Vector4::op_Subtraction(a4, b4)));
        EXPECT_TRUE(SameBits(-a4, Vector4{-a4.x, -a4.y, -a4.z, -a4.w}));
        EXPECT_TRUE(SameBits(a4 * c.f, Vector4::op_Multiply(a4, c.f)));
        EXPECT_TRUE(SameBits(c.f * a4, Vector4::op_Multiply(c.f, a4)));
        EXPECT_TRUE(SameBits(a4 / c.f, Vector4::op_Division(a4, c.f)));
        EXPECT_EQ(a4 == b4, Vector4::ApproximatelyEqual(a4, b4)) << "the rule matrix equality uses";
        EXPECT_EQ(a4 != b4, !Vector4::ApproximatelyEqual(a4, b4));

        // Compound forms: the binary form assigned.
        Vector3 v = a;
        EXPECT_TRUE(SameBits(v += b, a + b));
        v = a;
        EXPECT_TRUE(SameBits(v -= b, a - b));
        v = a;
        EXPECT_TRUE(SameBits(v *= c.f, a * c.f));
        v = a;
        EXPECT_TRUE(SameBits(v /= c.f, a / c.f));
        EXPECT_TRUE(SameBits(v, a / c.f)) << "the left operand holds the result";
        Vector2 v2 = a2;
        v2 += b2, v2 -= a2, v2 *= c.f, v2 /= 3.0f;
        EXPECT_TRUE(SameBits(v2, ((a2 + b2 - a2) * c.f) / 3.0f));
        Vector4 v4 = a4;
        v4 += b4, v4 -= a4, v4 *= c.f, v4 /= 3.0f;
        EXPECT_TRUE(SameBits(v4, ((a4 + b4 - a4) * c.f) / 3.0f));
    }
}

TEST(MathOperators, DivisionByZeroIsNotGuarded)
{
    const Vector3 q = Vector3{1, -1, 0} / 0.0f;
    EXPECT_EQ(q.x, kInf);
    EXPECT_EQ(q.y, -kInf);
    EXPECT_TRUE(std::isnan(q.z));
    const Color c = Color{1, 0, 0, 1} / 0.0f;
    EXPECT_EQ(c.r, kInf);
    EXPECT_TRUE(std::isnan(c.g));
}

TEST(MathOperators, EqualityKeepsEachTypesThreshold)
{
    struct Case
    {
        Vector3 a, b;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, {9e-6f, 0, 0}, true},
        {{0, 0, 0}, {1e-5f, 0, 0}, false}, // squared distance is exactly the threshold
        {{1, 2, 3}, {1, 2, 3.000001f}, true},
        {{0, 0, 0}, {0, 0, 1e-4f}, false},
        {{kNaN, 0, 0}, {kNaN, 0, 0}, false}, // NaN is never equal
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.b.x << " " << c.b.z);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(Vector2(c.a) == Vector2(c.b), Vector2::op_Equality({c.a.x, c.a.y}, {c.b.x, c.b.y}));
        EXPECT_EQ(Vector4(c.a) == Vector4(c.b), c.equal);
    }

    // Colours compare exactly: a difference far below the vector threshold counts.
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    EXPECT_TRUE(grey == (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(grey == (Color{0.5f, 0.5f, 0.5000001f, 1}));
    EXPECT_TRUE(grey != (Color{0.5f, 0.5f, 0.5f, 0.9999999f}));
    EXPECT_TRUE(Vector4(grey) == Vector4(Color{0.5f, 0.5f, 0.5000001f, 1})) << "as vectors they are equal";
    EXPECT_FALSE((Color{kNaN, 0, 0, 0}) == (Color{kNaN, 0, 0, 0}));

    // Rotations: by the dot product; NaN is neither equal nor unequal.
    const Quaternion id = Quaternion::get_identity();
    const Quaternion near{0, 0, 0.0001f, 1};
    const Quaternion turned{0, 0, 0.0871557f, 0.9961947f}; // 10 degrees about z
    const Quaternion nan{kNaN, 0, 0, 1};
    EXPECT_TRUE(id == near);
    EXPECT_FALSE(id != near);
    EXPECT_FALSE(id == turned);
    EXPECT_EQ(id != turned, Quaternion::op_Inequality(id, turned));
    EXPECT_FALSE(id == nan);
    EXPECT_FALSE(id != nan);

    // Matrices column by column with the vector rule; rectangles exactly;
    // bounds with the vector rule.
    Matrix4x4 m = Matrix4x4::get_identity();
    Matrix4x4 close = m;
    close.m23 = 1e-6f;
    EXPECT_TRUE(m == close);
    close.m23 = 1e-3f;
    EXPECT_TRUE(m != close);
    EXPECT_TRUE((Rect{0, 0, 1, 1}) == (Rect{0, 0, 1, 1}));
    EXPECT_TRUE((Rect{0, 0, 1, 1}) != (Rect{0, 0, 1, 1.0000001f}));
    EXPECT_TRUE((Bounds{{0, 0, 0}, {1, 1, 1}}) == (Bounds{{9e-6f, 0, 0}, {1, 1, 1}}));
    EXPECT_TRUE((Bounds{{0, 0, 0}, {1, 1, 1}}) != (Bounds{{0, 0, 0}, {1, 1, 1.001f}}));
}

TEST(MathOperators, RotationMatrixAndColourProducts)
{
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.927f}, b{-0.38f, 0.05f, 0.6f, 0.7f};
    const Vector3 p{1, 2, 3};
    EXPECT_TRUE(SameBits(a * b, Quaternion::op_Multiply(a, b)));
    EXPECT_TRUE(SameBits(a * p, Quaternion::op_Multiply(a, p)));
    EXPECT_FALSE(SameBits(a * b, b * a)) << "the product is not commutative";
    Quaternion q = a;
    q *= b;
    EXPECT_TRUE(SameBits(q, a * b));

    Matrix4x4 m{}, n{};
    for (int i = 0; i < 16; ++i)
        m.Data()[i] = 0.5f * i - 3.0f, n.Data()[i] = i % 3 == 0 ? 1.25f : -0.75f * i;
    EXPECT_TRUE(SameBits(m * n, Matrix4x4::op_Multiply(m, n)));
    const Vector4 v{1, 2, 3, 1};
    EXPECT_TRUE(SameBits(m * v, Matrix4x4::op_Multiply(m, v)));
    const Matrix4x4 product = m * n;
    m *= n;
    EXPECT_TRUE(SameBits(m, product));

    struct ColourCase
    {
        Color x, y;
        float f;
    } colours[] = {
        {{0.2f, 0.4f, 0.6f, 0.8f}, {0.5f, 0.25f, 2, 1}, 0.5f},
        {{1, 1, 1, 1}, {0, 0, 0, 0}, 0.0f},
        {{kNaN, kInf, -1, 0}, {1, -kInf, 0, 0}, 3.0f},
    };
    for (const ColourCase& c : colours)
    {
        EXPECT_TRUE(SameBits(c.x + c.y, Color{c.x.r + c.y.r, c.x.g + c.y.g, c.x.b + c.y.b, c.x.a + c.y.a}));
        EXPECT_TRUE(SameBits(c.x - c.y, Color::op_Subtraction(c.x, c.y)));
        EXPECT_TRUE(SameBits(c.x * c.y, Color{c.x.r * c.y.r, c.x.g * c.y.g, c.x.b * c.y.b, c.x.a * c.y.a}));
        EXPECT_TRUE(SameBits(c.x * c.f, Color::op_Multiply(c.x, c.f)));
        EXPECT_TRUE(SameBits(c.f * c.x, Color::op_Multiply(c.f, c.x)));
        EXPECT_TRUE(SameBits(c.x / c.f, Color{c.x.r / c.f, c.x.g / c.f, c.x.b / c.f, c.x.a / c.f}));
        Color k = c.x;
        k += c.y, k -= c.x, k *= c.y, k *= c.f, k /= 7.0f;
        EXPECT_TRUE(SameBits(k, ((c.x + c.y - c.x) * c.y * c.f) / 7.0f));
    }
}

TEST(MathOperators, ConversionsAreTheImplicitOperators)
{
    const Vector3 v3{1.5f, -2, 7};
    const Vector2 v2 = v3;
    EXPECT_TRUE(SameBits(v2, Vector2::op_Implicit(v3))) << "z is dropped";
    const Vector3 back = v2;
    EXPECT_TRUE(SameBits(back, Vector3{1.5f, -2, 0}));
    const Vector4 v4 = v3;
    EXPECT_TRUE(SameBits(v4, Vector4{1.5f, -2, 7, 0}));
    const Vector4 from2 = v2;
    EXPECT_TRUE(SameBits(from2, Vector4{1.5f, -2, 0, 0}));
    const Vector3 dropped = Vector4{1, 2, 3, 4};
    EXPECT_TRUE(SameBits(dropped, Vector3{1, 2, 3})) << "w is dropped";

    // Conversions take part in calls: a Vector2 where a Vector3 is taken.
    EXPECT_TRUE(SameBits(Vector3::Cross(Vector2{1, 0}, Vector2{0, 1}), Vector3{0, 0, 1}));
    EXPECT_TRUE(SameBits(Quaternion::get_identity() * Vector2{3, 4}, Vector3{3, 4, 0}));

    const Color c{0.999f, -0.2f, 0.5f, kNaN};
    const Vector4 asVector = c;
    EXPECT_TRUE(SameBits(asVector, Color::op_Implicit(c))) << "bit for bit";
    const Color32 bytes = Color{1.5f, -0.2f, 0.5f, 1};
    EXPECT_EQ(bytes.r, 255);
    EXPECT_EQ(bytes.g, 0);
    EXPECT_EQ(bytes.b, 127);
    EXPECT_EQ(bytes.a, 255);
    const Color32 truncated = c;
    EXPECT_TRUE(SameBits(truncated, Color32::op_Implicit(c)));
    EXPECT_EQ(truncated.r, 254) << "truncates, does not round";
    EXPECT_EQ(truncated.a, 0) << "NaN gives 0";
    const Color widened = Color32{255, 0, 51, 128};
    EXPECT_TRUE(SameBits(widened, Color32::op_Implicit(Color32{255, 0, 51, 128})));
    EXPECT_EQ(widened.b, 0.2f);
}

TEST(MathOperators, HarmonicsAndBoneWeights)
{
    using Rendering::SphericalHarmonicsL2;
    SphericalHarmonicsL2 a{}, b{};
    for (int i = 0; i < SphericalHarmonicsL2::kFloats; ++i)
        a.coefficients[i] = 0.1f * i, b.coefficients[i] = 1.0f - 0.3f * i;
    EXPECT_TRUE(SameBits(a + b, SphericalHarmonicsL2::op_Addition(a, b)));
    EXPECT_TRUE(SameBits(a * 0.25f, SphericalHarmonicsL2::op_Multiply(a, 0.25f)));
    EXPECT_TRUE(SameBits(0.25f * a, SphericalHarmonicsL2::op_Multiply(0.25f, a)));
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a != b);
    SphericalHarmonicsL2 sum = a;
    sum += b;
    sum *= 2.0f;
    EXPECT_TRUE(SameBits(sum, (a + b) * 2.0f));
    SphericalHarmonicsL2 nearly = a;
    nearly.coefficients[26] += 1e-6f;
    EXPECT_TRUE(a != nearly) << "exact comparison";

    BoneWeight w{};
    BoneWeight other = w;
    EXPECT_TRUE(w == other);
    EXPECT_EQ(w != other, BoneWeight::op_Inequality(w, other));
}
} // namespace
