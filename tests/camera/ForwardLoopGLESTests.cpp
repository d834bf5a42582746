// The forward loop on the real GLES driver: a camera's clear and background,
// opaque and transparent meshes and sprites in queue and depth order, read
// back from the frame.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/shaders/Material.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
constexpr int kWidth = 64, kHeight = 48;

::testing::AssertionResult Near(const Color32& got, const Color32& want, int tolerance = 3)
{
    const int d[4] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
    for (int v : d)
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                                 << ", " << int(got.a) << ") want (" << int(want.r) << ", "
                                                 << int(want.g) << ", " << int(want.b) << ", " << int(want.a) << ")";
    return ::testing::AssertionSuccess();
}

class ForwardLoopGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        target = GLESTarget::Create(kWidth, kHeight, &why);
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        // Without lights the Standard surface shows its albedo through the
        // ambient term (ambient 0.5 doubles to 1).
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.5f, 0.5f, 0.5f, 1.0f};
    }
    void TearDown() override
    {
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        target.reset();
    }
    std::vector<uint8_t> RenderFrame()
    {
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        return target->Present();
    }

    std::unique_ptr<GLESTarget> target;
    std::unique_ptr<SceneObjects> scene = std::make_unique<SceneObjects>();
};

TEST_F(ForwardLoopGLES, ClearsToTheBackgroundAndDrawsOpaqueThenTransparentObjects)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    Shader* sprite = scene->LoadBuiltinShader("Sprites-Default.shader");
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(sprite, nullptr);
    // The camera looks along its transform's +z.
    scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    Mesh* cube = scene->MakeCube();
    // Left: an opaque red cube; right: an opaque sprite (queue 2000) in green.
    scene->MakeMeshObject(cube, scene->MakeMaterial(standard, ColorRGBA(1, 0, 0, 1)), Vector3f(-2, 0, 0), 2.0f);
    Texture2D* white = scene->MakeTexture(Color32(255, 255, 255, 255));
    scene->MakeSprite(white, scene->MakeMaterial(sprite, ColorRGBA(0, 1, 0, 1), 2000), Vector3f(2, 0, 0), 2.0f);
    // Over the middle: a half-transparent white sprite in front of a second
    // red cube, drawn after it (transparent queue) and blended.
    scene->MakeMeshObject(cube, scene->MakeMaterial(standard, ColorRGBA(1, 0, 0, 1)), Vector3f(0, 2.5f, 0), 1.0f);
    scene->MakeSprite(white, scene->MakeMaterial(sprite, ColorRGBA(1, 1, 1, 0.5f)), Vector3f(0, 2.5f, -2), 1.5f);

    const std::vector<uint8_t> frame = RenderFrame();
    EXPECT_TRUE(Near(target->At(frame, 2, 2), Color32(0, 0, 255, 255))) << "background";
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(Near(target->At(frame, cx - 10, cy), Color32(255, 0, 0, 255))) << "opaque cube";
    EXPECT_TRUE(Near(target->At(frame, cx + 10, cy), Color32(0, 255, 0, 255))) << "opaque sprite";
    EXPECT_TRUE(Near(target->At(frame, cx, cy + 10), Color32(255, 128, 128, 255), 4)) << "blended over the cube";
    EXPECT_GT(GetGfxDevice().GetFrameStats().counters.drawCalls, 0);
}

// The loop sorts and draws from copies of what each renderer had when the
// frame gathered it (material, property-block version, lights). Two white
// sprites share a material and batch; between them two sprites of one
// half-transparent material, red and green, sit at the same distance, so
// only the gather order decides theirs (green first). Each case
// changes one thing between two frames, or inside the second after the
// gather, that a stale copy draws wrong.
struct StaleCopyScene
{
    SceneObjects& scene;
    Shader* spriteShader;
    Texture2D* white;
    Texture2D* green;
    SpriteRenderer* left;
    SpriteRenderer* right;
    SpriteRenderer* tieRed;
    SpriteRenderer* tieGreen;
    // The sprite of the green texture, for SetSprite.
    InstanceID greenSprite;
};

struct StaleCopyCase
{
    const char* name;
    std::function<void(StaleCopyScene&)> change;
    // Made inside the second frame, by a queue callback that runs before
    // the first transparent object draws.
    bool insideFrame;
    Color32 left, middle, right, top;
};

void RunChange(const CullResults&, ShaderPassContext&, void* userData)
{
    auto* run = static_cast<std::function<void()>*>(userData);
    if (*run)
        (*run)();
    *run = nullptr;
}

