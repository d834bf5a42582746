// Objects made and drawn with one GLES device draw the same picture through
// the next device of the process (each device on a context of its own):
// programs, buffers, textures and state objects of the first context are not
// reused by the second.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/gfx/GfxDeviceResources.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// Both tests sample and compare at this size. An RGBA32 frame is 96 * 4 = 384 bytes per row and
// 384 * 64 = 24576 bytes in all.
constexpr int kWidth = 96, kHeight = 64;

// Output callback for EncodePNG. The sink must be a std::vector<uint8_t>, since the cast is
// unchecked. Bytes go on the end, so output that comes in several pieces stays in order.
void AppendBytes(void* sink, const uint8_t* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(sink);
    out->insert(out->end(), bytes, bytes + count);
}

// Expects a full kWidth by kHeight RGBA frame, as RenderFrame returns. The picture is only for
// looking at: when encoding fails no file is written and the test goes on.
void WritePicture(const std::vector<uint8_t>& rgba, const std::string& name)
{
    namespace fs = std::filesystem;
    fs::create_directories(VELTO_RECREATE_OUT);
    std::vector<uint8_t> png;
    if (!EncodePNG(rgba.data(), kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, &png, &AppendBytes))
        return;
    std::ofstream(fs::path(VELTO_RECREATE_OUT) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Pixels whose channels differ by more than a rasteriser's last bit.
int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // A channel may be off by 2: 100 against 102 passes, 100 against 103 counts. Only whole pixels
    // within the length both vectors share are compared.
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2)
            {
                // Leaving the channel loop here counts a pixel once, even if its red and blue both
                // differ.
                ++count;
                break;
            }
    return count;
}

class DeviceRecreateGLES : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run. TearDown still does, with a
        // null target.
        if (!MakeDevice())
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }
    void TearDown() override
    {
        // The target goes last, so lights, scene objects and the managers' contents are dropped
        // while it still exists.
        LightFixture::TearDown();
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        target.reset();
    }
    bool MakeDevice()
    {
        // Assigning alone would create the new target before destroying the old one. The explicit
        // reset makes sure the two never overlap.
        target.reset();
        target = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
        if (target == nullptr)
            return false;
        // The ambient colour is kept in the device's own parameter values, so it is set after each
        // Create. Otherwise a later frame could differ by its ambient light alone.
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{0.1f, 0.1f, 0.1f, 1.0f};
        return true;
    }
    std::vector<uint8_t> RenderFrame()
    {
        // Renderers made since the last frame wait in a pending list, so they are registered
        // before the cameras draw.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        return target->Present();
    }

    std::string why;
    std::unique_ptr<camera_test::GLESTarget> target;
    // Made with the fixture, before SetUp creates a target, and untouched by MakeDevice. This lets
    // the same objects be drawn through several devices.
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
};

TEST_F(DeviceRecreateGLES, EachNextDeviceDrawsTheLitMeshesTheFirstDrew)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    scene->MakeCamera(Vector3f(0, 0, -4), kClearSolidColor, ColorRGBA(0, 0, 0.25f, 1));
    Material* material = scene->MakeMaterial(standard, ColorRGBA(1, 1, 1, 1));
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), scene->MakeTexture(Color32(255, 224, 128, 255)));
    Mesh* cube = scene->MakeCube();
    scene->MakeMeshObject(cube, material, Vector3f(-0.8f, 0, 0), 1.0f);
    scene->MakeMeshObject(cube, material, Vector3f(0.9f, 0, 0), 0.8f)
        .GetGameObject()
        .GetTransform()
        .SetRotation(QuaternionFromEuler(Vector3f(0.5f, 0.6f, 0)));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(20, 10, 0));
    sun.SetColor(ColorRGBA(1.0f, 0.6f, 0.3f, 1.0f));

    const std::vector<uint8_t> first = RenderFrame();
    WritePicture(first, "first-device");
    // Samples x = 48 - 20 = 28, y = 32, on the left cube. The checks below keep two equally blank
    // frames from passing as a match: with red at 151, blue must be under 91.
    const Color32 lit = target->At(first, kWidth / 2 - 20, kHeight / 2);
    ASSERT_GT(lit.r, 150) << "the first device lights the cube";
    ASSERT_GT(lit.r, lit.b + 60) << "through the texture's and the light's colours";

    // The second device comes after the first is gone; the third checks
    // that what was made again for the second goes with it too.
    for (const char* name : {"second-device", "third-device"})
    {
        // Only the target is replaced; the shader, material, texture and meshes are the ones the
        // first frame used.
        ASSERT_TRUE(MakeDevice()) << why;
        const std::vector<uint8_t> next = RenderFrame();
        WritePicture(next, name);
        EXPECT_EQ(DifferentPixels(first, next), 0) << name << " draws the same picture";
    }
}

TEST_F(DeviceRecreateGLES, ALostContextMakesAgainWhatTheObjectsHold)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    scene->MakeCamera(Vector3f(0, 0, -4), kClearSolidColor, ColorRGBA(0, 0, 0.25f, 1));
    Material* material = scene->MakeMaterial(standard, ColorRGBA(1, 1, 1, 1));
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), scene->MakeTexture(Color32(128, 255, 192, 255)));
    scene->MakeMeshObject(scene->MakeCube(), material, Vector3f(0, 0, 0), 1.2f)
        .GetGameObject()
        .GetTransform()
        .SetRotation(QuaternionFromEuler(Vector3f(0.4f, 0.7f, 0)));
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(30, -20, 0));
    const std::vector<uint8_t> before = RenderFrame();
    WritePicture(before, "before-lost-context");
    ASSERT_GT(target->At(before, kWidth / 2, kHeight / 2).g, 100) << "the cube is lit";

    // The context lives on here: the device forgets every name as if it had
    // died, so whatever the objects do not make again is missing from the
    // picture.
    static_cast<GfxDeviceGLES&>(GetGfxDevice()).RecreateResources();
    EXPECT_FALSE(AreGfxResourcesReleased());
    // The target is the same as before, so RecreateResources is all that happens between the two
    // frames.
    const std::vector<uint8_t> after = RenderFrame();
    WritePicture(after, "after-lost-context");
    EXPECT_EQ(DifferentPixels(before, after), 0);
}
} // namespace
