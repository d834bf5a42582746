// Spot and point light shadows on the real GLES driver, through the forward,
// deferred shading and legacy deferred paths: a cube above a floor darkens
// the floor where the light's shadow of it falls, and only there.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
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
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Textures.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/camera/DeferredPathSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr int kWidth = 160, kHeight = 120;

struct PathCase
{
    int path;
    const char* name;
};

// The listed name shows the case's name, not the record's bytes (its padding
// and pointers differ from build to build).
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class LightShadowsGLES : public gi_test::LightFixture, public ::testing::WithParamInterface<PathCase>
{
protected:
    // One device for the suite: making it costs more than the frames. The
    // deferred paths reach the screen through "Hidden/BlitCopy", which the
    // built data names in the script mapper, as it does the shadow collector.
    static void SetUpTestSuite()
    {
        target = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
        pathShaders = std::make_unique<camera_test::ScopedPathShaders>();
    }
    static void TearDownTestSuite()
    {
        pathShaders.reset();
        target.reset();
    }

    void SetUp() override
    {
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        RegisterTextures();
        InstallRenderTextureCameraHooks();
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.1f, 0.1f, 0.1f, 1};
        QualitySetting level;
        level.name = "Shadows";
        level.shadows = 1;
        level.shadowDistance = 40.0f;
        level.shadowCascades = 1;
        level.shadowResolution = 2;
        level.pixelLightCount = 4;
        settings = std::make_unique<camera_test::ScopedDeferredSettings>(level);
    }
    void TearDown() override
    {
        if (settings != nullptr)
        {
            settings.reset();
        }
        LightFixture::TearDown();
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }

    // A floor 10 x 10 at y = 0 with a cube of size 1 floating at height 1.5,
    // seen from above and in front, through the case's rendering path.
    Camera& MakeScene()
    {
        Shader* standard = scene->LoadBuiltinShader("Standard.shader");
        EXPECT_NE(standard, nullptr);
        Camera& camera = scene->MakeCamera(Vector3f(0, 7, -7), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
        camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(45, 0, 0));
        camera.SetRenderingPath(GetParam().path);
        Material* white = scene->MakeMaterial(standard, ColorRGBA(0.5f, 0.5f, 0.5f, 1));
        MeshRenderer& floor = scene->MakeMeshObject(scene->MakeCube(), white, Vector3f(0, -0.1f, 0), 1.0f);
        floor.GetGameObject().GetTransform().SetLocalScale(Vector3f(10, 0.2f, 10));
        scene->MakeMeshObject(scene->MakeCube(), scene->MakeMaterial(standard, ColorRGBA(0.5f, 0.4f, 0.3f, 1)),
                              Vector3f(0, 1.5f, 0), 1.0f);
        return camera;
    }

    std::vector<uint8_t> RenderFrame(const char* what)
    {
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        // A path whose picture never reaches the screen must not pass on an
        // earlier case's.
        RenderTexture::SetActive(nullptr);
        GetGfxDevice().SetViewport(RectInt(0, 0, kWidth, kHeight));
        const float magenta[4] = {1, 0, 1, 1};
        GetGfxDevice().Clear(kGfxClearAll, magenta, 1.0f, 0);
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
            std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            for (char& c : test)
                c = c == '/' ? '_' : c;
            const std::string file = std::string(dir) + "/" + test + "_" + what + ".png";
            if (FILE* f = std::fopen(file.c_str(), "wb"))
            {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        return frame;
    }

    Color32 FloorAt(const std::vector<uint8_t>& frame, const Camera& camera, const Vector3f& onFloor)
    {
        const Vector3f p = camera.WorldToScreenPoint(onFloor);
        return target->At(frame, int(p.x), int(p.y));
    }

    // Lit by the light without shadows; with them, the floor darkens where
    // the cube's shadow falls and keeps its light elsewhere.
    void ExpectShadowOnlyWhereItFalls(Light& light, const Camera& camera, const Vector3f& shadow,
                                      const Vector3f& lit)
    {
        const std::vector<uint8_t> plain = RenderFrame("no_shadows");
        const Color32 plainShadow = FloorAt(plain, camera, shadow), plainLit = FloorAt(plain, camera, lit);
        EXPECT_GT(plainShadow.r, 60) << "the light reaches the floor under the cube";
        EXPECT_GT(plainLit.r, 60);
        EXPECT_NEAR(plainShadow.g, plainShadow.r, 3) << "grey floor, no magenta left on the screen";

        ShadowSettings settings;
        settings.m_Type = kShadowsHard;
        light.SetShadowSettings(settings);
        const std::vector<uint8_t> shadowed = RenderFrame("shadow");
        EXPECT_NEAR(FloorAt(shadowed, camera, lit).r, plainLit.r, 8) << "the lit floor keeps its light";
        EXPECT_LT(FloorAt(shadowed, camera, shadow).r, plainShadow.r / 2) << "the cube's shadow darkens the floor";
    }

    static std::unique_ptr<camera_test::GLESTarget> target;
    static std::string why;
    static std::unique_ptr<camera_test::ScopedPathShaders> pathShaders;
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
    std::unique_ptr<camera_test::ScopedDeferredSettings> settings;
};

