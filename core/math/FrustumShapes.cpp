/*
 * Builds frustum corners, cuts polygons by planes and derives bounding shapes from the results.
 * The corner functions share one ring order, four near corners and then four far ones, and the
 * face table and the bounding sphere index into that order. ClipPolygonByPlane is the common step:
 * the box clip runs it over each face for six planes in turn, and the screen rectangle runs it
 * once per polygon before projecting.
 */
#include "core/math/FrustumShapes.h"

#include <algorithm>
#include <cmath>

#include "core/math/Intersection.h"
#include "core/math/Matrix4x4.h"

void GetFrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f corners[8])
{
    static const float kRing[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        // The low two bits of i walk the ring, and i < 4 selects the near face at clip depth -1.
        const Vector3f clip(kRing[i & 3][0], kRing[i & 3][1], i < 4 ? -1.0f : 1.0f);
        m.PerspectiveMultiplyPoint3(clip, corners[i]);
    }
}

void GetFrustumSlice(const Vector3f in[8], float a, float b, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // The near corner is copied and the edge computed before either output is written, which
        // is what lets in and out be the same array.
        const Vector3f n = in[i];
        const Vector3f edge = in[i + 4] - n;
        out[i] = n + edge * a;
        out[i + 4] = n + edge * b;
    }
}

// Walks the edges and emits each crossing and each end point that is inside; distance 0 counts as
// inside. A square (0,0), (2,0), (2,2), (0,2) cut to x <= 1 gives (1,0), (1,2), (0,2), (0,0) and
// two cut points. out must not overlap in, as it is written while in is still being read. cutCount
// is continued, not reset, so the caller sets it to 0 before the first polygon.
bool ClipPolygonByPlane(const Vector3f* in, int inCount, const Plane& plane, Vector3f* out, uint8_t& outCount,
                        uint8_t& cutCount, Vector3f* cutPoints)
{
    outCount = 0;
    const int n = std::min(inCount, static_cast<int>(kMaxClipPolygonVertices));
    if (n <= 2)
        return false;
    int emitted = 0;
    int cuts = cutCount;
    auto emit = [&](const Vector3f& p) {
        if (emitted < kMaxClipPolygonVertices)
            out[emitted++] = p;
    };
    auto cut = [&](const Vector3f& p) {
        if (cuts < kMaxClipPolygonVertices)
            cutPoints[cuts++] = p;
    };
    bool fromOutside = plane.GetDistanceToPoint(in[0]) < 0.0f;
    for (int k = 0; k < n; ++k)
    {
        const Vector3f& from = in[k];
        const Vector3f& to = in[(k + 1) % n];
        const bool toOutside = plane.GetDistanceToPoint(to) < 0.0f;
        if (!fromOutside && !toOutside)
            emit(to);
        else if (fromOutside != toOutside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(from, to, plane, crossing))
            {
                emit(crossing);
                cut(crossing);
            }
            if (!toOutside)
                emit(to);
        }
        fromOutside = toOutside;
    }
    // Both totals stop at 255, so they fit in a byte.
    outCount = static_cast<uint8_t>(emitted);
    cutCount = static_cast<uint8_t>(cuts);
    return emitted > 0;
}

namespace
{
struct WorkPolygon
{
    int count;
    Vector3f points[kMaxClipPolygonVertices];
};

// Where the ray p - s * direction leaves the box (a slab clip of the line).
bool ExitPoint(const Vector3f& p, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    // Each axis narrows the interval of the line that lies inside the box. In a box from 0 to 10,
    // a point at y = 4 with direction (0, -1, 0) has the y interval [-4, 6]; s = 6 puts the exit
    // at y = 10.
    float tNear = -1e30f, tFar = 1e30f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = -direction[i];
        if (std::fabs(d) < 1e-10f)
        {
            // The line runs parallel to these two faces, so it either lies between them all the
            // way or misses the box.
            if (p[i] < box.m_Min[i] || p[i] > box.m_Max[i])
                return false;
            continue;
        }
        float t1 = (box.m_Min[i] - p[i]) / d;
        float t2 = (box.m_Max[i] - p[i]) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    const float s = tFar >= 0.0f ? tFar : tNear;
    exit = p - direction * s;
    return true;
}
}

void ClipFrustumToBoxAndExtrude(const Vector3f c[8], const Vector3f& direction, const MinMaxAABB& box,
                                std::vector<Vector3f>& out)
{
    out.clear();
    // Indices follow the ring order of the corners: near, far, x-, x+, y-, y+. Changing that order
    // breaks these faces.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    const Plane planes[6] = {
        Plane(0, 1, 0, -box.m_Min.y), Plane(0, -1, 0, box.m_Max.y), Plane(1, 0, 0, -box.m_Min.x),
        Plane(-1, 0, 0, box.m_Max.x), Plane(0, 0, 1, -box.m_Min.z), Plane(0, 0, -1, box.m_Max.z),
    };

    // Six faces plus at most one cap per plane, double-buffered.
    constexpr int kMaxPolygons = 12;
    // Each polygon has room for 255 points of 12 bytes, so the 24 of them take about 73 KB of
    // heap.
    std::vector<WorkPolygon> storage(2 * kMaxPolygons);
    WorkPolygon* current = storage.data();
    WorkPolygon* next = storage.data() + kMaxPolygons;
    int count = 6;
    for (int f = 0; f < 6; ++f)
    {
        current[f].count = 4;
        for (int k = 0; k < 4; ++k)
            current[f].points[k] = c[kFaces[f][k]];
    }

    for (int p = 0; p < 6 && count > 0; ++p)
    {
        // All polygons cut by one plane add to the same list, which starts empty for each plane.
        Vector3f cuts[kMaxClipPolygonVertices];
        uint8_t cutCount = 0;
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            uint8_t outCount = 0;
            // The result is written straight into the next free slot; if nothing is left of the
            // polygon, kept does not advance and the slot is reused.
            if (ClipPolygonByPlane(current[i].points, current[i].count, planes[p], next[kept].points, outCount,
                                   cutCount, cuts))
                next[kept++].count = outCount;
        }
        // The crossings become a new polygon that covers the opening, so later planes can cut it
        // as well. After the last plane no cut follows, and the crossings are already vertices of
        // the clipped polygons, so no cap is added.
        if (p < 5 && cutCount > 0 && kept > 0 && kept < kMaxPolygons)
        {
            next[kept].count = cutCount;
            std::copy(cuts, cuts + cutCount, next[kept].points);
            ++kept;
        }
        std::swap(current, next);
        count = kept;
    }
    if (count == 0)
        return;

    size_t vertices = 0;
    for (int i = 0; i < count; ++i)
        vertices += current[i].count;
    out.reserve(2 * vertices);
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < current[i].count; ++k)
        {
            const Vector3f& point = current[i].points[k];
            out.push_back(point);
            Vector3f exit;
            // A vertex whose line misses the box is stored alone, so out cannot be read as fixed
            // pairs. Neighbouring faces share vertices, so points can repeat.
            if (ExitPoint(point, direction, box, exit))
                out.push_back(exit);
        }
}

