// Camera capture over the synthetic camera: the preset and frame-rate
// choices, refusals, and frames that reach the engine's texture record and
// show the moving pattern in a scene on the real GLES driver.
#include "Classes/Velto/CameraCapture.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/camera/CameraGLESSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace avf;

namespace
{
// High is the one preset here that names no size, and the choice by width does not consider it.
const std::vector<std::string> kAllPresets = {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480,
                                              AVCaptureSessionPreset1280x720, AVCaptureSessionPreset1920x1080,
                                              AVCaptureSessionPresetHigh};

std::vector<std::string> g_Assertions;
// Installed as the assertion handler, so an assertion that fires becomes an entry a test can
// compare. Only the description is kept.
void RecordAssertion(const char*, const char*, int, const char* description)
{
    g_Assertions.push_back(description);
}

// The fixture puts the run loop on a manual clock and records assertions, so a session delivers
// frames only when a test moves time on. The usual path is a synthetic device from Device, then
// initCapture, start and Advance. The controller belongs to the fixture, so tests that build
// several sessions stop it between them.
class CameraCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(true);
        g_Assertions.clear();
        m_Previous = uikit::SetAssertionHandler(RecordAssertion);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT has left the test early, so a session may still be
        // running here. It is stopped before the handler and the clock are put back.
        controller.stop();
        uikit::SetAssertionHandler(m_Previous);
        // The authorization is shared by the whole process, so a status set by one test would
        // otherwise refuse capture in the next.
        AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(false);
    }
    static AVCaptureDeviceRef Device(const std::vector<AVFrameRateRange>& ranges = {{1, 60, {}, {}}},
                                     const std::vector<std::string>& presets = kAllPresets)
    {
        return AVCaptureDevice::MakeSyntheticDevice(ranges, presets);
    }
    // However far the clock jumps, the loop gets a single turn. Many frames can fall due in one
    // call, and a call with 0.0 just runs what is already due.
    void Advance(double seconds)
    {
        uikit::RunLoop::Main().AdvanceClock(seconds);
        uikit::RunLoop::Main().RunOnce(false);
    }

    CameraCaptureController controller;
    uikit::AssertionHandler m_Previous = nullptr;
};
} // namespace

TEST_F(CameraCapture, PicksTheNearestPresetByWidthOnly)
{
    // The nearest width wins: 700 is 60 from 640 and 348 from 352. 1600 is 320 from both 1280 and
    // 1920, so the earlier preset stays. In the last row 640 is not supported, and 352 wins with
    // 348 against 1220.
    struct Case
    {
        int width, height;
        std::vector<std::string> supported;
        const char* expected;
    } cases[] = {
        {700, 10, kAllPresets, AVCaptureSessionPreset640x480},
        {1000, 10, kAllPresets, AVCaptureSessionPreset1280x720}, // 280 against 360
        {1600, 10, kAllPresets, AVCaptureSessionPreset1280x720}, // a tie keeps the earlier
        {1600, 5000, kAllPresets, AVCaptureSessionPreset1280x720}, // the height plays no part
        {100, 10, kAllPresets, AVCaptureSessionPreset352x288},
        {4000, 10, kAllPresets, AVCaptureSessionPreset1920x1080},
        {700, 10, {AVCaptureSessionPreset352x288, AVCaptureSessionPreset1920x1080}, AVCaptureSessionPreset352x288},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(controller.initCapture(Device({{1, 60, {}, {}}}, c.supported), c.width, c.height, 30));
        EXPECT_EQ(controller.captureSession()->SessionPreset(), c.expected) << c.width;
        controller.stop();
    }
    // An empty list shows that no case reached the fallback, which would have recorded an
    // assertion.
    EXPECT_TRUE(g_Assertions.empty());
}

TEST_F(CameraCapture, NoAcceptablePresetAssertsAndFallsBackToHigh)
{
    // The device takes High, yet the assertion still fires: High is what remains after the search
    // by width has failed, not one of its candidates.
    ASSERT_TRUE(controller.initCapture(Device({{1, 60, {}, {}}}, {AVCaptureSessionPresetHigh}), 640, 480, 30));
    EXPECT_EQ(g_Assertions, std::vector<std::string>{"Cannot pick capture preset"});
    EXPECT_EQ(controller.captureSession()->SessionPreset(), AVCaptureSessionPresetHigh);
}

