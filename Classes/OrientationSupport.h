#pragma once
// Orientation codes shared by the shell and the engine's platform layer:
// 0 none, 1 portrait, 2 portrait upside down, 3 landscape left (the
// interface's landscape right), 4 landscape right (the interface's landscape
// left), 5 automatic rotation (requests only). Their rotations, and the
// launch screen shown while the engine loads.
#include "Platform/uikit/UIKit.h"

#include <memory>
#include <string>

enum ScreenOrientation : int
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

// The interface mask value of a code 1..4 (2, 4, 8, 16); 0 for other codes.
unsigned OrientationMaskValue(int orientation);
// A value read from the system as a code: 0..4 stay, anything above 4 is 1.
int ClampOrientation(int orientation);

// Identity for codes outside 1..4.
uikit::CGAffineTransform RotationForOrientation(int orientation);
uikit::CGAffineTransform TransformBetweenOrientations(int from, int to);
// The code turned by the quarter-turn rotation of the transform.
int OrientationAfterTransform(int orientation, const uikit::CGAffineTransform& transform);
void RotateViewToOrientation(uikit::UIViewController& controller, uikit::UIView& view, int orientation);

// ---- launch screen ----------------------------------------------------------------
// What the launch screen decided from the bundle keys, the device and the
// screen.
struct LaunchScreenSettings
{
    bool portraitSupported = false;
    bool upsideDownSupported = false;
    bool landscapeRightSupported = false;
    bool landscapeLeftSupported = false;
    bool orientationSpecificPictures = false;
    bool useLaunchScreenFile = false;
    bool landscapeOnlyLaunch = false;
    bool padIdiom = false;
};

// Reads "UISupportedInterfaceOrientations" and "UILaunchStoryboardName" of
// the main bundle, the device's idiom and version and the main screen.
LaunchScreenSettings ReadLaunchScreenSettings();
// The launch image's file name without extension for an orientation code
// (for example "LaunchImage-800-667h@2x").
std::string LaunchImageName(const LaunchScreenSettings& settings, int orientation);

class SplashScreen : public uikit::UIView
{
public:
    explicit SplashScreen(const uikit::CGRect& frame) : uikit::UIView(frame) {}
    ~SplashScreen() override;
    static SplashScreen* Instance();

    void UpdateOrientation(int orientation);
    void LayoutSubviews() override;
    void FreeSubviews();

    // The picture's path, empty when the bundle has none; the name that was
    // looked for.
    const std::string& GetImagePath() const { return m_ImagePath; }
    const std::string& GetImageName() const { return m_ImageName; }
    uikit::UIView* GetImageView() const { return m_ImageView.get(); }
    uikit::UIView* GetXibView() const { return m_XibView.get(); }

private:
    std::unique_ptr<uikit::UIView> m_ImageView;
    std::unique_ptr<uikit::UIView> m_XibView;
    std::string m_ImagePath;
    std::string m_ImageName;
};

class SplashScreenController : public uikit::UIViewController
{
public:
    static SplashScreenController* Instance();
    void Create(uikit::UIWindow& window);
    bool ShouldAutorotate() override { return true; }
    unsigned SupportedInterfaceOrientations() override;
    // A rotation to the transform's orientation (the system's transition).
    void ViewWillTransitionToSize(const uikit::CGSize& size, const uikit::CGAffineTransform* targetTransform);
    const LaunchScreenSettings& GetSettings() const { return m_Settings; }

private:
    LaunchScreenSettings m_Settings;
};

// Replaces any launch screen by a new one in the window.
void ShowSplashScreen(uikit::UIWindow& window);
void HideSplashScreen();
