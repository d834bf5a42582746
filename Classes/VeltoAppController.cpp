/*
 * Runs the player from launch to exit, passing application events to the engine and taking the
 * engine's calls back through the ShellNotify* functions. Launch prepares the engine without
 * graphics, chooses a rendering API and builds the window; the first activation queues StartVelto,
 * which starts graphics, loads the first scene and creates the display link. From then on a tick
 * queues a Repaint, which applies keyboard and orientation requests and then runs a frame or,
 * while paused, may show overlays alone. The flags in g_ShellFlags, chiefly appReady and
 * didResignActive, decide which of these steps may run.
 */
#include "Classes/VeltoAppController.h"

#include "Classes/DisplayManager.h"
#include "Classes/FrameCapture.h"
#include "Classes/GLESSurface.h"
#include "Classes/MetalSurface.h"
#include "Classes/OrientationSupport.h"
#include "Classes/PlayerLog.h"
#include "Classes/RunOptions.h"
#include "Classes/ShellOverlays.h"
#include "Classes/Velto/FullScreenVideoPlayer.h"
#include "Classes/VeltoView.h"
#include "Classes/VeltoViewController.h"
#include "Platform/avfoundation/Capture.h"
#include "Platform/eagl/EAGL.h"
#include "core/log/CommandLine.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Classes/UI/Keyboard.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/GameControllerInput.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/player/InputManager.h"

#include <cstdio>
#include <cstdlib>

const char* const kVeltoDidReceiveLocalNotification = "kVeltoDidReceiveLocalNotification";
const char* const kVeltoDidReceiveRemoteNotification = "kVeltoDidReceiveRemoteNotification";
const char* const kVeltoDidRegisterForRemoteNotificationsWithDeviceToken =
    "kVeltoDidRegisterForRemoteNotificationsWithDeviceToken";
const char* const kVeltoDidFailToRegisterForRemoteNotificationsWithError =
    "kVeltoDidFailToRegisterForRemoteNotificationsWithError";
const char* const kVeltoOnOpenURL = "kVeltoOnOpenURL";

namespace
{
const char* const kControllerSource = "Classes/VeltoAppController";
const char* const kRenderingSource = "Classes/VeltoAppController+Rendering";

ShellFlags g_ShellFlags;
VeltoAppController* g_AppController = nullptr;

// Stays apiNone until SelectRenderingAPI succeeds; the frame, display and initialisation code
// below branch on it.
int g_SelectedAPI = apiNone;
// This and the two Metal pointers are filled by SelectRenderingAPI for the API it settles on;
// those of the other API stay null.
void* g_GLESContext = nullptr;
void* g_MetalBundle = nullptr;
void* g_MetalDevice = nullptr;
void* MakeEngineGLESContext(int api)
{
    // A desktop core context when asked for; OpenGL ES when none is given.
    if (HasCommandLineArgument("force-desktop-glcontext"))
        if (std::unique_ptr<eagl::EAGLContext> desktop = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLCore))
            return desktop.release();
    // Also reached when a desktop context was asked for but could not be created.
    return MakeSharedGLESContext(nullptr, api);
}
GLESContextFactory g_GLESContextFactory = &MakeEngineGLESContext;
// The Metal framework is looked up at run time; on this platform the
// stand-in is it.
MetalDeviceFactory g_MetalDeviceFactory = &MakeShellMetalDevice;

// The handler found at startup, which HandleUncaughtException calls after its own logging.
uikit::UncaughtExceptionHandler g_PreviousExceptionHandler = nullptr;
bool g_ConsoleRouted = false;

// A view that keeps itself in the middle of its parent. ShellShowActivityIndicator creates it and
// ShellHideActivityIndicator deletes it.
class ActivityIndicator : public uikit::UIView
{
public:
    explicit ActivityIndicator(int style) : uikit::UIView(uikit::CGRectMake(0, 0, 20, 20)), m_Style(style) {}
    ~ActivityIndicator() override { RemoveFromSuperview(); }
    void Show(uikit::UIView* parent)
    {
        m_Parent = parent;
        if (parent != nullptr)
            parent->AddSubview(this);
        m_Animating = true;
        // Centres the view at once, without waiting for the parent's next layout.
        LayoutSubviews();
    }
    void StopAnimating() { m_Animating = false; }
    // Centred in the parent.
    void LayoutSubviews() override
    {
        // SetFrame below may lead back into this method; the flag stops that second entry.
        if (m_Parent == nullptr || m_InLayout)
            return;
        m_InLayout = true;
        const uikit::CGRect& b = m_Parent->GetBounds();
        const uikit::CGSize size = GetFrame().size;
        // In a parent of 320 by 480 the 20 by 20 view gets its origin at 150, 230.
        SetFrame(uikit::CGRectMake(b.size.width / 2 - size.width / 2, b.size.height / 2 - size.height / 2, size.width,
                                   size.height));
        m_InLayout = false;
    }

private:
    uikit::UIView* m_Parent = nullptr;
    [[maybe_unused]] int m_Style; // what the platform's spinner would take; nothing draws it here
    bool m_Animating = false;
    bool m_InLayout = false;
};

