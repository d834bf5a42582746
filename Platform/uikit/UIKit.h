#pragma once
// The UIKit part of the platform stand-in: screen, device, views, view
// controllers, the application object and its delegate. Everything runs on
// the main thread. Headless; Window.h opens a window showing the main screen. Screen facts come from the command line:
//   -screenWidth <px> -screenHeight <px>   the main screen in pixels (750 x 1334)
//   -screenScale <s>                       points to pixels (2)
//   -screenDPI <dpi>                       dots per inch (326)
//   -systemVersion <x.y>                   the system version text ("9.3")
//   -deviceIdiom phone|pad                 the interface idiom (phone)
#include "Platform/uikit/QuartzCore.h"

namespace uikit
{
// Names of the application's notifications.
extern const char* const UIApplicationDidFinishLaunchingNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidEnterBackgroundNotification;
extern const char* const UIApplicationWillEnterForegroundNotification;
extern const char* const UIApplicationWillTerminateNotification;
extern const char* const UIApplicationDidReceiveMemoryWarningNotification;
extern const char* const UIDeviceOrientationDidChangeNotification;
// Posted with the screen as the object: after it joins Screens(), and after it
// left them (the screen is freed once the observers have returned).
extern const char* const UIScreenDidConnectNotification;
extern const char* const UIScreenDidDisconnectNotification;

class UIScreen
{
public:
    static UIScreen& MainScreen();
    // The connected screens, main screen first, then the others in the
    // order they connected.
    static std::vector<UIScreen*> Screens();
    // An external screen attached (tests and scripted sessions).
    static UIScreen* ConnectScreen(int pixelWidth, int pixelHeight, double scale);
    // Detaches a screen ConnectScreen gave; the main screen stays.
    static void DisconnectScreen(UIScreen* screen);

    // Reads the command-line settings (defaults where absent).
    void ConfigureFromCommandLine();
    void Configure(int pixelWidth, int pixelHeight, double scale, double dpi);

    // In points.
    CGRect GetBounds() const;
    double GetScale() const { return m_Scale; }
    double GetDPI() const { return m_DPI; }
    int GetPixelWidth() const { return m_PixelWidth; }
    int GetPixelHeight() const { return m_PixelHeight; }
    // Frames a second the display shows (60 unless a window's display says).
    double GetRefreshRate() const { return m_RefreshRate; }
    void SetRefreshRate(double rate) { m_RefreshRate = rate > 0.0 ? rate : 60.0; }

private:
    int m_PixelWidth = 750;
    int m_PixelHeight = 1334;
    double m_Scale = 2.0;
    double m_DPI = 326.0;
    double m_RefreshRate = 60.0;
};

enum UIUserInterfaceIdiom : int
{
    UIUserInterfaceIdiomPhone = 0,
    UIUserInterfaceIdiomPad = 1,
};

// Device orientation values follow the interface orientation codes: 0
// unknown, 1 portrait, 2 upside down, 3 and 4 the landscape sides, 5 face up,
// 6 face down.
class UIDevice
{
public:
    static UIDevice& CurrentDevice();
    void ConfigureFromCommandLine();

    const std::string& GetSystemVersion() const { return m_SystemVersion; }
    void SetSystemVersion(const std::string& version) { m_SystemVersion = version; }
    UIUserInterfaceIdiom GetUserInterfaceIdiom() const { return m_Idiom; }
    void SetUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { m_Idiom = idiom; }

    // The orientation source: tests and scripted input set it; a change
    // posts the orientation notification while notifications are generated.
    int GetOrientation() const { return m_Orientation; }
    void SetOrientation(int orientation);
    bool IsGeneratingDeviceOrientationNotifications() const { return m_GeneratesOrientation; }
    void BeginGeneratingDeviceOrientationNotifications() { m_GeneratesOrientation = true; }
    void EndGeneratingDeviceOrientationNotifications() { m_GeneratesOrientation = false; }

private:
    std::string m_SystemVersion = "9.3";
    UIUserInterfaceIdiom m_Idiom = UIUserInterfaceIdiomPhone;
    int m_Orientation = 1;
    bool m_GeneratesOrientation = false;
};

class UIViewController;

class UIView
{
public:
    explicit UIView(const CGRect& frame = CGRect());
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const CGRect& GetFrame() const { return m_Frame; }
    void SetFrame(const CGRect& frame);
    const CGRect& GetBounds() const { return m_Bounds; }
    void SetBounds(const CGRect& bounds);
    const CGAffineTransform& GetTransform() const { return m_Transform; }
    void SetTransform(const CGAffineTransform& transform) { m_Transform = transform; }
    double GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale) { m_ContentScaleFactor = scale; }
    unsigned GetAutoresizingMask() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(unsigned mask) { m_AutoresizingMask = mask; }
    bool GetAutoresizesSubviews() const { return m_AutoresizesSubviews; }
    void SetAutoresizesSubviews(bool on) { m_AutoresizesSubviews = on; }

    // Views do not own each other; owners keep their views alive.
    void AddSubview(UIView* view);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    UIView* GetSuperview() const { return m_Superview; }
    const std::vector<UIView*>& GetSubviews() const { return m_Subviews; }

