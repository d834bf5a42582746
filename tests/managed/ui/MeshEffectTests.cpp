// Mesh effects: a shadow puts one offset, tinted copy of the triangle stream
// first and the untouched geometry last, with the graphic's alpha
// multiplied in when asked; an outline four copies toward the diagonals;
// the distance is clamped and compared before it marks; position-as-uv1
// copies x and y; the engine-mesh path runs through the pass and gives its
// temporary lists back also when the mesh is refused.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/MeshEffects.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace graphictest;
using VE::Color32;
using VE::Vector2;
using VE::Vector3;
using VE::UI::Outline;
using VE::UI::PositionAsUV1;
using VE::UI::Shadow;
namespace ValueLists = VE::UI::ValueLists;

class MeshEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        go = scene.NewUIObject("G", canvas, Vector2{20, 10});
        graphic = world.Add<NotingGraphic>(go);
        RebuildPass();
        vh = VE::New<VertexHelper>();
    }
    void TearDown() override { vh->Release(); }
    // The default quad of the graphic, every vertex of alpha a.
    void Quad(uint8_t a = 255)
    {
        ambrel::CallVirtual<&Graphic::OnPopulateMesh>(graphic, vh);
        Color32* c = ValueLists::Items<Color32>(vh->m_Colors);
        for (int32_t i = 0; i < vh->get_vertexCount(); ++i)
            c[i].a = a;
    }
    VE::UIVertex At(int32_t i)
    {
        VE::UIVertex v{};
        vh->ReadVertex(v, i);
        return v;
    }

    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
    VE::GameObject* go = nullptr;
    NotingGraphic* graphic = nullptr;
    VertexHelper* vh = nullptr;
};

TEST_F(MeshEffectTest, AShadowPutsTheTintedOffsetCopyFirstAndTheGeometryLast)
{
    auto* shadow = world.Add<Shadow>(go);
    shadow->set_effectDistance(Vector2{3, -2});
    Quad();
    std::vector<VE::UIVertex> stream;
    for (int32_t index : {0, 1, 2, 2, 3, 0})
        stream.push_back(At(index));

    VE::UI::IMeshModifier::ModifyMesh::Call(shadow, vh);
    ASSERT_EQ(vh->get_vertexCount(), 12);
    ASSERT_EQ(vh->get_indexCount(), 12);
    for (int32_t i = 0; i < 6; ++i)
    {
        const VE::UIVertex copy = At(i), original = At(i + 6);
        EXPECT_FLOAT_EQ(copy.position.x, stream[i].position.x + 3) << i;
        EXPECT_FLOAT_EQ(copy.position.y, stream[i].position.y - 2) << i;
        EXPECT_EQ(copy.color.r, 0) << i;
        EXPECT_EQ(copy.color.a, 127) << "0.5 of 255, truncated, times alpha 255";
        EXPECT_FLOAT_EQ(original.position.x, stream[i].position.x) << i;
        EXPECT_EQ(original.color.r, 255) << i;
    }
}

TEST_F(MeshEffectTest, TheShadowsAlphaIsMultipliedByTheGraphicsWhenAsked)
{
    auto* shadow = world.Add<Shadow>(go);
    struct Case
    {
        bool multiply;
        uint8_t shadowAlpha, vertexAlpha, expected;
    } cases[] = {
        {true, 128, 128, 64}, // 128 * 128 / 255 = 64.25
        {false, 128, 128, 128},
        {true, 255, 0, 0},
        {true, 255, 255, 255},
    };
    for (const Case& c : cases)
    {
        shadow->set_useGraphicAlpha(c.multiply);
        shadow->set_effectColor(VE::Color{0, 0, 0, c.shadowAlpha / 255.0f});
        Quad(c.vertexAlpha);
        VE::UI::IMeshModifier::ModifyMesh::Call(shadow, vh);
        EXPECT_EQ(At(0).color.a, c.expected) << int(c.shadowAlpha) << " over " << int(c.vertexAlpha);
        EXPECT_EQ(At(6).color.a, c.vertexAlpha) << "the geometry keeps its alpha";
    }
}

TEST_F(MeshEffectTest, AnOutlineAddsFourCopiesTowardTheDiagonalsThenTheGeometry)
{
    auto* outline = world.Add<Outline>(go);
    outline->set_effectDistance(Vector2{2, 1});
    Quad();
    const float x0 = At(0).position.x, y0 = At(0).position.y;
    VE::UI::IMeshModifier::ModifyMesh::Call(outline, vh);
    ASSERT_EQ(vh->get_vertexCount(), 30);
    const float offsets[5][2] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {0, 0}};
    for (int block = 0; block < 5; ++block)
    {
        const VE::UIVertex first = At(block * 6); // stream vertex 0 of each block
        EXPECT_FLOAT_EQ(first.position.x, x0 + offsets[block][0]) << "block " << block;
        EXPECT_FLOAT_EQ(first.position.y, y0 + offsets[block][1]) << "block " << block;
        EXPECT_EQ(first.color.r, block < 4 ? 0 : 255) << "block " << block;
    }
}