std::unique_ptr<camera_test::GLESTarget> LightShadowsGLES::target;
std::string LightShadowsGLES::why;
std::unique_ptr<camera_test::ScopedPathShaders> LightShadowsGLES::pathShaders;

// Where the line from a light at `from` through the cube's centre meets the floor.
Vector3f ShadowOnFloor(const Vector3f& from)
{
    const Vector3f cube(0, 1.5f, 0);
    return from + (cube - from) * (from.y / (from.y - cube.y));
}
} // namespace

TEST_P(LightShadowsGLES, ASpotLightsShadowFallsOnlyUnderTheCube)
{
    Camera& camera = MakeScene();
    ASSERT_EQ(camera.CalculateRenderingPath(), GetParam().path);
    const Vector3f from(-1.0f, 6.0f, 0);
    Light& spot = MakeLight(kLightSpot, from, Vector3f(90, 0, 0));
    spot.SetRange(20.0f);
    spot.SetSpotAngle(70.0f);
    spot.SetIntensity(2.0f);
    ExpectShadowOnlyWhereItFalls(spot, camera, ShadowOnFloor(from), Vector3f(-2.5f, 0, -1.0f));
}

TEST_P(LightShadowsGLES, APointLightsShadowFallsOnlyUnderTheCube)
{
    Camera& camera = MakeScene();
    ASSERT_EQ(camera.CalculateRenderingPath(), GetParam().path);
    const Vector3f from(-1.0f, 4.0f, 0);
    Light& point = MakeLight(kLightPoint, from);
    point.SetRange(20.0f);
    point.SetIntensity(2.0f);
    ExpectShadowOnlyWhereItFalls(point, camera, ShadowOnFloor(from), Vector3f(-2.5f, 0, -1.5f));
}

namespace
{
int gShadowMapsStarted = 0;
Texture* gCookie = nullptr;
float gCookieBiasWhileDrawn = 0.0f;
void (*gSavedLightEvent)(const Light&, int) = nullptr;
void CountShadowMaps(const Light& light, int event)
{
    if (event == kLightEventBeforeShadowMap)
        ++gShadowMapsStarted;
    if (gCookie != nullptr)
        gCookieBiasWhileDrawn = gCookie->GetMipMapBias();
    if (gSavedLightEvent)
        gSavedLightEvent(light, event);
}

// Standard without its G-buffer and light pre-pass passes: what the
// deferred paths leave to the forward loop.
Shader* MakeForwardOnlyStandard(camera_test::SceneObjects& scene)
{
    std::string text = databuild::FindBuiltinShaderSource("Standard.shader");
    const size_t from = text.find("        Pass {\n            Name \"DEFERRED\"");
    const size_t to = text.find("        Pass {\n            Name \"ShadowCaster\"");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return nullptr;
    text.erase(from, to - from);
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text.c_str()));
    scene.assets.push_back(shader);
    return shader;
}
} // namespace

