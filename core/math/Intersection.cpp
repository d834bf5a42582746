/*
 * Answers overlap and hit queries between planes, boxes, spheres, rays and triangles, mostly for
 * culling. Box culling has one scalar rule, BoxBehindPlane, and the SIMD paths repeat its
 * arithmetic in the same order so that their answers match. Planes are first packed in fours by
 * PackPlanesForSIMD; the slot count it returns is what the packed tests take. For many boxes the
 * packed planes are splatted once, then boxes go through in eights, fours and finally singly. The
 * remaining functions are independent geometric tests that report a miss by returning false.
 */
#include "core/math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "core/math/Bounds.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Simd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// Adds the box's half-size along the normal to the signed distance of its centre, which gives the
// corner furthest to the inner side. With normal (1,0,0), distance 0 and extent 2, a centre at x =
// -3 gives -1 and is behind, while x = -2 gives 0 and is not: touching counts as inside.
inline bool BoxBehindPlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float dist = n.x * c.x + n.y * c.y + n.z * c.z + p.distance;
    const float radius = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return dist + radius < 0.0f;
}
}

// Planes are tested one by one, so a box outside the volume but not wholly behind any single plane
// still passes. A true result means "may be visible".
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Shifting the mask ends the loop after its highest set bit, so planes need only reach that
    // far. Mask 5 tests planes 0 and 2.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1) && BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

int PackPlanesForSIMD(const Plane* planes, int count, PackedPlanes4* out)
{
    if (count <= 0)
        return 0;
    const int slots = (count + 3) & ~3;
    // Six planes fill eight slots, with slots 6 and 7 repeating plane 5. The padding must be a
    // real plane because the packed tests read whole groups, and leftover floats there could
    // reject a visible box.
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
    // Rounds up to whole groups, so the lanes of the last group take part even when count is not a
    // multiple of four. With no groups nothing is rejected and the box passes.
    for (int g = 0; g < (count + 3) / 4; ++g)
    {
        const float4 x = Load4(packed[g].x), y = Load4(packed[g].y), z = Load4(packed[g].z);
        const float4 dist = Add(Add(Add(Mul(x, cx), Mul(y, cy)), Mul(z, cz)), Load4(packed[g].d));
        const float4 radius = Add(Add(Mul(Abs(x), ex), Mul(Abs(y), ey)), Mul(Abs(z), ez));
        rejected = Or(rejected, Less(Add(dist, radius), zero));
    }
    return LaneMask(rejected) == 0;
}

namespace
{
// One plane splatted across four lanes, with its normal's absolute values.
struct SplatPlane
{
    // ax, ay and az are stored so that the absolute values are worked out once per plane, not
    // again for each group of boxes.
    float4 x, y, z, d, ax, ay, az;
};

// Splats the packed slots, leaving out a slot that repeats the one before
// (the padding of a short last group): the same plane twice rejects the same
// boxes. Answers the number written.
int SplatPlanes(const PackedPlanes4* packed, int count, SplatPlane* out)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const PackedPlanes4& g = packed[i >> 2];
        const int k = i & 3;
        const float px = g.x[k], py = g.y[k], pz = g.z[k], pd = g.d[k];
        // Compares with the slot just before, even if that one was itself left out, so a run of
        // repeats shrinks to one entry. Six planes padded to eight slots give n = 6. Equal planes
        // that are not neighbours are both kept.
        if (i != 0)
        {
            const PackedPlanes4& h = packed[(i - 1) >> 2];
            const int j = (i - 1) & 3;
            if (px == h.x[j] && py == h.y[j] && pz == h.z[j] && pd == h.d[j])
                continue;
        }
        out[n++] = SplatPlane{Splat(px), Splat(py), Splat(pz), Splat(pd),
                              Splat(std::fabs(px)), Splat(std::fabs(py)), Splat(std::fabs(pz))};
    }
    return n;
}

