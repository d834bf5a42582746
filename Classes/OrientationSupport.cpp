/*
 * Turns orientation codes into rotations and back, and builds, turns and tears down the launch
 * screen. The conversions share one convention: from portrait, code 3 is a +90 degree turn, code 4
 * is -90 and code 2 is 180. ShowSplashScreen makes a controller, which reads the settings, puts
 * the splash view in the window, picks its picture and turns it. A later size transition works out
 * the new code and updates the same view. Two file-level pointers hold the view and the controller
 * until HideSplashScreen deletes both.
 */
#include "Classes/OrientationSupport.h"

#include "core/log/LogAssert.h"

#include <cmath>
#include <cstdio>

namespace
{
const char* const kSource = "Classes/UI/OrientationSupport";

bool AtLeastVersion(const char* version)
{
    return uikit::CompareVersionStrings(uikit::UIDevice::CurrentDevice().GetSystemVersion(), version) >= 0;
}

SplashScreen* g_Splash = nullptr;
SplashScreenController* g_SplashController = nullptr;
} // namespace

unsigned OrientationMaskValue(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0u;
}

int ClampOrientation(int orientation)
{
    return orientation > 4 ? 1 : orientation;
}

uikit::CGAffineTransform RotationForOrientation(int orientation)
{
    switch (orientation)
    {
        case kPortraitUpsideDown:
            return uikit::CGAffineTransformMakeRotation(M_PI);
        case kLandscapeLeft:
            return uikit::CGAffineTransformMakeRotation(M_PI_2);
        case kLandscapeRight:
            return uikit::CGAffineTransformMakeRotation(-M_PI_2);
        default:
            return uikit::CGAffineTransformIdentity();
    }
}

// Undoes the first rotation, then applies the second. From 3 to 4 that is -90 and another -90, a
// half turn; from a code to itself it is the identity.
uikit::CGAffineTransform TransformBetweenOrientations(int from, int to)
{
    return uikit::CGAffineTransformConcat(uikit::CGAffineTransformInvert(RotationForOrientation(from)),
                                          RotationForOrientation(to));
}

int OrientationAfterTransform(int orientation, const uikit::CGAffineTransform& t)
{
    // The angle comes from a and b as cosine and sine, so a pure rotation is expected. Rounding to
    // whole degrees absorbs the float error, and M_PI_2 comes back as exactly 90.
    const float radians = std::atan2(static_cast<float>(t.b), static_cast<float>(t.a));
    const long degrees = std::lround(radians * 57.29577951308232);
    if (degrees == 0)
        return orientation;
    if (degrees != 90 && degrees != -90 && degrees != 180 && degrees != -180)
    {
        uikit::HandleFailureInMethod("OrientationAfterTransform", kSource, __LINE__,
                                     "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", static_cast<int>(degrees));
        return orientation;
    }
    // Rows: the code; columns: +90, -90, 180.
    static const int kTable[4][3] = {{3, 4, 2}, {4, 3, 1}, {2, 1, 4}, {1, 2, 3}};
    // Both signs of a half turn share the last column. Code 3 with +90 reads kTable[2][0] = 2,
    // since 90 + 90 is 180, upside down.
    const int column = degrees == 90 ? 0 : degrees == -90 ? 1 : 2;
    return kTable[orientation - 1][column];
}

void RotateViewToOrientation(uikit::UIViewController& controller, uikit::UIView& view, int orientation)
{
    // From version 8.0 the turn is relative to the interface's own orientation, before that it is
    // absolute. With interface and target both 3, the first gives the identity and the second +90
    // degrees.
    const uikit::CGAffineTransform t =
        AtLeastVersion("8.0")
            ? TransformBetweenOrientations(ClampOrientation(controller.GetInterfaceOrientation()), orientation)
            : RotationForOrientation(orientation);
    // The turn still missing between the view's present transform and the new one. The bounds
    // follow this difference alone, so repeating a call with the same outcome keeps the size.
    const uikit::CGAffineTransform m =
        uikit::CGAffineTransformConcat(uikit::CGAffineTransformInvert(view.GetTransform()), t);
    const double w = view.GetBounds().size.width;
    const double h = view.GetBounds().size.height;
    view.SetTransform(t);
    // In a quarter turn a and d are about 0 and b and c are 1 and -1, so 320 x 568 becomes 568 x
    // 320. The fabs calls drop the signs the turn brings in.
    view.SetBounds(uikit::CGRectMake(0, 0, std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d)));
}

