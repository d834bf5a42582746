// The polygon collider: closed paths of any form, tessellated together (odd
// winding: a path inside another is a hole) into convex pieces of at most 8
// vertices, one fixture each.
#include "core/math/PolygonTessellator.h"
#include "core/math/RendererBounds.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/textures/Sprite.h"

#include <box2d/box2d.h>
#include <cmath>
#include <map>
#include <utility>

namespace
{
// The weld distance is 0.0025 units (0.0025 squared is 6.25e-6); the distance limit is 1,000,000
// units from the origin of the target space.
constexpr float kWeldDistanceSquared = 6.25e-6f;
constexpr float kMaxPathDistanceSquared = 1e12f;
constexpr size_t kStackBufferBytes = 2000;

float Cross(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    // Twice the signed area of the triangle o, a, b: positive when it runs counter-clockwise, zero
    // when the points lie on a line.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Expects a counter-clockwise piece, whose corners must then all turn left. A straight corner
// gives 0 and passes, so a join may leave points in the middle of an edge.
bool IsConvex(const std::vector<int>& piece, const std::vector<Vector2f>& v)
{
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (Cross(v[piece[i]], v[piece[(i + 1) % n]], v[piece[(i + 2) % n]]) < 0.0f)
            return false;
    }
    return true;
}

// Joins a into b along the shared edge (u, v) of a, (v, u) of b.
std::vector<int> Join(const std::vector<int>& a, size_t edgeInA, const std::vector<int>& b, size_t edgeInB)
{
    // Joining a = 0 1 2 at edge 0-1 with b = 1 0 3 at edge 1-0 gives 1 2 0 3: the two shared
    // vertices appear once, so the size is na + nb - 2.
    std::vector<int> out;
    const size_t na = a.size(), nb = b.size();
    // a from its edge end around to its edge start, then b's vertices between.
    for (size_t k = 0; k < na; ++k)
        out.push_back(a[(edgeInA + 1 + k) % na]);
    for (size_t k = 2; k < nb; ++k)
        out.push_back(b[(edgeInB + k) % nb]);
    return out;
}

// Greedy merge of triangles into convex pieces of at most 8 vertices.
void MergeConvex(std::vector<std::vector<int>>& pieces, const std::vector<Vector2f>& vertices)
{
    // Each pass looks for the first piece that can take in a neighbour, grows it, drops what it
    // took in and starts over. A pass without a join ends the loop, and a pass with one leaves
    // fewer pieces, so the loop terminates.
    bool merged = true;
    while (merged)
    {
        merged = false;
        // Maps a directed edge to its piece and position. The pieces run counter-clockwise, so two
        // neighbours hold their common edge in opposite directions and the reverse key finds the
        // other piece.
        std::map<std::pair<int, int>, std::pair<size_t, size_t>> edges;
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            const std::vector<int>& piece = pieces[p];
            for (size_t e = 0; e < piece.size(); ++e)
                edges[{piece[e], piece[(e + 1) % piece.size()]}] = {p, e};
        }
        // Joined pieces are only marked here, since erasing them would shift the indices held in
        // the edge map.
        std::vector<bool> gone(pieces.size(), false);
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            if (gone[p])
                continue;
            for (size_t e = 0; e < pieces[p].size() && !gone[p]; ++e)
            {
                const int u = pieces[p][e], w = pieces[p][(e + 1) % pieces[p].size()];
                auto it = edges.find({w, u});
                if (it == edges.end())
                    continue;
                const size_t q = it->second.first;
                // The two shared vertices count once: 5 + 5 - 2 = 8 still fits, 5 + 6 - 2 = 9 does
                // not.
                if (q == p || gone[q] || pieces[p].size() + pieces[q].size() - 2 > b2_maxPolygonVertices)
                    continue;
                if (pieces[q][it->second.second] != w)
                    continue;
                std::vector<int> joined = Join(pieces[p], e, pieces[q], it->second.second);
                if (!IsConvex(joined, vertices))
                    continue;
                pieces[p] = std::move(joined);
                gone[q] = true;
                merged = true;
            }
            if (merged)
                break;
        }
        if (merged)
        {
            std::vector<std::vector<int>> kept;
            for (size_t p = 0; p < pieces.size(); ++p)
                if (!gone[p])
                    kept.push_back(std::move(pieces[p]));
            pieces.swap(kept);
        }
    }
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(PolygonCollider2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(PolygonCollider2D)

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}