// Four boxes against splatted planes, lane for lane in the scalar test's
// operation order.
inline uint32_t FourBoxesPass(const AABB* boxes, const SplatPlane* planes, int count)
{
    // Each box is six floats: rows (cx cy cz ex) from offset 0 and (cz ex ey
    // ez) from offset 2 transpose into one register per component.
    static_assert(sizeof(AABB) == 6 * sizeof(float), "boxes are six packed floats");
    const float* f = reinterpret_cast<const float*>(boxes);
    // Until the transposes, each register holds part of one box; the names fit only afterwards.
    // The last load covers floats 20 to 23, so nothing past the fourth box is read. cz2 and ex2
    // end up as duplicates and go unused.
    float4 cx = Load4(f), cy = Load4(f + 6), cz = Load4(f + 12), ex = Load4(f + 18);
    float4 cz2 = Load4(f + 2), ex2 = Load4(f + 8), ey = Load4(f + 14), ez = Load4(f + 20);
    Transpose(cx, cy, cz, ex);
    Transpose(cz2, ex2, ey, ez);
    const float4 zero = Zero();
    float4 rejected = zero;
    for (int i = 0; i < count; ++i)
    {
        const SplatPlane& p = planes[i];
        const float4 dist = Add(Add(Add(Mul(p.x, cx), Mul(p.y, cy)), Mul(p.z, cz)), p.d);
        const float4 radius = Add(Add(Mul(p.ax, ex), Mul(p.ay, ey)), Mul(p.az, ez));
        rejected = Or(rejected, Less(Add(dist, radius), zero));
        // Rejections only accumulate, so once the four lanes are set the remaining planes cannot
        // change the answer. Looking after every second plane saves half of the mask reads and
        // branches.
        if ((i & 1) && LaneMask(rejected) == 0xF)
            return 0;
    }
    // Inverts rejected lanes into passing ones: a rejected mask of 0101 becomes 1010, so boxes 1
    // and 3 pass. The AND clears the upper bits that the inversion set.
    return uint32_t(~LaneMask(rejected)) & 0xFu;
}

// Plane slots splatted at a time; more are taken in turns.
constexpr int kSplatPlaneBatch = 16;

#if defined(__x86_64__) && defined(__GNUC__)
// Eight boxes at a time where the processor has 256-bit registers. Plain
// multiplies and adds (no fused forms), so each lane still rounds as the
// scalar test does.
#define VELTO_FRUSTUM_AVX 1
// The same seven values as SplatPlane, but as single floats that the AVX loop broadcasts from
// memory.
struct PlaneScalars
{
    float x, y, z, d, ax, ay, az;
};

// These unpacks and shuffles stay within each 128-bit half, so this is two separate 4x4
// transposes. That suits LoadPair, which puts box k in the low half and box k + 4 in the high
// half.
__attribute__((target("avx"))) inline void TransposeLanes(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Boxes k and k + 4 of eight, four floats from offset `at` of each.
__attribute__((target("avx"))) inline __m256 LoadPair(const float* f, int k, int at)
{
    // k runs from 0 to 3. The furthest load, k = 3 at offset 2, ends at float 47, the last one of
    // the eighth box.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 6 * k + at)), _mm_loadu_ps(f + 6 * (k + 4) + at),
                                1);
}

// Handles whole runs of eight boxes; answers how many it did.
__attribute__((target("avx"))) int CountEightsAVX(const AABB* boxes, int boxCount, const PlaneScalars* planes,
                                                  int planeCount, uint8_t* visible, int& passed)
{
    // Call only after HasAVX has answered true, since this code is built for AVX whatever the rest
    // of the program targets. passed is added to, not reset. For 21 boxes the result is 16, and
    // the caller carries on from there.
    int i = 0;
    for (; i + 8 <= boxCount; i += 8)
    {
        const float* f = reinterpret_cast<const float*>(boxes + i);
        __m256 cx = LoadPair(f, 0, 0), cy = LoadPair(f, 1, 0), cz = LoadPair(f, 2, 0), ex = LoadPair(f, 3, 0);
        __m256 cz2 = LoadPair(f, 0, 2), ex2 = LoadPair(f, 1, 2), ey = LoadPair(f, 2, 2), ez = LoadPair(f, 3, 2);
        TransposeLanes(cx, cy, cz, ex);
        TransposeLanes(cz2, ex2, ey, ez);
        const __m256 zero = _mm256_setzero_ps();
        __m256 rejected = zero;
        for (int p = 0; p < planeCount; ++p)
        {
            const PlaneScalars& q = planes[p];
            const __m256 dist = _mm256_add_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(&q.x), cx),
                                            _mm256_mul_ps(_mm256_broadcast_ss(&q.y), cy)),
                              _mm256_mul_ps(_mm256_broadcast_ss(&q.z), cz)),
                _mm256_broadcast_ss(&q.d));
            const __m256 radius = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(&q.ax), ex),
                                                              _mm256_mul_ps(_mm256_broadcast_ss(&q.ay), ey)),
                                                _mm256_mul_ps(_mm256_broadcast_ss(&q.az), ez));
            // The ordered compare is false for NaN, just like the scalar <, so a NaN sum does not
            // reject a box here either.
            rejected = _mm256_or_ps(rejected, _mm256_cmp_ps(_mm256_add_ps(dist, radius), zero, _CMP_LT_OQ));
            // Breaks rather than returns, because the zero bytes for these eight boxes still have
            // to be written to visible.
            if ((p & 1) && _mm256_movemask_ps(rejected) == 0xFF)
                break;
        }
        // Lanes 0-3 are boxes 0-3, lanes 4-7 boxes 4-7.
        const uint32_t mask = uint32_t(~_mm256_movemask_ps(rejected)) & 0xFFu;
        passed += __builtin_popcount(mask);
        if (visible)
            for (int k = 0; k < 8; ++k)
                visible[i + k] = uint8_t((mask >> k) & 1);
    }
    return i;
}

