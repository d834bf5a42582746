/*
 * Connects rendering plug-ins to the application's notifications and to the shell's surface and
 * frame events. MainDisplayInited is the starting point: it stores the surface and subscribes the
 * delegate, and the destructor ends the subscriptions. The array variant passes its calls on to
 * the members that respond to them. Resolved frames take another path, in which free functions
 * look up the delegate through the application controller.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Classes/VeltoAppController.h"
#include "Platform/uikit/UIKit.h"

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The centre must not call a delegate that is gone.
    for (uikit::NotificationCenter::ObserverId id : m_Observers)
        uikit::NotificationCenter::Default().RemoveObserver(id);
}

// The surface is kept as a bare pointer and not owned. Each call adds observers and leaves earlier
// ones in place, so a delegate should get it once.
void RenderPluginDelegate::MainDisplayInited(VeltoDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    struct Pair
    {
        RenderPluginMethod method;
        const char* name;
        void (RenderPluginDelegate::*call)(const uikit::Notification&);
    };
    static const Pair kPairs[] = {
        {kRenderPluginDidFinishLaunching, uikit::UIApplicationDidFinishLaunchingNotification,
         &RenderPluginDelegate::DidFinishLaunching},
        {kRenderPluginDidBecomeActive, uikit::UIApplicationDidBecomeActiveNotification,
         &RenderPluginDelegate::DidBecomeActive},
        {kRenderPluginWillResignActive, uikit::UIApplicationWillResignActiveNotification,
         &RenderPluginDelegate::WillResignActive},
        {kRenderPluginDidEnterBackground, uikit::UIApplicationDidEnterBackgroundNotification,
         &RenderPluginDelegate::DidEnterBackground},
        {kRenderPluginWillEnterForeground, uikit::UIApplicationWillEnterForegroundNotification,
         &RenderPluginDelegate::WillEnterForeground},
        {kRenderPluginWillTerminate, uikit::UIApplicationWillTerminateNotification,
         &RenderPluginDelegate::WillTerminate},
    };
    for (const Pair& pair : kPairs)
    {
        // The method bits are read here, at subscription; a bit that GetImplementedMethods reports
        // only later adds no observer.
        if (!RespondsTo(pair.method))
            continue;
        auto call = pair.call;
        // The closure holds this, so the ids are kept for the destructor to remove. The call
        // through the member pointer is virtual and reaches the plug-in's override.
        m_Observers.push_back(uikit::NotificationCenter::Default().AddObserver(
            pair.name, [this, call](const uikit::Notification& n) { (this->*call)(n); }));
    }
}

namespace
{
// Null entries are skipped. The loop walks the delegate's own array, so a call must not add or
// remove members.
template <typename Call>
void ForEach(std::vector<std::shared_ptr<RenderPluginDelegate>>& delegates, RenderPluginMethod method, Call call)
{
    for (const std::shared_ptr<RenderPluginDelegate>& d : delegates)
        if (d && d->RespondsTo(method))
            call(*d);
}
} // namespace

void RenderPluginArrayDelegate::MainDisplayInited(VeltoDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    ForEach(m_DelegateArray, kRenderPluginMainDisplayInited,
            [&](RenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The members share one params pointer, so a later one sees what an earlier one changed.
    ForEach(m_DelegateArray, kRenderPluginBeforeSurfaceRecreate,
            [&](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    ForEach(m_DelegateArray, kRenderPluginAfterSurfaceRecreate,
            [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    ForEach(m_DelegateArray, kRenderPluginFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

// One name serves as both the override and the call it forwards, so the bit given must be that
// method's own.
#define VELTO_ARRAY_LIFECYCLE(Method, Bit)                                                                        \
    void RenderPluginArrayDelegate::Method(const uikit::Notification& n)                                         \
    {                                                                                                             \
        ForEach(m_DelegateArray, Bit, [&](RenderPluginDelegate& d) { d.Method(n); });                            \
    }
VELTO_ARRAY_LIFECYCLE(DidFinishLaunching, kRenderPluginDidFinishLaunching)
VELTO_ARRAY_LIFECYCLE(DidBecomeActive, kRenderPluginDidBecomeActive)
VELTO_ARRAY_LIFECYCLE(WillResignActive, kRenderPluginWillResignActive)
VELTO_ARRAY_LIFECYCLE(DidEnterBackground, kRenderPluginDidEnterBackground)
VELTO_ARRAY_LIFECYCLE(WillEnterForeground, kRenderPluginWillEnterForeground)
VELTO_ARRAY_LIFECYCLE(WillTerminate, kRenderPluginWillTerminate)
#undef VELTO_ARRAY_LIFECYCLE

namespace
{
RenderPluginDelegate* ResolvedFrameDelegate()
{
    // Looked up on each use, so a delegate exchanged in the controller counts from the next call.
    VeltoAppController* controller = GetAppController();
    RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr;
    return delegate != nullptr && delegate->RespondsTo(kRenderPluginFrameResolved) ? delegate : nullptr;
}
} // namespace

bool RenderDelegateWantsResolvedFrames()
{
    // Uses the same test as the notification, so the two agree. An array delegate reports 0x1ff,
    // which includes bit 8, so the answer is true even when its array is empty.
    return ResolvedFrameDelegate() != nullptr;
}

void NotifyRenderDelegateFrameResolved()
{
    if (RenderPluginDelegate* delegate = ResolvedFrameDelegate())
        delegate->OnFrameResolved();
}
