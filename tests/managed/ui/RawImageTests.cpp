// Raw image: the quad's texture coordinates follow the source rectangle
// (a quarter, a mirror), the main texture falls back to the material's,
// nothing is drawn without any texture, native size rounds half to even
// and collapses the anchors, and setting the same texture marks nothing.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/RawImage.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace graphictest;
using VE::Rect;
using VE::Vector2;
using VE::UI::RawImage;
namespace ValueLists = VE::UI::ValueLists;

// Every test starts from one image, 40 by 20 units on a canvas, with no work left over from its
// creation. The vertex helper is shared by all mesh reads of a test and released in TearDown.
class RawImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        image = scene.NewGraphic<RawImage>("Raw", canvas, Vector2{40, 20});
        // Flushes what creating the image queued, so that any queued state a test sees later comes
        // from its own setter calls.
        RebuildPass();
        vh = VE::New<VertexHelper>();
    }
    void TearDown() override { vh->Release(); }
    VE::Texture2D* NewTexture(int32_t w, int32_t h)
    {
        auto* t = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        t->Ctor(w, h, VE::TextureFormat::RGBA32, false);
        return t;
    }
    // Builds the mesh through the virtual slot, so the image's override runs rather than the base
    // method, and copies the texture coordinates out. The copy matters because the next call
    // refills the same helper. After the call the helper still holds the mesh, and callers read
    // its indices and positions from there.
    std::vector<Vector2> Uvs()
    {
        ambrel::CallVirtual<&Graphic::OnPopulateMesh>(image, vh);
        const Vector2* uv = ValueLists::Items<Vector2>(vh->m_Uv0S);
        // The vertex count bounds the copy, so an empty mesh gives an empty vector.
        return std::vector<Vector2>(uv, uv + vh->get_vertexCount());
    }

    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
    RawImage* image = nullptr;
    VertexHelper* vh = nullptr;
};

