// The rendering view, its view controllers and the display manager's GLES
// surface (on the real driver).
#include "Classes/DisplayManager.h"
#include "Classes/GLESSurface.h"
#include "Classes/ShellOverlays.h"
#include "Classes/VeltoAppController.h"
#include "Classes/VeltoView.h"
#include "Classes/VeltoViewController.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "tests/Classes/Velto/TestShellEngine.h"

#include <gtest/gtest.h>

namespace
{
// The assertion handler is a plain function pointer and cannot capture, so the messages are
// collected in a global. A test clears it before it counts them.
std::vector<std::string> g_Failures;
void RecordFailure(const char*, const char*, int, const char* description)
{
    g_Failures.push_back(description);
}

// The GL calls these tests clear framebuffers with, looked up as the shell
// looks up its own.
struct ClearCalls
{
    using BindFunc = void (*)(unsigned, unsigned);
    using ColorFunc = void (*)(float, float, float, float);
    using ClearFunc = void (*)(unsigned);
    // The binding target and the clear mask are spelled as GL literals, since the calls are
    // reached through looked-up pointers.
    static constexpr unsigned kDraw = 0x8CA9, kColorBit = 0x4000;
    // The lookups run when the object is constructed. The tests do that before they create a
    // display, so a lookup must not depend on a current context.
    BindFunc bind = reinterpret_cast<BindFunc>(LookupGLEntryPoint("glBindFramebuffer"));
    ColorFunc clearColor = reinterpret_cast<ColorFunc>(LookupGLEntryPoint("glClearColor"));
    ClearFunc clear = reinterpret_cast<ClearFunc>(LookupGLEntryPoint("glClear"));

    // Fill calls the pointers unchecked, so a test asserts this first.
    bool Found() const { return bind != nullptr && clearColor != nullptr && clear != nullptr; }
    // Clears the framebuffer's colour to an opaque one.
    void Fill(unsigned framebuffer, float r, float g, float b) const
    {
        // The context that owns the framebuffer must be current. The framebuffer stays bound for
        // drawing afterwards and the clear colour stays changed, so a caller that needs another
        // binding has to set it again.
        bind(kDraw, framebuffer);
        clearColor(r, g, b, 1.0f);
        clear(kColorBit);
    }
};
} // namespace

TEST(RenderingView, ABoundsChangeAsksForANewSurfaceOnce)
{
    VeltoView view(uikit::CGRectMake(0, 0, 100, 200), 2.0);
    EXPECT_FALSE(view.NeedsRecreate());
    // Swapping width and height keeps the area the same but still counts as a change of size. The
    // request is raised by the time layout has run.
    view.SetBounds(uikit::CGRectMake(0, 0, 200, 100));
    view.LayoutSubviews();
    EXPECT_TRUE(view.NeedsRecreate());
    // Before graphics exist the request is only dropped.
    view.RecreateGLESSurface();
    EXPECT_FALSE(view.NeedsRecreate());
}

TEST(RenderingView, ContentOrientationTurnsWithTheInterface)
{
    VeltoView view(uikit::CGRectMake(0, 0, 100, 100), 1.0); // square: any orientation holds
    view.WillRotateToOrientation(1, 0);
    EXPECT_EQ(view.GetContentOrientation(), 1);
    view.WillRotateToOrientation(3, 1);
    EXPECT_EQ(view.GetContentOrientation(), 3);
    view.WillRotateToOrientation(2, 0);
    // The same arguments gave 3 a moment ago. Now they give 4, because the turn is applied to the
    // content's current orientation, which the call before this one changed, and not simply
    // stored.
    view.WillRotateToOrientation(3, 1);
    EXPECT_EQ(view.GetContentOrientation(), 4);
}

TEST(ViewControllers, FixedControllersSupportTheirOrientationOnly)
{
    // The mask is one bit shifted left by the orientation: orientation 1 gives 1 << 1 = 2, and
    // orientation 4 gives 1 << 4 = 16.
    const std::pair<int, unsigned> cases[] = {{1, 2u}, {2, 4u}, {3, 8u}, {4, 16u}};
    for (auto [orientation, mask] : cases)
    {
        VeltoFixedOrientationViewController controller(orientation);
        EXPECT_EQ(controller.SupportedInterfaceOrientations(), mask) << orientation;
    }
}

