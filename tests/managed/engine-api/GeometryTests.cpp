#include <cmath>
#include <limits>

#include "managed/engine-api/FormatUtility.h"
#include "managed/engine-api/MathTypes.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace
{
using namespace VeltoEngine;

class Geometry : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

TEST_F(Geometry, RectContainsIsHalfOpenAndOverlapsIsStrict)
{
    const Rect r{1, 2, 3, 4};
    struct Case
    {
        Vector2 p;
        bool inside;
    } cases[] = {{{1, 2}, true}, {{4, 2}, false}, {{1, 6}, false}, {{3.99f, 5.99f}, true}, {{0.99f, 3}, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.Contains(Vector3{c.p.x, c.p.y, 99}), c.inside) << "z is ignored";
    }
    EXPECT_FALSE(Rect({0, 0, -1, 1}).Contains(Vector2{-0.5f, 0.5f}));
    EXPECT_FALSE(Rect({0, 0, 1, 1}).Overlaps({1, 0, 1, 1}));
    EXPECT_TRUE(Rect({0, 0, 1, 1}).Overlaps({0.5f, 0.5f, 1, 1}));
    const Rect mm = Rect::MinMaxRect(1, 2, 4, 6);
    EXPECT_TRUE(Rect::op_Equality(mm, r));
    EXPECT_EQ(mm.get_xMax(), 4.0f);
    EXPECT_TRUE(Vector2::op_Equality(mm.get_center(), {2.5f, 4}));
    EXPECT_TRUE(Vector2::op_Equality(mm.get_size(), {3, 4}));
}

TEST_F(Geometry, RectComparesExactly)
{
    EXPECT_FALSE(Rect::op_Equality({0, 0, 1, 1}, {0, 0, 1, 1.000001f}));
    EXPECT_TRUE(Vector2::op_Equality({1, 1}, {1, 1.000001f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rect n{nan, 0, 1, 1};
    EXPECT_FALSE(Rect::op_Equality(n, n));
    EXPECT_TRUE(n.Equals(BoxValue(n)));
    // Field order of the hash: x, width, y, height.
    const Rect h{0, 1, 0, 0};
    EXPECT_EQ(h.GetHashCode(), static_cast<int32_t>(0x3F800000u) >> 2);
    EXPECT_EQ(apitest::Text(Rect({1, 2, 3.5f, 4}).ToString()), "(x:1.00, y:2.00, width:3.50, height:4.00)");
}

TEST_F(Geometry, BoundsCornersGrowthAndIntersection)
{
    Bounds b;
    b.Ctor({0, 0, 0}, {2, 4, 6});
    EXPECT_TRUE(b.extents.EqualsValue({1, 2, 3}));
    const Bounds before = b;
    b.Encapsulate(Vector3{0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(Bounds::op_Equality(b, before));
    b.Encapsulate(Vector3{3, 0, 0});
    EXPECT_TRUE(Vector3::op_Equality(b.get_min(), {-1, -2, -3}));
    EXPECT_TRUE(Vector3::op_Equality(b.get_max(), {3, 2, 3}));
    b.Expand(2.0f);
    EXPECT_TRUE(Vector3::op_Equality(b.extents, {3, 3, 4}));
    b.Expand(Vector3{2, 0, 0});
    EXPECT_TRUE(Vector3::op_Equality(b.extents, {4, 3, 4}));
    b.set_min({0, 0, 0});
    EXPECT_TRUE(Vector3::op_Equality(b.get_max(), {5, 3, 4}));
    b.set_size({2, 2, 2});
    EXPECT_TRUE(Vector3::op_Equality(b.get_size(), {2, 2, 2}));

    Bounds u1, u2, far;
    u1.Ctor({0, 0, 0}, {1, 1, 1});
    u2.Ctor({1, 0, 0}, {1, 1, 1});
    far.Ctor({5, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(u1.Intersects(u2)) << "boxes sharing a face intersect";
    EXPECT_FALSE(u1.Intersects(far));
    Bounds merged = u1;
    merged.Encapsulate(far);
    EXPECT_TRUE(Vector3::op_Equality(merged.get_max(), {5.5f, 0.5f, 0.5f}));
    Bounds nan;
    nan.Ctor({std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 1, 1});
    EXPECT_FALSE(u1.Intersects(nan));
}

TEST_F(Geometry, BoundsQueriesGoThroughTheEngine)
{
    Bounds b;
    b.Ctor({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(b.Contains({1, 0, 0})) << "a point on a face is inside";
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    EXPECT_FLOAT_EQ(b.SqrDistance({3, 0, 2}), 5.0f);
    EXPECT_EQ(b.SqrDistance({0.5f, 0, 0}), 0.0f);
    EXPECT_TRUE(b.ClosestPoint({3, 0.5f, -4}).EqualsValue({1, 0.5f, -1}));
    Ray ray;
    ray.Ctor({-5, 0, 0}, {1, 0, 0});
    float distance = -1.0f;
    EXPECT_TRUE(b.IntersectRay(ray, distance));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_TRUE(b.IntersectRay(ray));
    Ray away;
    away.Ctor({-5, 0, 0}, {-1, 0, 0});
    EXPECT_FALSE(b.IntersectRay(away));
}

TEST_F(Geometry, BoundsEqualityHashAndText)
{
    Bounds a, b;
    a.Ctor({1, 2, 3}, {2, 2, 2});
    b.Ctor({1, 2, 3.000001f}, {2, 2, 2});
    EXPECT_TRUE(Bounds::op_Equality(a, b));
    EXPECT_FALSE(a.Equals(BoxValue(b)));
    EXPECT_EQ(a.GetHashCode(), a.center.GetHashCode() ^ static_cast<int32_t>(static_cast<uint32_t>(a.extents.GetHashCode()) << 2));
    EXPECT_EQ(apitest::Text(a.ToString()), "Center: (1.0, 2.0, 3.0), Extents: (1.0, 1.0, 1.0)");
    EXPECT_EQ(apitest::Text(a.ToString(ambrel::NewString("F2"))), "Center: (1.00, 2.00, 3.00), Extents: (1.00, 1.00, 1.00)");
}

TEST_F(Geometry, RaysNormaliseTheirDirection)
{
    Ray r;
    r.Ctor({0, 0, 0}, {0, 0, 5});
    EXPECT_TRUE(r.get_direction().EqualsValue({0, 0, 1}));
    EXPECT_TRUE(r.GetPoint(2).EqualsValue({0, 0, 2}));
    r.Ctor({1, 1, 1}, {0, 0, 1e-6f});
    EXPECT_TRUE(r.get_direction().EqualsValue({0, 0, 0}));
    EXPECT_EQ(apitest::Text(r.ToString()), "Origin: (1.0, 1.0, 1.0), Dir: (0.0, 0.0, 0.0)");
}

TEST_F(Geometry, PlaneRaycast)
{
    Plane p;
    p.Ctor({0, 1, 0}, {0, 2, 0});
    EXPECT_EQ(p.get_distance(), -2.0f);
    struct Case
    {
        Vector3 origin, direction;
        float enter;
        bool hit;
    } cases[] = {
        {{0, 5, 0}, {0, -1, 0}, 3, true},
        {{0, 5, 0}, {1, 0, 0}, 0, false},
        {{0, 5, 0}, {0, 1, 0}, -3, false},
        {{0, 0, 0}, {0, 1, 0}, 2, true},
    };
    for (const Case& c : cases)
    {
        Ray ray;
        ray.Ctor(c.origin, c.direction);
        float enter = 99.0f;
        EXPECT_EQ(p.Raycast(ray, enter), c.hit);
        EXPECT_FLOAT_EQ(enter, c.enter);
    }
    // The distance uses the normal as passed, so (0, 1, 0) is not on this plane.
    Plane q;
    q.Ctor({0, 2, 0}, {0, 1, 0});
    EXPECT_TRUE(q.get_normal().EqualsValue({0, 1, 0}));
    EXPECT_EQ(q.get_distance(), -2.0f);
}
}
