// HDR through the deferred shading and legacy deferred paths on the real GLES
// driver: lights brighter than 1 add up unclamped in the camera's float
// target, LDR cameras keep their multiplied encoding, and the legacy light
// buffers take the HDR format and black.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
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
#include "Runtime/textures/Textures.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/camera/DeferredPathSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr int kWidth = 64, kHeight = 48;
// The expected values are built from these two: the floor under ambient light alone reads 0.5 *
// 0.1 * 2 = 0.1, and a light of intensity 1.6 adds 0.5 * 1.6 = 0.8.
constexpr float kAlbedo = 0.5f, kAmbient = 0.1f;

GfxDeviceGLES& DeviceGLES()
{
    // The cast is unchecked, so this may be called only while the GLES device is the current one.
    return static_cast<GfxDeviceGLES&>(GetGfxDevice());
}

// The pixels of the colour surface bound for drawing, bottom row first, as
// floats (RGBA); float surfaces are read as they are, the rest as bytes.
std::vector<float> ReadBoundPixels(int width, int height, bool floats)
{
    GfxDeviceGLES& device = DeviceGLES();
    device.ReadbackImage(0, 0, width, height, nullptr);
    CallLayerGLES& gl = device.GetCallLayer();
    // glReadPixels takes its pixels from the read framebuffer, so the draw binding is put there
    // for the copy. The old read binding is kept and goes back at the end.
    const uint32_t draw = gl.GetFramebufferBinding(kGLFramebufferDraw);
    const uint32_t read = gl.GetFramebufferBinding(kGLFramebufferRead);
    gl.BindFramebuffer(kGLFramebufferRead, draw);
    // Into client memory, whatever pack buffer the device left bound.
    GLint pack = 0, alignment = 4;
    gl.GL().glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
    gl.GL().glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // With a buffer bound here, GL would take the pointer given to glReadPixels as an offset into
    // that buffer and not as an address.
    gl.GL().glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // An RGBA pixel takes 4 or 16 bytes, so at alignment 4 no row is padded and the vectors below
    // have exactly the size GL writes.
    gl.GL().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<float> pixels(size_t(width) * height * 4);
    if (floats)
        gl.GL().glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    else
    {
        // Bytes are scaled to 0..1 (51 becomes 0.2, 255 becomes 1), so callers compare both kinds
        // of surface with the same numbers.
        std::vector<uint8_t> bytes(pixels.size());
        gl.GL().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        for (size_t i = 0; i < bytes.size(); ++i)
            pixels[i] = bytes[i] / 255.0f;
    }
    // The pack state was changed through raw GL calls, so it is put back to what the device had
    // left.
    gl.GL().glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack));
    gl.GL().glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl.BindFramebuffer(kGLFramebufferRead, read);
    return pixels;
}

// What the legacy path left in slot 8 once its lights were drawn.
struct LightBufferSeen
{
    std::string name;
    // Format 0 is a real answer in these tests, so -1 stands for "not seen" and a hook that did
    // not fire fails the comparison.
    int format = -1, width = 0;
    float corner[4] = {-1, -1, -1, -1};
    std::vector<int> events;
    // True when a temporary held slot 13 just before the deferred path's final pass.
    bool gbuffer3Temporary = false;
};
// The hook is a plain function pointer and carries no state, so its record is reached through this
// global. It points at a local of the running test and must be null again before that local dies;
// null turns recording off.
LightBufferSeen* gSeen = nullptr;
void (*gSavedCommandBuffers)(Camera&, int, ShaderPassContext&) = nullptr;
// Put in place of the engine's command buffer hook by SetUp. It notes the event and, at two of
// them, looks up temporaries of the render loop while the frame is still being drawn, then passes
// the call on.
void WatchEvents(Camera& camera, int cameraEvent, ShaderPassContext& context)
{
    if (gSeen != nullptr)
    {
        gSeen->events.push_back(cameraEvent);
        if (cameraEvent == kCameraEventBeforeFinalPass && camera.GetRenderingPath() == kRenderPathDeferred)
            gSeen->gbuffer3Temporary = camera.GetRenderLoop().GetTemporaryTexture(13) != nullptr;
        // If slot 8 is empty at this event the record keeps its defaults, and the test's name
        // comparison fails.
        if (cameraEvent == kCameraEventAfterLighting && camera.GetRenderingPath() == kRenderPathLegacyDeferred)
            if (RenderTexture* buffer = camera.GetRenderLoop().GetTemporaryTexture(8))
            {
                gSeen->name = buffer->GetName();
                gSeen->format = buffer->GetColorFormat();
                gSeen->width = buffer->GetWidth();
                // The stand-in is still bound after the light pass.
                if (gSeen->name == "Fake Light Buffer")
                {
                    const std::vector<float> px = ReadBoundPixels(1, 1, false);
                    std::copy(px.begin(), px.begin() + 4, gSeen->corner);
                }
            }
    }
    // Passed on whether or not a test is recording, so the watcher does not take the engine's own
    // handling away.
    if (gSavedCommandBuffers != nullptr)
        gSavedCommandBuffers(camera, cameraEvent, context);
}

