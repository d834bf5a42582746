// Cameras drawing into textures on the real GLES driver: a target texture is
// cleared and drawn at its own size, and each face of a cubemap render sees
// what lies along its axis.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
::testing::AssertionResult Near(const Color32& got, const Color32& want, int tolerance = 4)
{
    // Color32 channels are promoted to int, so a difference may be negative without wrapping. With
    // the default tolerance, 251 against 255 passes and 250 against 255 fails; alpha is held to
    // the same limit.
    const int d[4] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
    for (int v : d)
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                                 << ", " << int(got.a) << ") want (" << int(want.r) << ", "
                                                 << int(want.g) << ", " << int(want.b) << ", " << int(want.a) << ")";
    return ::testing::AssertionSuccess();
}

// Writes the faces side by side as a binary PPM when VELTO_CUBEMAP_DUMP names a file.
void DumpFaces(Cubemap& cubemap, int size)
{
    const char* path = std::getenv("VELTO_CUBEMAP_DUMP");
    // A null f stands both for an unset variable and for a path that can't be opened, and either
    // way the dump is skipped without failing the test.
    std::FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr)
        return;
    // The picture is six faces wide: for size 32 the header says 192 x 32.
    std::fprintf(f, "P6 %d %d 255\n", size * 6, size);
    std::vector<std::vector<Color32>> faces(6, std::vector<Color32>(size_t(size * size)));
    for (int face = 0; face < 6; ++face)
        cubemap.GetPixelsColor32(0, 0, size, size, 0, faces[size_t(face)].data(), face);
    // PPM stores its top row first, so the rows go out from the last to the first. Each output row
    // takes row y of the six faces in turn before moving on.
    for (int y = size - 1; y >= 0; --y)
        for (int face = 0; face < 6; ++face)
            for (int x = 0; x < size; ++x)
            {
                const Color32& p = faces[size_t(face)][size_t(y * size + x)];
                // P6 holds three bytes a pixel, so alpha is dropped.
                const unsigned char rgb[3] = {p.r, p.g, p.b};
                std::fwrite(rgb, 1, 3, f);
            }
    std::fclose(f);
}

// A 64 x 48 GLES target with the camera and render-texture hooks in place,
// the scene lists empty and the given ambient light; null (why says) where
// there is no GLES. Without lights the Standard surface shows its albedo
// through the ambient term (ambient 0.5 doubles to 1).
std::unique_ptr<GLESTarget> StartStandardScene(const BuiltinVector& ambient, std::string* why)
{
    std::unique_ptr<GLESTarget> target = GLESTarget::Create(64, 48, why);
    // Returns before any global state is touched, so a skipped test leaves the managers and the
    // ambient value as they were.
    if (target == nullptr)
        return nullptr;
    InstallRenderTextureCameraHooks();
    InstallCameraTargetHooks();
    // Both lists are global. A camera or renderer left by an earlier test would otherwise take
    // part in this scene's frames.
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    int index = -1;
    // The ambient vector has no fixed slot here: the lookup by name fills in index, and the value
    // is then written straight into the device's table.
    FindBuiltinVector("glstate_lightmodel_ambient", &index);
    GetGfxDevice().GetBuiltinParamValues().vectors[index] = ambient;
    return target;
}