ActivityIndicator* g_ActivityIndicator = nullptr;

} // namespace

ShellFlags& GetShellFlags()
{
    return g_ShellFlags;
}

// The flags add up: version 8.1 sets those for 7.0, 8.0 and 8.1 but not 8.2. They have to be set
// before SelectRenderingAPI, which uses them to decide whether OpenGL ES 3 and Metal may be tried.
void SetSystemVersionFlags()
{
    const std::string& version = uikit::UIDevice::CurrentDevice().GetSystemVersion();
    // Versions are compared by CompareVersionStrings, as plain text order would put 10.0 before
    // 9.0.
    auto atLeast = [&](const char* text) { return uikit::CompareVersionStrings(version, text) >= 0; };
    g_ShellFlags.systemVersion7_0 = atLeast("7.0");
    g_ShellFlags.systemVersion8_0 = atLeast("8.0");
    g_ShellFlags.systemVersion8_1 = atLeast("8.1");
    g_ShellFlags.systemVersion8_2 = atLeast("8.2");
    g_ShellFlags.systemVersion9_0 = atLeast("9.0");
    g_ShellFlags.systemVersion9_1 = atLeast("9.1");
}

VeltoAppController* GetAppController()
{
    return g_AppController;
}

VeltoAppController::VeltoAppController(ShellEngine& engine) : m_Engine(&engine)
{
    // The newest controller becomes the one that the free Shell* functions reach.
    g_AppController = this;
}

VeltoAppController::~VeltoAppController()
{
    // Checked so that destroying an older controller does not detach a newer one.
    if (g_AppController == this)
        g_AppController = nullptr;
}

// ---- life cycle -----------------------------------------------------------------------
bool VeltoAppController::DidFinishLaunchingWithOptions(uikit::UIApplication&, const uikit::LaunchOptions& options)
{
    std::puts("-> applicationDidFinishLaunching()");
    // Notifications that came with the launch are handed over ahead of InitNoGraphics.
    if (options.localNotification != nullptr)
        m_Engine->AddLocalNotification(*options.localNotification);
    if (options.remoteNotification != nullptr)
        m_Engine->AddRemoteNotification(*options.remoteNotification);
    uikit::UIDevice& device = uikit::UIDevice::CurrentDevice();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();

    m_Engine->InitNoGraphics(uikit::Bundle::Main().GetBundlePath().c_str());
    ConfigureReadableMediaFolders(uikit::Bundle::Main().GetBundlePath().c_str());

    SelectRenderingAPI();
    m_Window = std::make_unique<uikit::UIWindow>(uikit::UIScreen::MainScreen().GetBounds());
    m_VeltoView = CreateVeltoView();
    // Touches are placed by the view they land in: the main view's bounds,
    // in points, map onto the screen's pixels.
    static InputView mainTouchView;
    const uikit::CGRect bounds = m_VeltoView->GetBounds();
    mainTouchView.width = static_cast<float>(bounds.size.width);
    mainTouchView.height = static_cast<float>(bounds.size.height);
    // The host is given an address, so the object is static and outlives this call. Its size is
    // taken once, from the bounds at launch.
    GetInputHost().SetMainView(&mainTouchView);
    DisplayManager::Instance().MainDisplay()->CreateWithWindow(m_Window.get(), m_VeltoView.get());
    CreateUI();
    PreStartVelto();
    KeyboardDelegate::Initialize();
    return true;
}

// Runs once, from the turn queued by the first activation. The order matters: graphics come up
// before the first scene loads, and ShowGameUI sets appReady before the display link can tick.
void VeltoAppController::StartVelto(uikit::UIApplication&)
{
    // ShowGameUI sets appReady, so finding it set here means that a start has already gone
    // through.
    if (g_ShellFlags.appReady)
        uikit::HandleFailureInMethod("-[VeltoAppController startVelto:]", kControllerSource, __LINE__,
                                     "[VeltoAppController startVelto:] called after Velto has been initialized");
    m_Engine->InitGraphics();
    // The display list of a single main screen.
    SetDisplaysChangedFlag();
    m_Engine->LoadFirstScene();
    ShowGameUI();
    // Created after the scene has loaded, so no tick can ask for a frame before there is something
    // to run.
    CreateDisplayLink();
    m_Engine->SetFocus(true);
}

