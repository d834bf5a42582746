// Deferred application events: one dispatch per raised flag, in a fixed
// order, inside the frame.
#include "Platform/uikit/UIKit.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/ios/IosTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

// Nine setter calls raise seven distinct flags, and two flags are raised twice to show that
// repeats collapse. The receiver implements just the pause message, so the other flags have
// nothing to record.
TEST(ApplicationEvents, FlagsCollapseAndClearInOneFrame)
{
    Velto::GameObject& go = ios_test::NewReceiver("Listener");
    // The list is shared by the whole process, so entries left by an earlier test would break the
    // exact comparison below.
    ios_test::Received().clear();
    SetResignedActiveFlag();
    SetBecameActiveFlag();
    SetBannerLoadedFlag();
    SetBannerLoadedFlag();
    SetDisplaysChangedFlag();
    SetDisplaysChangedFlag();
    SetBannerActionFinishedFlag();
    SetBannerFailedFlag();
    SetInterstitialLoadedFlag();
    // No managed methods are looked up here: only the engine messages run.
    ProcessApplicationEvents();
    const ApplicationEventFlags& flags = GetApplicationEventFlags();
    const ApplicationEventFlags zero = {};
    // Comparing the whole struct with a zeroed one catches a flag that stays set, including one
    // the receiver can't observe.
    EXPECT_EQ(std::memcmp(&flags, &zero, sizeof(zero)), 0);
    EXPECT_EQ(ios_test::Received(), (std::vector<std::string>{"OnApplicationPause:true", "OnApplicationPause:false"}));
    ProcessApplicationEvents();
    EXPECT_EQ(ios_test::Received().size(), 2u) << "a consumed flag fires once";
    DestroyObjectImmediate(&go, false);
}

TEST(ApplicationEvents, TheEnginesKeyboardShowsAtTheNextRepaint)
{
    {
        // Construction raises the show request and nothing more; ShowKeyboardIfRequested puts the
        // keyboard on screen and consumes the request. SetActive, in contrast, takes effect
        // without waiting for a repaint.
        KeyboardOnScreen keyboard("hello", 3, true, false, false, false, "name");
        EXPECT_TRUE(IsKeyboardShowRequested());
        ShowKeyboardIfRequested();
        EXPECT_TRUE(keyboard.IsActive());
        EXPECT_FALSE(IsKeyboardShowRequested());
        EXPECT_EQ(keyboard.GetText(), "hello");
        keyboard.SetActive(false);
        EXPECT_FALSE(keyboard.IsActive()) << "hidden at once";
        keyboard.SetActive(true);
        EXPECT_TRUE(keyboard.IsActive()) << "shown at once";
    }
    // The inner scope has ended, so Hide runs here with no keyboard object left.
    KeyboardOnScreen::Hide();
    EXPECT_FALSE(ShellKeyboardIsActive());
    ShowKeyboardIfRequested();
    EXPECT_FALSE(ShellKeyboardIsActive()) << "no request, nothing shown";
}

TEST(PlatformUtilities, MD5AndOpenURL)
{
    uint8_t digest[16];
    EXPECT_TRUE(ComputeMD5("abc", 3, digest));
    const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(digest, expected, 16), 0);

    uikit::UIApplication& app = uikit::UIApplication::SharedApplication();
    // The application object is shared, so its list of opened URLs is emptied first. Malformed
    // text and null must then add no entry.
    app.Reset();
    OpenURL("https://example.org/a?b=c");
    OpenURL("not a url");
    OpenURL(nullptr);
    EXPECT_EQ(app.GetOpenedURLs(), (std::vector<std::string>{"https://example.org/a?b=c"}));
}
