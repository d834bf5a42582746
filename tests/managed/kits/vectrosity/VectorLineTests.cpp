// The line kit against a live main camera: the mesh of a line follows its
// points and keeps its width in pixels, takes its colour, is redrawn every
// frame when drawn automatically, and goes when the line is destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "managed/kits/vectrosity/VectorLine.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Meshes.h"
#include "tests/managed/kits/KitTestWorld.h"

namespace
{
namespace VE = VeltoEngine;
using kittest::Str;
using Vectrosity::Joins;
using Vectrosity::LineType;
using Vectrosity::VectorLine;

// Builds a managed array, the kind VectorLine takes. Later edits to the same array are what the
// line draws next, which is how the automatic drawing test moves a point through its own pointer.
ambrel::ArrayOf<VE::Vector3>* Points(std::initializer_list<VE::Vector3> points)
{
    auto* array = static_cast<ambrel::ArrayOf<VE::Vector3>*>(
        ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), points.size()));
    size_t i = 0;
    for (const VE::Vector3& p : points)
        (*array)[i++] = p;
    return array;
}

// Copies the mesh's vertices out, so a result describes the mesh at the time of the call. After
// another draw the vertices have to be fetched again.
std::vector<VE::Vector3> Vertices(VectorLine* line)
{
    // A mesh without vertices may hand back null; that becomes an empty vector, so callers can
    // check the size instead of the pointer.
    ambrel::ArrayOf<VE::Vector3>* v = line->mesh->get_vertices();
    return v != nullptr ? std::vector<VE::Vector3>(v->begin(), v->end()) : std::vector<VE::Vector3>{};
}

