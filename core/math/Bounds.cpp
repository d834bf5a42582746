/*
 * Works on axis-aligned boxes held either as centre and half-size or as minimum and maximum:
 * corner lists, containment, distance, transforms and overlap. Transforms take one of two routes:
 * the centre is moved and the half-size is rebuilt from absolute matrix entries, or eight corners
 * are transformed and a new box is grown around them. Both return an axis-aligned box that can be
 * larger than the rotated shape it encloses. No function here keeps state between calls.
 */
#include "core/math/Bounds.h"

#include <cmath>

#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"

const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    const Vector3f lo = box.m_Center - box.m_Extent;
    const Vector3f hi = box.m_Center + box.m_Extent;
    // For example i = 5, binary 101, picks hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
}

void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8])
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    for (int face = 0; face < 2; ++face)
    {
        const float z = face ? hi.z : lo.z;
        out[4 * face + 0] = Vector3f(lo.x, lo.y, z);
        out[4 * face + 1] = Vector3f(hi.x, lo.y, z);
        out[4 * face + 2] = Vector3f(hi.x, hi.y, z);
        out[4 * face + 3] = Vector3f(lo.x, hi.y, z);
    }
}

bool AABBIsInside(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax();
    const Vector3f bMin = b.GetMin(), bMax = b.GetMax();
    // The test is negated so that a NaN bound fails it and the answer is false.
    for (int i = 0; i < 3; ++i)
        if (!(aMin[i] >= bMin[i] && aMax[i] <= bMax[i]))
            return false;
    return true;
}

float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    const Vector3f d = p - box.m_Center;
    float sum = 0.0f;
    // Only axes on which the point lies outside add to the sum. With extent (1, 1, 1) and d = (3,
    // 0.5, -2) it is 4 + 0 + 1 = 5; inside or on a face it stays 0.
    for (int i = 0; i < 3; ++i)
    {
        if (d[i] < -box.m_Extent[i])
            sum += (d[i] + box.m_Extent[i]) * (d[i] + box.m_Extent[i]);
        else if (d[i] > box.m_Extent[i])
            sum += (d[i] - box.m_Extent[i]) * (d[i] - box.m_Extent[i]);
    }
    return sum;
}

void CalculateClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    const Vector3f d = p - box.m_Center;
    Vector3f clamped;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        clamped[i] = d[i] < -e ? -e : (d[i] > e ? e : d[i]);
        sum += (d[i] - clamped[i]) * (d[i] - clamped[i]);
    }
    // A point already in the box is returned exactly as given, because subtracting the centre and
    // adding it back could change its last bits.
    if (sum == 0.0f)
    {
        outPoint = p;
        outSqrDistance = 0.0f;
        return;
    }
    outPoint = clamped + box.m_Center;
    outSqrDistance = sum;
}

namespace
{
// extent_i = sum over j of |R_ij| * extent_j for the rotation part R.
template <typename M>
Vector3f RotateExtent(const M& m, const Vector3f& e)
{
    // Absolute values choose the farthest corner along each output axis without visiting all
    // eight. Extent (1, 1, 1) turned 45 degrees about z becomes about (1.414, 1.414, 1). Scale in
    // the matrix counts too, while translation is not read.
    Vector3f r;
    for (int i = 0; i < 3; ++i)
        r[i] = std::fabs(m.Get(i, 0)) * e.x + std::fabs(m.Get(i, 1)) * e.y + std::fabs(m.Get(i, 2)) * e.z;
    return r;
}
}

AABB TransformBoxAffine(const AABB& box, const Matrix4x4f& m)
{
    return AABB(m.MultiplyPoint3(box.m_Center), RotateExtent(m, box.m_Extent));
}

AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    return AABB(r.MultiplyVector3(box.m_Center) + position, RotateExtent(r, box.m_Extent));
}

// Undoes the forward transform in reverse order, so position is subtracted before rotating. The
// conjugate is the inverse only for a unit quaternion. A round trip restores the centre up to
// rounding, but the extent can grow, since each rotation encloses the box anew.
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    return AABB(r.MultiplyVector3(box.m_Center - position), RotateExtent(r, box.m_Extent));
}

AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB result;
    for (const Vector3f& c : corners)
        result.Encapsulate(m.MultiplyPoint3(c));
    return AABB((result.m_Max + result.m_Min) * 0.5f, (result.m_Max - result.m_Min) * 0.5f);
}

MinMaxAABB TransformBoxCorners(const MinMaxAABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    MinMaxAABB result;
    for (const Vector3f& c : corners)
        result.Encapsulate(m.MultiplyPoint3(c));
    return result;
}

// Boxes that only touch count as overlapping: x ranges [0, 2] and [2, 5] give [2, 2]. When they
// are apart, out is left unwritten.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out = MinMaxAABB(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    return true;
}

MinMaxAABB ComputeSegmentListBounds(const SegmentRecord* segments, int count)
{
    MinMaxAABB bounds;
    for (int i = 0; i < count; ++i)
    {
        bounds.Encapsulate(segments[i].start);
        bounds.Encapsulate(segments[i].end);
    }
    return bounds;
}

bool SegmentBoundsIntersectAnyBox(const SegmentRecord& segment, const AABB* boxes, int count)
{
    // Half the segment can be negative on an axis, so Abs makes it a valid extent, while the
    // signed value is what leads from start to the middle. The boxes are tested against the
    // segment's bounds, so a diagonal segment can pass beside a box and still give true.
    const Vector3f half = (segment.end - segment.start) * 0.5f;
    const AABB box(segment.start + half, Abs(half));
    for (int i = 0; i < count; ++i)
        if (IntersectAABBAABB(box, boxes[i]))
            return true;
    return false;
}