TEST_F(CameraCapture, PicksTheFirstNearestFrameRateRange)
{
    // In these rows the distance runs to the nearer end of a range. For 60 the first row gives 30
    // against 0, so index 1 wins. For 1 the third row gives 1 against 0. A later range has to be
    // strictly nearer to replace an earlier one.
    struct Case
    {
        float fps;
        std::vector<AVFrameRateRange> ranges;
        int expected; // index, -1 none
    } cases[] = {
        {60, {{2, 30, {}, {}}, {2, 60, {}, {}}}, 1},
        {60, {{2, 30, {}, {}}, {30, 30, {}, {}}}, 0}, // both 30 away: the first stays
        {1, {{2, 30, {}, {}}, {1, 60, {}, {}}}, 1},
        {24, {{30, 60, {}, {}}, {2, 15, {}, {}}}, 0}, // 6 against 9
        {24, {}, -1},                                // no active format
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(controller.initCapture(Device(c.ranges), 640, 480, c.fps));
        // Asked again after initCapture, so that the answer can be compared with what initCapture
        // has already set on the device.
        AVFrameRateRangeRef range = controller.pickFrameRateRange(c.fps);
        const auto& all = controller.captureDevice()->ActiveFormat().videoSupportedFrameRateRanges;
        if (c.expected < 0)
        {
            // With no ranges to choose from, the rate is carried by the output instead: for 24
            // frames a second the shortest frame is 1/24 of a second.
            EXPECT_FALSE(range);
            // Without a range the output's own minimum frame duration is 1/f.
            EXPECT_NEAR(CMTimeGetSeconds(controller.captureOutput()->MinFrameDuration()), 1.0 / c.fps, 1e-9);
        }
        else
        {
            ASSERT_TRUE(range) << c.fps;
            // The index is converted to size_t only in this branch, as -1 would turn into a huge
            // index.
            EXPECT_EQ(range, all[size_t(c.expected)]) << c.fps;
            // The device gets the limits of the chosen range, not the requested rate. A request
            // for 30 on a range of 1 to 60 therefore runs at up to 60 frames a second, which the
            // texture test below counts on.
            EXPECT_EQ(controller.captureDevice()->ActiveVideoMinFrameDuration(), range->minFrameDuration);
            EXPECT_EQ(controller.captureDevice()->ActiveVideoMaxFrameDuration(), range->maxFrameDuration);
        }
        controller.stop();
    }
}

TEST_F(CameraCapture, RefusesWithoutAccessOrInputAndKeepsTheRateOfALockedDevice)
{
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeVideo, AVAuthorizationStatusDenied);
    EXPECT_FALSE(controller.initCapture(Device(), 640, 480, 30));
    EXPECT_EQ(controller.captureSession(), nullptr);
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeVideo, AVAuthorizationStatusRestricted);
    EXPECT_FALSE(controller.initCapture(Device(), 640, 480, 30));
    // Only an explicit refusal stops the capture; a status that is not yet determined lets it go
    // ahead.
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeVideo, AVAuthorizationStatusNotDetermined);
    EXPECT_TRUE(controller.initCapture(Device(), 640, 480, 30));
    controller.stop();
    // Access is given back before the null device is tried, so that refusal can come only from the
    // missing input.
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);

    EXPECT_FALSE(controller.initCapture(nullptr, 640, 480, 30)); // no input
    EXPECT_EQ(controller.captureSession(), nullptr);

    AVCaptureDeviceRef locked = Device();
    // Setting a frame rate needs the device's lock. Without it the capture is still built, and the
    // rate is left as it was.
    locked->SetLockable(false);
    ASSERT_TRUE(controller.initCapture(locked, 640, 480, 15));
    // A duration without the valid flag has never been set, so this shows that the request for 15
    // did not reach the device.
    EXPECT_FALSE(locked->ActiveVideoMinFrameDuration().flags & kCMTimeFlagsValid);
    EXPECT_FALSE(controller.captureSession()->IsRunning()); // built, not started
}