// A shadow map the deferred light pass drew is kept in the camera's cache
// for the forward leftovers of the same render, not drawn a second time, and
// handed back to the temporary pool once the render is over.
// The light's cookie is bound with the sharpest mip bias for its passes.
TEST_P(LightShadowsGLES, TheForwardLeftoversTakeTheShadowsTheLightPassDrewAndTheCookieKeepsItsBias)
{
    if (GetParam().path == kRenderPathForward)
        GTEST_SKIP() << "no leftovers";
    Camera& camera = MakeScene();
    Shader* forwardOnly = MakeForwardOnlyStandard(*scene);
    ASSERT_NE(forwardOnly, nullptr);
    MeshRenderer* floor = nullptr;
    for (Velto::GameObject* go : scene->gameObjects)
        if (auto* r = go->QueryComponent<MeshRenderer>())
            if (go->GetTransform().GetLocalScale().x > 5.0f)
                floor = r;
    ASSERT_NE(floor, nullptr);
    floor->SetMaterial(scene->MakeMaterial(forwardOnly, ColorRGBA(0.5f, 0.5f, 0.5f, 1))->GetInstanceID(), 0);

    const Vector3f from(-1.0f, 6.0f, 0);
    Light& spot = MakeLight(kLightSpot, from, Vector3f(90, 0, 0));
    spot.SetRange(20.0f);
    spot.SetSpotAngle(70.0f);
    spot.SetIntensity(2.0f);
    // Counted through the light's command-buffer event before its map.
    // The cookie is read at its sharpest level while the light is drawn.
    Texture2D* cookie = scene->MakeTexture(Color32(255, 255, 255, 255));
    cookie->SetMipMapBias(0.5f);
    spot.SetCookie(cookie->GetInstanceID());
    gCookie = cookie;
    gCookieBiasWhileDrawn = 0.0f;
    RenderingCommandBuffer* marker = new RenderingCommandBuffer("count");
    spot.AddCommandBuffer(kLightEventBeforeShadowMap, marker);
    const LightEffectsHooks* savedHooks = Service<const LightEffectsHooks>::Get();
    static LightEffectsHooks hooks;
    hooks = savedHooks != nullptr ? *savedHooks : LightEffectsHooks();
    gSavedLightEvent = hooks.executeLightEvent;
    hooks.executeLightEvent = CountShadowMaps;
    Service<const LightEffectsHooks>::Set(&hooks);

    ShadowSettings settings;
    settings.m_Type = kShadowsHard;
    spot.SetShadowSettings(settings);
    gShadowMapsStarted = 0;
    const TempRenderTexturePool& pool = *GetTemporaryRenderTexturePoolIfCreated();
    const size_t outBefore = pool.handedOut.size();
    const std::vector<uint8_t> shadowed = RenderFrame("leftover_shadow");
    EXPECT_EQ(pool.handedOut.size(), outBefore) << "the shared map went back to the pool after the render";
    Service<const LightEffectsHooks>::Set(savedHooks);
    spot.RemoveCommandBuffer(kLightEventBeforeShadowMap, marker);
    RenderingCommandBuffer::Release(marker);

    gCookie = nullptr;
    EXPECT_EQ(gShadowMapsStarted, 1) << "one map for both passes";
    EXPECT_EQ(gCookieBiasWhileDrawn, -8.0f);
    EXPECT_EQ(cookie->GetMipMapBias(), 0.5f) << "and its own bias afterwards";
    const Color32 inShadow = FloorAt(shadowed, camera, ShadowOnFloor(from));
    const Color32 lit = FloorAt(shadowed, camera, Vector3f(-2.5f, 0, -1.0f));
    EXPECT_GT(lit.r, 60) << "the forward floor is lit by the spot";
    EXPECT_LT(inShadow.r, lit.r / 2) << "and shadowed from the cached map";
}

std::string CaseName(const ::testing::TestParamInfo<PathCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, LightShadowsGLES,
                         ::testing::Values(PathCase{kRenderPathForward, "forward"},
                                           PathCase{kRenderPathDeferred, "deferred"},
                                           PathCase{kRenderPathLegacyDeferred, "legacy_deferred"}),
                         CaseName);
