/*
 * Turns triangle strips into plain index lists by sliding a three-index window along them; the
 * append path counts the surviving triangles first, so the vector has its exact final size before
 * the conversion writes into it.
 */
#include "core/math/TriangleStrip.h"

#include <cstddef>

namespace
{
inline bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c)
{
    return a == b || a == c || b == c;
}
}

int CountStripTriangles(const uint16_t* strip, int count)
{
    int triangles = 0;
    for (int j = 0; j + 2 < count; ++j)
        if (!IsDegenerate(strip[j], strip[j + 1], strip[j + 2]))
            ++triangles;
    return triangles;
}

int ConvertStripToTriangles32(const uint16_t* strip, int count, uint32_t* out)
{
    int written = 0;
    for (int j = 0; j + 2 < count; ++j)
    {
        const uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Neighbouring strip triangles wind in opposite directions, so strip 0 1 2 3 becomes 0 1 2
        // and 2 1 3. Parity follows the window position j, which also advances over dropped
        // triangles.
        out[written++] = (j & 1) ? b : a;
        out[written++] = (j & 1) ? a : b;
        out[written++] = c;
    }
    return written;
}

void AppendStripTriangles(const uint16_t* strip, int count, std::vector<uint32_t>& indices)
{
    const size_t oldSize = indices.size();
    indices.resize(oldSize + 3 * static_cast<size_t>(CountStripTriangles(strip, count)));
    ConvertStripToTriangles32(strip, count, indices.data() + oldSize);
}
