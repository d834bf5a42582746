/*
 * Paints small RGBA images in memory, traces them with GenerateOutlines and judges the paths with
 * geometry helpers computed in double precision here: signed area, crossing count and point in
 * polygon. The SimplifyPath tests skip the tracing and start from synthetic circles, whose point
 * counts make the target easy to work out. The triangulation test adds up triangle areas and
 * compares them with the simplified paths the triangles came from. Random images then look for
 * crossings and endless loops, and a last test covers the merging of equal vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/math/SpriteOutline.h"
#include "tests/core/math/MathTestUtility.h"

namespace
{
// Rows of four bytes per pixel, starting fully transparent. Only the alpha byte is ever written,
// since the tests describe shapes by alpha alone.
struct Image
{
    int w, h;
    std::vector<uint8_t> rgba;
    Image(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4, 0) {}
    // No bounds check, so callers must stay inside the image. In an 11 wide image, pixel (5, 5)
    // has its alpha at byte (5 * 11 + 5) * 4 + 3 = 243.
    void Set(int x, int y, uint8_t alpha = 255) { rgba[(size_t(y) * w + x) * 4 + 3] = alpha; }
    // Tests pixel centres and overwrites alpha, so a later disc with alpha 0 punches a hole. With
    // centre (20, 20) and radius 8, pixel (27, 20) is 7.5 away in x and set; pixel (28, 20) is 8.5
    // away and not.
    void Disc(float cx, float cy, float r, uint8_t alpha = 255)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r)
                    Set(x, y, alpha);
    }
};

// Shoelace sum. The unit square (0,0), (1,0), (1,1), (0,1) adds up to 2 and gives 1; the reverse
// order gives -1, which is how the tests tell outlines from holes. No points give 0.
double SignedArea(const std::vector<OutlinePoint>& pts)
{
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const OutlinePoint& p = pts[i];
        const OutlinePoint& q = pts[(i + 1) % pts.size()];
        a += double(p.x) * q.y - double(p.y) * q.x;
    }
    return a * 0.5;
}

// Twice the signed area of triangle a, b, c: the sign tells on which side of the line a-b the
// point c lies, and 0 means it is on the line.
double Orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Two segments cross at a point interior to both (touching does not count).
bool ProperlyCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    // Each segment must have the other's ends strictly on opposite sides. For (0,0)-(2,2) and
    // (0,2)-(2,0) the values are 4, -4, -4 and 4, a crossing. A shared end or a collinear overlap
    // yields zeros, which fail the strict comparisons.
    const double d1 = Orientation(ax, ay, bx, by, cx, cy), d2 = Orientation(ax, ay, bx, by, dx, dy);
    const double d3 = Orientation(cx, cy, dx, dy, ax, ay), d4 = Orientation(cx, cy, dx, dy, bx, by);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Compares each pair of edges that are not neighbours, in quadratic time. Fewer than four points
// leave no such pair and give 0. An outline that merely touches itself also counts as 0.
int CountSelfCrossings(const std::vector<OutlinePoint>& pts)
{
    const size_t n = pts.size();
    int crossings = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            // Edge n - 1 closes the loop back to point 0, so it is a neighbour of edge 0 even
            // though their indices are far apart.
            if (i == 0 && j == n - 1)
                continue;
            const OutlinePoint &a = pts[i], &b = pts[(i + 1) % n], &c = pts[j], &d = pts[(j + 1) % n];
            if (ProperlyCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y))
                ++crossings;
        }
    return crossings;
}

// Even-odd rule with a ray towards positive x: each edge crossed to the right of the point flips
// the result, whichever way the polygon winds.
bool PointInPolygon(const std::vector<OutlinePoint>& pts, double x, double y)
{
    bool inside = false;
    // j trails i by one and starts at the last point, which covers the closing edge. With no
    // points j wraps around, but the body never runs. Comparing both ends with the same strict
    // test skips horizontal edges, so the division never meets a zero height, and counts a vertex
    // on the ray consistently.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        if ((pts[i].y > y) != (pts[j].y > y) &&
            x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (double(pts[j].y) - pts[i].y) + pts[i].x)
            inside = !inside;
    return inside;
}

// Fills savedPoints only; points stays empty until SimplifyPath derives it. With 4 points, radius
// 10 and image size 80 the centre is 40 and the opaque path runs (50,40), (40,50), (30,40),
// (40,30), up to rounding.
OutlinePath CirclePath(int count, float radius, int sign, int imageSize)
{
    OutlinePath path;
    path.width = path.height = imageSize;
    path.sign = sign;
    const float c = imageSize * 0.5f;
    for (int i = 0; i < count; ++i)
    {
        // Counter-clockwise (positive area) for opaque outlines.
        const float a = (sign == kOutlineSignOpaque ? 1.0f : -1.0f) * 6.2831855f * i / count;
        OutlinePoint p{};
        p.x = c + radius * std::cos(a);
        p.y = c + radius * std::sin(a);
        path.savedPoints.push_back(p);
    }
    // These are the bounds of the circle itself. The counts used below are multiples of 4, so
    // points lie on all four sides and the bounds fit them too.
    path.minX = path.minY = c - radius;
    path.maxX = path.maxY = c + radius;
    return path;
}
}

// One step of dilation turns the pixel into a cross of five. The diagonals between its arms add
// half of each corner pixel of the surrounding 3 by 3 box, so the area is 5 + 4 * 0.5 = 7.
TEST(SpriteOutline, SinglePixelWithExtrudeTracesItsDilatedCross)
{
    Image image(11, 11);
    image.Set(5, 5);
    SpriteOutlineGenerator g;
    // After the image size come the alpha tolerance, hole detection, extrude, mode and detail.
    GenerateOutlines(g, image.rgba.data(), 11, 11, 0, 1, 1, 1, 0.0f, 0.0f);
    ASSERT_EQ(g.paths.size(), 1u);
    const OutlinePath& path = g.paths[0];
    EXPECT_EQ(path.sign, kOutlineSignOpaque);
    // The corner outline cuts the cross's four outer corners diagonally.
    EXPECT_FLOAT_EQ(path.area, 7.0f);
    EXPECT_GT(SignedArea(path.points), 0.0);
    // Points lie on pixel corners, not centres: pixels 4 to 6 span the coordinates 4 to 7. (5.5,
    // 5.5) is the centre of the source pixel.
    for (const OutlinePoint& p : path.points)
    {
        EXPECT_TRUE(p.x >= 4 && p.x <= 7 && p.y >= 4 && p.y <= 7) << p.x << " " << p.y;
        EXPECT_TRUE(PointInPolygon(path.points, 5.5, 5.5));
    }
    Rectf bounds;
    ASSERT_TRUE(GetOutlineBounds(g, bounds));
    EXPECT_EQ(bounds, Rectf(4, 4, 3, 3));

    // Without dilation the pixel encloses one unit: dropped.
    GenerateOutlines(g, image.rgba.data(), 11, 11, 0, 1, 0, 1, 0.0f, 0.0f);
    // Using g again also shows that a run replaces the paths of the one before.
    EXPECT_TRUE(g.paths.empty());
}

// Parts one empty pixel row apart still share neighbouring corners, so one
// outline runs through the gap twice; moving its points along their normals
// made it cross itself there.
TEST(SpriteOutline, PinchedOutlinesDoNotCrossThemselves)
{
    // Row 0 comes first, so the upper part ends at y = 2 and the lower one begins at y = 3. The
    // shape also fills the image to its borders, leaving no margin around it.
    const char* rows[] = {"###", "..#", "...", "..#", "##."};
    Image image(3, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            if (rows[y][x] == '#')
                image.Set(x, y);
    SpriteOutlineGenerator g;
    for (int mode : {0, 1})
    {
        GenerateOutlines(g, image.rgba.data(), 3, 5, 0, 1, 0, mode, 0.0f, 1.0f);
        ASSERT_EQ(g.paths.size(), 1u);
        const OutlinePath& path = g.paths[0];
        EXPECT_EQ(CountSelfCrossings(path.points), 0) << mode;
        EXPECT_GT(SignedArea(path.points), 0.0);
        // Centres of pixels (1, 0) and (1, 4), one from each part: the single path has to enclose
        // both.
        EXPECT_TRUE(PointInPolygon(path.points, 1.5, 0.5));
        EXPECT_TRUE(PointInPolygon(path.points, 1.5, 4.5));
    }
}

TEST(SpriteOutline, AreaBelowFourIsDropped)
{
    struct Case
    {
        int w, h;
        size_t paths;
    };
    // The limit is on area and 4 itself passes: 3x1 is dropped while 4x1, just as thin, is kept,
    // and so is 2x2.
    for (const Case& c : {Case{2, 1, 0}, Case{3, 1, 0}, Case{2, 2, 1}, Case{4, 1, 1}})
    {
        Image image(8, 8);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                image.Set(2 + x, 2 + y);
        SpriteOutlineGenerator g;
        GenerateOutlines(g, image.rgba.data(), 8, 8, 0, 1, 0, 1, 0.0f, 0.0f);
        EXPECT_EQ(g.paths.size(), c.paths) << c.w << "x" << c.h;
    }
}

TEST(SpriteOutline, TransparentImageGivesNothing)
{
    Image image(16, 16);
    image.Disc(8, 8, 5, 100); // below the tolerance
    SpriteOutlineGenerator g;
    // Alpha 100 meets a tolerance of 100, so a pixel must exceed the tolerance to count. Extruding
    // by 2 has nothing to grow from.
    GenerateOutlines(g, image.rgba.data(), 16, 16, 100, 1, 2, 1, 0.25f, 1.0f);
    EXPECT_TRUE(g.paths.empty());
    Rectf bounds(1, 2, 3, 4);
    EXPECT_FALSE(GetOutlineBounds(g, bounds));
    // The dummy entries show that triangulating no paths neither clears the arrays nor appends to
    // them.
    std::vector<Vector2f> vertices = {Vector2f(7, 7)};
    std::vector<int32_t> indices = {3};
    TriangulateOutlines(g, vertices, indices);
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(indices.size(), 1u);
    // A null image and a zero or negative size must return normally and leave no paths.
    GenerateOutlines(g, nullptr, 16, 16, 0, 1, 1, 1, 0.0f, 1.0f);
    GenerateOutlines(g, image.rgba.data(), 0, -3, 0, 1, 1, 1, 0.0f, 1.0f);
    EXPECT_TRUE(g.paths.empty());
}

TEST(SpriteOutline, HolesFollowHoleDetectionAndAutomaticDetail)
{
    // The quarter in the table is one of area: radius 8 covers about 201 of 1600 pixels, below
    // 400, while radius 14 covers about 616. A detail of -1 selects the automatic setting that
    // applies this limit; at detail 0 the small hole stays.
    struct Case
    {
        float inner;
        int holeDetection;
        float detail;
        int expectedHoles;
    };
    const Case cases[] = {
        {8, 1, 0.0f, 1},   {8, 0, 0.0f, 0},
        {8, 1, -1.0f, 0},  // smaller than a quarter of the image: dropped
        {14, 1, -1.0f, 1}, // larger: kept
    };
    for (const Case& c : cases)
    {
        Image image(40, 40);
        image.Disc(20, 20, 19.5f);
        image.Disc(20, 20, c.inner, 0);
        SpriteOutlineGenerator g;
        GenerateOutlines(g, image.rgba.data(), 40, 40, 0, c.holeDetection, 0, 1, c.detail, 0.0f);
        int holes = 0, outlines = 0;
        for (const OutlinePath& p : g.paths)
        {
            (p.sign == kOutlineSignHole ? holes : outlines)++;
            EXPECT_EQ(CountSelfCrossings(p.points), 0);
            // Holes run the other way round.
            EXPECT_EQ(SignedArea(p.points) > 0, p.sign == kOutlineSignOpaque);
        }
        // The outer outline must come out once in every case, whatever happens to the hole.
        EXPECT_EQ(outlines, 1) << c.inner << " " << c.holeDetection << " " << c.detail;
        EXPECT_EQ(holes, c.expectedHoles) << c.inner << " " << c.holeDetection << " " << c.detail;
    }
}

TEST(SpriteOutline, VertexRemovalStopsOneBelowTheTarget)
{
    // Hole outlines are not clipped afterwards, so the count shows the loop.
    OutlinePath hole = CirclePath(100, 30, kOutlineSignHole, 80);
    // Detail is the share of points to remove: 100 points at 0.25 give a target of 75, and the
    // loop ends only once the count is below it, at 74.
    SimplifyPath(hole, 1, 0.25f);
    EXPECT_EQ(hole.points.size(), 74u);
    EXPECT_EQ(CountSelfCrossings(hole.points), 0);

    // Convex corners of an outline are removed by pushing their neighbours
    // outward: the simplified outline still covers the original.
    OutlinePath outline = CirclePath(100, 30, kOutlineSignOpaque, 80);
    SimplifyPath(outline, 1, 0.5f);
    // The target is 50, but clipping can change the count of an opaque outline, so only a loose
    // upper limit is checked.
    EXPECT_LT(outline.points.size(), 70u);
    EXPECT_EQ(CountSelfCrossings(outline.points), 0);
    for (const OutlinePoint& p : outline.savedPoints)
    {
        // Pulls the point 0.1 percent towards the centre, for example (70, 40) to (69.97, 40), so
        // that rounding does not decide about points lying right on the outline.
        const float cx = 40 + (p.x - 40) * 0.999f, cy = 40 + (p.y - 40) * 0.999f;
        EXPECT_TRUE(PointInPolygon(outline.points, cx, cy)) << p.x << " " << p.y;
    }

    OutlinePath small = CirclePath(4, 10, kOutlineSignOpaque, 80);
    // Full detail asks for a target of 0, yet a path of four points is left as it is.
    SimplifyPath(small, 1, 1.0f);
    EXPECT_EQ(small.points.size(), 4u);
}

// Mode 0 picks points from the original path instead of moving them, so each result must equal a
// saved point exactly, and their indices must rise without repeats.
TEST(SpriteOutline, SpanSplittingKeepsTargetPointsInOrder)
{
    OutlinePath path = CirclePath(60, 20, kOutlineSignOpaque, 64);
    SimplifyPath(path, 0, 0.75f); // target 15
    ASSERT_EQ(path.points.size(), 15u);
    size_t last = 0;
    for (size_t i = 0; i < path.points.size(); ++i)
    {
        // The size serves as the mark for no match; the assertion below fails on it if a point was
        // moved.
        size_t found = path.savedPoints.size();
        for (size_t k = 0; k < path.savedPoints.size(); ++k)
            if (path.savedPoints[k].x == path.points[i].x && path.savedPoints[k].y == path.points[i].y)
                found = k;
        ASSERT_LT(found, path.savedPoints.size());
        if (i > 0)
        {
            EXPECT_GT(found, last);
        }
        last = found;
    }
    SimplifyPath(path, 0, 0.99f); // a target below 5 keeps four points
    EXPECT_EQ(path.points.size(), 4u);
}

TEST(SpriteOutline, CollinearPointsAreRemovedAroundTheWrap)
{
    OutlinePath path;
    // The lower side holds two spare points, (5, 0) at the start of the list and (2.5, 0) at its
    // end, so removing both needs neighbours looked up across the wrap.
    const float square[][2] = {{5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}, {2.5f, 0}};
    for (const auto& s : square)
    {
        OutlinePoint p{};
        p.x = s[0];
        p.y = s[1];
        path.points.push_back(p);
    }
    RemoveCollinearPoints(path);
    ASSERT_EQ(path.points.size(), 4u);
    // Compared as a set because it does not matter which corner the path starts with.
    std::set<std::pair<float, float>> corners;
    for (const OutlinePoint& p : path.points)
        corners.insert({p.x, p.y});
    const std::set<std::pair<float, float>> expected = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(corners, expected);

    SpriteOutlineGenerator empty;
    // Index 0 is out of range here and must give a path without points.
    EXPECT_TRUE(GetSimplifiedPath(empty, 0).points.empty());
}

namespace
{
struct Triangle
{
    Vector2f a, b, c;
};

// Half the cross product of two edges. The casts widen the coordinates before subtracting, which
// keeps the area sum accurate.
double TriangleSignedArea(const Triangle& t)
{
    return 0.5 * ((double(t.b.x) - t.a.x) * (double(t.c.y) - t.a.y) - (double(t.b.y) - t.a.y) * (double(t.c.x) - t.a.x));
}

// Accepts either winding, and points on an edge count as inside.
bool InTriangle(const Triangle& t, double x, double y)
{
    const double d1 = Orientation(t.a.x, t.a.y, t.b.x, t.b.y, x, y);
    const double d2 = Orientation(t.b.x, t.b.y, t.c.x, t.c.y, x, y);
    const double d3 = Orientation(t.c.x, t.c.y, t.a.x, t.a.y, x, y);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}
}

TEST(SpriteOutline, TriangulationCoversTheOutlinesOnly)
{
    Image image(48, 48);
    image.Disc(24, 24, 22);
    image.Disc(24, 24, 10, 0);
    image.Disc(24, 24, 4); // an island inside the hole
    SpriteOutlineGenerator g;
    GenerateOutlines(g, image.rgba.data(), 48, 48, 0, 1, 0, 1, 0.3f, 0.0f);
    ASSERT_EQ(g.paths.size(), 3u);

    std::vector<Vector2f> vertices;
    std::vector<int32_t> indices;
    TriangulateOutlines(g, vertices, indices);
    ASSERT_FALSE(indices.empty());
    ASSERT_EQ(indices.size() % 3, 0u);
    // insert reports false for a position already present, so each vertex position may occur only
    // once.
    std::set<std::pair<float, float>> distinct;
    for (const Vector2f& v : vertices)
    {
        EXPECT_EQ(v.x, std::floor(v.x));
        EXPECT_EQ(v.y, std::floor(v.y));
        EXPECT_TRUE(distinct.insert({v.x, v.y}).second) << "vertex not welded";
    }

    std::vector<Triangle> triangles;
    double triangleArea = 0;
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        ASSERT_LT(size_t(indices[i + 2]), vertices.size());
        triangles.push_back(Triangle{vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]});
        // Absolute values, because the winding of the triangles is not part of this test.
        triangleArea += std::fabs(TriangleSignedArea(triangles.back()));
    }
    // Outline minus hole plus island, from the same simplified paths.
    double expected = 0;
    // Hole paths have negative area, so plain addition subtracts them.
    for (size_t i = 0; i < g.paths.size(); ++i)
        expected += SignedArea(GetSimplifiedPath(g, int(i)).points);
    EXPECT_NEAR(triangleArea, expected, 1e-3);

    // No two triangles overlap: interior edges never cross.
    for (size_t i = 0; i < triangles.size(); ++i)
        for (size_t j = i + 1; j < triangles.size(); ++j)
        {
            // Neighbours share edges and corners, which ProperlyCross ignores. A triangle nested
            // inside another has no crossing either, so this check relies on the area sum above as
            // well.
            const Vector2f ti[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
            const Vector2f tj[3] = {triangles[j].a, triangles[j].b, triangles[j].c};
            for (int e = 0; e < 3; ++e)
                for (int f = 0; f < 3; ++f)
                    EXPECT_FALSE(ProperlyCross(ti[e].x, ti[e].y, ti[(e + 1) % 3].x, ti[(e + 1) % 3].y, tj[f].x,
                                               tj[f].y, tj[(f + 1) % 3].x, tj[(f + 1) % 3].y));
        }

    // Samples well inside the ring and the island are covered, the hole not.
    auto covered = [&](double x, double y) {
        for (const Triangle& t : triangles)
            if (InTriangle(t, x, y))
                return true;
        return false;
    };
    // Distances from the centre: 16 lies in the ring between 10 and 22, about 0.4 in the island of
    // radius 4, 7 in the hole between 4 and 10, and (1, 1) beyond the disc.
    EXPECT_TRUE(covered(24 + 16, 24));
    EXPECT_TRUE(covered(24, 24 - 16));
    EXPECT_TRUE(covered(24.3, 24.2));
    EXPECT_FALSE(covered(24 + 7, 24.2));
    EXPECT_FALSE(covered(1, 1));
}

// Random blobs: tracing terminates, and mode 1 never leaves a crossing.
TEST(SpriteOutline, RandomBitmapsGiveOutlinesWithoutCrossings)
{
    // The fixed seed makes a failing round repeatable. All draws share one sequence, so adding or
    // moving one changes every image after it.
    velto::test::RandomSource rng(77);
    int paths = 0;
    for (int round = 0; round < 150; ++round)
    {
        const int w = rng.Int(1, 40), h = rng.Int(1, 40);
        Image image(w, h);
        // Cycles through fill rates of 45, 10 and 80 percent: ragged blobs, scattered specks and
        // solid areas with small holes. Alpha starts at 1 and the tolerance goes up to 128, so
        // some painted pixels still count as empty.
        const int kind = round % 3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (kind == 0 ? rng.Int(0, 99) < 45 : kind == 1 ? rng.Int(0, 99) < 10 : rng.Int(0, 99) < 80)
                    image.Set(x, y, uint8_t(rng.Int(1, 255)));
        const int extrude = rng.Int(0, 3);
        const float detail = round % 5 == 0 ? -1.0f : rng.Range(0.0f, 0.95f);
        SpriteOutlineGenerator g;
        GenerateOutlines(g, image.rgba.data(), w, h, rng.Int(0, 128), 1, extrude, 1, detail, 1.0f);
        for (const OutlinePath& p : g.paths)
        {
            ++paths;
            EXPECT_EQ(CountSelfCrossings(p.points), 0) << "round " << round;
            for (const OutlinePoint& pt : p.points)
            {
                ASSERT_EQ(pt.x, std::floor(pt.x));
                ASSERT_EQ(pt.y, std::floor(pt.y));
            }
        }
        std::vector<Vector2f> vertices;
        std::vector<int32_t> indices;
        TriangulateOutlines(g, vertices, indices);
        // A negative index turns into a huge value in the cast and fails as well.
        for (int32_t i : indices)
            ASSERT_LT(size_t(i), vertices.size());
        // The other mode on the same image terminates as well.
        GenerateOutlines(g, image.rgba.data(), w, h, 0, 1, extrude, 0, detail, 1.0f);
    }
    // Guards against passing without having checked anything, as would happen if the images
    // produced hardly any paths.
    EXPECT_GT(paths, 150);
}

TEST(WeldVertices, MergesExactlyEqualPositions)
{
    std::vector<Vector3f> distinct = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<uint16_t> indices = {0, 1, 2};
    // Wrong size and values on purpose: remap must be rebuilt with one entry per input vertex,
    // even when nothing merges and the result is false.
    std::vector<uint16_t> remap = {9, 9};
    EXPECT_FALSE(WeldVertices(distinct, indices, remap));
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 1, 2}));

    // Entries 0 and 2 match, and so do 1 and 4 because -0 equals 0; entry 5 differs by 0.0001 and
    // stays. Survivors keep the order of first occurrence, so old 3 becomes 2 and old 5 becomes 3.
    std::vector<Vector3f> positions = {{1, 2, 3}, {0, -0.0f, 0}, {1, 2, 3}, {4, 5, 6}, {0, 0, -0.0f}, {1, 2, 3.0001f}};
    indices = {0, 1, 2, 2, 3, 4, 5, 4, 0};
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[2], Vector3f(4, 5, 6));
    EXPECT_EQ(positions[3], Vector3f(1, 2, 3.0001f));
    EXPECT_EQ(remap, (std::vector<uint16_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 0, 0, 2, 1, 3, 1, 0}));

    std::vector<Vector3f> none;
    // No vertices means nothing merged, and remap shrinks to match.
    EXPECT_FALSE(WeldVertices(none, indices, remap));
    EXPECT_TRUE(remap.empty());
}
