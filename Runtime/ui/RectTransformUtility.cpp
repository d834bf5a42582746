#include "Runtime/ui/RectTransformUtility.h"

#include "Runtime/camera/Camera.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "Runtime/objects/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// The rectangle's corners in world space, counter-clockwise from (x, y).
void WorldCorners(RectTransform& rect, Vector3f corners[4])
{
    const Rectf r = rect.GetRect();
    corners[0] = rect.TransformPoint(Vector3f(r.x, r.y, 0.0f));
    corners[1] = rect.TransformPoint(Vector3f(r.x, r.y + r.height, 0.0f));
    corners[2] = rect.TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0.0f));
    corners[3] = rect.TransformPoint(Vector3f(r.x + r.width, r.y, 0.0f));
}

// Distance from p to the segment a-b. Inside the segment the perpendicular
// distance comes from the cross product, which is exactly 0 for a point on an
// axis-aligned edge (a projected foot point could be off by a rounding step).
float SegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a, ap = p - a;
    const float lengthSq = SqrMagnitude(ab);
    if (lengthSq == 0.0f)
        return Magnitude(ap);
    const float t = Dot(ap, ab);
    if (t <= 0.0f)
        return Magnitude(ap);
    if (t >= lengthSq)
        return Magnitude(p - b);
    return std::fabs(ab.x * ap.y - ab.y * ap.x) / std::sqrt(lengthSq);
}

bool ContainsInScreenPlane(const Vector3f corners[4], const Vector2f& p)
{
    const Vector2f c[4] = {Vector2f(corners[0].x, corners[0].y), Vector2f(corners[1].x, corners[1].y),
                           Vector2f(corners[2].x, corners[2].y), Vector2f(corners[3].x, corners[3].y)};
    // Edges c1-c0, c2-c1, c3-c2, c0-c3: the even-odd rule, a crossing counted
    // to the right of the point.
    int crossings = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& a = c[(i + 1) % 4];
        const Vector2f& b = c[i];
        if ((p.y < a.y) != (p.y < b.y))
        {
            const float xAtY = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < xAtY)
                ++crossings;
        }
    }
    if (crossings & 1)
        return true;
    // The rule leaves out the edges on one side; a point on any edge is in.
    float nearest = SegmentDistance(p, c[1], c[0]);
    for (int i = 1; i < 4; ++i)
        nearest = std::min(nearest, SegmentDistance(p, c[(i + 1) % 4], c[i]));
    return nearest == 0.0f;
}

// Sum over the ancestors strictly between the element and the canvas of how
// far each one's local position is from its pixel, in canvas units.
Vector2f PixelOffset(Transform* element, const Transform* canvasTransform, float scale)
{
    Vector2f sum(0.0f, 0.0f);
    if (element == canvasTransform)
        return sum;
    for (Transform* t = element->GetParent(); t != nullptr && t != canvasTransform; t = t->GetParent())
    {
        const Vector3f& l = t->GetLocalPosition();
        sum.x += std::floor(l.x * scale + 0.4999f) - l.x * scale;
        sum.y += std::floor(l.y * scale + 0.4999f) - l.y * scale;
    }
    return Vector2f(sum.x / scale, sum.y / scale);
}

bool Snaps(Transform* element, const PixelSnapCanvas* canvas)
{
    return element != nullptr && canvas != nullptr && !canvas->worldSpace && canvas->scaleFactor != 0.0f &&
           canvas->rectTransform != nullptr;
}

// One point of the element's space onto the canvas's pixel grid; the
// snapping conditions hold.
class PixelSnapper
{
public:
    PixelSnapper(Transform& element, const PixelSnapCanvas& canvas)
        : m_Scale(canvas.scaleFactor), m_Origin(canvas.rectTransform->GetRect().x, canvas.rectTransform->GetRect().y)
    {
        m_ToCanvas = canvas.rectTransform->GetWorldToLocalMatrix() * element.GetLocalToWorldMatrix();
        InvertMatrixGaussJordan(m_ToCanvas, m_FromCanvas);
        m_Offset = PixelOffset(&element, canvas.rectTransform, m_Scale);
    }

    Vector2f Snap(const Vector2f& p) const
    {
        Vector3f q;
        m_ToCanvas.PerspectiveMultiplyPoint3(Vector3f(p.x + m_Offset.x, p.y + m_Offset.y, 0.0f), q);
        q.x = (m_Origin.x + std::floor(m_Scale * q.x - m_Origin.x + 0.5f)) / m_Scale;
        q.y = (m_Origin.y + std::floor(m_Scale * q.y - m_Origin.y + 0.5f)) / m_Scale;
        Vector3f result;
        m_FromCanvas.PerspectiveMultiplyPoint3(q, result);
        return Vector2f(result.x, result.y);
    }

private:
    float m_Scale;
    Vector2f m_Origin;
    Vector2f m_Offset;
    Matrix4x4f m_ToCanvas;
    Matrix4x4f m_FromCanvas;
};
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, const Camera* camera)
{
    if (rect == nullptr)
        return false;
    Vector3f corners[4];
    WorldCorners(*rect, corners);
    if (camera == nullptr)
        return ContainsInScreenPlane(corners, screenPoint);
    const Ray ray = camera->ScreenPointToRay(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
           IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, const PixelSnapCanvas* canvas)
{
    if (!Snaps(element, canvas))
        return point;
    return PixelSnapper(*element, *canvas).Snap(point);
}

Rectf PixelAdjustRect(RectTransform* rect, const PixelSnapCanvas* canvas)
{
    if (rect == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const Rectf r = rect->GetRect();
    if (!Snaps(rect, canvas))
        return r;
    const PixelSnapper snapper(*rect, *canvas);
    const Vector2f left = snapper.Snap(Vector2f(r.x, r.y + r.height * 0.5f));
    const Vector2f bottom = snapper.Snap(Vector2f(r.x + r.width * 0.5f, r.y));
    const Vector2f right = snapper.Snap(Vector2f(r.x + r.width, r.y + r.height * 0.5f));
    const Vector2f top = snapper.Snap(Vector2f(r.x + r.width * 0.5f, r.y + r.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
} // namespace UI
