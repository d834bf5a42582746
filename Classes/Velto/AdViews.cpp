/*
 * Places an ad banner by layout code and takes interstitials through loading, presentation and
 * reloading, turning the ad library's callbacks into engine flags and pauses. Changes to the
 * banner's layout or visibility, and finished rotations, end in one layout routine that sizes the
 * view, centres it and copies its frame into the touch rectangle. The interstitial pauses through
 * the view notifications that its presentation causes, so show() registers the listener and the
 * listener removes itself when the view returns. Both classes hand out callbacks that capture
 * this, and their destructors withdraw them before the ad object is let go.
 */
#include "Classes/Velto/AdViews.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellOverlays.h"
#include "Platform/uikit/Foundation.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/ios/TouchInput.h"

#include <cstdio>

namespace
{
// UIKit's flexible-width bit (2) plus its flexible-height bit (16).
constexpr unsigned kFlexibleWidthAndHeight = 18;

// A presented interstitial covers the shell's view: its controller's view
// disappears and comes back, with the notifications listeners see.
void CoverController(uikit::UIViewController* controller)
{
    // A null controller, or one not derived from VeltoViewControllerBase, fails the cast and gets
    // no calls from here.
    if (auto* velto = dynamic_cast<VeltoViewControllerBase*>(controller))
    {
        velto->ViewWillDisappear();
        velto->ViewDidDisappear();
    }
}

void UncoverController(uikit::UIViewController* controller)
{
    if (auto* velto = dynamic_cast<VeltoViewControllerBase*>(controller))
    {
        velto->ViewWillAppear();
        velto->ViewDidAppear();
    }
}

void InstallPresentationHost()
{
    // The static's initializer runs once per process, so later interstitials find the host already
    // installed.
    static const bool installed = [] {
        iad::ADPresentationHost host;
        host.cover = &CoverController;
        host.uncover = &UncoverController;
        iad::SetPresentationHost(host);
        return true;
    }();
    (void)installed;
}
} // namespace

// ---- banner ------------------------------------------------------------------------------
VeltoADBanner::VeltoADBanner(uikit::UIView* parent, int layout, int type)
    : VeltoADBanner(parent, layout, type, GetPlayerShellEngine())
{
}

VeltoADBanner::VeltoADBanner(uikit::UIView* parent, int layout, int type, ShellEngine& engine) : m_Engine(engine)
{
    initImpl(parent, layout, type);
}

void VeltoADBanner::initImpl(uikit::UIView* parent, int layout, int type)
{
    m_Listener.interfaceWillChangeOrientation = [this](const uikit::Notification&) {
        interfaceWillChangeOrientation();
    };
    m_Listener.interfaceDidChangeOrientation = [this](const uikit::Notification&) { interfaceDidChangeOrientation(); };
    // The listener is registered by address, and the destructor removes it by that same address.
    AddViewControllerListener(&m_Listener);

    // Type 1 is the medium rectangle; any other value gives the ordinary banner.
    _view = std::make_shared<iad::ADBannerView>(type == 1 ? iad::ADAdTypeMediumRectangle : iad::ADAdTypeBanner);
    _view->SetContentScaleFactor(uikit::UIScreen::MainScreen().GetScale());
    _view->SetBounds(parent->GetBounds());
    _view->SetAutoresizingMask(kFlexibleWidthAndHeight);
    _view->SetDelegate(this);

    _bannerLayout = layout;
    _showingBanner = false;
    // The view needs a parent before the first layout, because layoutBannerImpl() returns early
    // without one. With _showingBanner still false, that layout parks the banner below the bottom
    // edge.
    parent->AddSubview(_view.get());
    layoutBannerImpl();
    SetViewTouchPolicy(&m_TouchView, kTouchViewMeasuredInMainView);
    // Seen only once an ad is in it and it is shown on screen.
    m_OverlaySource = AddShellOverlaySource(kOverlayLayerBanner, [this](std::vector<ShellOverlay>& out) {
        if (!_showingBanner || !_view->IsBannerLoaded() || _view->IsHidden() || _view->GetSuperview() == nullptr)
            return;
        ShellOverlay banner;
        banner.frame = FrameInRootView(*_view);
        banner.fill[0] = banner.fill[1] = banner.fill[2] = 0.94f;
        banner.label = _view->Label();
        banner.outlined = true;
        out.push_back(std::move(banner));
    });
}

VeltoADBanner::~VeltoADBanner()
{
    // The overlay callback dereferences _view and the listener callbacks capture this, so both are
    // withdrawn before _view is moved away below.
    RemoveShellOverlaySource(m_OverlaySource);
    RemoveViewControllerListener(&m_Listener);
    DropViewTouchPolicy(&m_TouchView);
    // The view outlives this object by at least one run-loop turn, so it must not keep a delegate
    // that is about to be destroyed.
    _view->SetDelegate(nullptr);
    // The view leaves its parent on a later turn; the block keeps it alive.
    std::shared_ptr<iad::ADBannerView> view = std::move(_view);
    uikit::RunLoop::Main().DispatchAsync([view]() { view->RemoveFromSuperview(); });
}