// Texture coordinates are fractions of the texture, so its 8 by 8 size does not show in the
// expected corners. The far edge is the origin plus the size: in the mirror case u runs from 1 to
// 1 + (-1) = 0.
TEST_F(RawImageTest, TheQuadShowsTheSourceRectangleOfTheTexture)
{
    image->set_texture(NewTexture(8, 8));
    struct Case
    {
        const char* what;
        Rect source;
        Vector2 corners[4]; // (x0, y0), (x0, y1), (x1, y1), (x1, y0)
    } cases[] = {
        {"whole", {0, 0, 1, 1}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {"lower-left quarter", {0, 0, 0.5f, 0.5f}, {{0, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}},
        {"a negative width mirrors", {1, 0, -1, 1}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        image->set_sourceRect(c.source);
        const std::vector<Vector2> uv = Uvs();
        ASSERT_EQ(uv.size(), 4u) << c.what;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(uv[i].x, c.corners[i].x) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(uv[i].y, c.corners[i].y) << c.what << " corner " << i;
        }
        // Four shared corners make two triangles, hence six indices in each case.
        EXPECT_EQ(vh->get_indexCount(), 6) << c.what;
    }
    // The quad spans the rect whatever the source rectangle.
    const VE::Vector3* p = ValueLists::Items<VE::Vector3>(vh->m_Positions);
    // The helper still holds the mirrored case here. Vertex 0 stays on the left edge at -40 / 2
    // and vertex 2 on the top edge at 20 / 2, so only the coordinates were mirrored, not the
    // geometry.
    EXPECT_FLOAT_EQ(p[0].x, -20.0f);
    EXPECT_FLOAT_EQ(p[2].y, 10.0f);
}

TEST_F(RawImageTest, WithoutItsOwnTextureItDrawsTheMaterialsOrNothing)
{
    VE::Texture2D* own = NewTexture(4, 4);
    // Two separate textures let the pointer comparison tell which source won.
    VE::Texture2D* shared = NewTexture(2, 2);
    auto* material = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    // The shader declares _MainTex so that the material has a property to keep the shared texture
    // in; the assertion below confirms it before any case relies on the fallback.
    material->CtorWithContents(ambrel::NewString(
        "Shader \"Tests/Textured\" {\nProperties { _MainTex (\"t\", 2D) = \"white\" {} }\nSubShader {\nPass {\n"
        "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    material->set_mainTexture(shared);
    ASSERT_EQ(material->get_mainTexture(), shared);

    // No white texture exists in this world, so "nothing" is an empty mesh.
    ASSERT_EQ(Graphic::s_WhiteTexture, nullptr);
    struct Case
    {
        const char* what;
        VE::Texture* texture;
        VE::Material* material;
        VE::Texture* main;
        int32_t vertices;
    } cases[] = {
        {"own texture", own, material, own, 4},
        {"the material's", nullptr, material, shared, 4},
        {"none", nullptr, nullptr, nullptr, 0},
    };
    // Both setters run in each case, nulls included, so nothing carries over from the case before.
    for (const Case& c : cases)
    {
        image->set_texture(c.texture);
        image->set_material(c.material);
        EXPECT_EQ(ambrel::CallVirtual<&Graphic::get_mainTexture>(image), c.main) << c.what;
        EXPECT_EQ(int32_t(Uvs().size()), c.vertices) << c.what;
    }
}

// The size is the texture's size times the source's, per axis. Ties tell the rounding rule apart:
// 5 * 0.5 = 2.5 gives 2 where rounding half up would give 3, while 3.5 gives 4 either way.
TEST_F(RawImageTest, NativeSizeIsTheTexturesSizeTimesTheSourceRoundedHalfToEven)
{
    struct Case
    {
        int32_t w, h;
        Rect source;
        Vector2 size;
    } cases[] = {
        {256, 128, {0, 0, 0.5f, 1}, {128, 128}},
        {3, 5, {0, 0, 0.5f, 0.5f}, {2, 2}}, // 1.5 -> 2, 2.5 -> 2
        {7, 1, {0, 0, 0.5f, 2.5f}, {4, 2}}, // 3.5 -> 4, 2.5 -> 2
    };
    for (const Case& c : cases)
    {
        VE::RectTransform* rect = image->get_rectTransform();
        // The previous case left the anchors together, so they are pulled apart again. Only with
        // both anchors at one point does sizeDelta equal the size itself.
        rect->set_anchorMin(Vector2{0.25f, 0.5f});
        rect->set_anchorMax(Vector2{0.75f, 1.0f});
        image->set_texture(NewTexture(c.w, c.h));
        image->set_sourceRect(c.source);
        ambrel::CallVirtual<&Graphic::FitToContent>(image);
        EXPECT_EQ(rect->get_sizeDelta(), c.size) << c.w << "x" << c.h;
        EXPECT_EQ(rect->get_anchorMax(), (Vector2{0.25f, 0.5f})) << "collapsed onto anchor min";
    }
    // No texture at all: nothing changes.
    image->set_texture(nullptr);
    const Vector2 before = image->get_rectTransform()->get_sizeDelta();
    ambrel::CallVirtual<&Graphic::FitToContent>(image);
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta(), before);
}

TEST_F(RawImageTest, SettingTheSameTextureOrRectangleMarksNothing)
{
    VE::Texture2D* t = NewTexture(4, 4);
    image->set_texture(t);
    ASSERT_TRUE(QueuedForGraphic(image));
    EXPECT_TRUE(image->m_VerticesDirty && image->m_MaterialDirty) << "a texture changes both";
    // Clears the queue and the dirty flags; without this pass the checks below would still see the
    // first assignment.
    RebuildPass();
    image->set_texture(t);
    // The whole texture is the rectangle the image already has, so this counts as setting the same
    // value.
    image->set_sourceRect(Rect{0, 0, 1, 1});
    EXPECT_FALSE(QueuedForGraphic(image));
    image->set_sourceRect(Rect{0, 0, 1, 0.5f});
    EXPECT_TRUE(image->m_VerticesDirty);
    EXPECT_FALSE(image->m_MaterialDirty) << "a rectangle changes the vertices only";
    RebuildPass();
    EXPECT_EQ(RendererPositions(image).size(), 4u) << "through the shared mesh to the renderer";
}
} // namespace
