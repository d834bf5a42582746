// Canvases drawn on the real GLES driver through "UI/Default": an overlay
// canvas's quads land where their rect says, blend in hierarchy order,
// clip by rectangle and draw a nested canvas at its place; each quad of an
// overlay is drawn by the shader variant its texture, clip and alpha clip
// allow; a world canvas is drawn by the camera that sees it.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderInstructions.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "tests/camera/CameraGLESSupport.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
constexpr int kWidth = 160, kHeight = 120;

::testing::AssertionResult Near(const Color32& got, const Color32& want, int tolerance = 6)
{
    const int d[3] = {got.r - want.r, got.g - want.g, got.b - want.b};
    for (int v : d)
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                                 << ") want (" << int(want.r) << ", " << int(want.g) << ", "
                                                 << int(want.b) << ")";
    return ::testing::AssertionSuccess();
}

void AppendBytes(void* sink, const uint8_t* bytes, size_t count)
{
    static_cast<std::vector<uint8_t>*>(sink)->insert(static_cast<std::vector<uint8_t>*>(sink)->end(), bytes,
                                                    bytes + count);
}

// Written beside the test program for a look.
void SavePicture(const std::vector<uint8_t>& rgba, const char* name)
{
    std::vector<uint8_t> png;
    if (!EncodePNG(rgba.data(), kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, &png, &AppendBytes))
        return;
    if (std::FILE* f = std::fopen(name, "wb"))
    {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}

// A quad over screen pixels [x0, x1) x [y0, y1) in the space of a root
// canvas centred on the screen.
Mesh* ScreenQuad(SceneObjects& scene, float x0, float y0, float x1, float y1)
{
    Mesh* mesh = NewObject<Mesh>();
    const float cx = kWidth * 0.5f, cy = kHeight * 0.5f;
    const Vector3f p[4] = {{x0 - cx, y0 - cy, 0}, {x0 - cx, y1 - cy, 0}, {x1 - cx, y1 - cy, 0}, {x1 - cx, y0 - cy, 0}};
    mesh->SetVertices(p, 4);
    const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    mesh->SetUv(0, uv, 4, 2);
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    mesh->RecalculateBounds();
    scene.assets.push_back(mesh);
    return mesh;
}

class CanvasDrawGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera_test::EnsureCameraWorld();
        std::string why;
        target = GLESTarget::Create(kWidth, kHeight, &why);
        if (target == nullptr)
            GTEST_SKIP() << why;
        SetRenderingSizeFromSurface(kWidth, kHeight);
        shader = scene.LoadBuiltinShader("UI-Default.shader");
        ASSERT_NE(shader, nullptr);
        material = scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
        white = scene.MakeTexture(Color32(255, 255, 255, 255));
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : roots)
            DestroyGameObjectHierarchy(*go);
        GetRendererScene().ClearIntermediateRenderers();
    }

    Velto::GameObject& MakeRect(const char* name, Velto::GameObject* parent)
    {
        Velto::GameObject& go = CreateGameObject(name, "RectTransform", nullptr);
        if (parent != nullptr)
        {
            go.GetTransform().SetParent(parent->GetTransformPtr(), kWorldPositionStays);
            // Centred on the parent's pivot, whatever the parent's rect becomes.
            auto& rect = static_cast<UI::RectTransform&>(go.GetTransform());
            rect.SetAnchorMin(Vector2f(0.5f, 0.5f));
            rect.SetAnchorMax(Vector2f(0.5f, 0.5f));
            rect.SetAnchoredPosition(Vector2f(0, 0));
        }
        else
            roots.push_back(&go);
        return go;
    }
    UI::CanvasRenderer& Quad(Velto::GameObject& parent, float x0, float y0, float x1, float y1, const ColorRGBA& color)
    {
        Velto::GameObject& go = MakeRect("Quad", &parent);
        UI::CanvasRenderer& r = *static_cast<UI::CanvasRenderer*>(AddComponent(go, kClassCanvasRenderer, nullptr, nullptr));
        r.SetMesh(ScreenQuad(scene, x0, y0, x1, y1));
        r.SetMaterialCount(1);
        r.SetMaterial(material, 0);
        r.SetTexture(white);
        r.SetColor(color);
        return r;
    }
    // The default canvas material, made from the mapper's "UI/Default" (once
    // a process: one an earlier test made is given this test's shader).
    Material* PlainMaterial()
    {
        Object* savedMapper = GetGlobalManagerPointer(kScriptMapperSlot);
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        mapper->Reset();
        mapper->AddShader(shader, "UI/Default");
        SetManagerSlot(kScriptMapperSlot, mapper);
        Material* plain = UI::Canvas::GetDefaultCanvasMaterial();
        SetManagerSlot(kScriptMapperSlot, savedMapper);
        DestroySingleObject(mapper);
        if (plain != nullptr)
            plain->SetShader(shader);
        return plain;
    }
    void Frame()
    {
        UI::UpdateCanvasRects();
        UI::PrepareCanvasesForRendering();
        const float black[4] = {0, 0, 0, 1};
        GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    }

    std::unique_ptr<GLESTarget> target;
    SceneObjects scene;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* white = nullptr;
    std::vector<Velto::GameObject*> roots;
};
} // namespace

