/*
 * Checks the geometry helpers for view frustums: corner extraction, slicing, polygon clipping,
 * clipping to a box with extrusion, bounding spheres, spot light pyramids and screen rectangles.
 * Corners pass through the tests in one fixed order, four near ones and then four far ones, each
 * ring starting at the lower left and running round through the lower right. Clipping writes to
 * fixed-size arrays with byte counters, so besides exact results the tests feed it oversized and
 * non-finite input. Several of those calls have no expectation and only need to return.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/math/Bounds.h"
#include "core/math/FrustumShapes.h"
#include "core/math/Matrix4x4.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::Near;
using velto::test::RandomSource;

namespace
{
// Returns void because the ASSERT macros require it. A failed inversion leaves only this helper,
// so the caller goes on with corners that were not filled in.
void PerspectiveCorners(float fov, float aspect, float zNear, float zFar, Vector3f corners[8])
{
    Matrix4x4f projection, inverse;
    projection.MakePerspective(fov, aspect, zNear, zFar);
    ASSERT_TRUE(InvertMatrixGaussJordan(projection, inverse));
    GetFrustumCornersFromMatrix(inverse, corners);
}
}

TEST(FrustumShapes, CornersFromMatrix)
{
    Vector3f c[8];
    GetFrustumCornersFromMatrix(Matrix4x4f::identity, c);
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], cube[i]);

    PerspectiveCorners(90.0f, 2.0f, 1.0f, 10.0f, c);
    // At 90 degrees the half height equals the distance, and aspect 2 doubles the width: 2 by 1 at
    // distance 1 and 20 by 10 at distance 10. The view looks down negative z.
    EXPECT_TRUE(Near(c[0], Vector3f(-2, -1, -1), 1e-4f));
    EXPECT_TRUE(Near(c[6], Vector3f(20, 10, -10), 1e-3f));

    Matrix4x4f zero;
    zero.MakeZero();
    GetFrustumCornersFromMatrix(zero, c);
    // With a zero matrix the homogeneous w is 0 as well. The result must be the zero vector, not
    // the NaN that dividing by it would give.
    EXPECT_EQ(c[3], Vector3f::zero());

    Vector3f slice[8];
    // The slice interpolates along the four near-to-far edges: z runs from -1 to 1, so 0.25 gives
    // -0.5 and 0.5 gives 0.
    GetFrustumSlice(cube, 0.25f, 0.5f, slice);
    EXPECT_EQ(slice[1], Vector3f(1, -1, -0.5f));
    EXPECT_EQ(slice[5], Vector3f(1, -1, 0));
    // Input and output are the same array here, so a corner must not be overwritten while it is
    // still needed.
    GetFrustumSlice(slice, 0.0f, 1.0f, slice);
    EXPECT_EQ(slice[5], Vector3f(1, -1, 0));
}

TEST(FrustumShapes, PolygonClipping)
{
    const Vector3f square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Vector3f out[kMaxClipPolygonVertices], cuts[kMaxClipPolygonVertices];
    // count is a pure output and its 9 must be replaced, whereas cutCount is read and added to, so
    // the caller has to zero it before a new series of cuts.
    uint8_t count = 9, cutCount = 0;

    ASSERT_TRUE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, 0), out, count, cutCount, cuts));
    // The side with a positive plane distance is kept: two corners at x = 1 survive and two edges
    // are cut at x = 0, four vertices in all.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(cutCount, 2);
    for (int i = 0; i < count; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    EXPECT_EQ(cuts[0], Vector3f(0, -1, 0));
    EXPECT_EQ(cuts[1], Vector3f(0, 1, 0));

    // Cut points accumulate across calls.
    ASSERT_TRUE(ClipPolygonByPlane(square, 4, Plane(0, 1, 0, 0.5f), out, count, cutCount, cuts));
    EXPECT_EQ(cutCount, 4);

    cutCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, 5), out, count, cutCount, cuts));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(cutCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, -5), out, count, cutCount, cuts));
    EXPECT_EQ(count, 0);
    // Two points are not a polygon, so the call fails although both lie on the kept side.
    EXPECT_FALSE(ClipPolygonByPlane(square, 2, Plane(1, 0, 0, 5), out, count, cutCount, cuts));
    EXPECT_EQ(count, 0);
}

TEST(FrustumShapes, PolygonClippingSurvivesHostileInput)
{
    // A zigzag that doubles its vertex count when clipped, beyond the
    // buffer's capacity, and non-finite points.
    std::vector<Vector3f> zigzag(400);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = Vector3f(float(i), i % 2 ? 1.0f : -1.0f, 0);
    Vector3f out[kMaxClipPolygonVertices], cuts[kMaxClipPolygonVertices];
    uint8_t count = 0, cutCount = 250;
    // All 400 edges, including the closing one, cross y = 0. That makes 400 cut points besides the
    // 200 kept corners, more than a uint8_t can count, so both counters must stop at the capacity
    // instead of wrapping.
    ClipPolygonByPlane(zigzag.data(), int(zigzag.size()), Plane(0, 1, 0, 0), out, count, cutCount, cuts);
    EXPECT_LE(count, kMaxClipPolygonVertices);
    EXPECT_EQ(cutCount, kMaxClipPolygonVertices);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f bad[4] = {{nan, 0, 0}, {inf, -inf, 0}, {1, 1, nan}, {0, 0, 0}};
    cutCount = 0;
    ClipPolygonByPlane(bad, 4, Plane(1, 0, 0, 0), out, count, cutCount, cuts);
    ClipPolygonByPlane(bad, 4, Plane(nan, 0, 0, 0), out, count, cutCount, cuts);

    std::vector<Vector3f> extruded;
    const Vector3f badCorners[8] = {bad[0], bad[1], bad[2], bad[3], bad[0], bad[1], bad[2], bad[3]};
    ClipFrustumToBoxAndExtrude(badCorners, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)),
                               extruded);
    // Eight equal corners give faces without a normal and a sphere without extent, and the zero
    // direction leaves the extrusion nowhere to go.
    const Vector3f flat[8] = {};
    ClipFrustumToBoxAndExtrude(flat, Vector3f(0, 0, 0), MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), extruded);
    ClipFrustumToBoxAndExtrude(flat, Vector3f(nan, 0, 0), MinMaxAABB(), extruded);
    Vector3f center;
    float radius;
    CalculateFrustumBoundingSphere(flat, center, radius);
    CalculateFrustumBoundingSphere(badCorners, center, radius);
    MinMaxAABB rect;
    const PolygonView view{bad, 4};
    CalculateClippedScreenRect(&view, 1, Plane(1, 0, 0, 1), Matrix4x4f::identity, rect);
}

TEST(FrustumShapes, ClipToBoxAndExtrude)
{
    const Vector3f cube[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const MinMaxAABB box(Vector3f(-4, -4, -4), Vector3f(4, 4, 4));
    const Vector3f direction(0, -1, 0);
    // The stale point shows that the output is replaced and not appended to: the size below would
    // otherwise be 49.
    std::vector<Vector3f> out = {Vector3f(7, 7, 7)};

    // Inside the box: every face corner, each followed by its exit point.
    ClipFrustumToBoxAndExtrude(cube, direction, box, out);
    // Six faces with four corners each, every corner paired with its exit point, make 48. Corners
    // shared by faces are not merged.
    ASSERT_EQ(out.size(), 48u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_TRUE(AABBContainsPoint(box.ToAABB(), out[i]));
        // The exit lies at y = +4 although the direction points down, so points are extruded
        // against the direction given.
        EXPECT_TRUE(Near(out[i + 1], Vector3f(out[i].x, 4, out[i].z))) << i;
    }

    // Half outside: the caps close the cut faces and nothing leaves the box.
    const MinMaxAABB half(Vector3f(-4, -4, -4), Vector3f(0, 4, 4));
    ClipFrustumToBoxAndExtrude(cube, direction, half, out);
    ASSERT_FALSE(out.empty());
    bool sawCut = false;
    for (const Vector3f& p : out)
    {
        EXPECT_LE(p.x, 1e-5f);
        EXPECT_TRUE(AABBContainsPoint(AABB(half.GetCenter(), half.GetExtent() + Vector3f(1e-4f, 1e-4f, 1e-4f)), p));
        // The exact comparison with 0 shows that vertices were made on the cutting side of the
        // box; the bounds checks alone would also pass if half the cube were simply dropped.
        sawCut = sawCut || p.x == 0.0f;
    }
    EXPECT_TRUE(sawCut);

    // Wholly outside: nothing.
    ClipFrustumToBoxAndExtrude(cube, direction, MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), out);
    EXPECT_TRUE(out.empty());
}

TEST(FrustumShapes, BoundingSpheres)
{
    const Vector3f onSphere[4] = {{3, 0, 0}, {-3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    Vector3f center;
    float radius = 0;
    CalculateCircumsphere(onSphere, center, radius);
    EXPECT_TRUE(Near(center, Vector3f(0, 0, 0), 1e-5f));
    EXPECT_NEAR(radius, 3.0f, 1e-5f);
    // These are the first four points moved by (1, 2, 1), so the centre must move with them and
    // the radius must stay 3.
    const Vector3f shifted[4] = {{4, 2, 1}, {-2, 2, 1}, {1, 5, 1}, {1, 2, 4}};
    CalculateCircumsphere(shifted, center, radius);
    EXPECT_TRUE(Near(center, Vector3f(1, 2, 1), 1e-5f));
    EXPECT_NEAR(radius, 3.0f, 1e-5f);

    struct Case
    {
        float fov, aspect, zNear, zFar;
    };
    for (const Case& c : {Case{60, 1.5f, 0.3f, 100}, Case{90, 1, 1, 2}, Case{170, 1, 1, 1.5f}, Case{30, 0.5f, 5, 6}})
    {
        Vector3f corners[8];
        PerspectiveCorners(c.fov, c.aspect, c.zNear, c.zFar, corners);
        CalculateFrustumBoundingSphere(corners, center, radius);
        // Only containment is required, with a small slack for rounding; how tight the sphere is
        // remains unchecked.
        for (const Vector3f& p : corners)
            EXPECT_LE(Magnitude(p - center), radius * 1.0001f + 1e-4f) << c.fov << " " << c.zFar;
    }
}

TEST(FrustumShapes, SpotPyramidAndScreenRect)
{
    Vector3f pyramid[5];
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(0, 1, 0));
    GetSpotLightPyramid(m, 4.0f, 2.0f, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(0, 1, 0));
    // The base corners lie 4 along z from the apex and 2 to either side of it, so relative to the
    // apex at (0, 1, 0) this one is (-2, -2, 4).
    EXPECT_EQ(pyramid[1], Vector3f(-2, -1, 4));
    EXPECT_EQ(pyramid[3], Vector3f(2, 3, 4));

    const Vector3f quad[4] = {{-0.5f, -3, 0}, {0.5f, -3, 0}, {0.5f, 0.25f, 0}, {-0.5f, 0.25f, 0}};
    const Vector3f behind[3] = {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}};
    const PolygonView polygons[2] = {{quad, 4}, {behind, 3}};
    MinMaxAABB rect;
    // The plane keeps z >= -1, which removes the second polygon entirely; it must not widen the
    // rectangle. The quad's lower edge at y = -3 is limited to the screen edge at -1.
    CalculateClippedScreenRect(polygons, 2, Plane(0, 0, 1, 1), Matrix4x4f::identity, rect);
    EXPECT_EQ(rect.m_Min, Vector3f(-0.5f, -1, 0));
    EXPECT_EQ(rect.m_Max, Vector3f(0.5f, 0.25f, 0));
}
