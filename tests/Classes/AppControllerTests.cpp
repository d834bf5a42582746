// The application controller against a recording engine: start-up order,
// activity changes, the display link and repaint, the rendering-API choice
// and the notifications it posts.
#include "Classes/OrientationSupport.h"
#include "Classes/MetalSurface.h"
#include "Classes/VeltoAppController.h"
#include "Classes/DisplayManager.h"
#include "Classes/GLESSurface.h"
#include "Classes/ShellOverlays.h"
#include "Platform/eagl/EAGL.h"
#include "core/log/CommandLine.h"
#include "Classes/VeltoViewController.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/PlatformUtilities.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace uikit;

namespace
{
// Each override that makes something happen appends one string to calls, so a test can compare a
// whole sequence and catch extra or reordered calls. The getters answer from the public fields and
// record nothing, which keeps the controller's queries out of those sequences.
class RecordingEngine : public ShellEngine
{
public:
    std::vector<std::string> calls;
    bool paused = false;
    int backgroundBehavior = 0;
    int frameRate = 60;
    std::vector<int> apis{2};

    void InitNoGraphics(const char* bundlePath) override { calls.push_back(std::string("InitNoGraphics ") + bundlePath); }
    void InitGraphics() override { calls.push_back("InitGraphics"); }
    void LoadFirstScene() override { calls.push_back("LoadFirstScene"); }
    void BeforeFrame() override { calls.push_back("BeforeFrame"); }
    void Frame() override { calls.push_back("Frame"); }
    void Cleanup() override { calls.push_back("Cleanup"); }
    void SetFocus(bool focused) override { calls.push_back(focused ? "Focus on" : "Focus off"); }
    // Stores the state as well as recording it, so IsPaused reports what the controller last asked
    // for. Tests also write paused directly to change the state without adding a call to the list.
    void SetPause(bool p) override
    {
        paused = p;
        calls.push_back(p ? "Pause on" : "Pause off");
    }
    bool IsPaused() override { return paused; }
    void WillResignActive() override { calls.push_back("WillResignActive"); }
    void DidBecomeActive() override { calls.push_back("DidBecomeActive"); }
    void FinishMoviePlayback() override { calls.push_back("FinishMovie"); }
    int GetBackgroundBehavior() override { return backgroundBehavior; }
    int GetDisplayLinkFrameRate() override { return frameRate; }
    // Writes at most capacity codes in order of preference and returns how many were written, not
    // how many exist: with {4, 3, 2} and a capacity of 2 it writes 4 and 3 and returns 2.
    int GetPreferredRenderingAPIs(int capacity, int* codes) override
    {
        int n = 0;
        for (int api : apis)
            if (n < capacity)
                codes[n++] = api;
        return n;
    }
    void AddLocalNotification(const UILocalNotification& n) override { calls.push_back("Local " + n.alertBody); }
    void AddRemoteNotification(const PropertyDictionary&) override { calls.push_back("Remote"); }
    // Records the length alone, so the bytes {1, 2, 3} appear as "Token 3".
    void SetDeviceToken(const std::vector<uint8_t>& token) override
    {
        calls.push_back("Token " + std::to_string(token.size()));
    }
    void SetRegistrationError(const std::string& e) override { calls.push_back("Error " + e); }
    void MotionStop() override { calls.push_back("MotionStop"); }

