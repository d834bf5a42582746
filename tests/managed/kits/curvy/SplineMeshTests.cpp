// The fill of a closed spline's outline into a mesh: triangles that cover
// the polygon exactly, UVs over its bounds, and the refusal below 3 points.
#include "managed/kits/curvy/Curvy.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include <cmath>
#include <vector>

namespace
{
using namespace kittest;
using Curvy::Spline;
using VE::Vector2;
using VE::Vector3;

// Holds a playing world that gtest builds anew for each test, so splines and meshes of one test
// are not met by the next.
class SplineMeshTest : public ::testing::Test
{
protected:
    World world;

    // Builds a closed spline through the positions in the order given. Each Add names the point
    // made before it; the first passes null because there is none yet. An empty list gives a
    // closed spline without points, which the refusal test needs.
    Spline* NewOutline(std::vector<Vector3> positions)
    {
        auto* spline = world.Add<Spline>(world.NewGameObject("Outline"));
        spline->set_Closed(true);
        Curvy::ControlPoint* last = nullptr;
        for (Vector3 p : positions)
        {
            last = spline->Add(last);
            last->get_transform()->set_position(p);
        }
        return spline;
    }
};

// Sums the triangles' areas, each signed as seen from the camera (-z):
// clockwise is positive.
float ClockwiseArea(VE::Mesh* mesh, int* negative)
{
    ambrel::ArrayOf<Vector3>* v = mesh->get_vertices();
    ambrel::ArrayOf<int32_t>* t = mesh->get_triangles();
    float area = 0.0f;
    *negative = 0;
    // Testing i + 2 rather than length - 2 keeps the unsigned arithmetic from wrapping when the
    // array is empty.
    for (size_t i = 0; i + 2 < t->length; i += 3)
    {
        const Vector3 a = (*v)[(*t)[i]], b = (*v)[(*t)[i + 1]], c = (*v)[(*t)[i + 2]];
        // The z part of the cross product is negative for a clockwise triangle, hence the minus
        // below. For (0,0), (0,2), (2,2) it is 0*2 - 2*2 = -4, which adds an area of 2. A triangle
        // without area gives 0 and counts as no fault.
        const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        area += -cross / 2.0f;
        *negative += cross > 0;
    }
    return area;
}

TEST_F(SplineMeshTest, AClosedOutlineFillsWithTrianglesThatCoverItFacingTheCamera)
{
    // A simple outline of n points needs n - 2 triangles: 2 for a square, 4 for the L, whose area
    // is 2 + 1 = 3. The L adds an inward corner at (1, 1), and the second square checks that the
    // outline's direction does not turn the faces.
    struct Case
    {
        const char* name;
        std::vector<Vector3> outline;
        size_t triangles;
        float area;
    } cases[] = {
        {"square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 2, 4.0f},
        {"square, the other way round", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, 2, 4.0f},
        {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 4, 3.0f},
    };
    for (const Case& c : cases)
    {
        VE::Mesh* mesh = Curvy::SplineMeshBuilder::Build(NewOutline(c.outline), {0, 0}, {1, 1}, true, false,
                                                         ambrel::NewString("Fill"));
        ASSERT_NE(mesh, nullptr) << c.name;
        int clockwiseFaults = 0;
        EXPECT_EQ(mesh->get_triangles()->length, 3 * c.triangles) << c.name;
        EXPECT_NEAR(ClockwiseArea(mesh, &clockwiseFaults), c.area, 1e-4f) << c.name;
        // The area alone is not enough: a fan drawn from (2, 0) across the L's notch still sums to
        // 3, but with one triangle facing backwards.
        EXPECT_EQ(clockwiseFaults, 0) << c.name;
        EXPECT_EQ(ambrel::StringToUTF8(mesh->get_name()), "Fill");
    }
}

TEST_F(SplineMeshTest, UVsSpanTheOutlineBoundsThenTilingAndOffsetApply)
{
    // The bounds run from 1 to 5 and from 1 to 3. Tiling comes before the offset: the corner (5,
    // 3) gets u = 4 / 4 * 2 + 0.5 = 2.5 and v = 2 / 2 = 1.
    Spline* outline = NewOutline({{1, 1, 0}, {5, 1, 0}, {5, 3, 0}, {1, 3, 0}});
    VE::Mesh* mesh = Curvy::SplineMeshBuilder::Build(outline, {0.5f, 0}, {2, 1}, true, true, nullptr);
    ASSERT_NE(mesh, nullptr);
    ambrel::ArrayOf<Vector3>* v = mesh->get_vertices();
    ambrel::ArrayOf<Vector2>* uv = mesh->get_uv();
    ambrel::ArrayOf<Vector2>* uv2 = mesh->get_uv2();
    // Both lengths are asserted first because the loop indexes the UV arrays by the vertex count.
    ASSERT_EQ(uv->length, v->length);
    ASSERT_EQ(uv2->length, v->length);
    for (size_t i = 0; i < v->length; ++i)
    {
        EXPECT_FLOAT_EQ((*uv)[i].x, ((*v)[i].x - 1) / 4 * 2 + 0.5f);
        EXPECT_FLOAT_EQ((*uv)[i].y, ((*v)[i].y - 1) / 2);
        EXPECT_FLOAT_EQ((*uv2)[i].x, (*uv)[i].x);
    }
}

TEST_F(SplineMeshTest, AnOutlineOfFewerThanThreePointsYieldsNoMeshAndAnError)
{
    for (std::vector<Vector3> outline : {std::vector<Vector3>{}, {{0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}},
                                         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}) // a repeated point counts once
    {
        LogRecorder log;
        Spline* spline = NewOutline(outline);
        EXPECT_EQ(Curvy::SplineMeshBuilder::Build(spline, {0, 0}, {1, 1}, true, false, nullptr), nullptr)
            << outline.size();
        EXPECT_TRUE(log.Contains("at least 3 points")) << outline.size();
    }
}
} // namespace
