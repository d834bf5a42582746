// The lighting sample of the data builder (a shadowed sun, a point and a spot
// light over lit meshes) rendered on the real GLES driver through the
// forward, deferred shading and legacy deferred lighting loops, each against
// its golden picture in tests/camera/golden/. The pictures are left in the
// build folder; scripts/update-camera-golden copies them over the golden
// ones when a change of the picture is meant.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/camera/GoldenPictures.h"
#include "tools/databuild/LightingContent.h"
#include "tools/databuild/ShaderContent.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
constexpr int kWidth = 256, kHeight = 192;

struct PathCase
{
    int path;
    const char* golden;
};

class LightingGolden : public ::testing::TestWithParam<PathCase>
{
protected:
    // One device for the suite: making it costs more than the frames.
    // The deferred paths draw into an intermediate texture that reaches the
    // screen through "Hidden/BlitCopy", and the sun's shadows are collected
    // through "Hidden/Internal-PrePassCollectShadows"; the built data names
    // both in the script mapper, so the suite does too.
    static void SetUpTestSuite()
    {
        target = camera_test::GLESTarget::Create(kWidth, kHeight, &why).release();
        savedMapper = GetGlobalManagerPointer(kScriptMapperSlot);
        mapper = NewObject<ScriptMapper>();
        mapper->Reset();
        for (const char* file : {"Internal-BlitCopy.shader", "Internal-PrePassCollectShadows.shader"})
        {
            Shader* shader = NewObject<Shader>();
            shader->Reset();
            const char* text = databuild::FindBuiltinShaderSource(file);
            shader->SetScript(EngineString(text != nullptr ? text : ""));
            mapper->AddShader(shader, databuild::ShaderNameOfText(text != nullptr ? text : ""));
            mapperShaders.push_back(shader);
        }
        SetManagerSlot(kScriptMapperSlot, mapper);
        ForgetImageFilterMaterials();
    }
    static void TearDownTestSuite()
    {
        ForgetImageFilterMaterials();
        SetManagerSlot(kScriptMapperSlot, savedMapper);
        DestroySingleObject(mapper);
        for (Shader* shader : mapperShaders)
            DestroySingleObject(shader);
        mapperShaders.clear();
        mapper = nullptr;
        delete target;
        target = nullptr;
    }
    void SetUp() override
    {
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        // The device leaves deferred shading off; the sample's shaders keep
        // their G-buffer passes only while it is on.
        savedDeferred = GetGfxCaps().hasDeferredShading;
        savedLegacy = GetGfxCaps().hasLegacyDeferred;
        GetGfxCaps().hasDeferredShading = true;
        GetGfxCaps().hasLegacyDeferred = true;
        savedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        QualitySetting level;
        level.name = "Golden";
        level.shadows = 1;
        level.shadowDistance = 30.0f;
        level.shadowResolution = 2;
        level.shadowCascades = 1;
        level.pixelLightCount = 4;
        quality->SetLevels({level}, 0);
        SetManagerSlot(kQualitySettingsSlot, quality);
        // The graphics settings name the deferred lighting shaders, as the
        // data builder writes them.
        savedGraphics = GetGlobalManagerPointer(kGraphicsSettingsSlot);
        graphics = NewObject<GraphicsSettings>();
        graphics->Reset();
        const struct
        {
            BuiltinShaderSettings& slot;
            const char* file;
        } slots[] = {{graphics->GetDeferred(), "Internal-DeferredShading.shader"},
                     {graphics->GetDeferredReflections(), "Internal-DeferredReflections.shader"},
                     {graphics->GetLegacyDeferred(), "Internal-PrePassLighting.shader"}};
        for (const auto& s : slots)
        {
            Shader* shader = NewObject<Shader>();
            shader->Reset();
            shader->SetScript(EngineString(databuild::FindBuiltinShaderSource(s.file)));
            s.slot.m_Shader = PPtr<Shader>(shader);
            shaders.push_back(shader);
        }
        SetManagerSlot(kGraphicsSettingsSlot, graphics);
    }
    void TearDown() override
    {
        content.reset();
        if (quality != nullptr)
        {
            SetManagerSlot(kQualitySettingsSlot, savedQuality);
            DestroySingleObject(quality);
            SetManagerSlot(kGraphicsSettingsSlot, savedGraphics);
            DestroySingleObject(graphics);
            for (Shader* shader : shaders)
                DestroySingleObject(shader);
            GetGfxCaps().hasDeferredShading = savedDeferred;
            GetGfxCaps().hasLegacyDeferred = savedLegacy;
        }
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }

    static camera_test::GLESTarget* target;
    static std::string why;
    static Object* savedMapper;
    static ScriptMapper* mapper;
    static std::vector<Shader*> mapperShaders;
    std::unique_ptr<databuild::LightingContent> content;
    Object* savedQuality = nullptr;
    QualitySettings* quality = nullptr;
    Object* savedGraphics = nullptr;
    GraphicsSettings* graphics = nullptr;
    std::vector<Shader*> shaders;
    bool savedDeferred = false, savedLegacy = false;
};
camera_test::GLESTarget* LightingGolden::target = nullptr;
std::string LightingGolden::why;
Object* LightingGolden::savedMapper = nullptr;
ScriptMapper* LightingGolden::mapper = nullptr;
std::vector<Shader*> LightingGolden::mapperShaders;
} // namespace

TEST_P(LightingGolden, TheLightingSampleRendersAsItsGoldenPicture)
{
    const PathCase& c = GetParam();
    SerializedFileWriter writer;
    int64_t pathID = 1;
    size_t count = 0;
    content =
        std::make_unique<databuild::LightingContent>(databuild::AddLightingContent(writer, pathID, count, c.path));
    ASSERT_FALSE(content->roots.empty());
    Camera* camera = nullptr;
    for (Velto::GameObject* go : content->roots)
        if (Camera* found = static_cast<Camera*>(go->FindComponentExact(kClassCamera)))
            camera = found;
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->CalculateRenderingPath(), c.path) << "the camera renders with the asked path";

    int ambient = -1;
    FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
    std::vector<uint8_t> pixels;
    for (int frame = 0; frame < 2; ++frame)
    {
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.08f, 0.08f, 0.1f, 1.0f};
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        // What an earlier case left on the screen must not stand in for a
        // picture this path never brought there.
        RenderTexture::SetActive(nullptr);
        GetGfxDevice().SetViewport(RectInt(0, 0, kWidth, kHeight));
        const float magenta[4] = {1, 0, 1, 1};
        GetGfxDevice().Clear(kGfxClearAll, magenta, 1.0f, 0);
        GetCameraManager().RenderCameras();
        pixels = target->Present();
    }
    camera_test::ExpectMatchesGolden(pixels, kWidth, kHeight, c.golden);
}

std::string CaseName(const ::testing::TestParamInfo<PathCase>& info)
{
    return info.param.golden;
}

INSTANTIATE_TEST_SUITE_P(Paths, LightingGolden,
                         ::testing::Values(PathCase{kRenderPathForward, "lighting_forward"},
                                           PathCase{kRenderPathDeferred, "lighting_deferred"},
                                           PathCase{kRenderPathLegacyDeferred, "lighting_legacy_deferred"}),
                         CaseName);
