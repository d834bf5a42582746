#pragma once
// Plane, ray, sphere and triangle tests. Comparisons are exactly as noted:
// "strict" means touching does not count.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Plane.h"

class Matrix4x4f;

// False as soon as a plane has the whole box behind it; true for count <= 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
inline bool IntersectAABBFrustum(const AABB& box, const Plane* frustum)
{
    return IntersectAABBPlanes(box, frustum, 6);
}
// Tests plane i only when bit i of mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);

// Packs planes four at a time (a short last group repeats the last plane);
// out must hold (count + 3) / 4 groups. Returns count rounded up to 4.
int PackPlanesForSIMD(const Plane* planes, int count, PackedPlanes4* out);
// count: number of packed plane slots (as returned by PackPlanesForSIMD).
bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes4* packed, int count);
// Four boxes at once: bit k is set when boxes[k] passes, exactly as
// IntersectAABBPlanes would answer for it.
uint32_t IntersectFourAABBsPackedPlanes(const AABB* boxes, const PackedPlanes4* packed, int count);
// Counts the boxes that pass, four at a time; visible (when given) gets one
// byte per box, 1 for a pass.
int CountAABBsInPackedPlanes(const AABB* boxes, int boxCount, const PackedPlanes4* packed, int count,
                             uint8_t* visible);
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes4* packed, int count);

// How far p lies behind the plane it is least behind; 0 when on the inner
// side of all of them.
float DistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count);

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);

// Slab test; near is negative when the origin is inside.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear, float& tFar);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tNear);
// Strict: a sphere just touching the box does not intersect.
bool IntersectSphereAABB(const Sphere& sphere, const AABB& box);
// box in the local space of m; scaleKind is the transform's scale-kind bit
// set (2 = non-uniform scale).
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleKind, const Sphere& sphere);

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
