/*
 * Models an application's screens, device, view tree and life cycle inside the process.
 * UIApplicationMain reads the screen and device options, launches and activates the shared
 * application, then stays in the main run loop until that returns. A life cycle step updates the
 * application's state where it has one to change, calls the delegate, and then posts the
 * notification. Views point to each other without owning, and adding, removing or destroying one
 * keeps both ends of the link in step. Termination signals are taken on a thread of their own and
 * passed to the main loop.
 */
#include "Platform/uikit/UIKit.h"

#include "core/log/Assert.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace uikit
{
const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
const char* const UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
const char* const UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
// Beyond this a pixel count is no screen, and larger values would not even
// convert to int.
const double kMaxScreenPixels = 16384.0;

// Accepts a value only if the whole text is a finite number above zero: "2x", "0" and "nan" all
// lead to the fallback. An absent or empty option gives the fallback without a warning.
double NumberOption(const char* name, double fallback)
{
    const std::string value = GetCommandLineValue(name);
    if (value.empty())
        return fallback;
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // Infinity is greater than zero and would pass the next check, so it is caught here, with its
    // own message. A number too large for a double, such as 1e999, also arrives as infinity.
    VELTO_FAIL_IF_MODE_V(end != value.c_str() && std::isinf(number),
                         FormatString("-%s %s is not a finite number; using %g", name, value.c_str(), fallback).c_str(),
                         kLogModeWarning, 0, fallback);
    // Written as !(number > 0.0) rather than number <= 0.0 because a comparison with NaN is false,
    // and NaN must be refused too.
    VELTO_FAIL_IF_MODE_V(end == value.c_str() || *end != '\0' || !(number > 0.0),
                         FormatString("-%s %s is not a positive number; using %g", name, value.c_str(), fallback).c_str(),
                         kLogModeWarning, 0, fallback);
    return number;
}

int PixelOption(const char* name, int fallback)
{
    const double number = NumberOption(name, fallback);
    // NumberOption lets 0.5 through, which would become 0 pixels, so the lower bound is tested
    // before the conversion. A fraction above 1 is cut off: 750.9 gives 750.
    VELTO_FAIL_IF_MODE_V(number < 1.0 || number > kMaxScreenPixels,
                         FormatString("-%s %s is outside 1 to %d pixels; using %d", name,
                                      GetCommandLineValue(name).c_str(), static_cast<int>(kMaxScreenPixels), fallback)
                             .c_str(),
                         kLogModeWarning, 0, fallback);
    return static_cast<int>(number);
}
} // namespace

// ---- screen ---------------------------------------------------------------------
UIScreen& UIScreen::MainScreen()
{
    // Made on first use and not deleted, so no destructor runs at exit while other static objects
    // may still ask for the screen.
    static UIScreen* screen = new UIScreen;
    return *screen;
}

namespace
{
// Owns the connected screens. They are held by pointer, so a UIScreen* handed out stays valid when
// the vector grows or another screen leaves.
std::vector<std::unique_ptr<UIScreen>>& ExternalScreens()
{
    static std::vector<std::unique_ptr<UIScreen>> screens;
    return screens;
}
} // namespace

// The main screen comes first, then the external ones in the order they were connected. The
// pointers are borrowed, and an external one ends with DisconnectScreen.
std::vector<UIScreen*> UIScreen::Screens()
{
    std::vector<UIScreen*> screens = {&MainScreen()};
    for (const std::unique_ptr<UIScreen>& screen : ExternalScreens())
        screens.push_back(screen.get());
    return screens;
}

UIScreen* UIScreen::ConnectScreen(int pixelWidth, int pixelHeight, double scale)
{
    ExternalScreens().push_back(std::make_unique<UIScreen>());
    UIScreen* screen = ExternalScreens().back().get();
    // Configured before the notification, so that observers read the real size and scale. A scale
    // of zero or less becomes 1.
    screen->Configure(pixelWidth, pixelHeight, scale > 0.0 ? scale : 1.0, 96.0);
    NotificationCenter::Default().Post(UIScreenDidConnectNotification, screen);
    return screen;
}

void UIScreen::DisconnectScreen(UIScreen* screen)
{
    std::vector<std::unique_ptr<UIScreen>>& screens = ExternalScreens();
    for (auto it = screens.begin(); it != screens.end(); ++it)
    {
        if (it->get() != screen)
            continue;
        // Taken out of the list but kept alive until the function returns: observers no longer
        // find the screen in Screens(), yet the pointer they are given is still valid. A pointer
        // that is not in the list, the main screen's included, changes nothing.
        std::unique_ptr<UIScreen> leaving = std::move(*it);
        screens.erase(it);
        NotificationCenter::Default().Post(UIScreenDidDisconnectNotification, leaving.get());
        return;
    }
}