// One camera at the origin first draws into a 2D texture and then into a cubemap. The blue clear
// colour matches none of the cubes, so a pixel tells whether it was cleared or covered.
TEST(RenderTargetGLES, TargetTexturesAndCubemapFacesHoldWhatTheCameraSees)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = StartStandardScene(BuiltinVector{0.5f, 0.5f, 0.5f, 1.0f}, &why);
    // GTEST_SKIP returns from the test, so nothing below runs without a target.
    if (target == nullptr)
        GTEST_SKIP() << why;
    // The pool is global too, and one that already exists is kept.
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    {
        // The inner block destroys the scene's objects before the managers are cleared at the end,
        // while the GLES target is still alive.
        SceneObjects scene;
        Shader* standard = scene.LoadBuiltinShader("Standard.shader");
        ASSERT_NE(standard, nullptr);
        Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
        Mesh* cube = scene.MakeCube();
        // The cubes sit five units out along +x, -z and +z. A face rendered from the origin
        // therefore has one cube at its centre or none at all.
        scene.MakeMeshObject(cube, scene.MakeMaterial(standard, ColorRGBA(1, 0, 0, 1)), Vector3f(5, 0, 0), 4.0f);
        scene.MakeMeshObject(cube, scene.MakeMaterial(standard, ColorRGBA(0, 1, 0, 1)), Vector3f(0, 0, -5), 4.0f);
        scene.MakeMeshObject(cube, scene.MakeMaterial(standard, ColorRGBA(1, 1, 0, 1)), Vector3f(0, 0, 5), 1.0f);
        // New renderers wait for registration, so this has to come before the first frame or the
        // cubes would be absent from it.
        Renderer::ProcessPendingSceneRegistrations(true);

        // A 32 x 32 target (the camera looks along +z): cleared everywhere,
        // the yellow cube in the middle, at the texture's size and aspect.
        RenderTexture* texture = NewObject<RenderTexture>();
        // Added before the ASSERT below, which returns from the test on failure, so the scene has
        // the texture on that path too.
        scene.assets.push_back(texture);
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->SetDepthFormat(2);
        ASSERT_TRUE(texture->Create());
        // The target is named by instance ID, and 0 means no target, as the reset below uses it.
        camera.SetTargetTexture(texture->GetInstanceID());
        // The screen would give a width of 64 and an aspect of 64 / 48, about 1.33, so these two
        // values show that the camera follows its texture.
        EXPECT_EQ(camera.GetScreenViewportRectInt().width, 32);
        EXPECT_EQ(camera.GetAspect(), 1.0f);
        GetGfxDevice().BeginFrame();
        // A camera with a target texture is drawn by this call; the test with two target buffers
        // goes through RenderCameras instead.
        GetCameraManager().RenderOffscreenCameras();
        // The readback takes its pixels from the active render target, so the texture stays active
        // until the copy is done.
        RenderTexture::SetActive(texture);
        std::vector<Color32> pixels(32 * 32);
        ASSERT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 32, 32, reinterpret_cast<uint8_t*>(pixels.data())));
        RenderTexture::SetActive(nullptr);
        // Detached before the cubemap render, and the check near the end expects the target to be
        // still 0 afterwards.
        camera.SetTargetTexture(0);
        target->Present();
        // Pixel (x, y) is at y * 32 + x: index 0 is one corner, 31 * 32 + 31 = 1023 the opposite
        // one and 16 * 32 + 16 = 528 the middle.
        EXPECT_TRUE(Near(pixels[0], Color32(0, 0, 255, 255))) << "cleared corner";
        EXPECT_TRUE(Near(pixels[31 * 32 + 31], Color32(0, 0, 255, 255))) << "cleared far corner";
        EXPECT_TRUE(Near(pixels[16 * 32 + 16], Color32(255, 255, 0, 255))) << "the cube in the middle";

        // The six faces from the origin.
        Cubemap* cubemap = CreateCubemapObject(kMemTexture);
        scene.assets.push_back(cubemap);
        ASSERT_TRUE(cubemap->InitTexture(32, 32, 5, 0, 6, 1));
        GetGfxDevice().BeginFrame();
        // 63 has its six lowest bits set, one for each of the faces 0 to 5.
        ASSERT_TRUE(camera.RenderToCubemap(cubemap, 63));
        target->Present();
        // Green and yellow differ in the red channel alone, 0 against 255, which is enough to tell
        // +Z from -Z if the two were exchanged.
        const struct
        {
            int face;
            Color32 centre;
            const char* what;
        } cases[] = {
            {0, Color32(255, 0, 0, 255), "+X: the red cube"},
            {5, Color32(0, 255, 0, 255), "-Z: the green cube"},
            {4, Color32(255, 255, 0, 255), "+Z: the yellow cube"},
            {1, Color32(0, 0, 255, 255), "-X: background"},
            {2, Color32(0, 0, 255, 255), "+Y: background"},
        };
        for (const auto& c : cases)
        {
            // The buffer is shared by the cases, so a failed read ends the test; otherwise the
            // previous face's pixels would be compared again.
            ASSERT_TRUE(cubemap->GetPixelsColor32(0, 0, 32, 32, 0, pixels.data(), c.face)) << c.what;
            EXPECT_TRUE(Near(pixels[16 * 32 + 16], c.centre)) << c.what;
            EXPECT_TRUE(Near(pixels[0], Color32(0, 0, 255, 255))) << c.what << ": corner";
        }
        // A cubemap face spans 90 degrees, so a face's view left on the camera would show here.
        // The camera must come back with its own field of view and no target.
        EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
        EXPECT_EQ(camera.GetTargetTexture(), 0);
        // Failed EXPECT checks above still reach this line, so a wrong picture can be looked at; a
        // failed ASSERT does not.
        DumpFaces(*cubemap, 32);
    }
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
} // namespace

