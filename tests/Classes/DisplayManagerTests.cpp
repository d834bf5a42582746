// Secondary screens coming and going: the display manager follows the
// screen notifications, builds a display's view and surface on the engine's
// first query, and lets cameras go before a display is destroyed.
#include "Classes/DisplayManager.h"
#include "Classes/GLESSurface.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/ios/PlatformUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Failures;
void RecordFailure(const char*, const char*, int, const char* description)
{
    g_Failures.push_back(description);
}

// Colour and depth surfaces in the order the detach handler received them. The pointers are only
// good for comparing, since the display that owned them goes away after the call.
std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> g_Detached;
void RecordDetach(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    g_Detached.emplace_back(color, depth);
}

class SecondaryScreens : public testing::Test
{
protected:
    void SetUp() override
    {
        DisplayManager::Shutdown();
        GetApplicationEventFlags().displaysChanged = 0;
        g_Detached.clear();
        // Static because the service is given only its address, which has to stay valid after
        // SetUp returns.
        static const DetachCamerasFromSurface kRecordDetach{&RecordDetach};
        Service<const DetachCamerasFromSurface>::Set(&kRecordDetach);
    }
    void TearDown() override
    {
        // Screens that a test left connected, for instance after a fatal assertion, go first,
        // while the manager and the detach service are still in place to handle the disconnection.
        for (uikit::UIScreen* screen : uikit::UIScreen::Screens())
            if (screen != &uikit::UIScreen::MainScreen())
                uikit::UIScreen::DisconnectScreen(screen);
        DisplayManager::Shutdown();
        Service<const DetachCamerasFromSurface>::Set(nullptr);
        GetApplicationEventFlags().displaysChanged = 0;
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
};
} // namespace

TEST_F(SecondaryScreens, AScreenWithoutASurfaceComesAndGoesWithTheDisplayList)
{
    DisplayManager& manager = DisplayManager::Instance();
    ASSERT_EQ(ShellDisplayCount(), 1);
    uikit::UIScreen* external = uikit::UIScreen::ConnectScreen(1280, 720, 1.0);
    EXPECT_EQ(ShellDisplayCount(), 2);
    EXPECT_TRUE(ShellDisplayAvailable(external));
    EXPECT_EQ(GetApplicationEventFlags().displaysChanged, 1);
    const std::vector<uikit::UIScreen*> screens = uikit::UIScreen::Screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1], external);
    EXPECT_EQ(manager.Display(external)->GetSurface(), nullptr);

    // Cleared by hand so that the 1 expected below can only come from the disconnection and not
    // from the connection before it.
    GetApplicationEventFlags().displaysChanged = 0;
    uikit::UIScreen::DisconnectScreen(external);
    EXPECT_EQ(ShellDisplayCount(), 1);
    EXPECT_FALSE(ShellDisplayAvailable(external));
    EXPECT_EQ(GetApplicationEventFlags().displaysChanged, 1);
    EXPECT_TRUE(g_Detached.empty()); // no surface, no cameras to let go
    EXPECT_NE(manager.MainDisplay(), nullptr);
}

TEST_F(SecondaryScreens, TheFirstQueryBuildsTheViewAndSurfaceAndDisconnectingDetachesCameras)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    DisplayManager& manager = DisplayManager::Instance();
    uikit::UIScreen* external = uikit::UIScreen::ConnectScreen(640, 360, 1.0);
    DisplayConnection* display = manager.Display(external);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetView(), nullptr);

    int width = 0, height = 0;
    // This size query is what builds the view, the window and the surface: the view was null just
    // before it.
    ShellDisplaySize(external, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    ASSERT_NE(display->GetView(), nullptr);
    ASSERT_NE(display->GetWindow(), nullptr);
    EXPECT_TRUE(display->GetWindow()->IsKeyAndVisible());
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    ShellDisplayRenderBuffers(external, &color, &depth);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->width, 640);
    ASSERT_NE(display->GetSurfaceGLES(), nullptr);
    // Framebuffer name 0 is the default framebuffer in GL, so a nonzero name shows that the
    // display has a framebuffer object of its own.
    EXPECT_NE(display->GetSurfaceGLES()->systemFB, 0u);

    // A requested resolution applies after the display's next present.
    ShellSetDisplayRenderingResolution(external, 320, 180);
    EXPECT_EQ(display->GetSurface()->targetWidth, 640u);
    manager.Present();
    EXPECT_EQ(display->GetSurface()->targetWidth, 320u);
    EXPECT_EQ(display->GetLayer()->GetPresentCount(), 1u);
    // Asked for again because the change from 640 to 320 may have replaced the buffers. The
    // handler must receive the pair in use at the time of disconnection.
    ShellDisplayRenderBuffers(external, &color, &depth);

    uikit::UIScreen::DisconnectScreen(external);
    ASSERT_EQ(g_Detached.size(), 1u);
    EXPECT_EQ(g_Detached[0].first, color);
    EXPECT_EQ(g_Detached[0].second, depth);
    EXPECT_EQ(ShellDisplayCount(), 1);
}

TEST_F(SecondaryScreens, WithoutADetachHandlerADisplayWithASurfaceStillGoes)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    // Takes away the handler that SetUp installed, so the disconnection has nobody to tell about
    // the surface.
    Service<const DetachCamerasFromSurface>::Set(nullptr);
    uikit::UIScreen* external = uikit::UIScreen::ConnectScreen(640, 360, 1.0);
    int width = 0, height = 0;
    ShellDisplaySize(external, &width, &height);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    ShellDisplayRenderBuffers(external, &color, &depth);
    ASSERT_NE(color, nullptr) << "a display with buffers";
    uikit::UIScreen::DisconnectScreen(external);
    EXPECT_TRUE(g_Detached.empty());
    EXPECT_EQ(ShellDisplayCount(), 1);
}

TEST_F(SecondaryScreens, TheMainScreenGetsNoViewOfItsOwn)
{
    g_Failures.clear();
    uikit::AssertionHandler previous = uikit::SetAssertionHandler(&RecordFailure);
    DisplayManager::Instance().MainDisplay()->CreateView(true);
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would otherwise leave the recorder installed.
    uikit::SetAssertionHandler(previous);
    ASSERT_EQ(g_Failures.size(), 1u);
    EXPECT_EQ(g_Failures[0], "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    EXPECT_EQ(DisplayManager::Instance().MainDisplay()->GetView(), nullptr);
}
