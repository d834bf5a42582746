// What the shell draws over the game view: a shown banner as a labelled
// rectangle in its place, a presented interstitial and the full-screen movie
// over all of it, the movie's picture following the player's clock; with
// nothing showing the frame is left as the game drew it. The frames go
// through the frame capture, as a headless run's do.
#include "Classes/FrameCapture.h"
#include "Classes/GLESSurface.h"
#include "Classes/MetalSurface.h"
#include "Classes/ShellOverlays.h"
#include "Classes/Velto/AdViews.h"
#include "Classes/Velto/FullScreenVideoPlayer.h"
#include "Classes/VeltoViewController.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "tests/Classes/Velto/TestShellEngine.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"

#include <GLES3/gl3.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
constexpr int kW = 320, kH = 480;

// A 320 x 480 screen of one point per pixel, captured into a folder.
class ShellOverlays : public media_test::MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        iad::ResetAdSource();
        GetApplicationEventFlags() = ApplicationEventFlags();
        root = std::make_unique<uikit::UIView>(uikit::CGRectMake(0, 0, kW, kH));
        SetMovieRootViewForTests(root.get());
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context: " << eagl::GetLastError();
        eagl::EAGLContext::SetCurrentContext(context.get());
        layer.SetPixelSize(kW, kH);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        folder = std::string(VELTO_MEDIA_CAPTURE_OUT) + "/overlays/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::string error;
        ASSERT_TRUE(PrepareCaptureFolder(folder, &error)) << error;
        InstallFrameCapture(layer, folder, 1);
    }
    void TearDown() override
    {
        ShellFinishMoviePlayback();
        PlayFullScreenMovie(avf::URL(), avf::UIColor(), 0, 0, false, engine)->finish();
        SetMovieRootViewForTests(nullptr);
        if (context != nullptr)
        {
            glDeleteFramebuffers(1, &fb);
            glDeleteRenderbuffers(1, &rb);
            eagl::EAGLContext::SetCurrentContext(nullptr);
        }
        root.reset();
        iad::ResetAdSource();
        GetApplicationEventFlags() = ApplicationEventFlags();
        MediaTest::TearDown();
    }
    // The game's frame (dark blue), the overlays over it, presented; the
    // presented picture, rows from the top.
    const eagl::CAEAGLLayer::Frame& Present()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glClearColor(0.0f, 0.0f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawShellOverlaysGLES(fb, kW, kH, kW, kH, CollectShellOverlays());
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        EXPECT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
        return layer.GetLastPresentedFrame();
    }
    std::string LastCapture() const
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame_%05d.png", int(layer.GetPresentCount()));
        return folder + name;
    }
    template <class Frame> static const uint8_t* At(const Frame& f, int x, int y)
    {
        return f.pixels.data() + (size_t(y) * size_t(f.width) + size_t(x)) * 4;
    }
    static bool IsGame(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 102; }
    // Pixels of the row in [x0, x1) that are the label's dark letters.
    static int InkIn(const eagl::CAEAGLLayer::Frame& f, int y0, int y1)
    {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < f.width; ++x)
                ink += At(f, x, y)[0] < 64 && At(f, x, y)[2] < 64 ? 1 : 0;
        return ink;
    }
    void Turn() { uikit::RunLoop::Main().RunOnce(false); }

    media_test::PauseLogEngine engine;
    std::unique_ptr<uikit::UIView> root;
    std::unique_ptr<eagl::EAGLContext> context;
    eagl::CAEAGLLayer layer;
    GLuint rb = 0, fb = 0;
    std::string folder;
};
} // namespace

