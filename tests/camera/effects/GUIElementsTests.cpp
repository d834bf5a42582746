// The legacy GUI layer: the registry's pending changes, drawing order, hit
// tests, screen rectangles, nine-slice borders, padding scales and the
// immediate textured quad.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/textures/Texture2D.h"
#include "core/base/Service.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

using namespace effects_test;
using velto::test::ScopedLogCapture;

namespace
{
class GUIElementsTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        static InstanceID shader = 0;
        if (Object::IDToPointer(shader) == nullptr)
        {
            ScopedLogCapture quiet;
            Shader* s = shaders_test::MakeShader(databuild::FindBuiltinShaderSource("Internal-GUITexture.shader"));
            shader = s->GetInstanceID();
            GetBuiltinResourceManager().RegisterResource(kClassShader, "Internal-GUITexture.shader", shader);
        }
        m_SavedSizeHook = Service<const CameraTargetTextureSize>::Get();
        static const CameraTargetTextureSize kSize{[](InstanceID, int& w, int& h)
                                                   {
                                                       w = 1024;
                                                       h = 768;
                                                       return true;
                                                   }};
        Service<const CameraTargetTextureSize>::Set(&kSize);
        cameraObject = &objects_test::NewGameObject("GUI Camera");
        camera = &objects_test::AddTestComponent<Camera>(*cameraObject);
        camera->Reset();
        camera->SetTargetTexture(4343);
        layer = &objects_test::AddTestComponent<GUILayer>(*cameraObject);
        texture = NewObject<Texture2D>();
        texture->Reset();
        texture->InitTexture(64, 64, 4, 0, 1, 1);
        GetGUIElementRegistry().ApplyPendingChanges();
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : objects)
            objects_test::DestroyNow(go);
        objects_test::DestroyNow(cameraObject);
        GetGUIElementRegistry().ApplyPendingChanges();
        Service<const CameraTargetTextureSize>::Set(m_SavedSizeHook);
        EffectsTest::TearDown();
    }
    GUITexture& Element(const Vector3f& position, const Vector3f& scale, int goLayer = 0)
    {
        Velto::GameObject& go = objects_test::NewGameObject("Element");
        objects.push_back(&go);
        go.SetLayer(goLayer);
        Transform& t = objects_test::TransformOf(go);
        t.SetLocalPosition(position);
        t.SetLocalScale(scale);
        GUITexture& e = objects_test::AddTestComponent<GUITexture>(go);
        e.SetTexture(texture);
        e.RegisterWithManagers();
        return e;
    }
    // Vertices of each drawn chunk.
    std::vector<std::vector<EffectVertex>> DrawnChunks()
    {
        std::vector<std::vector<EffectVertex>> out;
        for (const auto& d : device->GetRecordingVBO()->drawn)
        {
            std::vector<EffectVertex> v(d.vertexCount);
            std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(EffectVertex));
            out.push_back(v);
        }
        return out;
    }

    Velto::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    Texture2D* texture = nullptr;
    const CameraTargetTextureSize* m_SavedSizeHook = nullptr;
    std::vector<Velto::GameObject*> objects;
};
} // namespace

TEST_F(GUIElementsTest, TheScreenRectIsScaledByTheCameraAndMovedByTheInset)
{
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0));
    e.SetPixelInset(Rectf(-32, -32, 64, 64));
    const Rectf r = e.GetScreenRect(Rectf(0, 0, 1024, 768));
    EXPECT_FLOAT_EQ(r.x, 480.0f);
    EXPECT_FLOAT_EQ(r.x + r.width, 544.0f);
    EXPECT_FLOAT_EQ(r.y, 352.0f);
    EXPECT_FLOAT_EQ(r.y + r.height, 416.0f);
}

