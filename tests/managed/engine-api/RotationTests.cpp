/*
 * Checks the arithmetic of quaternions and 4x4 matrices by calling the value types directly from
 * C++, without the invoker. Rotations are mostly judged by where they carry a known point, which
 * leaves the sign of the quaternion open. Matrix tests rely on column-major storage, flat index =
 * row + 4 * column, and on column vectors. Results of trigonometry are compared within a
 * tolerance, while copied or integer-valued elements are compared exactly. Managed exceptions are
 * caught by a helper that returns the class name.
 */
#include <cmath>
#include <limits>

#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using namespace VeltoEngine;

class Rotations : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

// A failure is reported at the lines in here, not at the caller. Angles read back from a
// quaternion are given the wider 1e-3 by their callers, as they are in degrees and pass through
// trigonometry twice.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(Rotations, TurningPoints)
{
    EXPECT_TRUE(Quaternion::op_Multiply(Quaternion::get_identity(), Vector3{1, 2, 3}).EqualsValue({1, 2, 3}));
    const Quaternion yaw = Quaternion::Euler(Vector3{0, 90, 0});
    ExpectNear(Quaternion::op_Multiply(yaw, Vector3{0, 0, 1}), {1, 0, 0});
    // The product turns by the right operand first.
    const Quaternion pitch = Quaternion::Euler(90, 0, 0);
    // Pitch takes +z to -y and yaw leaves -y alone, so the result is (0, -1, 0). In the opposite
    // order yaw would give +x, which pitch leaves alone.
    const Vector3 both = Quaternion::op_Multiply(Quaternion::op_Multiply(yaw, pitch), Vector3{0, 0, 1});
    ExpectNear(both, Quaternion::op_Multiply(yaw, Quaternion::op_Multiply(pitch, Vector3{0, 0, 1})));
    ExpectNear(yaw.get_eulerAngles(), {0, 90, 0}, 1e-3f);
    // Three different angles, so that swapped axes or a wrong order of turns would show.
    ExpectNear(Quaternion::Euler(10, 20, 30).get_eulerAngles(), {10, 20, 30}, 1e-3f);
}

TEST_F(Rotations, InequalityAtTheDotThreshold)
{
    const Quaternion one{0, 0, 0, 1};
    // Against the identity the dot product is simply the other w. At 0.999999 the two count as
    // different, at 0.9999995 as equal.
    EXPECT_TRUE(Quaternion::op_Inequality(one, Quaternion{0, 0, 0, 0.999999f}));
    EXPECT_FALSE(Quaternion::op_Inequality(one, Quaternion{0, 0, 0, 0.9999995f}));
    EXPECT_TRUE(Quaternion::op_Inequality(one, Quaternion{0, 0, 0, -1})) << "the negation is unequal";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The dot product is NaN here, and an ordered comparison with NaN is false, so the operator
    // does not report a difference.
    EXPECT_FALSE(Quaternion::op_Inequality(one, Quaternion{nan, 0, 0, 1}));
}

TEST_F(Rotations, EngineConstructors)
{
    // The axis has length 2 and must be normalised first: y is then sin(90°) = 1, not 2. The w
    // below is the float cosine of a quarter turn, which is a tiny negative number instead of
    // zero.
    const Quaternion axis = Quaternion::AngleAxis(180, {0, 2, 0});
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);
    EXPECT_NEAR(axis.w, -4.37e-8f, 1e-8f);
    // An axis without direction gives the exact identity, not NaN from dividing by zero length.
    EXPECT_TRUE(Quaternion::AngleAxis(90, {0, 0, 0}).Equals(BoxValue(Quaternion::get_identity())));
    ExpectNear(Quaternion::op_Multiply(Quaternion::FromToRotation({1, 0, 0}, {0, 0, 3}), Vector3{2, 0, 0}), {0, 0, 2});
    ExpectNear(Quaternion::op_Multiply(Quaternion::LookRotation({1, 0, 0}), Vector3{0, 0, 1}), {1, 0, 0});
    // Forward and up are parallel, so their cross product is zero and gives no right axis. The
    // rotation must still carry +z onto forward.
    ExpectNear(Quaternion::op_Multiply(Quaternion::LookRotation({0, 1, 0}, {0, 1, 0}), Vector3{0, 0, 1}), {0, 1, 0});
    const Quaternion half = Quaternion::Slerp(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    ExpectNear(half.get_eulerAngles(), {0, 45, 0}, 1e-3f);
    const Quaternion q{0, 0.6f, 0, 0.8f};
    // Both ends are the same rotation with opposite signs. A plain average would be all zeros, so
    // one side has to be negated before mixing.
    const Quaternion lerped = Quaternion::Lerp(q, Quaternion{-q.x, -q.y, -q.z, -q.w}, 0.5f);
    EXPECT_NEAR(lerped.y, 0.6f, 1e-6f);
    EXPECT_NEAR(lerped.w, 0.8f, 1e-6f);
    // The squared length is 1 + 4 + 9 + 4 = 18, and a full inverse would divide by it. Callers get
    // a true inverse only from a unit quaternion.
    const Quaternion inverse = Quaternion::Inverse({1, 2, 3, 2});
    EXPECT_EQ(inverse.x, -1.0f);
    EXPECT_EQ(inverse.w, 2.0f) << "a conjugate, not divided by the length";
}