namespace
{
// The camera is given the colour surfaces of two textures at once, with the first one's depth
// surface. One frame is drawn, then both textures are read back one after the other.
TEST(RenderTargetGLES, TargetBuffersOfTwoTexturesAreDrawnIntoAtSlotZerosSize)
{
    std::string why;
    std::unique_ptr<GLESTarget> target = StartStandardScene(BuiltinVector{0.5f, 0.5f, 0.5f, 1.0f}, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    {
        SceneObjects scene;
        Shader* standard = scene.LoadBuiltinShader("Standard.shader");
        ASSERT_NE(standard, nullptr);
        Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
        scene.MakeMeshObject(scene.MakeCube(), scene.MakeMaterial(standard, ColorRGBA(1, 1, 0, 1)), Vector3f(0, 0, 5),
                             1.0f);
        Renderer::ProcessPendingSceneRegistrations(true);

        RenderTexture* textures[2];
        // The loop variable is a reference to the pointer, so the assignment fills the array
        // itself and not a copy.
        for (RenderTexture*& texture : textures)
        {
            texture = NewObject<RenderTexture>();
            scene.assets.push_back(texture);
            texture->SetWidth(32);
            texture->SetHeight(32);
            texture->SetDepthFormat(2);
            ASSERT_TRUE(texture->Create());
        }
        RenderSurfaceBase* colors[2] = {textures[0]->GetColorSurface(), textures[1]->GetColorSurface()};
        // The colour surfaces are passed in slot order, and the owning textures go along in the
        // same order. Slot 0 is the one whose size the viewport takes.
        camera.SetTargetBuffers(0, 2, colors, textures[0]->GetDepthSurface(), textures);
        EXPECT_EQ(camera.GetScreenViewportRectInt().width, 32) << "slot 0's size, not the 64 x 48 screen";
        EXPECT_EQ(camera.GetAspect(), 1.0f);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        std::vector<Color32> pixels[2];
        for (int i = 0; i < 2; ++i)
        {
            pixels[i].resize(32 * 32);
            RenderTexture::SetActive(textures[i]);
            ASSERT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 32, 32, reinterpret_cast<uint8_t*>(pixels[i].data())));
        }
        RenderTexture::SetActive(nullptr);
        // Returning to no target texture must also drop the two buffers set above; the count of 1
        // at the end checks that.
        camera.SetTargetTexture(0);
        target->Present();
        EXPECT_TRUE(Near(pixels[0][0], Color32(0, 0, 255, 255))) << "first buffer cleared";
        EXPECT_TRUE(Near(pixels[0][16 * 32 + 16], Color32(255, 255, 0, 255))) << "the cube in the first buffer";
        EXPECT_TRUE(Near(pixels[1][0], Color32(0, 0, 255, 255))) << "the second buffer is cleared with it";
        EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    }
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
} // namespace