TEST_F(GUIElementsTest, ElementsWaitForTheNextRenderAndDrawInDepthOrder)
{
    // Both cover the camera; the insets tell them apart.
    GUITexture& back = Element(Vector3f(0.5f, 0.5f, 2), Vector3f(1, 1, 1));
    back.SetPixelInset(Rectf(-2, 0, 0, 0));
    GUITexture& front = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    front.SetPixelInset(Rectf(-1, 0, 0, 0));
    const Vector3f centre(512, 384, 0);
    EXPECT_EQ(layer->HitTest(centre), nullptr) << "not listed before the layer renders";
    device->ClearAll();
    layer->Render();
    const auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_FLOAT_EQ(chunks[0][0].x, -1.0f) << "z 1 first";
    EXPECT_FLOAT_EQ(chunks[1][0].x, -2.0f) << "z 2 last";
    EXPECT_EQ(layer->HitTest(centre), &back) << "the greatest z wins";
    EXPECT_EQ(layer->HitTest(Vector3f(1024, 384, 0)), nullptr) << "the right edge is outside the viewport";
    front.UnregisterFromManagers();
    EXPECT_EQ(GetGUIElementRegistry().GetElements().size(), 2u) << "leaving waits for the next render too";
}

TEST_F(GUIElementsTest, EqualDepthsHitTheLowerInstanceIDAndLayerTwoIsNeverHit)
{
    GUITexture& a = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    GUITexture& b = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    Element(Vector3f(0.5f, 0.5f, 5), Vector3f(1, 1, 1), 2);
    layer->Render();
    GUITexture* lower = a.GetInstanceID() < b.GetInstanceID() ? &a : &b;
    EXPECT_EQ(layer->HitTest(Vector3f(512, 384, 0)), lower) << "layer 2 at z 5 is passed over";
    device->ClearAll();
    layer->Render();
    EXPECT_EQ(DrawnChunks().size(), 3u) << "layer 2 is still drawn";
    camera->SetCullingMask(~(1u << 2));
    device->ClearAll();
    layer->Render();
    EXPECT_EQ(DrawnChunks().size(), 2u);
}

TEST_F(GUIElementsTest, BordersKeepTheirPixelWidth)
{
    GUITexture& e = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    e.SetPixelInset(Rectf(0, 0, 200, 100));
    e.SetBorders(10, 10, 10, 10);
    device->ClearAll();
    e.Draw(Rectf(0, 0, 1024, 768));
    const auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 16u);
    const float xs[4] = {0, 10, 190, 200};
    const float us[4] = {0, 0.15625f, 0.84375f, 1};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(chunks[0][size_t(c)].x, xs[c]);
        EXPECT_FLOAT_EQ(chunks[0][size_t(c)].u, us[c]);
    }
    EXPECT_FLOAT_EQ(chunks[0][4].y, 10.0f) << "row 1 starts at the bottom border";
    EXPECT_FLOAT_EQ(chunks[0][12].v, 1.0f);
    EXPECT_EQ(device->GetRecordingVBO()->drawn[0].indexCount, 54u);
    // Each cell, in row order, is the triangles (b, b+4, b+1), (b+1, b+4, b+5)
    // with b = 4 row + column.
    const std::vector<uint16_t>& indices = device->GetRecordingVBO()->drawn[0].indices;
    ASSERT_EQ(indices.size(), 54u);
    for (int cell = 0; cell < 9; ++cell)
    {
        const int b = 4 * (cell / 3) + cell % 3;
        const int want[6] = {b, b + 4, b + 1, b + 1, b + 4, b + 5};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(indices[size_t(cell * 6 + k)], want[k]) << "cell " << cell << ", index " << k;
    }
}

TEST_F(GUIElementsTest, PaddedTexturesAreScaledToTheirData)
{
    TextureCaps& caps = GetTextureCaps();
    const TextureCaps saved = caps;
    caps.npotSupport = 0;
    Texture2D* npot = NewObject<Texture2D>();
    npot->Reset();
    npot->InitTexture(100, 60, 4, kTextureCreateMipMaps, 1, -1);
    ASSERT_EQ(npot->GetGLWidth(), 128);
    ASSERT_EQ(npot->GetGLHeight(), 64);
    float x, y;
    GetGUITextureScale(*npot, 0, x, y);
    EXPECT_FLOAT_EQ(x, 0.78125f);
    EXPECT_FLOAT_EQ(y, 0.9375f);
    GetGUITextureScale(*npot, 1, x, y);
    EXPECT_FLOAT_EQ(x, 50.0f / 64.0f);
    EXPECT_FLOAT_EQ(y, 30.0f / 32.0f);
    GetGUITextureScale(*texture, 0, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f) << "a power of two is not padded";
    // A 2 x 2 block-compressed texture sits in a 4 x 4 block on the device;
    // its sizes are powers of two, so it is not scaled either.
    Texture2D* tiny = NewObject<Texture2D>();
    tiny->Reset();
    tiny->InitTexture(2, 2, kTexFormatDXT1, 0, 1, -1);
    ASSERT_EQ(tiny->GetGLWidth(), 4);
    GetGUITextureScale(*tiny, 0, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f) << "2 x 2 in a 4 x 4 block";
    EXPECT_FLOAT_EQ(y, 1.0f) << "2 x 2 in a 4 x 4 block";
    DestroySingleObject(tiny);
    npot->SetUsageMode(6);
    GetGUITextureScale(*npot, 0, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f) << "usage mode 6 is not scaled";
    EXPECT_FLOAT_EQ(y, 1.0f) << "usage mode 6 is not scaled";
    caps = saved;
    DestroySingleObject(npot);
}