void UIScreen::ConfigureFromCommandLine()
{
    // The defaults give a screen of 375 x 667 points: 750 / 2 by 1334 / 2.
    Configure(PixelOption("screenWidth", 750), PixelOption("screenHeight", 1334), NumberOption("screenScale", 2.0),
              NumberOption("screenDPI", 326.0));
}

void UIScreen::Configure(int pixelWidth, int pixelHeight, double scale, double dpi)
{
    // Sizes are kept at 1 or more and the scale above zero, because GetBounds divides by the
    // scale.
    m_PixelWidth = pixelWidth > 0 ? pixelWidth : 1;
    m_PixelHeight = pixelHeight > 0 ? pixelHeight : 1;
    m_Scale = scale > 0.0 ? scale : 1.0;
    m_DPI = dpi;
}

CGRect UIScreen::GetBounds() const
{
    return CGRectMake(0, 0, m_PixelWidth / m_Scale, m_PixelHeight / m_Scale);
}

// ---- device ---------------------------------------------------------------------
UIDevice& UIDevice::CurrentDevice()
{
    static UIDevice* device = new UIDevice;
    return *device;
}

void UIDevice::ConfigureFromCommandLine()
{
    const std::string version = GetCommandLineValue("systemVersion");
    if (!version.empty())
        m_SystemVersion = version;
    // Another idiom, or none, leaves the current one as it is.
    const std::string idiom = GetCommandLineValue("deviceIdiom");
    if (idiom == "pad")
        m_Idiom = UIUserInterfaceIdiomPad;
    else if (idiom == "phone")
        m_Idiom = UIUserInterfaceIdiomPhone;
}

void UIDevice::SetOrientation(int orientation)
{
    if (orientation == m_Orientation)
        return;
    // Stored even while orientation notifications are off, so a later reader still gets the
    // current value; only the post depends on the switch.
    m_Orientation = orientation;
    if (m_GeneratesOrientation)
        NotificationCenter::Default().Post(UIDeviceOrientationDidChangeNotification, this);
}

// ---- views ----------------------------------------------------------------------
UIView::UIView(const CGRect& frame) : m_Frame(frame), m_Bounds(CGRectMake(0, 0, frame.size.width, frame.size.height))
{
}

// Children are not deleted, since the tree does not own them. Their parent pointers are cleared,
// or a child destroyed later would reach into this freed view.
UIView::~UIView()
{
    RemoveFromSuperview();
    for (UIView* child : m_Subviews)
        child->m_Superview = nullptr;
}

// The bounds take the new size but keep their origin. SetBounds does not work the other way round:
// it leaves the frame alone.
void UIView::SetFrame(const CGRect& frame)
{
    m_Frame = frame;
    m_Bounds.size = frame.size;
    LayoutSubviews();
}

void UIView::SetBounds(const CGRect& bounds)
{
    m_Bounds = bounds;
    LayoutSubviews();
}

