// The ad banner's layouts across orientations, the engine's pause while the
// player is inside an ad, the ad events raised for the next frame, and the
// interstitial's reloads.
#include "Classes/Velto/AdViews.h"
#include "Classes/VeltoViewController.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/TouchInput.h"
#include "tests/Classes/Velto/TestShellEngine.h"

#include <gtest/gtest.h>

namespace
{
class AdViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uikit::RunLoop::Main().Reset();
        iad::ResetAdSource();
        GetApplicationEventFlags() = ApplicationEventFlags();
        parent = std::make_unique<uikit::UIView>(uikit::CGRectMake(0, 0, 320, 480));
    }
    void TearDown() override
    {
        // A dropped banner leaves its parent only on a later turn, so this turn runs that work
        // while the parent still exists. Resetting the loop first would throw the work away.
        uikit::RunLoop::Main().RunOnce(false);
        uikit::RunLoop::Main().Reset();
        iad::ResetAdSource();
        GetApplicationEventFlags() = ApplicationEventFlags();
    }
    static void Turn() { uikit::RunLoop::Main().RunOnce(false); }
    static uikit::CGPoint Center(const VeltoADBanner& banner) { return banner.view()->Center(); }

    media_test::PauseLogEngine engine;
    std::unique_ptr<uikit::UIView> parent;
};
} // namespace

TEST_F(AdViews, BannerLayoutsPlaceTheBannerByItsTypeAndCode)
{
    // x and y are the banner's centre. In the rectangle rows the low two bits place it vertically
    // and the next two horizontally: 6 is 01 10 in binary, so x is at the right edge, 320 - 150 =
    // 170, and y is the middle, 480 / 2 = 240. The value 3 in a field means manual, and -1 sets
    // both fields to it.
    struct Case
    {
        int type, layout;
        double x, y;
        const char* what;
    } cases[] = {
        {0, 0, 160, 25, "standard, top, centred"},
        {0, 9, 160, 455, "standard: only bit 0 vertically, always centred"},
        {0, 2, 160, 25, "standard: bit 1 is not read"},
        {1, 6, 170, 240, "rectangle: right edge, vertically centred"},
        {1, 0, 150, 125, "rectangle: top left"},
        {1, 10, 160, 240, "rectangle: centred both ways"},
        {1, 15, 40, 400, "rectangle: both fields manual"},
        {1, -1, 40, 400, "rectangle: manual"},
        {0, -1, 160, 400, "standard, manual: centred, manual y"},
    };
    for (const Case& c : cases)
    {
        VeltoADBanner banner(parent.get(), c.layout, c.type, engine);
        // Only layouts with a manual field use this point. The last row takes its y of 400 but
        // keeps x centred at 160.
        banner.positionForUserLayout(uikit::CGPoint{40, 400});
        banner.showBanner(true);
        EXPECT_EQ(Center(banner).x, c.x) << c.what;
        EXPECT_EQ(Center(banner).y, c.y) << c.what;
        const double w = c.type == 1 ? 300 : 320, h = c.type == 1 ? 250 : 50;
        EXPECT_EQ(banner.view()->GetBounds().size.width, w) << c.what;
        EXPECT_EQ(banner.view()->GetBounds().size.height, h) << c.what;
        // The touch input measures touches on the banner where it lies.
        EXPECT_EQ(banner.touchView().x, float(c.x - w / 2)) << c.what;
        // Answers this banner's load while it is still alive, and takes out the view that the
        // previous case's banner left in the parent.
        Turn();
    }
}

TEST_F(AdViews, AHiddenBannerSitsBelowTheParentAndARotationHidesItForItsDuration)
{
    VeltoADBanner banner(parent.get(), 1, 0, engine);
    EXPECT_FALSE(banner.adVisible());
    // The centre lies a whole banner height under the parent's edge, so the top of the banner is
    // at 505, out of the 480 high parent.
    EXPECT_EQ(Center(banner).y, 480 + 50); // created hidden, off screen
    banner.showBanner(true);
    EXPECT_EQ(Center(banner).y, 455);
    banner.showBanner(false);
    EXPECT_EQ(Center(banner).y, 530);

    banner.showBanner(true);
    uikit::NotificationCenter::Default().Post(kVeltoInterfaceWillChangeOrientation, nullptr);
    EXPECT_TRUE(banner.view()->IsHidden());
    // The bounds change between the two notifications, because the second one lays the banner out
    // from the size it then finds.
    parent->SetBounds(uikit::CGRectMake(0, 0, 480, 320));
    uikit::NotificationCenter::Default().Post(kVeltoInterfaceDidChangeOrientation, nullptr);
    EXPECT_FALSE(banner.view()->IsHidden());
    // Landscape: the banner spans the new width and is 32 high.
    EXPECT_EQ(banner.view()->GetBounds().size.width, 480);
    EXPECT_EQ(Center(banner).x, 240);
    EXPECT_EQ(Center(banner).y, 320 - 16);
}

