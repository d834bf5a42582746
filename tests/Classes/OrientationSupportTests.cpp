// Orientation codes and transforms, launch image names, and the launch
// screen's supported orientations.
#include "Classes/OrientationSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace uikit;

namespace
{
// Checks the orientation code arithmetic with plain tests and the launch screen with a fixture.
// The fixture's tests first write a settings file into a temporary bundle folder and set up the
// shared screen and device, then read the settings or show the splash screen, and compare picture
// names, orientation masks and views. Bundle, screen, device and splash screen are state shared by
// the whole process, so the fixture's teardown puts them back for the next test.
CGAffineTransform Degrees(double d)
{
    // The rotation call takes radians: 90 becomes pi/2, which gives a of about 0 and b of 1.
    return CGAffineTransformMakeRotation(d * M_PI / 180.0);
}

// A bundle folder with the given keys; removed at the end of the test.
class LaunchScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        m_Dir = std::filesystem::temp_directory_path() / ("velto-launch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        m_SavedVersion = UIDevice::CurrentDevice().GetSystemVersion();
    }
    void TearDown() override
    {
        // Needed because some tests end with the splash screen showing. Others have hidden it or
        // never showed it, so hiding must also work with nothing there.
        HideSplashScreen();
        Bundle::Main().SetBundlePath(std::string());
        UIDevice::CurrentDevice().SetSystemVersion(m_SavedVersion);
        UIDevice::CurrentDevice().SetUserInterfaceIdiom(UIUserInterfaceIdiomPhone);
        // Pixels, not points: 750 x 1334 at scale 2 is a 375 x 667 point screen.
        UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
        std::filesystem::remove_all(m_Dir);
    }
    void Keys(const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the bundle is pointed at the folder. A second call replaces the earlier keys.
        std::ofstream(m_Dir / "Info.txt") << text;
        Bundle::Main().SetBundlePath(m_Dir.string());
    }
    void Device(double widthPoints, double heightPoints, double scale, bool pad, const char* version)
    {
        // Sizes come in as points and are configured as pixels: 375 x 667 at scale 2 becomes 750 x
        // 1334.
        UIScreen::MainScreen().Configure(static_cast<int>(widthPoints * scale), static_cast<int>(heightPoints * scale),
                                         scale, 326.0);
        UIDevice::CurrentDevice().SetUserInterfaceIdiom(pad ? UIUserInterfaceIdiomPad : UIUserInterfaceIdiomPhone);
        UIDevice::CurrentDevice().SetSystemVersion(version);
    }
    std::filesystem::path m_Dir;
    std::string m_SavedVersion;
};
} // namespace

TEST(Orientation, AfterTransformTurnsByQuarterTurns)
{
    struct Case
    {
        int code;
        double degrees;
        int expected;
    };
    // A turn of +90 walks the codes 1, 3, 2, 4 and back to 1; -90 walks the same ring backwards,
    // and a half turn skips one place, so 3 becomes 4.
    const Case cases[] = {
        {1, 90, 3},  {1, -90, 4}, {1, 180, 2},  {2, 90, 4},   {2, -90, 3}, {2, -180, 1}, {3, 90, 2},
        {3, -90, 1}, {3, 180, 4}, {4, 90, 1},   {4, -90, 2},  {4, 180, 3}, {1, 0, 1},    {4, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.code, Degrees(c.degrees)), c.expected)
            << c.code << " turned by " << c.degrees;
    // Code 0 is not on the ring: it comes back unchanged and the angle is reported in degrees.
    // Capturing has to start before the call that prints.
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(90)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
}