TEST_F(CameraCapture, FramesArriveOnlyWhileRunningAtTheChosenRateAndLateOnesAreDropped)
{
    CameraCaptureTarget target{nullptr, 0, 77, 0};
    // Set before start, because arriving frames are reported to the record through this pointer.
    // The record has to outlive the running session.
    controller._userData = &target;
    ASSERT_TRUE(controller.initCapture(Device({{1, 30, {}, {}}}), 352, 288, 30));
    // A whole second passes with the session built but not started. The width stays 0 because it
    // is filled in by an arriving frame.
    Advance(1.0);
    EXPECT_EQ(controller._width, 0u);
    controller.start();
    // Every step has its own turn, so no frame is late. The tolerance of 1 covers the first frame
    // at the start and the rounding of 1/30.
    for (int i = 0; i < 30; ++i)
        Advance(1.0 / 30.0);
    EXPECT_NEAR(double(controller.captureSession()->FramesDelivered()), 30.0, 1.0);
    EXPECT_EQ(controller._width, 352u);
    EXPECT_EQ(controller._height, 288u);
    EXPECT_EQ(target.frameMarker, 1); // the record was told of a frame
    // A long stall: one frame, the late ones dropped.
    const int64_t before = controller.captureSession()->FramesDelivered();
    Advance(1.0);
    EXPECT_EQ(controller.captureSession()->FramesDelivered(), before + 1);
    // About 30 frames fall due within the one second, and one turn delivers one of them. That
    // leaves about 29 dropped, and the bound of 28 allows for where in its period the last frame
    // fell.
    EXPECT_GE(controller.captureSession()->FramesDropped(), 28);
    controller.pause();
    Advance(1.0);
    EXPECT_EQ(controller.captureSession()->FramesDelivered(), before + 1);
}

TEST(CameraDevices, ASessionTakesOneInputAndOneOutputAndNoNullOnes)
{
    AVCaptureSession session;
    // Starting an empty session is not an error; it simply does not run.
    session.StartRunning();
    EXPECT_FALSE(session.IsRunning()) << "nothing to run without an input and an output";
    EXPECT_FALSE(session.CanAddOutput(nullptr));
    EXPECT_FALSE(session.CanAddInput(nullptr));
    AVCaptureVideoDataOutputRef output = AVCaptureVideoDataOutput::Create();
    ASSERT_TRUE(session.CanAddOutput(output));
    session.AddOutput(output);
    EXPECT_FALSE(session.CanAddOutput(AVCaptureVideoDataOutput::Create())) << "one output at a time";
    EXPECT_FALSE(session.CanAddOutput(nullptr));
    // Outputs are matched by identity, so removing one that was never added leaves the slot taken.
    session.RemoveOutput(AVCaptureVideoDataOutput::Create());
    EXPECT_FALSE(session.CanAddOutput(AVCaptureVideoDataOutput::Create())) << "removing another output keeps it";
    session.RemoveOutput(output);
    EXPECT_TRUE(session.CanAddOutput(output));
}

TEST(CameraDevices, APresetNamingASizeGivesFramesOfThatSize)
{
    struct Case
    {
        const char* preset;
        int width, height;
    } cases[] = {{AVCaptureSessionPreset352x288, 352, 288},
                 {AVCaptureSessionPreset640x480, 640, 480},
                 {AVCaptureSessionPreset1280x720, 1280, 720},
                 {AVCaptureSessionPreset1920x1080, 1920, 1080},
                 {AVCaptureSessionPresetHigh, 1280, 720}};
    for (const Case& c : cases)
    {
        // Zeroed for each case, so a call that returned true without writing the size would fail
        // the comparisons.
        int w = 0, h = 0;
        ASSERT_TRUE(PresetSize(c.preset, w, h)) << c.preset;
        EXPECT_EQ(w, c.width) << c.preset;
        EXPECT_EQ(h, c.height) << c.preset;
    }
    int w = 7, h = 7;
    EXPECT_FALSE(PresetSize("AVCaptureSessionPresetUnknown", w, h));
}