TEST_F(ForwardLoopGLES, ChangesBetweenFramesAndAfterTheGatherDrawAsMade)
{
    const Color32 kWhite(255, 255, 255, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255);
    // Green then red, each at half alpha over the blue background.
    const Color32 kTie(128, 64, 64, 255);
    const StaleCopyCase cases[] = {
        {"a sprite's texture (its property block) between frames",
         [](StaleCopyScene& s) { s.right->SetSprite(s.greenSprite); }, false, kWhite, kTie, kGreen, kBlue},
        {"a sprite's texture after the gather", [](StaleCopyScene& s) { s.right->SetSprite(s.greenSprite); }, true,
         kWhite, kTie, kGreen, kBlue},
        {"a sprite's material between frames",
         [](StaleCopyScene& s) {
             s.right->SetMaterial(s.scene.MakeMaterial(s.spriteShader, ColorRGBA(0, 1, 0, 1))->GetInstanceID(), 0);
         },
         false, kWhite, kTie, kGreen, kBlue},
        {"a sprite removed between frames", [](StaleCopyScene& s) { s.right->GetGameObject().SetActive(false); },
         false, kWhite, kTie, kBlue, kBlue},
        {"a sprite added between frames",
         [](StaleCopyScene& s) {
             s.scene.MakeSprite(s.white, s.scene.MakeMaterial(s.spriteShader, ColorRGBA(0, 1, 0, 1)),
                                Vector3f(0, 2.5f, 0), 1.0f);
         },
         false, kWhite, kTie, kWhite, kGreen},
        // The lower sprite of the tie turns white and stays below the red one.
        {"the lower sprite of a distance tie changes its texture after the gather",
         [](StaleCopyScene& s) { s.tieGreen->SetSprite(s.left->GetSprite()->GetInstanceID()); }, true, kWhite,
         Color32(191, 64, 128, 255), kWhite, kBlue},
    };
    for (const StaleCopyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<SceneObjects>();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        Shader* spriteShader = scene->LoadBuiltinShader("Sprites-Default.shader");
        ASSERT_NE(spriteShader, nullptr);
        scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
        Texture2D* white = scene->MakeTexture(Color32(255, 255, 255, 255));
        Texture2D* green = scene->MakeTexture(Color32(0, 255, 0, 255));
        Texture2D* red = scene->MakeTexture(Color32(255, 0, 0, 255));
        Material* shared = scene->MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1));
        Material* half = scene->MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 0.5f));
        StaleCopyScene s{*scene, spriteShader, white, green, nullptr, nullptr, nullptr, nullptr, 0};
        s.greenSprite = scene->MakeSprite(green, shared, Vector3f(0, 0, 50), 0.01f).GetSprite()->GetInstanceID();
        s.left = &scene->MakeSprite(white, shared, Vector3f(-2, 0, 0), 2.0f);
        s.right = &scene->MakeSprite(white, shared, Vector3f(2, 0, 0), 2.0f);
        s.tieRed = &scene->MakeSprite(red, half, Vector3f(0, 0, 0), 1.0f);
        s.tieGreen = &scene->MakeSprite(green, half, Vector3f(0, 0, 0), 1.0f);

        const int cx = kWidth / 2, cy = kHeight / 2;
        const std::vector<uint8_t> first = RenderFrame();
        EXPECT_TRUE(Near(target->At(first, cx - 10, cy), kWhite)) << "left, first frame";
        EXPECT_TRUE(Near(target->At(first, cx + 10, cy), kWhite)) << "right, first frame";
        EXPECT_TRUE(Near(target->At(first, cx, cy), kTie, 4)) << "middle, first frame";

        std::function<void()> inside;
        if (c.insideFrame)
        {
            inside = [&] { c.change(s); };
            GetCameraManager().AddCustomRenderQueueCallback(2999, &RunChange, &inside);
        }
        else
            c.change(s);
        const std::vector<uint8_t> second = RenderFrame();
        if (c.insideFrame)
        {
            GetCameraManager().RemoveCustomRenderQueueCallback(&RunChange, &inside);
            EXPECT_FALSE(inside) << "the change ran inside the frame";
        }
        EXPECT_TRUE(Near(target->At(second, cx - 10, cy), c.left)) << "left";
        EXPECT_TRUE(Near(target->At(second, cx, cy), c.middle, 4)) << "middle";
        EXPECT_TRUE(Near(target->At(second, cx + 10, cy), c.right)) << "right";
        EXPECT_TRUE(Near(target->At(second, cx, cy + 10), c.top)) << "top";
        scene.reset();
    }
}

// Objects that share a material but not their lights draw apart, however
// their lights were between frames.
class ForwardLoopLightsGLES : public ForwardLoopGLES
{
protected:
    void TearDown() override
    {
        lights.TearDown();
        ForwardLoopGLES::TearDown();
    }
    struct Lights : gi_test::LightFixture
    {
        void TestBody() override {}
        using gi_test::LightFixture::MakeLight;
        using gi_test::LightFixture::TearDown;
    } lights;
};

TEST_F(ForwardLoopLightsGLES, ALightOnOneOfTwoBatchedCubesLightsThatOneOnly)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    Mesh* cube = scene->MakeCube();
    Material* grey = scene->MakeMaterial(standard, ColorRGBA(0.4f, 0.4f, 0.4f, 1));
    // The left cube's layer is outside the light's culling mask.
    scene->MakeMeshObject(cube, grey, Vector3f(-2, 0, 0), 2.0f).GetGameObject().SetLayer(1);
    scene->MakeMeshObject(cube, grey, Vector3f(2, 0, 0), 2.0f);
    const int cx = kWidth / 2, cy = kHeight / 2;
    const std::vector<uint8_t> unlit = RenderFrame();
    const Color32 leftUnlit = target->At(unlit, cx - 10, cy), rightUnlit = target->At(unlit, cx + 10, cy);
    EXPECT_TRUE(Near(rightUnlit, leftUnlit)) << "alike without lights";

    // A red sun shining along the view: the main light of the right cube's
    // base pass, none of the left's.
    Light& light = lights.MakeLight(kLightDirectional, Vector3f(0, 0, -5));
    light.SetColor(ColorRGBA(1, 0, 0, 1));
    light.SetCullingMask(~(1u << 1));
    const std::vector<uint8_t> lit = RenderFrame();
    EXPECT_TRUE(Near(target->At(lit, cx - 10, cy), leftUnlit)) << "the left cube keeps its lights";
    EXPECT_GT(int(target->At(lit, cx + 10, cy).r), int(rightUnlit.r) + 20) << "the right cube is lit red";

    light.GetGameObject().SetActive(false);
    const std::vector<uint8_t> again = RenderFrame();
    EXPECT_TRUE(Near(target->At(again, cx + 10, cy), rightUnlit)) << "the right cube is unlit again";
}
} // namespace