TEST_F(Rotations, QuaternionIndexHashAndText)
{
    Quaternion q{0, 0, 0, 1};
    q.set_Item(2, 0.5f);
    EXPECT_EQ(q.z, 0.5f);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { q.set_Item(4, 1.0f); }), "IndexOutOfRangeException");
    EXPECT_EQ(q.GetHashCode(), Vector4({0, 0, 0.5f, 1}).GetHashCode());
    // The components match, but the boxed type differs, and that alone makes Equals false.
    EXPECT_FALSE(q.Equals(BoxValue(Vector4{0, 0, 0.5f, 1})));
    EXPECT_EQ(apitest::Text(Quaternion::get_identity().ToString()), apitest::Text(Vector4({0, 0, 0, 1}).ToString()));
}

TEST_F(Rotations, MatrixElementsAreColumnMajor)
{
    Matrix4x4 m{};
    // Each element holds its own flat index, so the expected values below can be read as
    // positions.
    for (int i = 0; i < 16; ++i)
        m.set_Item(i, static_cast<float>(i));
    EXPECT_EQ(m.get_Item(1, 2), 9.0f);
    EXPECT_EQ(m.m12, 9.0f);
    // Only the combined index is checked, not row and column separately: (4, 0) silently reads
    // element (0, 1), whereas (0, 4) gives 16 and throws.
    EXPECT_EQ(m.get_Item(4, 0), 4.0f) << "row 4 reaches flat index 4";
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { m.get_Item(0, 4); }), "IndexOutOfRangeException");
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { m.set_Item(16, 0.0f); }), "IndexOutOfRangeException");
    EXPECT_TRUE(m.GetColumn(1).EqualsValue({4, 5, 6, 7}));
    EXPECT_TRUE(m.GetRow(1).EqualsValue({1, 5, 9, 13}));
    m.SetRow(0, {-1, -2, -3, -4});
    EXPECT_EQ(m.m03, -4.0f);
    // This writes flat indices 12 to 15 and so also replaces the m03 set through the row above.
    m.SetColumn(3, {20, 21, 22, 23});
    EXPECT_EQ(m.m13, 21.0f);
}

TEST_F(Rotations, MatrixEqualityUsesTheVectorTolerance)
{
    EXPECT_TRUE(Matrix4x4::op_Equality(Matrix4x4::get_identity(), Matrix4x4::Scale({1, 1, 1})));
    Matrix4x4 nearly = Matrix4x4::get_identity();
    // An error of 1e-6 passes the operator but not Equals, which compares exactly; 1e-4 fails the
    // operator too.
    nearly.m21 = 1e-6f;
    EXPECT_TRUE(Matrix4x4::op_Equality(Matrix4x4::get_identity(), nearly));
    EXPECT_FALSE(Matrix4x4::get_identity().Equals(BoxValue(nearly)));
    EXPECT_TRUE(Matrix4x4::get_identity().Equals(BoxValue(Matrix4x4::Scale({1, 1, 1}))));
    nearly.m21 = 1e-4f;
    EXPECT_TRUE(Matrix4x4::op_Inequality(Matrix4x4::get_identity(), nearly));
}

