/*
 * Checks that quaternions, matrices, Euler angles and look or from-to directions all describe the
 * same rotations. Most tests build a rotation one way, convert it and compare it with a second
 * route, often the local AxisAngle helper. Quaternions are generally compared through
 * SameRotation, because a conversion may return either sign. Degenerate input such as zero
 * vectors, opposite directions and quarter turns about x has its own expected results.
 */
#include <gtest/gtest.h>

#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::Near;
using velto::test::RandomSource;

namespace
{
// The axis must have length 1, or the result is not a unit quaternion. Half the angle goes in: a
// half turn about x gives sin = 1 and cos close to 0, so roughly (1, 0, 0, 0).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    if (CompareApproximately(a, b, tolerance) || CompareApproximately(a, -b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " "
                                         << b.y << " " << b.z << " " << b.w;
}
}

TEST(Rotation, QuaternionMatrixRoundTripCoversEveryBranch)
{
    RandomSource rng(1);
    std::vector<Quaternionf> rotations;
    for (int i = 0; i < 30; ++i)
        rotations.push_back(rng.Rotation());
    // Half turns take the branches with a non-positive trace.
    rotations.push_back(AxisAngle(Vector3f(1, 0, 0), 3.1415927f));
    // The trace is 1 + 2 * cos(angle), which is -1 for a half turn. A turn about y has the
    // diagonal (-1, 1, -1), so each of the three axes makes a different entry the largest.
    rotations.push_back(AxisAngle(Vector3f(0, 1, 0), 3.1415927f));
    rotations.push_back(AxisAngle(Vector3f(0, 0, 1), 3.1415927f));
    rotations.push_back(Quaternionf::identity());
    for (const Quaternionf& q : rotations)
    {
        Matrix3x3f m3;
        QuaternionToMatrix3x3(q, m3);
        Quaternionf back;
        MatrixToQuaternion(m3, back);
        EXPECT_TRUE(SameRotation(back, q));
        Matrix4x4f m4;
        QuaternionToMatrix4x4(q, m4);
        MatrixToQuaternion(m4, back);
        EXPECT_TRUE(SameRotation(back, q));
        EXPECT_EQ(m4.Get(3, 3), 1.0f);
        EXPECT_EQ(m4.GetPosition(), Vector3f::zero());
        // The matrix rotates like the quaternion.
        const Vector3f v(0.3f, -2.0f, 1.5f);
        EXPECT_TRUE(Near(m3.MultiplyVector3(v), RotateVectorByQuat(q, v)));
    }
}

TEST(Rotation, EulerAnglesApplyZThenXThenY)
{
    RandomSource rng(2);
    for (int i = 0; i < 30; ++i)
    {
        // The x angle stays inside a quarter turn (about 1.5708), where y and z can still be told
        // apart.
        const Vector3f e(rng.Range(-1.4f, 1.4f), rng.Range(-3.0f, 3.0f), rng.Range(-3.0f, 3.0f));
        const Quaternionf q = QuaternionFromEuler(e);
        // The rightmost factor acts first, which gives the order z, x, y.
        const Quaternionf expected = (AxisAngle(Vector3f(0, 1, 0), e.y) * AxisAngle(Vector3f(1, 0, 0), e.x)) *
                                     AxisAngle(Vector3f(0, 0, 1), e.z);
        EXPECT_TRUE(SameRotation(q, expected));
        // Back to angles: the same rotation, angles wrapped into [0, 2 pi).
        const Vector3f back = EulerFromQuaternion(q);
        for (int k = 0; k < 3; ++k)
        {
            // A little slack below zero allows for rounding at the wrap.
            EXPECT_GE(back[k], -0.0001f);
            EXPECT_LT(back[k], 6.2831855f);
        }
        EXPECT_TRUE(SameRotation(QuaternionFromEuler(back), q, 1e-4f));
    }
}

TEST(Rotation, MatrixToEulerEdgeCases)
{
    struct Case
    {
        Vector3f axis;
        float degrees;
        bool ok;
        Vector3f angles;
    };
    // At 90 degrees about x, the y and z turns share an axis, so the split is ambiguous: the call
    // returns false but still fills in angles, with z set to 0. Negative angles wrap: -90 becomes
    // 270 degrees (4.712389) and -10 becomes 350 (6.1086524).
    const Case cases[] = {
        {{1, 0, 0}, 90.0f, false, {1.5707964f, 0, 0}},
        {{1, 0, 0}, -90.0f, false, {4.712389f, 0, 0}},
        {{0, 1, 0}, -10.0f, true, {0, 6.1086524f, 0}},
        {{0, 0, 1}, 30.0f, true, {0, 0, 0.5235988f}},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.MakeAxisAngle(c.axis, c.degrees * 3.1415927f / 180.0f);
        Vector3f angles;
        EXPECT_EQ(MatrixToEuler(m, angles), c.ok) << c.degrees;
        EXPECT_TRUE(Near(angles, c.angles, 1e-4f)) << c.degrees;
        if (!c.ok)
        {
            EXPECT_EQ(angles.z, 0.0f);
        }
    }
}

