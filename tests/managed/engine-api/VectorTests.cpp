/*
 * Checks the VeltoEngine vector structs against fixed inputs: equality, normalisation, angles,
 * products, indexers, hashes, boxing and text. The Vectors fixture starts the engine API before
 * each test body, while the allocation test is a plain TEST and starts it itself. Results are
 * compared per component, with EqualsValue or with op_Equality, and the choice matters, because
 * op_Equality accepts tiny differences and rejects NaN.
 */
#include <cmath>
#include <limits>

#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using namespace VeltoEngine;

class Vectors : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

TEST_F(Vectors, EqualityUsesTheSquaredDistanceThreshold)
{
    struct Case
    {
        Vector3 a, b;
        // The comparison is strict. 9e-6 squared is 8.1e-11, below 1e-10, so the first row is
        // equal, while the second sits on the limit and is not.
        bool equal;
    } cases[] = {
        {{0, 0, 0}, {9e-6f, 0, 0}, true},
        {{0, 0, 0}, {1e-5f, 0, 0}, false}, // squared distance is exactly the threshold
        {{1, 2, 3}, {1, 2, 3.000001f}, true},
        {{0, 0, 0}, {0, 0, 1e-4f}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector3::op_Equality(c.a, c.b), c.equal) << c.b.x << " " << c.b.z;
        EXPECT_EQ(Vector3::op_Inequality(c.a, c.b), !c.equal);
        // The 2D form reuses x and z. This works because y is the same on both sides in each row,
        // so the squared distance does not change.
        EXPECT_EQ(Vector2::op_Equality({c.a.x, c.a.z}, {c.b.x, c.b.z}), c.equal);
    }
}

TEST_F(Vectors, NormalisationOnlyAboveTheThreshold)
{
    struct Case
    {
        // The NaN row needs a test of the form "length above threshold": any ordered comparison
        // with NaN is false, so the result falls to zero instead of spreading NaN.
        Vector3 in, out;
    } cases[] = {
        {{1e-5f, 0, 0}, {0, 0, 0}},
        {{1.1e-5f, 0, 0}, {1, 0, 0}},
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Vector3 n = c.in.get_normalized();
        EXPECT_TRUE(n.EqualsValue(c.out)) << n.x << "," << n.y << "," << n.z;
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        EXPECT_TRUE(inPlace.EqualsValue(c.out));
        // Rows with a non-zero x have y and z at zero, so their 2D vector is zero and has to stay
        // zero. The 3-4 row has length 5 and gives 0.6 and 0.8.
        Vector2 v2{c.in.y, c.in.z};
        v2.Normalize();
        EXPECT_FLOAT_EQ(v2.x, c.out.y);
        EXPECT_FLOAT_EQ(v2.y, c.out.z);
    }
    // The static form leaves its argument alone.
    const Vector3 v{0, 3, 4};
    Vector3::Normalize(v);
    EXPECT_EQ(v.y, 3.0f);
}

TEST_F(Vectors, AngleClampsAndTreatsShortVectorsAsPerpendicular)
{
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {0, 0, 0}), 90.0f);
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {-2, 0, 0}), 180.0f);
    EXPECT_EQ(Vector3::Angle({1, 1, 1}, {3, 3, 3}), 0.0f); // a dot product just above 1 is clamped
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45.0f, 1e-4f);
}

TEST_F(Vectors, ProductsReflectionAndClamping)
{
    // The dot product with the normal is -1, so twice the normal is added: (1, -1) + (0, 2) = (1,
    // 1).
    const Vector2 r = Vector2::Reflect({1, -1}, {0, 1});
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 1.0f);
    const Vector3 c = Vector3::Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(c.EqualsValue({0, 0, 1}));
    // Length 5 is scaled by 2.5 / 5, which halves both components. A length equal to the limit, as
    // in the 3D call below, leaves the vector unchanged.
    const Vector2 clamped = Vector2::ClampMagnitude({3, 4}, 2.5f);
    EXPECT_FLOAT_EQ(clamped.x, 1.5f);
    EXPECT_FLOAT_EQ(clamped.y, 2.0f);
    EXPECT_TRUE(Vector3::ClampMagnitude({3, 4, 0}, 5.0f).EqualsValue({3, 4, 0}));
    // Without clamping t, this call would give (4, 8, 12) and the next one (0, -2, -4).
    EXPECT_TRUE(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 2.0f).EqualsValue({2, 4, 6}));
    EXPECT_TRUE(Vector3::Lerp({1, 1, 1}, {2, 4, 6}, -1.0f).EqualsValue({1, 1, 1}));
    EXPECT_TRUE(Vector3::Min({1, 5, -2}, {3, 2, -1}).EqualsValue({1, 2, -2}));
    EXPECT_TRUE(Vector3::Max({1, 5, -2}, {3, 2, -1}).EqualsValue({3, 5, -1}));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    // Division follows the float rules and does not throw: 1 / 0 is infinite and 0 / 0 is NaN.
    const Vector3 quotient = Vector3::op_Division({1, 0, 0}, 0.0f);
    EXPECT_TRUE(std::isinf(quotient.x));
    EXPECT_TRUE(std::isnan(quotient.y));
}

