/*
 * Checks the 4x4 and 3x3 matrix code against hand-worked values and against itself. Composite
 * constructions are compared with plain products, and fast affine routines with the general ones.
 * Inverses are multiplied back to identity, and singular input must give false and a zeroed
 * result. Random input comes from seeded sources, so a failure repeats. A tolerance of zero means
 * both sides must agree exactly, which holds only while they do the same arithmetic.
 */
#include <gtest/gtest.h>

#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::Near;
using velto::test::RandomSource;

// An element's index is row + 4 * column, so element 12 is row 0 of column 3, while Get takes the
// row first. Points pick up the translation; vectors do not.
TEST(Matrix4x4, StorageIsColumnMajorWithTranslationInColumnThree)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m.Get(1, 3), 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_TRUE(Near(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4)));
    EXPECT_TRUE(Near(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1)));
}

TEST(Matrix4x4, ConstructionsAgreeWithProducts)
{
    RandomSource rng;
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f t = rng.Vector(), s = rng.Vector(0.1f, 3.0f);
        const Quaternionf q = rng.Rotation();
        Matrix4x4f T, R, S, trs;
        T.MakeTranslation(t);
        QuaternionToMatrix4x4(q, R);
        S.MakeScale(s);
        trs.MakeTranslationRotationScale(t, q, s);
        // Read from the right: scale first, then rotate, then translate.
        EXPECT_TRUE(Near(trs, T * R * S, 1e-5f));

        Matrix4x4f tr, inverse;
        tr.MakeTranslationRotation(t, q);
        EXPECT_TRUE(Near(tr, T * R, 1e-5f));
        inverse.MakeInverseTranslationRotation(t, q);
        // Looser than the checks above, because translations of up to 10 per axis have to cancel
        // out.
        EXPECT_TRUE(Near(inverse * tr, Matrix4x4f::identity, 1e-4f));

        // Translate and ScaleAxes are post-multiplications.
        Matrix4x4f a = trs, b = trs;
        a.Translate(t);
        EXPECT_TRUE(Near(a, trs * T, 1e-4f));
        b.ScaleAxes(s);
        EXPECT_TRUE(Near(b, trs * S, 1e-5f));
        Matrix4x4f c = trs;
        c.PostMultiply(R);
        // Exact match: PostMultiply has to give the same values as operator*.
        EXPECT_TRUE(Near(c, trs * R, 0.0f));
    }
}