PolygonCollider2D::~PolygonCollider2D() = default;

void PolygonCollider2D::CopyPathsOut(Polygon2DPaths& stored) const
{
    stored.m_Paths.resize(static_cast<size_t>(m_Points.GetPathCount()));
    for (int i = 0; i < m_Points.GetPathCount(); ++i)
    {
        const Polygon2D::Path& path = m_Points.GetPath(i);
        stored.m_Paths[i].assign(path.begin(), path.end());
    }
}

void PolygonCollider2D::CopyPathsIn(const Polygon2DPaths& stored)
{
    m_Points.SetPathCount(static_cast<int>(stored.m_Paths.size()));
    for (size_t i = 0; i < stored.m_Paths.size(); ++i)
    {
        Polygon2D::Path& path = m_Points.GetPath(static_cast<int>(i));
        path.clear();
        for (const Vector2f& p : stored.m_Paths[i])
            path.push_back(p);
    }
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    CreateRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PolygonCollider2D::ContextReset()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // Tries the sources in order: the sprite's outline, then a pentagon sized to the renderer
    // bounds, then the unit pentagon. An outline without a path counts as a failure and falls
    // through to the next source.
    if (SpriteRenderer* renderer =
            static_cast<SpriteRenderer*>(GetGameObject().FindComponentDerivedFrom(kClassSpriteRenderer)))
    {
        if (Sprite* sprite = renderer->GetSprite())
        {
            if (m_Points.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f), 200, 1, 0.25f) &&
                m_Points.GetPathCount() > 0)
            {
                m_Offset = Vector2f(0.0f, 0.0f);
                return;
            }
        }
    }
    AABB bounds;
    if (GetRendererBoundsInTransformSpace(GetGameObject(), bounds))
    {
        float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        if (!(r > 0.0f))
            r = 1.0f;
        CreateRegularPolygon(5, false, r, r, bounds.m_Center.x, bounds.m_Center.y);
        return;
    }
    CreateRegularPolygon(5, false, 1.0f, 1.0f, 0.0f, 0.0f);
}

void PolygonCollider2D::CreateRegularPolygon(int count, bool refresh, float radiusX, float radiusY, float centreX,
                                             float centreY)
{
    Polygon2D::Path path(kMemPhysics2D);
    // Angle 0 points straight up and the walk is clockwise: with 5 points of radius 1 around the
    // origin the first is (0, 1) and the second about (0.951, 0.309). A count of 0 or less leaves
    // one empty path.
    float angle = 0.0f;
    const float step = count > 0 ? 6.2831855f / static_cast<float>(count) : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        path.push_back(Vector2f(centreX + radiusX * std::sin(angle), centreY + radiusY * std::cos(angle)));
        angle += step;
    }
    m_Points.SetPathCount(1);
    m_Points.GetPath(0) = path;
    if (refresh)
        RecreateShapes(true, nullptr);
}

void PolygonCollider2D::RefreshShapes()
{
    RecreateShapes(true, nullptr);
}

int PolygonCollider2D::TransformPath(const Polygon2D::Path& path, const Matrix4x4f& matrix, Vector2f* out) const
{
    // The buffer behind out must have room for path.size() points; fewer are written when
    // neighbours weld.
    int written = 0;
    for (const Vector2f& p : path)
    {
        const Vector2f q = p + m_Offset;
        const Vector3f r = matrix.MultiplyPoint3(Vector3f(q.x, q.y, 0.0f));
        // One bad point rejects the entire path, because dropping just that point would change the
        // outline.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) ||
            r.x * r.x + r.y * r.y + r.z * r.z > kMaxPathDistanceSquared)
            return 0;
        const Vector2f xy(r.x, r.y);
        // Compared with the last point kept, not the last one read, so a run of tiny steps still
        // adds a point once it has moved more than the weld distance.
        if (written > 0 && SqrMagnitude(xy - out[written - 1]) <= kWeldDistanceSquared)
            continue;
        out[written++] = xy;
    }
    return written;
}