TEST(Orientation, CodesMasksAndRotations)
{
    // The mask is 1 shifted left by the code, so 3 gives 8; a code past 4 gives an empty mask.
    EXPECT_EQ(OrientationMaskValue(1), 2u);
    EXPECT_EQ(OrientationMaskValue(2), 4u);
    EXPECT_EQ(OrientationMaskValue(3), 8u);
    EXPECT_EQ(OrientationMaskValue(4), 16u);
    EXPECT_EQ(OrientationMaskValue(5), 0u);
    // An out-of-range code falls back to 1, not to the nearest valid code, 4.
    EXPECT_EQ(ClampOrientation(6), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
    // Between two codes: undoing the first and applying the second.
    for (int from = 1; from <= 4; ++from)
        for (int to = 1; to <= 4; ++to)
        {
            const CGAffineTransform t = TransformBetweenOrientations(from, to);
            // Concatenation applies its left operand first, so t must undo "from" and then apply
            // "to". For a pure rotation a and b fix the whole matrix, and equal codes must give no
            // turn.
            const CGAffineTransform direct =
                CGAffineTransformConcat(RotationForOrientation(from), t);
            EXPECT_NEAR(direct.a, RotationForOrientation(to).a, 1e-9);
            EXPECT_NEAR(direct.b, RotationForOrientation(to).b, 1e-9);
        }
    EXPECT_EQ(RotationForOrientation(0).a, 1.0);
    EXPECT_EQ(RotationForOrientation(5).b, 0.0);
}

TEST(Orientation, RotatingAViewSwapsItsBounds)
{
    UIDevice::CurrentDevice().SetSystemVersion("9.3");
    UIViewController controller;
    controller.SetInterfaceOrientation(1);
    UIView view(CGRectMake(0, 0, 320, 480));
    RotateViewToOrientation(controller, view, 3);
    EXPECT_NEAR(view.GetBounds().size.width, 480, 1e-9);
    EXPECT_NEAR(view.GetBounds().size.height, 320, 1e-9);
    // Turning back must swap the bounds again and end at no rotation; a of 1 rules out a leftover
    // half turn, which would give -1.
    RotateViewToOrientation(controller, view, 1);
    EXPECT_NEAR(view.GetBounds().size.width, 320, 1e-9);
    EXPECT_NEAR(view.GetTransform().a, 1.0, 1e-9);
}

TEST_F(LaunchScreen, ImageNamesFollowDeviceScreenAndOrientation)
{
    struct Case
    {
        double w, h, scale;
        bool pad;
        const char* orientations;
        int code;
        const char* expected;
    };
    // The listed orientations can outweigh the code: the landscape-only pad asked for code 1 still
    // gets the Landscape name. A 480 point phone has no height part, and the last row keeps @2x on
    // a scale 3 screen, so the suffix there does not follow the scale.
    const Case cases[] = {
        {375, 667, 2, false, "UIInterfaceOrientationPortrait", 1, "LaunchImage-800-667h@2x"},
        {414, 736, 3, false, "UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight", 4,
         "LaunchImage-800-Landscape-736h@3x"},
        {320, 568, 2, false, "UIInterfaceOrientationPortrait", 1, "LaunchImage-700-568h@2x"},
        {320, 480, 2, false, "UIInterfaceOrientationPortrait", 1, "LaunchImage-700@2x"},
        {768, 1024, 2, true, "UIInterfaceOrientationPortrait", 1, "LaunchImage-700-Portrait@2x~ipad"},
        {768, 1024, 1, true, "UIInterfaceOrientationLandscapeLeft", 1, "LaunchImage-700-Landscape~ipad"},
        {375, 667, 3, false, "UIInterfaceOrientationPortrait", 1, "LaunchImage-800-667h@2x"},
    };
    for (const Case& c : cases)
    {
        Keys(std::string("UISupportedInterfaceOrientations = ") + c.orientations + "\n");
        Device(c.w, c.h, c.scale, c.pad, "9.3");
        EXPECT_EQ(LaunchImageName(ReadLaunchScreenSettings(), c.code), c.expected);
    }
}

TEST_F(LaunchScreen, LandscapeOnlyPhoneWithoutLaunchFileSupportsBothLandscapesAndTurnsToPortrait)
{
    Keys("UISupportedInterfaceOrientations = UIInterfaceOrientationLandscapeLeft, "
         "UIInterfaceOrientationLandscapeRight\n");
    Device(375, 667, 2, false, "9.3");
    UIWindow window(UIScreen::MainScreen().GetBounds());
    ShowSplashScreen(window);
    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(window.GetRootViewController(), controller);
    // Codes 3 and 4, the two landscapes.
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 8u | 16u);
    EXPECT_NEAR(SplashScreen::Instance()->GetTransform().a, 1.0, 1e-9) << "turned to code 1";
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "LaunchImage-800-667h@2x");
    EXPECT_EQ(SplashScreen::Instance()->GetImagePath(), "") << "a missing picture is no error";
    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(window.GetSubviews().empty());
}

TEST_F(LaunchScreen, PortraitSupportDropsLandscapeWithoutOrientationSpecificPictures)
{
    Keys("UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft\n"
         "UILaunchStoryboardName = LaunchScreen-iPhone\n");
    Device(375, 667, 2, false, "9.3");
    // With a picture present, the launch-screen file is seen to win by precedence and not because
    // the picture is missing.
    std::ofstream(m_Dir / "LaunchImage-800-667h@2x.png") << "png";
    UIWindow window(UIScreen::MainScreen().GetBounds());
    ShowSplashScreen(window);
    SplashScreenController* controller = SplashScreenController::Instance();
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(controller->GetSettings().useLaunchScreenFile);
    EXPECT_NE(SplashScreen::Instance()->GetXibView(), nullptr) << "the launch-screen file wins over pictures";
    EXPECT_EQ(SplashScreen::Instance()->GetImageView(), nullptr);

    // Before iOS 8 there is no launch-screen file: the picture is used.
    HideSplashScreen();
    // The version is changed while nothing is showing, and the next show must pick it up in fresh
    // settings.
    Device(375, 667, 2, false, "7.1");
    ShowSplashScreen(window);
    EXPECT_FALSE(SplashScreenController::Instance()->GetSettings().useLaunchScreenFile);
    EXPECT_EQ(SplashScreen::Instance()->GetImagePath(), (m_Dir / "LaunchImage-800-667h@2x.png").string());
}

TEST_F(LaunchScreen, OrientationSpecificPicturesFollowATransition)
{
    Keys("UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft\n");
    Device(768, 1024, 2, true, "9.3");
    UIWindow window(UIScreen::MainScreen().GetBounds());
    ShowSplashScreen(window);
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "LaunchImage-700-Portrait@2x~ipad");
    // A named variable because the transition takes a pointer, where null means no coordinator.
    // From code 1 a quarter turn leads to code 3, a landscape, hence the changed name.
    const CGAffineTransform quarter = Degrees(90);
    SplashScreenController::Instance()->ViewWillTransitionToSize(CGSize{1024, 768}, &quarter);
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "LaunchImage-700-Landscape@2x~ipad");
    // No coordinator: nothing turns.
    SplashScreenController::Instance()->ViewWillTransitionToSize(CGSize{1024, 768}, nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "LaunchImage-700-Landscape@2x~ipad");
}
