// The screen state behind the screen manager: surface updates, the
// resolution swap rule, requests and the refused operations.
#include "Platform/uikit/UIKit.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "tests/ios/IosTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The screen state and the manager are global, so the fixture renews both around each test.
class Screen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state is reset before the new manager is made, so the manager starts from a fresh
        // state. Destroying first also covers a manager left over from elsewhere.
        ResetScreenState();
        DestroyScreenManager();
        InitializeScreenManager();
    }
    void TearDown() override { DestroyScreenManager(); }
    ScreenManager& Manager() { return GetScreenManager(); }
};
} // namespace

TEST_F(Screen, SurfaceUpdatesTurnAContradictingOrientationByAQuarter)
{
    struct Case
    {
        uint32_t w, h;
        int orientation, expected;
    };
    // Orientations 1 and 2 go with a tall surface, 3 and 4 with a wide one. On a contradiction 3
    // becomes 2, 4 becomes 1, 1 becomes 3 and 2 becomes 4. A square surface contradicts nothing.
    const Case cases[] = {
        {1536, 2048, 3, 2}, {1536, 2048, 4, 1}, {2048, 1536, 1, 3}, {2048, 1536, 2, 4},
        {1536, 2048, 1, 1}, {2048, 1536, 4, 4}, {1000, 1000, 2, 2}, {1000, 1000, 3, 3},
    };
    for (const Case& c : cases)
    {
        ResetScreenState();
        EXPECT_EQ(UpdateSurfaceSizeAndOrientation(c.w, c.h, c.orientation), c.expected)
            << c.w << "x" << c.h << " orientation " << c.orientation;
        EXPECT_EQ(GetScreenState().orientation, c.expected);
        EXPECT_EQ(Manager().GetWidth(), static_cast<int>(c.w));
        EXPECT_EQ(Manager().GetHeight(), static_cast<int>(c.h));
    }
}

TEST_F(Screen, AnUnknownOrientationStoresOnlyTheSurface)
{
    // The rendering size is set to 10 x 20 beforehand, so the checks below can tell that an update
    // with orientation 0 leaves it alone.
    SetRenderingSizeFromSurface(10, 20);
    EXPECT_EQ(UpdateSurfaceSizeAndOrientation(640, 480, 0), 0);
    EXPECT_EQ(GetScreenState().surfaceWidth, 640);
    EXPECT_EQ(GetScreenState().surfaceHeight, 480);
    EXPECT_EQ(Manager().GetWidth(), 10);
    EXPECT_EQ(Manager().GetHeight(), 20);
}

TEST_F(Screen, RequestsFollowTheShapeOfTheOrientation)
{
    UpdateSurfaceSizeAndOrientation(750, 1334, 1);
    // Orientation 1 is tall and 1024 x 768 is wide, so the request is stored swapped, as 768 x
    // 1024.
    Manager().RequestResolution(1024, 768, true, -1);
    EXPECT_EQ(GetScreenState().requestedWidth, 768);
    EXPECT_EQ(GetScreenState().requestedHeight, 1024);
    int w = 0, h = 0;
    GetRenderingResolution(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 1024);

    // Automatic rotation: the current orientation decides.
    Manager().RequestOrientation(5);
    // 5 stands for automatic rotation. It stays stored as requested, while GetRequestedOrientation
    // answers with the current orientation, here 1.
    EXPECT_TRUE(IsAutorotationRequested());
    EXPECT_EQ(GetRequestedOrientation(), 1);
    // 1334 x 750 agrees with orientation 3, so nothing is corrected, but the stored request is
    // swapped again to stay wide.
    EXPECT_EQ(UpdateSurfaceSizeAndOrientation(1334, 750, 3), 3);
    EXPECT_EQ(GetScreenState().requestedWidth, 1024);
    EXPECT_EQ(GetScreenState().requestedHeight, 768);
    EXPECT_EQ(Manager().GetWidth(), 1024);
    EXPECT_EQ(GetScreenState().requestedOrientation, 5) << "a requested 5 stays";
    EXPECT_EQ(GetRequestedOrientation(), 3);

    // A fixed request turns into the corrected orientation.
    Manager().RequestOrientation(1);
    // The request turns tall as soon as the orientation is requested, before any new surface
    // arrives.
    EXPECT_EQ(GetScreenState().requestedWidth, 768);
    // A wide surface contradicts 1, which becomes 3, and the fixed request takes over that 3. The
    // automatic 5 above was not replaced.
    EXPECT_EQ(UpdateSurfaceSizeAndOrientation(2048, 1536, 1), 3);
    EXPECT_EQ(GetScreenState().requestedOrientation, 3);
}