// An element's sheet scale shrinks by the master texture limit only for a
// texture with mip maps (the limit it had when the texture was set).
TEST_F(GUIElementsTest, AnElementsTextureScaleTakesTheMasterLimitOnlyWithMipMaps)
{
    TextureCaps& caps = GetTextureCaps();
    const TextureCaps saved = caps;
    caps.npotSupport = 0;
    const int limit = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(1, false);
    struct Case
    {
        uint32_t flags;
        float x, y;
    };
    for (const Case c : {Case{kTextureCreateMipMaps, 50.0f / 64.0f, 30.0f / 32.0f}, Case{0u, 0.78125f, 0.9375f}})
    {
        Texture2D* npot = NewObject<Texture2D>();
        npot->Reset();
        npot->InitTexture(100, 60, 4, c.flags, 1, -1);
        GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
        e.SetTexture(npot);
        float x = 0, y = 0;
        e.GetTextureScale(x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.flags;
        EXPECT_FLOAT_EQ(y, c.y) << c.flags;
        e.SetTexture(nullptr);
        DestroySingleObject(npot);
    }
    Texture::SetMasterTextureLimit(limit, false);
    caps = saved;
}

// A draw refreshes the element's sheet scale when the texture's data width,
// its data height or the mip shift differs from what the element cached:
// any one of them alone is enough.
TEST_F(GUIElementsTest, ADrawRefreshesTheScaleWhenTheSizeOrTheMipShiftChanges)
{
    TextureCaps& caps = GetTextureCaps();
    const TextureCaps saved = caps;
    caps.npotSupport = 0;
    const int limit = Texture::GetMasterTextureLimit();
    struct Case
    {
        const char* what;
        int width, height, shift; // after the first draw
        float x, y;
    };
    const Case cases[] = {
        {"width alone", 100, 64, 0, 0.78125f, 1.0f},
        {"height alone", 64, 60, 0, 1.0f, 0.9375f},
        {"mip shift alone", 101, 61, 1, 50.0f / 64.0f, 30.0f / 32.0f}, // 101 / 128 and 61 / 64 before
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture::SetMasterTextureLimit(0, false);
        Texture2D* t = NewObject<Texture2D>();
        t->Reset();
        const bool sameSize = c.shift != 0;
        t->InitTexture(sameSize ? c.width : 64, sameSize ? c.height : 64, 4, kTextureCreateMipMaps, 1, -1);
        GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
        e.SetTexture(t);
        e.Draw(Rectf(0, 0, 200, 100));
        if (sameSize)
            Texture::SetMasterTextureLimit(c.shift, false);
        else
            t->InitTexture(c.width, c.height, 4, kTextureCreateMipMaps, 1, -1);
        e.Draw(Rectf(0, 0, 200, 100));
        float x = 0, y = 0;
        e.GetTextureScale(x, y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        e.SetTexture(nullptr);
        DestroySingleObject(t);
    }
    Texture::SetMasterTextureLimit(limit, false);
    caps = saved;
}

// An element draws in pixels of a rectangle of the camera rectangle's size:
// orthographic over x 0..W, y 0..H, z -1..100, and the device's matrices
// are given back afterwards.
TEST_F(GUIElementsTest, AnElementDrawsInPixelsOfTheCameraRectangleAndRestoresTheProjection)
{
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    Matrix4x4f before = Matrix4x4f::identity;
    before.Get(0, 0) = 3.0f;
    device->SetProjectionMatrix(before);
    device->ClearAll();
    e.Draw(Rectf(10, 20, 200, 100));
    ASSERT_EQ(device->projections.size(), 2u) << "the pixel matrix, then the saved one";
    Matrix4x4f pixels;
    pixels.MakeOrthographic(0.0f, 200.0f, 0.0f, 100.0f, -1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(device->projections[0].m_Data[i], pixels.m_Data[i]) << i;
        EXPECT_FLOAT_EQ(device->projections[1].m_Data[i], before.m_Data[i]) << i;
    }
    EXPECT_FALSE(DrawnChunks().empty());
}

// Reset gives the stored fields their defaults: a half-grey, half-clear
// colour, no inset, no borders; the texture stays.
TEST_F(GUIElementsTest, ResetGivesHalfGreyNoInsetAndNoBordersAndKeepsTheTexture)
{
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    e.SetColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    e.SetPixelInset(Rectf(1, 2, 3, 4));
    e.SetBorders(5, 6, 7, 8);
    e.Reset();
    EXPECT_EQ(e.GetColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(e.GetPixelInset(), Rectf(0, 0, 0, 0));
    EXPECT_EQ(e.GetLeftBorder(), 0);
    EXPECT_EQ(e.GetTexture(), texture);
    // Every border and the colour, by the draw: the nine-slice's inner rows
    // and columns collapse onto its edges.
    device->ClearAll();
    e.Draw(Rectf(0, 0, 1024, 768));
    const auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 16u);
    const std::vector<EffectVertex>& v = chunks[0];
    EXPECT_FLOAT_EQ(v[1].x, v[0].x) << "left";
    EXPECT_FLOAT_EQ(v[2].x, v[3].x) << "right";
    EXPECT_FLOAT_EQ(v[4].y, v[0].y) << "bottom";
    EXPECT_FLOAT_EQ(v[8].y, v[12].y) << "top";
    EXPECT_EQ(Color32::FromWord(v[0].color), Color32(128, 128, 128, 128));
}

TEST_F(GUIElementsTest, TheImmediateQuadPutsTheTextureBottomAtTheLowerEdge)
{
    {
        ScopedLogCapture log;
        DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, Color32(255, 255, 255, 255));
        EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    }
    device->ClearAll();
    DrawGUITexture(Rectf(10.4f, 20.6f, 30, 40), texture, Color32(1, 2, 3, 4));
    auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 4u);
    EXPECT_FLOAT_EQ(chunks[0][0].x, 10.0f);
    EXPECT_FLOAT_EQ(chunks[0][0].y, 61.0f) << "yMax = floor(20.6 + 40 + 0.5)";
    EXPECT_FLOAT_EQ(chunks[0][0].v, 0.0f);
    EXPECT_EQ(Color32::FromWord(chunks[0][3].color), Color32(1, 2, 3, 4));

    device->ClearAll();
    DrawGUITexture(Rectf(0, 0, 100, 100), texture, Rectf(0, 0, 1, 1), 8, 8, 8, 8, Color32(255, 255, 255, 255), nullptr);
    chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 16u);
    EXPECT_FLOAT_EQ(chunks[0][4].y, 92.0f) << "second row: yMax - bottom";
    EXPECT_FLOAT_EQ(chunks[0][4].v, 8.0f / 64.0f);
}