bool HasAVX()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif
}

uint32_t IntersectFourAABBsPackedPlanes(const AABB* boxes, const PackedPlanes4* packed, int count)
{
    uint32_t pass = 0xFu;
    SplatPlane planes[kSplatPlaneBatch];
    // Takes the planes in batches of 16, and a box must pass every batch, hence the AND. 16 is a
    // multiple of four, so first / 4 always lands on the start of a group. The loop stops early
    // once no box is left, and a count of 0 leaves the four bits set.
    for (int first = 0; first < count && pass != 0; first += kSplatPlaneBatch)
    {
        const int slots = std::min(count - first, kSplatPlaneBatch);
        pass &= FourBoxesPass(boxes, planes, SplatPlanes(packed + first / 4, slots, planes));
    }
    return pass;
}

int CountAABBsInPackedPlanes(const AABB* boxes, int boxCount, const PackedPlanes4* packed, int count,
                             uint8_t* visible)
{
    if (count > kSplatPlaneBatch)
    {
        // Rare: more planes than one splat batch holds.
        int passed = 0;
        for (int i = 0; i < boxCount; ++i)
        {
            const bool pass = IntersectAABBPackedPlanes(boxes[i], packed, count);
            passed += pass ? 1 : 0;
            if (visible)
                visible[i] = pass ? 1 : 0;
        }
        return passed;
    }
    SplatPlane planes[kSplatPlaneBatch];
    // Splatted once here and reused for all boxes, which is the gain over calling the four-box
    // test repeatedly.
    const int planeCount = SplatPlanes(packed, count, planes);
    int passed = 0;
    int i = 0;
#if VELTO_FRUSTUM_AVX
    if (HasAVX())
    {
        PlaneScalars scalars[kSplatPlaneBatch];
        for (int p = 0; p < planeCount; ++p)
            scalars[p] = PlaneScalars{GetX(planes[p].x), GetX(planes[p].y), GetX(planes[p].z), GetX(planes[p].d),
                                      GetX(planes[p].ax), GetX(planes[p].ay), GetX(planes[p].az)};
        i = CountEightsAVX(boxes, boxCount, scalars, planeCount, visible, passed);
    }
#endif
    // Continues at the first box the AVX loop left, or at 0 if it did not run. With AVX, 15 boxes
    // are handled as 8, then 4, then 3 singly.
    for (; i + 4 <= boxCount; i += 4)
    {
        const uint32_t mask = FourBoxesPass(boxes + i, planes, planeCount);
        passed += __builtin_popcount(mask);
        if (visible)
            for (int k = 0; k < 4; ++k)
                visible[i + k] = uint8_t((mask >> k) & 1);
    }
    for (; i < boxCount; ++i)
    {
        const bool pass = IntersectAABBPackedPlanes(boxes[i], packed, count);
        passed += pass ? 1 : 0;
        if (visible)
            visible[i] = pass ? 1 : 0;
    }
    return passed;
}