TEST(ViewControllers, TheDefaultControllerNeedsAutorotation)
{
    // Installing a handler returns the one it replaces, which is kept so that it can be put back
    // at the end.
    uikit::AssertionHandler previous = uikit::SetAssertionHandler(&RecordFailure);
    g_Failures.clear();
    VeltoDefaultViewController controller;
    // The complaint is expected only when autorotation was not requested. In a build that requests
    // it, the test has nothing to check.
    if (!IsAutorotationRequested())
    {
        controller.SupportedInterfaceOrientations();
        ASSERT_EQ(g_Failures.size(), 1u);
        EXPECT_EQ(g_Failures[0], "VeltoDefaultViewController should be used only if velto is set to autorotate");
    }
    uikit::SetAssertionHandler(previous);
}

TEST(ViewControllers, ListenersHearTheNotificationsTheyAskForAndCanLeave)
{
    VeltoViewControllerListener listener;
    int appeared = 0;
    // Only this callback is set, so the ViewWillDisappear below must pass without effect. The
    // lambda refers to a local counter, so the listener has to be removed before the test returns.
    listener.viewDidAppear = [&](const uikit::Notification&) { ++appeared; };
    AddViewControllerListener(&listener);
    VeltoFixedOrientationViewController controller(1);
    controller.ViewDidAppear();
    controller.ViewWillDisappear();
    EXPECT_EQ(appeared, 1);
    RemoveViewControllerListener(&listener);
    controller.ViewDidAppear();
    EXPECT_EQ(appeared, 1);
    VeltoViewControllerListener stranger;
    // Removing a listener that was never added must do nothing. The observer count of 0 that
    // follows also shows that the first listener's registration is gone, not merely silent.
    RemoveViewControllerListener(&stranger);
    EXPECT_EQ(uikit::NotificationCenter::Default().GetObserverCount(kVeltoViewDidAppear), 0u);
}

TEST(ViewControllers, StatusBarSettingsComeFromTheBundle)
{
    // Values cached by an earlier test would hide what the bundle says, so the cache is dropped
    // before reading, and again afterwards to leave nothing for later tests.
    VeltoViewControllerBase::ResetStatusBarCache();
    EXPECT_TRUE(VeltoViewControllerBase::PrefersStatusBarHidden());
    EXPECT_EQ(VeltoViewControllerBase::PreferredStatusBarStyle(), 0);
    VeltoViewControllerBase::ResetStatusBarCache();
}

TEST(GLESSurface, ASmallerRenderingSizeGetsATargetAndTheScreenItsOwnSize)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    uikit::UIView view(uikit::CGRectMake(0, 0, 768, 1024));
    view.SetContentScaleFactor(2.0);
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 768, 1024));
    const double scale = screen.GetScale();
    // 768 x 1024 points at scale 2 make 1536 x 2048 pixels, the system size expected below. The
    // screen object is shared by the process, so the test configures it again before it ends.
    screen.Configure(1536, 2048, 2.0, 326);
    {
        // The inner scope destroys the display before the screen is reconfigured and the current
        // context is cleared.
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
        // In the order used by these tests, the first value is the sample count, then come the
        // rendering width and height. The fifth switches depth and stencil off and the sixth asks
        // for the texture cache.
        const RenderingSurfaceParams params = {0, 640, 480, 0, 0, 0};
        display.RecreateSurface(params);
        VeltoDisplaySurfaceGLES* s = display.GetSurfaceGLES();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->targetWidth, 640u);
        EXPECT_EQ(s->targetHeight, 480u);
        EXPECT_EQ(s->systemWidth, 1536u);
        EXPECT_EQ(s->systemHeight, 2048u);
        EXPECT_NE(s->systemFB, 0u);
        EXPECT_NE(s->targetFB, 0u);
        EXPECT_NE(s->depthRB, 0u);
        EXPECT_EQ(s->depthFormat, 0x88F0u);
        ASSERT_NE(s->colorBuffer, nullptr);
        EXPECT_EQ(s->colorBuffer->width, 640);
        EXPECT_NE(s->systemColorBuffer, nullptr);
        // The same request again rebuilds nothing.
        const uint32_t system = s->systemFB, target = s->targetFB;
        display.RecreateSurface(params);
        EXPECT_EQ(s->systemFB, system);
        EXPECT_EQ(s->targetFB, target);
        // Depth and stencil off: no depth buffer, a depth surface without
        // storage.
        const RenderingSurfaceParams noDepth = {0, 640, 480, 0, 1, 0};
        display.RecreateSurface(noDepth);
        EXPECT_EQ(s->depthRB, 0u);
        // Presenting reads the screen back.
        display.Present();
        EXPECT_EQ(display.GetLayer()->GetPresentCount(), 1u);
        // The resolve, discard and present leave no GL error behind.
        using GetErrorFunc = unsigned (*)();
        // GL keeps an error until it is read, so a single call here catches one left by any of the
        // steps above. It has to run while the surface's context is still current.
        const auto getError = reinterpret_cast<GetErrorFunc>(LookupGLEntryPoint("glGetError"));
        ASSERT_NE(getError, nullptr);
        EXPECT_EQ(getError(), 0u);
        // The presented frame has the screen's width and not the 640 that was rendered, so the
        // present scaled the target up to the screen.
        EXPECT_EQ(display.GetLayer()->GetLastPresentedFrame().width, 1536);
    }
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