// Compares with a tolerance of 1e-4 units, since the corners come out of float projection
// arithmetic. The checks are non-fatal, so one bad corner reports all its wrong coordinates
// together.
void ExpectNear(const VE::Vector3& got, const VE::Vector3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

class Lines : public ::testing::Test
{
protected:
    kittest::KitWorld world{{Vectrosity::kVectrosityAssembly}};

    // The canvas, the line manager and the list of automatic lines are statics that outlive a
    // test. They are taken down here, while the world member still exists, because the canvas test
    // expects to find no canvas when it starts.
    void TearDown() override
    {
        // op_Implicit is the engine's liveness test: it is false for null and also for an object
        // already destroyed, so nothing is destroyed twice.
        if (VE::EngineObject::op_Implicit(VectorLine::s_Canvas))
            VE::EngineObject::DestroyImmediate(VectorLine::s_Canvas);
        if (VE::EngineObject::op_Implicit(Vectrosity::LineManager::s_Instance))
            VE::EngineObject::DestroyImmediate(Vectrosity::LineManager::s_Instance->get_gameObject());
        VectorLine::s_Canvas = nullptr;
        // Dropping the list keeps a line that was drawn automatically in one test from being drawn
        // in the frames of the next.
        Vectrosity::LineManager::s_AutoLines = nullptr;
    }
    VectorLine* NewLine(ambrel::ArrayOf<VE::Vector3>* points, float width, LineType type = LineType::Continuous,
                        Joins joins = Joins::None)
    {
        auto* line = VE::New<VectorLine>(Str("Path"), points, static_cast<VE::Material*>(nullptr), width, type, joins);
        world.Track(line->lineObject);
        return line;
    }
};

// 200 x 100 pixels over 10 units of height: 10 pixels a unit.
TEST_F(Lines, SegmentsAreQuadsOfTheWidthInPixelsAroundThePoints)
{
    world.MainOrthographicCamera();
    // Four pixels at 10 pixels a unit make 0.4 units, so the edges lie 0.2 units to either side of
    // the points. The last point has z = 1 to show that depth passes through the widening.
    VectorLine* line = NewLine(Points({{-2, 0, 0}, {2, 0, 0}, {2, 3, 1}}), 4.0f);
    EXPECT_EQ(line->mesh->get_vertexCount(), 0) << "nothing before the first draw";
    line->Draw3D();
    std::vector<VE::Vector3> v = Vertices(line);
    // Three points give two segments of four vertices. Within a segment the order is start right,
    // start left, end right, end left, so v[4] and v[7] are the first and last corners of the
    // second segment.
    ASSERT_EQ(v.size(), 8u);
    ExpectNear(v[0], {-2, -0.2f, 0}, "first segment, start, right of the direction");
    ExpectNear(v[1], {-2, 0.2f, 0}, "first segment, start, left");
    ExpectNear(v[2], {2, -0.2f, 0}, "first segment, end");
    ExpectNear(v[3], {2, 0.2f, 0}, "first segment, end");
    ExpectNear(v[4], {2.2f, 0, 0}, "second segment (upwards): across is along x");
    ExpectNear(v[7], {1.8f, 3, 1}, "the end keeps its depth");
    EXPECT_EQ(line->mesh->get_triangles()->length, 12u) << "two triangles a segment, no joins";

    // The points move: the next draw follows them; a wider line is wider.
    (*line->points3)[0] = VE::Vector3{-4, 0, 0};
    // Ten pixels are one unit, hence the 0.5 on each side below.
    line->lineWidth = 10.0f;
    line->Draw3D();
    v = Vertices(line);
    ExpectNear(v[0], {-4, -0.5f, 0}, "start moved, half the width on each side");
    ExpectNear(v[1], {-4, 0.5f, 0}, "start moved, half the width on each side");
}

// A continuous line of n points has n - 1 segments and a discrete one has a segment for each full
// pair. A segment costs 4 vertices and 6 indices. Filled joins reuse existing vertices and add 6
// indices at each inner point.
TEST_F(Lines, LineTypesJoinsAndTooFewPoints)
{
    world.MainOrthographicCamera();
    struct Case
    {
        LineType type;
        Joins joins;
        int points;
        size_t vertices;
        size_t indices;
    };
    // Four continuous points: 3 segments, 12 vertices, 18 indices, and with the 2 inner points
    // filled 18 + 2 * 6 = 30. Five discrete points make 2 pairs and the fifth is ignored: 8
    // vertices, 12 indices. Discrete pairs share no point, so Fill adds nothing. A single point
    // makes no segment.
    for (Case c : {Case{LineType::Continuous, Joins::None, 4, 12, 18}, Case{LineType::Continuous, Joins::Fill, 4, 12, 30},
                   Case{LineType::Discrete, Joins::None, 5, 8, 12}, Case{LineType::Discrete, Joins::Fill, 4, 8, 12},
                   Case{LineType::Continuous, Joins::None, 1, 0, 0}, Case{LineType::Discrete, Joins::None, 1, 0, 0}})
    {
        auto* points = static_cast<ambrel::ArrayOf<VE::Vector3>*>(
            ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), static_cast<uintptr_t>(c.points)));
        // The points zigzag, (0,0), (1,1), (2,0), (3,1), so no segment has zero length and
        // consecutive segments really meet at an angle.
        for (int i = 0; i < c.points; ++i)
            (*points)[static_cast<size_t>(i)] = VE::Vector3{float(i), float(i % 2), 0};
        VectorLine* line = NewLine(points, 2.0f, c.type, c.joins);
        line->Draw3D();
        EXPECT_EQ(static_cast<size_t>(line->mesh->get_vertexCount()), c.vertices) << c.points;
        ambrel::ArrayOf<int32_t>* triangles = line->mesh->get_triangles();
        EXPECT_EQ(triangles != nullptr ? triangles->length : 0u, c.indices) << c.points;
    }
}