// ---- launch screen ----------------------------------------------------------------
LaunchScreenSettings ReadLaunchScreenSettings()
{
    LaunchScreenSettings s;
    const uikit::Bundle& bundle = uikit::Bundle::Main();
    for (const std::string& item : bundle.GetInfoArray("UISupportedInterfaceOrientations"))
    {
        if (item == "UIInterfaceOrientationPortrait")
            s.portraitSupported = true;
        else if (item == "UIInterfaceOrientationPortraitUpsideDown")
            s.upsideDownSupported = true;
        else if (item == "UIInterfaceOrientationLandscapeRight")
            s.landscapeRightSupported = true;
        else if (item == "UIInterfaceOrientationLandscapeLeft")
            s.landscapeLeftSupported = true;
    }
    s.padIdiom = uikit::UIDevice::CurrentDevice().GetUserInterfaceIdiom() != uikit::UIUserInterfaceIdiomPhone;
    const uikit::CGRect bounds = uikit::UIScreen::MainScreen().GetBounds();
    s.orientationSpecificPictures = s.padIdiom || bounds.size.width == 736 || bounds.size.height == 736;
    const std::string storyboard = bundle.GetInfoString("UILaunchStoryboardName");
    // The version and the exact storyboard name for the idiom must both fit; a pad whose key says
    // "LaunchScreen-iPhone" uses pictures instead.
    s.useLaunchScreenFile =
        AtLeastVersion("8.0") && storyboard == (s.padIdiom ? "LaunchScreen-iPad" : "LaunchScreen-iPhone");
    s.landscapeOnlyLaunch = s.useLaunchScreenFile && !s.portraitSupported && !s.upsideDownSupported;
    return s;
}

