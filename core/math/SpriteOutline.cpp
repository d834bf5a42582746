/*
 * Turns the alpha channel of an image into simplified polygon outlines and triangles.
 * GenerateOutlines marks opaque pixels, sets their corners in two bitmaps, and traces and erases
 * contours from the working one while the reference one tells opaque areas from holes. Each
 * contour becomes a path that is thinned, rounded to whole units and uncrossed. The other queries
 * read the stored paths, so they need GenerateOutlines to have run first. WeldVertices stands
 * apart and merges duplicate mesh positions.
 */
#include "core/math/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

#include "core/math/FloatMath.h"
#include "core/math/PolygonTessellator.h"

namespace
{
// A pixel corner, not a pixel: an image of w by h pixels has w + 1 by h + 1 of them.
struct Corner
{
    int x, y;
    bool operator==(const Corner& o) const { return x == o.x && y == o.y; }
};

// Neighbour offsets in direction order 0..7.
const int kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

// Direction of previous as seen from current, plus one (modulo 8); -1 when
// both are equal or not neighbours.
int StepDirection(const Corner& previous, const Corner& current)
{
    // The added one makes a neighbour scan begin just past the point it came from. With previous
    // one to the left, the offset is (-1, 0), direction 0, and the result is 1.
    const int dx = previous.x - current.x;
    const int dy = previous.y - current.y;
    for (int d = 0; d < 8; ++d)
        if (kDirections[d][0] == dx && kDirections[d][1] == dy)
            return (d + 1) & 7;
    return -1;
}

// --- Corner bitmaps -------------------------------------------------------

std::vector<uint8_t> OpaquePixels(const uint8_t* pixels, int w, int h, int alphaTolerance, int extrude)
{
    const size_t count = size_t(w) * size_t(h);
    std::vector<uint8_t> set(count);
    // Alpha is the fourth byte of a pixel and must exceed the tolerance; an equal value counts as
    // transparent.
    for (size_t i = 0; i < count; ++i)
        set[i] = pixels[4 * i + 3] > alphaTolerance ? 1 : 0;
    if (extrude <= 0)
        return set;
    // City-block distance to the nearest set pixel, in two passes.
    std::vector<int> dist(count);
    // Larger than any distance inside the image, which is at most w + h - 2, so it works as "not
    // reached yet".
    const int far = w + h;
    for (size_t i = 0; i < count; ++i)
        dist[i] = set[i] ? 0 : far;
    // The first pass carries distances down and right, the second up and left; together they cover
    // shortest paths from all sides.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int& d = dist[size_t(y) * w + x];
            if (y > 0)
                d = std::min(d, dist[size_t(y - 1) * w + x] + 1);
            if (x > 0)
                d = std::min(d, dist[size_t(y) * w + x - 1] + 1);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
        {
            int& d = dist[size_t(y) * w + x];
            if (y + 1 < h)
                d = std::min(d, dist[size_t(y + 1) * w + x] + 1);
            if (x + 1 < w)
                d = std::min(d, dist[size_t(y) * w + x + 1] + 1);
        }
    // With extrude 1, a single set pixel grows into a plus shape of five pixels.
    for (size_t i = 0; i < count; ++i)
        set[i] = dist[i] <= extrude ? 1 : 0;
    return set;
}

void BuildCornerBitmap(CornerBitmap& bitmap, const std::vector<uint8_t>& set, int w, int h)
{
    // Resizing also clears the bitmap. One pixel then sets a 2 x 2 block of corners, and touching
    // pixels share corners.
    bitmap.Resize(w + 1, h + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (set[size_t(y) * w + x])
            {
                bitmap.Set(x, y);
                bitmap.Set(x + 1, y);
                bitmap.Set(x, y + 1);
                bitmap.Set(x + 1, y + 1);
            }
}

// --- Tracing --------------------------------------------------------------

struct Contour
{
    // In walking order. A corner can occur more than once where two areas meet at a point.
    std::vector<Corner> points;
    int sign;
    // Absolute area in square pixels; the winding is expressed by the order of the points.
    float area;
};

// Parity fill of the traced region towards the first point's column: the
// region's bits clear, holes inside it become set.
void EraseTracedRegion(CornerBitmap& bitmap, const std::vector<Corner>& pts)
{
    const int n = static_cast<int>(pts.size());
    // The column that parity fill measures from. With borders at columns 2 and 6 and reference 4,
    // the first toggles 2-3 and the second 4-5, so 2-5 flip in total.
    const int reference = pts[0].x;
    for (int i = 0; i < n;)
    {
        int j = i;
        // Collects the run of consecutive points on one row, because a horizontal stretch counts
        // as a single crossing of that row.
        while (j + 1 < n && pts[j + 1].y == pts[i].y)
            ++j;
        const int row = pts[i].y;
        const int cameFrom = pts[(i + n - 1) % n].y;
        const int goesTo = pts[(j + 1) % n].y;
        int column = pts[i].x;
        for (int k = i + 1; k <= j; ++k)
        {
            // Picks the extreme column of the run: the largest x when arriving from a lower row
            // number, the smallest when arriving from a higher one.
            if (cameFrom < row && pts[k].x > column)
                column = pts[k].x;
            else if (cameFrom > row && pts[k].x < column)
                column = pts[k].x;
        }
        // Leaving back to the row it came from toggles the same bits again.
        if (goesTo != cameFrom)
            for (int x = std::min(column, reference); x < std::max(column, reference); ++x)
                bitmap.Toggle(x, row);
        i = j + 1;
    }
    // The toggled ranges are half open and may have flipped border corners either way, so the
    // border itself is cleared last.
    for (const Corner& c : pts)
        bitmap.Clear(c.x, c.y);
}

// Traces the next contour from the first set corner at or after *cursor
// (nothing is ever set before the last start). False when none is left.
bool TraceNextContour(SpriteOutlineGenerator& g, size_t& cursor, Contour& out)
{
    CornerBitmap& bitmap = g.working;
    const size_t total = size_t(bitmap.width) * size_t(bitmap.height);
    for (;;)
    {
        size_t start = cursor;
        while (start < total)
        {
            const uint32_t word = bitmap.bits[start >> 5] >> (start & 31);
            // Nothing is left in this word, so jump to the next one: start 37 gives (37 | 31) + 1
            // = 64.
            if (word == 0)
                start = (start | 31) + 1;
            else if (word & 1u)
                break;
            else
                ++start;
        }
        if (start >= total)
            return false;
        // The cursor stays on the start corner; erasing the traced region is what moves the next
        // search past it.
        cursor = start;

        const Corner first{int(start % size_t(bitmap.width)), int(start / size_t(bitmap.width))};
        // Erasing an area sets the corners of its holes, which are clear in the reference bitmap,
        // so a start that is clear there belongs to a hole.
        out.sign = g.reference.Get(first.x, first.y) ? kOutlineSignOpaque : kOutlineSignHole;
        out.points.clear();
        double area = 0.0;
        // The left neighbour is either outside the grid or clear, since the search would otherwise
        // have stopped on it, so the walk starts on the border.
        Corner previous{first.x - 1, first.y};
        Corner current = first;
        // A proper trace visits a corner at most once per direction; the
        // bound only guards against a malformed bitmap.
        const size_t maxSteps = 8 * total + 8;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            out.points.push_back(current);
            // The clamp turns the -1 of a pair that is not adjacent into a scan from direction 0.
            const int scan = std::max(StepDirection(previous, current), 0);
            bool found = false;
            Corner next{0, 0};
            for (int i = 0; i < 8; ++i)
            {
                const int d = (scan + i) & 7;
                const Corner c{current.x + kDirections[d][0], current.y + kDirections[d][1]};
                if (bitmap.Inside(c.x, c.y) && bitmap.Get(c.x, c.y))
                {
                    next = c;
                    found = true;
                    break;
                }
            }
            // An isolated corner: the contour has one point and no area, and is erased and skipped
            // below.
            if (!found)
                break;
            // Shoelace sum, taken before the closing test so that the last edge back to the first
            // corner is included.
            area += (double(current.x) * next.y - double(current.y) * next.x) * 0.5;
            if (next == first)
                break;
            previous = current;
            current = next;
        }
        // Must come before the size test: a rejected contour left in the bitmap would be found
        // again at the same cursor without end.
        EraseTracedRegion(bitmap, out.points);
        const float a = static_cast<float>(area);
        // Drops specks. A single pixel encloses area 1 and a 2 x 2 pixel block exactly 4, so the
        // block is kept.
        if (std::fabs(a) < 4.0f)
            continue;
        // Gives opaque contours positive and holes negative signed area. The vertex normals and
        // the non-zero winding fill both depend on this.
        if ((out.sign == kOutlineSignOpaque && a < 0.0f) || (out.sign == kOutlineSignHole && a > 0.0f))
            std::reverse(out.points.begin(), out.points.end());
        out.area = std::fabs(a);
        return true;
    }
}

// --- Making a path ------------------------------------------------------------

inline OutlinePoint MakePoint(float x, float y)
{
    OutlinePoint p;
    // Zeroes the normal, cost, penalty and other fields, which later code reads or adds to.
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

inline Vector2f Position(const OutlinePoint& p)
{
    return Vector2f(p.x, p.y);
}

// Unit perpendicular (-dy, dx) of v, zero for a vanishing v.
inline Vector2f Perpendicular(const Vector2f& v)
{
    const float length = Magnitude(v);
    if (length <= 1e-5f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(-v.y / length, v.x / length);
}

Vector2f ComputeVertexNormal(const Vector2f& previous, const Vector2f& current, const Vector2f& next)
{
    // Both perpendiculars point to the right of the walking direction, so away from the opaque
    // side for either winding. For (0, 0), (2, 0), (2, 2) the sum is (0, -1) + (1, 0), pointing
    // out of the square.
    const Vector2f sum = Perpendicular(previous - current) + Perpendicular(current - next);
    const float length = Magnitude(sum);
    // The two perpendiculars cancel where the outline doubles back on itself, which leaves no
    // direction to choose.
    if (length <= 1e-5f)
        return Vector2f(0.0f, 0.0f);
    return sum / length;
}

void ComputeNormalAt(std::vector<OutlinePoint>& pts, int i)
{
    const int n = static_cast<int>(pts.size());
    const Vector2f normal =
        ComputeVertexNormal(Position(pts[(i + n - 1) % n]), Position(pts[i]), Position(pts[(i + 1) % n]));
    pts[i].nx = normal.x;
    pts[i].ny = normal.y;
}

// Indices where the contour's step directions stop fitting one section.
std::vector<int> ReduceContour(const std::vector<Corner>& pts)
{
    const int n = static_cast<int>(pts.size());
    std::vector<int> breaks = {0};
    bool haveBase = false;
    int base = 0;
    int codes[2];
    int codeCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const int code = StepDirection(pts[i], pts[(i + 1) % n]);
        // The first step of a section sets its base direction. The step that ended the previous
        // section is not used for this; the one after it is.
        if (!haveBase)
        {
            base = code;
            haveBase = true;
            codes[0] = code;
            codeCount = 1;
            continue;
        }
        // Allows the base direction and its two neighbours, modulo 8: base 0 accepts 7, 0 and 1. A
        // section may still use just two different directions, as a digitised straight line does.
        const bool near = code == base || code == ((base + 1) & 7) || code == ((base + 7) & 7);
        const bool known = std::find(codes, codes + codeCount, code) != codes + codeCount;
        if (!near || (!known && codeCount == 2))
        {
            breaks.push_back(i);
            haveBase = false;
            codeCount = 0;
            continue;
        }
        if (!known)
            codes[codeCount++] = code;
    }
    return breaks;
}

// Keeps the points of a section that stray more than half a unit from the
// chord (recursively), then the section's end. Iterative, to bound the stack.
void SplitSection(const std::vector<Corner>& pts, int start, int end, std::vector<int>& kept)
{
    const int n = static_cast<int>(pts.size());
    struct Frame
    {
        int start, end;
    };
    std::vector<Frame> stack = {{start, end}};
    while (!stack.empty())
    {
        // A copy, because the frame on the stack is changed below and push_back may move the
        // storage.
        const Frame f = stack.back();
        // A section without points between its ends has nothing to split; the modulo covers the
        // step from the last point to the first.
        if (f.end != f.start && f.end != (f.start + 1) % n)
        {
            const Corner& s = pts[f.start];
            const Corner& e = pts[f.end];
            // The chord as a * x + b * y = c, so the value computed per point is its distance
            // times the chord length.
            const float a = float(s.y - e.y);
            const float b = float(e.x - s.x);
            const float c = a * float(s.x) + b * float(s.y);
            float best = -1.0f;
            int bestIndex = f.start;
            for (int k = f.start;; k = (k + 1) % n)
            {
                const float v = std::fabs(a * float(pts[k].x) + b * float(pts[k].y) - c);
                if (v > best)
                {
                    best = v;
                    bestIndex = k;
                }
                if (k == f.end)
                    break;
            }
            // Compares without a division or root, measuring the stray along x or y. For the chord
            // (0, 0) to (4, 0) and the point (2, 1), the value is 4 against a limit of 2, so it
            // splits there.
            if (best > 0.5f * std::max(std::fabs(a), std::fabs(b)))
            {
                // The later half stays on the stack and the earlier half goes on top, so section
                // ends are appended in contour order.
                stack.back().start = bestIndex;
                stack.push_back(Frame{f.start, bestIndex});
                continue;
            }
        }
        // Just the end is stored; the start was stored as the end of the section before it.
        kept.push_back(f.end);
        stack.pop_back();
    }
}

void ComputePathBounds(OutlinePath& path)
{
    float minX = velto::math::kInfinity, minY = velto::math::kInfinity;
    float maxX = -velto::math::kInfinity, maxY = -velto::math::kInfinity;
    for (const OutlinePoint& p : path.points)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const float w = float(path.width), h = float(path.height);
    // Limited to the image, so an offset that pushes points outside does not enlarge the box.
    // ClipPathToBounds and GetOutlineBounds use these values.
    path.minX = velto::math::Clamp(minX, 0.0f, w);
    path.maxX = velto::math::Clamp(maxX, 0.0f, w);
    path.minY = velto::math::Clamp(minY, 0.0f, h);
    path.maxY = velto::math::Clamp(maxY, 0.0f, h);
}

OutlinePath MakeOutlinePath(const Contour& contour, int w, int h, float offset)
{
    OutlinePath path;
    path.width = w;
    path.height = h;
    path.sign = contour.sign;
    path.area = contour.area;
    const std::vector<Corner>& pts = contour.points;
    const int n = static_cast<int>(pts.size());
    if (n < 3)
    {
        for (const Corner& c : pts)
            path.points.push_back(MakePoint(float(c.x), float(c.y)));
    }
    else
    {
        const std::vector<int> breaks = ReduceContour(pts);
        std::vector<int> kept;
        // The last section runs from the last break round to the first, which closes the outline.
        for (size_t i = 0; i < breaks.size(); ++i)
            SplitSection(pts, breaks[i], breaks[(i + 1) % breaks.size()], kept);
        for (int k : kept)
            path.points.push_back(MakePoint(float(pts[k].x), float(pts[k].y)));
        // All normals are computed before any point moves; in one loop, later normals would be
        // taken from neighbours already shifted.
        for (int i = 0; i < static_cast<int>(path.points.size()); ++i)
            ComputeNormalAt(path.points, i);
        for (OutlinePoint& p : path.points)
        {
            // A positive offset grows opaque outlines and shrinks holes, since normals point away
            // from the opaque side.
            p.x += offset * p.nx;
            p.y += offset * p.ny;
        }
    }
    ComputePathBounds(path);
    // The snapshot that SimplifyPath starts from on each call.
    path.savedPoints = path.points;
    return path;
}

// --- Simplification -----------------------------------------------------------

inline float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

// c = (N - P) x (Q - P); +1 for c > 0 and the tie rules, else -1.
int ComputeVertexTurn(const Vector2f& P, const Vector2f& Q, const Vector2f& N, float& c)
{
    // Twice the signed area of the triangle. +1 marks a vertex that dents into the shape, so
    // cutting it off adds area; -1 marks one that sticks out, where a plain cut would lose area.
    c = (N.x - P.x) * (Q.y - P.y) - (N.y - P.y) * (Q.x - P.x);
    if (c > 0.0f)
        return 1;
    if (c == 0.0f && ((P.y - N.y) < 0.0f || (P.y == N.y && (N.x - P.x) < 0.0f)))
        return 1;
    return -1;
}

inline bool WithinUlps(float a, float b, int ulps)
{
    // Bit patterns rise in step with the value just for non-negative floats; this also turns away
    // NaN.
    if (!(a >= 0.0f) || !(b >= 0.0f))
        return false;
    const int64_t da = velto::math::FloatBits(a), db = velto::math::FloatBits(b);
    return std::llabs(da - db) <= ulps;
}

inline float TwiceArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return Cross(b - a, c - a);
}

// How far P and N move along their normals so that Q lies on P'N', and the
// area that costs.
void ComputeOutwardRemovalCost(std::vector<OutlinePoint>& pts, int q)
{
    const int n = static_cast<int>(pts.size());
    const OutlinePoint& p = pts[(q + n - 1) % n];
    const OutlinePoint& nn = pts[(q + 1) % n];
    OutlinePoint& self = pts[q];
    // A negative cost means the vertex cannot be removed; the early returns below leave it that
    // way.
    self.cost = -1.0f;
    self.offset = 0.0f;
    const Vector2f nP(p.nx, p.ny), nN(nn.nx, nn.ny);
    const float d = Dot(nP, nN);
    // Gives up when the neighbours' normals are perpendicular, more than a right angle apart,
    // parallel or NaN.
    if (d < 0.0f || WithinUlps(d, 0.0f, 10) || WithinUlps(d, 1.0f, 10) || !(d == d))
        return;
    const Vector2f P = Position(p), Q = Position(pts[q]), N = Position(nn);
    // Requiring Q to lie on the line through the moved neighbours gives G k^2 - H k + I = 0 for
    // the distance k.
    const float G = nP.y * nN.x - nN.y * nP.x;
    const float H = nP.y * (P.x - N.x) - (P.y - N.y) * nP.x +
                    ((nN.x - nP.x) * (Q.y - P.y) - (nN.y - nP.y) * (Q.x - P.x));
    const float I = (P.x - N.x) * (Q.y - P.y) - (P.y - N.y) * (Q.x - P.x);
    float k;
    // With almost no quadratic term the equation is linear, and dividing by 2G would blow up.
    if (std::fabs(G) < 1e-5f)
    {
        if (!(std::fabs(H) > 1e-5f))
            return;
        k = I / H;
    }
    else
    {
        const float D = H * H - 4.0f * G * I;
        if (D < 0.0f)
            return;
        const float root = std::sqrt(D);
        const float k1 = (H + root) / (2.0f * G);
        const float k2 = (H - root) / (2.0f * G);
        // Takes the smaller of two positive roots, otherwise the larger one. For P (0, 0), Q (2,
        // -1), N (4, 0) with normals (-0.6, -0.8) and (0.6, -0.8), the roots are -3.33 and 1.25;
        // 1.25 moves both neighbours to y = -1, level with Q.
        k = (k1 > 0.0f && k2 > 0.0f) ? std::min(k1, k2) : std::max(k1, k2);
    }
    if (!(k >= 0.0f))
        return;
    const Vector2f P2 = Position(pts[(q + n - 2) % n]);
    const Vector2f N2 = Position(pts[(q + 2) % n]);
    const Vector2f P1 = P + nP * k;
    const Vector2f N1 = N + nN * k;
    // Twice the area of the four triangles gained between the old and new outline, on the same
    // scale as the cost of a dent.
    self.cost = TwiceArea(Q, N1, N) + TwiceArea(P1, Q, P) + TwiceArea(P2, P1, P) + TwiceArea(N1, N2, N);
    self.offset = k;
}

void ComputeCost(std::vector<OutlinePoint>& pts, int q)
{
    const int n = static_cast<int>(pts.size());
    const Vector2f P = Position(pts[(q + n - 1) % n]), Q = Position(pts[q]), N = Position(pts[(q + 1) % n]);
    float c;
    pts[q].turn = ComputeVertexTurn(P, Q, N, c);
    if (pts[q].turn == 1)
    {
        // A dent disappears by joining its neighbours, so the cost is the doubled triangle area
        // and nothing has to move.
        pts[q].cost = (c >= 0.0f) ? c : -1.0f;
        pts[q].offset = 0.0f;
    }
    else
    {
        ComputeOutwardRemovalCost(pts, q);
    }
}

// Whether A-B properly meets an edge of the path, other than the edges in
// [skipFirst, skipFirst + skipCount) (the ones a removal replaces).
bool SegmentCrossesPath(const std::vector<OutlinePoint>& pts, const Vector2f& A, const Vector2f& B, int skipFirst,
                        int skipCount)
{
    const int n = static_cast<int>(pts.size());
    const Vector2f ab = B - A;
    for (int e = 0; e < n; ++e)
    {
        // Position of the edge counted from skipFirst, wrapping round: with n = 6, skipFirst = 5
        // and skipCount = 2, edges 5 and 0 are skipped.
        const int fromSkip = (e - skipFirst + n) % n;
        if (fromSkip < skipCount)
            continue;
        const Vector2f E1 = Position(pts[e]);
        const Vector2f E2 = Position(pts[(e + 1) % n]);
        // Edges that share an end point with A-B touch it by construction and are not counted as
        // crossings.
        if (A == E1 || A == E2 || B == E1 || B == E2)
            continue;
        const Vector2f edge = E2 - E1;
        // Parallel segments have no single meeting point and would make the denominator vanish.
        if (!(std::fabs(Cross(ab, edge)) >= 1e-5f))
            continue;
        const double denom = double(ab.x) * edge.y - double(ab.y) * edge.x;
        const double dx = double(E1.x) - A.x, dy = double(E1.y) - A.y;
        // s is the position along A-B and t along the edge; both must lie within 0 to 1, ends
        // included.
        const double s = (dx * edge.y - dy * edge.x) / denom;
        const double t = (dx * ab.y - dy * ab.x) / denom;
        if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)
            return true;
    }
    return false;
}

