// Lights reaching the forward loop on the real GLES driver: a cube lit by a
// directional light, by nothing, and by a light whose culling mask leaves
// the cube's layer out; a shadowed sun's map drawn for the receivers.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kWidth = 64, kHeight = 48;

// Each test gets its own GLES target and starts with no cameras or renderers left from before. A
// test builds its objects through scene and MakeLight, then either draws a frame or calls the cull
// and shadow steps itself.
class LightingGLES : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        std::string why;
        target = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        // Ambient is black here, so the cube's colour comes from the lights alone and a cube
        // without light can be expected to be near zero.
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0, 0, 0, 1};
    }
    // GoogleTest runs this even when SetUp has skipped the test; target is then null and resetting
    // it does nothing.
    void TearDown() override
    {
        LightFixture::TearDown();
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        target.reset();
    }
    // Draws a whole new frame and returns the pixel at (32, 24), so it can be called again after a
    // light changes.
    Color32 CentreAfterFrame()
    {
        // Newly made renderers have to enter the scene before the cameras draw it.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        const std::vector<uint8_t> frame = target->Present();
        return target->At(frame, kWidth / 2, kHeight / 2);
    }

    std::unique_ptr<camera_test::GLESTarget> target;
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
};
} // namespace

TEST_F(LightingGLES, ADirectionalLightLightsTheCubeItsMaskAllows)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    MeshRenderer& cube = scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(standard, ColorRGBA(1, 1, 1, 1)),
                                               Vector3f(0, 0, 0), 2.0f);
    EXPECT_LT(CentreAfterFrame().r, 8) << "no light, no ambient: dark";

    // Shining along +z, straight onto the face the camera sees.
    Light& sun = MakeLight(kLightDirectional);
    sun.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    const Color32 lit = CentreAfterFrame();
    // The white face meets the light head on, so the pixel is the light's colour in bytes: 0.5
    // gives 127.5, near 128, and 0.25 gives 63.75, near 64.
    EXPECT_NEAR(lit.r, 255, 4);
    EXPECT_NEAR(lit.g, 128, 4);
    EXPECT_NEAR(lit.b, 64, 4);

    // Clears just the bit of the cube's layer; for layer 0 the mask becomes 0xFFFFFFFE. The camera
    // still draws the cube, only unlit.
    sun.SetCullingMask(~(1u << cube.GetGameObject().GetLayer()));
    EXPECT_LT(CentreAfterFrame().r, 8) << "the light leaves the cube's layer out";
}

TEST_F(LightingGLES, ACullFindsTheShadowedSunAndItsMapBindsForReceivers)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    Camera& camera = scene->MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
    Material* white = scene->MakeMaterial(standard, ColorRGBA(1, 1, 1, 1));
    // The small cube spans y from 0.5 to 1.5 and the large one from -4 to 0, so the small one
    // hangs above the other's top face under a steep sun.
    scene->MakeMeshObject(scene->MakeCube(), white, Vector3f(0, 1, 0), 1.0f);
    scene->MakeMeshObject(scene->MakeCube(), white, Vector3f(0, -2, 0), 4.0f);
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(70, 0, 0));
    ShadowSettings shadows;
    shadows.m_Type = kShadowsHard;
    sun.SetShadowSettings(shadows);
    // No frame is drawn in this test, so the registrations are processed by hand before the cull.
    Renderer::ProcessPendingSceneRegistrations(true);
    Object* savedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
    QualitySettings* quality = NewObject<QualitySettings>();
    quality->Reset();
    QualitySetting level;
    level.name = "Shadows";
    level.shadows = 1;
    level.shadowDistance = 40.0f;
    level.shadowCascades = 1;
    quality->SetLevels({level}, 0);
    SetManagerSlot(kQualitySettingsSlot, quality);
    // A failed ASSERT returns from the test at once; the destructor still puts the former settings
    // back, and does so before destroying the ones made here.
    struct Restore
    {
        Object* saved;
        QualitySettings* made;
        ~Restore()
        {
            SetManagerSlot(kQualitySettingsSlot, saved);
            DestroySingleObject(made);
        }
    } restore{savedQuality, quality};

    CullResults results;
    camera.Cull(results);
    ASSERT_NE(results.lighting, nullptr);
    const ActiveLights& lights = results.lighting->lights;
    ASSERT_TRUE(lights.hasMainLight);
    const ActiveLight& main = lights.lights[0];
    EXPECT_EQ(main.light, &sun);
    ASSERT_NE(main.shadowData, nullptr) << "the sun casts shadows this frame";
    // One entry more than there are nodes lets node i's range end at offsets[i + 1], even for the
    // last node.
    EXPECT_EQ(results.lighting->perObject.offsets.size(), results.visibleNodes.size() + 1);

    // Adding both corners of each box makes this enclose all visible nodes; with both cubes
    // visible, y runs from -4 to 1.5.
    MinMaxAABB receivers;
    for (const VisibleNode& node : results.visibleNodes)
    {
        receivers.Encapsulate(node.worldAABB.GetMin());
        receivers.Encapsulate(node.worldAABB.GetMax());
    }
    // The map is a temporary texture, so the pool must exist before it is rendered; an earlier
    // test may already have made it.
    if (!GetTemporaryRenderTexturePoolIfCreated())
        InitTemporaryRenderTexturePool();
    ShadowMapJobHeader* header = StartShadowMap(results, main, receivers);
    ASSERT_NE(header, nullptr);
    ShaderPassContext context;
    RenderTexture* map = RenderShadowMapForReceivers(camera, *header, context);
    ASSERT_NE(map, nullptr);
    EXPECT_GT(header->drawItems.size(), 0u);
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowsDepthKeyword));
    // The map and the header are given back separately: the texture to its pool, then the header,
    // which had to last through the checks above.
    GetTemporaryRenderTexturePool()->ReleaseTemporary(map);
    ReleaseShadowMapHeader(header);
}