void VeltoAppController::DidBecomeActive(uikit::UIApplication& app)
{
    std::puts("-> applicationDidBecomeActive()");
    // The picture laid over the view by WillResignActive is taken away before the engine resumes.
    if (m_SnapshotView)
    {
        m_SnapshotView->RemoveFromSuperview();
        m_SnapshotView.reset();
    }
    if (g_ShellFlags.appReady)
    {
        // The engine is paused on resigning for some background behaviours only; when it was not,
        // focus alone is given back.
        if (m_Engine->IsPaused())
        {
            m_Engine->SetPause(false);
            m_Engine->DidBecomeActive();
        }
        m_Engine->SetFocus(true);
    }
    else if (!g_ShellFlags.startScheduled)
    {
        // Set before the start is queued, so another activation arriving before that turn does not
        // queue a second one.
        g_ShellFlags.startScheduled = true;
        uikit::UIApplication* application = &app;
        // Queued with no delay, so this event returns first and the long start runs from the run
        // loop.
        uikit::RunLoop::Main().PerformAfterDelay(0.0, [this, application] { StartVelto(*application); });
    }
    g_ShellFlags.didResignActive = false;
}

// Takes focus from a running engine and, for background behaviours 0 and 1, pauses it behind a
// snapshot. Before appReady it just records that the application resigned.
void VeltoAppController::WillResignActive(uikit::UIApplication&)
{
    std::puts("-> applicationWillResignActive()");
    if (g_ShellFlags.appReady)
    {
        m_Engine->FinishMoviePlayback();
        m_Engine->SetFocus(false);
        const int behaviour = m_Engine->GetBackgroundBehavior();
        // With any other value the engine is not paused and merely loses focus.
        if (behaviour == 0 || behaviour == 1)
        {
            m_Engine->WillResignActive();
            // One more frame, so scripts see the pause message before it.
            Repaint();
            // Comes after the repaint, because Repaint does not run an engine frame once the
            // engine is paused.
            m_Engine->SetPause(true);
            // Made after the last frame and laid over the root view until DidBecomeActive removes
            // it.
            m_SnapshotView = CreateSnapshotView();
            if (m_SnapshotView && m_RootView != nullptr)
                m_RootView->AddSubview(m_SnapshotView.get());
        }
    }
    // Set last: CallbackPresent drops frames while this flag is up, so setting it earlier would
    // keep the final repaint off the screen.
    g_ShellFlags.didResignActive = true;
}

void VeltoAppController::DidEnterBackground(uikit::UIApplication&)
{
    std::puts("-> applicationDidEnterBackground()");
}

void VeltoAppController::WillEnterForeground(uikit::UIApplication&)
{
    std::puts("-> applicationWillEnterForeground()");
    // The rendering view rebuilds its surface here once there is one.
}

void VeltoAppController::DidReceiveMemoryWarning(uikit::UIApplication&)
{
    std::puts("WARNING -> applicationDidReceiveMemoryWarning()");
}

void VeltoAppController::WillTerminate(uikit::UIApplication&)
{
    std::puts("-> applicationWillTerminate()");
    // Frame capture is closed before the engine is cleaned up.
    FinishFrameCapture();
    m_Engine->Cleanup();
    m_Engine->MotionStop();
    ConsolePrintf("The player has shut down\n");
}

// Observers are posted to before the engine takes the notification. They get the address of the
// caller's object, so whatever they want to keep has to be copied; the other notification methods
// here work the same way.
void VeltoAppController::DidReceiveLocalNotification(uikit::UIApplication&, const uikit::UILocalNotification& n)
{
    uikit::NotificationCenter::Default().Post({kVeltoDidReceiveLocalNotification, this, {}, &n});
    m_Engine->AddLocalNotification(n);
}

void VeltoAppController::DidReceiveRemoteNotification(uikit::UIApplication&, const uikit::PropertyDictionary& payload)
{
    uikit::NotificationCenter::Default().Post({kVeltoDidReceiveRemoteNotification, this, {}, &payload});
    m_Engine->AddRemoteNotification(payload);
}

void VeltoAppController::DidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication&,
                                                                          const std::vector<uint8_t>& token)
{
    uikit::NotificationCenter::Default().Post(
        {kVeltoDidRegisterForRemoteNotificationsWithDeviceToken, this, {}, &token});
    m_Engine->SetDeviceToken(token);
}

