// Shadows drawn by the forward loop on the real GLES driver: a cube above a
// floor under a shadow-casting light darkens the floor where its shadow
// falls, and only there; without shadows the floor is evenly lit.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Textures.h"
#include "tests/GI/LightTestSupport.h"
#include "tools/databuild/ShaderContent.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kWidth = 160, kHeight = 120;

// The screen-space collection finds its shader by name, as the player's
// built-in resources provide it; its material lives as long as the process.
void RegisterCollectorShader()
{
    ScriptMapper* mapper = GetScriptMapper();
    if (!mapper)
    {
        mapper = NewObject<ScriptMapper>();
        SetManagerSlot(kScriptMapperSlot, mapper);
    }
    if (mapper->FindShader("Hidden/Internal-PrePassCollectShadows"))
        return;
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(databuild::FindBuiltinShaderSource("Internal-PrePassCollectShadows.shader")));
    mapper->AddShader(shader, "Hidden/Internal-PrePassCollectShadows");
}

class ForwardShadowsGLES : public gi_test::LightFixture
{
protected:
    // One device for the suite: making it costs more than the frames.
    static void SetUpTestSuite() { target = camera_test::GLESTarget::Create(kWidth, kHeight, &why); }
    static void TearDownTestSuite() { target.reset(); }

    void SetUp() override
    {
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        RegisterCollectorShader();
        // The camera's depth texture reaches the collection as a global.
        RegisterTextures();
        InstallRenderTextureCameraHooks();
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.1f, 0.1f, 0.1f, 1};

        savedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        QualitySetting level;
        level.name = "Shadows";
        level.shadows = 1;
        level.shadowDistance = 40.0f;
        level.shadowCascades = 1;
        level.pixelLightCount = 4;
        quality->SetLevels({level}, 0);
        SetManagerSlot(kQualitySettingsSlot, quality);
    }
    void TearDown() override
    {
        if (quality != nullptr)
        {
            SetManagerSlot(kQualitySettingsSlot, savedQuality);
            DestroySingleObject(quality);
        }
        LightFixture::TearDown();
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }

    // A floor 10 x 10 at y = 0 with a cube of size 1 floating at height 1.5,
    // seen from above and in front.
    Camera& MakeScene()
    {
        Shader* standard = scene->LoadBuiltinShader("Standard.shader");
        EXPECT_NE(standard, nullptr);
        Camera& camera = scene->MakeCamera(Vector3f(0, 7, -7), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
        camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(45, 0, 0));
        Material* white = scene->MakeMaterial(standard, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
        MeshRenderer& floor = scene->MakeMeshObject(scene->MakeCube(), white, Vector3f(0, -0.1f, 0), 1.0f);
        floor.GetGameObject().GetTransform().SetLocalScale(Vector3f(10, 0.2f, 10));
        scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(standard, ColorRGBA(0.5f, 0.4f, 0.3f, 1)),
                              Vector3f(0, 1.5f, 0), 1.0f);
        return camera;
    }

    std::vector<uint8_t> RenderFrame(const char* pngName)
    {
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        std::vector<uint8_t> frame = target->Present();
        if (const char* dir = std::getenv("VELTO_TEST_IMAGE_DIR"))
        {
            std::vector<uint8_t> png;
            EncodePNG(
                frame.data(), kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, &png,
                [](void* sink, const uint8_t* bytes, size_t count) {
                    static_cast<std::vector<uint8_t>*>(sink)->insert(static_cast<std::vector<uint8_t>*>(sink)->end(),
                                                                     bytes, bytes + count);
                });
            if (FILE* f = std::fopen((std::string(dir) + "/" + pngName).c_str(), "wb"))
            {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        return frame;
    }

    // The floor pixel under a world point on the floor's top face.
    Color32 FloorAt(const std::vector<uint8_t>& frame, const Camera& camera, const Vector3f& onFloor)
    {
        const Vector3f p = camera.WorldToScreenPoint(onFloor);
        return target->At(frame, int(p.x), int(p.y));
    }

    static std::unique_ptr<camera_test::GLESTarget> target;
    static std::string why;
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
    Object* savedQuality = nullptr;
    QualitySettings* quality = nullptr;
};

std::unique_ptr<camera_test::GLESTarget> ForwardShadowsGLES::target;
std::string ForwardShadowsGLES::why;

// Where a ray from the cube's centre along the light reaches the floor.
Vector3f ShadowCentre(const Vector3f& lightForward)
{
    const Vector3f cube(0, 1.5f, 0);
    const float t = -cube.y / lightForward.y;
    return cube + lightForward * t;
}
} // namespace