struct HDRCase
{
    int path;
    // Ends up in the gtest name through CaseName, so it may hold only letters, digits and
    // underscores and must differ between the cases.
    const char* name;
};

// The listed name shows the case's name, not the record's bytes (its padding
// and pointers differ from build to build).
void PrintTo(const HDRCase& c, std::ostream* os)
{
    *os << c.name;
}

// The GLES target and the path shaders are shared by the suite, while scene, settings and hooks
// belong to one test. Tests that loop over cases replace the scene and call LightFixture::TearDown
// themselves, so that no case is lit by the lights of the one before.
class DeferredHDRGLES : public gi_test::LightFixture, public ::testing::WithParamInterface<HDRCase>
{
protected:
    // One device for the suite: making it costs more than the frames.
    static void SetUpTestSuite()
    {
        // On failure the target stays null and why holds the reason, which SetUp gives when it
        // skips the test.
        target = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
        pathShaders = std::make_unique<camera_test::ScopedPathShaders>();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation, so the path shaders go while the target still exists.
        pathShaders.reset();
        target.reset();
    }

    void SetUp() override
    {
        // The skip returns from SetUp here and leaves settings null, which is how TearDown knows
        // that the hooks were not replaced.
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        // The pool outlives a single test, so it is made by the first one that finds none.
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        RegisterTextures();
        InstallRenderTextureCameraHooks();
        InstallCameraTargetHooks();
        int ambient = -1;
        FindBuiltinVector("glstate_lightmodel_ambient", &ambient);
        GetGfxDevice().GetBuiltinParamValues().vectors[ambient] = BuiltinVector{kAmbient, kAmbient, kAmbient, 1};
        QualitySetting level;
        level.name = "NoShadows";
        // Shadows are off so that the light sums come out as plain arithmetic, and four pixel
        // lights leave room for the two a test adds.
        level.shadows = 0;
        level.pixelLightCount = 4;
        settings = std::make_unique<camera_test::ScopedDeferredSettings>(level);
        m_SavedHooks = Service<const CameraRenderHooks>::Get();
        m_Hooks = CameraHooks();
        gSavedCommandBuffers = m_Hooks.executeCommandBuffers;
        // The engine's handler has to be saved before this line overwrites it; saved afterwards,
        // WatchEvents would call itself without end.
        m_Hooks.executeCommandBuffers = &WatchEvents;
        // The service gets a pointer to a member of this fixture, so TearDown must put the old
        // hooks back before the fixture is destroyed.
        Service<const CameraRenderHooks>::Set(&m_Hooks);
    }
    void TearDown() override
    {
        // Null after a skipped SetUp. m_SavedHooks was not filled then, and setting it would
        // replace the installed hooks with null.
        if (settings != nullptr)
        {
            Service<const CameraRenderHooks>::Set(m_SavedHooks);
            gSeen = nullptr;
            settings.reset();
        }
        LightFixture::TearDown();
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }

    // A grey floor filling the view of a camera looking straight down into
    // a target of the given format.
    Camera& MakeScene(int format, bool hdr)
    {
        Shader* standard = scene->LoadBuiltinShader("Standard.shader");
        EXPECT_NE(standard, nullptr);
        Camera& camera = scene->MakeCamera(Vector3f(0, 4, 0), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
        camera.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(90, 0, 0));
        camera.SetRenderingPath(GetParam().path);
        camera.SetHDR(hdr);
        RenderTexture* texture = NewObject<RenderTexture>();
        scene->assets.push_back(texture);
        texture->SetWidth(kWidth);
        texture->SetHeight(kHeight);
        texture->SetColorFormat(format);
        texture->SetDepthFormat(2);
        EXPECT_TRUE(texture->Create());
        // The target texture makes this an offscreen camera, which is why RenderMiddle draws it
        // with RenderOffscreenCameras.
        camera.SetTargetTexture(texture->GetInstanceID());
        targetTexture = texture;
        Material* grey = scene->MakeMaterial(standard, ColorRGBA(kAlbedo, kAlbedo, kAlbedo, 1));
        MeshRenderer& floor = scene->MakeMeshObject(scene->MakeCube(), grey, Vector3f(0, -0.1f, 0), 1.0f);
        // A cube of side 1 becomes a slab 20 wide and 0.2 thick around y = -0.1, so its top lies
        // at y = 0, four units below the camera.
        floor.GetGameObject().GetTransform().SetLocalScale(Vector3f(20, 0.2f, 20));
        return camera;
    }