void VeltoAppController::DidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication&,
                                                                          const std::string& error)
{
    uikit::NotificationCenter::Default().Post(
        {kVeltoDidFailToRegisterForRemoteNotificationsWithError, this, {}, &error});
    m_Engine->SetRegistrationError(error);
}

bool VeltoAppController::OpenURL(uikit::UIApplication&, const std::string& url, const std::string* sourceApplication,
                                 const std::string* annotation)
{
    uikit::Notification n{kVeltoOnOpenURL, this, {}, nullptr};
    n.userInfo["url"] = url;
    // The source application and the annotation are optional, and a null one leaves its key out of
    // the dictionary. The URL is reported as handled whether or not anyone observes it.
    if (sourceApplication != nullptr)
        n.userInfo["sourceApplication"] = *sourceApplication;
    if (annotation != nullptr)
        n.userInfo["annotation"] = *annotation;
    uikit::NotificationCenter::Default().Post(n);
    return true;
}

// ---- view hierarchy -------------------------------------------------------------------
std::unique_ptr<uikit::UIView> VeltoAppController::CreateVeltoView()
{
    return std::make_unique<VeltoView>();
}

// The window appears with the splash screen alone; ShowGameUI replaces that once the first scene
// is loaded.
void VeltoAppController::CreateUI()
{
    m_Window->MakeKeyAndVisible();
    ShowSplashScreen(*m_Window);
}

// Swaps the splash screen for the game's view: the root controller gets the view first, then the
// window gets both. Until this has run m_RootView is null, and CheckOrientationRequest does
// nothing.
void VeltoAppController::ShowGameUI()
{
    HideSplashScreen();
    uikit::UIViewController* root = CreateRootViewController();
    m_RootController = root;
    root->SetView(m_VeltoView.get());
    m_RootView = m_VeltoView.get();
    // The view is held as a plain UIView, so one of another type skips the surface work; the same
    // test recurs below.
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()))
        view->RecreateGLESSurface();
    m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(root);
    m_Window->BringSubviewToFront(m_RootView);
    // Raised last, as from here on activation and resignation are passed to the engine.
    g_ShellFlags.appReady = true;
}

// ---- view handling -------------------------------------------------------------------------
uikit::UIViewController* VeltoAppController::CreateRootViewControllerForOrientation(int orientation)
{
    // In UIKit 0 is the unknown orientation, and 1 to 4 are the two portrait and two landscape
    // ones.
    if (orientation == 0)
    {
        uikit::HandleFailureInMethod("-[VeltoAppController createRootViewControllerForOrientation:]",
                                     "Classes/VeltoAppController+ViewHandling", __LINE__,
                                     "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (orientation < 1 || orientation > 4)
    {
        uikit::HandleFailureInMethod("-[VeltoAppController createVeltoViewControllerForOrientation:]",
                                     "Classes/VeltoAppController+ViewHandling", __LINE__,
                                     "bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // Slots 1 to 4 cache one fixed controller each and slot 0 is for the autorotating one. The
    // array owns them; callers get a borrowed pointer that stays the same on later calls.
    std::unique_ptr<uikit::UIViewController>& slot = m_ViewControllerForOrientation[orientation];
    if (!slot)
        slot = std::make_unique<VeltoFixedOrientationViewController>(orientation);
    return slot.get();
}

uikit::UIViewController* VeltoAppController::CreateRootViewController()
{
    uikit::UIViewController* controller;
    // Without autorotation a requested value below 1 is raised to 1, portrait, before it is
    // clamped, so a missing request still yields a real orientation.
    if (IsAutorotationRequested())
    {
        std::unique_ptr<uikit::UIViewController>& slot = m_ViewControllerForOrientation[0];
        if (!slot)
            slot = std::make_unique<VeltoDefaultViewController>();
        controller = slot.get();
    }
    else
        controller = CreateRootViewControllerForOrientation(ClampOrientation(std::max(GetRequestedOrientation(), 1)));
    // Zero means no orientation has been applied yet, so the first controller supplies it; later
    // calls leave the current one alone.
    if (m_CurOrientation == 0 && controller != nullptr)
        UpdateAppOrientation(controller->GetInterfaceOrientation());
    return controller;
}

// Moves the root view from the window's present controller to the given one, then makes that one
// the root.
void VeltoAppController::TransitionToViewController(uikit::UIViewController* controller)
{
    uikit::UIViewController* from = m_Window->GetRootViewController();
    // The old controller lets go first, so the view does not belong to two controllers at once.
    // This also works when both are the same controller.
    if (from != nullptr)
        from->SetView(nullptr);
    controller->SetView(m_RootView);
    m_RootController = controller;
    m_Window->SetRootViewController(controller);
    if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
}

// Records the new orientation before telling the view, which receives the old one as well.
void VeltoAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    const int old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()))
        view->WillRotateToOrientation(orientation, old);
}

void VeltoAppController::InterfaceDidChangeOrientationFrom(int)
{
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()))
        view->DidRotate();
}

