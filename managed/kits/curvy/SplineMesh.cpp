/*
 * Turns a spline's outline into a flat, filled mesh. The approximated curve is reduced to distinct
 * xy points and triangulated, and the tessellator's vertices then get one common z, texture
 * coordinates and a uniform winding before they go into a new Mesh. Build either returns that mesh
 * or logs an error against the outline and returns null, so callers have to expect null.
 */
#include "managed/kits/curvy/Curvy.h"

#include "core/math/PolygonTessellator.h"
#include "managed/engine-api/Application.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Curvy
{
using namespace VeltoEngine;

namespace
{
constexpr const char* kTooFewPointsMessage = "SplineMeshBuilder: the outline needs at least 3 points";
constexpr const char* kTessellationFailedMessage = "SplineMeshBuilder: the outline could not be triangulated";

template <typename T>
ambrel::ArrayOf<T>* NewValues(ambrel::Class* klass, size_t count)
{
    return static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(klass, count));
}

// The outline's points in the xy plane, without repeats: a closed spline's
// approximation ends where it starts, and coincident neighbours give the
// tessellator nothing but degenerate edges.
std::vector<float> OutlinePoints(ambrel::ArrayOf<Vector3>* approximation, float& meanZ)
{
    // Interleaved x and y: point i sits at 2 * i and 2 * i + 1, the layout Build describes to
    // AddContour with its stride of two floats.
    std::vector<float> xy;
    double zSum = 0.0;
    for (const Vector3& p : *approximation)
    {
        const size_t n = xy.size();
        // The comparison is exact and made against the last point kept, so a run of equal points
        // shrinks to one while nearly equal points stay.
        if (n >= 2 && xy[n - 2] == p.x && xy[n - 1] == p.y)
            continue;
        xy.push_back(p.x);
        xy.push_back(p.y);
        zSum += p.z;
    }
    while (xy.size() >= 4 && xy[0] == xy[xy.size() - 2] && xy[1] == xy[xy.size() - 1])
        xy.resize(xy.size() - 2);
    meanZ = xy.empty() ? 0.0f : static_cast<float>(zSum / static_cast<double>(xy.size() / 2));
    return xy;
}
} // namespace

Mesh* SplineMeshBuilder::Build(Ref<Spline> outline, Vector2 uvOffset, Vector2 uvTiling, bool uvToBounds, bool uv2,
                               String* meshName)
{
    float z = 0.0f;
    const std::vector<float> xy = OutlinePoints(outline->GetApproximation(false), z);
    const int pointCount = static_cast<int>(xy.size() / 2);
    // Counted after the repeats are gone: a closed outline A, B, A has three approximation points
    // but fails here with two.
    if (pointCount < 3)
    {
        Debug::LogError(ambrel::NewString(kTooFewPointsMessage), outline);
        return nullptr;
    }

    PolygonTessellator tessellator;
    tessellator.AddContour(xy.data(), 2 * sizeof(float), pointCount);
    // Under the odd rule an area is filled when the outline winds around it an odd number of
    // times, so a part covered twice becomes a hole. A result without elements is refused too,
    // because the bounds below start from the first vertex.
    if (!tessellator.Tessellate(kTessWindingOdd) || tessellator.GetElementCount() == 0)
    {
        Debug::LogError(ambrel::NewString(kTessellationFailedMessage), outline);
        return nullptr;
    }

    const std::vector<float>& tv = tessellator.GetVertices();
    const int vertexCount = tessellator.GetVertexCount();
    float minX = tv[0], maxX = tv[0], minY = tv[1], maxY = tv[1];
    for (int i = 1; i < vertexCount; ++i)
    {
        minX = std::min(minX, tv[2 * i]);
        maxX = std::max(maxX, tv[2 * i]);
        minY = std::min(minY, tv[2 * i + 1]);
        maxY = std::max(maxY, tv[2 * i + 1]);
    }
    const float width = maxX - minX, height = maxY - minY;

    auto* vertices = NewValues<Vector3>(ManagedClassOf<Vector3>(), vertexCount);
    auto* uvs = NewValues<Vector2>(ManagedClassOf<Vector2>(), vertexCount);
    for (int i = 0; i < vertexCount; ++i)
    {
        const float x = tv[2 * i], y = tv[2 * i + 1];
        (*vertices)[i] = Vector3{x, y, z};
        Vector2 uv{x, y};
        // With bounds of x from 2 to 6, x = 3 becomes 0.25; a tiling of 2 and an offset of 0.5
        // then make it 1.0. A flat extent yields 0 instead of a division by zero. Without
        // uvToBounds the raw position is tiled and shifted.
        if (uvToBounds)
            uv = Vector2{width > 0 ? (x - minX) / width : 0.0f, height > 0 ? (y - minY) / height : 0.0f};
        (*uvs)[i] = Vector2{uv.x * uvTiling.x + uvOffset.x, uv.y * uvTiling.y + uvOffset.y};
    }

    // Every triangle winds clockwise seen from the camera's side (-z), so the
    // fill faces the camera whichever way the outline runs.
    const std::vector<int>& elements = tessellator.GetElements();
    auto* triangles = NewValues<int32_t>(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), elements.size());
    for (size_t t = 0; t + 2 < elements.size(); t += 3)
    {
        const int a = elements[t], b = elements[t + 1], c = elements[t + 2];
        // For a (0,0), b (1,0), c (0,1) the cross product is 1, meaning counter-clockwise, so b
        // and c are swapped and the triangle is stored as a, c, b.
        const float cross = (tv[2 * b] - tv[2 * a]) * (tv[2 * c + 1] - tv[2 * a + 1]) -
                            (tv[2 * b + 1] - tv[2 * a + 1]) * (tv[2 * c] - tv[2 * a]);
        (*triangles)[t] = a;
        (*triangles)[t + 1] = cross > 0 ? c : b;
        (*triangles)[t + 2] = cross > 0 ? b : c;
    }

    auto* mesh = New<Mesh>();
    if (meshName != nullptr)
        mesh->set_name(meshName);
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    if (uv2)
        mesh->set_uv2(uvs);
    mesh->set_triangles(triangles);
    // Normals depend on positions and winding, so vertices and triangles have to be set by now.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace Curvy
