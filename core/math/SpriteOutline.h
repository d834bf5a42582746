#pragma once
// Outlines around the opaque areas of a sprite's pixels (and around holes in
// them), simplified and triangulated. Pixel coordinates: x grows with the
// column, y with the row in memory.
#include <cstdint>
#include <vector>

#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"

// One bit per pixel corner: (W + 1) x (H + 1) for a W x H image.
struct CornerBitmap
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> bits;

    void Resize(int32_t w, int32_t h);
    bool Get(int x, int y) const
    {
        const size_t i = size_t(x) + size_t(y) * size_t(width);
        return (bits[i >> 5] >> (i & 31)) & 1u;
    }
    void Set(int x, int y)
    {
        const size_t i = size_t(x) + size_t(y) * size_t(width);
        bits[i >> 5] |= 1u << (i & 31);
    }
    void Clear(int x, int y)
    {
        const size_t i = size_t(x) + size_t(y) * size_t(width);
        bits[i >> 5] &= ~(1u << (i & 31));
    }
    void Toggle(int x, int y)
    {
        const size_t i = size_t(x) + size_t(y) * size_t(width);
        bits[i >> 5] ^= 1u << (i & 31);
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct OutlinePoint
{
    float x, y;
    float nx, ny;   // vertex normal
    int32_t turn;   // +1 or -1
    float penalty;  // accumulated costs of removed neighbours
    float cost;     // removal cost, -1 = not removable
    float offset;   // how far removing this vertex moves its neighbours
};

enum
{
    kOutlineSignOpaque = '+',
    kOutlineSignHole = '-',
};

struct OutlinePath
{
    std::vector<OutlinePoint> points;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sign = kOutlineSignOpaque;
    float area = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    std::vector<OutlinePoint> savedPoints;
    std::vector<int32_t> indices;
};

struct SpriteOutlineGenerator
{
    std::vector<OutlinePath> paths;
    CornerBitmap reference;
    CornerBitmap working;
};

// pixels: RGBA, 4 bytes per pixel. holeDetection: bit 0 keeps holes.
// simplificationMode 1 removes vertices, other modes split spans. detail in
// 0..1 is the share of points to drop, negative picks it automatically.
void GenerateOutlines(SpriteOutlineGenerator& generator, const uint8_t* pixels, int width, int height,
                      int alphaTolerance, int holeDetection, int extrude, int simplificationMode, float detail,
                      float offset);
// A copy of path i without collinear points.
OutlinePath GetSimplifiedPath(const SpriteOutlineGenerator& generator, int index);
// Leaves both outputs untouched when there is no path.
void TriangulateOutlines(const SpriteOutlineGenerator& generator, std::vector<Vector2f>& vertices,
                         std::vector<int32_t>& indices);
bool GetOutlineBounds(const SpriteOutlineGenerator& generator, Rectf& rect);

// Steps of the generator, for callers that re-simplify a path.
void SimplifyPath(OutlinePath& path, int mode, float detail);
void RemoveCollinearPoints(OutlinePath& path);

// Merges exactly equal positions of a 16-bit indexed mesh. False (and the
// identity remap) when nothing merged.
bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap);