namespace
{
bool SphereOnDiameterContains(const Vector3f& p, const Vector3f& q, const Vector3f& a, const Vector3f& b,
                              Vector3f& center, float& radius)
{
    const Vector3f c = (p + q) * 0.5f;
    const float r2 = SqrMagnitude(p - q) * 0.25f;
    if (SqrMagnitude(a - c) <= r2 && SqrMagnitude(b - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return true;
    }
    return false;
}
}

// Tests corners 0, 3, 5 and 7 only. The sphere on the far diagonal is tried first, then the one on
// near corners 0 and 3, and if neither holds the other two points, the sphere through all four is
// used. In a symmetric frustum that last sphere passes through all eight corners.
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& a = corners[0];
    const Vector3f& b = corners[3];
    const Vector3f& c = corners[5];
    const Vector3f& d = corners[7];
    if (SphereOnDiameterContains(c, d, a, b, center, radius))
        return;
    if (SphereOnDiameterContains(a, b, c, d, center, radius))
        return;
    const Vector3f points[4] = {a, b, c, d};
    CalculateCircumsphere(points, center, radius);
}

// Solves 2 cen.p + k = |p|^2 for the four points by Cramer's rule, where k = radius^2 - |cen|^2.
// Replacing one column of ma with the squared lengths gives the determinant for that unknown. The
// points must not lie in one plane, since the determinant of ma is then 0.
void CalculateCircumsphere(const Vector3f p[4], Vector3f& center, float& radius)
{
    Matrix4x4f ma, mx, my, mz, mc;
    for (int r = 0; r < 4; ++r)
    {
        const float s = SqrMagnitude(p[r]);
        const float x = p[r].x, y = p[r].y, z = p[r].z;
        const float rows[5][4] = {{x, y, z, 1}, {s, y, z, 1}, {x, s, z, 1}, {x, y, s, 1}, {s, x, y, z}};
        Matrix4x4f* targets[5] = {&ma, &mx, &my, &mz, &mc};
        for (int t = 0; t < 5; ++t)
            for (int col = 0; col < 4; ++col)
                targets[t]->Get(r, col) = rows[t][col];
    }
    const double a = ma.GetDeterminant();
    const double twoA = 2.0 * a;
    const Vector3f cen(static_cast<float>(mx.GetDeterminant() / twoA), static_cast<float>(my.GetDeterminant() / twoA),
                       static_cast<float>(mz.GetDeterminant() / twoA));
    center = cen;
    // In mc the squared lengths stand in the first column instead of the last, which flips the
    // determinant's sign; hence the subtraction.
    radius = static_cast<float>(std::sqrt(double(SqrMagnitude(cen)) - mc.GetDeterminant() / a));
}

void GetSpotLightPyramid(const Matrix4x4f& m, float range, float cotangent, Vector3f out[5])
{
    // Half the width of the square base at depth range: range 10 with cotangent 2 gives 5.
    // cotangent must not be 0.
    const float t = range / cotangent;
    out[0] = m.GetPosition();
    out[1] = m.MultiplyPoint3(Vector3f(-t, -t, range));
    out[2] = m.MultiplyPoint3(Vector3f(t, -t, range));
    out[3] = m.MultiplyPoint3(Vector3f(t, t, range));
    out[4] = m.MultiplyPoint3(Vector3f(-t, t, range));
}

// Adds to whatever bounds already holds, so the caller prepares it. Clipping comes before
// projection so that points beyond the plane never reach the division by w.
void CalculateClippedScreenRect(const PolygonView* polygons, int polygonCount, const Plane& plane,
                                const Matrix4x4f& m, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxClipPolygonVertices];
    Vector3f cuts[kMaxClipPolygonVertices];
    for (int i = 0; i < polygonCount; ++i)
    {
        uint8_t count = 0, cutCount = 0;
        if (!ClipPolygonByPlane(polygons[i].points, polygons[i].count, plane, clipped, count, cutCount, cuts))
            continue;
        for (int k = 0; k < count; ++k)
        {
            Vector3f projected;
            m.PerspectiveMultiplyPoint3(clipped[k], projected);
            bounds.Encapsulate(projected);
        }
    }
    // A rectangle wholly off screen ends up inverted: x from 2 to 3 becomes minimum 2 and maximum
    // 1. Depth is not limited.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}