    // Matches whole strings: counting "Frame" does not pick up "BeforeFrame".
    size_t Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
};

std::vector<std::string> g_Assertions;
// Keeps the description and returns, so a test carries on past the reported assertion and can
// check the last entry of g_Assertions.
void RecordAssertion(const char*, const char*, int, const char* description)
{
    g_Assertions.push_back(description);
}

// Indexed by API code, so codes 0 to 4 fit. The counts live as long as the process and SetUp
// leaves them alone; a test that reads them clears them first.
int g_ContextRequests[5];
// Succeeds for code 3 alone. The static int merely supplies a non-null address that stays valid
// after the call; any other code is counted and refused.
void* FakeContextFactory(int api)
{
    ++g_ContextRequests[api];
    static int context;
    return api == 3 ? &context : nullptr;
}

class AppController : public ::testing::Test
{
protected:
    // The flags, run loop, application and device are shared by the whole process, so they are put
    // into a known state before the controller is built. The version is set before
    // SetSystemVersionFlags, in the same order as when a test changes the version later.
    void SetUp() override
    {
        GetShellFlags() = ShellFlags();
        ResetRenderingAPISelection();
        SetGLESContextFactoryForTests(nullptr);
        RunLoop::Main().Reset();
        // With the manual clock, time moves when Turn advances it, so display link firings do not
        // depend on how fast the test runs.
        RunLoop::Main().UseManualClock(true);
        UIApplication::SharedApplication().Reset();
        UIDevice::CurrentDevice().SetSystemVersion("9.3");
        SetSystemVersionFlags();
        g_Assertions.clear();
        m_PreviousHandler = SetAssertionHandler(RecordAssertion);
        controller = std::make_unique<VeltoAppController>(engine);
        UIApplication::SharedApplication().SetDelegate(controller.get());
        // Google Test allows one stdout capture at a time, so each capture begun here has to be
        // ended in TearDown before the next test starts.
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        m_Stdout = testing::internal::GetCapturedStdout();
        SetAssertionHandler(m_PreviousHandler);
        HideSplashScreen();
        controller.reset();
        RunLoop::Main().Reset();
        UIApplication::SharedApplication().Reset();
        SetGLESContextFactoryForTests(nullptr);
    }
    // Launch, become active and let the scheduled start run.
    void Start()
    {
        app().Launch(LaunchOptions());
        app().BecomeActive();
        // Becoming active merely schedules the start. Without this turn the engine would have seen
        // InitNoGraphics and nothing after it.
        Turn();
    }
    // Advances the clock first, then makes one pass of the run loop, so whatever falls due within
    // the given seconds can run in that pass. The default of zero runs work already queued without
    // moving time.
    void Turn(double seconds = 0.0)
    {
        RunLoop::Main().AdvanceClock(seconds);
        RunLoop::Main().RunOnce(false);
    }
    UIApplication& app() { return UIApplication::SharedApplication(); }

    // Declared before the controller, which is constructed on it: members are destroyed in reverse
    // order, so the engine outlives the controller.
    RecordingEngine engine;
    std::unique_ptr<VeltoAppController> controller;
    AssertionHandler m_PreviousHandler = nullptr;
    std::string m_Stdout;
};
} // namespace

TEST_F(AppController, StartUpRunsTheEngineStagesInOrder)
{
    // The path reappears in the recorded InitNoGraphics call. The main bundle is shared with the
    // other tests, so the path is changed back further down.
    Bundle::Main().SetBundlePath("/tmp/velto-bundle");
    app().Launch(LaunchOptions());
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"InitNoGraphics /tmp/velto-bundle"}));
    EXPECT_NE(SplashScreen::Instance(), nullptr) << "the launch screen shows while loading";
    app().BecomeActive();
    app().BecomeActive(); // a second activation before the start schedules nothing more
    EXPECT_EQ(engine.Count("InitGraphics"), 0u) << "the start runs on a later run-loop turn";
    Turn();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"InitNoGraphics /tmp/velto-bundle", "InitGraphics",
                                                      "LoadFirstScene", "Focus on"}));
    EXPECT_TRUE(GetShellFlags().appReady);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(ShellGetMainView(), controller->GetVeltoView());
    EXPECT_EQ(controller->GetWindow()->GetRootViewController(), ShellGetRootViewController());
    // A further turn, a full second later, would run a second start if the repeated activation had
    // left one pending.
    Turn(1.0);
    EXPECT_EQ(engine.Count("InitGraphics"), 1u);
    Bundle::Main().SetBundlePath(std::string());

    // Calling the start directly once it has already run is reported through the assertion
    // handler.
    controller->StartVelto(app());
    EXPECT_EQ(g_Assertions.back(), "[VeltoAppController startVelto:] called after Velto has been initialized");
}

