// The four ad events reach managed code at the next frame: a banner's load,
// failure and finished action and an interstitial's load each raise their
// flag, and the frame's application-event step calls the managed method the
// scripting manager looked up (once, however often the flag was raised).
#include "Classes/Velto/AdViews.h"
#include "Classes/VeltoViewController.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "tests/Classes/Velto/TestShellEngine.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace adevents
{
std::vector<std::string> gFired;
void BannerWasClicked()
{
    gFired.push_back("FireBannerWasClicked");
}
void BannerWasLoaded()
{
    gFired.push_back("FireBannerWasLoaded");
}
void BannerFailedToLoad()
{
    gFired.push_back("FireBannerFailedToLoad");
}
void InterstitialWasLoaded()
{
    gFired.push_back("FireInterstitialWasLoaded");
}
} // namespace adevents

// The game's side of the ad classes, as scripts would have them.
AMBREL_REGISTER(AdEventsTestClasses)
{
    using namespace ambrel;
    DefineClass("VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView", sizeof(ambrel::Object))
        .Method<&adevents::BannerWasClicked>("FireBannerWasClicked", kMethodPrivate)
        .Method<&adevents::BannerWasLoaded>("FireBannerWasLoaded", kMethodPrivate)
        .Method<&adevents::BannerFailedToLoad>("FireBannerFailedToLoad", kMethodPrivate);
    DefineClass("VeltoEngine.dll", "VeltoEngine.iOS", "ADInterstitialAd", sizeof(ambrel::Object))
        .Method<&adevents::InterstitialWasLoaded>("FireInterstitialWasLoaded", kMethodPrivate);
}

namespace
{
std::vector<ScriptingImagePtr> g_Images;
CommonScriptingClasses g_Common;

class AdEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        static bool filled = false;
        if (!filled)
        {
            g_Images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll")};
            SetScriptingManagerTables(&g_Images, &g_Common);
            // Entries of assemblies this program does not load only log.
            velto::test::ScopedLogCapture quiet;
            FillCommonScriptingClasses(g_Common);
            filled = true;
        }
        SetScriptingManagerTables(&g_Images, &g_Common);
        uikit::RunLoop::Main().Reset();
        iad::ResetAdSource();
        GetApplicationEventFlags() = ApplicationEventFlags();
        adevents::gFired.clear();
        parent = std::make_unique<uikit::UIView>(uikit::CGRectMake(0, 0, 320, 480));
    }
    void TearDown() override
    {
        uikit::RunLoop::Main().RunOnce(false);
        uikit::RunLoop::Main().Reset();
        GetApplicationEventFlags() = ApplicationEventFlags();
    }
    static void Turn() { uikit::RunLoop::Main().RunOnce(false); }
    // The application-event step of the next player-loop frame.
    static std::vector<std::string> NextFrame()
    {
        adevents::gFired.clear();
        ProcessApplicationEvents();
        return adevents::gFired;
    }

    media_test::PauseLogEngine engine;
    std::unique_ptr<uikit::UIView> parent;
};
} // namespace

TEST_F(AdEvents, TheManagedMethodsAreFoundByName)
{
    EXPECT_NE(g_Common.adBannerView_FireBannerWasLoaded, nullptr);
    EXPECT_NE(g_Common.adBannerView_FireBannerWasClicked, nullptr);
    EXPECT_NE(g_Common.adBannerView_FireBannerFailedToLoad, nullptr);
    EXPECT_NE(g_Common.adInterstitialAd_FireInterstitialWasLoaded, nullptr);
}

TEST_F(AdEvents, ABannerAndAnInterstitialRaiseTheirFourEventsAtTheNextFrame)
{
    VeltoDefaultViewController controller;
    VeltoADBanner banner(parent.get(), 0, 0, engine);
    VeltoInterstitialAd interstitial(&controller, true, engine);
    EXPECT_TRUE(NextFrame().empty()) << "nothing before the ads answer";
    Turn();
    // Both loads, in the step's fixed order; nothing inside the shell's turn.
    EXPECT_TRUE(adevents::gFired.empty());
    EXPECT_EQ(NextFrame(), (std::vector<std::string>{"FireBannerWasLoaded", "FireInterstitialWasLoaded"}));
    EXPECT_TRUE(NextFrame().empty()) << "a flag fires once";

    banner.showBanner(true);
    ASSERT_TRUE(banner.view()->Tap(false));
    banner.view()->FinishAction();
    EXPECT_EQ(NextFrame(), std::vector<std::string>{"FireBannerWasClicked"});

    iad::SetNextLoadsFail(1, "No ad available");
    testing::internal::CaptureStdout();
    banner.view()->Load();
    Turn();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NextFrame(), std::vector<std::string>{"FireBannerFailedToLoad"});
}

TEST_F(AdEvents, TwoLoadsBeforeAFrameFireOnce)
{
    VeltoADBanner banner(parent.get(), 0, 0, engine);
    Turn();
    banner.view()->Load();
    Turn();
    EXPECT_EQ(NextFrame(), std::vector<std::string>{"FireBannerWasLoaded"});
}