namespace
{
// A Standard material whose albedo texture is one colour is drawn with the
// colour read once a vertex: the same bytes as the textured pass (which a
// renderer with its own values still takes); a texture of two colours keeps
// its texels.
TEST(RenderTargetGLES, AOneColourAlbedoDrawsTheSamePictureAsItsTexturedPass)
{
    std::string why;
    // The ambient doubles to 0.6, 0.8 and 0.9. Multiplied by the material and texture colours, it
    // gives values well inside 0 to 255, where clamping can't hide a difference between the two
    // passes.
    std::unique_ptr<GLESTarget> target = StartStandardScene(BuiltinVector{0.3f, 0.4f, 0.45f, 1.0f}, &why);
    if (target == nullptr)
        GTEST_SKIP() << why;
    {
        SceneObjects scene;
        Shader* standard = scene.LoadBuiltinShader("Standard.shader");
        ASSERT_NE(standard, nullptr);
        Camera& camera = scene.MakeCamera(Vector3f(0, 0, 0), kClearSolidColor, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
        Material* material = scene.MakeMaterial(standard, ColorRGBA(0.9f, 0.7f, 0.55f, 1));
        const int mainTex = FastPropertyName::IndexForName("_MainTex");
        material->SetTexture(mainTex, scene.MakeTexture(Color32(200, 121, 37, 255)));
        MeshRenderer& cube = scene.MakeMeshObject(scene.MakeCube(), material, Vector3f(0, 0, 5), 3.0f);
        Renderer::ProcessPendingSceneRegistrations(true);
        RenderTexture* texture = NewObject<RenderTexture>();
        scene.assets.push_back(texture);
        texture->SetWidth(32);
        texture->SetHeight(32);
        texture->SetDepthFormat(2);
        ASSERT_TRUE(texture->Create());
        camera.SetTargetTexture(texture->GetInstanceID());
        // Draws one frame and returns its pixels. It captures by reference, so each call shows the
        // material, texture and property block as they are at that moment.
        const auto draw = [&]()
        {
            GetGfxDevice().BeginFrame();
            GetCameraManager().RenderOffscreenCameras();
            RenderTexture::SetActive(texture);
            std::vector<Color32> pixels(32 * 32);
            // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this
            // lambda returns the pixels.
            EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, 32, 32, reinterpret_cast<uint8_t*>(pixels.data())));
            RenderTexture::SetActive(nullptr);
            target->Present();
            return pixels;
        };
        const std::vector<Color32> once = draw();
        // Without this check two pictures of plain background would also compare as equal below.
        EXPECT_FALSE(Near(once[16 * 32 + 16], Color32(0, 0, 255, 255))) << "the cube is drawn";
        // A renderer's own values could bind another texture: the textured pass.
        cube.GetOrCreatePropertyBlock();
        const std::vector<Color32> textured = draw();
        // The bytes must match exactly, with none of the tolerance that Near allows.
        EXPECT_TRUE(std::equal(once.begin(), once.end(), textured.begin(), [](const Color32& a, const Color32& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        })) << "one colour once a vertex against the texture's texels";
        // With the block gone, the next draw depends on the texture alone to choose its pass.
        cube.ClearPropertyBlock();

        // Red on the left half of the texture, green on the right.
        Texture2D* halves = NewObject<Texture2D>();
        halves->Reset();
        halves->InitTexture(4, 4, kTexFormatRGBA32);
        std::vector<Color32> texels(16, Color32(255, 0, 0, 255));
        // Columns 2 and 3 of each row turn green: in row 1 those are texels 6 and 7.
        for (int y = 0; y < 4; ++y)
            texels[size_t(y * 4 + 2)] = texels[size_t(y * 4 + 3)] = Color32(0, 255, 0, 255);
        halves->SetPixels32(0, texels.data(), 16);
        halves->Apply(false, false);
        scene.assets.push_back(halves);
        // The material stays the same, so a one-colour choice remembered from the first texture
        // would show as a wrong picture.
        material->SetTexture(mainTex, halves);
        const std::vector<Color32> two = draw();
        // The face shows one half above the other (its texture coordinates
        // run up it), each across the whole face: a colour taken once a
        // vertex would split the face along its diagonal instead.
        const auto red = [&](int x, int y) { return two[size_t(y * 32 + x)].r > two[size_t(y * 32 + x)].g; };
        // Pixels (6, 8) and (25, 8) lie on opposite sides of either diagonal: 8 is above 6 but
        // below 25, and the sums 14 and 33 fall on both sides of 31. A diagonal split would
        // therefore give them different colours.
        EXPECT_EQ(red(6, 8), red(25, 8)) << "the lower half";
        EXPECT_EQ(red(6, 24), red(25, 24)) << "the upper half";
        // A face of one single colour would pass the two checks above, so the halves must differ
        // as well.
        EXPECT_NE(red(16, 8), red(16, 24)) << "the two halves";
        camera.SetTargetTexture(0);
    }
    GetCameraManager().Clear();
    GetRendererScene().Clear();
}
} // namespace