int FindCheapestVertex(const std::vector<OutlinePoint>& pts)
{
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i)
    {
        // Written as a negation so that NaN costs are skipped together with the blocked, negative
        // ones.
        if (!(pts[i].cost >= 0.0f))
            continue;
        // The penalty influences the ranking but is not part of the cost that a removal passes on.
        const float v = pts[i].cost + pts[i].penalty;
        if (best < 0 || v < bestValue)
        {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

bool RemoveCheapestVertex(OutlinePath& path)
{
    std::vector<OutlinePoint>& pts = path.points;
    const int n = static_cast<int>(pts.size());
    // Two neighbours on each side of the removed vertex must be distinct points, so a path stays
    // at four points or more.
    if (n < 5)
        return false;
    // Each failed attempt blocks one vertex, so after at most n failures no candidate is left and
    // the search returns -1.
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        const int q = FindCheapestVertex(pts);
        if (q < 0)
            return false;
        const int p = (q + n - 1) % n, nx = (q + 1) % n, p2 = (q + n - 2) % n, n2 = (q + 2) % n;
        const float cost = pts[q].cost;
        if (pts[q].turn == -1)
        {
            const float k = pts[q].offset;
            const Vector2f P1 = Position(pts[p]) + Vector2f(pts[p].nx, pts[p].ny) * k;
            const Vector2f N1 = Position(pts[nx]) + Vector2f(pts[nx].nx, pts[nx].ny) * k;
            const Vector2f P2 = Position(pts[p2]), N2 = Position(pts[n2]);
            // The four edges from P2 to N2 are replaced by the new ones.
            if (SegmentCrossesPath(pts, P2, P1, p2, 4) || SegmentCrossesPath(pts, P1, N1, p2, 4) ||
                SegmentCrossesPath(pts, N1, N2, p2, 4))
            {
                pts[q].cost = -1.0f;
                continue;
            }
            pts[p].x = P1.x;
            pts[p].y = P1.y;
            pts[nx].x = N1.x;
            pts[nx].y = N1.y;
            // The neighbours inherit the cost, which steers later removals to other parts of the
            // outline.
            pts[p].penalty += cost;
            pts[nx].penalty += cost;
            // Both moved points and the points next to them get new normals and costs in the
            // caller's next round.
            path.indices.insert(path.indices.end(), {p2, p, nx, n2});
        }
        else
        {
            if (SegmentCrossesPath(pts, Position(pts[p]), Position(pts[nx]), p, 2))
            {
                pts[q].cost = -1.0f;
                continue;
            }
            pts[p].penalty += cost;
            pts[nx].penalty += cost;
            path.indices.insert(path.indices.end(), {nx, nx});
        }
        pts.erase(pts.begin() + q);
        const int remaining = n - 1;
        // Renumbers the stored indices for the erased point: with q = 2 of 6, the entries 0, 1, 3,
        // 4 become 0, 1, 2, 3.
        for (int32_t& index : path.indices)
        {
            if (index > q)
                --index;
            if (index >= remaining)
                index = remaining - 1;
        }
        return true;
    }
    return false;
}

// Sutherland-Hodgman against x >= minX, x <= maxX, y >= minY, y <= maxY.
void ClipPathToBounds(OutlinePath& path)
{
    for (int side = 0; side < 4; ++side)
    {
        // Sides 0 and 1 limit x, 2 and 3 limit y; the odd ones are upper limits.
        const bool vertical = side < 2;
        const float limit = side == 0 ? path.minX : side == 1 ? path.maxX : side == 2 ? path.minY : path.maxY;
        auto inside = [&](const OutlinePoint& p) {
            const float v = vertical ? p.x : p.y;
            return (side & 1) ? v <= limit : v >= limit;
        };
        // Called just when one end is inside and the other outside, so the coordinate being
        // divided by differs between a and b.
        auto crossing = [&](const OutlinePoint& a, const OutlinePoint& b) {
            if (vertical)
                return MakePoint(limit, a.y + (b.y - a.y) * (limit - a.x) / (b.x - a.x));
            if (b.x == a.x)
                return MakePoint(a.x, limit);
            return MakePoint(a.x + (b.x - a.x) * (limit - a.y) / (b.y - a.y), limit);
        };
        // Each side clips the result of the one before, so the input is copied before the path is
        // refilled.
        const std::vector<OutlinePoint> in = path.points;
        const int n = static_cast<int>(in.size());
        path.points.clear();
        for (int i = 0; i < n; ++i)
        {
            const OutlinePoint& a = in[i];
            const OutlinePoint& b = in[(i + 1) % n];
            const bool ia = inside(a), ib = inside(b);
            if (ia && ib)
                path.points.push_back(b);
            else if (ia)
                path.points.push_back(crossing(a, b));
            else if (ib)
            {
                path.points.push_back(crossing(a, b));
                path.points.push_back(b);
            }
        }
    }
}

float SquaredDistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float lengthSq = Dot(ab, ab);
    // Projects p onto the line and clamps to the segment; a segment of zero length falls back to
    // the distance from a.
    float t = lengthSq > 0.0f ? Dot(p - a, ab) / lengthSq : 0.0f;
    t = velto::math::Clamp(t, 0.0f, 1.0f);
    const Vector2f closest = a + ab * t;
    return SqrMagnitude(p - closest);
}

