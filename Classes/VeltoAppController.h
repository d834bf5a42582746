#pragma once
// The application's delegate: turns the life-cycle callbacks into engine
// start-up, focus, pause and shutdown, drives the frames from the display
// link, owns the rendering-API choice, and republishes system notifications.
#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellEngine.h"
#include "Platform/uikit/UIKit.h"
#include "Runtime/ios/ShellFunctions.h"

#include <memory>

struct VeltoDisplaySurfaceBase;

enum RenderingAPI : int
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// Names of the notifications the controller posts.
extern const char* const kVeltoDidReceiveLocalNotification;
extern const char* const kVeltoDidReceiveRemoteNotification;
extern const char* const kVeltoDidRegisterForRemoteNotificationsWithDeviceToken;
extern const char* const kVeltoDidFailToRegisterForRemoteNotificationsWithError;
extern const char* const kVeltoOnOpenURL;

// Process-wide shell flags.
struct ShellFlags
{
    bool systemVersion7_0 = false;
    bool systemVersion8_0 = false;
    bool systemVersion8_1 = false;
    bool systemVersion8_2 = false;
    bool systemVersion9_0 = false;
    bool systemVersion9_1 = false;
    bool appReady = false;
    bool skipPresent = false;
    bool gfxInited = false;
    bool didResignActive = false;
    bool startScheduled = false;
};
ShellFlags& GetShellFlags();
// Each flag from the device's system version.
void SetSystemVersionFlags();

class VeltoAppController : public uikit::UIApplicationDelegate
{
public:
    explicit VeltoAppController(ShellEngine& engine);
    ~VeltoAppController() override;

    void SetEngine(ShellEngine& engine) { m_Engine = &engine; }
    ShellEngine& GetEngine() { return *m_Engine; }

    // ---- life cycle -----------------------------------------------------------------
    bool WillFinishLaunchingWithOptions(uikit::UIApplication&, const uikit::LaunchOptions&) override { return true; }
    bool DidFinishLaunchingWithOptions(uikit::UIApplication& app, const uikit::LaunchOptions& options) override;
    void DidBecomeActive(uikit::UIApplication& app) override;
    void WillResignActive(uikit::UIApplication& app) override;
    void DidEnterBackground(uikit::UIApplication& app) override;
    void WillEnterForeground(uikit::UIApplication& app) override;
    void DidReceiveMemoryWarning(uikit::UIApplication& app) override;
    void WillTerminate(uikit::UIApplication& app) override;
    void DidReceiveLocalNotification(uikit::UIApplication& app, const uikit::UILocalNotification& n) override;
    void DidReceiveRemoteNotification(uikit::UIApplication& app, const uikit::PropertyDictionary& payload) override;
    void DidRegisterForRemoteNotificationsWithDeviceToken(uikit::UIApplication& app,
                                                          const std::vector<uint8_t>& token) override;
    void DidFailToRegisterForRemoteNotificationsWithError(uikit::UIApplication& app, const std::string& error) override;
    bool OpenURL(uikit::UIApplication& app, const std::string& url, const std::string* sourceApplication,
                 const std::string* annotation) override;
    unsigned SupportedInterfaceOrientationsForWindow() const { return 30; }

    void StartVelto(uikit::UIApplication& app);

    // ---- hooks for subclasses ---------------------------------------------------------
    // Attach a render delegate here.
    virtual void ShouldAttachRenderDelegate() {}
    // Runs just before the engine starts.
    virtual void PreStartVelto() {}
    virtual std::unique_ptr<uikit::UIView> CreateVeltoView();
    // The window, key and visible, with the launch screen in it.
    virtual void CreateUI();
    // The game's view in place of the launch screen; the application is
    // ready from here on.
    virtual void ShowGameUI();
    // The picture shown over the game while inactive; none by default.
    virtual std::unique_ptr<uikit::UIView> CreateSnapshotView() { return nullptr; }