    Light& MakeDownLight(float intensity)
    {
        // The light points straight down like the camera and meets the floor head on, so no cosine
        // dims it and it adds albedo * intensity. A directional light's position does not change
        // that.
        Light& light = MakeLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(90, 0, 0));
        light.SetColor(ColorRGBA(1, 1, 1, 1));
        light.SetIntensity(intensity);
        return light;
    }

    // Renders and reads the camera's target; its middle pixel is returned
    // and the picture (halved, so values up to 2 show) saved when asked.
    float RenderMiddle(const char* what)
    {
        // Objects made since the last frame are entered into the scene first, so a light added
        // between two calls counts in the next picture.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderOffscreenCameras();
        // ReadBoundPixels reads what is bound for drawing, so the camera's target has to be made
        // active again after the cameras are done.
        RenderTexture::SetActive(targetTexture);
        const bool floats = targetTexture->GetColorFormat() != 0;
        const std::vector<float> px = ReadBoundPixels(kWidth, kHeight, floats);
        RenderTexture::SetActive(nullptr);
        target->Present();
        if (const char* dir = std::getenv("VELTO_TEST_IMAGE_DIR"))
        {
            std::vector<uint8_t> bytes(px.size());
            // Alpha is forced to 1 and colour halved, clamped and rounded: 1.7 becomes 0.85 and is
            // stored as 217.
            for (size_t i = 0; i < px.size(); ++i)
                bytes[i] = uint8_t(std::clamp(i % 4 == 3 ? 1.0f : px[i] * 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f);
            std::vector<uint8_t> png;
            // The encoder hands over its output in pieces through the callback, which appends them
            // to the png vector.
            EncodePNG(bytes.data(), kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, &png,
                      [](void* sink, const uint8_t* data, size_t count) {
                          auto* out = static_cast<std::vector<uint8_t>*>(sink);
                          out->insert(out->end(), data, data + count);
                      });
            std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            // A parameterized test's name has a slash before the case name, which the file system
            // would take for a folder.
            for (char& c : test)
                c = c == '/' ? '_' : c;
            const std::string file = std::string(dir) + "/" + test + "_" + what + ".png";
            if (FILE* f = std::fopen(file.c_str(), "wb"))
            {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
        // Four floats per pixel, row by row: (24 * 64 + 32) * 4 = 6272 is the red channel of the
        // middle pixel.
        const size_t middle = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 4;
        // Green is compared with red because the caller gets red alone and takes it for the whole
        // grey.
        EXPECT_NEAR(px[middle + 1], px[middle], 0.02f) << "grey, as lit";
        return px[middle];
    }

    static std::unique_ptr<camera_test::GLESTarget> target;
    static std::string why;
    static std::unique_ptr<camera_test::ScopedPathShaders> pathShaders;
    std::unique_ptr<camera_test::SceneObjects> scene = std::make_unique<camera_test::SceneObjects>();
    RenderTexture* targetTexture = nullptr;
    std::unique_ptr<camera_test::ScopedDeferredSettings> settings;
    const CameraRenderHooks* m_SavedHooks = nullptr;
    CameraRenderHooks m_Hooks; // the engine's, watching the camera events
};

std::unique_ptr<camera_test::GLESTarget> DeferredHDRGLES::target;
std::string DeferredHDRGLES::why;
std::unique_ptr<camera_test::ScopedPathShaders> DeferredHDRGLES::pathShaders;
} // namespace

// The driver's float colour buffers decide the HDR format and whether
// deferred shading may light into it.
TEST_P(DeferredHDRGLES, TheHDRFormatAndDeferredHDRFollowWhatTheDriverRenders)
{
    if (GetParam().path != kRenderPathDeferred)
        GTEST_SKIP() << "one device, checked once";
    CallLayerGLES& gl = DeviceGLES().GetCallLayer();
    const bool half = gl.HasExtension("GL_EXT_color_buffer_half_float");
    const bool full = gl.HasExtension("GL_EXT_color_buffer_float");
    const GfxCaps& caps = GetGfxCaps();
    // Either extension is enough for format 2, while format 11 needs the full float one. Without
    // both, the default HDR format falls back to 0.
    EXPECT_EQ(caps.supportsRenderTextureFormat[2], half || full);
    EXPECT_EQ(caps.supportsRenderTextureFormat[11], full);
    EXPECT_EQ(caps.hasDeferredShadingHDR, half || full);
    EXPECT_EQ(DeviceGLES().GetDefaultHDRRenderTextureFormat(), half || full ? 2 : 0);
    // Mesa renders both: the HDR cases below run for real.
    EXPECT_TRUE(half || full) << "the driver offers no float colour buffer";
}

// Two overlapping lights, each brighter than the albedo can show in LDR.
// HDR: the camera's float target holds their sum; LDR: the multiplied
// encoding adds them too but the picture stops at 1.
TEST_P(DeferredHDRGLES, TwoOverlappingLightsAddUnclampedInHDRAndClampInLDR)
{
    struct Case
    {
        bool hdr;
        float intensity;
        float expectOne, expectTwo;
    };
    const float base = kAlbedo * kAmbient * 2.0f;
    // With base 0.1, the HDR row expects 0.1 + 0.8 = 0.9 and 0.1 + 1.6 = 1.7. The LDR row at 0.6
    // stays below the limit with 0.4 and 0.7, and the LDR row at 1.6 reaches 0.9 and then stops at
    // 1.
    const Case cases[] = {
        {true, 1.6f, base + kAlbedo * 1.6f, base + 2 * kAlbedo * 1.6f},
        {false, 0.6f, base + kAlbedo * 0.6f, base + 2 * kAlbedo * 0.6f},
        {false, 1.6f, 0.9f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.hdr ? "hdr " : "ldr ") + std::to_string(c.intensity));
        scene = std::make_unique<camera_test::SceneObjects>();
        LightFixture::TearDown();
        Camera& camera = MakeScene(c.hdr ? 2 : 0, c.hdr);
        const std::string tag = std::string(c.hdr ? "hdr_" : "ldr_") + std::to_string(int(c.intensity * 10));
        // Taken before a light exists; the check that the lights add subtracts it again.
        const float none = RenderMiddle((tag + "_ambient").c_str());
        EXPECT_EQ(camera.GetUsingHDR(), c.hdr);
        EXPECT_NEAR(none, base, 0.02f) << "ambient only";
        Light& first = MakeDownLight(c.intensity);
        const float one = RenderMiddle((tag + "_one").c_str());
        Light& second = MakeDownLight(c.intensity);
        const float two = RenderMiddle((tag + "_two").c_str());
        // LDR targets stop at 1.
        const float top = c.hdr ? 100.0f : 1.0f;
        EXPECT_NEAR(one, std::min(c.expectOne, top), 0.03f);
        EXPECT_NEAR(two, std::min(c.expectTwo, top), 0.03f);
        if (c.hdr)
        {
            EXPECT_GT(two, 1.5f) << "not clamped";
            // Compares the lights' shares without the ambient term: 1.7 - 0.1 = 1.6 against 2 *
            // (0.9 - 0.1) = 1.6.
            EXPECT_NEAR(two - none, 2.0f * (one - none), 0.03f) << "the lights add";
        }
        (void)first;
        (void)second;
    }
}

