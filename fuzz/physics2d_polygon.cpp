// The polygon validity test, path transformation and the convex
// decomposition of 2D polygon colliders fed arbitrary points (random,
// degenerate, collinear, duplicate, huge, NaN): whatever passes must be taken
// by Box2D without tripping one of its assertions (on in fuzz and sanitizer
// builds), and every piece must have a positive area.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/physics/Collider2D.h"

#include <box2d/box2d.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
}

// Each point is 9 bytes: a mode byte and two floats. The mode turns the raw
// floats into the awkward cases: small grid values (duplicates, collinear
// runs), huge values, or the bytes as they are (NaN and infinities included).
Vector2f ReadPoint(const uint8_t* p)
{
    float x, y;
    std::memcpy(&x, p + 1, 4);
    std::memcpy(&y, p + 5, 4);
    switch (p[0] % 4)
    {
        case 0:
            return Vector2f(static_cast<float>(p[1] % 5) * 0.5f, static_cast<float>(p[5] % 5) * 0.5f);
        case 1:
            return Vector2f(static_cast<float>(p[1] % 7), static_cast<float>(p[1] % 7) * 2.0f); // on a line
        case 2:
            return Vector2f(std::ldexp(1.0f, p[1] % 128) * ((p[2] & 1) ? -1.0f : 1.0f), std::ldexp(1.0f, p[5] % 128));
        default:
            return Vector2f(x, y);
    }
}

void CheckBox2DTakes(const std::vector<Vector2f>& points)
{
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < points.size(); ++i)
        v[i].Set(points[i].x, points[i].y);
    b2PolygonShape shape;
    shape.Set(v, static_cast<int32>(points.size()));
    b2MassData mass;
    shape.ComputeMass(&mass, 1.0f);
    // Far-out points may overflow the inertia to infinity; Box2D takes that
    // (the body then does not turn). What it must never see is a shape
    // without area.
    if (!(shape.m_count >= 3) || !(mass.mass > 0.0f))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size < 1)
        return 0;
    const int pathCount = 1 + data[0] % 3;
    ++data;
    --size;
    std::vector<std::vector<Vector2f>> paths(pathCount);
    for (size_t i = 0; i + 9 <= size; i += 9)
        paths[(i / 9) % pathCount].push_back(ReadPoint(data + i));

    // The validity test alone, on the first path's first 8 points.
    std::vector<Vector2f> first(paths[0].begin(), paths[0].begin() + std::min<size_t>(paths[0].size(), 8));
    if (IsValidPolygonForBox2D(first.data(), static_cast<int>(first.size())))
        CheckBox2DTakes(first);

    // The whole collider path: transform and decompose, then Box2D takes every piece.
    static PolygonCollider2D* collider = NewObject<PolygonCollider2D>();
    collider->m_Points.SetPathCount(pathCount);
    for (int i = 0; i < pathCount; ++i)
    {
        Polygon2D::Path& path = collider->m_Points.GetPath(i);
        path.clear();
        for (const Vector2f& p : paths[i])
            path.push_back(p);
    }
    Matrix4x4f matrix(Matrix4x4f::IdentityTag{});
    if (size > 0 && (data[0] & 0x10))
    {
        matrix.Get(0, 0) = 1.0f + static_cast<float>(data[0] % 7);
        matrix.Get(0, 1) = 0.5f;
    }
    std::vector<std::vector<Vector2f>> pieces;
    collider->DecomposeToConvexShapes(matrix, pieces);
    for (const std::vector<Vector2f>& piece : pieces)
    {
        if (piece.size() < 3 || piece.size() > b2_maxPolygonVertices)
            std::abort();
        CheckBox2DTakes(piece);
    }
    return 0;
}
