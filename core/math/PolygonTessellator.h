#pragma once
// Polygon tessellation into triangles, in the shape of a contour-based
// tessellator API: add contours, tessellate once, read vertices and
// triangles. The backing library stays inside PolygonTessellator.cpp.
#include <vector>

enum TessellationWindingRule
{
    kTessWindingOdd = 0,
    kTessWindingNonZero = 1,
    kTessWindingPositive = 2,
    kTessWindingNegative = 3,
    kTessWindingAbsGeqTwo = 4,
};

class PolygonTessellator
{
public:
    PolygonTessellator();
    ~PolygonTessellator();
    PolygonTessellator(const PolygonTessellator&) = delete;
    PolygonTessellator& operator=(const PolygonTessellator&) = delete;

    // count points of 2 floats each, stride bytes apart.
    void AddContour(const float* points, int strideBytes, int count);
    // Triangulates every contour added so far; false when the tessellator
    // reported an error (the output is then empty).
    bool Tessellate(TessellationWindingRule rule);

    // Two floats per vertex: the input points plus any made at crossings.
    const std::vector<float>& GetVertices() const { return m_Vertices; }
    int GetVertexCount() const { return static_cast<int>(m_Vertices.size() / 2); }
    // Three vertex indices per triangle.
    const std::vector<int>& GetElements() const { return m_Elements; }
    int GetElementCount() const { return static_cast<int>(m_Elements.size() / 3); }

private:
    struct Contour
    {
        std::vector<float> points;
    };
    std::vector<Contour> m_Contours;
    std::vector<float> m_Vertices;
    std::vector<int> m_Elements;
};