TEST_F(MeshEffectTest, TheDistanceIsClampedAndComparedBeforeItMarks)
{
    auto* shadow = world.Add<Shadow>(go);
    RebuildPass();
    struct Case
    {
        Vector2 set, stored;
        bool marks;
    } cases[] = {
        {{1000, -1000}, {600, -600}, true},
        {{600, -600}, {600, -600}, false},
        {{700, -600.000001f}, {600, -600}, false},
        {{-3, 4}, {-3, 4}, true},
    };
    for (const Case& c : cases)
    {
        shadow->set_effectDistance(c.set);
        EXPECT_EQ(shadow->get_effectDistance().x, c.stored.x);
        EXPECT_EQ(shadow->get_effectDistance().y, c.stored.y);
        EXPECT_EQ(QueuedForGraphic(graphic), c.marks) << c.set.x << ", " << c.set.y;
        RebuildPass();
    }
    shadow->set_effectColor(shadow->get_effectColor());
    EXPECT_TRUE(QueuedForGraphic(graphic)) << "the colour marks without comparing";
    RebuildPass();
    shadow->set_enabled(false);
    EXPECT_TRUE(QueuedForGraphic(graphic)) << "disabling marks too";
}

TEST_F(MeshEffectTest, PositionAsUv1CopiesXAndY)
{
    auto* effect = world.Add<PositionAsUV1>(go);
    vh->AddVertex(Vector3{3, 4, 5}, Color32{1, 2, 3, 4}, Vector2{7, 8});
    vh->AddVertex(Vector3{-1, 0.5f, 0}, Color32{1, 2, 3, 4}, Vector2{7, 8});
    VE::UI::IMeshModifier::ModifyMesh::Call(effect, vh);
    EXPECT_EQ(At(0).uv1, (Vector2{3, 4}));
    EXPECT_EQ(At(1).uv1, (Vector2{-1, 0.5f}));
    EXPECT_EQ(At(0).uv0, (Vector2{7, 8})) << "the first set stays";
}

TEST_F(MeshEffectTest, TheEngineMeshPathRunsThroughThePassAndGivesItsListsBack)
{
    world.Add<Shadow>(go);
    ASSERT_TRUE(graphic->m_UseLegacyMeshPath);
    RebuildPass();
    EXPECT_EQ(RendererPositions(graphic).size(), 12u) << "a quad's stream, doubled";

    // A mesh whose doubled stream passes the limit: the write is refused
    // and the temporary helper's lists still go back to their pools.
    auto* outline = world.Add<Outline>(scene.NewUIObject("Big", canvas));
    VE::Mesh* mesh = VE::New<VE::Mesh>();
    for (int i = 0; i < 3; ++i)
        vh->AddVertex(Vector3{float(i), 0, 0}, Color32{}, Vector2{});
    for (int t = 0; t < 13001 / 3 + 1; ++t)
        vh->AddTriangle(0, 1, 2); // 13002 stream vertices, 65010 outlined
    vh->WriteToMesh(mesh);
    VE::UI::ReusePool* positions = VE::UI::SharedListPool::PoolFor(ambrel::ClassOf<Vector3>());
    const int32_t inUse = positions->get_inUseCount();
    EXPECT_THROW(VE::UI::IMeshModifier::ModifyEngineMesh::Call(outline, mesh), ambrel::ManagedException);
    EXPECT_EQ(positions->get_inUseCount(), inUse);
    EXPECT_EQ(mesh->get_vertices()->length, 0u) << "the refused mesh is left empty";
}
// A mesh of positions only, through the engine-mesh path of an effect that
// reads and writes vertices: an index error, not a read past the empty
// channel lists, and the temporary helper still gives its lists back.
TEST_F(MeshEffectTest, TheEngineMeshPathOfAMeshWithoutUvsRaisesOutOfRangeAndGivesItsListsBack)
{
    auto* effect = world.Add<PositionAsUV1>(go);
    VE::Mesh* mesh = VE::New<VE::Mesh>();
    auto* positions = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), 3));
    for (size_t i = 0; i < 3; ++i)
        (*positions)[i] = Vector3{float(i), 2, 0};
    mesh->set_vertices(positions);
    VE::UI::ReusePool* colours = VE::UI::SharedListPool::PoolFor(ambrel::ClassOf<Color32>());
    const int32_t inUse = colours->get_inUseCount();
    std::string raised;
    try
    {
        VE::UI::IMeshModifier::ModifyEngineMesh::Call(effect, mesh);
    }
    catch (const ambrel::ManagedException& e)
    {
        raised = e.GetObject()->klass->name;
    }
    EXPECT_EQ(raised, "ArgumentOutOfRangeException");
    EXPECT_EQ(colours->get_inUseCount(), inUse);
}

} // namespace
