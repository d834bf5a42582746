/*
 * Hosts the rendering view's controllers: it answers status bar and orientation queries, carries a
 * rotation through, and publishes view events to native listeners. Appearance events go out
 * through the notification center with the root view controller as their object. A rotation is
 * first checked against the supported mask, then runs between a start and a finish call to the
 * keyboard. Status bar answers and listener registrations live in file-level state shared by all
 * controllers.
 */
#include "Classes/VeltoViewController.h"

#include "Classes/OrientationSupport.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/ios/ScreenManagerIPhone.h"

#include <map>
#include <vector>

const char* const kVeltoViewWillAppear = "kVeltoViewWillAppear";
const char* const kVeltoViewDidAppear = "kVeltoViewDidAppear";
const char* const kVeltoViewWillDisappear = "kVeltoViewWillDisappear";
const char* const kVeltoViewDidDisappear = "kVeltoViewDidDisappear";
const char* const kVeltoInterfaceWillChangeOrientation = "kVeltoInterfaceWillChangeOrientation";
const char* const kVeltoInterfaceDidChangeOrientation = "kVeltoInterfaceDidChangeOrientation";

namespace
{
// -1 means not read yet; afterwards each holds the cached answer, 0 or 1.
int g_StatusBarHidden = -1;
int g_StatusBarStyle = -1;
// The key alone marks a listener as registered, even when none of its handlers was set and the
// list of ids is empty.
std::map<VeltoViewControllerListener*, std::vector<uikit::NotificationCenter::ObserverId>> g_Listeners;

void PostForRoot(const char* name)
{
    VeltoAppController* app = GetAppController();
    uikit::NotificationCenter::Default().Post(name, app != nullptr ? app->GetRootViewController() : nullptr);
}
} // namespace

bool VeltoViewControllerBase::PrefersStatusBarHidden()
{
    if (g_StatusBarHidden < 0)
    {
        const uikit::Bundle& bundle = uikit::Bundle::Main();
        if (!bundle.HasInfoKey("UIStatusBarHidden"))
            g_StatusBarHidden = 1;
        else
        {
            const std::string value = bundle.GetInfoString("UIStatusBarHidden");
            // The match is exact and case-sensitive, so "NO", "yes" or an empty value all show the
            // bar.
            g_StatusBarHidden = (value == "YES" || value == "true" || value == "1") ? 1 : 0;
        }
    }
    return g_StatusBarHidden == 1;
}