TEST_F(CameraCapture, ASessionWhoseOutputWasRemovedDeliversNothing)
{
    AVCaptureSession session;
    // The session is built by hand here, without the controller, so that its output can be taken
    // away while it runs.
    session.AddInput(AVCaptureDeviceInput::DeviceInputWithDevice(Device(), nullptr));
    AVCaptureVideoDataOutputRef output = AVCaptureVideoDataOutput::Create();
    session.AddOutput(output);
    session.StartRunning();
    ASSERT_TRUE(session.IsRunning());
    Advance(0.5);
    const int64_t delivered = session.FramesDelivered();
    EXPECT_GT(delivered, 0);
    // The input stays and the session is not stopped, so the missing output alone must end the
    // delivery.
    session.RemoveOutput(output);
    Advance(1.0);
    EXPECT_EQ(session.FramesDelivered(), delivered);
    // TearDown stops only the controller's session, so this one has to be stopped here.
    session.StopRunning();
}

// The buffers are 64 pixels wide at 4 bytes a pixel, hence 256 bytes a row. That makes each of the
// eight bars 8 pixels wide.
TEST(CameraTestPattern, MovesAndNumbersItsFrames)
{
    CVPixelBuffer a, b;
    for (CVPixelBuffer* p : {&a, &b})
    {
        p->width = 64;
        p->height = 40;
        p->bytesPerRow = 256;
        p->data.resize(256 * 40);
    }
    DrawTestPattern(a, 0);
    DrawTestPattern(b, 8);
    // The first row carries the frame number as a grey level that starts at 20 and rises by 2 a
    // frame: frame 8 gives 20 + 2 * 8 = 36.
    EXPECT_EQ(a.data[1], 20);
    EXPECT_EQ(b.data[1], 36);
    // The bars moved by 8 pixels: b's column 8 is a's column 0.
    const size_t row = 30 * 256;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.data[row + 8 * 4 + size_t(c)], a.data[row + size_t(c)]);
    // Comparing whole rows rules out a pattern that stands still or has a single colour, which
    // could pass the check of one pixel above.
    EXPECT_NE(std::vector<uint8_t>(a.data.begin() + row, a.data.begin() + row + 256),
              std::vector<uint8_t>(b.data.begin() + row, b.data.begin() + row + 256));
    // Frame 0 from the left, in BGRA: white, yellow, cyan, green, magenta,
    // red, blue, near-black; opaque throughout.
    const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {16, 16, 16}};
    for (int bar = 0; bar < 8; ++bar)
    {
        // Reads the middle of each bar, away from its edges: bar 3 is read at pixel 3 * 8 + 4 =
        // 28, which is byte 112 of the row.
        const uint8_t* p = a.data.data() + row + size_t(bar * 8 + 4) * 4;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{bars[bar][0], bars[bar][1], bars[bar][2], 255}))
            << "bar " << bar;
    }
}

TEST(CameraDevices, WithoutACameraTheSyntheticOneIsOffered)
{
    const auto devices = AVCaptureDevice::Devices();
    ASSERT_FALSE(devices.empty());
    // On a machine with a video device the list may hold a real camera, so there only its not
    // being empty is checked.
    if (!std::filesystem::exists("/dev/video0"))
    {
        EXPECT_TRUE(devices[0]->IsSynthetic());
        EXPECT_TRUE(devices[0]->SupportsPreset(AVCaptureSessionPreset1920x1080));
    }
}