TEST_F(ShellOverlays, ABannerIsDrawnInItsPlaceOnlyWhileShownAndLoaded)
{
    VeltoADBanner banner(root.get(), 1, 0, engine); // at the bottom
    banner.showBanner(true);
    // Shown but not loaded yet: the frame is the game's, untouched.
    EXPECT_TRUE(CollectShellOverlays().empty());
    const eagl::CAEAGLLayer::Frame& bare = Present();
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 7)
            ASSERT_TRUE(IsGame(At(bare, x, y))) << x << "," << y;

    Turn(); // the ad source answers
    ASSERT_TRUE(banner.view()->IsBannerLoaded());
    const eagl::CAEAGLLayer::Frame& shown = Present();
    std::printf("banner frame: %s\n", LastCapture().c_str());
    // 50 points high along the bottom edge, outlined, the game above it.
    EXPECT_TRUE(IsGame(At(shown, 160, kH - 51)));
    EXPECT_EQ(At(shown, 0, kH - 25)[0], 64) << "the outline";
    EXPECT_EQ(At(shown, 3, kH - 25)[0], 240) << "the fill";
    EXPECT_EQ(At(shown, 3, kH - 25)[2], 240);
    EXPECT_GT(InkIn(shown, kH - 50, kH), 100) << "the label";
    EXPECT_EQ(InkIn(shown, 0, kH - 50), 0);

    // Hidden for a rotation, or taken off the screen: the game again.
    banner.interfaceWillChangeOrientation();
    EXPECT_TRUE(IsGame(At(Present(), 3, kH - 25)));
    banner.interfaceDidChangeOrientation();
    EXPECT_FALSE(IsGame(At(Present(), 3, kH - 25)));
    banner.showBanner(false);
    EXPECT_TRUE(IsGame(At(Present(), 3, kH - 25)));
}

TEST_F(ShellOverlays, APresentedInterstitialCoversTheWholeViewUntilClosed)
{
    VeltoDefaultViewController controller;
    controller.SetView(root.get());
    VeltoInterstitialAd ad(&controller, false, engine);
    VeltoADBanner banner(root.get(), 1, 0, engine);
    banner.showBanner(true);
    Turn();
    EXPECT_FALSE(ShellOverlaysCoverView(CollectShellOverlays()));
    ad.show();
    ASSERT_TRUE(ad.interstitial()->IsPresented());
    ASSERT_TRUE(ShellOverlaysCoverView(CollectShellOverlays()));
    const eagl::CAEAGLLayer::Frame& f = Present();
    std::printf("interstitial frame: %s\n", LastCapture().c_str());
    // Over the banner too: its label is the only ink, in the middle.
    EXPECT_EQ(At(f, 5, 5)[0], 240);
    EXPECT_EQ(At(f, 5, kH - 25)[0], 240);
    EXPECT_GT(InkIn(f, kH / 2 - 30, kH / 2 + 30), 100);
    EXPECT_EQ(InkIn(f, kH - 50, kH), 0);
    ad.interstitial()->Close();
    EXPECT_FALSE(ShellOverlaysCoverView(CollectShellOverlays()));
    EXPECT_TRUE(IsGame(At(Present(), 5, 5)));
}

TEST_F(ShellOverlays, TheMovieCoversTheGameWithThePictureOfThePlayersTime)
{
    MPVideoContext* movie = PlayFullScreenMovie(avf::URL::FileURLWithPath(media_test::MoviePath()),
                                                avf::UIColor{0.5, 0, 0, 1}, 2, 1, false, engine);
    ASSERT_TRUE(media_test::PumpUntil(
        [&]
        { return movie->moviePlayer() && movie->moviePlayer()->PlaybackState() == avf::MPMoviePlaybackStatePlaying; }));
    ASSERT_TRUE(ShellOverlaysCoverView(CollectShellOverlays()));
    // 320 x 240 fitted into 320 x 480: centred, the background above and
    // below; the frame number is the level of the picture's top band.
    const int bandY = (kH - databuild::kSampleMovieHeight) / 2 + databuild::kSampleMovieBandHeight / 2;
    int last = -1;
    for (double seconds : {0.0, 0.5, 1.0})
    {
        if (seconds > 0.0)
        {
            uikit::RunLoop::Main().AdvanceClock(0.5);
            Turn();
        }
        const eagl::CAEAGLLayer::Frame& f = Present();
        std::printf("movie frame at %.1f s: %s\n", seconds, LastCapture().c_str());
        EXPECT_EQ(At(f, 160, 20)[0], 128) << "the background colour";
        EXPECT_EQ(At(f, 160, kH - 20)[0], 128);
        EXPECT_FALSE(IsGame(At(f, 160, kH / 2)));
        const int frame = databuild::SampleMovieFrameOfLevel(At(f, 160, bandY)[1]);
        const int expected = int(seconds * databuild::kSampleMovieFrameRate + 0.5);
        EXPECT_NEAR(frame, expected, 1) << "at " << seconds << " s";
        EXPECT_GT(frame, last);
        last = frame;
    }
    movie->finish();
    EXPECT_TRUE(CollectShellOverlays().empty());
    EXPECT_TRUE(IsGame(At(Present(), 160, kH / 2)));
}