TEST_F(ForwardShadowsGLES, ADirectionalLightsShadowDarkensTheFloorUnderTheCube)
{
    Camera& camera = MakeScene();
    // Down and towards +x, so the shadow falls beside the cube.
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(60, 90, 0));
    const Vector3f shadow = ShadowCentre(sun.GetForward());
    const Vector3f lit(-shadow.x, 0, -shadow.z + 2.0f);

    const std::vector<uint8_t> plain = RenderFrame("forward_no_shadows.png");
    const Color32 plainShadow = FloorAt(plain, camera, shadow), plainLit = FloorAt(plain, camera, lit);
    EXPECT_NEAR(plainShadow.r, plainLit.r, 6) << "no shadows: the floor is evenly lit";
    EXPECT_GT(plainLit.r, 100);

    ShadowSettings settings;
    settings.m_Type = kShadowsHard;
    sun.SetShadowSettings(settings);
    const std::vector<uint8_t> shadowed = RenderFrame("forward_directional_shadow.png");
    const Color32 inShadow = FloorAt(shadowed, camera, shadow), outside = FloorAt(shadowed, camera, lit);
    EXPECT_NEAR(outside.r, plainLit.r, 6) << "lit floor keeps its light";
    EXPECT_LT(inShadow.r, outside.r / 2) << "the cube's shadow darkens the floor";
    EXPECT_NEAR(inShadow.r, 26, 8) << "only the ambient term is left in full shadow";
    const Color32 cubeTop = target->At(shadowed, int(camera.WorldToScreenPoint(Vector3f(0, 2.0f, 0)).x),
                                       int(camera.WorldToScreenPoint(Vector3f(0, 2.0f, 0)).y));
    EXPECT_GT(cubeTop.r, 100) << "the caster itself stays lit";

    // A renderer that does not receive shadows is drawn lit under the cube.
    MeshRenderer* floor = nullptr;
    for (Velto::GameObject* go : scene->gameObjects)
        if (auto* r = go->QueryComponent<MeshRenderer>())
            if (go->GetTransform().GetLocalScale().x > 5.0f)
                floor = r;
    ASSERT_NE(floor, nullptr);
    floor->SetReceiveShadows(false);
    const std::vector<uint8_t> unreceived = RenderFrame("forward_no_receiver.png");
    EXPECT_NEAR(FloorAt(unreceived, camera, shadow).r, plainShadow.r, 6);

    // Transparent objects never receive shadows, even under a shadowed sun.
    floor->SetReceiveShadows(true);
    Material* floorMaterial = floor->GetMaterial(0);
    ASSERT_NE(floorMaterial, nullptr);
    floorMaterial->SetCustomRenderQueue(3000);
    const std::vector<uint8_t> transparent = RenderFrame("forward_transparent_receiver.png");
    EXPECT_NEAR(FloorAt(transparent, camera, shadow).r, plainShadow.r, 6);
}

// A device that collects no screen-space shadows: Standard's receivers read
// the sun's cascaded map themselves, and the shadow falls where the
// collected one does, with one cascade or two.
TEST_F(ForwardShadowsGLES, WithoutScreenSpaceCollectionReceiversReadTheSunsMapThemselves)
{
    Camera& camera = MakeScene();
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(60, 90, 0));
    ShadowSettings settings;
    settings.m_Type = kShadowsHard;
    sun.SetShadowSettings(settings);
    const Vector3f shadow = ShadowCentre(sun.GetForward());
    const Vector3f lit(-shadow.x, 0, -shadow.z + 2.0f);
    const std::vector<uint8_t> collected = RenderFrame("forward_collected_shadow.png");
    const Color32 collectedShadow = FloorAt(collected, camera, shadow);
    const Color32 collectedLit = FloorAt(collected, camera, lit);

    struct Case
    {
        int cascades;
        const char* file;
    };
    for (const Case& c : {Case{1, "forward_map_shadow.png"}, Case{2, "forward_map_shadow_two_cascades.png"}})
    {
        SCOPED_TRACE(c.file);
        QualitySetting level = quality->GetCurrent();
        level.shadowCascades = c.cascades;
        quality->SetLevels({level}, 0);
        ShadowDeviceCaps caps = GetShadowDeviceCaps();
        caps.screenSpaceShadows = false;
        SetShadowDeviceCapsOverride(&caps);
        const std::vector<uint8_t> direct = RenderFrame(c.file);
        SetShadowDeviceCapsOverride(nullptr);
        const Color32 inShadow = FloorAt(direct, camera, shadow), outside = FloorAt(direct, camera, lit);
        EXPECT_NEAR(outside.r, collectedLit.r, 6) << "lit floor keeps its light";
        EXPECT_LT(inShadow.r, outside.r / 2) << "the cube's shadow darkens the floor";
        EXPECT_NEAR(inShadow.r, collectedShadow.r, 8) << "as dark as the collected shadow";
    }
}