// Applies an orientation without changing controllers; the view sees both halves of a rotation,
// with 0 as the old value.
void VeltoAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()))
    {
        view->WillRotateToOrientation(orientation, 0);
        view->DidRotate();
    }
}

// Turns the interface to a fixed orientation between the two keyboard calls, so the keyboard knows
// when the change starts and ends.
void VeltoAppController::OrientInterface(int orientation)
{
    uikit::UIViewController* root = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
    // The same orientation still needs work while the autorotating controller is the root, because
    // a fixed one has to replace it.
    if (orientation == m_CurOrientation && root != m_ViewControllerForOrientation[0].get())
        return;
    // The device finishes its outstanding rendering before the view changes controllers.
    if (g_ShellFlags.appReady)
        if (GfxDevice* device = PeekGfxDevice())
            device->FinishRendering();
    KeyboardDelegate::StartReorientation();
    // Saved here because the next call overwrites m_CurOrientation, while the closing call needs
    // the old value.
    const int old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    if (uikit::UIViewController* controller = CreateRootViewControllerForOrientation(orientation))
    {
        controller->SetInterfaceOrientation(orientation);
        TransitionToViewController(controller);
    }
    InterfaceDidChangeOrientationFrom(old);
    KeyboardDelegate::FinishReorientation();
}

// Called on every repaint, so it returns early when the window already matches the request.
void VeltoAppController::CheckOrientationRequest()
{
    if (m_Window == nullptr || m_RootView == nullptr)
        return;
    if (IsAutorotationRequested())
    {
        // Nothing to do when the autorotating controller is already the root. The second test
        // keeps an empty slot from matching a window without a root.
        if (m_Window->GetRootViewController() == m_ViewControllerForOrientation[0].get() &&
            m_ViewControllerForOrientation[0])
            return;
        TransitionToViewController(CreateRootViewController());
        // Turns the new root to the way the device is held now, without waiting for the next
        // rotation event.
        uikit::UIViewController::AttemptRotationToDeviceOrientation();
        return;
    }
    // A value below 1 stands for no request and leaves the interface as it is.
    const int requested = GetRequestedOrientation();
    if (requested >= 1)
        OrientInterface(ClampOrientation(requested));
}

// ---- rendering --------------------------------------------------------------------------
void VeltoAppController::SelectRenderingAPI()
{
    // A selection left from an earlier call is reported; ResetRenderingAPISelection clears it for
    // a fresh run.
    if (g_SelectedAPI != apiNone)
        uikit::HandleFailureInMethod("-[VeltoAppController selectRenderingAPI]", kRenderingSource, 107,
                                     "[VeltoAppController selectRenderingApi] called twice");
    g_SelectedAPI = apiNone;
    // The engine is asked for three codes at most, which leaves the fourth place free for the one
    // that force-metal adds.
    int codes[4] = {};
    int count = m_Engine->GetPreferredRenderingAPIs(3, codes);
    // -force-metal tries Metal before the build's choice.
    if (HasCommandLineArgument("force-metal"))
    {
        // Copied from the back so that no code is overwritten: OpenGL ES 3, OpenGL ES 2 becomes
        // Metal, OpenGL ES 3, OpenGL ES 2, and the count goes from 2 to 3.
        for (int i = count; i > 0; --i)
            codes[i] = codes[i - 1];
        codes[0] = apiMetal;
        count += 1;
    }
    // Codes are tried in order and the first that yields a context or device wins. A failure moves
    // on to the next; if all fail, g_SelectedAPI stays apiNone.
    for (int i = 0; i < count && g_SelectedAPI == apiNone; ++i)
    {
        const int api = codes[i];
        // OpenGL ES 3 is passed over below system version 7.0, as Metal is below 8.0 further down.
        if (api == apiOpenGLES2 || (api == apiOpenGLES3 && g_ShellFlags.systemVersion7_0))
        {
            void* context = g_GLESContextFactory ? g_GLESContextFactory(api) : nullptr;
            if (context != nullptr)
            {
                g_GLESContext = context;
                g_SelectedAPI = api;
            }
        }
        else if (api == apiMetal && g_ShellFlags.systemVersion8_0)
        {
            if (g_MetalDeviceFactory != nullptr && g_MetalDeviceFactory())
            {
                // The address of the factory variable serves as a non-null mark that Metal was
                // found; it is not a bundle object to call.
                g_MetalBundle = &g_MetalDeviceFactory;
                g_MetalDevice = ShellMetalDevice();
                g_SelectedAPI = apiMetal;
                InstallMetalShellGlue();
            }
        }
    }
}