TEST_F(Lines, ColourReachesEveryVertexAndADrawnMesh)
{
    world.MainOrthographicCamera();
    VectorLine* line = NewLine(Points({{0, 0, 0}, {1, 0, 0}}), 3.0f);
    // The mesh has no vertices yet, so the line has to remember the colour until the draw creates
    // them.
    line->SetColor(VE::Color32{0, 0, 0, 255});
    line->Draw3D();
    for (const VE::Color32& c : *line->mesh->get_colors32())
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{0, 0, 0, 255}));
    line->SetColor(VE::Color32{10, 20, 30, 40});
    // Fetched after the second SetColor with no draw in between, so the new values can only have
    // been written to the existing mesh by SetColor itself.
    ambrel::ArrayOf<VE::Color32>* colors = line->mesh->get_colors32();
    ASSERT_EQ(colors->length, 4u);
    EXPECT_EQ((*colors)[3].g, 20) << "recoloured without a redraw";
}

TEST_F(Lines, AutoDrawFollowsThePointsEveryFrameUntilDestroyed)
{
    world.MainOrthographicCamera();
    ambrel::ArrayOf<VE::Vector3>* points = Points({{0, 0, 0}, {1, 0, 0}});
    VectorLine* line = NewLine(points, 2.0f);
    // The control: it is never passed to Draw3DAuto, so its mesh has to stay empty through the
    // frame.
    VectorLine* other = NewLine(Points({{0, 1, 0}, {1, 1, 0}}), 2.0f);
    line->Draw3DAuto();
    EXPECT_EQ(line->mesh->get_vertexCount(), 4) << "drawn at once";
    (*points)[1] = VE::Vector3{0, 2, 0};
    world.Frame();
    // The segment now runs upwards from the origin to (0, 2), so right is +x. Two pixels are 0.2
    // units, half of that is 0.1, and vertex 2 is the right corner of the end.
    ExpectNear(Vertices(line)[2], {0.1f, 2, 0}, "redrawn in the frame");
    EXPECT_EQ(other->mesh->get_vertexCount(), 0) << "a line not drawn automatically stays as it was";

    // Kept aside before the line is destroyed, so that the object's liveness can still be tested
    // afterwards.
    VE::GameObject* lineObject = line->lineObject;
    ambrel::List* lines = ambrel::NewList(VE::ManagedClassOf<VectorLine>());
    ambrel::ListAdd(lines, line);
    ambrel::ListAdd(lines, nullptr);
    ambrel::ListAdd(lines, other);
    // The null entry between the two lines must be skipped without ending the loop: the line
    // behind it has to be destroyed too.
    VectorLine::Destroy(lines);
    EXPECT_TRUE(line->destroyed && other->destroyed);
    EXPECT_EQ(lines->size, 3) << "the caller empties its list";
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(lineObject)) << "the line's game object is gone";
    EXPECT_EQ(Vectrosity::LineManager::s_AutoLines->size, 0);
    line->Draw3D(); // a destroyed line draws nothing and does not fail
    line->SetColor(VE::Color32{1, 2, 3, 4});
}

TEST_F(Lines, WithoutAMainCameraTheMeshIsEmpty)
{
    // No camera is set up in this test. Without one there is no scale from pixels to units, and
    // the draw leaves the mesh empty instead of failing.
    VectorLine* line = NewLine(Points({{0, 0, 0}, {1, 0, 0}}), 2.0f);
    line->Draw3D();
    EXPECT_EQ(line->mesh->get_vertexCount(), 0);
}

TEST_F(Lines, TheFirstLineMakesTheCanvasFoundByName)
{
    EXPECT_EQ(VE::GameObject::Find(Str(Vectrosity::kVectorCanvasName)), nullptr);
    NewLine(Points({{0, 0, 0}, {1, 0, 0}}), 2.0f);
    VE::GameObject* found = VE::GameObject::Find(Str(Vectrosity::kVectorCanvasName));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, VectorLine::get_canvas());
    EXPECT_NE(found->GetComponent<VE::Canvas>(), nullptr);
    NewLine(Points({{0, 0, 0}, {1, 0, 0}}), 2.0f);
    EXPECT_EQ(VectorLine::get_canvas(), found) << "one canvas for every line";
}
} // namespace