TEST_F(CanvasDrawGLES, AnOverlayCanvasDrawsItsQuadsBlendedClippedAndNested)
{
    Velto::GameObject& root = MakeRect("Canvas", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, kClassCanvas, nullptr, nullptr));
    canvas.SetRenderMode(UI::kRenderOverlay);
    Quad(root, 10, 10, 70, 70, ColorRGBA(1, 0, 0, 1));
    Quad(root, 40, 40, 100, 100, ColorRGBA(0, 0, 1, 0.5f)); // over the red one
    UI::CanvasRenderer& clipped = Quad(root, 110, 10, 150, 50, ColorRGBA(0, 1, 0, 1));
    // Clip rects are in root-canvas space: the left half of the green quad.
    clipped.EnableRectClipping(Rectf(110 - kWidth * 0.5f, 10 - kHeight * 0.5f, 20, 40));
    Velto::GameObject& nestedGo = MakeRect("Nested", &root);
    AddComponent(nestedGo, kClassCanvas, nullptr, nullptr);
    Quad(nestedGo, 120, 80, 150, 110, ColorRGBA(1, 1, 1, 1));
    // A faded group: half of yellow.
    Velto::GameObject& faded = MakeRect("Faded", &root);
    static_cast<UI::CanvasGroup*>(AddComponent(faded, kClassCanvasGroup, nullptr, nullptr))->SetAlpha(0.5f);
    Quad(faded, 10, 90, 30, 110, ColorRGBA(1, 1, 0, 1));

    Frame();
    UI::RenderOverlayCanvases();
    const std::vector<uint8_t> pixels = target->Present();
    SavePicture(pixels, "canvas-overlay.png");

    EXPECT_TRUE(Near(target->At(pixels, 20, 20), Color32(255, 0, 0, 255))) << "red";
    EXPECT_TRUE(Near(target->At(pixels, 60, 60), Color32(128, 0, 128, 255))) << "half blue over red";
    EXPECT_TRUE(Near(target->At(pixels, 90, 90), Color32(0, 0, 128, 255))) << "half blue over black";
    EXPECT_TRUE(Near(target->At(pixels, 115, 30), Color32(0, 255, 0, 255))) << "inside the clip rect";
    EXPECT_TRUE(Near(target->At(pixels, 140, 30), Color32(0, 0, 0, 255))) << "clipped away";
    EXPECT_TRUE(Near(target->At(pixels, 135, 95), Color32(255, 255, 255, 255))) << "the nested canvas";
    EXPECT_TRUE(Near(target->At(pixels, 20, 100), Color32(128, 128, 0, 255))) << "group alpha 0.5";
    EXPECT_TRUE(Near(target->At(pixels, 5, 5), Color32(0, 0, 0, 255))) << "background";
}