    // ---- view handling --------------------------------------------------------------
    // The root view controllers: slot 0 auto-rotating, 1..4 one orientation
    // each; made on first use and kept.
    uikit::UIViewController* CreateRootViewControllerForOrientation(int orientation);
    uikit::UIViewController* CreateRootViewController();
    void TransitionToViewController(uikit::UIViewController* controller);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    void UpdateAppOrientation(int orientation);
    void OrientInterface(int orientation);
    // The engine's orientation request, honoured at every repaint.
    void CheckOrientationRequest();

    // ---- rendering ----------------------------------------------------------------------
    void SelectRenderingAPI();
    int GetRenderingAPI();
    void CreateDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void CallbackGfxInited();
    void CallbackPresent(const VeltoFrameStats* stats);
    void CallbackFramerateChange(int32_t frameRate);
    bool IsPaused() { return m_Engine->IsPaused(); }
    void SetPaused(bool paused) { m_Engine->SetPause(paused); }

    // ---- properties -------------------------------------------------------------------
    uikit::UIWindow* GetWindow() const { return m_Window.get(); }
    uikit::UIView* GetVeltoView() const { return m_VeltoView.get(); }
    uikit::UIView* GetRootView() const { return m_RootView; }
    uikit::UIViewController* GetRootViewController() const { return m_RootController; }
    uikit::UIView* GetSnapshotView() const { return m_SnapshotView.get(); }
    VeltoDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }
    int GetInterfaceOrientation() const { return m_CurOrientation; }
    uikit::CADisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    RenderPluginDelegate* GetRenderDelegate() const { return m_RenderDelegate.get(); }
    void SetRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { m_RenderDelegate = std::move(delegate); }
    // Frames the display manager was asked to present.
    uint64_t GetPresentCount() const { return m_PresentCount; }

private:
    void RepaintFrame();
    void PresentCoveringOverlays();

    ShellEngine* m_Engine;
    std::unique_ptr<uikit::UIView> m_VeltoView;
    std::unique_ptr<uikit::CADisplayLink> m_DisplayLink;
    std::unique_ptr<uikit::UIWindow> m_Window;
    uikit::UIView* m_RootView = nullptr;
    // One of the cached controllers below.
    uikit::UIViewController* m_RootController = nullptr;
    std::unique_ptr<uikit::UIView> m_SnapshotView;
    VeltoDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
    int m_CurOrientation = 1;
    std::unique_ptr<uikit::UIViewController> m_ViewControllerForOrientation[5];
    std::shared_ptr<RenderPluginDelegate> m_RenderDelegate;
    uint64_t m_PresentCount = 0;
    uint64_t m_FrameCount = 0;
};

// The application's delegate, or null before launch.
VeltoAppController* GetAppController();

// ---- process entry ----------------------------------------------------------------
// The uncaught-exception handler, the system-version flags and the console
// routing (the player log for every line; the system console when the
// standard output is not a file).
void PrepareProcess();
void HandleUncaughtException(const char* name, const char* reason);
// Whether console output goes through the system console.
bool IsConsoleRoutedToSystemLog();

// ---- the rendering-API choice ---------------------------------------------------------
// The graphics device's context maker for an OpenGL ES API level; null when
// none can be made. The engine's maker by default; tests replace it.
typedef void* (*GLESContextFactory)(int api);
void SetGLESContextFactoryForTests(GLESContextFactory factory);
void* ShellGetGLESContext();
void* ShellGetMetalBundle();
void* ShellGetMetalDevice();
// Forgets the selection (tests).
void ResetRenderingAPISelection();
// Takes api as the selection without making its device (tests).
void SetSelectedRenderingAPIForTests(int api);
// Makes the shell's Metal device; false when none can be made.
typedef bool (*MetalDeviceFactory)();
void SetMetalDeviceFactoryForTests(MetalDeviceFactory factory);