TEST_F(Vectors, IndexersAndConversions)
{
    Vector3 v{1, 2, 3};
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { v.get_Item(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { v.set_Item(-1, 0.0f); }), "IndexOutOfRangeException");
    Vector4 w{1, 2, 3, 4};
    EXPECT_EQ(w.get_Item(3), 4.0f);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { w.get_Item(4); }), "IndexOutOfRangeException");
    Vector2 u{1, 2};
    u.set_Item(1, 7.0f);
    EXPECT_EQ(u.y, 7.0f);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { u.get_Item(2); }), "IndexOutOfRangeException");

    // Narrowing drops the last component and widening fills it with zero, so w = 4 comes back as
    // 0, as does z = 7 in the next check.
    const Vector4 back = Vector4::op_Implicit(Vector4::op_Implicit(w));
    EXPECT_TRUE(back.EqualsValue({1, 2, 3, 0}));
    EXPECT_TRUE(Vector2::op_Implicit(Vector2::op_Implicit(Vector3{5, 6, 7})).EqualsValue({5, 6, 0}));
    EXPECT_TRUE(Vector4::op_Implicit(Vector2{5, 6}).EqualsValue({5, 6, 0, 0}));
}

TEST_F(Vectors, HashesShiftTheFloatPatterns)
{
    // h(1) = 0x3F800000; h(2) << 2 overflows to 0; h(3) >> 2 = 0x10100000.
    EXPECT_EQ(Vector3({1, 2, 3}).GetHashCode(), static_cast<int32_t>(0x3F800000u ^ 0x10100000u));
    // Right shifts keep the sign: h(-1) >> 2 = 0xEFE00000.
    EXPECT_EQ(Vector3({0, 0, -1}).GetHashCode(), static_cast<int32_t>(0xEFE00000u));
    // The w pattern is shifted right by one with its sign kept: 0xBF800000 becomes 0xDFC00000. The
    // zero components have an all-zero pattern and add nothing to the hash.
    EXPECT_EQ(Vector4({0, 0, 0, -1}).GetHashCode(), static_cast<int32_t>(0xDFC00000u));
    EXPECT_EQ(Vector2({0, 1}).GetHashCode(), static_cast<int32_t>(0x3F800000u << 2));
}

TEST_F(Vectors, EqualsWantsTheSameBoxedTypeAndTreatsNaNAsEqual)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 a{1, nan, 3};
    EXPECT_TRUE(a.Equals(BoxValue(a)));
    // The operator works on the distance, which is NaN here, so even a vector compared with itself
    // is unequal.
    EXPECT_FALSE(Vector3::op_Equality(a, a));
    EXPECT_FALSE(Vector3({1, 2, 3}).Equals(BoxValue(Vector4{1, 2, 3, 0})));
    EXPECT_FALSE(Vector3({1, 2, 3}).Equals(nullptr));
    EXPECT_FALSE(Vector3({1, 2, 3}).Equals(BoxValue(Vector3{1, 2, 4})));
}

TEST_F(Vectors, SlerpAndOrthoNormalizeGoThroughTheEngine)
{
    // Halfway along the 90 degree arc both components are sin 45. A straight-line blend would give
    // 0.5.
    const Vector3 half = Vector3::Slerp({1, 0, 0}, {0, 1, 0}, 0.5f);
    EXPECT_NEAR(half.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(half.y, 0.70710677f, 1e-5f);
    EXPECT_TRUE(Vector3::op_Equality(Vector3::Slerp({1, 0, 0}, {0, 1, 0}, 3.0f), {0, 1, 0})) << "t is clamped";

    Vector3 normal{0, 2, 0}, tangent{1, 1, 0};
    // Both arguments are changed in place: the normal is scaled to length 1, then the tangent
    // loses its part along it, (1, 1, 0) - (0, 1, 0).
    Vector3::OrthoNormalize(normal, tangent);
    EXPECT_TRUE(Vector3::op_Equality(normal, {0, 1, 0}));
    EXPECT_TRUE(Vector3::op_Equality(tangent, {1, 0, 0}));
}

TEST_F(Vectors, TextForms)
{
    // 2.25 is an exact tie in binary and still prints as 2.3, so ties round away from zero, not to
    // the even digit.
    EXPECT_EQ(apitest::Text(Vector3({1, 2.25f, -3}).ToString()), "(1.0, 2.3, -3.0)");
    EXPECT_EQ(apitest::Text(Vector3({1, 2.25f, -3}).ToString(ambrel::NewString("F3"))), "(1.000, 2.250, -3.000)");
    EXPECT_EQ(apitest::Text(Vector2({0.05f, 10}).ToString()), "(0.1, 10.0)");
    EXPECT_EQ(apitest::Text(Vector4({1, 2, 3, 4}).ToString()), "(1.0, 2.0, 3.0, 4.0)");
}
}

namespace
{
TEST(VectorAllocations, ArithmeticAllocatesNothingOnTheManagedHeap)
{
    apitest::StartEngineApi();
    using namespace VeltoEngine;
    Vector3 acc{0, 0, 0};
    // Read after the engine has started, so that start-up allocations stay out of the comparison.
    const int64_t before = ambrel::GetTotalAllocatedBytes();
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3 v{static_cast<float>(i), 1, 2};
        acc = Vector3::op_Addition(acc, Vector3::Cross(v.get_normalized(), Vector3::get_up()));
        acc = Vector3::ClampMagnitude(Vector3::Lerp(acc, v, 0.5f), 100.0f);
        acc.z += Vector3::Angle(acc, v) + Vector2::Distance({acc.x, acc.y}, {v.x, v.y});
        acc.x += Vector4::Dot(Vector4::op_Implicit(acc), Vector4::get_one()) * 1e-6f;
    }
    EXPECT_EQ(ambrel::GetTotalAllocatedBytes(), before);
    EXPECT_TRUE(std::isfinite(acc.x));
    // The measure sees allocations of this size: boxing in the loop shows.
    for (int i = 0; i < 1000; ++i)
        BoxValue(acc);
    EXPECT_GT(ambrel::GetTotalAllocatedBytes(), before);
}
}