// A sphere is outside a plane when its centre lies more than the radius behind it. This needs unit
// normals, as the plane distance is compared directly with the radius. With radius 2, a distance
// of -2 still passes and -2.5 is rejected.
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes4* packed, int count)
{
    const float4 cx = Splat(sphere.center.x), cy = Splat(sphere.center.y), cz = Splat(sphere.center.z);
    const float4 negRadius = Splat(-sphere.radius);
    float4 rejected = Zero();
    for (int g = 0; g < (count + 3) / 4; ++g)
    {
        const float4 x = Load4(packed[g].x), y = Load4(packed[g].y), z = Load4(packed[g].z);
        const float4 dist = Add(Add(Add(Mul(x, cx), Mul(y, cy)), Mul(z, cz)), Load4(packed[g].d));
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
        // Among negative distances the largest is the one least behind: -5, 3 and -2 give 2. The
        // behind flag lets the first negative value in, since none could exceed the initial 0.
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
    // Written as a negated > so that NaN is turned away together with rays nearly parallel to the
    // plane.
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    // Solves normal . (origin + t * direction) + distance = 0, so t counts in lengths of
    // direction. From y = 5 looking along (0,-1,0) at the plane y = 0, t = -5 / -1 = 5. t is
    // written even when the hit lies behind the origin and the result is false.
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f ab = b - a;
    const float denominator = Dot(plane.normal, ab);
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denominator;
    // t is the fraction of the way from a to b, and both ends count as hits. point is left
    // untouched on a miss.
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
        // A zero direction component divides to infinities: opposite signs when the origin is
        // between the two faces, which narrows nothing, and equal signs when it is outside, which
        // forces a miss. A NaN from 0 / 0 fails the comparisons below and so changes neither lo
        // nor hi.
        float t1 = (d[i] - box.m_Extent[i]) / ray.direction[i];
        float t2 = (d[i] + box.m_Extent[i]) / ray.direction[i];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > lo)
            lo = t1;
        if (t2 < hi)
            hi = t2;
    }
    // The ray misses if it leaves one slab before entering another, or if the box lies wholly
    // behind the origin. tNear and tFar are then not written.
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
    // Comparing squares avoids a square root. A sphere of radius 0 does not intersect, even inside
    // the box.
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleKind, const Sphere& sphere)
{
    const float radius = sphere.radius;
    // Without non-uniform scale the sphere stays a sphere in local space, so it is moved there and
    // tested against the plain box.
    if ((scaleKind & 2) == 0)
    {
        const float f = scaleKind != 0 ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
        const Vector3f d = sphere.center - m.GetPosition();
        // The axes carry the scale s, so each dot product is s * s times the local coordinate, and
        // f * f removes that. With s = 2, an offset of 6 along X gives 12 * 0.25 = 3, and a radius
        // of 1 becomes 0.5.
        const Vector3f q = Vector3f(Dot(d, m.GetAxisX()), Dot(d, m.GetAxisY()), Dot(d, m.GetAxisZ())) * (f * f);
        const float r = f * radius;
        return SqrDistancePointAABB(q, box) < r * r;
    }

    // Under non-uniform scale the test stays in world space, with d the offset from the box
    // centre. A sphere that contains this centre is settled at once.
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
    // Largest cosine between any two unit axes. Above the small tolerance they are no longer
    // perpendicular, and the edge directions stop being the face normals.
    float skew = 0.0f;
    for (int i = 0; i < 3; ++i)
        skew = std::max(skew, std::fabs(Dot(axes[i], axes[(i + 1) % 3])));
    const bool skewed = skew > 1e-4f;
    if (skewed)
    {
        // Face normals: rows of the inverse of the axis matrix.
        Matrix4x4f axisMatrix, inverse;
        axisMatrix.MakeFromColumns(axes[0], axes[1], axes[2]);
        Matrix4x4f::InvertAffine(axisMatrix, inverse);
        // After the transpose, column i holds row i of the inverse, which is perpendicular to the
        // other two axes and therefore normal to face pair i.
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
        // On a skewed box the edge leans against the face normal, so only its part along the
        // normal counts as thickness.
        const float halfThickness =
            skewed ? box.m_Extent[i] * Dot(columns[i], axes[i]) : box.m_Extent[i] * lengths[i];
        const float outside = std::max(0.0f, std::fabs(Dot(d, axes[i])) - std::fabs(halfThickness));
        maxOutside = std::max(maxOutside, outside);
        sumSquares += outside * outside;
    }
    // Perpendicular excesses are components of the vector to the nearest point, so their squares
    // add: 3 and 4 mean a distance of 5. Skewed normals do not allow that sum. The largest excess
    // alone is a lower bound on the distance, so the skewed case may report a near miss as a hit
    // but does not lose a real overlap.
    return skewed ? maxOutside < radius : sumSquares < radius * radius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f edge1 = c - a;
    const Vector3f edge2 = b - a;
    const Vector3f pvec = Cross(ray.direction, edge2);
    const float det = Dot(edge1, pvec);
    // det is near zero when the ray runs along the triangle's plane or the triangle has almost no
    // area. Using its absolute value accepts hits from both sides.
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const float invDet = 1.0f / det;
    const Vector3f tvec = ray.origin - a;
    // u is the weight of c and v that of b, as edge1 leads to c. A hit needs both to be at least 0
    // with a sum of at most 1, so edges and corners count.
    const float u = Dot(tvec, pvec) * invDet;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f qvec = Cross(tvec, edge1);
    const float v = Dot(ray.direction, qvec) * invDet;
    if (!(v >= 0.0f) || u + v > 1.0f)
        return false;
    const float distance = Dot(edge2, qvec) * invDet;
    // An origin on the triangle counts as a hit at distance 0. t is written only on success.
    if (!(distance >= 0.0f))
        return false;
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
    // The cross product's length is the area of the parallelogram on the two edges. Perpendicular
    // edges of 3 and 4 give 12 * 0.5 = 6.
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
