// The screen manager's base: pending resolution requests, the orientation
// mask and settings, and the flags the focus and third-flag operations pass on.
#include "Runtime/camera/ScreenManager.h"
#include "core/base/Service.h"
#include "Runtime/ios/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for a platform: it records what the base class passes down and gives fixed answers,
// 640 by 480 at 50, so each value filled in by the base can be recognised.
class RecordingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    Resolution QueryActiveResolution() const override { return Resolution{640, 480, 50}; }
    bool ApplyResolutionNow(int width, int height, bool fullScreen, int refreshRate) override
    {
        // The bool becomes 1 or 0 because a request stores full screen as an int, where -1 means
        // not asked for.
        applied.push_back({width, height, fullScreen ? 1 : 0, refreshRate});
        return true;
    }
    bool QueryPlatformFlag1() const override { return false; }
    void SetPlatformFlag1(bool on) override { flag1.push_back(on); }
    void SetPlatformFlag2(bool on) override { flag2.push_back(on); }

    std::vector<ResolutionRequest> applied;
    std::vector<bool> flag1, flag2;
};
} // namespace

TEST(ScreenManagerBaseTest, RequestsFillTheirGapsFromTheCurrentState)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_TRUE(screen.applied.empty()) << "no request: nothing is applied";

    // -1 marks a field as left open. Only the width is asked for, so the height, full-screen state
    // and refresh rate must come from the current state.
    screen.RequestResolution(1024, -1, -1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0].width, 1024);
    EXPECT_EQ(screen.applied[0].height, 480);
    EXPECT_EQ(screen.applied[0].fullScreen, 0) << "the current full-screen state";
    EXPECT_EQ(screen.applied[0].refreshRate, 50);
    // Applying resets the fields to -1, so the same request is not applied again on the next call.
    EXPECT_EQ(screen.GetResolutionRequest().width, -1);
    EXPECT_EQ(screen.GetResolutionRequest().fullScreen, -1);
    EXPECT_FALSE(screen.ApplyRequestedResolution()) << "the request was cleared";

    // Every field is given, so none may be replaced by the current state. This is the second
    // recorded call, hence index 1 below.
    screen.RequestResolution(800, 600, 1, 30);
    screen.ApplyRequestedResolution();
    EXPECT_EQ(screen.applied[1].fullScreen, 1);
    EXPECT_EQ(screen.applied[1].refreshRate, 30);
}

TEST(ScreenManagerBaseTest, OrientationMaskAndSettings)
{
    RecordingScreen screen;
    const bool allowed[4] = {true, false, true, false};
    screen.InitOrientationsFromSettings(allowed);
    // Index 2 of the settings is orientation 4 (bit 8).
    EXPECT_EQ(screen.GetAllowedAutorotateMask(), kAutorotateToPortrait | kAutorotateToLandscapeRight);
    // Switching one bit on and off again must leave the other two as they were.
    screen.SetOrientationAllowed(kAutorotateToLandscapeLeft, true);
    screen.SetOrientationAllowed(kAutorotateToLandscapeLeft, false);
    EXPECT_EQ(screen.GetAllowedAutorotateMask(), kAutorotateToPortrait | kAutorotateToLandscapeRight);

    const struct
    {
        // The settings order differs from the orientation values: setting 2 gives 4 and setting 3
        // gives 3. Setting 4 also gives 3.
        int setting, requested;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 3}};
    for (const auto& c : cases)
    {
        screen.SetDefaultOrientationFromSettings(c.setting);
        EXPECT_EQ(screen.GetRequestedOrientationField(), c.requested) << c.setting;
    }
    // The loop changed only the requested field, last to 3, so the current orientation still reads
    // 1.
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
}

TEST(ScreenManagerBaseTest, FlagsAndNeutralAnswers)
{
    RecordingScreen screen;
    EXPECT_TRUE(screen.GetFocusState());
    // Gaining focus passes nothing down; only losing it reaches platform flag 2.
    screen.SetFocusState(true);
    EXPECT_TRUE(screen.flag2.empty());
    screen.SetFocusState(false);
    EXPECT_FALSE(screen.GetFocusState());
    ASSERT_EQ(screen.flag2.size(), 1u);
    EXPECT_FALSE(screen.flag2[0]) << "losing focus releases the cursor";

    // The value set here is kept in the manager. What reaches the platform is the answer of
    // QueryPlatformFlag1, which is false in this class, so true goes in and false is recorded.
    screen.SetThirdFlag(true);
    EXPECT_TRUE(screen.GetThirdFlag());
    ASSERT_EQ(screen.flag1.size(), 1u);
    EXPECT_FALSE(screen.flag1[0]) << "platform flag 1 gets its own answer back";

    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_TRUE(screen.ListResolutions().empty());
    // Comes from QueryActiveResolution, unlike the neutral defaults above.
    EXPECT_EQ(screen.GetActiveResolution().refreshRate, 50);
    EXPECT_EQ(screen.QueryDisplayValue1(), 0);
}

namespace
{
// At namespace scope because the factory's callbacks capture nothing and can reach only static
// data.
int gCreated = 0;
std::vector<ScreenManager*> gDestroyed;
} // namespace

TEST(ScreenManagerGlobalTest, ThePlatformsFactoryMakesAndDeletesTheOneManager)
{
    const bool hadManager = GetScreenManagerPtr() != nullptr;
    // Done while the previous factory is still registered, and before the test counts anything, so
    // the old manager does not appear in gDestroyed.
    DestroyScreenManager();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);

    // Static, because the service and the manager pointer refer to these objects by address. The
    // destroy callback only records the pointer, since this object was not made with new.
    static RecordingScreen made;
    static ScreenManagerFactory factory;
    factory.create = []() -> ScreenManager*
    {
        ++gCreated;
        return &made;
    };
    factory.destroy = [](ScreenManager* manager) { gDestroyed.push_back(manager); };
    Service<const ScreenManagerFactory>::Set(&factory);
    InitializeScreenManager();
    InitializeScreenManager();
    EXPECT_EQ(gCreated, 1) << "a second initialization keeps the manager";
    EXPECT_EQ(GetScreenManagerPtr(), &made);
    EXPECT_EQ(&GetScreenManager(), &made);
    DestroyScreenManager();
    DestroyScreenManager();
    // The second destroy finds no manager and does not call the factory, so there is a single
    // entry.
    EXPECT_EQ(gDestroyed, std::vector<ScreenManager*>{&made});
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);

    Service<const ScreenManagerFactory>::Set(nullptr);
    InitializeScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr) << "no factory, no manager";

    // Puts a platform factory back for the tests that follow. A manager is created again only if
    // one existed at the start.
    InstallScreenManagerIPhone();
    if (hadManager)
        InitializeScreenManager();
}