// One material's quads in one batch switch variants between draws: the
// engine's white texture unclipped and clipped, another texture unclipped.
// A mask with the alpha clip writes the stencil only where its texture
// shows; a quad drawn where the stencil holds its value stays off the rest.
TEST_F(CanvasDrawGLES, EachOverlayQuadKeepsItsTextureClipAndAlphaClip)
{
    CreateBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    Velto::GameObject& root = MakeRect("Canvas", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, kClassCanvas, nullptr, nullptr));
    canvas.SetRenderMode(UI::kRenderOverlay);
    Quad(root, 10, 10, 40, 40, ColorRGBA(1, 0, 0, 1)).SetTexture(GetWhiteTexture());
    UI::CanvasRenderer& clipped = Quad(root, 50, 10, 90, 40, ColorRGBA(0, 1, 0, 1));
    clipped.SetTexture(GetWhiteTexture());
    clipped.EnableRectClipping(Rectf(50 - kWidth * 0.5f, 10 - kHeight * 0.5f, 20, 30));
    Quad(root, 100, 10, 130, 40, ColorRGBA(1, 1, 1, 1)).SetTexture(scene.MakeTexture(Color32(0, 0, 255, 255)));

    const int stencil = FastPropertyName::IndexForName("_Stencil");
    const int stencilOp = FastPropertyName::IndexForName("_StencilOp");
    const int stencilComp = FastPropertyName::IndexForName("_StencilComp");
    Material* mask = scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    mask->SetFloat(stencil, 1);
    mask->SetFloat(stencilOp, 2); // replace
    mask->SetFloat(FastPropertyName::IndexForName("_ColorMask"), 0);
    mask->SetFloat(FastPropertyName::IndexForName("_UseAlphaClip"), 1);
    Material* masked = scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    masked->SetFloat(stencil, 1);
    masked->SetFloat(stencilComp, 3); // equal
    UI::CanvasRenderer& shown = Quad(root, 10, 60, 40, 100, ColorRGBA(1, 1, 1, 1));
    shown.SetMaterial(mask, 0);
    UI::CanvasRenderer& hidden = Quad(root, 50, 60, 80, 100, ColorRGBA(1, 1, 1, 1));
    hidden.SetMaterial(mask, 0);
    hidden.SetTexture(scene.MakeTexture(Color32(255, 255, 255, 0)));
    Quad(root, 5, 55, 85, 105, ColorRGBA(1, 1, 0, 1)).SetMaterial(masked, 0);

    Frame();
    UI::RenderOverlayCanvases();
    const std::vector<uint8_t> pixels = target->Present();
    SavePicture(pixels, "canvas-variants.png");

    EXPECT_TRUE(Near(target->At(pixels, 25, 25), Color32(255, 0, 0, 255))) << "white texture, red";
    EXPECT_TRUE(Near(target->At(pixels, 60, 25), Color32(0, 255, 0, 255))) << "white texture inside the clip";
    EXPECT_TRUE(Near(target->At(pixels, 80, 25), Color32(0, 0, 0, 255))) << "white texture clipped away";
    EXPECT_TRUE(Near(target->At(pixels, 115, 25), Color32(0, 0, 255, 255))) << "a texture of its own";
    EXPECT_TRUE(Near(target->At(pixels, 25, 80), Color32(255, 255, 0, 255))) << "where the mask shows";
    EXPECT_TRUE(Near(target->At(pixels, 65, 80), Color32(0, 0, 0, 255))) << "where the mask's alpha clips";
    EXPECT_TRUE(Near(target->At(pixels, 7, 57), Color32(0, 0, 0, 255))) << "outside the mask";
}

TEST_F(CanvasDrawGLES, AWorldCanvasIsDrawnByTheCameraThatSeesIt)
{
    GetCameraManager().Clear();
    Camera& camera = scene.MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(float(kHeight) * 0.5f); // one unit a pixel
    Velto::GameObject& root = MakeRect("World canvas", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, kClassCanvas, nullptr, nullptr));
    canvas.SetRenderMode(UI::kRenderWorld);
    // The screen quads of the overlay test, in the canvas's own units; the
    // canvas sits at the world origin, the middle of the camera's view.
    Quad(root, 10, 10, 70, 70, ColorRGBA(1, 0, 0, 1));
    Quad(root, 40, 40, 100, 100, ColorRGBA(0, 0, 1, 0.5f));

    Frame();
    UI::QueueWorldCanvases();
    EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().GetCount(), 1) << "one batch: one renderer";
    GetGfxDevice().BeginFrame();
    GetCameraManager().RenderCameras();
    GetRendererScene().ClearIntermediateRenderers();
    const std::vector<uint8_t> pixels = target->Present();
    SavePicture(pixels, "canvas-world.png");
    EXPECT_TRUE(Near(target->At(pixels, 20, 20), Color32(255, 0, 0, 255))) << "red";
    EXPECT_TRUE(Near(target->At(pixels, 60, 60), Color32(128, 0, 128, 255))) << "half blue over red";
    EXPECT_TRUE(Near(target->At(pixels, 90, 90), Color32(0, 0, 128, 255))) << "half blue over black";
    EXPECT_TRUE(Near(target->At(pixels, 140, 30), Color32(0, 0, 0, 255))) << "background";
    GetCameraManager().Clear();
}