TEST(GLESSurface, EachPresentTellsTheRenderDelegateTheFrameIsResolved)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    struct Delegate : RenderPluginDelegate
    {
        int resolved = 0;
        // The mask has to name the callback, as overriding it does not by itself announce it.
        unsigned GetImplementedMethods() const override { return kRenderPluginFrameResolved; }
        void OnFrameResolved() override { ++resolved; }
    };
    media_test::PauseLogEngine engine;
    VeltoAppController controller(engine);
    auto delegate = std::make_shared<Delegate>();
    // The display below is never handed the delegate. It is set on the app controller alone, and
    // Present has to reach it from there.
    controller.SetRenderDelegate(delegate);
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    uikit::UIView view(uikit::CGRectMake(0, 0, 320, 240));
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 320, 240));
    {
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
        display.RecreateSurface({0, 160, 120, 0, 0, 0});
        ASSERT_NE(display.GetSurfaceGLES(), nullptr);
        display.Present();
        display.Present();
        EXPECT_EQ(delegate->resolved, 2);
    }
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

// Headless, only a frame that is read back reaches the screen: the others
// skip the multisample resolve (and drop what they drew).
TEST(GLESSurface, OnlyAFrameThatIsReadBackIsResolvedIntoTheScreen)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    uikit::UIView view(uikit::CGRectMake(0, 0, 64, 32));
    view.SetContentScaleFactor(1.0);
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 64, 32));
    const double scale = screen.GetScale();
    // At scale 1 the 64 x 32 point view covers exactly 64 x 32 pixels, the same as the rendering
    // size requested below.
    screen.Configure(64, 32, 1.0, 326);
    using ReadFunc = void (*)(int, int, int, int, unsigned, unsigned, void*);
    const ClearCalls gl;
    const auto read = reinterpret_cast<ReadFunc>(LookupGLEntryPoint("glReadPixels"));
    ASSERT_TRUE(gl.Found() && read != nullptr);
    constexpr unsigned kRead = 0x8CA8, kRGBA = 0x1908, kBytes = 0x1401;
    {
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
        display.RecreateSurface({2, 64, 32, 0, 0, 0});
        VeltoDisplaySurfaceGLES* s = display.GetSurfaceGLES();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->msaaFB, 0u);
        // With the rendering size equal to the screen's, multisampling needs no intermediate
        // target: the samples resolve straight into the system framebuffer.
        EXPECT_EQ(s->targetFB, 0u);
        eagl::CAEAGLLayer& layer = *display.GetLayer();
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s->context));

        // The two framebuffers get different colours so that one pixel tells what happened. After
        // the present, blue means the screen was left alone and red means the samples were
        // resolved into it.
        gl.Fill(s->systemFB, 0, 0, 1);
        gl.Fill(s->msaaFB, 1, 0, 0);
        layer.SetKeepsPresentedFrames(false);
        display.Present();
        uint8_t pixel[4] = {};
        // glReadPixels reads from the read binding, which is separate from the draw binding that
        // Fill sets.
        gl.bind(kRead, s->systemFB);
        read(8, 8, 1, 1, kRGBA, kBytes, pixel);
        EXPECT_EQ(pixel[0], 0) << "an unread frame was resolved into the screen";
        EXPECT_EQ(pixel[2], 255);
        // A present counts even when its frame is not resolved.
        EXPECT_EQ(layer.GetPresentCount(), 1u);

        // The multisampled buffer has to be drawn again, because the unread present dropped its
        // contents. Green also differs from both earlier colours, so an old frame cannot pass for
        // this one.
        gl.Fill(s->msaaFB, 0, 1, 0);
        layer.SetKeepsPresentedFrames(true);
        display.Present();
        const eagl::CAEAGLLayer::Frame& frame = layer.GetLastPresentedFrame();
        ASSERT_EQ(frame.width, 64);
        EXPECT_EQ(frame.pixels[0], 0);
        EXPECT_EQ(frame.pixels[1], 255);
        EXPECT_EQ(layer.GetPresentCount(), 2u);
    }
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