// The floor casts into the map too. Unless the light's depth and normal
// bias reach the casters, a low sun shades the floor with stripes of its own
// shadow (the quality level's low map resolution makes it worst).
TEST_F(ForwardShadowsGLES, ALowSunLeavesTheLitFloorFreeOfItsOwnShadow)
{
    Camera& camera = MakeScene();
    // A low camera sees the floor at a grazing angle.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0, 3.2f, -8.5f));
    camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(18, 0, 0));
    // With the sun across the map's axes the slope bias alone leaves
    // stripes here; the cube's shadow falls away from the camera.
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(55, -35, 0));
    const std::vector<uint8_t> plain = RenderFrame("forward_low_sun_no_shadows.png");
    ShadowSettings settings;
    settings.m_Type = kShadowsHard;
    sun.SetShadowSettings(settings);
    const std::vector<uint8_t> shadowed = RenderFrame("forward_low_sun_shadow.png");
    int darkened = 0, sampled = 0;
    for (float x = -4.0f; x <= 4.0f; x += 0.25f)
        for (float z = -3.0f; z <= -1.0f; z += 0.25f)
        {
            const Vector3f p(x, 0, z);
            ++sampled;
            if (FloorAt(shadowed, camera, p).r + 6 < FloorAt(plain, camera, p).r)
                ++darkened;
        }
    EXPECT_EQ(darkened, 0) << "of " << sampled << " lit floor points";
    const Vector3f shadow = ShadowCentre(sun.GetForward());
    EXPECT_LT(FloorAt(shadowed, camera, shadow).r, FloorAt(plain, camera, shadow).r / 2)
        << "the cube's shadow still falls";
}

TEST_F(ForwardShadowsGLES, ASpotLightsShadowDarkensItsPoolOfLightUnderTheCube)
{
    Camera& camera = MakeScene();
    // Straight down from above the cube, slightly to -x so the shadow lands
    // off-centre in the pool of light; no directional light.
    Light& spot = MakeLight(kLightSpot, Vector3f(-1.0f, 6.0f, 0), Vector3f(90, 0, 0));
    spot.SetRange(20.0f);
    spot.SetSpotAngle(70.0f);
    // Bright enough that the falloff leaves the whole pool well lit.
    spot.SetIntensity(2.0f);
    const Vector3f cube(0, 1.5f, 0), from(-1.0f, 6.0f, 0);
    const Vector3f shadow = from + (cube - from) * (from.y / (from.y - cube.y));
    const Vector3f lit(-2.5f, 0, -1.0f);

    const std::vector<uint8_t> plain = RenderFrame("forward_spot_no_shadows.png");
    const Color32 plainShadow = FloorAt(plain, camera, shadow), plainLit = FloorAt(plain, camera, lit);
    EXPECT_GT(plainShadow.r, 60) << "the spot lights the floor under the cube";
    EXPECT_GT(plainLit.r, 60);
    const Color32 outsideCone = FloorAt(plain, camera, Vector3f(-4.8f, 0, 4.8f));
    EXPECT_LT(outsideCone.r, 30) << "outside the cone only the ambient term is left";

    ShadowSettings settings;
    settings.m_Type = kShadowsHard;
    spot.SetShadowSettings(settings);
    const std::vector<uint8_t> shadowed = RenderFrame("forward_spot_shadow.png");
    const Color32 inShadow = FloorAt(shadowed, camera, shadow), outside = FloorAt(shadowed, camera, lit);
    EXPECT_NEAR(outside.r, plainLit.r, 8) << "the lit part of the pool keeps its light";
    EXPECT_LT(inShadow.r, plainShadow.r / 2) << "the cube's shadow darkens the pool";
}
