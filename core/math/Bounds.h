#pragma once
// Box corners, transforms, containment and overlap.
#include "core/math/AABB.h"
#include "core/math/Quaternion.h"

class Matrix4x4f;

// Binary order: index bit 0 selects x (- then +), bit 1 y, bit 2 z.
void GetAABBCorners(const AABB& box, Vector3f out[8]);
// Ring order: (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y)
// at min.z, then the same at max.z.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8]);

inline bool AABBContainsPoint(const AABB& box, const Vector3f& p)
{
    const Vector3f lo = box.m_Center - box.m_Extent;
    const Vector3f hi = box.m_Center + box.m_Extent;
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}
// a lies within b, faces included.
bool AABBIsInside(const AABB& a, const AABB& b);
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
void CalculateClosestPointOnAABB(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);

AABB TransformBoxAffine(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB TransformAABBCorners(const AABB& box, const Matrix4x4f& m);
MinMaxAABB TransformBoxCorners(const MinMaxAABB& box, const Matrix4x4f& m);

inline bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}
inline bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    return d.x < e.x && d.y < e.y && d.z < e.z;
}
inline bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
