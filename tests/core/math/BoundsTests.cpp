/*
 * Checks the helpers for boxes, planes, rays, spheres, triangle strips and renderer bounds.
 * Hand-worked cases pin down touching, empty and degenerate input, and random cases then compare
 * two ways of computing the same answer, such as packed against scalar plane tests or a matrix
 * transform against transformed corners. Throughout the plane tests the positive side is the inner
 * one, and a volume is rejected only when it lies wholly on the negative side of some plane. The
 * renderer test installs a provider in a process-wide service and clears it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/Bounds.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix4x4.h"
#include "core/math/RendererBounds.h"
#include "core/math/TriangleStrip.h"
#include "core/base/Service.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::Near;
using velto::test::RandomSource;

// The two corner functions number their corners differently, so their results can't be swapped. In
// the first, index 1 moves along x, index 2 along y and index 4 along z; the second walks around
// the lower face and then the upper one, so its index 2 is (2, 4, 0) instead of (0, 4, 0).
TEST(Bounds, CornerOrders)
{
    Vector3f c[8];
    // Centre and extent are equal, so the box runs from the origin to (2, 4, 6), the same box as
    // the min/max one below.
    GetAABBCorners(AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), c);
    EXPECT_EQ(c[0], Vector3f(0, 0, 0));
    EXPECT_EQ(c[1], Vector3f(2, 0, 0));
    EXPECT_EQ(c[2], Vector3f(0, 4, 0));
    EXPECT_EQ(c[4], Vector3f(0, 0, 6));
    EXPECT_EQ(c[7], Vector3f(2, 4, 6));
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 4, 6)), c);
    const Vector3f ring[8] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}, {0, 0, 6}, {2, 0, 6}, {2, 4, 6}, {0, 4, 6}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], ring[i]) << i;
}

TEST(Bounds, ContainmentAndClosestPoint)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    EXPECT_TRUE(AABBContainsPoint(box, Vector3f(1, 0, 0)));
    // A corner of the box: points on the surface count as contained.
    EXPECT_TRUE(AABBContainsPoint(box, Vector3f(-1, -2, 3)));
    EXPECT_FALSE(AABBContainsPoint(box, Vector3f(1.0001f, 0, 0)));

    Vector3f point;
    // Starts at an impossible value, so the 0 expected for an inside point must have been written
    // by the call.
    float sqr = -1;
    CalculateClosestPointOnAABB(Vector3f(0.5f, -1, 2), box, point, sqr);
    EXPECT_EQ(point, Vector3f(0.5f, -1, 2));
    EXPECT_EQ(sqr, 0.0f);
    // Each coordinate is clamped to the box: (4, 0, -5) becomes (1, 0, -3), and 3 * 3 + 2 * 2
    // gives 13.
    CalculateClosestPointOnAABB(Vector3f(4, 0, -5), box, point, sqr);
    EXPECT_EQ(point, Vector3f(1, 0, -3));
    EXPECT_EQ(sqr, 13.0f);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(4, 0, -5), box), 13.0f);

    // Along x this box covers 0 to 1 and just reaches the outer face, which is still inside. The
    // next one reaches 1.1.
    EXPECT_TRUE(AABBIsInside(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 2, 1)), box));
    EXPECT_FALSE(AABBIsInside(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.6f, 2, 1)), box));
}

TEST(Bounds, OverlapTouchingFacesOnlyCountsWhenNotStrict)
{
    struct Case
    {
        Vector3f otherCenter;
        // The strict answer differs from the plain one only where the boxes share no volume but do
        // touch.
        bool overlap, strict;
    };
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Case cases[] = {
        {{2, 0, 0}, true, false},   // touching along a face
        {{1.5f, 0.5f, 0}, true, true},
        {{2.01f, 0, 0}, false, false},
        {{0, 0, -2}, true, false},
    };
    for (const Case& c : cases)
    {
        const AABB b(c.otherCenter, Vector3f(1, 1, 1));
        EXPECT_EQ(IntersectAABBAABB(a, b), c.overlap);
        EXPECT_EQ(IntersectAABBAABBStrict(a, b), c.strict);
        const MinMaxAABB ma(a), mb(b);
        EXPECT_EQ(IntersectMinMaxAABB(ma, mb), c.overlap);
        // Read only for overlapping boxes. Faces that touch give a flat box: for the centre (2, 0,
        // 0) both its x limits are 1.
        MinMaxAABB both;
        EXPECT_EQ(IntersectionMinMaxAABB(ma, mb, both), c.overlap);
        if (c.overlap)
        {
            // The common part runs from the larger minimum to the smaller maximum. For the centre
            // (1.5, 0.5, 0) that is (0.5, -0.5, -1) to (1, 1, 1).
            EXPECT_EQ(both.m_Min, Max(ma.m_Min, mb.m_Min));
            EXPECT_EQ(both.m_Max, Min(ma.m_Max, mb.m_Max));
        }
    }
}

TEST(Bounds, TransformsAgree)
{
    RandomSource rng(1);
    for (int i = 0; i < 20; ++i)
    {
        const AABB box(rng.Vector(), rng.Vector(0.1f, 3.0f));
        const Matrix4x4f m = rng.Affine();
        // The affine shortcut, the AABB corners and the min/max corners must all give the same
        // enclosing box; the tolerance allows for their different rounding.
        const AABB a = TransformBoxAffine(box, m);
        const AABB b = TransformAABBCorners(box, m);
        EXPECT_TRUE(Near(a.m_Center, b.m_Center, 1e-4f));
        EXPECT_TRUE(Near(a.m_Extent, b.m_Extent, 1e-4f));
        const MinMaxAABB mm = TransformBoxCorners(MinMaxAABB(box), m);
        EXPECT_TRUE(Near(mm.m_Min, a.GetMin(), 1e-4f));
        EXPECT_TRUE(Near(mm.m_Max, a.GetMax(), 1e-4f));

        const Vector3f position = rng.Vector();
        const Quaternionf rotation = rng.Rotation();
        Matrix4x4f tr;
        tr.MakeTranslationRotation(position, rotation);
        const AABB moved = TransformAABBByPositionRotation(box, position, rotation);
        const AABB viaMatrix = TransformBoxAffine(box, tr);
        EXPECT_TRUE(Near(moved.m_Center, viaMatrix.m_Center, 1e-4f));
        EXPECT_TRUE(Near(moved.m_Extent, viaMatrix.m_Extent, 1e-4f));
        // Each rotation encloses the turned box in a new axis-aligned one, so the way there and
        // back can make it larger. Only the centre must return; for the extent it is enough that
        // the original still fits.
        const AABB back = InverseTransformAABBByPositionRotation(moved, position, rotation);
        EXPECT_TRUE(Near(back.m_Center, box.m_Center, 1e-4f));
        // Shrunk slightly so that rounding can't push an equal box outside.
        EXPECT_TRUE(AABBIsInside(AABB(box.m_Center, box.m_Extent * 0.999f), back));
    }
}

TEST(Planes, BoxTouchingFromTheInnerSideIsKept)
{
    // The plane y = 0 with its inner side up. The touching box has its top at exactly 0; the other
    // one ends at -0.0001.
    const Plane plane(Vector3f(0, 1, 0), 0.0f);
    const AABB touching(Vector3f(0, -1, 0), Vector3f(1, 1, 1));
    const AABB behind(Vector3f(0, -1.0001f, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlanes(touching, &plane, 1));
    EXPECT_FALSE(IntersectAABBPlanes(behind, &plane, 1));
    // With a count of zero or less there is no plane to reject the box.
    EXPECT_TRUE(IntersectAABBPlanes(behind, &plane, 0));
    EXPECT_TRUE(IntersectAABBPlanes(behind, &plane, -3));

    const Plane planes[3] = {Plane(1, 0, 0, 10), plane, Plane(-1, 0, 0, 10)};
    // Bit p of the mask selects planes[p]. 0x2 picks only the plane that rejects the box, 0x5 the
    // two on either side of it, and 0 none.
    EXPECT_FALSE(IntersectAABBPlaneMask(behind, planes, 0x2));
    EXPECT_TRUE(IntersectAABBPlaneMask(behind, planes, 0x5));
    EXPECT_TRUE(IntersectAABBPlaneMask(behind, planes, 0));
}

TEST(Planes, PackedFormMatchesScalarTests)
{
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(Vector3f(float(i), 1, 0), float(-i));
    PackedPlanes4 packed[2];
    // Planes are packed in groups of four, so six of them take eight slots. The spare slots repeat
    // the last plane, which can't change an answer.
    ASSERT_EQ(PackPlanesForSIMD(planes, 6, packed), 8);
    for (int slot = 6; slot < 8; ++slot)
    {
        // The low two bits are the lane within the second group: slots 6 and 7 are lanes 2 and 3.
        EXPECT_EQ(packed[1].x[slot & 3], 5.0f);
        EXPECT_EQ(packed[1].d[slot & 3], -5.0f);
    }
    EXPECT_EQ(packed[0].y[2], 1.0f);
    EXPECT_EQ(PackPlanesForSIMD(planes, 0, packed), 0);

    RandomSource rng(2);
    int rejected = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const int count = rng.Int(1, 6);
        for (int p = 0; p < count; ++p)
            planes[p] = Plane(Normalize(rng.Vector()), rng.Range(-3, 3));
        const int slots = PackPlanesForSIMD(planes, count, packed);
        const AABB box(rng.Vector(-4, 4), rng.Vector(0, 2));
        const bool scalar = IntersectAABBPlanes(box, planes, count);
        EXPECT_EQ(IntersectAABBPackedPlanes(box, packed, slots), scalar);
        rejected += scalar ? 0 : 1;
        const Sphere sphere(rng.Vector(-4, 4), rng.Range(0, 2));
        bool sphereScalar = true;
        for (int p = 0; p < count; ++p)
            sphereScalar = sphereScalar && !(planes[p].GetDistanceToPoint(sphere.center) < -sphere.radius);
        EXPECT_EQ(IntersectSpherePackedPlanes(sphere, packed, slots), sphereScalar);
    }
    // Both outcomes must be common among the 2000 boxes; otherwise a test that gives one constant
    // answer could go unnoticed.
    EXPECT_GT(rejected, 100);
    EXPECT_LT(rejected, 1900);

    // A plane that is not a number never rejects, and does not hide another
    // plane's rejection.
    planes[0] = Plane(1, 0, 0, -100);
    for (int p = 1; p < 6; ++p)
        planes[p] = Plane(std::nanf(""), 0, 0, 0);
    const int slots = PackPlanesForSIMD(planes, 6, packed);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBPlanes(box, planes, 6));
    EXPECT_FALSE(IntersectAABBPackedPlanes(box, packed, slots));
    // The second group holds planes 4 and 5 and their repeats, none of them a number, so nothing
    // rejects the box.
    EXPECT_TRUE(IntersectAABBPackedPlanes(box, &packed[1], 4));
    EXPECT_FALSE(IntersectSpherePackedPlanes(Sphere(Vector3f(0, 0, 0), 1), packed, slots));
}

// The four-box form against the scalar loop, box by box, in every lane and
// for every box count's tail; boxes that touch a plane exactly pass.
TEST(Planes, FourBoxFormMatchesScalarTests)
{
    RandomSource rng(7);
    Plane planes[8];
    PackedPlanes4 packed[2];
    std::vector<AABB> boxes;
    struct Case
    {
        const char* name;
        int planeCount;
        bool touching; // boxes placed so that one face lies on a plane
    };
    const Case cases[] = {{"one plane", 1, false}, {"frustum", 6, false}, {"eight planes", 8, false},
                          {"touching, axis planes", 6, true}, {"touching, one plane", 1, true}};
    for (const Case& c : cases)
    {
        for (int p = 0; p < c.planeCount; ++p)
        {
            // Axis normals and integer distances keep every sum exact.
            Vector3f n(0, 0, 0);
            // Axes cycle x, y, z while the sign alternates: +x, -y, +z, -x, +y, -z. Six planes
            // therefore face each axis direction once.
            n[p % 3] = (p & 1) ? -1.0f : 1.0f;
            planes[p] = c.touching ? Plane(n, float(rng.Int(-3, 3))) : Plane(Normalize(rng.Vector()), rng.Range(-3, 3));
        }
        const int slots = PackPlanesForSIMD(planes, c.planeCount, packed);
        boxes.clear();
        // 1001 is one more than a multiple of four, which leaves a single box as the tail.
        for (int i = 0; i < 1001; ++i)
        {
            if (c.touching)
            {
                // Centre on the outer side of plane p, extent reaching it exactly.
                const Plane& plane = planes[rng.Int(0, c.planeCount - 1)];
                Vector3f centre(float(rng.Int(-4, 4)), float(rng.Int(-4, 4)), float(rng.Int(-4, 4)));
                Vector3f extent(float(rng.Int(0, 2)), float(rng.Int(0, 2)), float(rng.Int(0, 2)));
                const int axis = plane.normal.x != 0 ? 0 : plane.normal.y != 0 ? 1 : 2;
                const float s = plane.normal[axis];
                // s * c + d + e == 0, so the box's nearest face is on the plane.
                centre[axis] = s * (-plane.distance - extent[axis]);
                if (rng.Int(0, 3) == 0)
                    centre[axis] -= s; // one unit further out: rejected
                boxes.push_back(AABB(centre, extent));
            }
            else
                boxes.push_back(AABB(rng.Vector(-4, 4), rng.Vector(0, 2)));
        }
        int expected = 0, touching = 0;
        std::vector<uint8_t> scalar(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            // The scalar result for each box is the reference for all the packed forms below.
            scalar[i] = IntersectAABBPlanes(boxes[i], planes, c.planeCount) ? 1 : 0;
            expected += scalar[i];
            for (int p = 0; p < c.planeCount; ++p)
            {
                const Plane& q = planes[p];
                const AABB& b = boxes[i];
                // Signed distance of the centre, and below it the reach of the box along the
                // normal. A sum of exactly 0 means that the box touches the plane from outside.
                const float dist = q.normal.x * b.m_Center.x + q.normal.y * b.m_Center.y +
                                   q.normal.z * b.m_Center.z + q.distance;
                const float radius = std::fabs(q.normal.x) * b.m_Extent.x + std::fabs(q.normal.y) * b.m_Extent.y +
                                     std::fabs(q.normal.z) * b.m_Extent.z;
                touching += dist + radius == 0.0f ? 1 : 0;
            }
        }
        if (c.touching)
        {
            // Proves that the exact-touch case really occurs often; one box can add several
            // touches when it meets several planes.
            EXPECT_GT(touching, 500) << c.name;
        }
        // Both answers must occur, or comparing the forms would show little.
        EXPECT_GT(expected, 0) << c.name;
        EXPECT_LT(expected, int(boxes.size())) << c.name;
        // Every lane sees every box: shift the start by 0..3.
        for (int start = 0; start < 4; ++start)
            for (size_t i = size_t(start); i + 4 <= boxes.size(); i += 4)
            {
                // Bit k answers for boxes[i + k]. Starting at 0 the groups end with box 999; the
                // last box, 1000, is reached by starting at 1.
                const uint32_t mask = IntersectFourAABBsPackedPlanes(&boxes[i], packed, slots);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ((mask >> k) & 1, scalar[i + k]) << c.name << ", box " << i + k;
            }
        // Counts over every tail length, and the per-box answers.
        for (int n : {0, 1, 2, 3, 4, 5, 7, 1001})
        {
            // One byte more than needed, filled with a value that is neither 0 nor 1, so a write
            // past the last box shows. It also keeps the vector non-empty for n = 0.
            std::vector<uint8_t> visible(size_t(n) + 1, 0xCD);
            int want = 0;
            for (int i = 0; i < n; ++i)
                want += scalar[size_t(i)];
            EXPECT_EQ(CountAABBsInPackedPlanes(boxes.data(), n, packed, slots, visible.data()), want) << c.name;
            // The per-box output is optional; without it the count must stay the same.
            EXPECT_EQ(CountAABBsInPackedPlanes(boxes.data(), n, packed, slots, nullptr), want) << c.name;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(visible[size_t(i)], scalar[size_t(i)]) << c.name << ", box " << i;
            EXPECT_EQ(visible[size_t(n)], 0xCD) << "wrote past the last box";
        }
    }

    // No planes: every box passes. A plane that is not a number never rejects
    // and does not hide another plane's rejection.
    const AABB four[4] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(200, 0, 0), Vector3f(1, 1, 1)),
                          AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), AABB(Vector3f(-101, 0, 0), Vector3f(1, 1, 1))};
    // With zero slots the planes left in the array from the last case are not applied.
    EXPECT_EQ(IntersectFourAABBsPackedPlanes(four, packed, 0), 0xFu);
    planes[0] = Plane(1, 0, 0, -100);
    for (int p = 1; p < 6; ++p)
        planes[p] = Plane(std::nanf(""), 0, 0, 0);
    const int slots = PackPlanesForSIMD(planes, 6, packed);
    // Only box 1 at x = 200 is past the plane at 100, so only bit 1 is set.
    EXPECT_EQ(IntersectFourAABBsPackedPlanes(four, packed, slots), 0x2u);
    EXPECT_EQ(IntersectFourAABBsPackedPlanes(four, &packed[1], 4), 0xFu);
}

TEST(Planes, DistanceBehindPlanes)
{
    const Plane planes[3] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0)};
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(1, 1, 1), planes, 3), 0.0f);
    // The point lies 3 behind the first plane and 1 behind the second, and the smaller depth is
    // expected. A point behind no plane gives 0, as above.
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(-3, -1, 2), planes, 3), 1.0f);
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(-3, -1, 2), planes, 0), 0.0f);
}

TEST(Rays, PlaneAndSegment)
{
    const Plane plane(Vector3f(0, 0, 1), -5.0f); // z = 5
    float t = 0;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 2)), plane, t));
    // t counts lengths of the direction vector, not units: 2.5 steps of length 2 reach z = 5.
    EXPECT_EQ(t, 2.5f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), plane, t));
    // The ray would meet the plane very far away, but a slope this small is treated as parallel.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 1e-6f)), plane, t));

    Vector3f point;
    // The end point lies on the plane, which counts as a hit.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 2, 3), Vector3f(1, 2, 5), plane, point));
    EXPECT_EQ(point, Vector3f(1, 2, 5));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 2, 3), Vector3f(1, 2, 4.9f), plane, point));
    // The whole segment lies in the plane, so there is no single crossing point to report.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 5), Vector3f(3, 0, 5), plane, point));
}

TEST(Rays, SlabTest)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float tNear = 0, tFar = 0;
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), box, tNear, tFar));
    // From inside the box the entry point lies behind the origin and the exit in front of it.
    EXPECT_LT(tNear, 0.0f);
    EXPECT_GT(tFar, 0.0f);
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)), box, tNear, tFar));
    // The direction has length 2: the face at x = -1 is 4 units away, so t is 2, and the one at x
    // = 1 is 6 away, so t is 3.
    EXPECT_EQ(tNear, 2.0f);
    EXPECT_EQ(tFar, 3.0f);
    // The box lies behind the origin, so crossing its slabs at negative t is not a hit.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), box, tNear));
    // Parallel to the x axis at y = 2, above the box for its whole length.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), box, tNear));
    // The x slab is crossed for t from 4 to 6 and the y slab from -1 to 1. The ranges don't meet,
    // so the ray misses.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 0, 0), Vector3f(1, 1, 0)), box, tNear));

    // The nearest box point is (1, 0, 0), 1.5 away and within the radius of 1.6.
    EXPECT_TRUE(IntersectSphereAABB(Sphere(Vector3f(2.5f, 0, 0), 1.6f), box));
    // Here the distance equals the radius, and a sphere that only touches does not count, unlike
    // touching boxes.
    EXPECT_FALSE(IntersectSphereAABB(Sphere(Vector3f(2, 0, 0), 1.0f), box));
}

TEST(Rays, Triangle)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    float t = 0;
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 3), Vector3f(0, 0, -1)), a, b, c, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Hit from the other side: triangles are not culled by their winding.
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -3), Vector3f(0, 0, 1)), a, b, c));
    // 0.6 + 0.6 is more than 1, so the point is beyond the slanted edge though within the range of
    // both legs.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.6f, 0.6f, 3), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 3), Vector3f(0, 0, 1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 3), Vector3f(1, 0, 0)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(-0.1f, 0.2f, 3), Vector3f(0, 0, -1)), a, b, c));
    // A right triangle with legs 4 and 3.
    EXPECT_FLOAT_EQ(TriangleArea(a, b * 4, c * 3), 6.0f);
}

namespace
{
// Distance from p to a box with orthonormal axes and half sizes h.
float DistanceToOrientedBox(const Vector3f& p, const Vector3f& center, const Vector3f axes[3], const Vector3f& h)
{
    const Vector3f d = p - center;
    float sum = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Only the part beyond the half size counts. A projection of 3 against a half size of 1
        // adds 2 * 2; inside the slab it adds nothing, so a point within the box gets distance 0.
        const float outside = std::max(0.0f, std::fabs(Dot(d, axes[i])) - h[i]);
        sum += outside * outside;
    }
    return std::sqrt(sum);
}
}

TEST(Spheres, TransformedBoxAgreesWithOrientedBoxDistance)
{
    RandomSource rng(3);
    // The kind passed to the tested function must match the matrix: 0 is built with scale 1, 1
    // with one scale for all axes, and 2 with a separate scale per axis.
    struct Kind
    {
        int kind;
        bool uniform;
    };
    for (const Kind& k : {Kind{0, true}, Kind{1, true}, Kind{2, false}})
        for (int i = 0; i < 300; ++i)
        {
            const AABB box(rng.Vector(-1, 1), rng.Vector(0.2f, 1.5f));
            const float u = k.kind == 0 ? 1.0f : rng.Range(0.5f, 2.0f);
            const Vector3f scale = k.uniform ? Vector3f(u, u, u) : rng.Vector(0.5f, 2.0f);
            const Quaternionf q = rng.Rotation();
            Matrix4x4f m;
            m.MakeTranslationRotationScale(rng.Vector(-2, 2), q, scale);
            const Sphere sphere(rng.Vector(-6, 6), rng.Range(0.1f, 2.0f));
            // Normalizing takes the scale out of the axes; it goes into the half sizes instead, so
            // the reference distance is in world units.
            Vector3f axes[3] = {Normalize(m.GetAxisX()), Normalize(m.GetAxisY()), Normalize(m.GetAxisZ())};
            const float distance = DistanceToOrientedBox(sphere.center, m.MultiplyPoint3(box.m_Center), axes,
                                                         Scale(box.m_Extent, Abs(scale)));
            // Near a tie the two methods may round to different sides, so such cases are left out.
            if (std::fabs(distance - sphere.radius) < 1e-3f)
                continue;
            EXPECT_EQ(IntersectTransformedAABBSphere(box, m, k.kind, sphere), distance < sphere.radius)
                << "kind " << k.kind << " case " << i;
        }

    // A sheared box: clearly inside and clearly apart.
    Matrix4x4f shear = Matrix4x4f::identity;
    // Adds y to x, so the axes are no longer at right angles and the oriented-box reference above
    // does not apply.
    shear.Get(0, 1) = 1.0f;
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // At y = 1 the sheared box covers x from 0 to 2, so 1.9 is inside. The next sphere, at -1.5,
    // is outside the slanted side, though still within the box's overall x range of -2 to 2.
    EXPECT_TRUE(IntersectTransformedAABBSphere(unit, shear, 2, Sphere(Vector3f(1.9f, 1, 0), 0.2f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(unit, shear, 2, Sphere(Vector3f(-1.5f, 1, 0), 0.2f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(unit, shear, 2, Sphere(Vector3f(0, 3, 0), 0.5f)));
}

TEST(Strips, DegenerateTrianglesDroppedAndOddOnesSwapped)
{
    // The windows are (0, 1, 2), (1, 2, 2), (2, 2, 3) and (2, 3, 4). The middle two repeat an
    // index and are dropped.
    const uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    EXPECT_EQ(CountStripTriangles(strip, 6), 2);
    // Room for all four windows at three indices each, as if none were dropped.
    uint32_t out[12];
    ASSERT_EQ(ConvertStripToTriangles32(strip, 6, out), 6);
    // The last window starts at odd position 3, so its first two indices are swapped to keep the
    // winding. The position in the strip decides this, not the number of triangles kept.
    const uint32_t expected[] = {0, 1, 2, 3, 2, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]);

    // 65535 is an ordinary index here and does not restart the strip.
    const uint16_t wide[] = {65535, 5, 6, 7};
    std::vector<uint32_t> indices = {9};
    AppendStripTriangles(wide, 4, indices);
    const std::vector<uint32_t> all = {9, 65535, 5, 6, 6, 5, 7};
    EXPECT_EQ(indices, all);
    // Two indices make no triangle, so the vector keeps its size.
    AppendStripTriangles(wide, 2, indices);
    EXPECT_EQ(indices.size(), 7u);
}

namespace
{
// Set by the test before a query, to choose the extent that the provider reports.
Vector3f g_ReportedExtent;
bool ReportBounds(Velto::GameObject&, RendererBoundsInfo& out)
{
    out.localBounds = AABB(Vector3f(1, 0, 0), g_ReportedExtent);
    out.rendererWorldMatrix.MakeTranslation(Vector3f(0, 5, 0));
    out.transformWorldToLocal.MakeScale(Vector3f(2, 2, 2));
    // Reports success even for a zero extent, which leaves it to the caller to judge an empty box.
    return true;
}
}

TEST(RendererBounds, UsesTheRegisteredProvider)
{
    // ReportBounds never reads the object, so an address is enough.
    Velto::GameObject* go = reinterpret_cast<Velto::GameObject*>(&g_ReportedExtent);
    // Filled with nines so that the zero box expected after a failure must have been written by
    // the call.
    AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    Service<const RendererBoundsInfoProvider>::Set(nullptr);
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(*go, out));
    EXPECT_EQ(out, AABB::zero);

    // Static, so the address handed to the service outlives this scope.
    static const RendererBoundsInfoProvider kReportBounds{ReportBounds};
    Service<const RendererBoundsInfoProvider>::Set(&kReportBounds);
    g_ReportedExtent = Vector3f(0, 0, 0);
    out = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // The provider succeeds, but a box with no extent at all counts as having no bounds.
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(*go, out));
    EXPECT_EQ(out, AABB::zero);

    // One flat axis is still valid. The centre (1, 0, 0) moves to (1, 5, 0) in the world and
    // doubles to (2, 10, 0); the extent doubles to (2, 1, 0).
    g_ReportedExtent = Vector3f(1, 0.5f, 0);
    ASSERT_TRUE(GetRendererBoundsInTransformSpace(*go, out));
    EXPECT_EQ(out.m_Center, Vector3f(2, 10, 0));
    EXPECT_EQ(out.m_Extent, Vector3f(2, 1, 0));
    // The service is shared by the process, so later tests must not find this provider.
    Service<const RendererBoundsInfoProvider>::Set(nullptr);
}