void UIView::AddSubview(UIView* view)
{
    if (view == nullptr || view == this)
        return;
    // A view has one parent at a time, so it leaves the old one first. Adding a view again to the
    // same parent thus moves it to the end of the list without a duplicate.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void UIView::RemoveFromSuperview()
{
    if (m_Superview == nullptr)
        return;
    auto& siblings = m_Superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_Superview = nullptr;
}

// The end of the list is the front. A view that is not a direct child is ignored.
void UIView::BringSubviewToFront(UIView* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    m_Subviews.erase(it);
    m_Subviews.push_back(view);
}

void UIWindow::SetRootViewController(UIViewController* controller)
{
    m_RootViewController = controller;
    // The view is not added again when it already sits in this window, because that would move it
    // in front of its siblings.
    if (controller != nullptr && controller->GetView() != nullptr && controller->GetView()->GetSuperview() != this)
        AddSubview(controller->GetView());
}

namespace
{
int gAttemptRotationCount = 0;
}

void UIViewController::AttemptRotationToDeviceOrientation()
{
    // Nothing is rotated here; the request is only counted, for GetAttemptRotationCount to report.
    ++gAttemptRotationCount;
}

int UIViewController::GetAttemptRotationCount()
{
    return gAttemptRotationCount;
}

// ---- application ----------------------------------------------------------------
UIApplication& UIApplication::SharedApplication()
{
    static UIApplication* app = new UIApplication;
    return *app;
}

bool UIApplication::OpenURL(const std::string& url)
{
    if (url.empty())
        return false;
    // The address is recorded, not opened, and a non-empty one counts as success.
    m_OpenedURLs.push_back(url);
    return true;
}

// The state is left alone here; the application turns active only in BecomeActive, which
// UIApplicationMain calls next.
void UIApplication::Launch(const LaunchOptions& options)
{
    if (m_Delegate != nullptr)
    {
        m_Delegate->WillFinishLaunchingWithOptions(*this, options);
        m_Delegate->DidFinishLaunchingWithOptions(*this, options);
    }
    NotificationCenter::Default().Post(UIApplicationDidFinishLaunchingNotification, this);
}

void UIApplication::BecomeActive()
{
    // Set before the delegate and the observers are called, so both read the new state. The other
    // methods that change the state do the same.
    m_State = UIApplicationStateActive;
    if (m_Delegate != nullptr)
        m_Delegate->DidBecomeActive(*this);
    NotificationCenter::Default().Post(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::ResignActive()
{
    m_State = UIApplicationStateInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillResignActive(*this);
    NotificationCenter::Default().Post(UIApplicationWillResignActiveNotification, this);
}

void UIApplication::EnterBackground()
{
    m_State = UIApplicationStateBackground;
    if (m_Delegate != nullptr)
        m_Delegate->DidEnterBackground(*this);
    NotificationCenter::Default().Post(UIApplicationDidEnterBackgroundNotification, this);
}

// Coming back from the background leads to inactive, not active; BecomeActive has to follow.
void UIApplication::EnterForeground()
{
    m_State = UIApplicationStateInactive;
    if (m_Delegate != nullptr)
        m_Delegate->WillEnterForeground(*this);
    NotificationCenter::Default().Post(UIApplicationWillEnterForegroundNotification, this);
}

void UIApplication::ReceiveMemoryWarning()
{
    if (m_Delegate != nullptr)
        m_Delegate->DidReceiveMemoryWarning(*this);
    NotificationCenter::Default().Post(UIApplicationDidReceiveMemoryWarningNotification, this);
}

void UIApplication::Terminate()
{
    if (m_Terminated)
        return;
    // Set before the calls below, so a delegate or observer that asks to terminate again returns
    // at once and the notification goes out one time.
    m_Terminated = true;
    if (m_Delegate != nullptr)
        m_Delegate->WillTerminate(*this);
    NotificationCenter::Default().Post(UIApplicationWillTerminateNotification, this);
    // Comes last, after the delegate and the observers have had their turn.
    RunLoop::Main().Stop();
}

// Clears the terminated flag as well, without which a later Terminate would do nothing. Observers
// registered with the notification center are not touched.
void UIApplication::Reset()
{
    m_Delegate = nullptr;
    m_State = UIApplicationStateInactive;
    m_IdleTimerDisabled = false;
    m_Terminated = false;
    m_OpenedURLs.clear();
}

int UIApplicationMain(int, char**, UIApplicationDelegate& delegate)
{
    // Screen and device are set up before the launch, so the delegate's launch methods already see
    // the final size and idiom.
    UIScreen::MainScreen().ConfigureFromCommandLine();
    UIDevice::CurrentDevice().ConfigureFromCommandLine();
    UIApplication& app = UIApplication::SharedApplication();
    app.SetDelegate(&delegate);
    try
    {
        app.Launch(LaunchOptions());
        app.BecomeActive();
        RunLoop::Main().Run();
    }
    catch (const std::exception& e)
    {
        // The handler is told the exception's dynamic type and message, and then the exception
        // goes on to the caller. Exceptions not derived from std::exception pass by without this
        // call.
        if (UncaughtExceptionHandler handler = GetUncaughtExceptionHandler())
            handler(typeid(e).name(), e.what());
        throw;
    }
    return 0;
}

// Must run before other threads are started: a new thread inherits the signal mask of its creator,
// and one started earlier could still be hit by the signal. The first signal asks for an orderly
// shutdown on the main loop; a second one ends the process.
void InstallTerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked here, and so in every thread started from now on: only the
    // waiting thread takes them, never a thread in the middle of a frame.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(
        [signals]
        {
            pthread_setname_np(pthread_self(), "VeltoSignals");
            bool asked = false;
            for (;;)
            {
                int received = 0;
                if (sigwait(&signals, &received) != 0)
                    continue;
                // Ends the process at once, without destructors or exit handlers, for the case
                // where the main loop no longer answers. The exit code follows the shell's
                // convention: 130 for SIGINT (2), 143 for SIGTERM (15).
                if (asked)
                    std::_Exit(128 + received);
                asked = true;
                // Points to a string literal, so the pointer captured below is still valid when
                // the main loop gets to it.
                const char* name = received == SIGTERM ? "SIGTERM" : "SIGINT";
                // Terminate calls the delegate and the observers, so it is queued for the main
                // loop instead of being run on this thread.
                RunLoop::Main().DispatchAsync(
                    [name]
                    {
                        ConsolePrintf("%s received: the player shuts down\n", name);
                        UIApplication::SharedApplication().Terminate();
                    });
            }
        })
        .detach();
}
} // namespace uikit