TEST_F(AppController, DisplayLinkQueuesOneRepaintAtATime)
{
    Start();
    ASSERT_NE(controller->GetDisplayLink(), nullptr);
    EXPECT_EQ(controller->GetDisplayLink()->GetFrameInterval(), 1);
    // Drops the start-up calls so that the comparison below sees the repaint alone.
    engine.calls.clear();
    // The link fires, pauses itself and queues the repaint; the repaint runs
    // on the same turn and resumes the link.
    Turn(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"BeforeFrame", "Frame"}));
    EXPECT_FALSE(controller->GetDisplayLink()->IsPaused());
    // Does by hand what a firing does: it pauses the link and queues a repaint, which waits for
    // the next turn.
    controller->RepaintDisplayLink();
    EXPECT_TRUE(controller->GetDisplayLink()->IsPaused());
    // The extra 1e-9 carries the clock just past the due time, so rounding cannot leave the link a
    // hair short of firing. One frame came from the earlier turn and one from the repaint queued
    // by hand, giving 2 and not 3.
    Turn(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(engine.Count("Frame"), 2u) << "a paused link does not queue a second repaint";

    // A paused player repaints nothing.
    engine.paused = true;
    Turn(1.0 / 60.0 + 1e-9);
    EXPECT_EQ(engine.Count("Frame"), 2u);
}

// The expected intervals agree with whole-number division of 60 by the rate, with 1 as the floor:
// 60/30 is 2, 60/45 drops to 1, 60/20 is 3, and 60/120 would be 0 but becomes 1. Rates of 0 and -5
// also give 1.
TEST_F(AppController, FrameIntervalsAtCreationAndOnChange)
{
    const int rates[] = {30, 45, 60};
    const int intervals[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i)
    {
        engine.frameRate = rates[i];
        controller->CreateDisplayLink();
        EXPECT_EQ(controller->GetDisplayLink()->GetFrameInterval(), intervals[i]) << "rate " << rates[i];
    }
    const int changes[] = {20, 0, 120, -5};
    const int changed[] = {3, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        // Acts on the link left by the last CreateDisplayLink above, so this loop has to come
        // second.
        ShellNotifyFramerateChange(changes[i]);
        EXPECT_EQ(controller->GetDisplayLink()->GetFrameInterval(), changed[i]) << "rate " << changes[i];
    }
}

TEST_F(AppController, ResigningPausesWithOneMoreFrameUnlessTheGameRunsInTheBackground)
{
    Start();
    engine.calls.clear();
    app().ResignActive();
    // The extra frame comes before "Pause on" because a paused player repaints nothing; pausing
    // first would lose it.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"FinishMovie", "Focus off", "WillResignActive", "BeforeFrame",
                                                      "Frame", "Pause on"}));
    EXPECT_TRUE(GetShellFlags().didResignActive);

    // While inactive a firing runs no repaint but resumes the link.
    engine.calls.clear();
    // Resigning left the recording engine paused. Clearing that by hand makes the inactive state
    // the sole reason why no repaint runs.
    engine.paused = false;
    Turn(1.0 / 60.0 + 1e-9);
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_FALSE(controller->GetDisplayLink()->IsPaused());
    // Restores the state that resigning had set, so the activation below finds a paused player to
    // resume.
    engine.paused = true;

    app().BecomeActive();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Pause off", "DidBecomeActive", "Focus on"}));
    EXPECT_FALSE(GetShellFlags().didResignActive);

    engine.calls.clear();
    // With this value the game keeps running in the background: the movie ends and focus goes, but
    // there is no WillResignActive, no extra frame, no pause and no snapshot view.
    engine.backgroundBehavior = 2;
    app().ResignActive();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"FinishMovie", "Focus off"}));
    EXPECT_EQ(controller->GetSnapshotView(), nullptr);
}

TEST_F(AppController, TerminationCleansUpAndStopsTheRunLoop)
{
    Start();
    engine.calls.clear();
    app().Terminate();
    // The full list is compared, so terminating from the active state must not send focus or pause
    // calls first.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Cleanup", "MotionStop"}));
    EXPECT_TRUE(RunLoop::Main().IsStopped());
}

