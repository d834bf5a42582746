#pragma once
// What a native rendering plug-in hears from the shell: the main display
// surface's creation and rebuilds, each resolved frame, and the
// application's life-cycle notifications. A plug-in derives from
// RenderPluginDelegate, overrides the calls it wants and names them in
// GetImplementedMethods; the application controller holds one delegate.
#include "Platform/uikit/Foundation.h"

#include <memory>
#include <vector>

struct VeltoDisplaySurfaceBase;
struct RenderingSurfaceParams;

enum RenderPluginMethod : unsigned
{
    kRenderPluginDidFinishLaunching = 1u << 0,
    kRenderPluginDidBecomeActive = 1u << 1,
    kRenderPluginWillResignActive = 1u << 2,
    kRenderPluginDidEnterBackground = 1u << 3,
    kRenderPluginWillEnterForeground = 1u << 4,
    kRenderPluginWillTerminate = 1u << 5,
    kRenderPluginBeforeSurfaceRecreate = 1u << 6,
    kRenderPluginAfterSurfaceRecreate = 1u << 7,
    kRenderPluginFrameResolved = 1u << 8,
    kRenderPluginMainDisplayInited = 1u << 9, // required: every delegate has it
    kRenderPluginLifeCycleMethods = 0x3fu,
};

class RenderPluginDelegate
{
public:
    virtual ~RenderPluginDelegate();

    // The optional methods this delegate implements (bits of
    // RenderPluginMethod).
    virtual unsigned GetImplementedMethods() const { return 0; }
    bool RespondsTo(RenderPluginMethod method) const
    {
        return method == kRenderPluginMainDisplayInited || (GetImplementedMethods() & method) != 0;
    }

    // Keeps the surface and observes the life-cycle notifications this
    // delegate implements; the observers stay for the rest of the run.
    virtual void MainDisplayInited(VeltoDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    virtual void DidFinishLaunching(const uikit::Notification&) {}
    virtual void DidBecomeActive(const uikit::Notification&) {}
    virtual void WillResignActive(const uikit::Notification&) {}
    virtual void DidEnterBackground(const uikit::Notification&) {}
    virtual void WillEnterForeground(const uikit::Notification&) {}
    virtual void WillTerminate(const uikit::Notification&) {}

    VeltoDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

protected:
    VeltoDisplaySurfaceBase* m_MainDisplaySurface = nullptr;

private:
    std::vector<uikit::NotificationCenter::ObserverId> m_Observers;
};

// Fans every call out to its delegates, in array order, each only when it
// implements the call.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    unsigned GetImplementedMethods() const override { return 0x1ffu; }
    std::vector<std::shared_ptr<RenderPluginDelegate>>& GetDelegateArray() { return m_DelegateArray; }
    void SetDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates)
    {
        m_DelegateArray = std::move(delegates);
    }

    void MainDisplayInited(VeltoDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidFinishLaunching(const uikit::Notification& n) override;
    void DidBecomeActive(const uikit::Notification& n) override;
    void WillResignActive(const uikit::Notification& n) override;
    void DidEnterBackground(const uikit::Notification& n) override;
    void WillEnterForeground(const uikit::Notification& n) override;
    void WillTerminate(const uikit::Notification& n) override;

private:
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_DelegateArray;
};

// After a frame was resolved into the system surface, before it is
// presented: the app controller's render delegate hears it, when it
// responds to it.
void NotifyRenderDelegateFrameResolved();
// Whether the attached delegate is told of resolved frames (and may read them).
bool RenderDelegateWantsResolvedFrames();