void VeltoADBanner::layoutBanner(int layout)
{
    _bannerLayout = layout;
    layoutBannerImpl();
}

void VeltoADBanner::positionForUserLayout(const uikit::CGPoint& center)
{
    // The centre is stored whatever the layout is, but it takes effect only for layout -1 or, on a
    // rectangle, for an axis whose two bits are 3.
    _userLayoutCenter = center;
    layoutBannerImpl();
}

void VeltoADBanner::showBanner(bool show)
{
    // Unhides even when show is false: a banner that is not shown is moved off screen by the
    // layout, while the hidden flag serves rotations.
    _view->SetHidden(false);
    _showingBanner = show;
    layoutBannerImpl();
}

// Returns the centre, not the left edge. An ordinary banner is always centred across the parent; a
// medium rectangle reads bits 2 and 3 of the layout. For example, layout 5 gives (5 >> 2) & 3 = 1,
// the right edge: a 300-wide ad in a 768-wide parent is centred at 768 - 150 = 618.
float VeltoADBanner::layoutXImpl(uikit::UIView* parent) const
{
    const double pw = parent->GetBounds().size.width, bw = _view->GetBounds().size.width;
    const bool rectangle = _view->AdType() == iad::ADAdTypeMediumRectangle;
    if (_bannerLayout == -1)
        return float(rectangle ? _userLayoutCenter.x : pw * 0.5);
    if (!rectangle)
        return float(pw * 0.5);
    switch ((_bannerLayout >> 2) & 3)
    {
    case 0:
        return float(bw * 0.5);
    case 1:
        return float(pw - bw * 0.5);
    case 2:
        return float(pw * 0.5);
    default:
        return float(_userLayoutCenter.x);
    }
}

float VeltoADBanner::layoutYImpl(uikit::UIView* parent) const
{
    const double ph = parent->GetBounds().size.height, bh = _view->GetBounds().size.height;
    // Comes before any layout code, so a banner that is not shown is off screen in every layout.
    // With height 50 in a parent of 1024 the centre is 1074 and the top edge 1049.
    if (!_showingBanner)
        return float(ph + bh); // below the bottom edge: off screen
    // Must precede the masks: -1 & 1 is 1, which would send an ordinary banner to the bottom edge
    // instead of the user's centre.
    if (_bannerLayout == -1)
        return float(_userLayoutCenter.y);
    const bool rectangle = _view->AdType() == iad::ADAdTypeMediumRectangle;
    // An ordinary banner uses only bit 0, top or bottom; a rectangle uses two bits and so also has
    // the middle and the user's centre. Layout 5 on a rectangle gives 5 & 3 = 1, the bottom edge.
    switch (rectangle ? (_bannerLayout & 3) : (_bannerLayout & 1))
    {
    case 0:
        return float(bh * 0.5);
    case 1:
        return float(ph - bh * 0.5);
    case 2:
        return float(ph * 0.5);
    default:
        return float(_userLayoutCenter.y);
    }
}

void VeltoADBanner::layoutBannerImpl()
{
    uikit::UIView* parent = _view->GetSuperview();
    if (parent == nullptr)
        return;
    // The size first: placed by its old size, a banner whose size changes
    // (a rotation) would miss the edge it belongs to until the next layout.
    const uikit::CGSize size = _view->SizeThatFits(parent->GetBounds().size);
    _view->SetBounds(uikit::CGRect{_view->GetBounds().origin, size});
    const float x = layoutXImpl(parent);
    const float y = layoutYImpl(parent);
    _view->SetCenter(uikit::CGPoint{x, y});
    // Read after both bounds and centre are set, since the frame follows from them. Touches are
    // matched against this copy, so a move of the view that bypasses this method would leave it
    // stale.
    const uikit::CGRect& frame = _view->GetFrame();
    m_TouchView.x = float(frame.origin.x);
    m_TouchView.y = float(frame.origin.y);
    m_TouchView.width = float(frame.size.width);
    m_TouchView.height = float(frame.size.height);
    parent->LayoutSubviews();
}

void VeltoADBanner::interfaceWillChangeOrientation()
{
    // Hidden while the interface turns; _showingBanner is untouched, so the end of the rotation
    // knows whether to bring the banner back.
    _view->SetHidden(true);
}

void VeltoADBanner::interfaceDidChangeOrientation()
{
    if (_showingBanner)
        _view->SetHidden(false);
    layoutBannerImpl();
}

void VeltoADBanner::bannerViewDidLoadAd(iad::ADBannerView*)
{
    SetBannerLoadedFlag();
}

void VeltoADBanner::bannerViewDidFailToReceiveAdWithError(iad::ADBannerView*, const iad::ADError& error)
{
    std::printf("ADBannerView error: %s\n", error.localizedDescription.c_str());
    // A failed banner goes off screen through the layout below and stays there until
    // showBanner(true) is called.
    _showingBanner = false;
    SetBannerFailedFlag();
    layoutBannerImpl();
}

