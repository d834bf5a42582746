/*
 * Keeps the list of point paths that make up a polygon and fills it from callers or from a
 * sprite's outline. The setters resize the list first and then write the points, while outline
 * generation is handed to a service that writes straight into this object.
 */
#include "core/math/Polygon2D.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"

Polygon2D::Polygon2D()
{
    Default();
}

void Polygon2D::Default()
{
    m_Paths.resize(1);
    Path& path = m_Paths[0];
    path.clear_dealloc();
    path.reserve(4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    // Negative counts become 0. Growing adds empty paths; the paths that remain keep their points.
    m_Paths.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void Polygon2D::SetPath(int index, const Path& path)
{
    if (index == 0 && m_Paths.empty())
        SetPathCount(1);
    VELTO_FAIL_IF(index < 0 || index >= GetPathCount(), "Failed setting path. Index is out of bounds.");
    // Handing back a path obtained from GetPath is a no-op.
    if (&m_Paths[index] != &path)
        m_Paths[index] = path;
}

void Polygon2D::SetOnePath(const Vector2f* points, int count)
{
    SetPathCount(1);
    m_Paths[0].assign(points, points + (count > 0 ? count : 0));
}

bool Polygon2D::GenerateFromSprite(Sprite& sprite, const Vector2f& offset, int parameter0, int parameter1,
                                   float parameter2)
{
    // The old paths go first, so without the service the polygon ends up empty.
    m_Paths.clear();
    const SpriteOutlineGeneration* outline = Service<const SpriteOutlineGeneration>::Get();
    if (outline == nullptr)
        return false;
    const bool result = outline->generate(sprite, parameter0, parameter1, parameter2, *this);
    // The offset is applied to whatever paths were written, even when generate reports failure.
    if (offset != Vector2f(0.0f, 0.0f))
        for (Path& path : m_Paths)
            for (Vector2f& p : path)
                p += offset;
    return result;
}

int Polygon2D::GetTotalPointCount() const
{
    int total = 0;
    for (const Path& path : m_Paths)
        total += static_cast<int>(path.size());
    return total;
}
