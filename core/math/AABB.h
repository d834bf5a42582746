/*
 * Holds axis-aligned boxes in two forms, centre with half-size and lowest with highest corner, and
 * converts between them. Bounds are gathered by growing a MinMaxAABB point by point, then turned
 * into an AABB with ToAABB once they are known to be valid.
 */
#pragma once
#include <cmath>

#include "core/math/FloatMath.h"
#include "core/math/Vector3.h"

// Box in centre / half-size form.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }

    static const AABB zero;
};

// Box in corner form; the default box is empty (+inf / -inf).
struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    constexpr MinMaxAABB()
        : m_Min(velto::math::kInfinity, velto::math::kInfinity, velto::math::kInfinity),
          m_Max(-velto::math::kInfinity, -velto::math::kInfinity, -velto::math::kInfinity)
    {
    }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& b) : m_Min(b.GetMin()), m_Max(b.GetMax()) {}

    void Init() { *this = MinMaxAABB(); }
    // The first point needs no special case: against +inf and -inf both corners become p.
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    // False for the empty box; a single point, with equal corners, is valid.
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    // Needs a valid box: for the empty one, inf + -inf gives NaN. Corners (0, 0, 0) and (4, 2, 2)
    // give centre (2, 1, 1), and GetExtent the same numbers.
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
};

// One segment of a batch segment query; the first word belongs to the caller.
struct SegmentRecord
{
    int32_t userValue;
    Vector3f start;
    Vector3f end;
};
// One 4-byte integer and two vectors of 12 bytes, without padding.
static_assert(sizeof(SegmentRecord) == 28, "segment records are 28 bytes");

MinMaxAABB ComputeSegmentListBounds(const SegmentRecord* segments, int count);
bool SegmentBoundsIntersectAnyBox(const SegmentRecord& segment, const AABB* boxes, int count);
