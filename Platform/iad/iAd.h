#pragma once
// The ad framework's stand-in: banner views and full-screen interstitials
// with no network and no real ads. A load is decided by the ad source (it
// succeeds unless a test says otherwise) and answered on a later run-loop
// turn; taps on a loaded ad and closing a presented one are the source's
// calls too. Presenting an interstitial covers the presenting controller's
// view through the presentation host the shell installs. Main thread.
#include "Platform/uikit/UIKit.h"

#include <memory>
#include <string>

namespace iad
{
struct ADError
{
    int code = 0;
    std::string localizedDescription;
};

enum ADAdType
{
    ADAdTypeBanner = 0,
    ADAdTypeMediumRectangle = 1,
};

class ADBannerView;
class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() = default;
    virtual void bannerViewDidLoadAd(ADBannerView* banner) = 0;
    virtual void bannerViewDidFailToReceiveAdWithError(ADBannerView* banner, const ADError& error) = 0;
    virtual bool bannerViewActionShouldBegin(ADBannerView* banner, bool willLeaveApplication) = 0;
    virtual void bannerViewActionDidFinish(ADBannerView* banner) = 0;
};

class ADBannerView : public uikit::UIView
{
public:
    // Starts loading its first ad.
    explicit ADBannerView(ADAdType type);
    ~ADBannerView() override;
    ADAdType AdType() const { return m_Type; }
    void SetDelegate(ADBannerViewDelegate* delegate) { m_Delegate = delegate; }
    ADBannerViewDelegate* Delegate() const { return m_Delegate; }
    bool IsBannerLoaded() const { return m_Loaded; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    // Standard banners span the width, 50 points high (32 in landscape);
    // medium rectangles are 300 x 250.
    uikit::CGSize SizeThatFits(const uikit::CGSize& size) const;
    void SetCenter(const uikit::CGPoint& center);
    uikit::CGPoint Center() const;
    // What the rectangle says.
    std::string Label() const;

    // The user taps the ad (the action begins when the delegate agrees)
    // and later comes back from it.
    bool Tap(bool willLeaveApplication);
    void FinishAction();
    bool IsActionInProgress() const { return m_InAction; }
    // A new ad; the answer comes on a later turn.
    void Load();

private:
    ADAdType m_Type;
    ADBannerViewDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_Hidden = false;
    bool m_InAction = false;
    std::shared_ptr<ADBannerView*> m_Self;
};

class ADInterstitialAd;
class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() = default;
    virtual void interstitialAdDidLoad(ADInterstitialAd* ad) = 0;
    virtual void interstitialAdDidFailWithError(ADInterstitialAd* ad, const ADError& error) = 0;
    virtual void interstitialAdDidUnload(ADInterstitialAd* ad) = 0;
    virtual bool interstitialAdActionShouldBegin(ADInterstitialAd* ad, bool willLeaveApplication) = 0;
    virtual void interstitialAdActionDidFinish(ADInterstitialAd* ad) = 0;
};

// Covers and uncovers a controller's view for a presented ad.
struct ADPresentationHost
{
    void (*cover)(uikit::UIViewController* controller) = nullptr;
    void (*uncover)(uikit::UIViewController* controller) = nullptr;
};
void SetPresentationHost(const ADPresentationHost& host);

class ADInterstitialAd
{
public:
    // Starts loading.
    ADInterstitialAd();
    ~ADInterstitialAd();
    ADInterstitialAd(const ADInterstitialAd&) = delete;
    ADInterstitialAd& operator=(const ADInterstitialAd&) = delete;
    void SetDelegate(ADInterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    ADInterstitialAdDelegate* Delegate() const { return m_Delegate; }
    bool IsLoaded() const { return m_Loaded; }
    bool IsPresented() const { return m_Presenter != nullptr; }
    // False when no ad is loaded.
    bool PresentFromViewController(uikit::UIViewController* controller);
    // The user closes the presented ad.
    void Close();
    // The system lets go of a loaded ad (it expired).
    void Unload();
    // What the full-screen rectangle says.
    std::string Label() const { return "Test Advertisement (full screen)"; }

private:
    ADInterstitialAdDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    uikit::UIViewController* m_Presenter = nullptr;
    std::shared_ptr<ADInterstitialAd*> m_Self;
};

// The ad source: how the next loads come out (tests). Loads succeed until
// told otherwise; a failure carries the error text.
void SetNextLoadsFail(int count, const std::string& description);
void ResetAdSource();
int GetAdLoadCount();
} // namespace iad
