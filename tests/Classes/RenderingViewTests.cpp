// The rendering view, its view controllers and the display manager's GLES
// surface (on the real driver).
#include "Classes/DisplayManager.h"
#include "Classes/GLESSurface.h"
#include "Classes/VeltoView.h"
#include "Classes/VeltoViewController.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> g_Failures;
void RecordFailure(const char*, const char*, int, const char* description)
{
    g_Failures.push_back(description);
}
} // namespace

TEST(RenderingView, ABoundsChangeAsksForANewSurfaceOnce)
{
    VeltoView view(uikit::CGRectMake(0, 0, 100, 200), 2.0);
    EXPECT_FALSE(view.NeedsRecreate());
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
    view.WillRotateToOrientation(3, 1);
    EXPECT_EQ(view.GetContentOrientation(), 4);
}

TEST(ViewControllers, FixedControllersSupportTheirOrientationOnly)
{
    const std::pair<int, unsigned> cases[] = {{1, 2u}, {2, 4u}, {3, 8u}, {4, 16u}};
    for (auto [orientation, mask] : cases)
    {
        VeltoFixedOrientationViewController controller(orientation);
        EXPECT_EQ(controller.SupportedInterfaceOrientations(), mask) << orientation;
    }
}

TEST(ViewControllers, TheDefaultControllerNeedsAutorotation)
{
    uikit::AssertionHandler previous = uikit::SetAssertionHandler(&RecordFailure);
    g_Failures.clear();
    VeltoDefaultViewController controller;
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
    RemoveViewControllerListener(&stranger);
    EXPECT_EQ(uikit::NotificationCenter::Default().GetObserverCount(kVeltoViewDidAppear), 0u);
}

TEST(ViewControllers, StatusBarSettingsComeFromTheBundle)
{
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
    screen.Configure(1536, 2048, 2.0, 326);
    {
        DisplayConnection display(&screen);
        display.CreateWithWindow(&window, &view);
        InitRenderingGLES(3);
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
        const auto getError = reinterpret_cast<GetErrorFunc>(LookupGLEntryPoint("glGetError"));
        ASSERT_NE(getError, nullptr);
        EXPECT_EQ(getError(), 0u);
        EXPECT_EQ(display.GetLayer()->GetLastPresentedFrame().width, 1536);
    }
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