TEST(GLESSurface, UseTextureCacheDrawsIntoACacheTextureOfTheTargetSize)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    uikit::UIView view(uikit::CGRectMake(0, 0, 64, 32));
    view.SetContentScaleFactor(1.0);
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 64, 32));
    const double scale = screen.GetScale();
    screen.Configure(64, 32, 1.0, 326);
    using BindFunc = void (*)(unsigned, unsigned);
    using ColorFunc = void (*)(float, float, float, float);
    using ClearFunc = void (*)(unsigned);
    using ReadFunc = void (*)(int, int, int, int, unsigned, unsigned, void*);
    using StatusFunc = unsigned (*)(unsigned);
    const auto bind = reinterpret_cast<BindFunc>(LookupGLEntryPoint("glBindFramebuffer"));
    const auto clearColor = reinterpret_cast<ColorFunc>(LookupGLEntryPoint("glClearColor"));
    const auto clear = reinterpret_cast<ClearFunc>(LookupGLEntryPoint("glClear"));
    const auto read = reinterpret_cast<ReadFunc>(LookupGLEntryPoint("glReadPixels"));
    const auto status = reinterpret_cast<StatusFunc>(LookupGLEntryPoint("glCheckFramebufferStatus"));
    ASSERT_TRUE(bind && clearColor && clear && read && status);
    constexpr unsigned kDraw = 0x8CA9, kRead = 0x8CA8, kComplete = 0x8CD5;
    {
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
        // At the screen's size: the cache alone asks for a target.
        display.RecreateSurface({0, 64, 32, 0, 0, 1});
        VeltoDisplaySurfaceGLES* s = display.GetSurfaceGLES();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->textureCache, nullptr);
        ASSERT_NE(s->textureCacheTexture, nullptr);
        ASSERT_NE(s->pixelBuffer, nullptr);
        EXPECT_EQ(s->pixelBuffer->width, 64);
        EXPECT_EQ(s->pixelBuffer->height, 32);
        ASSERT_NE(s->targetColorRT, 0u);
        // The target draws directly into the cache's texture: both names must be equal, with no
        // separate colour texture in between.
        EXPECT_EQ(s->targetColorRT, GetGLTextureFromCVTextureCache(s->textureCacheTexture));
        EXPECT_EQ(GetNativeTextureFromCVTextureCache(s->textureCacheTexture), intptr_t(s->targetColorRT));
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s->context));
        bind(kDraw, s->targetFB);
        // Completeness is checked before the clear, since drawing into an incomplete framebuffer
        // would fail and make the pixel checks below misleading.
        EXPECT_EQ(status(kDraw), kComplete);
        clearColor(0.0f, 1.0f, 0.0f, 1.0f);
        clear(0x4000);
        uint8_t pixel[4] = {};
        bind(kRead, s->targetFB);
        read(4, 4, 1, 1, 0x1908, 0x1401, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        // The present blits the cache texture to the screen.
        display.Present();
        const eagl::CAEAGLLayer::Frame& frame = display.GetLayer()->GetLastPresentedFrame();
        ASSERT_EQ(frame.width, 64);
        EXPECT_EQ(frame.pixels[1], 255);

        // Cache off at the screen's size: no target, the cache released.
        display.RecreateSurface({0, 64, 32, 0, 0, 0});
        // The surface pointer from before is still used after the second RecreateSurface: the same
        // object is rebuilt in place, and what it released reads as null or 0.
        EXPECT_EQ(s->textureCache, nullptr);
        EXPECT_EQ(s->textureCacheTexture, nullptr);
        EXPECT_EQ(s->pixelBuffer, nullptr);
        EXPECT_EQ(s->targetColorRT, 0u);
    }
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

