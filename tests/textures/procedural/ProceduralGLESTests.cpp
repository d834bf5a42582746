// The sample procedural material on a cube through the real GLES driver:
// generated on the processing side, uploaded, drawn; a new seed draws other
// bricks. The two frames are left as PNGs in VELTO_PROCEDURAL_FRAMES.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/shaders/BuiltinShaderValues.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Runtime/textures/ImageOperations.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using camera_test::GLESTarget;
using camera_test::SceneObjects;
// Generates the sample material, draws it on a cube, reads the frame back, then changes the seed
// and draws again to compare the two frames. Generation runs apart from the test's thread of
// control, so each request is followed by WaitForIdle before anything is rendered or checked. The
// camera and renderer managers are shared by the process and are cleared before and after.
constexpr int kWidth = 96, kHeight = 96;

// Expects a full frame of kWidth x kHeight x 4 bytes. The image wraps the vector's memory without
// owning it, and the cast is there because it takes a mutable pointer; the pixels are just read.
void Save(const std::vector<uint8_t>& rgba, const char* name)
{
    std::filesystem::create_directories(VELTO_PROCEDURAL_FRAMES);
    ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba.data()));
    WriteImageToPNGFile(image, std::string(VELTO_PROCEDURAL_FRAMES) + "/" + name);
}

TEST(ProceduralGLES, TheSampleMaterialDrawsOnACubeAndANewSeedChangesIt)
{
    camera_test::EnsureCameraWorld();
    std::string why;
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(kWidth, kHeight, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    int ambient = -1;
    FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
    // A fixed ambient light keeps the colour thresholds below independent of what an earlier test
    // left.
    GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.5f, 0.5f, 0.5f, 1.0f};
    CreateSubstanceSystem();
    {
        SceneObjects scene;
        Shader* standard = scene.LoadBuiltinShader("Standard.shader");
        ASSERT_NE(standard, nullptr);
        databuild::SampleProceduralMaterial sample =
            databuild::BuildSampleProceduralMaterial(databuild::BuildSampleSubstancePackage(7), standard, LoadGenerate);
        ProceduralMaterial& m = *sample.material;
        // The two values are exponents, 2^7 = 128, and are set before PostLoad because that is
        // what starts generation.
        m.GetInputs()[0].value.scalar[0] = m.GetInputs()[0].value.scalar[1] = 7; // 128 x 128
        m.SetTexture(FastPropertyName::IndexForName("_MainTex"), sample.diffuse);
        for (Object* o : std::initializer_list<Object*>{sample.material, sample.diffuse, sample.normal, sample.archive})
            scene.assets.push_back(o);
        sample.diffuse->PostLoad(kPostLoadFromFile);
        sample.normal->PostLoad(kPostLoadFromFile);
        m.PostLoad(kPostLoadFromFile);
        GetSubstanceSystem()->WaitForIdle();
        ASSERT_EQ(sample.diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);

        scene.MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0.1f, 0.1f, 0.3f, 1.0f));
        scene.MakeMeshObject(scene.MakeCube(), &m, Vector3f(0, 0, 0), 7.0f);
        auto render = [&]
        {
            // New renderers wait in a pending list; without this the cube would be missing from
            // the frame.
            Renderer::ProcessPendingSceneRegistrations(true);
            GetGfxDevice().BeginFrame();
            GetCameraManager().RenderCameras();
            return target->Present();
        };
        const std::vector<uint8_t> first = render();
        Save(first, "seed0.png");
        // The cube's face fills the middle: bricks in the tint, mortar dark.
        int tinted = 0, dark = 0;
        // The window is 48 x 48, or 2304 pixels, and must stay inside the cube: the clear colour,
        // about 26, 26, 77, would itself count as dark.
        for (int y = 24; y < 72; ++y)
            for (int x = 24; x < 72; ++x)
            {
                const Color32 c = target->At(first, x, y);
                tinted += c.r > c.b + 40;
                dark += c.r < 60 && c.g < 60;
            }
        EXPECT_GT(tinted, 500);
        EXPECT_GT(dark, 50);

        SubstanceValue seed;
        seed.scalar[0] = 1234;
        m.SetInputByName("$randomseed", seed);
        // Setting the input does not redraw the bricks by itself in this test; the request and the
        // wait have to come before the second render.
        m.RequestRegeneration();
        GetSubstanceSystem()->WaitForIdle();
        const std::vector<uint8_t> second = render();
        Save(second, "seed1234.png");
        int differing = 0;
        // Steps by whole RGBA pixels and compares red and green. The background is the same in
        // both frames, so differences come from the cube.
        for (size_t i = 0; i < first.size(); i += 4)
            differing += first[i] != second[i] || first[i + 1] != second[i + 1];
        EXPECT_GT(differing, 1000) << "the new seed gives other bricks";
    }
    GetSubstanceSystem()->WaitForIdle();
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
} // namespace