TEST_F(AppController, NotificationsArePostedAndHandedToTheEngine)
{
    std::vector<Notification> posted;
    NotificationCenter& center = NotificationCenter::Default();
    std::vector<NotificationCenter::ObserverId> ids;
    for (const char* name : {kVeltoDidReceiveLocalNotification, kVeltoDidReceiveRemoteNotification,
                             kVeltoDidRegisterForRemoteNotificationsWithDeviceToken,
                             kVeltoDidFailToRegisterForRemoteNotificationsWithError, kVeltoOnOpenURL})
        ids.push_back(center.AddObserver(name, [&](const Notification& n) { posted.push_back(n); }));

    UILocalNotification local;
    local.alertBody = "wake";
    PropertyDictionary remote{{"aps", PropertyValue::Dict({{"alert", PropertyValue::String("hi")}})}};
    // The options hold pointers to the two locals, which therefore have to stay alive through
    // Launch.
    LaunchOptions options;
    options.localNotification = &local;
    options.remoteNotification = &remote;
    app().Launch(options);
    controller->DidReceiveLocalNotification(app(), local);
    controller->DidReceiveRemoteNotification(app(), remote);
    controller->DidRegisterForRemoteNotificationsWithDeviceToken(app(), {1, 2, 3});
    controller->DidFailToRegisterForRemoteNotificationsWithError(app(), "offline");
    const std::string source = "com.example";
    EXPECT_TRUE(controller->OpenURL(app(), "velto://level/3", &source, nullptr));

    // The payloads in the launch options reach the engine before InitNoGraphics. The second pair
    // comes from the direct calls that follow the launch.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"Local wake", "Remote", "InitNoGraphics ", "Local wake",
                                                      "Remote", "Token 3", "Error offline"}));
    // The engine was handed two local and two remote notifications, yet five posts arrive: one for
    // each of the five direct calls, in call order. The launch payloads are not posted, so index 0
    // is the direct local notification and index 4 the opened URL.
    ASSERT_EQ(posted.size(), 5u);
    for (const Notification& n : posted)
        EXPECT_EQ(n.object, controller.get());
    // Compares addresses: the post carries the caller's own notification object, not a copy.
    EXPECT_EQ(posted[0].payload, &local);
    EXPECT_EQ(posted[4].userInfo, (Dictionary{{"url", "velto://level/3"}, {"sourceApplication", "com.example"}}))
        << "a nil annotation leaves its key out";
    // The default center outlives this test, and the observers write to the local vector by
    // reference. Left registered, they would write to a destroyed vector on a later post.
    for (auto id : ids)
        center.RemoveObserver(id);
}

TEST_F(AppController, RenderingAPIChoiceFollowsThePreferenceAndTheSystemVersion)
{
    // No context can be made: nothing is selected and the query asserts.
    controller->SelectRenderingAPI();
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiNone);
    EXPECT_EQ(controller->GetRenderingAPI(), apiNone);
    EXPECT_EQ(g_Assertions.back(),
              "[VeltoAppController renderingAPI] called before [VeltoAppController selectRenderingApi]");

    SetGLESContextFactoryForTests(FakeContextFactory);
    SetMetalDeviceFactoryForTests([] { return false; });
    // Cleared here because the counts persist between tests and the checks below use exact
    // numbers.
    std::fill(std::begin(g_ContextRequests), std::end(g_ContextRequests), 0);
    engine.apis = {4, 3, 2};
    controller->SelectRenderingAPI();
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiOpenGLES3) << "no Metal here; ES 3 is next";
    EXPECT_NE(ShellGetGLESContext(), nullptr);
    // Trace: 4 fails for want of a device, 3 gets a context and ends the search, so 2 is not
    // requested.
    EXPECT_EQ(g_ContextRequests[2], 0);

    // Selecting again is reported and runs again; before 7.0 ES 3 is skipped.
    UIDevice::CurrentDevice().SetSystemVersion("6.1");
    SetSystemVersionFlags();
    controller->SelectRenderingAPI();
    EXPECT_EQ(g_Assertions.back(), "[VeltoAppController selectRenderingApi] called twice");
    // The single request dates from the first selection, which shows that ES 3 was not tried
    // again. ES 2 was tried once, the factory refused it, and so nothing is selected.
    EXPECT_EQ(g_ContextRequests[3], 1);
    EXPECT_EQ(g_ContextRequests[2], 1);
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiNone);
}

