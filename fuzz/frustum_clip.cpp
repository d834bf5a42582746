// Polygon and frustum clipping with arbitrary floats (degenerate and
// non-finite ones included): must not crash or write out of bounds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/math/FrustumShapes.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix4x4.h"
#include "fuzz/driver/TakeBytes.h"

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    float Next() { return fuzz_input::TakeFloat(data, size); }
    Vector3f NextVector() { return Vector3f(Next(), Next(), Next()); }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    Vector3f corners[8];
    for (Vector3f& c : corners)
        c = in.NextVector();
    const Vector3f direction = in.NextVector();
    const Vector3f a = in.NextVector(), b = in.NextVector();
    const MinMaxAABB box(Min(a, b), Max(a, b));
    const Plane plane(in.NextVector(), in.Next());

    std::vector<Vector3f> out;
    ClipFrustumToBoxAndExtrude(corners, direction, box, out);
    // The same clip with a and b left unsorted, so the box's minimum may exceed its maximum on an
    // axis.
    ClipFrustumToBoxAndExtrude(corners, direction, MinMaxAABB(a, b), out);

    std::vector<Vector3f> polygon;
    // The reads above take 37 floats, 148 bytes, so an input under 160 bytes leaves the polygon
    // empty. Each vertex needs 12 whole bytes; a shorter tail is dropped instead of being filled
    // up with zeros.
    while (in.size >= 12 && polygon.size() < 400)
        polygon.push_back(in.NextVector());
    Vector3f clipped[kMaxClipPolygonVertices], cuts[kMaxClipPolygonVertices];
    uint8_t count = 0, cutCount = 0;
    ClipPolygonByPlane(polygon.data(), int(polygon.size()), plane, clipped, count, cutCount, cuts);

    Matrix4x4f m;
    // The matrix reuses floats already read: element 7 is corners[2][1], element 8 is direction[2]
    // and element 15 is direction[0].
    for (int i = 0; i < 16; ++i)
        m[i] = i < 8 ? corners[i / 3][i % 3] : direction[i % 3];
    const PolygonView view{polygon.data(), int(polygon.size())};
    MinMaxAABB rect;
    CalculateClippedScreenRect(&view, 1, plane, m, rect);

    Vector3f center;
    float radius;
    CalculateFrustumBoundingSphere(corners, center, radius);
    GetFrustumCornersFromMatrix(m, corners);
    // Works in place on the corners the matrix just gave, which replaced the input's own; a.x and
    // b.x come in either order.
    GetFrustumSlice(corners, a.x, b.x, corners);
    return 0;
}
