// Render plug-in delegates: notification registration and the array's
// fan-out to the calls each element implements.
#include "Classes/RenderPluginDelegate.h"
#include "Platform/uikit/UIKit.h"

#include <gtest/gtest.h>

using namespace uikit;

namespace
{
// Every override appends "name.event" to a log owned by the test, so one vector shows both who was
// called and in what order. The log is held by reference and must outlive the recorder. All the
// callbacks are overridden here, but the mask given to the constructor decides which of them the
// recorder claims to implement.
class Recorder : public RenderPluginDelegate
{
public:
    Recorder(std::string name, unsigned methods, std::vector<std::string>& log)
        : m_Name(std::move(name)), m_Methods(methods), m_Log(log)
    {
    }
    unsigned GetImplementedMethods() const override { return m_Methods; }
    void MainDisplayInited(VeltoDisplaySurfaceBase* surface) override
    {
        // The entry is written before the base class runs. The base call must stay: the test reads
        // the surface back through GetMainDisplaySurface.
        m_Log.push_back(m_Name + ".inited");
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnFrameResolved() override { m_Log.push_back(m_Name + ".frame"); }
    void OnAfterMainDisplaySurfaceRecreate() override { m_Log.push_back(m_Name + ".after"); }
    void DidBecomeActive(const Notification&) override { m_Log.push_back(m_Name + ".active"); }
    void WillTerminate(const Notification&) override { m_Log.push_back(m_Name + ".terminate"); }

private:
    std::string m_Name;
    unsigned m_Methods;
    std::vector<std::string>& m_Log;
};

// Gives a stable, non-null address to compare with. There is no surface behind it, so it must
// never be dereferenced.
VeltoDisplaySurfaceBase* FakeSurface()
{
    static int storage;
    return reinterpret_cast<VeltoDisplaySurfaceBase*>(&storage);
}
} // namespace

TEST(RenderPluginDelegates, ArrayFansOutToWhatEachElementImplements)
{
    std::vector<std::string> log;
    auto frameOnly = std::make_shared<Recorder>("frame", kRenderPluginFrameResolved, log);
    auto active = std::make_shared<Recorder>("life", kRenderPluginDidBecomeActive | kRenderPluginAfterSurfaceRecreate,
                                             log);
    RenderPluginArrayDelegate array;
    array.SetDelegateArray({frameOnly, active});
    array.MainDisplayInited(FakeSurface());
    EXPECT_EQ(array.GetMainDisplaySurface(), FakeSurface());
    EXPECT_EQ(frameOnly->GetMainDisplaySurface(), FakeSurface());
    // Both elements hear this call although neither mask names it.
    EXPECT_EQ(log, (std::vector<std::string>{"frame.inited", "life.inited"}));
    log.clear();

    array.OnFrameResolved();
    array.OnAfterMainDisplaySurfaceRecreate();
    EXPECT_EQ(log, (std::vector<std::string>{"frame.frame", "life.after"}));
    log.clear();

    // The element registered itself too: it hears the notification twice.
    NotificationCenter::Default().Post(UIApplicationDidBecomeActiveNotification, nullptr);
    // One entry comes from the element's own registration and one from the array's forwarding. The
    // "frame" element adds nothing, as its mask lacks this callback.
    EXPECT_EQ(log, (std::vector<std::string>{"life.active", "life.active"}));
    log.clear();
    NotificationCenter::Default().Post(UIApplicationWillTerminateNotification, nullptr);
    EXPECT_TRUE(log.empty()) << "no element implements it";
}

TEST(RenderPluginDelegates, AnEmptyArrayStillObservesTheSixNotifications)
{
    // The notification centre is shared by the whole process, so the test compares against a
    // starting count instead of assuming zero.
    const size_t before = NotificationCenter::Default().GetObserverCount(UIApplicationWillEnterForegroundNotification);
    {
        RenderPluginArrayDelegate array;
        array.MainDisplayInited(FakeSurface());
        for (const char* name :
             {UIApplicationDidFinishLaunchingNotification, UIApplicationDidBecomeActiveNotification,
              UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
              UIApplicationWillEnterForegroundNotification, UIApplicationWillTerminateNotification})
            NotificationCenter::Default().Post(name, nullptr);
        // The array has no elements, so the one extra observer is the array itself.
        EXPECT_EQ(NotificationCenter::Default().GetObserverCount(UIApplicationWillEnterForegroundNotification),
                  before + 1);
    }
    EXPECT_EQ(NotificationCenter::Default().GetObserverCount(UIApplicationWillEnterForegroundNotification), before)
        << "a destroyed delegate is not called again";
}