int VeltoAppController::GetRenderingAPI()
{
    if (g_SelectedAPI == apiNone)
        uikit::HandleFailureInMethod("-[VeltoAppController renderingAPI]", kRenderingSource, 113,
                                     "[VeltoAppController renderingAPI] called before [VeltoAppController "
                                     "selectRenderingApi]");
    return g_SelectedAPI;
}

void VeltoAppController::CreateDisplayLink()
{
    const int rate = m_Engine->GetDisplayLinkFrameRate();
    // The division drops the fraction: 60 frames a second give 1, 30 give 2 and 25 give 2. A rate
    // of zero or less, or one above 60, gives 0 and is reported next.
    const int interval = rate > 0 ? static_cast<int>(60.0 / rate) : 0;
    if (interval < 1)
        uikit::HandleFailureInMethod("-[VeltoAppController createDisplayLink]", kRenderingSource, __LINE__,
                                     "animationFrameInterval >= 1");
    m_DisplayLink = std::make_unique<uikit::CADisplayLink>([this](uikit::CADisplayLink&) { RepaintDisplayLink(); });
    m_DisplayLink->SetFrameInterval(interval);
    // A fixed clock does not follow the wall clock: pacing frames to the
    // screen's refresh would only make the run wait.
    m_DisplayLink->SetPaced(GetRunOptions().fixedFps <= 0);
    m_DisplayLink->AddToRunLoop(uikit::RunLoop::Main());
}

void VeltoAppController::RepaintDisplayLink()
{
    uikit::CADisplayLink* link = m_DisplayLink.get();
    if (link == nullptr)
        return;
    // Paused until the repaint ran: never two queued.
    link->SetPaused(true);
    // The frame runs on a turn of its own, so the tick itself returns quickly.
    uikit::RunLoop::Main().DispatchAsync(
        [this, link]
        {
            // A window closed in this turn has shut the engine down already.
            if (!g_ShellFlags.didResignActive && !uikit::UIApplication::SharedApplication().HasTerminated())
                Repaint();
            // Outside the test, so the link goes on ticking after a turn that skipped its repaint.
            link->SetPaused(false);
        });
}

void VeltoAppController::Repaint()
{
    // Orientation requests and surface rebuilds are applied here once the
    // rendering view exists.
    ShowKeyboardIfRequested();
    // Comes before the surface check, so that the check sees the view after any rotation.
    CheckOrientationRequest();
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()))
        view->RecreateGLESSurfaceIfNeeded();
    if (!m_Engine->IsPaused())
        RepaintFrame();
    else
        PresentCoveringOverlays();
}

void VeltoAppController::PresentCoveringOverlays()
{
    // The paused engine draws nothing; a movie or an ad over the whole view
    // still changes, so the shell shows it alone.
    if (g_ShellFlags.didResignActive)
        return;
    const std::vector<ShellOverlay> overlays = CollectShellOverlays();
    // Overlays over part of the view would need the game's frame beneath them, which a paused
    // engine does not draw, so the screen is left as it is.
    if (!ShellOverlaysCoverView(overlays))
        return;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    VeltoDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    // The api field tells which surface type this is, and that makes the cast valid.
    if (surface != nullptr && surface->api == apiMetal)
        PresentShellOverlaysOnlyMTL(static_cast<VeltoDisplaySurfaceMTL*>(surface), overlays);
    else if (VeltoDisplaySurfaceGLES* s = main != nullptr ? main->GetSurfaceGLES() : nullptr)
        PresentShellOverlaysOnlyGLES(s, overlays);
}

// Runs one engine frame between the two frame-time calls. The run clock is advanced before the
// engine's frame, so that frame already sees the new time.
void VeltoAppController::RepaintFrame()
{
    BeginFrameTime();
    m_Engine->BeforeFrame();
    // The last frame of a limited run ends the way a script's quit does.
    const int limit = GetRunOptions().frameLimit;
    // Frames are counted only under a limit. With a limit of 3 the third call asks to quit before
    // its own engine frame, so that frame still runs.
    if (limit > 0 && ++m_FrameCount >= static_cast<uint64_t>(limit))
        if (InputManager* input = GetInputManagerPtr())
            input->SetShouldQuit(true);
    AdvanceRunClock();
    // Read once, so the Metal start and finish calls stay paired even if the selection changes
    // during the frame.
    const bool metal = g_SelectedAPI == apiMetal;
    if (metal)
        StartRepaintFrameMetal();
    m_Engine->Frame();
    if (metal)
        FinishRepaintFrameMetal();
    EndFrameTime();
}

