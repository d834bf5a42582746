/*
 * Simulates banner and interstitial ads without a network. Constructing either kind queues a load
 * on the main run loop; when that block runs, a shared ad source decides the outcome, and the ad
 * stores it before telling its delegate, if one is set. The failure counter, error text, load
 * count and presentation host are globals shared by all ads. After a load, taps, presenting,
 * closing and expiry are plain synchronous calls guarded by each ad's own flags.
 */
#include "Platform/iad/iAd.h"

#include "Platform/uikit/Foundation.h"

namespace iad
{
namespace
{
int g_FailuresLeft = 0;
std::string g_FailureText;
int g_Loads = 0;
ADPresentationHost g_Host;

// Decides a load now; false with the error when it fails.
bool DecideLoad(ADError& error)
{
    // Failed loads count too. After SetNextLoadsFail(2, text), two loads fail with that text, the
    // third succeeds, and the count is 3.
    ++g_Loads;
    if (g_FailuresLeft <= 0)
        return true;
    --g_FailuresLeft;
    error.code = 3; // no ad inventory
    error.localizedDescription = g_FailureText;
    return false;
}
} // namespace

void SetNextLoadsFail(int count, const std::string& description)
{
    g_FailuresLeft = count;
    g_FailureText = description;
}

// The installed presentation host stays in place.
void ResetAdSource()
{
    g_FailuresLeft = 0;
    g_FailureText.clear();
    g_Loads = 0;
}

int GetAdLoadCount()
{
    return g_Loads;
}

void SetPresentationHost(const ADPresentationHost& host)
{
    g_Host = host;
}

// ---- banner ------------------------------------------------------------------------------
ADBannerView::ADBannerView(ADAdType type) : m_Type(type), m_Self(std::make_shared<ADBannerView*>(this))
{
    Load();
}

ADBannerView::~ADBannerView()
{
    *m_Self = nullptr;
}

void ADBannerView::Load()
{
    // The block holds only a weak reference, so a banner destroyed before its turn is skipped and
    // uses up none of the planned failures. Deferring the answer also lets the creator set a
    // delegate after construction.
    std::weak_ptr<ADBannerView*> self = m_Self;
    uikit::RunLoop::Main().DispatchAsync([self]() {
        auto strong = self.lock();
        if (!strong || !*strong)
            return;
        ADBannerView* banner = *strong;
        ADError error;
        // An earlier ad stays loaded until this point; a failed reload then clears it.
        banner->m_Loaded = DecideLoad(error);
        if (!banner->m_Delegate)
            return;
        if (banner->m_Loaded)
            banner->m_Delegate->bannerViewDidLoadAd(banner);
        else
            banner->m_Delegate->bannerViewDidFailToReceiveAdWithError(banner, error);
    });
}

uikit::CGSize ADBannerView::SizeThatFits(const uikit::CGSize& size) const
{
    if (m_Type == ADAdTypeMediumRectangle)
        return uikit::CGSize{300.0, 250.0};
    // A 568 x 320 space gives 568 x 32, and a 320 x 568 one gives 320 x 50. A square counts as
    // portrait.
    return uikit::CGSize{size.width, size.width > size.height ? 32.0 : 50.0};
}

void ADBannerView::SetCenter(const uikit::CGPoint& center)
{
    const uikit::CGSize size = GetBounds().size;
    SetFrame(uikit::CGRectMake(center.x - size.width / 2, center.y - size.height / 2, size.width, size.height));
}

uikit::CGPoint ADBannerView::Center() const
{
    const uikit::CGRect& f = GetFrame();
    return uikit::CGPoint{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
}

std::string ADBannerView::Label() const
{
    return m_Type == ADAdTypeMediumRectangle ? "Test Advertisement (300x250)" : "Test Advertisement";
}

bool ADBannerView::Tap(bool willLeaveApplication)
{
    if (!m_Loaded || m_InAction || !m_Delegate)
        return false;
    // The action starts only after the delegate agrees, so a refusal leaves the banner ready for
    // another tap.
    if (!m_Delegate->bannerViewActionShouldBegin(this, willLeaveApplication))
        return false;
    m_InAction = true;
    return true;
}

void ADBannerView::FinishAction()
{
    if (!m_InAction)
        return;
    m_InAction = false;
    if (m_Delegate)
        m_Delegate->bannerViewActionDidFinish(this);
}

// ---- interstitial ------------------------------------------------------------------------------
ADInterstitialAd::ADInterstitialAd() : m_Self(std::make_shared<ADInterstitialAd*>(this))
{
    std::weak_ptr<ADInterstitialAd*> self = m_Self;
    uikit::RunLoop::Main().DispatchAsync([self]() {
        auto strong = self.lock();
        if (!strong || !*strong)
            return;
        ADInterstitialAd* ad = *strong;
        ADError error;
        ad->m_Loaded = DecideLoad(error);
        if (!ad->m_Delegate)
            return;
        if (ad->m_Loaded)
            ad->m_Delegate->interstitialAdDidLoad(ad);
        else
            ad->m_Delegate->interstitialAdDidFailWithError(ad, error);
    });
}

ADInterstitialAd::~ADInterstitialAd()
{
    *m_Self = nullptr;
    // An ad destroyed while presented still uncovers its controller, but its delegate hears
    // nothing.
    if (m_Presenter && g_Host.uncover)
        g_Host.uncover(m_Presenter);
}

bool ADInterstitialAd::PresentFromViewController(uikit::UIViewController* controller)
{
    if (!m_Loaded || m_Presenter || controller == nullptr)
        return false;
    m_Presenter = controller;
    if (g_Host.cover)
        g_Host.cover(controller);
    return true;
}

void ADInterstitialAd::Close()
{
    if (!m_Presenter)
        return;
    uikit::UIViewController* controller = m_Presenter;
    // State is cleared before the host and delegate run, so both already see the ad as neither
    // presented nor loaded.
    m_Presenter = nullptr;
    m_Loaded = false; // an ad is shown once
    if (g_Host.uncover)
        g_Host.uncover(controller);
    if (m_Delegate)
        m_Delegate->interstitialAdActionDidFinish(this);
}

void ADInterstitialAd::Unload()
{
    // An ad on screen can't expire; it stays loaded until Close.
    if (!m_Loaded || m_Presenter)
        return;
    m_Loaded = false;
    if (m_Delegate)
        m_Delegate->interstitialAdDidUnload(this);
}
} // namespace iad