// A part of the texture drawn: its rectangle's corner and size give the
// coordinates, the borders measured inwards from its edges.
TEST_F(GUIElementsTest, TheImmediateQuadSamplesTheSourceRectangle)
{
    const Rectf part(0.25f, 0.5f, 0.5f, 0.375f);
    device->ClearAll();
    DrawGUITexture(Rectf(0, 0, 100, 100), texture, part, 0, 0, 0, 0, Color32(255, 255, 255, 255), nullptr);
    auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 4u);
    const float plain[4][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 0.875f}, {0.75f, 0.875f}};
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(chunks[0][k].u, plain[k][0]) << k;
        EXPECT_FLOAT_EQ(chunks[0][k].v, plain[k][1]) << k;
    }

    device->ClearAll();
    DrawGUITexture(Rectf(0, 0, 100, 100), texture, part, 8, 16, 4, 12, Color32(255, 255, 255, 255), nullptr);
    chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 16u);
    const float us[4] = {0.25f, 0.25f + 8.0f / 64, 0.75f - 16.0f / 64, 0.75f};
    const float vs[4] = {0.5f, 0.5f + 12.0f / 64, 0.875f - 4.0f / 64, 0.875f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_FLOAT_EQ(chunks[0][size_t(4 * row + column)].u, us[column]) << row << ", " << column;
            EXPECT_FLOAT_EQ(chunks[0][size_t(4 * row + column)].v, vs[row]) << row << ", " << column;
        }
}