TEST_F(Rotations, MatrixProductsAndEngineOperations)
{
    const Vector3 p{1, 2, 3}, v{4, -5, 6};
    const Matrix4x4 move = Matrix4x4::TRS(p, Quaternion::get_identity(), {1, 1, 1});
    EXPECT_TRUE(move.MultiplyPoint3x4(v).EqualsValue({5, -3, 9}));
    EXPECT_TRUE(move.MultiplyPoint(v).EqualsValue({5, -3, 9}));
    // A direction ignores the translation, so v comes back unchanged, while the point calls add p.
    EXPECT_TRUE(move.MultiplyVector(v).EqualsValue(v));
    const Matrix4x4 back = move.get_inverse();
    EXPECT_TRUE(Matrix4x4::op_Multiply(back, move).get_isIdentity());
    EXPECT_TRUE(Matrix4x4::op_Equality(Matrix4x4::op_Multiply(move, Matrix4x4::get_identity()), move));
    const Vector4 w = Matrix4x4::op_Multiply(move, Vector4{1, 1, 1, 1});
    EXPECT_TRUE(w.EqualsValue({2, 3, 4, 1}));
    EXPECT_EQ(move.get_transpose().m30, 1.0f);

    // Starts as the identity so that the zero matrix afterwards proves that a failed Invert writes
    // its output.
    Matrix4x4 result = Matrix4x4::get_identity();
    Matrix4x4 singular = Matrix4x4::get_zero();
    EXPECT_FALSE(Matrix4x4::Invert(singular, result));
    EXPECT_TRUE(result.Equals(BoxValue(Matrix4x4::get_zero())));
    EXPECT_TRUE(Matrix4x4::Inverse(singular).Equals(BoxValue(Matrix4x4::get_zero())));
    Matrix4x4 m = move;
    EXPECT_TRUE(Matrix4x4::Invert(m, result));
    EXPECT_TRUE(Matrix4x4::op_Equality(result, back));

    // A zero w is not guarded.
    Matrix4x4 flat = Matrix4x4::get_identity();
    // The bottom row is now all zeros, so w is 0 and x becomes 1 / 0, infinity.
    flat.m33 = 0.0f;
    EXPECT_TRUE(std::isinf(flat.MultiplyPoint({1, 0, 0}).x));

    const Matrix4x4 ortho = Matrix4x4::Ortho(-1, 1, -1, 1, 0.1f, 10);
    // The scale is 2 / (right - left) = 2 / 2 = 1.
    EXPECT_EQ(ortho.m00, 1.0f);
    const Matrix4x4 perspective = Matrix4x4::Perspective(90, 1, 0.1f, 10);
    // Half of the 90 degree field of view is 45, and 1 / tan(45°) = 1. The -1 in m32 makes w the
    // negated z.
    EXPECT_NEAR(perspective.m11, 1.0f, 1e-5f);
    EXPECT_EQ(perspective.m32, -1.0f);

    // Starting from zero shows that SetTRS fills the bottom row as well, since m33 must end up 1.
    Matrix4x4 trs = Matrix4x4::get_zero();
    trs.SetTRS({0, 0, 0}, Quaternion::get_identity(), {2, 3, 4});
    EXPECT_TRUE(Matrix4x4::op_Equality(trs, Matrix4x4::Scale({2, 3, 4})));
}

TEST_F(Rotations, MatrixTextIsInRowOrder)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    // Row 0, column 3 ends the first printed line; text in storage order would show 7 on the
    // fourth line instead.
    m.m03 = 7;
    const std::string text = apitest::Text(m.ToString());
    EXPECT_EQ(text.substr(0, text.find('\n')), "1.00000\t0.00000\t0.00000\t7.00000");
    const std::string formatted = apitest::Text(m.ToString(ambrel::NewString("F1")));
    EXPECT_EQ(formatted.substr(0, formatted.find('\n')), "1.0\t0.0\t0.0\t7.0");
    EXPECT_NE(m.GetHashCode(), Matrix4x4::get_zero().GetHashCode());
}
}
