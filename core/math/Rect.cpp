/*
 * Rounds a float rectangle to integers by rounding its edges and taking the size as their
 * difference.
 */
#include "core/math/Rect.h"

#include "core/math/FloatMath.h"

namespace
{
int32_t RoundCorner(float v)
{
    // Shifts negative values so truncation acts as floor: -1.2 gives -0.7, then about -1.7, then
    // -1.
    const float h = v + 0.5f;
    return velto::math::SaturatingTruncToInt(h >= 0.0f ? h : h - 0.99999994f);
}

// The far edges truncate as unsigned: an edge below 0 counts as 0.
int64_t FarEdge(float v)
{
    const float h = v + 0.5f;
    if (!(h > 0.0f))
        return 0;
    if (h >= 4294967295.0f)
        return 4294967295LL;
    return static_cast<int64_t>(h);
}

int32_t ToInt32(int64_t v)
{
    // Saturates, since the 64-bit difference can exceed 32 bits.
    return v > 2147483647LL ? 2147483647 : (v < -2147483648LL ? -2147483647 - 1 : static_cast<int32_t>(v));
}
}

RectInt RoundRectfToRectInt(const Rectf& r)
{
    const int32_t x = RoundCorner(r.x);
    const int32_t y = RoundCorner(r.y);
    return RectInt(x, y, ToInt32(FarEdge(r.x + r.width) - x), ToInt32(FarEdge(r.y + r.height) - y));
}
