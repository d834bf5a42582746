#pragma once
// The view controllers that host the rendering view: the auto-rotating one
// and four fixed-orientation ones, the notifications they post for native
// plug-ins, and their rotation handling. Main thread only.
#include "Platform/uikit/UIKit.h"

#include <functional>
#include <memory>

extern const char* const kVeltoViewWillAppear;
extern const char* const kVeltoViewDidAppear;
extern const char* const kVeltoViewWillDisappear;
extern const char* const kVeltoViewDidDisappear;
extern const char* const kVeltoInterfaceWillChangeOrientation;
extern const char* const kVeltoInterfaceDidChangeOrientation;

class VeltoViewControllerBase : public uikit::UIViewController
{
public:
    bool ShouldAutorotate() override { return true; }
    // Info keys "UIStatusBarHidden" (absent: hidden) and "UIStatusBarStyle";
    // read once per process.
    static bool PrefersStatusBarHidden();
    static int PreferredStatusBarStyle();
    static void ResetStatusBarCache();

    virtual void ViewWillAppear();
    void ViewDidAppear();
    void ViewWillDisappear();
    void ViewDidDisappear();
    // The transition to a size (iOS 8 and later); null transform: no
    // rotation. A rotation to an unsupported orientation is ignored.
    void ViewWillTransitionToSize(const uikit::CGAffineTransform* targetTransform);
};

class VeltoDefaultViewController : public VeltoViewControllerBase
{
public:
    unsigned SupportedInterfaceOrientations() override;
};

// One orientation only: portrait (1), upside down (2), landscape left (3) or
// right (4), as the orientation codes name them.
class VeltoFixedOrientationViewController : public VeltoViewControllerBase
{
public:
    explicit VeltoFixedOrientationViewController(int orientation);
    unsigned SupportedInterfaceOrientations() override { return m_Mask; }
    void ViewWillAppear() override;
    int GetOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
    unsigned m_Mask;
};

// Plug-ins' listeners: each member that is set observes its notification.
struct VeltoViewControllerListener
{
    std::function<void(const uikit::Notification&)> viewDidDisappear, viewWillDisappear, viewDidAppear,
        viewWillAppear, interfaceWillChangeOrientation, interfaceDidChangeOrientation;
};
void AddViewControllerListener(VeltoViewControllerListener* listener);
void RemoveViewControllerListener(VeltoViewControllerListener* listener);