int FarthestPointIndex(const std::vector<OutlinePoint>& pts, int from)
{
    int best = from;
    float bestDistance = -1.0f;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i)
    {
        const float d = SqrMagnitude(Position(pts[i]) - Position(pts[from]));
        // The comparison lets the last of equally distant points win.
        if (d >= bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

struct Span
{
    // points counts both ends, and farthest is the index where the span would be split.
    int start, end, points, farthest;
    // Makes the priority queue deliver the span with the most points first, whatever its
    // deviation.
    bool operator<(const Span& o) const { return points < o.points; }
};

// A span's farthest interior point from its chord (the last of equals);
// false when the span has no interior point.
bool MakeSpan(const std::vector<OutlinePoint>& pts, int start, int end, Span& span)
{
    const int n = static_cast<int>(pts.size());
    // Counts across the end of the array: with n = 8, a span from 6 to 2 has (2 - 6 + 8) % 8 - 1 =
    // 3 interior points, 7, 0 and 1.
    const int interior = (end - start + n) % n - 1;
    if (interior <= 0)
        return false;
    const Vector2f a = Position(pts[start]), b = Position(pts[end]);
    float best = -1.0f;
    int bestIndex = -1;
    for (int k = (start + 1) % n; k != end; k = (k + 1) % n)
    {
        const float d = SquaredDistanceToSegment(Position(pts[k]), a, b);
        if (d >= best)
        {
            best = d;
            bestIndex = k;
        }
    }
    span = Span{start, end, interior + 2, bestIndex};
    return true;
}

void SplitSpans(OutlinePath& path, int target)
{
    const std::vector<OutlinePoint>& pts = path.points;
    // Two points far apart serve as anchors and divide the outline into two spans, one in each
    // direction.
    const int a = FarthestPointIndex(pts, 0);
    const int b = FarthestPointIndex(pts, a);
    std::vector<bool> keep(pts.size(), false);
    keep[a] = keep[b] = true;
    if (a != b)
    {
        std::priority_queue<Span> heap;
        Span s;
        if (MakeSpan(pts, a, b, s))
            heap.push(s);
        if (MakeSpan(pts, b, a, s))
            heap.push(s);
        // Each round keeps one more point beside the two anchors: target 8 runs 6 rounds, and
        // targets below 5 still leave up to four points.
        const int rounds = target < 5 ? 2 : target - 2;
        for (int r = 0; r < rounds && !heap.empty(); ++r)
        {
            const Span top = heap.top();
            heap.pop();
            keep[top.farthest] = true;
            // The halves of the last split would never be taken from the heap.
            if (r + 1 < rounds)
            {
                if (MakeSpan(pts, top.start, top.farthest, s))
                    heap.push(s);
                if (MakeSpan(pts, top.farthest, top.end, s))
                    heap.push(s);
            }
        }
    }
    // Collected by index, so the kept points stay in outline order whatever order they were chosen
    // in.
    std::vector<OutlinePoint> kept;
    for (size_t i = 0; i < pts.size(); ++i)
        if (keep[i])
            kept.push_back(pts[i]);
    path.points.swap(kept);
}

// --- Uncrossing ---------------------------------------------------------------

inline double Orient(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c)
{
    // Doubles, because the products of float coordinates decide a sign and must not lose it to
    // rounding.
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

inline bool ProperCrossing(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, const OutlinePoint& d)
{
    const double d1 = Orient(a, b, c), d2 = Orient(a, b, d), d3 = Orient(c, d, a), d4 = Orient(c, d, b);
    // Strict signs: edges that merely touch, or lie on one line, do not count as crossing.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// First pair of edges (i, i + 1) and (j, j + 1), i < j, that cross at a point
// inside both; a sweep over the edges' x ranges.
bool FindProperCrossing(const std::vector<OutlinePoint>& pts, int& outI, int& outJ)
{
    const int n = static_cast<int>(pts.size());
    if (n < 4)
        return false;
    std::vector<int> order(n);
    for (int e = 0; e < n; ++e)
        order[e] = e;
    auto minX = [&](int e) { return std::min(pts[e].x, pts[(e + 1) % n].x); };
    auto maxX = [&](int e) { return std::max(pts[e].x, pts[(e + 1) % n].x); };
    // Sorting by left end lets the inner loop stop at the first edge that begins to the right of
    // the current one.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return minX(a) < minX(b); });
    bool found = false;
    for (int a = 0; a < n; ++a)
    {
        const int e = order[a];
        const float limit = maxX(e);
        for (int b = a + 1; b < n && minX(order[b]) <= limit; ++b)
        {
            const int f = order[b];
            int i = std::min(e, f), j = std::max(e, f);
            // Consecutive edges share a point, including the last edge with the first.
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            if (!ProperCrossing(pts[i], pts[i + 1], pts[j], pts[(j + 1) % n]))
                continue;
            // Keeps the lowest index pair, so the result does not depend on how the sort orders
            // equal keys.
            if (!found || i < outI || (i == outI && j < outJ))
            {
                outI = i;
                outJ = j;
                found = true;
            }
        }
    }
    return found;
}

// Moving the points of a pinch (two areas touching at one corner) along
// their normals, and rounding them, can make an outline cross itself. Each
// crossing is undone by exchanging the two edges (reversing the points
// between them), which shortens the outline, so this ends.
void RemoveSelfCrossings(OutlinePath& path)
{
    std::vector<OutlinePoint>& pts = path.points;
    const size_t maxFixes = 4 * pts.size() + 16;
    int i = 0, j = 0;
    // For (0, 0), (2, 2), (2, 0), (0, 2), edges 0 and 2 cross; reversing points 1 to 2 gives the
    // square (0, 0), (2, 0), (2, 2), (0, 2).
    for (size_t fix = 0; fix < maxFixes && FindProperCrossing(pts, i, j); ++fix)
        std::reverse(pts.begin() + i + 1, pts.begin() + j + 1);
    double area = 0.0;
    for (size_t k = 0; k < pts.size(); ++k)
    {
        const OutlinePoint& a = pts[k];
        const OutlinePoint& b = pts[(k + 1) % pts.size()];
        area += double(a.x) * b.y - double(a.y) * b.x;
    }
    // Reversing part of the outline can flip its winding, so the direction that belongs to the
    // sign is restored.
    if ((path.sign == kOutlineSignOpaque && area < 0.0) || (path.sign == kOutlineSignHole && area > 0.0))
        std::reverse(pts.begin(), pts.end());
}

bool IsPointNearSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    return SquaredDistanceToSegment(Position(p), Position(a), Position(b)) <= 1e-4f * 1e-4f;
}
}

void CornerBitmap::Resize(int32_t w, int32_t h)
{
    width = w;
    height = h;
    // Rounds up to whole 32-bit words and zeroes them: 100 corners take 4 words.
    bits.assign((size_t(w) * size_t(h) + 31) / 32, 0u);
}

void SimplifyPath(OutlinePath& path, int mode, float detail)
{
    // Starts from the unsimplified points, so repeated calls with other settings do not build on
    // each other. Paths below five points are left as they are.
    path.points = path.savedPoints;
    const int n = static_cast<int>(path.points.size());
    if (n < 5)
        return;
    // A larger detail keeps fewer points: 40 points with 0.75 give a target of 10, and 0 gives all
    // 40.
    int target = static_cast<int>(float(n) * (1.0f - velto::math::Clamp(detail, 0.0f, 1.0f)));
    if (mode != 1)
    {
        SplitSpans(path, target);
        return;
    }
    target = std::max(target, 5);
    path.indices.resize(n);
    // The first round has to evaluate every vertex; later rounds just those listed by the last
    // removal.
    for (int i = 0; i < n; ++i)
        path.indices[i] = i;
    for (;;)
    {
        const int startCount = static_cast<int>(path.points.size());
        // All normals come first, because a vertex's cost reads the normals of its neighbours.
        for (int32_t i : path.indices)
            ComputeNormalAt(path.points, i);
        for (int32_t i : path.indices)
            ComputeCost(path.points, i);
        path.indices.clear();
        const bool removed = RemoveCheapestVertex(path);
        // Tests the count from before the removal, so a path that arrives at the target gives up
        // one more point, if one can go.
        if (startCount <= target || !removed)
            break;
    }
    path.indices.clear();
    // Removing outward vertices pushes neighbours out, and clipping brings an opaque outline back
    // into the box stored when the path was made.
    if (path.sign == kOutlineSignOpaque)
        ClipPathToBounds(path);
}

void RemoveCollinearPoints(OutlinePath& path)
{
    std::vector<OutlinePoint>& pts = path.points;
    // Stays at i while the next point can go, so a long straight run shrinks to its two ends.
    // Repeated points lie at distance 0 and go too.
    for (size_t i = 0; i + 2 < pts.size(); ++i)
        while (i + 2 < pts.size() && IsPointNearSegment(pts[i + 1], pts[i], pts[i + 2]))
            pts.erase(pts.begin() + i + 1);
    // The loop above does not test the first and last points against their neighbours across the
    // closing edge, so they are handled here.
    if (pts.size() >= 3 && IsPointNearSegment(pts.front(), pts.back(), pts[1]))
        pts.erase(pts.begin());
    if (pts.size() >= 3 && IsPointNearSegment(pts.back(), pts[pts.size() - 2], pts.front()))
        pts.pop_back();
}

void GenerateOutlines(SpriteOutlineGenerator& g, const uint8_t* pixels, int w, int h, int alphaTolerance,
                      int holeDetection, int extrude, int simplificationMode, float detail, float offset)
{
    g.paths.clear();
    if (pixels == nullptr || w <= 0 || h <= 0)
    {
        g.reference.Resize(0, 0);
        g.working.Resize(0, 0);
        return;
    }
    const std::vector<uint8_t> set = OpaquePixels(pixels, w, h, alphaTolerance, extrude);
    BuildCornerBitmap(g.reference, set, w, h);
    // Built identically: tracing consumes the working copy, while the reference copy must stay
    // whole to classify the contours.
    BuildCornerBitmap(g.working, set, w, h);

    double totalArea = 0.0;
    size_t cursor = 0;
    Contour contour;
    while (TraceNextContour(g, cursor, contour))
    {
        // Holes need bit 0 of holeDetection. With automatic detail, those under a quarter of the
        // image are dropped as well: below 1024 for 64 x 64 pixels.
        if (contour.sign == kOutlineSignHole &&
            ((holeDetection & 1) == 0 || (detail < 0.0f && contour.area < float(w) * float(h) * 0.25f)))
            continue;
        totalArea += contour.sign == kOutlineSignOpaque ? contour.area : -contour.area;
        g.paths.push_back(MakeOutlinePath(contour, w, h, offset));
    }

    // A negative detail asks for an automatic value, which needs the totals over all paths and so
    // has to wait until tracing is done.
    if (detail < 0.0f)
    {
        double n = 0.0;
        for (const OutlinePath& p : g.paths)
            n += p.sign == kOutlineSignHole ? 2.0 : double(p.points.size()) - 2.0;
        // More area per counted unit means fewer points removed: area 12288 with n = 10 gives 1 -
        // 0.5 = 0.5.
        detail = n > 0.0 ? velto::math::Clamp(1.0f - 0.00040690103f * float(totalArea) / float(n), 0.0f, 1.0f) : 0.0f;
    }
    for (OutlinePath& p : g.paths)
    {
        SimplifyPath(p, simplificationMode, detail);
        for (OutlinePoint& pt : p.points)
        {
            // Rounds halves upward: 2.5 becomes 3 and -2.5 becomes -2.
            pt.x = std::floor(pt.x + 0.5f);
            pt.y = std::floor(pt.y + 0.5f);
        }
        RemoveSelfCrossings(p);
    }
}

OutlinePath GetSimplifiedPath(const SpriteOutlineGenerator& g, int index)
{
    if (index < 0 || index >= static_cast<int>(g.paths.size()))
        return OutlinePath();
    // Works on a copy, so the stored path keeps its collinear points.
    OutlinePath path = g.paths[index];
    RemoveCollinearPoints(path);
    return path;
}

bool GetOutlineBounds(const SpriteOutlineGenerator& g, Rectf& rect)
{
    // Without paths, rect is left untouched.
    if (g.paths.empty())
        return false;
    float minX = velto::math::kInfinity, minY = velto::math::kInfinity;
    float maxX = -velto::math::kInfinity, maxY = -velto::math::kInfinity;
    for (const OutlinePath& p : g.paths)
    {
        // These boxes date from before simplification and are limited to the image.
        minX = std::min(minX, p.minX);
        minY = std::min(minY, p.minY);
        maxX = std::max(maxX, p.maxX);
        maxY = std::max(maxY, p.maxY);
    }
    rect = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

void TriangulateOutlines(const SpriteOutlineGenerator& g, std::vector<Vector2f>& vertices,
                         std::vector<int32_t>& indices)
{
    // With no paths the outputs keep their old content, whereas a failed tessellation below leaves
    // them empty.
    if (g.paths.empty())
        return;
    vertices.clear();
    indices.clear();
    PolygonTessellator tess;
    for (size_t i = 0; i < g.paths.size(); ++i)
    {
        const OutlinePath path = GetSimplifiedPath(g, static_cast<int>(i));
        // Passes the points in place: x and y must be adjacent in OutlinePoint, and the stride
        // skips the other fields.
        if (!path.points.empty())
            tess.AddContour(&path.points[0].x, sizeof(OutlinePoint), static_cast<int>(path.points.size()));
    }
    // Holes wind against opaque outlines, so inside a hole the winding adds up to 0 and stays
    // unfilled.
    if (!tess.Tessellate(kTessWindingNonZero))
        return;
    const std::vector<float>& v = tess.GetVertices();
    for (int e : tess.GetElements())
    {
        const Vector2f p(v[2 * e], v[2 * e + 1]);
        int found = -1;
        // Merges vertices that coincide within the tolerance. The linear search makes the cost
        // grow with indices times vertices.
        for (size_t k = 0; k < vertices.size(); ++k)
            if (std::fabs(vertices[k].x - p.x) <= 1e-5f && std::fabs(vertices[k].y - p.y) <= 1e-5f)
            {
                found = static_cast<int>(k);
                break;
            }
        if (found < 0)
        {
            found = static_cast<int>(vertices.size());
            vertices.push_back(p);
        }
        indices.push_back(found);
    }
    // Rounded after merging, so vertices that differ before rounding keep separate entries even if
    // they land on the same point.
    for (Vector2f& p : vertices)
        p = Vector2f(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));
}

bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap)
{
    const size_t n = positions.size();
    remap.clear();
    // A 16-bit index buffer cannot address more vertices.
    if (n > 65536)
        return false;
    // A power of two, so that a mask can replace the modulo: 5 positions get 8 buckets.
    size_t buckets = 1;
    while (buckets < n)
        buckets <<= 1;
    std::vector<int32_t> heads(buckets, -1);
    std::vector<int32_t> links(n, -1);
    remap.resize(n);
    size_t unique = 0;
    for (size_t j = 0; j < n; ++j)
    {
        const Vector3f p = positions[j];
        // Hashes the raw bits in unsigned arithmetic, which wraps on overflow by definition. The
        // bucket is just a filter; the exact comparison below decides.
        const uint32_t f = (velto::math::FloatBits(p.x) + 11u * velto::math::FloatBits(p.y) -
                            17u * velto::math::FloatBits(p.z)) &
                           0x7FFFFFFFu;
        const size_t bucket = ((f >> 12) ^ f ^ (f >> 22)) & (buckets - 1);
        int32_t match = -1;
        for (int32_t u = heads[bucket]; u >= 0; u = links[u])
            if (positions[u].x == p.x && positions[u].y == p.y && positions[u].z == p.z)
            {
                match = u;
                break;
            }
        if (match >= 0)
        {
            remap[j] = static_cast<uint16_t>(match);
            continue;
        }
        // Compacts in place: unique never exceeds j, so just entries already read are overwritten.
        positions[unique] = p;
        remap[j] = static_cast<uint16_t>(unique);
        links[unique] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(unique);
        ++unique;
    }
    // Nothing was merged: remap is then the identity, and positions and indices are unchanged.
    if (unique == n)
        return false;
    positions.resize(unique);
    // Indices beyond the old vertex count have no remap entry and are left alone.
    for (uint16_t& index : indices)
        if (index < n)
            index = remap[index];
    return true;
}