// Finishes the display setup once the graphics device exists: it readies the chosen API, decides
// whether presented frames are kept for capture, and introduces the main surface to the render
// delegate.
void VeltoAppController::CallbackGfxInited()
{
    g_ShellFlags.gfxInited = true;
    if (g_SelectedAPI == apiOpenGLES2 || g_SelectedAPI == apiOpenGLES3)
        InitRenderingGLES(g_SelectedAPI);
    if (g_SelectedAPI == apiMetal)
        MarkMultisampleSupportedMTL();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    m_MainDisplaySurface = main != nullptr ? main->GetSurface() : nullptr;
    const RunOptions& run = GetRunOptions();
    if (m_MainDisplaySurface != nullptr && m_MainDisplaySurface->api == apiMetal)
    {
        // Frames on the Metal layer are kept just when a capture folder is set; the OpenGL layer
        // below follows the same rule.
        mtl::MetalLayer* layer = static_cast<VeltoDisplaySurfaceMTL*>(m_MainDisplaySurface)->layer;
        if (!run.captureFolder.empty())
            InstallFrameCapture(*layer, run.captureFolder, run.captureEvery);
        else
            layer->SetKeepsPresentedFrames(false);
    }
    if (!run.captureFolder.empty() && main != nullptr && main->GetLayer() != nullptr)
        InstallFrameCapture(*main->GetLayer(), run.captureFolder, run.captureEvery);
    else if (main != nullptr && main->GetLayer() != nullptr)
        // Nobody looks at an uncaptured frame: no read-back (a window is
        // shown its frames without one).
        main->GetLayer()->SetKeepsPresentedFrames(false);
    if (main != nullptr && main->GetLayer() != nullptr)
        main->GetLayer()->SetShowsInWindow(eagl::HasWindowSurface());
    // Called before the test, as this is the place where a delegate can attach itself.
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate)
        m_RenderDelegate->MainDisplayInited(m_MainDisplaySurface);
    if (VeltoView* view = dynamic_cast<VeltoView*>(m_VeltoView.get()); view != nullptr && m_MainDisplaySurface)
    {
        // The surface is rebuilt now that graphics are up, and screenshots are allowed after that.
        view->RecreateGLESSurface();
        m_MainDisplaySurface->allowScreenshot = 1;
    }
}

void VeltoAppController::CallbackPresent(const VeltoFrameStats*)
{
    // Frames refused here are not counted either, so m_PresentCount covers those handed to the
    // display manager.
    if (g_ShellFlags.skipPresent || g_ShellFlags.didResignActive)
        return;
    ++m_PresentCount;
    DisplayManager::Instance().Present();
}

void VeltoAppController::CallbackFramerateChange(int32_t frameRate)
{
    // At 30 frames a second the interval is 2. At 120 the division gives 0, which is raised to 1,
    // and a rate of zero or less gives 1 too.
    int interval = frameRate <= 0 ? 1 : static_cast<int>(60.0 / frameRate);
    if (interval <= 0)
        interval = 1;
    // Before the link exists nothing is stored, as CreateDisplayLink asks the engine for the rate
    // itself.
    if (m_DisplayLink)
        m_DisplayLink->SetFrameInterval(interval);
}

// ---- process entry --------------------------------------------------------------------------
void HandleUncaughtException(const char* name, const char* reason)
{
    uikit::NSLog("Uncaught exception: %s: %s\n%s", name ? name : "", reason ? reason : "", "");
    if (g_PreviousExceptionHandler != nullptr)
        g_PreviousExceptionHandler(name, reason);
}

void PrepareProcess()
{
    // Fetched before the new handler is installed; read afterwards it would be
    // HandleUncaughtException itself, which would then call itself without end.
    g_PreviousExceptionHandler = uikit::GetUncaughtExceptionHandler();
    uikit::SetUncaughtExceptionHandler(HandleUncaughtException);
    SetSystemVersionFlags();
    std::fputs("\n", stdout);
    // ftell fails with -1 on a stream that cannot seek, such as a pipe or terminal, while a
    // regular file gives its position.
    g_ConsoleRouted = std::ftell(stdout) < 0;
    // Every line reaches the player log; the console shows what the run
    // options ask for.
    InstallPlayerConsole(GetRunOptions().verbose, g_ConsoleRouted);
    ShellControllersInitialize();
}

bool IsConsoleRoutedToSystemLog()
{
    return g_ConsoleRouted;
}