TEST_F(AppController, MetalIsFoundAtRunTimeAndChosenByTheForceOption)
{
    SetGLESContextFactoryForTests(FakeContextFactory);
    // GLES stays the default: the build's list names no Metal.
    engine.apis = {3, 2};
    controller->SelectRenderingAPI();
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiOpenGLES3);

    // -force-metal puts Metal first; the lookup finds the stand-in.
    ResetRenderingAPISelection();
    SetMetalDeviceFactoryForTests(&MakeShellMetalDevice);
    // The parsed command line keeps the pointers: static arrays outlive the test.
    static const char* argv[] = {"velto", "-force-metal"};
    // The parsed options apply to the whole process, so a plain command line is parsed before the
    // test ends.
    ParseCommandLine(2, argv);
    controller->SelectRenderingAPI();
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiMetal);
    EXPECT_NE(ShellGetMetalDevice(), nullptr);
    EXPECT_EQ(ShellGetMetalDevice(), ShellMetalDevice());
    EXPECT_NE(ShellGetMetalBundle(), nullptr);

    // Without a Metal device the next API is taken.
    ResetRenderingAPISelection();
    // The force option is still in effect, so Metal is tried first and fails; the engine's own
    // list {3, 2} then supplies ES 3.
    SetMetalDeviceFactoryForTests([] { return false; });
    controller->SelectRenderingAPI();
    EXPECT_EQ(VeltoSelectedRenderingAPI(), apiOpenGLES3);
    // The engine keeps the array it is given: one that outlives the test.
    static const char* const plain[] = {"velto"};
    ParseCommandLine(1, plain);
    SetMetalDeviceFactoryForTests(&MakeShellMetalDevice);
}

TEST_F(AppController, PresentsAreSkippedWhileInactiveOrAskedTo)
{
    NotifyPresentStatistics();
    EXPECT_EQ(controller->GetPresentCount(), 1u);
    GetShellFlags().skipPresent = true;
    controller->CallbackPresent(nullptr);
    // Cleared so that in the next step the inactive flag alone has to hold back the present.
    GetShellFlags().skipPresent = false;
    GetShellFlags().didResignActive = true;
    ShellNotifyPresent(nullptr);
    EXPECT_EQ(controller->GetPresentCount(), 1u);
}

TEST_F(AppController, GfxInitedHandsTheSurfaceToTheRenderDelegate)
{
    struct Delegate : RenderPluginDelegate
    {
        int inited = 0;
        void MainDisplayInited(VeltoDisplaySurfaceBase* surface) override
        {
            ++inited;
            // Forwards to the base class so that its own handling of the surface still runs
            // besides the count.
            RenderPluginDelegate::MainDisplayInited(surface);
        }
    };
    auto delegate = std::make_shared<Delegate>();
    ShellNotifyGfxInited(); // no delegate: nothing to call
    controller->SetRenderDelegate(delegate);
    ShellNotifyGfxInited();
    EXPECT_EQ(delegate->inited, 1);
    EXPECT_TRUE(GetShellFlags().gfxInited);
}

TEST_F(AppController, ShellHelpers)
{
    EXPECT_EQ(ShellGetAuthorizationStatus(1), 1);
    EXPECT_EQ(ShellGetAuthorizationStatus(2), 1);
    EXPECT_EQ(ShellGetAuthorizationStatus(7), 2);
    UIView parent(CGRectMake(0, 0, 200, 100));
    // A style of -1 means no indicator, while 0 below is a real style and shows one.
    ShellShowActivityIndicator(&parent, -1);
    EXPECT_FALSE(ShellIsActivityIndicatorShown());
    ShellShowActivityIndicator(&parent, 0);
    ASSERT_TRUE(ShellIsActivityIndicatorShown());
    ASSERT_EQ(parent.GetSubviews().size(), 1u);
    // Fits an indicator 20 wide centred in the parent: (200 - 20) / 2 = 90.
    EXPECT_DOUBLE_EQ(parent.GetSubviews()[0]->GetFrame().origin.x, 90.0);
    ShellShowActivityIndicator(&parent, 0);
    EXPECT_EQ(parent.GetSubviews().size(), 1u) << "at most one indicator";
    ShellHideActivityIndicator();
    EXPECT_TRUE(parent.GetSubviews().empty());
}