// A colour change rewrites the changed quad's vertices in place, into a
// buffer the last frames drew from: the other quads keep theirs, whether
// the change is at the buffer's start or in its middle.
TEST_F(CanvasDrawGLES, AColourChangedInPlaceKeepsTheOtherQuads)
{
    Velto::GameObject& root = MakeRect("Canvas", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, kClassCanvas, nullptr, nullptr));
    canvas.SetRenderMode(UI::kRenderOverlay);
    UI::CanvasRenderer* quads[3] = {&Quad(root, 10, 40, 50, 80, ColorRGBA(1, 0, 0, 1)),
                                    &Quad(root, 60, 40, 100, 80, ColorRGBA(0, 1, 0, 1)),
                                    &Quad(root, 110, 40, 150, 80, ColorRGBA(0, 0, 1, 1))};
    auto draw = [&]
    {
        Frame();
        UI::RenderOverlayCanvases();
        return target->Present();
    };
    draw();
    const struct
    {
        int quad;
        ColorRGBA color;
        Color32 want[3];
    } changes[] = {
        {1, ColorRGBA(1, 1, 0, 1), {{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 0, 255, 255}}},
        {0, ColorRGBA(0, 1, 1, 1), {{0, 255, 255, 255}, {255, 255, 0, 255}, {0, 0, 255, 255}}},
        {2, ColorRGBA(1, 1, 1, 0.5f), {{0, 255, 255, 255}, {255, 255, 0, 255}, {128, 128, 128, 255}}},
    };
    std::vector<uint8_t> pixels;
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.quad);
        quads[c.quad]->SetColor(c.color);
        UI::GetCanvasRegistry().SyncDirtyRenderers(canvas);
        ASSERT_EQ(canvas.GetInstructionList().recolored.size(), 1u) << "rewritten in place";
        pixels = draw();
        for (int q = 0; q < 3; ++q)
            EXPECT_TRUE(Near(target->At(pixels, 30 + q * 50, 60), c.want[q])) << q;
    }
    SavePicture(pixels, "canvas-recolour.png");
}