// Without the built-in GUI texture shader an element draws nothing (and the
// next test's set-up builds the shader again).
// An element without a texture (none set, or its texture destroyed) draws
// nothing; the element with one beside it still draws.
TEST_F(GUIElementsTest, AnElementWithoutATextureDrawsNothing)
{
    Element(Vector3f(0.25f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    GUITexture& bare = Element(Vector3f(0.75f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1));
    GetGUIElementRegistry().ApplyPendingChanges();
    bare.SetTexture(nullptr);
    layer->Render();
    EXPECT_EQ(DrawnChunks().size(), 1u) << "none set";

    Texture2D* doomed = NewObject<Texture2D>();
    doomed->InitTexture(16, 16, 4, 0, 1, 1);
    bare.SetTexture(doomed);
    DestroySingleObject(doomed);
    device->ClearAll();
    layer->Render();
    EXPECT_EQ(DrawnChunks().size(), 1u) << "destroyed";
}

TEST_F(GUIElementsTest, WithoutTheGUITextureShaderAnElementDrawsNothing)
{
    Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    layer->Render();
    ASSERT_EQ(DrawnChunks().size(), 1u) << "drawn while the shader is there";
    Object* shader = GetBuiltinResourceManager().GetResource(kClassShader, "Internal-GUITexture.shader");
    ASSERT_NE(shader, nullptr);
    DestroySingleObject(shader);
    texture->InitTexture(32, 32, 4, 0, 1, 1); // a new size rebuilds the element's sheet
    device->ClearAll();
    layer->Render();
    EXPECT_TRUE(DrawnChunks().empty());
}

// The layer draws only the elements on layers its camera sees, with sRGB
// writing off while it draws and put back after.
TEST_F(GUIElementsTest, TheLayerDrawsTheCamerasLayersWithoutSRGBWriting)
{
    Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1), 0);
    Element(Vector3f(0.5f, 0.5f, 2), Vector3f(1, 1, 1), 3);
    struct Case
    {
        uint32_t cullingMask;
        size_t drawn;
    };
    for (const Case c : {Case{~0u, 2}, Case{1u, 1}, Case{1u << 3, 1}, Case{1u << 5, 0}})
    {
        camera->SetCullingMask(c.cullingMask);
        device->SetSRGBWrite(true);
        device->ClearAll();
        layer->Render();
        EXPECT_EQ(DrawnChunks().size(), c.drawn) << c.cullingMask;
        std::vector<std::string> srgb;
        for (const auto& call : device->calls)
            if (call.name == "SetSRGBWrite")
                srgb.push_back(call.args);
        EXPECT_EQ(srgb, (std::vector<std::string>{"0", "1"})) << c.cullingMask;
    }
}