int PolygonCollider2D::DecomposeToConvexShapes(const Matrix4x4f& matrix,
                                               std::vector<std::vector<Vector2f>>& pieces) const
{
    pieces.clear();
    PolygonTessellator tessellator;
    int added = 0;
    for (int i = 0; i < m_Points.GetPathCount(); ++i)
    {
        const Polygon2D::Path& path = m_Points.GetPath(i);
        if (path.size() < 3)
            continue;
        Vector2f stackBuffer[kStackBufferBytes / sizeof(Vector2f)];
        std::vector<Vector2f> heapBuffer;
        Vector2f* buffer = stackBuffer;
        // Vector2f takes 8 bytes: 248 points give 1999 and stay on the stack, 249 give 2007 and go
        // to the heap.
        if (path.size() * sizeof(Vector2f) + 15 >= kStackBufferBytes)
        {
            heapBuffer.resize(path.size());
            buffer = heapBuffer.data();
        }
        const int count = TransformPath(path, matrix, buffer);
        // Contours go into one tessellator so that they can cut holes in each other. Where two
        // simple paths overlap, the winding is 0 or 2, both even, whichever way the paths run, and
        // the area is left out.
        tessellator.AddContour(&buffer[0].x, static_cast<int>(sizeof(Vector2f)), count);
        ++added;
    }
    if (added == 0 || !tessellator.Tessellate(kTessWindingOdd) || tessellator.GetElementCount() == 0)
        return 0;

    const std::vector<float>& raw = tessellator.GetVertices();
    std::vector<Vector2f> vertices(raw.size() / 2);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = Vector2f(raw[2 * i], raw[2 * i + 1]);
    std::vector<std::vector<int>> indexPieces;
    const std::vector<int>& elements = tessellator.GetElements();
    for (int t = 0; t < tessellator.GetElementCount(); ++t)
    {
        std::vector<int> triangle{elements[3 * t], elements[3 * t + 1], elements[3 * t + 2]};
        // IsConvex and the reverse-edge lookup in MergeConvex depend on counter-clockwise order,
        // so a clockwise triangle has two corners swapped.
        if (Cross(vertices[triangle[0]], vertices[triangle[1]], vertices[triangle[2]]) < 0.0f)
            std::swap(triangle[1], triangle[2]);
        indexPieces.push_back(std::move(triangle));
    }
    MergeConvex(indexPieces, vertices);

    for (const std::vector<int>& piece : indexPieces)
    {
        // Tessellation can bring vertices close together, so the weld is repeated on the finished
        // pieces. One that falls below 3 points or fails the Box2D check is left out while the
        // others stay.
        std::vector<Vector2f> kept;
        for (int index : piece)
        {
            const Vector2f& p = vertices[index];
            if (!kept.empty() && SqrMagnitude(p - kept.back()) <= kWeldDistanceSquared)
                continue;
            kept.push_back(p);
        }
        if (kept.size() >= 3 && IsValidPolygonForBox2D(kept.data(), static_cast<int>(kept.size())))
            pieces.push_back(std::move(kept));
    }
    return static_cast<int>(pieces.size());
}

void PolygonCollider2D::CreateShapes(Rigidbody2D* excludedBody)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // Any path with at least 3 points can give pieces; a short path among
    // them is skipped (Decompose does that), not a reason to drop the rest.
    bool anyPath = false;
    for (int i = 0; i < m_Points.GetPathCount() && !anyPath; ++i)
        anyPath = m_Points.GetPath(i).size() >= 3;
    if (!anyPath)
        return;
    b2Body* body = nullptr;
    Matrix4x4f m;
    GetBodyAndRelativeMatrix(body, m, excludedBody);
    std::vector<std::vector<Vector2f>> pieces;
    if (DecomposeToConvexShapes(m, pieces) == 0)
        return;
    // Sized up front: list keeps addresses of the elements, which a growing vector would
    // invalidate.
    std::vector<b2PolygonShape> shapes(pieces.size());
    std::vector<const b2Shape*> list(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // Large enough, because MergeConvex caps a piece at b2_maxPolygonVertices and welding only
        // removes points.
        b2Vec2 v[b2_maxPolygonVertices];
        for (size_t k = 0; k < pieces[i].size(); ++k)
            v[k].Set(pieces[i][k].x, pieces[i][k].y);
        shapes[i].m_radius = b2_polygonRadius;
        shapes[i].Set(v, static_cast<int32>(pieces[i].size()));
        list[i] = &shapes[i];
    }
    b2FixtureDef def;
    CreateFixtures(m, def, body, list.data(), static_cast<int>(list.size()));
}