std::string LaunchImageName(const LaunchScreenSettings& s, int orientation)
{
    const bool portraitAny = s.portraitSupported || s.upsideDownSupported;
    const bool landscapeAny = s.landscapeLeftSupported || s.landscapeRightSupported;
    const char* orient = "";
    if (s.orientationSpecificPictures)
    {
        // The wanted orientation counts only if the bundle supports its kind; otherwise portrait
        // wins where supported. Code 1 with landscape support alone gives "-Landscape".
        if ((orientation == 1 || orientation == 2) && portraitAny)
            orient = "-Portrait";
        else if ((orientation == 3 || orientation == 4) && landscapeAny)
            orient = "-Landscape";
        else
            orient = portraitAny ? "-Portrait" : "-Landscape";
    }
    const double scale = uikit::UIScreen::MainScreen().GetScale();
    const char* version = AtLeastVersion("7.0") ? "-700" : "";
    char name[128];
    if (s.padIdiom)
    {
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", version, orient, scale <= 1.0 ? "" : "@2x");
        return name;
    }
    const char* scaleSuffix = scale <= 1.0 ? "" : scale <= 2.0 ? "@2x" : "@3x";
    const uikit::CGRect bounds = uikit::UIScreen::MainScreen().GetBounds();
    auto hasSide = [&](double side) { return bounds.size.width == side || bounds.size.height == side; };
    const char* size = "";
    if (hasSide(568))
        size = "-568h";
    else if (hasSide(667))
    {
        // A 667 screen asks for the @2x picture even at scale 3, and its version part is -800
        // whatever the system version.
        size = "-667h";
        version = "-800";
        if (scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (hasSide(736))
    {
        size = "-736h";
        version = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", version, orient, size, scaleSuffix);
    return name;
}

SplashScreen::~SplashScreen()
{
    FreeSubviews();
}

SplashScreen* SplashScreen::Instance()
{
    return g_Splash;
}

void SplashScreen::UpdateOrientation(int orientation)
{
    // The controller's copy comes first because Create narrows the supported orientations in it; a
    // fresh read would bring the dropped ones back.
    const SplashScreenController* controller = SplashScreenController::Instance();
    const LaunchScreenSettings settings = controller ? controller->GetSettings() : ReadLaunchScreenSettings();
    const uikit::Bundle& bundle = uikit::Bundle::Main();
    if (settings.useLaunchScreenFile)
    {
        // The launch-screen file's first top-level view.
        if (!m_XibView)
        {
            m_XibView = std::make_unique<uikit::UIView>(GetBounds());
            AddSubview(m_XibView.get());
        }
        return;
    }
    // From version 8.0 a plain LaunchImage.png wins over the computed name, whatever the
    // orientation.
    if (AtLeastVersion("8.0") && !bundle.PathForResource("LaunchImage", "png").empty())
        m_ImageName = "LaunchImage";
    else
        m_ImageName = LaunchImageName(settings, orientation);
    // A missing picture leaves the image view empty.
    m_ImagePath = bundle.PathForResource(m_ImageName, "png");
    if (!m_ImageView)
    {
        m_ImageView = std::make_unique<uikit::UIView>(GetBounds());
        AddSubview(m_ImageView.get());
    }
}

void SplashScreen::LayoutSubviews()
{
    uikit::UIView* content = m_XibView ? m_XibView.get() : m_ImageView.get();
    if (content != nullptr)
        content->SetFrame(GetBounds());
}

void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreenController* SplashScreenController::Instance()
{
    return g_SplashController;
}

void SplashScreenController::Create(uikit::UIWindow& window)
{
    m_Settings = ReadLaunchScreenSettings();
    // A reference, so the narrowing below changes the stored settings and with them the answer of
    // SupportedInterfaceOrientations.
    LaunchScreenSettings& s = m_Settings;
    delete g_Splash;
    g_Splash = new SplashScreen(uikit::UIScreen::MainScreen().GetBounds());
    g_Splash->SetContentScaleFactor(uikit::UIScreen::MainScreen().GetScale());
    if (s.orientationSpecificPictures)
    {
        g_Splash->SetAutoresizingMask(18);
        g_Splash->SetAutoresizesSubviews(true);
    }
    else
    {
        // Without a picture per orientation, portrait beats landscape: portrait plus both
        // landscapes leaves mask 2. With a launch-screen file and both landscapes, the right one
        // stays, giving mask 8, the bit of code 3 that the turn below uses.
        if (s.portraitSupported || s.upsideDownSupported)
            s.landscapeRightSupported = s.landscapeLeftSupported = false;
        if (s.landscapeRightSupported && s.useLaunchScreenFile)
            s.landscapeLeftSupported = false;
    }
    SetView(g_Splash);
    SetWantsFullScreenLayout(true);
    window.AddSubview(g_Splash);
    window.SetRootViewController(this);
    window.BringSubviewToFront(g_Splash);
    const int orientation = ClampOrientation(GetInterfaceOrientation());
    g_Splash->UpdateOrientation(orientation);
    RotateViewToOrientation(*this, *g_Splash,
                            s.orientationSpecificPictures ? orientation : s.landscapeOnlyLaunch ? 3 : 1);
}

unsigned SplashScreenController::SupportedInterfaceOrientations()
{
    return (m_Settings.portraitSupported ? 2u : 0u) | (m_Settings.upsideDownSupported ? 4u : 0u) |
           (m_Settings.landscapeRightSupported ? 8u : 0u) | (m_Settings.landscapeLeftSupported ? 16u : 0u);
}

void SplashScreenController::ViewWillTransitionToSize(const uikit::CGSize&,
                                                      const uikit::CGAffineTransform* targetTransform)
{
    // Stands for a missing transform: atan2(0, 0) is 0 degrees, so the code stays as it is.
    uikit::CGAffineTransform zero;
    zero.a = zero.d = 0.0;
    const int next = OrientationAfterTransform(ClampOrientation(GetInterfaceOrientation()),
                                               targetTransform ? *targetTransform : zero);
    if (g_Splash == nullptr)
        return;
    if (m_Settings.orientationSpecificPictures)
        g_Splash->UpdateOrientation(next);
    // The transition's completion: the stand-in has no animation.
    SetInterfaceOrientation(next);
    // Runs after the new interface orientation is stored, because from version 8.0 the turn is
    // computed from it: after a change to 3, going from 3 to 1 is -90 degrees, which keeps the
    // picture in portrait.
    if (!m_Settings.orientationSpecificPictures)
        RotateViewToOrientation(*this, *g_Splash, 1);
}

void ShowSplashScreen(uikit::UIWindow& window)
{
    HideSplashScreen();
    // The global is set before Create runs, since UpdateOrientation, called from there, finds the
    // settings through Instance().
    g_SplashController = new SplashScreenController;
    g_SplashController->Create(window);
}

void HideSplashScreen()
{
    // The views leave the window before they are deleted, so it keeps no pointer to a dead
    // subview. With nothing shown, the whole call has no effect.
    if (g_Splash != nullptr)
    {
        g_Splash->RemoveFromSuperview();
        g_Splash->FreeSubviews();
    }
    if (g_SplashController != nullptr)
    {
        // The window may still name the controller as its root.
        if (uikit::UIView* view = g_SplashController->GetView())
            view->RemoveFromSuperview();
    }
    delete g_Splash;
    g_Splash = nullptr;
    delete g_SplashController;
    g_SplashController = nullptr;
}