    // Lays out now (the stand-in has no deferred layout pass).
    void SetNeedsLayout() { LayoutSubviews(); }
    virtual void LayoutSubviews() {}

private:
    CGRect m_Frame;
    CGRect m_Bounds;
    CGAffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    unsigned m_AutoresizingMask = 0;
    bool m_AutoresizesSubviews = true;
    UIView* m_Superview = nullptr;
    std::vector<UIView*> m_Subviews;
};

class UIWindow : public UIView
{
public:
    explicit UIWindow(const CGRect& frame) : UIView(frame) {}
    UIViewController* GetRootViewController() const { return m_RootViewController; }
    void SetRootViewController(UIViewController* controller);
    void MakeKeyAndVisible() { m_KeyAndVisible = true; }
    bool IsKeyAndVisible() const { return m_KeyAndVisible; }

private:
    UIViewController* m_RootViewController = nullptr;
    bool m_KeyAndVisible = false;
};

// Interface orientation mask values: 2 portrait, 4 upside down, 8 and 16 the
// landscape sides.
class UIViewController
{
public:
    virtual ~UIViewController() = default;
    UIView* GetView() const { return m_View; }
    void SetView(UIView* view) { m_View = view; }
    // The window's idea of the interface orientation (a code 1..4).
    int GetInterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }
    void SetWantsFullScreenLayout(bool on) { m_WantsFullScreenLayout = on; }
    virtual bool ShouldAutorotate() { return true; }
    virtual unsigned SupportedInterfaceOrientations() { return 30; }

    // Counts the requests; the stand-in has no rotation animation.
    static void AttemptRotationToDeviceOrientation();
    static int GetAttemptRotationCount();

private:
    UIView* m_View = nullptr;
    int m_InterfaceOrientation = 1;
    bool m_WantsFullScreenLayout = false;
};

class UIApplication;
struct UILocalNotification;

// What the application was launched for: a notification the user opened.
struct LaunchOptions
{
    const UILocalNotification* localNotification = nullptr;
    const PropertyDictionary* remoteNotification = nullptr;
};

// A local notification as the application receives it.
struct UILocalNotification
{
    std::string alertBody;
    std::string alertAction;
    bool hasAction = true;
    int applicationIconBadgeNumber = 0;
    std::string soundName;
    double fireDate = 0.0;
    PropertyDictionary userInfo;
};

// The application's life-cycle callbacks; each default does nothing.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool WillFinishLaunchingWithOptions(UIApplication&, const LaunchOptions&) { return true; }
    virtual bool DidFinishLaunchingWithOptions(UIApplication&, const LaunchOptions&) { return true; }
    virtual void DidBecomeActive(UIApplication&) {}
    virtual void WillResignActive(UIApplication&) {}
    virtual void DidEnterBackground(UIApplication&) {}
    virtual void WillEnterForeground(UIApplication&) {}
    virtual void DidReceiveMemoryWarning(UIApplication&) {}
    virtual void WillTerminate(UIApplication&) {}
    virtual void DidReceiveLocalNotification(UIApplication&, const UILocalNotification&) {}
    virtual void DidReceiveRemoteNotification(UIApplication&, const PropertyDictionary&) {}
    virtual void DidRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::vector<uint8_t>&) {}
    // The error's description; empty when it has none.
    virtual void DidFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::string&) {}
    virtual bool OpenURL(UIApplication&, const std::string& /*url*/, const std::string* /*sourceApplication*/,
                         const std::string* /*annotation*/)
    {
        return false;
    }
};

enum UIApplicationState : int
{
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

class UIApplication
{
public:
    static UIApplication& SharedApplication();

    UIApplicationDelegate* GetDelegate() const { return m_Delegate; }
    void SetDelegate(UIApplicationDelegate* delegate) { m_Delegate = delegate; }
    UIApplicationState GetApplicationState() const { return m_State; }

    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void SetIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled = disabled; }

    // The URL handed to the system; an empty one is ignored.
    bool OpenURL(const std::string& url);
    const std::vector<std::string>& GetOpenedURLs() const { return m_OpenedURLs; }

    // Life-cycle events as the system sends them: each calls the delegate
    // and posts the matching notification.
    void Launch(const LaunchOptions& options);
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    // Calls the delegate's terminate callback and stops the main run loop.
    void Terminate();
    bool HasTerminated() const { return m_Terminated; }
    // Forgets the delegate and the state (tests).
    void Reset();

private:
    UIApplicationDelegate* m_Delegate = nullptr;
    UIApplicationState m_State = UIApplicationStateInactive;
    bool m_IdleTimerDisabled = false;
    bool m_Terminated = false;
    std::vector<std::string> m_OpenedURLs;
};

// Launches the application with the delegate (launch, then active), runs
// the main run loop until it stops, and returns 0.
int UIApplicationMain(int argc, char** argv, UIApplicationDelegate& delegate);

// SIGTERM and SIGINT then end the run as the system's terminate does (the
// delegate shuts down, the main run loop stops): a thread of its own waits
// for them and queues the terminate on the main queue. Call before any
// other thread starts, which inherits the signals blocked. A second signal
// during the shutdown ends the process at once (128 + the signal).
void InstallTerminationSignals();
} // namespace uikit