TEST_F(AppController, OrientationRequestsSwapTheRootControllerAtTheNextRepaint)
{
    Start();
    ScreenManagerIPhone screen;
    // The request alone changes no controller; the repaint that follows applies it.
    screen.RequestOrientation(3);
    controller->Repaint();
    auto* fixed = dynamic_cast<VeltoFixedOrientationViewController*>(controller->GetRootViewController());
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetOrientation(), 3);
    EXPECT_EQ(controller->GetInterfaceOrientation(), 3);
    EXPECT_EQ(controller->GetWindow()->GetRootViewController(), fixed);
    EXPECT_EQ(fixed->GetView(), controller->GetVeltoView());

    // Automatic rotation: the auto-rotating controller once, and one request
    // to follow the device; later repaints change nothing.
    screen.RequestOrientation(5);
    // The count is kept for the class and not for one controller, so the checks compare against
    // this starting value.
    const int attempts = UIViewController::GetAttemptRotationCount();
    controller->Repaint();
    uikit::UIViewController* automatic = controller->GetRootViewController();
    EXPECT_NE(dynamic_cast<VeltoDefaultViewController*>(automatic), nullptr);
    EXPECT_EQ(fixed->GetView(), nullptr) << "the one view moved to the new controller";
    EXPECT_EQ(UIViewController::GetAttemptRotationCount(), attempts + 1);
    controller->Repaint();
    EXPECT_EQ(controller->GetRootViewController(), automatic);
    EXPECT_EQ(UIViewController::GetAttemptRotationCount(), attempts + 1);
    screen.RequestOrientation(1);
    controller->Repaint();
}

TEST_F(AppController, APausedEngineStillPresentsAnOverlayThatCoversItsView)
{
    ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
    uikit::UIScreen& screen = uikit::UIScreen::MainScreen();
    const double scale = screen.GetScale();
    // At scale 1 a point is a pixel, so the 64 by 32 frame can be checked by plain pixel offsets.
    screen.Configure(64, 32, 1.0, 326);
    uikit::UIView view(uikit::CGRectMake(0, 0, 64, 32));
    view.SetContentScaleFactor(1.0);
    uikit::UIWindow window(uikit::CGRectMake(0, 0, 64, 32));
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // The connection is given the addresses of a window and view on the stack, so the display
    // manager is shut down at the end, before they go out of scope.
    main->CreateWithWindow(&window, &view);
    InitRenderingGLES(3);
    main->RecreateSurface({0, 64, 32, 0, 0, 0});
    ASSERT_NE(main->GetSurfaceGLES(), nullptr);
    eagl::CAEAGLLayer& layer = *main->GetLayer();
    // Needed for reading the pixels back through GetLastPresentedFrame below.
    layer.SetKeepsPresentedFrames(true);
    const uint64_t presents = layer.GetPresentCount();
    engine.paused = true;
    engine.calls.clear();
    bool covers = false;
    // The source captures covers by reference, so setting the variable later changes what the next
    // repaint collects without registering again.
    const int source = AddShellOverlaySource(kOverlayLayerMovie, [&covers](std::vector<ShellOverlay>& out) {
        ShellOverlay o;
        o.frame = uikit::CGRectMake(0, 0, 16, 16);
        o.fill[0] = 1, o.fill[1] = o.fill[2] = 0;
        o.coversView = covers;
        out.push_back(o);
    });
    // A banner-like overlay over a paused game: the last frame stays.
    controller->Repaint();
    EXPECT_EQ(layer.GetPresentCount(), presents);
    covers = true;
    controller->Repaint();
    // Removed before covers goes out of scope, since the source refers to it. It also leaves the
    // last repaint with no overlay to present.
    RemoveShellOverlaySource(source);
    EXPECT_EQ(layer.GetPresentCount(), presents + 1);
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "Frame"), 0) << "the engine stays paused";
    const eagl::CAEAGLLayer::Frame& frame = layer.GetLastPresentedFrame();
    ASSERT_EQ(frame.width, 64);
    EXPECT_EQ(frame.pixels[0], 255) << "the overlay at the top left";
    EXPECT_EQ(frame.pixels[1], 0);
    // Four bytes per pixel: row 24, column 40 is at (64 * 24 + 40) * 4 = 6304, well outside the 16
    // by 16 overlay.
    const uint8_t* outside = frame.pixels.data() + (size_t(frame.width) * 24 + 40) * 4;
    EXPECT_EQ(outside[0], 0) << "black around it";
    EXPECT_EQ(outside[3], 255);
    // Gone, nothing more is presented.
    controller->Repaint();
    EXPECT_EQ(layer.GetPresentCount(), presents + 1);
    DisplayManager::Shutdown();
    // The main screen is shared, so its size and the saved scale are put back for the tests that
    // follow.
    screen.Configure(750, 1334, scale, 326);
    eagl::EAGLContext::SetCurrentContext(nullptr);
}