// The same overlays drawn into a Metal drawable (BGRA, rows from the top)
// by a blit of the frame's command buffer: the presented frames are the
// GLES ones, pixel for pixel.
TEST_F(ShellOverlays, UnderMetalTheFramesAreThoseOfGLES)
{
    mtl::Ref<mtl::Device> device = mtl::Device::CreateSystemDefaultDevice();
    ASSERT_TRUE(device) << "no OpenGL ES 3.2 context for the stand-in";
    mtl::Ref<mtl::CommandQueue> queue = device->NewCommandQueue();
    mtl::MetalLayer metal;
    metal.SetDevice(device.get());
    metal.SetPixelFormat(mtl::PixelFormatBGRA8Unorm);
    metal.SetFramebufferOnly(false);
    metal.SetDrawableSize(kW, kH);
    std::string error;
    ASSERT_TRUE(PrepareCaptureFolder(folder + "/metal", &error)) << error;
    InstallFrameCapture(metal, folder + "/metal", 1);
    const auto presentMetal = [&]() -> const mtl::MetalLayer::Frame& {
        mtl::Ref<mtl::Drawable> drawable = metal.NextDrawable();
        EXPECT_TRUE(drawable);
        mtl::Ref<mtl::CommandBuffer> commands = queue->CommandBufferNew();
        mtl::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = drawable->GetTexture();
        pass.colorAttachments[0].loadAction = mtl::LoadActionClear;
        pass.colorAttachments[0].storeAction = mtl::StoreActionStore;
        pass.colorAttachments[0].clearColor = {0.0, 0.0, 0.4, 1.0};
        commands->RenderCommandEncoderWithDescriptor(pass)->EndEncoding();
        DrawShellOverlaysMetal(*device, *commands, *drawable->GetTexture(), kW, kH, CollectShellOverlays());
        commands->PresentDrawable(drawable.get());
        commands->Commit();
        return metal.GetLastPresentedFrame();
    };
    const auto expectSame = [&](const char* what) {
        // GLES first: its frame is copied before the Metal present.
        const eagl::CAEAGLLayer::Frame gles = Present();
        const mtl::MetalLayer::Frame& m = presentMetal();
        ASSERT_EQ(m.width, gles.width) << what;
        ASSERT_EQ(m.height, gles.height) << what;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < gles.pixels.size(); ++i)
            if (m.pixels[i] != gles.pixels[i] && differing++ == 0)
                first = i / 4;
        EXPECT_EQ(differing, 0u) << what << ": first at " << first % kW << "," << first / kW;
    };

    // A banner along the bottom, and a rectangle half off the left edge
    // and past the top: only their parts on the screen are copied.
    VeltoADBanner banner(root.get(), 1, 0, engine);
    banner.showBanner(true);
    Turn();
    ASSERT_TRUE(banner.view()->IsBannerLoaded());
    const int edge = AddShellOverlaySource(kOverlayLayerBanner, [](std::vector<ShellOverlay>& out) {
        ShellOverlay o;
        o.frame = uikit::CGRectMake(-30, -10, 90, 60);
        o.fill[0] = 0.2f, o.fill[1] = 0.8f, o.fill[2] = 0.3f;
        o.label = "AD";
        o.outlined = true;
        out.push_back(o);
    });
    expectSame("banner and edge rectangle");
    EXPECT_FALSE(IsGame(At(metal.GetLastPresentedFrame(), 3, kH - 25))) << "the banner is drawn";
    EXPECT_TRUE(IsGame(At(metal.GetLastPresentedFrame(), 160, kH / 2)));
    RemoveShellOverlaySource(edge);

    // The movie over all of it: its picture in its own colours.
    MPVideoContext* movie = PlayFullScreenMovie(avf::URL::FileURLWithPath(media_test::MoviePath()),
                                                avf::UIColor{0.5, 0, 0, 1}, 2, 1, false, engine);
    ASSERT_TRUE(media_test::PumpUntil(
        [&]
        { return movie->moviePlayer() && movie->moviePlayer()->PlaybackState() == avf::MPMoviePlaybackStatePlaying; }));
    uikit::RunLoop::Main().AdvanceClock(0.5);
    Turn();
    expectSame("movie");
    EXPECT_EQ(At(metal.GetLastPresentedFrame(), 160, 20)[0], 128) << "the movie's background";
    movie->finish();
    expectSame("banner again");
}