// ---- rendering-API choice -----------------------------------------------------------------------
void SetGLESContextFactoryForTests(GLESContextFactory factory)
{
    // A null factory is allowed: SelectRenderingAPI then finds no context and passes over the
    // OpenGL ES codes.
    g_GLESContextFactory = factory;
}

int VeltoSelectedRenderingAPI()
{
    return g_SelectedAPI;
}

void* ShellGetGLESContext()
{
    return g_GLESContext;
}

void* ShellGetMetalBundle()
{
    return g_MetalBundle;
}

void* ShellGetMetalDevice()
{
    return g_MetalDevice;
}

void SetSelectedRenderingAPIForTests(int api)
{
    g_SelectedAPI = api;
}

// Returns the choice to its starting state so that SelectRenderingAPI can run again. Factories set
// for tests stay in place.
void ResetRenderingAPISelection()
{
    g_SelectedAPI = apiNone;
    g_GLESContext = nullptr;
    g_MetalBundle = nullptr;
    g_MetalDevice = nullptr;
    ReleaseShellMetalDevice();
}

void SetMetalDeviceFactoryForTests(MetalDeviceFactory factory)
{
    g_MetalDeviceFactory = factory;
}

// ---- shell functions ------------------------------------------------------------------------------
void ShellNotifyGfxInited()
{
    // Without a controller the engine's call is dropped, as in the two functions below.
    if (g_AppController != nullptr)
        g_AppController->CallbackGfxInited();
}

void ShellNotifyPresent(const VeltoFrameStats* stats)
{
    if (g_AppController != nullptr)
        g_AppController->CallbackPresent(stats);
}

void ShellNotifyFramerateChange(int32_t frameRate)
{
    if (g_AppController != nullptr)
        g_AppController->CallbackFramerateChange(frameRate);
}

void ShellInitRendering()
{
    int width = 0, height = 0;
    ShellGetDefaultResolution(&width, &height);
    // The resolution is requested before the main display sets up rendering. With no API selected,
    // this request is all that happens.
    RequestResolution(width, height);
    if (g_SelectedAPI == apiOpenGLES2 || g_SelectedAPI == apiOpenGLES3 || g_SelectedAPI == apiMetal)
        DisplayManager::Instance().MainDisplay()->InitRendering();
}

uikit::UIViewController* ShellGetRootViewController()
{
    return g_AppController ? g_AppController->GetRootViewController() : nullptr;
}

uikit::UIView* ShellGetMainView()
{
    return g_AppController ? g_AppController->GetVeltoView() : nullptr;
}

int ShellGetContentOrientation()
{
    return GetInputHost().GetContentOrientation();
}

void ShellPostNotification(const char* name)
{
    // The sender is the root view controller, which is null when there is no controller.
    uikit::NotificationCenter::Default().Post(name ? name : "", ShellGetRootViewController());
}

int ShellGetAuthorizationStatus(int mediaType)
{
    // 1 stands for video and 2 for audio; any other type is answered as not allowed.
    if (mediaType != 1 && mediaType != 2)
        return 2;
    const int status =
        avf::AVCaptureDevice::AuthorizationStatusForMediaType(mediaType == 1 ? avf::AVMediaTypeVideo : avf::AVMediaTypeAudio);
    // AVFoundation's 0, not determined, stays 0, and 3, authorized, becomes 1. Restricted and
    // denied both become 2.
    return status == 0 ? 0 : status == 3 ? 1 : 2;
}

void ShellCrash()
{
    std::abort();
}

void ShellShowActivityIndicator(uikit::UIView* parent, int style)
{
    // One indicator exists at a time, so a call while one is shown changes neither its parent nor
    // its style. A negative style shows none.
    if (g_ActivityIndicator != nullptr || style < 0)
        return;
    g_ActivityIndicator = new ActivityIndicator(style);
    g_ActivityIndicator->SetContentScaleFactor(uikit::UIScreen::MainScreen().GetScale());
    g_ActivityIndicator->Show(parent);
}

void ShellHideActivityIndicator()
{
    if (g_ActivityIndicator == nullptr)
        return;
    g_ActivityIndicator->StopAnimating();
    g_ActivityIndicator->RemoveFromSuperview();
    delete g_ActivityIndicator;
    // Cleared so that a later show creates a new indicator and a second hide does nothing.
    g_ActivityIndicator = nullptr;
}

bool ShellIsActivityIndicatorShown()
{
    return g_ActivityIndicator != nullptr;
}

void ShellAttemptRotationToDeviceOrientation()
{
    uikit::UIViewController::AttemptRotationToDeviceOrientation();
}
