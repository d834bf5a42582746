/*
 * Tests boxes, spheres, rays, segments, points and triangles against planes and against each
 * other. The plane tests treat the side a normal points to as inside and reject a shape only when
 * it lies wholly behind a single plane, so a box outside near a corner of the planes can still
 * pass. PackPlanesForSIMD lays planes out in groups of four for the packed tests, which check a
 * whole group at once.
 */
#include "Runtime/core/math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/math/Bounds.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Simd.h"

namespace
{
inline bool BoxBehindPlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float dist = n.x * c.x + n.y * c.y + n.z * c.z + p.distance;
    // Reach of the box from its centre along the normal. With normal (1, 0, 0), distance 0 and
    // centre x = -3, an extent of 2 gives -3 + 2 < 0 and the box is behind; an extent of 3 gives
    // 0, which still counts as touching.
    const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return dist + radius < 0.0f;
}
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bit i selects planes[i], so mask 5 tests planes 0 and 2. The loop ends with the highest set
    // bit, and the array need not reach further.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1) && BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

int PackPlanesForSIMD(const Plane* planes, int count, PackedPlanes4* out)
{
    if (count <= 0)
        return 0;
    // Rounded up to whole groups, and `out` must have room for them. Six planes fill 8 slots, the
    // last two repeating plane 5: a repeated plane cannot change a result, whereas unset lanes
    // could.
    const int slots = (count + 3) & ~3;
    for (int i = 0; i < slots; ++i)
    {
        const Plane& p = planes[i < count ? i : count - 1];
        PackedPlanes4& group = out[i / 4];
        group.x[i & 3] = p.normal.x;
        group.y[i & 3] = p.normal.y;
        group.z[i & 3] = p.normal.z;
        group.d[i & 3] = p.distance;
    }
    return slots;
}

using namespace velto::simd;

bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes4* packed, int count)
{
    const float4 cx = Splat(box.m_Center.x), cy = Splat(box.m_Center.y), cz = Splat(box.m_Center.z);
    const float4 ex = Splat(box.m_Extent.x), ey = Splat(box.m_Extent.y), ez = Splat(box.m_Extent.z);
    // Same operation order as the scalar test, so both agree exactly. The
    // groups are combined without a branch: culling results are random, a
    // mispredicted early exit costs more than the second group.
    const float4 zero = Zero();
    float4 rejected = zero;
    for (int g = 0; g < (count + 3) / 4; ++g)
    {
        const float4 x = Load4(packed[g].x), y = Load4(packed[g].y), z = Load4(packed[g].z);
        const float4 dist = Add(Add(Add(Mul(x, cx), Mul(y, cy)), Mul(z, cz)), Load4(packed[g].d));
        const float4 radius = Add(Add(Mul(Abs(x), ex), Mul(Abs(y), ey)), Mul(Abs(z), ez));
        // A lane once set stays set, so one plane in any group is enough to reject the box.
        rejected = Or(rejected, Less(Add(dist, radius), zero));
    }
    return LaneMask(rejected) == 0;
}

bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes4* packed, int count)
{
    const float4 cx = Splat(sphere.center.x), cy = Splat(sphere.center.y), cz = Splat(sphere.center.z);
    const float4 negRadius = Splat(-sphere.radius);
    float4 rejected = Zero();
    for (int g = 0; g < (count + 3) / 4; ++g)
    {
        const float4 x = Load4(packed[g].x), y = Load4(packed[g].y), z = Load4(packed[g].z);
        const float4 dist = Add(Add(Add(Mul(x, cx), Mul(y, cy)), Mul(z, cz)), Load4(packed[g].d));
        // The radius is compared with a true distance, so the normals must have unit length; the
        // box test does not need that, because both of its terms scale with the normal.
        rejected = Or(rejected, Less(dist, negRadius));
    }
    return LaneMask(rejected) == 0;
}

float DistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count)
{
    bool behind = false;
    float closest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        // Keeps the negative distance nearest to zero: -5, -2 and 3 give a result of 2. A point
        // behind no plane gives 0.
        if (d < 0.0f && (!behind || d > closest))
        {
            closest = d;
            behind = true;
        }
    }
    return behind ? -closest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(plane.normal, ray.direction);
    // Rejects rays nearly parallel to the plane. Written as a negation so that a NaN is rejected
    // as well.
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    // Measured in lengths of ray.direction. It is also written when the plane lies behind the
    // origin and the result is false.
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    const float denominator = Dot(plane.normal, ab);
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    // Fraction of the way from a to b; both end points count as hits.
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + ab * t;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear, float& tFar)
{
    float lo = -velto::math::kInfinity;
    float hi = velto::math::kInfinity;
    const Vector3f d = box.m_Center - ray.origin;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component divides to infinities. With the origin between the two faces
        // they have opposite signs and leave the interval as it is; outside they share a sign and
        // empty it.
        float t1 = (d[i] - box.m_Extent[i]) / ray.direction[i];
        float t2 = (d[i] + box.m_Extent[i]) / ray.direction[i];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > lo)
            lo = t1;
        if (t2 < hi)
            hi = t2;
    }
    // hi < 0 means the box lies behind the origin. From inside the box lo is negative: at the
    // centre of a box of extent 1, along a unit x direction, tNear is -1 and tFar is 1.
    if (hi < lo || hi < 0.0f)
        return false;
    tNear = lo;
    tFar = hi;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear)
{
    float tFar;
    return IntersectRayAABB(ray, box, tNear, tFar);
}

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleKind, const Sphere& sphere)
{
    const float radius = sphere.radius;
    if ((scaleKind & 2) == 0)
    {
        // Without bit 2 the sphere is moved into the box's own space. The axes still carry the
        // scale, so the dot products hold it squared and need f * f: at scale 2 a local x of 3 is
        // 6 in the world, the dot product gives 12, and 12 / 4 is 3 again. The radius needs f only
        // once.
        const float f = scaleKind != 0 ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
        const Vector3f d = sphere.center - m.GetPosition();
        const Vector3f q = Vector3f(Dot(d, m.GetAxisX()), Dot(d, m.GetAxisY()), Dot(d, m.GetAxisZ())) * (f * f);
        const float r = f * radius;
        return SqrDistancePointAABB(q, box) < r * r;
    }

    // Otherwise the test runs in world space, since scaling the axes differently would turn the
    // sphere into an ellipsoid in box space.
    const Vector3f d = sphere.center - m.MultiplyPoint3(box.m_Center);
    if (SqrMagnitude(d) < radius * radius)
        return true;

    const Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(columns[i]);
        axes[i] = lengths[i] > 0.0f ? columns[i] / lengths[i] : Vector3f(0.0f, 0.0f, 0.0f);
    }
    float skew = 0.0f;
    // Largest cosine between two axes, over the pairs 0-1, 1-2 and 2-0; it is 0 when all are
    // perpendicular.
    for (int i = 0; i < 3; ++i)
        skew = std::max(skew, std::fabs(Dot(axes[i], axes[(i + 1) % 3])));
    const bool skewed = skew > 1e-4f;
    if (skewed)
    {
        // Face normals: rows of the inverse of the axis matrix.
        Matrix4x4f axisMatrix, inverse;
        axisMatrix.MakeFromColumns(axes[0], axes[1], axes[2]);
        Matrix4x4f::InvertAffine(axisMatrix, inverse);
        inverse.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f n = Vector3f(inverse.Get(0, i), inverse.Get(1, i), inverse.Get(2, i));
            const float length = Magnitude(n);
            axes[i] = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
        }
    }
    float maxOutside = 0.0f;
    float sumSquares = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A face normal is perpendicular to the other two columns, so only column i adds to the
        // thickness along it.
        const float halfThickness =
            skewed ? box.m_Extent[i] * Dot(columns[i], axes[i]) : box.m_Extent[i] * lengths[i];
        const float outside = std::max(0.0f, std::fabs(Dot(d, axes[i])) - std::fabs(halfThickness));
        maxOutside = std::max(maxOutside, outside);
        sumSquares += outside * outside;
    }
    // With perpendicular axes the squares add up to the exact squared distance. Skewed normals do
    // not allow that sum, so the largest single gap decides: it never exceeds the real distance,
    // so an overlap is not missed, but a near miss at an edge can pass.
    return skewed ? maxOutside < radius : sumSquares < radius * radius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f edge1 = c - a;
    const Vector3f edge2 = b - a;
    const Vector3f pvec = Cross(ray.direction, edge2);
    const float det = Dot(edge1, pvec);
    // The Möller–Trumbore test. The absolute value accepts both sides of the triangle; a ray
    // parallel to it is rejected, and so is a triangle without area.
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const float invDet = 1.0f / det;
    const Vector3f tvec = ray.origin - a;
    const float u = Dot(tvec, pvec) * invDet;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f qvec = Cross(tvec, edge1);
    const float v = Dot(ray.direction, qvec) * invDet;
    // u is the weight of c and v the weight of b; a gets the rest, so u + v must not pass 1.
    if (!(v >= 0.0f) || u + v > 1.0f)
        return false;
    const float distance = Dot(edge2, qvec) * invDet;
    if (!(distance >= 0.0f))
        return false;
    // Written on a hit only, and a hit at the origin itself counts, with t = 0.
    t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product is as long as the parallelogram's area, so legs of 3 and 4 at a right
    // angle give 12 * 0.5 = 6.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