TEST(Matrix4x4, AxesAreColumnsOrRows)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), p(-1, -2, -3);
    Matrix4x4f cols, rows, withPosition;
    cols.MakeFromColumns(a, b, c);
    rows.MakeFromAxes(a, b, c);
    // The position comes first in the argument list, before the three axes.
    withPosition.MakeFromAxesAndPosition(p, a, b, c);
    EXPECT_EQ(cols.GetAxisY(), b);
    EXPECT_EQ(cols.GetPosition(), Vector3f::zero());
    EXPECT_EQ(withPosition.GetPosition(), p);
    EXPECT_EQ(withPosition.Get(3, 3), 1.0f);
    Matrix4x4f transposed = cols;
    transposed.Transpose();
    EXPECT_TRUE(Near(transposed, rows, 0.0f));
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f p;
    // A 90 degree field of view gives a cotangent of 1 on the diagonal. With near 0.5 and far 100,
    // the depth terms are (far + near) / (near - far) = 100.5 / -99.5 and 2 * far * near / (near -
    // far) = 100 / -99.5.
    p.MakePerspective(90.0f, 1.0f, 0.5f, 100.0f);
    EXPECT_NEAR(p.Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(p.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_EQ(p.Get(3, 3), 0.0f);
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(p.Get(2, 2), 100.5f / -99.5f);
    EXPECT_FLOAT_EQ(p.Get(2, 3), 100.0f / -99.5f);
    // The near and far planes land on -1 and +1 of the clip cube.
    Vector3f ndc;
    // The camera looks down -z, so w is 0.5 here: x and y become 0.5 / 0.5 = 1, and z becomes -0.5
    // / 0.5 = -1.
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0.5f, 0.5f, -0.5f), ndc));
    EXPECT_TRUE(Near(ndc, Vector3f(1, 1, -1)));
    ASSERT_TRUE(p.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), ndc));
    EXPECT_NEAR(ndc.z, 1.0f, 1e-5f);
    // At z = 0, w is 0 and cannot be divided by, so the call returns false and writes a zero
    // point.
    EXPECT_FALSE(p.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), ndc));
    EXPECT_EQ(ndc, Vector3f::zero());

    // A symmetric frustum is the same perspective; note top before bottom.
    Matrix4x4f f;
    f.MakeFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 100.0f);
    EXPECT_TRUE(Near(f, p, 1e-5f));
    // Off centre: (right + left) / (right - left) = 2 / 4 = 0.5, and (top + bottom) / (top -
    // bottom) = 2 / 2 = 1.
    f.MakeFrustum(-1.0f, 3.0f, 2.0f, 0.0f, 1.0f, 10.0f);
    EXPECT_FLOAT_EQ(f.Get(0, 2), 0.5f);
    EXPECT_FLOAT_EQ(f.Get(1, 2), 1.0f);

    Matrix4x4f cot;
    cot.MakePerspectiveCotangent(2.0f, 1.0f, 10.0f);
    EXPECT_EQ(cot.Get(0, 0), 2.0f);
    EXPECT_EQ(cot.Get(1, 1), 2.0f);

    Matrix4x4f o;
    // Bottom comes before top here, unlike in MakeFrustum. The box corners must land on the
    // corners of the clip cube, with near 1 at z = -1 and far 11 at z = -11.
    o.MakeOrthographic(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 11.0f);
    EXPECT_TRUE(Near(o.MultiplyPoint3(Vector3f(-2, -1, -1)), Vector3f(-1, -1, -1)));
    EXPECT_TRUE(Near(o.MultiplyPoint3(Vector3f(6, 3, -11)), Vector3f(1, 1, 1)));
    EXPECT_EQ(o.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, GaussJordanInverse)
{
    RandomSource rng(7);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f m = rng.Matrix();
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrixGaussJordan(m, inv));
        // A determinant near zero magnifies rounding errors, so only the better conditioned
        // matrices are multiplied back.
        if (std::fabs(m.GetDeterminant()) > 0.1)
        {
            EXPECT_TRUE(Near(m * inv, Matrix4x4f::identity, 1e-3f));
        }
        // In place gives the same result.
        Matrix4x4f inPlace = m;
        // Source and destination are the same object, so the input must be read before it is
        // overwritten.
        ASSERT_TRUE(InvertMatrixGaussJordan(inPlace, inPlace));
        EXPECT_TRUE(Near(inPlace, inv, 0.0f));
    }
    // A pivot search that needs row exchanges.
    Matrix4x4f permutation;
    permutation.MakeZero();
    // The whole diagonal is zero and the only 1 in column 0 sits in row 1, so elimination cannot
    // start without a swap. The inverse of a permutation is its transpose, and 0 and 1 involve no
    // rounding.
    permutation.Get(0, 3) = permutation.Get(1, 0) = permutation.Get(2, 1) = permutation.Get(3, 2) = 1.0f;
    Matrix4x4f inv;
    ASSERT_TRUE(InvertMatrixGaussJordan(permutation, inv));
    Matrix4x4f transposed = permutation;
    EXPECT_TRUE(Near(inv, transposed.Transpose(), 0.0f));
}

TEST(Matrix4x4, SingularMatricesGiveFalseAndZeros)
{
    for (int zeroColumn = 0; zeroColumn < 4; ++zeroColumn)
    {
        // The column number doubles as the seed, so each case has different values in its other
        // columns.
        Matrix4x4f m = RandomSource(zeroColumn).Matrix();
        for (int r = 0; r < 4; ++r)
            m.Get(r, zeroColumn) = 0.0f;
        // Starts as identity, so the zeros below prove that a failed call writes its output.
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(InvertMatrixGaussJordan(m, out)) << zeroColumn;
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(out[e], 0.0f);
    }
    Matrix4x4f zero, out;
    zero.MakeZero();
    EXPECT_FALSE(InvertMatrixGaussJordan(zero, out));
}

TEST(Matrix4x4, AffineInverse)
{
    struct Case
    {
        float scale;
        bool ok;
    };
    // det^2 = 1e-30 fails, 1e-24 succeeds.
    for (const Case& c : {Case{1e-5f, false}, Case{1e-4f, true}, Case{1.0f, true}})
    {
        Matrix4x4f m, out;
        m.MakeScale(Vector3f(c.scale, c.scale, c.scale));
        m.SetPosition(Vector3f(1, 2, 3));
        EXPECT_EQ(Matrix4x4f::InvertAffine(m, out), c.ok) << c.scale;
        if (!c.ok)
        {
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(out[e], 0.0f);
        }
        else
        {
            EXPECT_TRUE(Near(m * out, Matrix4x4f::identity, 1e-4f));
        }
    }
    RandomSource rng(3);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f m = rng.Affine();
        Matrix4x4f affine, general;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
        ASSERT_TRUE(InvertMatrixGaussJordan(m, general));
        EXPECT_TRUE(Near(affine, general, 1e-4f));
        // Compared exactly: the bottom row of an affine inverse is 0, 0, 0, 1, with no rounding
        // allowed.
        EXPECT_EQ(affine.Get(3, 3), 1.0f);
        EXPECT_EQ(affine.Get(3, 0), 0.0f);
    }
}