TEST(Rotation, SlerpTakesShorterArcAndBlendsNearEnds)
{
    RandomSource rng(3);
    const Quaternionf q = rng.Rotation();
    // q and -q have a dot product of -1, so one of them has to be negated before blending. After
    // that both ends are equal and every t gives q.
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
        EXPECT_TRUE(CompareApproximately(Slerp(q, -q, t), q, 1e-6f)) << t;

    const Quaternionf a = Quaternionf::identity();
    const Quaternionf b = AxisAngle(Vector3f(0, 0, 1), 1.2f);
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), AxisAngle(Vector3f(0, 0, 1), 0.6f)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 1.0f), b));

    // A cosine of exactly 0.95 takes the normalised blend.
    const Quaternionf c(0.0f, 0.0f, 0.31224990f, 0.95f);
    // Makes sure the input sits exactly on the threshold; otherwise the comparison below could be
    // testing the other branch.
    ASSERT_EQ(Dot(a, c), 0.95f);
    const Quaternionf blend = Normalize(a + (c - a) * 0.25f);
    const Quaternionf s = Slerp(a, c, 0.25f);
    // Exact equality, because a true spherical blend would differ only slightly and could slip
    // through a tolerance.
    EXPECT_EQ(s.z, blend.z);
    EXPECT_EQ(s.w, blend.w);
}

TEST(Rotation, LookRotation)
{
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &m));
    // Column 2 is the view direction brought to length 1, column 1 is up and column 0 is the side
    // axis.
    EXPECT_TRUE(Near(m.GetColumn(2), Vector3f(0, 0, 1)));
    EXPECT_TRUE(Near(m.GetColumn(0), Vector3f(1, 0, 0)));
    EXPECT_TRUE(Near(m.GetColumn(1), Vector3f(0, 1, 0)));

    struct Case
    {
        Vector3f view, up;
    };
    // No basis can be built from a view parallel to up, a zero view or one that is too short.
    for (const Case& c : {Case{{0, 3, 0}, {0, 1, 0}}, Case{{0, 0, 0}, {0, 1, 0}}, Case{{1e-6f, 0, 0}, {0, 1, 0}}})
    {
        Matrix3x3f out;
        // Starts as a scale of 5, so the check below proves that a failed call writes identity;
        // indices 0, 4 and 8 are the diagonal.
        out.MakeScale(Vector3f(5, 5, 5));
        EXPECT_FALSE(LookRotationToMatrix(c.view, c.up, &out));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(out[i], i % 4 == 0 ? 1.0f : 0.0f);
        // Unlike the matrix version, a failed call here leaves the output as it was.
        Quaternionf q(9, 9, 9, 9);
        EXPECT_FALSE(QuaternionFromLookDirection(c.view, c.up, &q));
        EXPECT_EQ(q.x, 9.0f);
    }

    Quaternionf q;
    ASSERT_TRUE(QuaternionFromLookDirection(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_TRUE(Near(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Vector3f(1, 0, 0)));
}

TEST(Rotation, FromToRotationMapsFromOntoTo)
{
    RandomSource rng(4);
    // Opposite vectors have a zero cross product, so the turning axis must be found another way;
    // one such pair lies off the coordinate axes. Equal vectors are the other case without a cross
    // product.
    std::vector<std::pair<Vector3f, Vector3f>> pairs = {
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 0, -1}},
        {{1, 0, 0}, {1, 0, 0}},  {{0, 1, 0}, {1, 0, 0}},  {{0.6f, 0.8f, 0}, {-0.6f, -0.8f, 0}},
    };
    for (int i = 0; i < 20; ++i)
        pairs.push_back({Normalize(rng.Vector()), Normalize(rng.Vector())});
    for (const auto& [from, to] : pairs)
    {
        Matrix3x3f m;
        m.MakeFromToRotation(from, to);
        EXPECT_TRUE(Near(m.MultiplyVector3(from), to, 1e-5f));
        // The quaternion version accepts any length, so the inputs are scaled by 3 and 0.5; the
        // matrix version above is given unit vectors.
        const Quaternionf q = FromToQuaternion(from * 3.0f, to * 0.5f);
        EXPECT_TRUE(Near(RotateVectorByQuat(q, from), to, 1e-5f));
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
    }
    // A zero or nearly zero vector has no usable direction, so the result is exactly identity.
    EXPECT_EQ(FromToQuaternion(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::identity());
    EXPECT_EQ(FromToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1e-6f, 0)), Quaternionf::identity());
}

TEST(Rotation, AxisAngleMatrixMatchesQuaternion)
{
    RandomSource rng(5);
    for (int i = 0; i < 10; ++i)
    {
        const Vector3f axis = Normalize(rng.Vector());
        const float angle = rng.Range(-3.0f, 3.0f);
        Matrix3x3f m, expected;
        m.MakeAxisAngle(axis, angle);
        // Comparing matrices avoids the sign question, as q and -q produce the same matrix.
        QuaternionToMatrix3x3(AxisAngle(axis, angle), expected);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m[k], expected[k], 1e-5f);
    }
}