TEST(GLESSurface, APresentShowsTheShellsOverlaysOverTheResolvedFrameAndNothingWithoutThem)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    uikit::UIView view(uikit::CGRectMake(0, 0, 64, 32));
    view.SetContentScaleFactor(1.0);
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 64, 32));
    const double scale = screen.GetScale();
    screen.Configure(64, 32, 1.0, 326);
    const ClearCalls gl;
    ASSERT_TRUE(gl.Found());
    // A red rectangle over the left half of the view's top half.
    const int source = AddShellOverlaySource(kOverlayLayerBanner, [](std::vector<ShellOverlay>& out) {
        ShellOverlay o;
        o.frame = uikit::CGRectMake(0, 0, 32, 16);
        // Only green and blue are set to 0. The red that the pixel checks expect comes from the
        // overlay's default fill.
        o.fill[1] = o.fill[2] = 0;
        out.push_back(o);
    });
    {
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
        display.RecreateSurface({2, 64, 32, 0, 0, 0}); // multisampled: drawn after the resolve
        VeltoDisplaySurfaceGLES* s = display.GetSurfaceGLES();
        ASSERT_NE(s, nullptr);
        eagl::CAEAGLLayer& layer = *display.GetLayer();
        layer.SetKeepsPresentedFrames(true);
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s->context));
        // Draws a new green game frame and presents it. The result refers to the layer's own last
        // frame, so the checks on one frame have to come before the next present.
        const auto present = [&]() -> const eagl::CAEAGLLayer::Frame& {
            gl.Fill(s->msaaFB, 0, 1, 0);
            display.Present();
            return layer.GetLastPresentedFrame();
        };
        const auto pixel = [](const eagl::CAEAGLLayer::Frame& f, int x, int y) {
            // Four bytes per pixel, rows one after another: in a frame 64 wide, (40, 2) starts at
            // byte (2 * 64 + 40) * 4 = 672. The caller keeps x and y inside the frame.
            return f.pixels.data() + (size_t(y) * size_t(f.width) + size_t(x)) * 4;
        };
        const eagl::CAEAGLLayer::Frame& over = present();
        ASSERT_EQ(over.width, 64);
        // The overlay covers x 0 to 31 and y 0 to 15, with row 0 at the top of the frame. So (2,
        // 2) lies inside it, (40, 2) to its right and (2, 24) beneath it.
        EXPECT_EQ(pixel(over, 2, 2)[0], 255) << "the overlay, at the top left";
        EXPECT_EQ(pixel(over, 2, 2)[1], 0);
        EXPECT_EQ(pixel(over, 40, 2)[1], 255) << "the game beside it";
        EXPECT_EQ(pixel(over, 2, 24)[1], 255) << "the game below it";
        // Another screen's display shows no overlay of the main view.
        uikit::UIScreen* external = uikit::UIScreen::ConnectScreen(64, 32, 1.0);
        {
            DisplayConnection other(external);
            // The window and view are the same as the main display's, which leaves the screen as
            // the only reason for the overlay to be absent.
            other.CreateWithWindow(&window, &view);
            other.RecreateSurface({0, 64, 32, 0, 0, 0});
            VeltoDisplaySurfaceGLES* o = other.GetSurfaceGLES();
            ASSERT_NE(o, nullptr);
            other.GetLayer()->SetKeepsPresentedFrames(true);
            ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(o->context));
            // Without multisampling and at the screen's own size there is neither a sample buffer
            // nor a target, so the game's colour goes straight into the system framebuffer.
            gl.Fill(o->systemFB, 0, 1, 0);
            other.Present();
            EXPECT_EQ(pixel(other.GetLayer()->GetLastPresentedFrame(), 2, 2)[0], 0);
            EXPECT_EQ(pixel(other.GetLayer()->GetLastPresentedFrame(), 2, 2)[1], 255);
        }
        // The display that uses this screen was destroyed at the end of the scope above, before
        // the screen goes away.
        uikit::UIScreen::DisconnectScreen(external);
        // The second display made its own context current. Framebuffer names belong to a context,
        // so the first one must be current again before present fills its sample buffer.
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s->context));
        RemoveShellOverlaySource(source);
        // With the source gone, the pixel that was red shows the game's green, so the overlay is
        // collected anew for a present and not kept from the last one.
        const eagl::CAEAGLLayer::Frame& bare = present();
        EXPECT_EQ(pixel(bare, 2, 2)[0], 0);
        EXPECT_EQ(pixel(bare, 2, 2)[1], 255);
    }
    RemoveShellOverlaySource(source);
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