TEST_F(AdViews, BannerEventsAreRaisedForTheNextFrameAndAnActionPausesTheEngine)
{
    VeltoADBanner banner(parent.get(), 0, 0, engine);
    // Creating the banner already asks for an ad, but the flag waits for the loop's turn.
    EXPECT_EQ(GetApplicationEventFlags().bannerLoaded, 0);
    Turn(); // the ad source answers
    EXPECT_EQ(GetApplicationEventFlags().bannerLoaded, 1);
    banner.showBanner(true);

    // An action inside the application pauses until it finishes.
    ASSERT_TRUE(banner.view()->Tap(false));
    EXPECT_EQ(engine.calls, std::vector<std::string>{"pause"});
    banner.view()->FinishAction();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_EQ(GetApplicationEventFlags().bannerActionFinished, 1);
    // One that leaves the application does not pause (it still resumes at its end).
    ASSERT_TRUE(banner.view()->Tap(true));
    EXPECT_EQ(engine.calls.size(), 2u);

    // A failed load hides the banner and says why.
    iad::SetNextLoadsFail(1, "No ad available");
    testing::internal::CaptureStdout();
    banner.view()->Load();
    Turn();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: No ad available\n");
    EXPECT_EQ(GetApplicationEventFlags().bannerFailed, 1);
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(Center(banner).y, 530);
}

TEST_F(AdViews, ABannerLeavesItsParentOnALaterTurnWhenDropped)
{
    auto banner = std::make_unique<VeltoADBanner>(parent.get(), 0, 0, engine);
    ASSERT_EQ(parent->GetSubviews().size(), 1u);
    banner.reset();
    EXPECT_EQ(parent->GetSubviews().size(), 1u);
    // This one turn does two things: it removes the view and it lets the ad source answer the load
    // that the banner asked for when it was created.
    Turn();
    EXPECT_TRUE(parent->GetSubviews().empty());
    EXPECT_EQ(GetApplicationEventFlags().bannerLoaded, 0); // no delegate left to tell
}

TEST_F(AdViews, AnInterstitialPausesWhileShownAndReloadsAfterUse)
{
    VeltoDefaultViewController controller;
    for (bool autoReload : {true, false})
    {
        // The load count is compared at the end of each pass, so it has to start afresh: 2 is the
        // first load and the reload, 1 is the first load alone.
        iad::ResetAdSource();
        engine.calls.clear();
        VeltoInterstitialAd ad(&controller, autoReload, engine);
        Turn();
        EXPECT_EQ(GetApplicationEventFlags().interstitialLoaded, 1);
        GetApplicationEventFlags().interstitialLoaded = 0;
        ASSERT_TRUE(ad.interstitial()->IsLoaded());
        ad.show();
        EXPECT_TRUE(ad.interstitial()->IsPresented());
        EXPECT_EQ(engine.calls, std::vector<std::string>{"pause"});
        ad.interstitial()->Close();
        EXPECT_EQ(engine.calls, (std::vector<std::string>{"pause", "resume"}));
        // The first turn replaces the used ad, or drops it without auto-reload. The second lets a
        // replacement's load be answered before the loads are counted.
        Turn(); // the reload after the finished ad
        EXPECT_EQ(ad.interstitial() != nullptr, autoReload);
        Turn();
        EXPECT_EQ(iad::GetAdLoadCount(), autoReload ? 2 : 1);
        // The listener went with the resume: another appearance does nothing.
        controller.ViewWillAppear();
        EXPECT_EQ(engine.calls.size(), 2u);
    }
}

TEST_F(AdViews, AnInterstitialThatFailsToLoadReloadsEvenWithoutAutoReload)
{
    VeltoDefaultViewController controller;
    // Set before the ad exists, since creating it starts the load. The count of 1 lets the reload
    // succeed.
    iad::SetNextLoadsFail(1, "Ad inventory unavailable");
    VeltoInterstitialAd ad(&controller, false, engine);
    testing::internal::CaptureStdout();
    // On this turn the failure is reported and a new ad takes the failed one's place; that ad is
    // loaded only after the next turn.
    Turn();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADInterstitialAd error: Ad inventory unavailable\n");
    ASSERT_NE(ad.interstitial(), nullptr);
    Turn();
    EXPECT_TRUE(ad.interstitial()->IsLoaded());
    EXPECT_EQ(iad::GetAdLoadCount(), 2);
    EXPECT_EQ(GetApplicationEventFlags().interstitialLoaded, 1);

    // Unloaded by the system: no reload without auto-reload.
    ad.interstitial()->Unload();
    // The ad is gone at once, without a turn of the loop.
    EXPECT_EQ(ad.interstitial(), nullptr);
}
