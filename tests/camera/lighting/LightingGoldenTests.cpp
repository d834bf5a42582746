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
#include "tests/camera/DeferredPathSupport.h"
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

// The listed name shows the case's name, not the record's bytes (its padding
// and pointers differ from build to build).
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.golden;
}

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
        pathShaders = std::make_unique<camera_test::ScopedPathShaders>();
    }
    static void TearDownTestSuite()
    {
        pathShaders.reset();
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
        QualitySetting level;
        level.name = "Golden";
        level.shadows = 1;
        level.shadowDistance = 30.0f;
        level.shadowResolution = 2;
        level.shadowCascades = 1;
        level.pixelLightCount = 4;
        settings = std::make_unique<camera_test::ScopedDeferredSettings>(level);
    }
    void TearDown() override
    {
        content.reset();
        if (settings != nullptr)
        {
            settings.reset();
        }
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }

    static camera_test::GLESTarget* target;
    static std::string why;
    static std::unique_ptr<camera_test::ScopedPathShaders> pathShaders;
    std::unique_ptr<databuild::LightingContent> content;
    std::unique_ptr<camera_test::ScopedDeferredSettings> settings;
};
camera_test::GLESTarget* LightingGolden::target = nullptr;
std::string LightingGolden::why;
std::unique_ptr<camera_test::ScopedPathShaders> LightingGolden::pathShaders;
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
