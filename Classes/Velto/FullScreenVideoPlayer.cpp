/*
 * Plays one movie at a time over the paused engine. PlayFullScreenMovie() destroys the earlier
 * context, then builds one whose constructor pauses the engine and leaves actuallyStartTheMovie()
 * to a later run-loop call, where the player, its observers and the holder view are made. The end
 * notifications, a lifted finger, ShellFinishMoviePlayback(), a failed start and destruction all
 * meet in finish(), which tears everything down and resumes the engine at most once per context.
 * The globals name the current context and the shown holder, and keep the touch handlers the
 * holder displaced.
 */
#include "Classes/Velto/FullScreenVideoPlayer.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellOverlays.h"
#include "Classes/Velto/NetworkMovies.h"
#include "Platform/uikit/Foundation.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/ShellFunctions.h"

namespace
{
// Not owning. finish() clears it, while g_OwnedContext keeps the finished object alive until the
// next movie replaces it.
MPVideoContext* g_CurrentContext = nullptr;
std::unique_ptr<MPVideoContext> g_OwnedContext;
MovieHolderView* g_ShownHolder = nullptr;
// The handlers found when the first holder appeared; the destructor of the shown holder puts them
// back.
InputInjectionHandlers g_GameTouches;
uikit::UIView* g_RootViewOverride = nullptr;

uikit::UIView* RootView()
{
    return g_RootViewOverride != nullptr ? g_RootViewOverride : ShellGetMainView();
}

uikit::CGRect RootBounds()
{
    // Without a root view the screen's bounds stand in, so a holder still gets a frame.
    uikit::UIView* root = RootView();
    return root != nullptr ? root->GetBounds() : uikit::UIScreen::MainScreen().GetBounds();
}
} // namespace

void SetMovieRootViewForTests(uikit::UIView* root)
{
    g_RootViewOverride = root;
}

// ---- holder ------------------------------------------------------------------------------
MovieHolderView::MovieHolderView(uikit::UIView* movieView, bool cancelOnTouch)
    : uikit::UIView(RootBounds()), m_MovieView(movieView), m_CancelOnTouch(cancelOnTouch)
{
    m_MovieView->SetFrame(RootBounds());
    AddSubview(m_MovieView);
    // Over the game, the holder takes the main view's touches.
    if (g_ShownHolder == nullptr)
    {
        // Saved only when no holder is shown. Otherwise a second holder would save the first one's
        // DeliverTouches as the game's handler, and the game would never get its touches back.
        g_GameTouches = GetInputInjectionHandlers();
        // A copy, so that every handler except deliverTouches keeps working as before.
        InputInjectionHandlers mine = g_GameTouches;
        mine.deliverTouches = &MovieHolderView::DeliverTouches;
        SetInputInjectionHandlers(mine);
    }
    g_ShownHolder = this;
}

MovieHolderView::~MovieHolderView()
{
    // A holder that a newer one has replaced must leave the handlers alone, since they now serve
    // the newer one.
    if (g_ShownHolder == this)
    {
        g_ShownHolder = nullptr;
        SetInputInjectionHandlers(g_GameTouches);
    }
    // The view came from the player, and finish() lets go of the player only after the holder, so
    // the pointer is still good here.
    m_MovieView->RemoveFromSuperview();
    RemoveFromSuperview();
}

void MovieHolderView::onVeltoUpdateViewLayout()
{
    const uikit::CGRect bounds = RootBounds();
    m_MovieView->SetFrame(bounds);
    SetFrame(bounds);
}

void MovieHolderView::touchesEnded()
{
    if (g_CurrentContext != nullptr && m_CancelOnTouch)
        g_CurrentContext->finish(); // may drop this holder
}