TEST(Matrix4x4, AffineProductMatchesGeneralProduct)
{
    RandomSource rng(11);
    const Matrix4x4f a = rng.Affine(), b = rng.Affine();
    Matrix4x4f out;
    MultiplyAffineMatrices(a, b, out);
    EXPECT_TRUE(Near(out, a * b, 1e-4f));
    // The bottom row must stay exact here too, although the rest is compared within a tolerance.
    EXPECT_EQ(out.Get(3, 0), 0.0f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, DeterminantInDouble)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, 3, 4));
    EXPECT_EQ(m.GetDeterminant(), 24.0);
    Matrix4x4f swap = Matrix4x4f::identity;
    // Swapping two axes mirrors space, hence the determinant of -1.
    swap.Get(0, 0) = swap.Get(1, 1) = 0.0f;
    swap.Get(0, 1) = swap.Get(1, 0) = 1.0f;
    EXPECT_EQ(swap.GetDeterminant(), -1.0);
    RandomSource rng(5);
    const Matrix4x4f a = rng.Matrix(), b = rng.Matrix();
    // The determinant of a product is the product of the determinants; the slack covers the float
    // rounding in a * b.
    EXPECT_NEAR((a * b).GetDeterminant(), a.GetDeterminant() * b.GetDeterminant(), 1e-3);
}

TEST(Matrix4x4, ToleranceComparisonsAreInclusive)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // 0.25 is exact in binary, so the difference equals the tolerance and shows that the limit
    // itself passes.
    m[7] = 0.25f;
    EXPECT_TRUE(m.IsIdentity(0.25f));
    EXPECT_FALSE(m.IsIdentity(0.2499f));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(m, Matrix4x4f::identity, 0.25f));
    // NaN must not pass, however wide the tolerance.
    m[7] = std::nanf("");
    EXPECT_FALSE(m.IsIdentity(1.0f));
}

TEST(Matrix4x4, ClassifyScale)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // Kind 0 is no scale, 1 uniform and 2 non-uniform. A flattened axis counts as non-uniform,
    // 1.000001 falls within the 1e-5 tolerance, and equal negative factors are still uniform.
    const Case cases[] = {
        {{1, 1, 1}, 0},
        {{2, 2, 2}, 1},
        {{1, 2, 1}, 2},
        {{1, 0, 1}, 2},
        {{1.000001f, 1, 1}, 0},
        {{-2, -2, -2}, 1},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // Rotation and translation are mixed in because neither may affect the result.
        m.MakeTranslationRotationScale(Vector3f(5, 6, 7), QuaternionFromEuler(Vector3f(0.3f, 0.2f, 0.1f)), c.scale);
        EXPECT_EQ(ClassifyMatrixScale(m, 1e-5f), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, ArrayTransformsFollowStridesAndCounts)
{
    RandomSource rng(9);
    const Matrix4x4f m = rng.Affine();
    struct Vertex
    {
        Vector3f position;
        float pad;
    };
    Vertex in[5];
    Vector3f out[5];
    for (Vertex& v : in)
        v = Vertex{rng.Vector(), 7.0f};
    // The strides differ: input steps over the pad after each position, while output is tightly
    // packed.
    TransformPoints3x4(m, &in[0].position, sizeof(Vertex), out, sizeof(Vector3f), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], m.MultiplyPoint3(in[i].position));
    TransformDirections3x3(m, &in[0].position, sizeof(Vertex), out, sizeof(Vector3f), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], m.MultiplyVector3(in[i].position));

    // In place, and counts of zero or less do nothing.
    Vector3f points[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3f before[3] = {points[0], points[1], points[2]};
    TransformPoints3x3(m, points, points, 0);
    TransformPoints3x3(m, points, points, -4);
    TransformPoints3x4(m, points, 12, points, 12, -1);
    EXPECT_EQ(points[2], before[2]);
    TransformPoints3x3(m, points, points, 3);
    // Working in place requires reading all three components of a point before writing any, hence
    // the comparison with the saved copies.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i], m.MultiplyVector3(before[i]));
}

TEST(Matrix3x3, InverseAndNormalMatrix)
{
    RandomSource rng(2);
    Matrix4x4f trs = rng.Affine();
    Matrix3x3f m;
    m.FromMatrix4x4(trs);
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f product = m * inv;
    Matrix3x3f identity;
    identity.MakeIdentity();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product[i], identity[i], 1e-5f);
    Matrix3x3f normal = m;
    ASSERT_TRUE(normal.InvertTranspose());
    // The inverse transpose must hold the same values as the plain inverse with row and column
    // exchanged.
    EXPECT_EQ(normal.Get(0, 1), inv.Get(1, 0));

    Matrix3x3f singular;
    // A zero y scale flattens space, so there is no inverse and the matrix itself is overwritten
    // with zeros.
    singular.MakeScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}
