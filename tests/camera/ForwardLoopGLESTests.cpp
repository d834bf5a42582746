// The forward loop on the real GLES driver: a camera's clear and background,
// opaque and transparent meshes and sprites in queue and depth order, read
// back from the frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    std::unique_ptr<camera_test::ScopedQuadSprites> sprites = std::make_unique<camera_test::ScopedQuadSprites>();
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
} // namespace