void MovieHolderView::DeliverTouches(const InputTouch* const* changed, size_t changedCount,
                                     const InputTouch* const* /*all*/, size_t /*allCount*/)
{
    MovieHolderView* holder = g_ShownHolder;
    if (holder == nullptr)
        return;
    // The changed touches are folded into flags, so each handler runs at most once per delivery:
    // two fingers lifted together give one touchesEnded().
    bool began = false, moved = false, ended = false, cancelled = false;
    for (size_t i = 0; i < changedCount; ++i)
    {
        const int phase = changed[i]->phase;
        began |= phase == kTouchBegan;
        moved |= phase == kTouchMoved || phase == kTouchStationary;
        ended |= phase == kTouchEnded;
        cancelled |= phase == kTouchCanceled;
    }
    if (began)
        holder->touchesBegan();
    if (moved)
        holder->touchesMoved();
    if (cancelled)
        holder->touchesCancelled();
    // Must stay last: touchesEnded() may finish the movie and destroy this holder, after which the
    // pointer is dangling.
    if (ended)
        holder->touchesEnded();
}

// ---- context ----------------------------------------------------------------------------
MPVideoContext::MPVideoContext(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode,
                               int64_t scalingMode, bool cancelOnTouch, ShellEngine& engine)
    : m_ControlMode(controlMode), m_ScalingMode(scalingMode), m_BgColor(bgColor), m_CancelOnTouch(cancelOnTouch),
      m_Engine(engine), m_Self(std::make_shared<MPVideoContext*>(this))
{
    m_Engine.SetPause(true);
    m_MovieHolderView.reset();
    m_MoviePlayer.reset();
    // After the current event has been handled.
    std::weak_ptr<MPVideoContext*> self = m_Self;
    // The block holds only a weak reference to m_Self, so a context destroyed before the call
    // comes is skipped instead of being used after its end.
    uikit::RunLoop::Main().PerformAfterDelay(0.0, [self, url]() {
        if (auto strong = self.lock(); strong && *strong)
            (*strong)->actuallyStartTheMovie(url);
    });
    // The movie's view over the game: its background and the picture of the
    // player's time.
    m_OverlaySource = AddShellOverlaySource(kOverlayLayerMovie, [this](std::vector<ShellOverlay>& out) {
        // Before the delayed start and after finish() there is no holder or player, and the source
        // adds nothing.
        if (!m_MovieHolderView || !m_MoviePlayer || m_MovieHolderView->GetSuperview() == nullptr)
            return;
        ShellOverlay movie;
        movie.frame = FrameInRootView(*m_MovieHolderView);
        const avf::UIColor& bg = m_MoviePlayer->BackgroundColor();
        movie.fill[0] = float(bg.red), movie.fill[1] = float(bg.green), movie.fill[2] = float(bg.blue);
        // The background is drawn opaque whatever alpha m_BgColor carries.
        movie.fill[3] = 1.0f;
        movie.picture = m_MoviePlayer->CurrentVideoFrame();
        movie.scalingMode = int(m_MoviePlayer->ScalingMode());
        movie.coversView = true;
        out.push_back(std::move(movie));
    });
}

MPVideoContext::~MPVideoContext()
{
    // The source's callback captures this, so it has to go before the members it reads.
    RemoveShellOverlaySource(m_OverlaySource);
    finish();
    *m_Self = nullptr;
}