// ---- the camera texture in a scene ------------------------------------------------------
TEST_F(CameraCapture, TheCameraTextureShowsTheSyntheticPattern)
{
    camera_test::EnsureCameraWorld();
    std::string why;
    constexpr int kWidth = 88, kHeight = 72;
    auto gles = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
    if (!gles)
        GTEST_SKIP() << why;
    // Both managers are shared by the whole process; a camera or renderer left by another test
    // would draw into this picture.
    GetCameraManager().Clear();
    GetRendererScene().Clear();
    {
        // The scene holds the objects made below. Its block closes before gles.reset(), so they
        // are released while the GLES target still exists.
        camera_test::SceneObjects scene;
        Texture2D* texture = NewObject<Texture2D>();
        texture->Reset();
        texture->InitTexture(352, 288, kTexFormatBGRA32, kTextureCreateNoPixelData, 1, 1);
        scene.assets.push_back(texture);
        // The record gets the texture's own ID, so the camera's frames land in the texture that
        // the sprite draws.
        CameraCaptureTarget target{nullptr, 0, texture->GetTextureID(), 0};
        controller._userData = &target;
        ASSERT_TRUE(controller.initCapture(Device(), 352, 288, 30));
        controller.start();
        // Delivers frame 0, which is due at the start itself. After it, 8/30 of a second at 60
        // frames a second makes 16 frames.
        Advance(0.0);
        // The range [1, 60] runs the device at 60 frames a second: frame 16
        // comes next, the 15 late ones dropped.
        Advance(8.0 / 30.0);
        ASSERT_NE(target.nativeTexture, 0);

        Shader* shader = scene.LoadBuiltinShader("Sprites-Default.shader");
        ASSERT_NE(shader, nullptr);
        Camera& camera = scene.MakeCamera(Vector3f(0, 0, -10), kClearSolidColor, ColorRGBA(0, 0, 0, 1));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0f);
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        // At 144 pixels a unit the sprite is 288 / 144 = 2 units high, just what an orthographic
        // size of 1 shows, and its shape is that of the 88 by 72 target. It therefore fills the
        // view, with 4 texture pixels to one on screen.
        sprite->Initialize(texture, Rectf(0, 0, 352, 288), Vector2f(0.5f, 0.5f), 144.0f, 0, kSpriteMeshFullRect,
                           Vector4f(0, 0, 0, 0));
        scene.assets.push_back(sprite);
        Velto::GameObject& go = CreateGameObject("Camera image", "Transform", "SpriteRenderer", nullptr);
        scene.gameObjects.push_back(&go);
        // The frame's first row is the picture's top.
        go.GetTransformPtr()->SetLocalScale(Vector3f(1, -1, 1));
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(scene.MakeMaterial(shader, ColorRGBA(1, 1, 1, 1))->GetInstanceID(), 0);
        renderer.SetSprite(sprite->GetInstanceID());

        // The new renderer's registration is still pending; it has to be in the scene before the
        // cameras draw.
        Renderer::ProcessPendingSceneRegistrations(true);
        GetGfxDevice().BeginFrame();
        GetCameraManager().RenderCameras();
        const std::vector<uint8_t> frame = gles->Present();
        // The picture is written for people to look at; the checks below read the frame in memory.
        std::filesystem::create_directories(VELTO_MEDIA_CAPTURE_OUT);
        ImageReference image(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, const_cast<uint8_t*>(frame.data()));
        WriteImageToPNGFile(image, std::string(VELTO_MEDIA_CAPTURE_OUT) + "/camera-pattern.png");

        // Bottom row first: the band at the top has frame 16's level; the
        // bars (11 pixels wide here) moved a quarter of the width to the
        // right, so blue and the near-black bar come round at the left, then
        // white and yellow.
        const Color32 band = gles->At(frame, kWidth / 2, kHeight - 4);
        // The level of frame 16 is 20 + 2 * 16 = 52.
        EXPECT_NEAR(band.r, 52, 2);
        EXPECT_NEAR(band.g, 52, 2);
        // Each x is the middle of an 11 pixel bar: 5 for pixels 0 to 10, 16 for pixels 11 to 21. A
        // quarter of the width is two bars, so the pattern's last two bars come first.
        struct Bar
        {
            int x;
            int r, g, b;
        } bars[] = {{5, 0, 0, 255}, {16, 16, 16, 16}, {27, 255, 255, 255}, {38, 255, 255, 0}};
        for (const Bar& bar : bars)
        {
            const Color32 c = gles->At(frame, bar.x, kHeight / 2);
            EXPECT_NEAR(c.r, bar.r, 8) << bar.x;
            EXPECT_NEAR(c.g, bar.g, 8) << bar.x;
            EXPECT_NEAR(c.b, bar.b, 8) << bar.x;
        }
        // Stopped while the record and the texture still exist, since both end with this block and
        // a running session would go on using them.
        controller.stop();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }
    gles.reset();
}