// The legacy light buffer in HDR: the device's HDR format, cleared to black;
// without lights the 16 x 16 stand-in is black in HDR and white in LDR.
TEST_P(DeferredHDRGLES, TheLegacyLightBufferTakesTheHDRFormatAndItsStandInIsBlack)
{
    if (GetParam().path != kRenderPathLegacyDeferred)
        GTEST_SKIP() << "the light buffer is the legacy path's";
    struct Case
    {
        bool hdr, light;
        const char* name;
        int format, width;
        float clear;
    };
    const Case cases[] = {
        {true, true, "Light Buffer", 2, kWidth, -1.0f},
        {false, true, "Light Buffer", 0, kWidth, -1.0f},
        {true, false, "Fake Light Buffer", 0, 16, 0.0f},
        {false, false, "Fake Light Buffer", 0, 16, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.hdr ? "hdr " : "ldr ") + c.name);
        scene = std::make_unique<camera_test::SceneObjects>();
        LightFixture::TearDown();
        MakeScene(c.hdr ? 2 : 0, c.hdr);
        if (c.light)
            MakeDownLight(1.0f);
        LightBufferSeen seen;
        gSeen = &seen;
        const float middle = RenderMiddle(c.light ? "lit" : "unlit");
        // The record is a local of this loop pass, so the hook must let go of it before the pass
        // ends.
        gSeen = nullptr;
        EXPECT_EQ(seen.name, c.name);
        EXPECT_EQ(seen.format, c.hdr && c.light ? DeviceGLES().GetDefaultHDRRenderTextureFormat() : c.format);
        EXPECT_EQ(seen.width, c.width);
        if (c.clear >= 0.0f)
        {
            // Exact comparison is fine: the bytes 0 and 255 divide to exactly 0 and 1.
            for (float channel : seen.corner)
                EXPECT_EQ(channel, c.clear) << "the stand-in's clear colour";
        }
        if (!c.light)
        {
            // Black in HDR, where light is added, and white in LDR, where it is multiplied, both
            // stand for no light, so the two pictures must agree.
            EXPECT_NEAR(middle, kAlbedo * kAmbient * 2.0f, 0.02f) << "no light, only the ambient term";
        }
    }
}

// In HDR the lighting lands in the camera target itself: the final pass
// draws nothing but still fires its two events, and no temporary takes
// G-buffer target 3.
TEST_P(DeferredHDRGLES, DeferredShadingInHDRLightsTheCameraTargetAndKeepsTheFinalPassEvents)
{
    if (GetParam().path != kRenderPathDeferred)
        GTEST_SKIP() << "G-buffer targets are the deferred shading path's";
    for (bool hdr : {true, false})
    {
        SCOPED_TRACE(hdr ? "hdr" : "ldr");
        scene = std::make_unique<camera_test::SceneObjects>();
        LightFixture::TearDown();
        Camera& camera = MakeScene(hdr ? 2 : 0, hdr);
        MakeDownLight(1.0f);
        LightBufferSeen seen;
        gSeen = &seen;
        RenderMiddle("events");
        gSeen = nullptr;
        // Exactly one firing counts; an event missing or sent twice fails.
        const auto has = [&](int e) { return std::count(seen.events.begin(), seen.events.end(), e) == 1; };
        EXPECT_TRUE(has(kCameraEventBeforeFinalPass));
        EXPECT_TRUE(has(kCameraEventAfterFinalPass));
        EXPECT_EQ(seen.gbuffer3Temporary, !hdr) << "HDR lights straight into the camera target";
        EXPECT_EQ(camera.GetUsingHDR(), hdr);
    }
}

namespace
{
std::string CaseName(const ::testing::TestParamInfo<HDRCase>& info)
{
    return info.param.name;
}
} // namespace

// Both paths run the whole suite, and a test that concerns one path skips itself on the other.
INSTANTIATE_TEST_SUITE_P(Paths, DeferredHDRGLES,
                         ::testing::Values(HDRCase{kRenderPathDeferred, "deferred"},
                                           HDRCase{kRenderPathLegacyDeferred, "legacy_deferred"}),
                         CaseName);