// A stack of overlay canvases starts drawing at its last quad that paints
// the whole screen one opaque colour, as a clear to that colour: what lies
// under it is not drawn and the picture is the one drawing everything
// gives. A quad that lets anything through (its alpha, now or after a
// colour change in place, a clip, a gap at an edge, a texture's alpha)
// hides nothing.
TEST_F(CanvasDrawGLES, AnOverlayStackStartsAtItsLastOpaqueScreenQuad)
{
    CreateBuiltinTextures();
    Material* plain = PlainMaterial();
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->GetShader(), shader);

    Velto::GameObject& lowGo = MakeRect("Low", nullptr);
    UI::Canvas& low = *static_cast<UI::Canvas*>(AddComponent(lowGo, kClassCanvas, nullptr, nullptr));
    low.SetRenderMode(UI::kRenderOverlay);
    Velto::GameObject& highGo = MakeRect("High", nullptr);
    UI::Canvas& high = *static_cast<UI::Canvas*>(AddComponent(highGo, kClassCanvas, nullptr, nullptr));
    high.SetRenderMode(UI::kRenderOverlay);
    high.SetSortingOrder(1);
    auto plainQuad = [&](Velto::GameObject& parent, float x0, float y0, float x1, float y1,
                         const ColorRGBA& color) -> UI::CanvasRenderer& {
        UI::CanvasRenderer& r = Quad(parent, x0, y0, x1, y1, color);
        r.SetMaterial(plain, 0);
        r.SetTexture(GetWhiteTexture());
        return r;
    };
    plainQuad(lowGo, 10, 10, 50, 50, ColorRGBA(1, 0, 0, 1)); // under the backdrop
    UI::CanvasRenderer& backdrop = plainQuad(highGo, 0, 0, kWidth, kHeight, ColorRGBA(0.2f, 0.4f, 0.6f, 1));
    plainQuad(highGo, 60, 60, 100, 100, ColorRGBA(0, 1, 0, 1)); // over it
    Mesh* full = ScreenQuad(scene, 0, 0, kWidth, kHeight);
    Mesh* short1 = ScreenQuad(scene, 0, 0, kWidth - 1, kHeight);
    Texture2D* halfAlpha = scene.MakeTexture(Color32(255, 255, 255, 128));

    const Color32 grey(51, 102, 153, 255), black(0, 0, 0, 255);
    const Color32 greyOverRed(153, 51, 77, 255), greyOverBlack(26, 51, 77, 255);
    const struct
    {
        const char* name;
        std::function<void()> change;
        Color32 under, beside, rightEdge;
        uint32_t triangles; // 6 when everything is drawn
    } steps[] = {
        {"opaque over the screen", [] {}, grey, grey, grey, 2},
        {"half alpha, changed in place", [&] { backdrop.SetColor(ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f)); }, greyOverRed,
         greyOverBlack, greyOverBlack, 6},
        {"opaque again", [&] { backdrop.SetColor(ColorRGBA(0.2f, 0.4f, 0.6f, 1)); }, grey, grey, grey, 2},
        {"clipped to the left half",
         [&] { backdrop.EnableRectClipping(Rectf(-kWidth * 0.5f, -kHeight * 0.5f, kWidth * 0.5f, kHeight)); }, grey,
         grey, black, 6},
        {"one pixel short of the right edge",
         [&] {
             backdrop.DisableRectClipping();
             backdrop.SetMesh(short1);
         },
         grey, grey, black, 6},
        {"a texture with alpha",
         [&] {
             backdrop.SetMesh(full);
             backdrop.SetTexture(halfAlpha);
         },
         greyOverRed, greyOverBlack, greyOverBlack, 6},
        {"the white texture again", [&] { backdrop.SetTexture(GetWhiteTexture()); }, grey, grey, grey, 2},
        // A mask's stencil under the backdrop decides where a quad over it
        // shows: the mask's draw is not left out.
        {"a mask under it",
         [&] {
             Material* mask = scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
             mask->SetFloat(FastPropertyName::IndexForName("_Stencil"), 1);
             mask->SetFloat(FastPropertyName::IndexForName("_StencilOp"), 2); // replace
             mask->SetFloat(FastPropertyName::IndexForName("_ColorMask"), 0);
             Material* masked = scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
             masked->SetFloat(FastPropertyName::IndexForName("_Stencil"), 1);
             masked->SetFloat(FastPropertyName::IndexForName("_StencilComp"), 3); // equal
             plainQuad(lowGo, 110, 10, 130, 30, ColorRGBA(1, 1, 1, 1)).SetMaterial(mask, 0);
             plainQuad(highGo, 100, 5, 150, 50, ColorRGBA(1, 1, 0, 1)).SetMaterial(masked, 0);
         },
         grey, grey, grey, 10},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        Frame();
        const uint32_t before = GetGfxDevice().GetFrameStats().counters.triangles;
        UI::RenderOverlayCanvases();
        const uint32_t drawn = GetGfxDevice().GetFrameStats().counters.triangles - before;
        const std::vector<uint8_t> pixels = target->Present();
        EXPECT_TRUE(Near(target->At(pixels, 30, 30), step.under, 2)) << "the low canvas's quad";
        EXPECT_TRUE(Near(target->At(pixels, 5, 100), step.beside, 2)) << "the backdrop alone";
        EXPECT_TRUE(Near(target->At(pixels, kWidth - 1, 100), step.rightEdge, 2)) << "the last column";
        EXPECT_TRUE(Near(target->At(pixels, 80, 80), Color32(0, 255, 0, 255), 0)) << "over the backdrop";
        EXPECT_EQ(drawn, step.triangles);
        if (step.triangles == 10)
        {
            EXPECT_TRUE(Near(target->At(pixels, 120, 20), Color32(255, 255, 0, 255), 0)) << "inside the mask";
            EXPECT_TRUE(Near(target->At(pixels, 140, 40), grey, 2)) << "outside the mask";
        }
    }
}