bool VeltoADBanner::bannerViewActionShouldBegin(iad::ADBannerView*, bool willLeaveApplication)
{
    // Pauses only when the ad opens inside the application; for one that leaves it, nothing is
    // paused here.
    if (!willLeaveApplication)
        m_Engine.SetPause(true);
    return true;
}

void VeltoADBanner::bannerViewActionDidFinish(iad::ADBannerView*)
{
    m_Engine.SetPause(false);
    SetBannerActionFinishedFlag();
}

// ---- interstitial ------------------------------------------------------------------------------
VeltoInterstitialAd::VeltoInterstitialAd(uikit::UIViewController* controller, bool autoReload)
    : VeltoInterstitialAd(controller, autoReload, GetPlayerShellEngine())
{
}

VeltoInterstitialAd::VeltoInterstitialAd(uikit::UIViewController* controller, bool autoReload, ShellEngine& engine)
    : _presentController(controller), _autoReload(autoReload), m_Engine(engine),
      m_Self(std::make_shared<VeltoInterstitialAd*>(this))
{
    InstallPresentationHost();
    // These fire on the view changes caused by the presentation: the engine pauses once the view
    // has gone and resumes just before it returns. Removing the listener then keeps later,
    // unrelated view changes from touching the pause.
    m_Listener.viewDidDisappear = [this](const uikit::Notification&) { m_Engine.SetPause(true); };
    m_Listener.viewWillAppear = [this](const uikit::Notification&) {
        m_Engine.SetPause(false);
        RemoveViewControllerListener(&m_Listener);
    };
    _loadAD();
    // A presented ad covers the whole view.
    m_OverlaySource = AddShellOverlaySource(kOverlayLayerInterstitial, [this](std::vector<ShellOverlay>& out) {
        if (!_interstitial || !_interstitial->IsPresented())
            return;
        // Over the presenting controller's view (the main view).
        const uikit::UIView* view = _presentController != nullptr ? _presentController->GetView() : nullptr;
        if (view == nullptr)
            view = ShellGetMainView();
        ShellOverlay ad;
        ad.frame = view != nullptr ? FrameInRootView(*view) : uikit::UIScreen::MainScreen().GetBounds();
        ad.fill[0] = ad.fill[1] = ad.fill[2] = 0.94f;
        ad.label = _interstitial->Label();
        ad.outlined = true;
        ad.coversView = true;
        out.push_back(std::move(ad));
    });
}

VeltoInterstitialAd::~VeltoInterstitialAd()
{
    RemoveShellOverlaySource(m_OverlaySource);
    *m_Self = nullptr;
    RemoveViewControllerListener(&m_Listener);
    _unloadAD();
}

void VeltoInterstitialAd::show()
{
    // Registered before presenting, so that the disappearance which pauses the engine is not
    // missed. Requires an ad to be held: with _autoReload off, a used ad leaves none until
    // reloadAD().
    AddViewControllerListener(&m_Listener);
    _didShowAd = true;
    _interstitial->PresentFromViewController(_presentController);
}

void VeltoInterstitialAd::reloadAD()
{
    _unloadAD();
    _loadAD();
}

void VeltoInterstitialAd::_loadAD()
{
    _interstitial = std::make_unique<iad::ADInterstitialAd>();
    _interstitial->SetDelegate(this);
}

void VeltoInterstitialAd::_unloadAD()
{
    // The delegate is cleared first, so the ad cannot call back into this object while it is being
    // destroyed.
    if (_interstitial)
        _interstitial->SetDelegate(nullptr);
    _interstitial.reset();
}

void VeltoInterstitialAd::_handleReloadAD()
{
    // The used ad is dropped in either case; _autoReload only decides whether a new one takes its
    // place.
    _unloadAD();
    if (_autoReload)
        _loadAD();
}

void VeltoInterstitialAd::interstitialAdDidLoad(iad::ADInterstitialAd*)
{
    SetInterstitialLoadedFlag();
}

void VeltoInterstitialAd::interstitialAdDidFailWithError(iad::ADInterstitialAd*, const iad::ADError& error)
{
    std::printf("ADInterstitialAd error: %s\n", error.localizedDescription.c_str());
    // Reloads whatever the reload setting says.
    reloadAD();
}

void VeltoInterstitialAd::interstitialAdDidUnload(iad::ADInterstitialAd*)
{
    _handleReloadAD();
}

bool VeltoInterstitialAd::interstitialAdActionShouldBegin(iad::ADInterstitialAd*, bool)
{
    return true;
}

void VeltoInterstitialAd::interstitialAdActionDidFinish(iad::ADInterstitialAd*)
{
    // Only the first finish after a show() schedules a reload; a repeated one finds the flag
    // cleared.
    if (!_didShowAd)
        return;
    _didShowAd = false;
    std::weak_ptr<VeltoInterstitialAd*> self = m_Self;
    // Reloading destroys the ad that is making this call, so it waits for a later turn. This
    // object may be gone by then: the weak pointer fails to lock, or the pointer it leads to is
    // null, and the block does nothing.
    uikit::RunLoop::Main().DispatchAsync([self]() {
        if (auto strong = self.lock(); strong && *strong)
            (*strong)->_handleReloadAD();
    });
}