TEST(ShellOverlayComposition, PicturesArePlacedByTheScalingModeInTheirOwnColours)
{
    // A 4 x 2 picture (BGRA; top row blue green green blue, the bottom row
    // the other way), in a 4 x 4 rectangle of red at half a pixel a point.
    const uint8_t b[4] = {255, 0, 0, 255}, g[4] = {0, 255, 0, 255};
    auto picture = std::make_shared<avf::CVPixelBuffer>();
    picture->width = 4, picture->height = 2, picture->bytesPerRow = 16;
    for (const uint8_t* p : {b, g, g, b, g, b, b, g})
        picture->data.insert(picture->data.end(), p, p + 4);
    struct Case
    {
        int mode;
        const char* rows[4]; // r red, b blue, g green
    } cases[] = {
        {0, {"rrrr", "rrrr", "rbgr", "rrrr"}}, // its own size (2 x 1 pixels), centred
        {1, {"rrrr", "bggb", "gbbg", "rrrr"}}, // fitted: bars above and below
        {2, {"gggg", "gggg", "bbbb", "bbbb"}}, // filled: cut at the sides
        {3, {"bggb", "bggb", "gbbg", "gbbg"}}, // stretched
    };
    for (const Case& c : cases)
    {
        ShellOverlay overlay;
        overlay.frame = uikit::CGRectMake(0, 0, 4, 4);
        overlay.fill[0] = 1, overlay.fill[1] = 0, overlay.fill[2] = 0;
        overlay.picture = picture;
        overlay.scalingMode = c.mode;
        const std::vector<uint8_t> px = ComposeShellOverlay(overlay, 4, 4, 0.5);
        ASSERT_EQ(px.size(), 64u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* p = px.data() + (y * 4 + x) * 4;
                const char got = p[0] == 255 && p[1] == 0 && p[2] == 0   ? 'r'
                                 : p[0] == 0 && p[1] == 0 && p[2] == 255 ? 'b'
                                 : p[0] == 0 && p[1] == 255 && p[2] == 0 ? 'g'
                                                                         : '?';
                EXPECT_EQ(got, c.rows[y][x]) << "mode " << c.mode << " at " << x << "," << y;
            }
    }
    // A picture whose rows are shorter than it says is left out.
    picture->data.resize(4);
    ShellOverlay overlay;
    overlay.picture = picture;
    const std::vector<uint8_t> px = ComposeShellOverlay(overlay, 2, 2, 1.0);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
}