// Overlays that start at a cover and draw the same two frames running, no
// texture's texels changing, are copied once and put back by the device's
// copy: the picture is the one drawing them gives, with no triangle drawn.
// Any change to their draws or to a texture's texels draws them again; what
// does not start at a cover is always drawn.
TEST_F(CanvasDrawGLES, AnOverlayPictureDrawnTwiceAlikeIsPutBackUntilItsDrawsOrTexelsChange)
{
    // The copy is a pool temporary.
    const bool ownPool = GetTemporaryRenderTexturePoolIfCreated() == nullptr;
    if (ownPool)
        InitTemporaryRenderTexturePool();
    CreateBuiltinTextures();
    Material* plain = PlainMaterial();
    ASSERT_NE(plain, nullptr);

    Velto::GameObject& root = MakeRect("Canvas", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, kClassCanvas, nullptr, nullptr));
    canvas.SetRenderMode(UI::kRenderOverlay);
    UI::CanvasRenderer& backdrop = Quad(root, 0, 0, kWidth, kHeight, ColorRGBA(0.2f, 0.4f, 0.6f, 1));
    backdrop.SetMaterial(plain, 0);
    backdrop.SetTexture(GetWhiteTexture());
    Texture2D* picture = scene.MakeTexture(Color32(255, 0, 0, 255));
    UI::CanvasRenderer& quad = Quad(root, 60, 60, 100, 100, ColorRGBA(1, 1, 1, 1));
    quad.SetMaterial(plain, 0);
    quad.SetTexture(picture);

    const Color32 grey(51, 102, 153, 255), red(255, 0, 0, 255), black(0, 0, 0, 255), green(0, 255, 0, 255);
    const Color32 greyOverBlack(26, 51, 77, 255);
    const auto repaint = [&](const Color32& c)
    {
        std::vector<Color32> texels(16, c);
        picture->SetPixels32(0, texels.data(), 16);
        picture->Apply(false, false);
    };
    // A render texture the quad shows, cleared to a colour (a picture drawn
    // into it).
    RenderTexture* drawn = NewObject<RenderTexture>();
    drawn->SetWidth(4);
    drawn->SetHeight(4);
    ASSERT_TRUE(drawn->Create());
    scene.assets.push_back(drawn);
    const auto paint = [&](const Color32& c)
    {
        RenderTexture::SetActive(drawn);
        const float rgba[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
        GetGfxDevice().Clear(kGfxClearColor, rgba, 1.0f, 0);
        RenderTexture::SetActive(nullptr);
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
        Color32 backdrop, quad;
        uint32_t triangles; // 2: the quad over the cover drawn; 0: put back
    } steps[] = {
        {"first frame", [] {}, grey, red, 2},
        {"drawn alike: copied", [] {}, grey, red, 2},
        {"put back", [] {}, grey, red, 0},
        {"put back again", [] {}, grey, red, 0},
        {"the quad's colour changed in place", [&] { quad.SetColor(ColorRGBA(0, 1, 0, 1)); }, grey, black, 2},
        {"alike again: copied", [] {}, grey, black, 2},
        {"put back", [] {}, grey, black, 0},
        {"its texture's texels changed", [&] { repaint(Color32(255, 255, 255, 255)); }, grey, green, 2},
        {"alike again: copied", [] {}, grey, green, 2},
        {"put back", [] {}, grey, green, 0},
        {"the quad moved", [&] { quad.GetGameObject().GetTransform().SetLocalPosition(Vector3f(10, 0, 0)); }, grey,
         green, 2},
        {"alike again: copied", [] {}, grey, green, 2},
        {"put back", [] {}, grey, green, 0},
        {"a render texture's picture",
         [&] {
             paint(red);
             quad.SetTexture(drawn);
             quad.SetColor(ColorRGBA(1, 1, 1, 1));
         },
         grey, red, 2},
        {"alike again: copied", [] {}, grey, red, 2},
        {"put back", [] {}, grey, red, 0},
        {"drawn into again", [&] { paint(green); }, grey, green, 2},
        {"no cover", [&] { backdrop.SetColor(ColorRGBA(0.2f, 0.4f, 0.6f, 0.5f)); }, greyOverBlack, green, 4},
        {"still no cover", [] {}, greyOverBlack, green, 4},
        {"still no cover", [] {}, greyOverBlack, green, 4},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        Frame();
        const uint32_t before = GetGfxDevice().GetFrameStats().counters.triangles;
        UI::RenderOverlayCanvases();
        const uint32_t drawn = GetGfxDevice().GetFrameStats().counters.triangles - before;
        const std::vector<uint8_t> pixels = target->Present();
        EXPECT_EQ(drawn, step.triangles);
        EXPECT_TRUE(Near(target->At(pixels, 5, 100), step.backdrop, 2)) << "the backdrop";
        EXPECT_TRUE(Near(target->At(pixels, 85, 80), step.quad, 0)) << "the quad";
    }
    if (ownPool)
    {
        ReleaseAllTemporaryRenderTextures();
        CleanupTemporaryRenderTexturePool();
    }
}