void MPVideoContext::actuallyStartTheMovie(const avf::URL& url)
{
    // m_Resumed also serves as the finished mark: finish() may run between the constructor and
    // this delayed call.
    if (m_Resumed)
        return; // finished before it started
    m_MoviePlayer = avf::MPMoviePlayerController::InitWithContentURL(url);
    if (!m_MoviePlayer)
    {
        // Nothing to play: the engine would stay paused with no movie to end.
        finish();
        return;
    }
    m_MoviePlayer->SetBackgroundColor(m_BgColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    // Kept only to compare identities, because the notification center is shared and another
    // player may post the same names.
    const void* player = m_MoviePlayer.get();
    auto fromPlayer = [this, player](const uikit::Notification& n) {
        if (n.object == player)
            moviePlayBackDidFinish();
    };
    // Both notifications end in finish(). The first to arrive removes all three observers, so the
    // other has no effect.
    m_FinishObserver = center.AddObserver(avf::MPMoviePlayerPlaybackDidFinishNotification, fromPlayer);
    m_ExitObserver = center.AddObserver(avf::MPMoviePlayerDidExitFullscreenNotification, fromPlayer);
    m_RouteObserver = center.AddObserver(avf::AVAudioSessionRouteChangeNotification,
                                         [this](const uikit::Notification&) { audioRouteChanged(); });
    m_MovieHolderView = std::make_unique<MovieHolderView>(m_MoviePlayer->View(), m_CancelOnTouch);
    if (uikit::UIView* root = RootView())
        root->AddSubview(m_MovieHolderView.get());
}

void MPVideoContext::audioRouteChanged()
{
    // iOS pauses playback when, for example, headphones are unplugged; Play() carries on over the
    // new route.
    if (m_MoviePlayer)
        m_MoviePlayer->Play();
}

void MPVideoContext::removeObservers()
{
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    center.RemoveObserver(m_FinishObserver);
    center.RemoveObserver(m_ExitObserver);
    center.RemoveObserver(m_RouteObserver);
    m_FinishObserver = m_ExitObserver = m_RouteObserver = 0;
}

void MPVideoContext::finish()
{
    // Observers are added only once m_MoviePlayer is set, so without a player there are none to
    // remove.
    if (m_MoviePlayer)
        removeObservers();
    if (m_MovieHolderView)
    {
        m_MovieHolderView->RemoveFromSuperview();
        m_MovieHolderView.reset();
    }
    if (m_MoviePlayer)
    {
        // Stopping posts the finished notification, which no one observes now.
        avf::MPMoviePlayerControllerRef player = std::move(m_MoviePlayer);
        player->Pause();
        player->Stop();
    }
    if (g_CurrentContext == this)
        g_CurrentContext = nullptr;
    // One resume per movie, and only while the movie's pause still holds.
    if (!m_Resumed)
    {
        // Set before the engine is called, so a nested finish() cannot resume it a second time.
        m_Resumed = true;
        if (m_Engine.IsPaused())
            m_Engine.SetPause(false);
    }
}

MPVideoContext* PlayFullScreenMovie(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode,
                                    int64_t scalingMode, bool cancelOnTouch, ShellEngine& engine)
{
    // The movie still playing ends (and resumes the engine) first.
    g_OwnedContext.reset();
    // Assigning without the reset above would build the new context first; the old one's finish()
    // would then lift the pause the new one had just set.
    g_OwnedContext = std::make_unique<MPVideoContext>(url, bgColor, controlMode, scalingMode, cancelOnTouch, engine);
    g_CurrentContext = g_OwnedContext.get();
    return g_CurrentContext;
}

MPVideoContext* PlayFullScreenMovie(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode,
                                    int64_t scalingMode, bool cancelOnTouch)
{
    return PlayFullScreenMovie(url, bgColor, controlMode, scalingMode, cancelOnTouch, GetPlayerShellEngine());
}

MPVideoContext* GetCurrentMovieContext()
{
    return g_CurrentContext;
}

void ShellFinishMoviePlayback()
{
    if (g_CurrentContext != nullptr)
        g_CurrentContext->finish();
}

void ConfigureReadableMediaFolders(const char* bundlePath)
{
    const std::string bundle = bundlePath ? bundlePath : "";
    // With no override, a bundle path of "/App.app" gives "/App.app/Data".
    const std::string data = GetDataFolderOverride().empty() ? bundle + "/Data" : GetDataFolderOverride();
    std::vector<std::string> folders{data};
    if (const char* documents = ShellGetDocumentsPath())
        folders.push_back(documents);
    avf::SetReadableFolders(folders);
    // A network movie may take at most 120 seconds and 256 << 20 = 268435456 bytes.
    avf::SetNetworkMediaLoader(MakeNetworkMovieLoader(kMaxNetworkMovieBytes, 120.0));
}
