/*
 * Checks vectors, colours, rectangles and segment bounds, mostly against small tables of inputs
 * and worked results. The tables concentrate on the edges: zero or huge lengths, halves when
 * rounding, NaN, empty lists and boxes that only touch. OrthoNormalize is also tried on seeded
 * random vectors, where only the properties of the result can be checked.
 */
#include <gtest/gtest.h>

#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::Near;
using velto::test::RandomSource;

TEST(Vector, OrthoNormalize)
{
    RandomSource rng(1);
    for (int i = 0; i < 20; ++i)
    {
        Vector3f n = rng.Vector(), t = rng.Vector();
        OrthoNormalize(&n, &t);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(t), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(n, t), 0.0f, 1e-5f);
    }
    // A vanishing normal becomes x; a tangent along the normal is replaced.
    Vector3f n(0, 0, 0), t(0, 1, 0);
    OrthoNormalize(&n, &t);
    EXPECT_EQ(n, Vector3f(1, 0, 0));
    EXPECT_EQ(t, Vector3f(0, 1, 0));
    n = Vector3f(0, 0, 2);
    t = Vector3f(0, 0, 5);
    OrthoNormalize(&n, &t);
    EXPECT_EQ(t, OrthoNormalVector(n));
    // The input lengths are 1 or about 0.93, and the result must have unit length for both.
    for (const Vector3f& v : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0.1f, 0.2f, -0.9f)})
    {
        const Vector3f o = OrthoNormalVector(v);
        EXPECT_NEAR(Dot(o, v), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
}

TEST(Vector, SlerpVector3)
{
    const Vector3f x(2, 0, 0), y(0, 4, 0);
    EXPECT_TRUE(Near(SlerpVector3(x, y, 0.0f), x));
    EXPECT_TRUE(Near(SlerpVector3(x, y, 1.0f), y));
    // Halfway rotates by 45 degrees and blends the lengths.
    const float s = 3.0f * 0.70710677f;
    // Lengths 2 and 4 average to 3, and the direction (0.7071, 0.7071) makes each component about
    // 2.1213.
    EXPECT_TRUE(Near(SlerpVector3(x, y, 0.5f), Vector3f(s, s, 0)));
    // Opposite vectors turn about a perpendicular axis.
    const Vector3f half = SlerpVector3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    // Many axes are perpendicular to x, so only the length and the x component are fixed.
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-5f);
    EXPECT_NEAR(half.x, 0.0f, 1e-5f);
    // Near-parallel or tiny vectors blend linearly.
    EXPECT_EQ(SlerpVector3(Vector3f(0, 0, 0), y, 0.25f), y * 0.25f);
    EXPECT_EQ(SlerpVector3(x, x * 3.0f, 0.5f), x * 0.5f + x * 3.0f * 0.5f);
}

TEST(Vector, NormalizeRobust)
{
    struct Case
    {
        Vector3f in, out;
        float invLength;
    };
    // Vectors that are too short return (0, 1, 0) and an inverse length of 0. The last row has
    // squares of 1e60, beyond the float range, so the length needs scaling first.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 0.0f},
        {{1e-6f, 3, 0}, {0, 1, 0}, 1.0f / 3.0f},
        {{-4, 0, 3}, {-0.8f, 0, 0.6f}, 0.2f},
        {{0, 0, -2}, {0, 0, -1}, 0.5f},
        {{1e-6f, -1e-6f, 1e-5f}, {0, 1, 0}, 0.0f},
        {{1e30f, 1e30f, 0}, {0.70710677f, 0.70710677f, 0}, 0.70710677e-30f},
    };
    for (const Case& c : cases)
    {
        // No expected value is negative, so -1 shows up if the output is not written.
        float invLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.in, invLength);
        EXPECT_TRUE(Near(r, c.out, 1e-6f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        // The tolerance scales with the expected value; a fixed 1e-6 would accept 0 for 0.7e-30.
        EXPECT_NEAR(invLength, c.invLength, 1e-6f * (c.invLength + 1e-30f));
    }
}

TEST(Color, FloatToByteConversion)
{
    // 0.5 * 255 = 127.5 rounds up to 128, while 0.998 * 255 = 254.49 rounds down. NaN becomes 0.
    EXPECT_EQ(ColorRGBAToColor32(ColorRGBA(1.5f, -0.2f, 0.5f, 1.0f)), Color32(255, 0, 128, 255));
    EXPECT_EQ(ColorRGBAToColor32(ColorRGBA(std::nanf(""), 0.0f, 1.0f, 0.998f)), Color32(0, 0, 255, 254));
    const Color32 c(1, 2, 3, 4);
    EXPECT_EQ(c.GetWord(), 0x04030201u);
    EXPECT_EQ(Color32::FromWord(0x04030201u), c);
}

TEST(Rect, RoundToIntegerRect)
{
    struct Case
    {
        Rectf in;
        RectInt out;
    };
    // Halves round up, and both edges are rounded before the size is taken: from -0.5 with width
    // 10 the edges 0 and 10 give 10, and from 1.5 with width 3 the edges 2 and 5 give 3.
    const Case cases[] = {
        {{-0.5f, 0.4f, 10.0f, 2.2f}, {0, 0, 10, 3}},
        {{-3.7f, -0.6f, 1.0f, 1.0f}, {-4, -1, 4, 1}},
        {{1.5f, 2.49f, 3.0f, 0.0f}, {2, 2, 3, 0}},
        // A far edge below 0 counts as 0.
        {{-10.0f, 0.0f, 2.0f, 1.0f}, {-10, 0, 10, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRectfToRectInt(c.in), c.out) << c.in.x << " " << c.in.y;
    // Out of range and non-finite input saturates rather than failing.
    RoundRectfToRectInt(Rectf(1e30f, -1e30f, std::nanf(""), 1e38f));
}

TEST(Segments, BoundsAndBoxOverlap)
{
    EXPECT_FALSE(ComputeSegmentListBounds(nullptr, 0).IsValid());
    const SegmentRecord segments[] = {{7, {0, 0, 0}, {1, -2, 3}}, {9, {-1, 5, 0}, {0.5f, 0, 0}}};
    const MinMaxAABB b = ComputeSegmentListBounds(segments, 2);
    EXPECT_EQ(b.m_Min, Vector3f(-1, -2, 0));
    EXPECT_EQ(b.m_Max, Vector3f(1, 5, 3));

    // Box 1 starts at x = 1, exactly where the segment's box ends, so contact counts as overlap.
    // With a count of 1 only the distant box 0 is looked at.
    const AABB boxes[] = {{{10, 10, 10}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}};
    // Segment box: centre (0.5, -1, 1.5), extent (0.5, 1, 1.5): touches box 1.
    EXPECT_TRUE(SegmentBoundsIntersectAnyBox(segments[0], boxes, 2));
    EXPECT_FALSE(SegmentBoundsIntersectAnyBox(segments[0], boxes, 1));
    EXPECT_FALSE(SegmentBoundsIntersectAnyBox(segments[0], boxes, 0));
}
