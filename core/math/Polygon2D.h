#pragma once
// A list of closed 2D point paths: the outline of 2D polygon colliders and
// sprite physics shapes.
#include <vector>

#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"

class Sprite;
class Polygon2D;

// The sprite module's outline generation (Service<const SpriteOutlineGeneration>):
// writes the sprite's outline paths into the polygon with the caller's
// parameters and returns its status.
struct SpriteOutlineGeneration
{
    bool (*generate)(Sprite& sprite, int parameter0, int parameter1, float parameter2, Polygon2D& out);
};

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;

    // One path: (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    void Default();
    void SetPathCount(int count);
    // Logs an error for an index out of bounds (index 0 of an empty polygon
    // first creates the path).
    void SetPath(int index, const Path& path);
    void SetOnePath(const Vector2f* points, int count);
    // Replaces every path by the sprite's generated outline, moved by offset.
    bool GenerateFromSprite(Sprite& sprite, const Vector2f& offset, int parameter0, int parameter1, float parameter2);

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    Path& GetPath(int index) { return m_Paths[index]; }
    int GetTotalPointCount() const;

private:
    std::vector<Path> m_Paths;
};