TEST_F(Screen, ANonPositiveRequestMeansTheSurfaceSize)
{
    for (int requested : {0, -1})
    {
        ResetScreenState();
        Manager().RequestResolution(requested, requested, true, -1);
        UpdateSurfaceSizeAndOrientation(640, 960, 1);
        int w = 0, h = 0;
        GetRenderingResolution(&w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 960);
    }
}

TEST_F(Screen, PendingChangesApplyThroughTheScreenState)
{
    UpdateSurfaceSizeAndOrientation(640, 960, 1);
    EXPECT_FALSE(Manager().ApplyRequestedResolution());
    // One positive side is enough to make a change pending. Applying it clears the request, so a
    // second call has nothing to do and returns false.
    Manager().RequestResolution(320, -1, true, -1);
    EXPECT_TRUE(Manager().ApplyRequestedResolution());
    EXPECT_EQ(Manager().GetResolutionRequest().width, -1) << "the request is cleared";
    EXPECT_FALSE(Manager().ApplyRequestedResolution());
    EXPECT_EQ(Manager().QueryActiveResolution().refreshRate, 60);
}

TEST_F(Screen, SleepTimeoutFollowsTheIdleTimer)
{
    // The number of seconds is not kept. The getter derives its answer from the idle timer: 15
    // while the timer runs, -1 when it is disabled.
    Manager().SetSleepTimeout(30);
    EXPECT_FALSE(uikit::UIApplication::SharedApplication().IsIdleTimerDisabled());
    EXPECT_EQ(Manager().GetSleepTimeout(), 15);
    Manager().SetSleepTimeout(-1);
    EXPECT_TRUE(uikit::UIApplication::SharedApplication().IsIdleTimerDisabled());
    EXPECT_EQ(Manager().GetSleepTimeout(), -1);
}

TEST_F(Screen, SettingTheOrientationDirectlyIsRefused)
{
    ios_test::ConsoleCapture console;
    UpdateSurfaceSizeAndOrientation(640, 960, 1);
    // The call changes nothing and writes a console line; the orientation comes from the surface
    // updates only.
    Manager().SetScreenOrientation(3);
    EXPECT_EQ(Manager().GetScreenOrientation(), 1);
    EXPECT_TRUE(console.HasConsoleLine("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"));
}

TEST_F(Screen, AutorotationMaskBitsAskTheShellAgain)
{
    // The counter is shared by the whole process, so the test compares with its earlier value.
    const int before = uikit::UIViewController::GetAttemptRotationCount();
    // Two bits set in one call make one rotation attempt, and clearing a bit below makes another,
    // hence before + 2.
    Manager().SetOrientationAllowed(kAutorotateToPortrait | kAutorotateToLandscapeRight, true);
    EXPECT_TRUE(IsAutorotationAllowed(1));
    EXPECT_FALSE(IsAutorotationAllowed(2));
    EXPECT_FALSE(IsAutorotationAllowed(3));
    EXPECT_TRUE(IsAutorotationAllowed(4));
    Manager().SetOrientationAllowed(kAutorotateToPortrait, false);
    EXPECT_FALSE(IsAutorotationAllowed(1));
    EXPECT_EQ(uikit::UIViewController::GetAttemptRotationCount(), before + 2);
    EXPECT_FLOAT_EQ(Manager().GetDPI(), static_cast<float>(uikit::UIScreen::MainScreen().GetDPI()));
}