int VeltoViewControllerBase::PreferredStatusBarStyle()
{
    if (g_StatusBarStyle < 0)
    {
        const std::string style = uikit::Bundle::Main().GetInfoString("UIStatusBarStyle");
        // Both black styles give 1; a missing or different value gives 0.
        g_StatusBarStyle =
            (style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent") ? 1 : 0;
    }
    return g_StatusBarStyle;
}

void VeltoViewControllerBase::ResetStatusBarCache()
{
    g_StatusBarHidden = g_StatusBarStyle = -1;
}

void VeltoViewControllerBase::ViewWillAppear()
{
    PostForRoot(kVeltoViewWillAppear);
}

void VeltoViewControllerBase::ViewDidAppear()
{
    PostForRoot(kVeltoViewDidAppear);
}

void VeltoViewControllerBase::ViewWillDisappear()
{
    PostForRoot(kVeltoViewWillDisappear);
}

void VeltoViewControllerBase::ViewDidDisappear()
{
    PostForRoot(kVeltoViewDidDisappear);
}

// Works out the orientation that the transform leads to from the current one, and does nothing
// further if the mask lacks it. Otherwise the app controller hears of the change before and after
// it, with the new orientation set and the view laid out in between.
void VeltoViewControllerBase::ViewWillTransitionToSize(const uikit::CGAffineTransform* targetTransform)
{
    const int current = ClampOrientation(GetInterfaceOrientation());
    const uikit::CGAffineTransform zero = {0, 0, 0, 0, 0, 0};
    const int next = OrientationAfterTransform(current, targetTransform != nullptr ? *targetTransform : zero);
    // The bit number is the orientation code, so code 3 tests the value 8. Leaving here, before
    // the keyboard and the app controller are told, means no start is left without its finish.
    if (!(SupportedInterfaceOrientations() & (1u << ClampOrientation(next))))
        return;
    VeltoAppController* app = GetAppController();
    KeyboardDelegate::StartReorientation();
    if (app != nullptr)
        app->InterfaceWillChangeOrientationTo(ClampOrientation(next));
    // The stand-in completes the rotation at once.
    SetInterfaceOrientation(ClampOrientation(next));
    // Layout comes after the new orientation is set and before the app controller hears that the
    // change is done, so the view has measured its bounds by then.
    if (GetView() != nullptr)
        GetView()->LayoutSubviews();
    // This call takes the old orientation, saved before the change.
    if (app != nullptr)
        app->InterfaceDidChangeOrientationFrom(current);
    KeyboardDelegate::FinishReorientation();
}

unsigned VeltoDefaultViewController::SupportedInterfaceOrientations()
{
    if (!IsAutorotationRequested())
        uikit::HandleFailureInMethod("-[VeltoDefaultViewController supportedInterfaceOrientations]",
                                     "Classes/VeltoViewController", __LINE__,
                                     "VeltoDefaultViewController should be used only if velto is set to autorotate");
    unsigned mask = 0;
    for (int code = 1; code <= 4; ++code)
        if (IsAutorotationAllowed(code))
            mask |= OrientationMaskValue(code);
    return mask;
}

// The mask is computed once, and the interface orientation is set at construction, so both are
// right before the view first appears.
VeltoFixedOrientationViewController::VeltoFixedOrientationViewController(int orientation)
    : m_Orientation(orientation), m_Mask(OrientationMaskValue(orientation))
{
    SetInterfaceOrientation(orientation);
}

void VeltoFixedOrientationViewController::ViewWillAppear()
{
    // The app's orientation is updated before the base class posts, so observers of the
    // notification run after the update.
    if (VeltoAppController* app = GetAppController())
        app->UpdateAppOrientation(m_Orientation);
    VeltoViewControllerBase::ViewWillAppear();
}

// Adding a listener twice has no effect, so a handler is not called twice for one event. The
// listener must stay at its address until it is removed, because the observers keep pointers to
// its members.
void AddViewControllerListener(VeltoViewControllerListener* listener)
{
    if (listener == nullptr || g_Listeners.count(listener) != 0)
        return;
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    std::vector<uikit::NotificationCenter::ObserverId>& ids = g_Listeners[listener];
    const std::pair<std::function<void(const uikit::Notification&)>*, const char*> pairs[] = {
        {&listener->viewDidDisappear, kVeltoViewDidDisappear},
        {&listener->viewWillDisappear, kVeltoViewWillDisappear},
        {&listener->viewDidAppear, kVeltoViewDidAppear},
        {&listener->viewWillAppear, kVeltoViewWillAppear},
        {&listener->interfaceWillChangeOrientation, kVeltoInterfaceWillChangeOrientation},
        {&listener->interfaceDidChangeOrientation, kVeltoInterfaceDidChangeOrientation},
    };
    for (const auto& pair : pairs)
    {
        // A plain copy: clang 14 cannot capture a structured binding.
        std::function<void(const uikit::Notification&)>* handler = pair.first;
        // Only handlers set at this moment get an observer; one filled in later needs the listener
        // removed and added again. A handler replaced later does take effect, as the call goes
        // through the pointer, but it must not be emptied while registered: calling an empty
        // std::function throws.
        if (*handler)
            ids.push_back(center.AddObserver(pair.second, [handler](const uikit::Notification& n) { (*handler)(n); }));
    }
}

void RemoveViewControllerListener(VeltoViewControllerListener* listener)
{
    auto found = g_Listeners.find(listener);
    if (found == g_Listeners.end())
        return;
    // The ids live in the map entry, so the observers go first and the entry after them.
    for (uikit::NotificationCenter::ObserverId id : found->second)
        uikit::NotificationCenter::Default().RemoveObserver(id);
    g_Listeners.erase(found);
}
