/*
 * Declares the two ad owners, each of which is the delegate of the ad object it holds and keeps
 * its own registrations for view notifications and overlay drawing. The engine is held by
 * reference and must outlive them. Controls come in through the public methods, while the delegate
 * overrides are called by the ad library.
 */
#pragma once
// Ads over the game: a banner placed by a layout code and kept placed across
// rotations, and a full-screen interstitial that reloads after use. Both
// pause the engine while the player is inside an ad and raise the engine's
// ad events, which scripts receive at the next frame. Main thread only.
#include "Classes/VeltoViewController.h"
#include "Platform/iad/iAd.h"
#include "Platform/uikit/InputTouch.h"

#include <cstdint>
#include <memory>

class ShellEngine;

// Shown state and layout code are kept apart from the view, so a banner can be placed while off
// screen and appear in the right spot later.
class VeltoADBanner : public iad::ADBannerViewDelegate
{
public:
    VeltoADBanner(uikit::UIView* parent, int layout, int type);
    VeltoADBanner(uikit::UIView* parent, int layout, int type, ShellEngine& engine);
    VeltoADBanner(uikit::UIView* parent, int layout) : VeltoADBanner(parent, layout, 0) {}
    ~VeltoADBanner() override;
    // Not copyable: the registered callbacks capture this, and the listener and touch rectangle
    // are registered by address.
    VeltoADBanner(const VeltoADBanner&) = delete;
    VeltoADBanner& operator=(const VeltoADBanner&) = delete;

    iad::ADBannerView* view() const { return _view.get(); }
    // Tells whether the banner was asked for, not whether an ad has loaded; a load failure resets
    // it.
    bool adVisible() const { return _showingBanner; }
    void layoutBanner(int layout);
    // Takes the banner's centre, not its corner.
    void positionForUserLayout(const uikit::CGPoint& center);
    void showBanner(bool show);
    float layoutXImpl(uikit::UIView* parent) const;
    float layoutYImpl(uikit::UIView* parent) const;
    void layoutBannerImpl();
    void interfaceWillChangeOrientation();
    void interfaceDidChangeOrientation();
    const InputView& touchView() const { return m_TouchView; }

    void bannerViewDidLoadAd(iad::ADBannerView* banner) override;
    void bannerViewDidFailToReceiveAdWithError(iad::ADBannerView* banner, const iad::ADError& error) override;
    bool bannerViewActionShouldBegin(iad::ADBannerView* banner, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(iad::ADBannerView* banner) override;

private:
    void initImpl(uikit::UIView* parent, int layout, int type);

    // Shared so that a deferred block can keep the view alive after the destructor until it has
    // left its parent.
    std::shared_ptr<iad::ADBannerView> _view;
    uikit::CGPoint _userLayoutCenter;
    int32_t _bannerLayout = 0;
    bool _showingBanner = false;
    ShellEngine& m_Engine;
    VeltoViewControllerListener m_Listener;
    InputView m_TouchView;
    int m_OverlaySource = 0;
};

// Holds at most one ad at a time; a reload replaces the object rather than reusing it.
class VeltoInterstitialAd : public iad::ADInterstitialAdDelegate
{
public:
    VeltoInterstitialAd(uikit::UIViewController* controller, bool autoReload);
    VeltoInterstitialAd(uikit::UIViewController* controller, bool autoReload, ShellEngine& engine);
    ~VeltoInterstitialAd() override;
    VeltoInterstitialAd(const VeltoInterstitialAd&) = delete;
    VeltoInterstitialAd& operator=(const VeltoInterstitialAd&) = delete;

    // Null after a used ad was dropped with automatic reloading off.
    iad::ADInterstitialAd* interstitial() const { return _interstitial.get(); }
    void show();
    void reloadAD();

    void interstitialAdDidLoad(iad::ADInterstitialAd* ad) override;
    void interstitialAdDidFailWithError(iad::ADInterstitialAd* ad, const iad::ADError& error) override;
    void interstitialAdDidUnload(iad::ADInterstitialAd* ad) override;
    bool interstitialAdActionShouldBegin(iad::ADInterstitialAd* ad, bool willLeaveApplication) override;
    void interstitialAdActionDidFinish(iad::ADInterstitialAd* ad) override;

private:
    void _loadAD();
    void _unloadAD();
    void _handleReloadAD();

    std::unique_ptr<iad::ADInterstitialAd> _interstitial;
    // Not owned; it must stay valid for as long as this object may present or draw an ad.
    uikit::UIViewController* _presentController;
    bool _autoReload;
    bool _didShowAd = false;
    ShellEngine& m_Engine;
    VeltoViewControllerListener m_Listener;
    // Points to this object and is nulled by the destructor; deferred blocks hold it weakly to
    // learn whether the owner still exists.
    std::shared_ptr<VeltoInterstitialAd*> m_Self;
    int m_OverlaySource = 0;
};
