// Outline tracing, both simplification modes and triangulation of an
// arbitrary small alpha bitmap: must terminate, stay in bounds and give
// outlines that do not cross themselves.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/math/SpriteOutline.h"

namespace
{
double Orient(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

bool Crosses(const std::vector<OutlinePoint>& p)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            const OutlinePoint &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            const double d1 = Orient(a, b, c), d2 = Orient(a, b, d), d3 = Orient(c, d, a), d4 = Orient(c, d, b);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
                return true;
        }
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int w = 1 + data[0] % 48;
    const int h = 1 + data[1] % 48;
    const int extrude = data[2] % 4;
    const int mode = data[3] & 1;
    const float detail = data[4] == 255 ? -1.0f : float(data[4]) / 255.0f;
    const int tolerance = data[5];
    data += 6;
    size -= 6;
    // The rest of the input is the alpha channel, repeated as needed.
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    for (size_t i = 0; i < size_t(w) * h && size > 0; ++i)
        rgba[4 * i + 3] = data[i % size];
    SpriteOutlineGenerator g;
    GenerateOutlines(g, rgba.data(), w, h, tolerance, 1, extrude, mode, detail, 1.0f);
    for (const OutlinePath& p : g.paths)
        if (Crosses(p.points))
            std::abort();
    std::vector<Vector2f> vertices;
    std::vector<int32_t> indices;
    TriangulateOutlines(g, vertices, indices);
    for (int32_t i : indices)
        if (i < 0 || size_t(i) >= vertices.size())
            std::abort();
    return 0;
}
