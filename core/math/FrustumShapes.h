#pragma once
// Frustum corners, depth slices, clipping and bounding shapes used by the
// shadow and light code.
#include <cstdint>
#include <vector>

#include "core/math/AABB.h"
#include "core/math/Plane.h"

class Matrix4x4f;

enum
{
    kMaxClipPolygonVertices = 255
};

// Ring order: near face (x-, y-), (x+, y-), (x+, y+), (x-, y+), then the far
// face. A corner whose w is within 1e-7 of 0 becomes (0, 0, 0).
void GetFrustumCornersFromMatrix(const Matrix4x4f& clipToWorld, Vector3f corners[8]);
// Near corners move to fraction a, far corners to fraction b of each edge;
// in and out may be the same array.
void GetFrustumSlice(const Vector3f in[8], float a, float b, Vector3f out[8]);

// Clips one polygon (at most 255 vertices are read) against the inner side
// of a plane. out must hold kMaxClipPolygonVertices points, cutPoints
// kMaxClipPolygonVertices as well; crossings are appended to cutPoints from
// cutCount on. Points beyond the capacity are dropped. Returns whether
// anything was emitted.
bool ClipPolygonByPlane(const Vector3f* in, int inCount, const Plane& plane, Vector3f* out, uint8_t& outCount,
                        uint8_t& cutCount, Vector3f* cutPoints);

// The frustum clipped to the box, each remaining vertex followed by the point
// where the ray against direction leaves the box. out is replaced.
void ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                std::vector<Vector3f>& out);

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius);
void CalculateCircumsphere(const Vector3f points[4], Vector3f& center, float& radius);

// Apex (the matrix's translation), then the four far corners.
void GetSpotLightPyramid(const Matrix4x4f& m, float range, float cotangent, Vector3f out[5]);

struct PolygonView
{
    const Vector3f* points;
    int count;
};
// Each polygon clipped by the plane and projected by m (with division by w)
// is added to bounds; x and y are then limited to [-1, 1].
void CalculateClippedScreenRect(const PolygonView* polygons, int polygonCount, const Plane& plane,
                                const Matrix4x4f& m, MinMaxAABB& bounds);