// The stored form of a GUI texture after the behaviour's fields: texture,
// colour (both flagged 0x800), inset, then the four borders; colour, inset
// and borders are written as their words in that order and read back.
TEST_F(GUIElementsTest, AGUITextureStoresItsFieldsInOrder)
{
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    e.SetColor(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    e.SetPixelInset(Rectf(1, 2, 3, 4));
    e.SetBorders(5, 6, 7, 8);

    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        e.TransferTypeTreeBuild(t);
    }
    struct Expected
    {
        const char *name, *type;
        uint32_t metaFlags;
    };
    const Expected tail[] = {{"m_Texture", "PPtr<Texture>", 0x800}, {"m_Color", "ColorRGBA", 0x800},
                             {"m_PixelInset", "Rectf", 0},          {"m_LeftBorder", "int", 0},
                             {"m_RightBorder", "int", 0},           {"m_TopBorder", "int", 0},
                             {"m_BottomBorder", "int", 0}};
    std::vector<TypeTreeIterator> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it);
    ASSERT_GE(fields.size(), std::size(tail));
    for (size_t i = 0; i < std::size(tail); ++i)
    {
        const TypeTreeIterator& it = fields[fields.size() - std::size(tail) + i];
        EXPECT_STREQ(it.Name(), tail[i].name);
        EXPECT_STREQ(it.Type(), tail[i].type) << tail[i].name;
        EXPECT_EQ(it->m_MetaFlag & 0x800u, tail[i].metaFlags) << tail[i].name;
    }

    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer w(0, &sink);
        e.TransferBinaryWrite(w);
        w.CompleteWriting();
    }
    // The last 12 words: colour, inset, borders.
    ASSERT_GE(data.size(), 12u * 4u);
    const uint8_t* end = data.data() + data.size();
    float floats[8];
    std::memcpy(floats, end - 12 * 4, sizeof(floats));
    const float expectedFloats[8] = {0.1f, 0.2f, 0.3f, 0.4f, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(floats[i], expectedFloats[i]) << i;
    int32_t borders[4];
    std::memcpy(borders, end - 4 * 4, sizeof(borders));
    EXPECT_EQ(borders[0], 5);
    EXPECT_EQ(borders[1], 6);
    EXPECT_EQ(borders[2], 7);
    EXPECT_EQ(borders[3], 8);

    // Read into a texture of no game object: the stored form names e's.
    GUITexture& back = *NewObject<GUITexture>();
    MemoryCacheReader source(data);
    BinaryReadTransfer r(0, kMemBaseObject);
    r.GetReader().Init(&source, 0, data.size());
    back.TransferBinaryRead(r);
    EXPECT_EQ(back.GetColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(back.GetLeftBorder(), 5);
    EXPECT_EQ(back.GetPixelInset(), Rectf(1, 2, 3, 4));
    DestroySingleObject(&back);
}

// When the dynamic vertex buffer has no room, neither the plain nor the
// nine-slice quad is drawn.
TEST_F(GUIElementsTest, WithoutRoomInTheVertexBufferNoQuadIsDrawn)
{
    for (int border : {0, 8})
    {
        device->ClearAll();
        device->GetRecordingVBO()->failRequests = true;
        const size_t draws = device->GetRecordingVBO()->drawCount;
        DrawGUITexture(Rectf(0, 0, 100, 100), texture, Rectf(0, 0, 1, 1), border, border, border, border,
                       Color32(255, 255, 255, 255), nullptr);
        device->GetRecordingVBO()->failRequests = false;
        EXPECT_TRUE(DrawnChunks().empty()) << border;
        EXPECT_EQ(device->GetRecordingVBO()->drawCount, draws) << border;
    }
    // An element's nine-slice quad likewise.
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    device->ClearAll();
    device->GetRecordingVBO()->failRequests = true;
    const size_t draws = device->GetRecordingVBO()->drawCount;
    const int passes = device->GetFrameStats().counters.setPassCalls;
    e.Draw(Rectf(0, 0, 200, 100));
    device->GetRecordingVBO()->failRequests = false;
    EXPECT_TRUE(DrawnChunks().empty());
    EXPECT_EQ(device->GetRecordingVBO()->drawCount, draws);
    EXPECT_EQ(device->GetFrameStats().counters.setPassCalls, passes) << "no pass is set for it";
}

// A hit needs the point inside the element's rectangle on both axes. The
// stage has no screen size, so every point lands on the pixel (0, 0); the
// inset moves a full-size element past it along one axis at a time.
TEST_F(GUIElementsTest, AHitNeedsThePointInsideTheRectangleOnBothAxes)
{
    GUITexture& e = Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    layer->Render();
    struct Case
    {
        Rectf inset;
        bool hit;
    };
    for (const Case& c :
         {Case{Rectf(0, 0, 0, 0), true}, Case{Rectf(0, 10, 0, 0), false}, Case{Rectf(0, -800, 0, 0), false},
          Case{Rectf(10, 0, 0, 0), false}, Case{Rectf(-1100, 0, 0, 0), false}})
    {
        e.SetPixelInset(c.inset);
        EXPECT_EQ(layer->HitTest(Vector3f(512, 384, 0)), c.hit ? &e : nullptr) << c.inset.x << ", " << c.inset.y;
    }
}

// Unequal borders: every column and row of the nine-slice takes its own
// border, in pixels on screen and as a share of the texture's size in the
// coordinates, and the quad writes its 16 vertices and 54 indices and not a
// byte past them (the rest of a real buffer belongs to other draws).
TEST_F(GUIElementsTest, EachRowAndColumnOfTheNineSliceTakesItsOwnBorder)
{
    GUITexture& e = Element(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    e.SetPixelInset(Rectf(0, 0, 200, 100));
    e.SetBorders(10, 20, 12, 6);
    device->ClearAll();
    // A larger chunk first, marked, so the quad's chunk lands in its memory.
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunk big;
    ASSERT_TRUE(vbo.GetChunk(big, sizeof(EffectVertex), 64, 128, kPrimitiveTriangles));
    std::memset(big.vertices, 0xCD, 64 * sizeof(EffectVertex));
    std::fill(big.indices, big.indices + 128, uint16_t(0xCDCD));
    vbo.ReleaseChunk(big, 0, 0);

    e.Draw(Rectf(0, 0, 1024, 768));
    const auto chunks = DrawnChunks();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 16u);
    const float xs[4] = {0, 10, 180, 200}, us[4] = {0, 10.0f / 64, 1 - 20.0f / 64, 1};
    const float ys[4] = {0, 6, 88, 100}, vs[4] = {0, 6.0f / 64, 1 - 12.0f / 64, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const EffectVertex& v = chunks[0][size_t(4 * row + column)];
            EXPECT_FLOAT_EQ(v.x, xs[column]) << row << ", " << column;
            EXPECT_FLOAT_EQ(v.u, us[column]) << row << ", " << column;
            EXPECT_FLOAT_EQ(v.y, ys[row]) << row << ", " << column;
            EXPECT_FLOAT_EQ(v.v, vs[row]) << row << ", " << column;
        }
    ASSERT_EQ(device->GetRecordingVBO()->lastRequest.vertices, big.vertices);
    const uint8_t* past = big.vertices + 16 * sizeof(EffectVertex);
    EXPECT_EQ(std::count(past, past + 48 * sizeof(EffectVertex), uint8_t(0xCD)), 48 * long(sizeof(EffectVertex)))
        << "vertices written past the quad's 16";
    EXPECT_EQ(std::count(big.indices + 54, big.indices + 128, uint16_t(0xCDCD)), 128 - 54)
        << "indices written past the quad's 54";
}

// A layer whose game object has no camera hits nothing.
// The camera's GUI step draws its layer's elements only while the layer is
// enabled.
TEST_F(GUIElementsTest, TheCamerasGUIStepDrawsItsLayerOnlyWhileEnabled)
{
    const CameraRenderHooks* hooks = Service<const CameraRenderHooks>::Get();
    ASSERT_NE(hooks, nullptr);
    ASSERT_NE(hooks->renderGUILayer, nullptr);
    Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    for (const bool enabled : {true, false})
    {
        layer->SetEnabled(enabled);
        device->ClearAll();
        hooks->renderGUILayer(*camera);
        EXPECT_EQ(DrawnChunks().size(), enabled ? 1u : 0u) << enabled;
    }
    layer->SetEnabled(true);
}

TEST_F(GUIElementsTest, ALayerWithoutACameraHitsNothing)
{
    Element(Vector3f(0.5f, 0.5f, 1), Vector3f(1, 1, 1));
    Velto::GameObject& bare = objects_test::NewGameObject("Layer alone");
    objects.push_back(&bare);
    GUILayer& alone = objects_test::AddTestComponent<GUILayer>(bare);
    layer->Render();
    ASSERT_NE(layer->HitTest(Vector3f(512, 384, 0)), nullptr) << "the camera's layer hits the element";
    EXPECT_EQ(alone.HitTest(Vector3f(512, 384, 0)), nullptr);
}
