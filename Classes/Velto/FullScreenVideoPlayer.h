#pragma once
// The full-screen movie: one playback context at a time plays a movie over
// the game in the system's movie player, the engine paused meanwhile. The
// holder view over the root view takes every touch (none reaches the game);
// lifting a finger ends the movie when the context was asked to.
// Main thread only.
#include "Platform/avfoundation/MediaPlayer.h"
#include "Platform/uikit/UIKit.h"

#include <memory>

class ShellEngine;
struct InputTouch;

class MovieHolderView : public uikit::UIView
{
public:
    // Covers the root view; shown over the game until dropped.
    MovieHolderView(uikit::UIView* movieView, bool cancelOnTouch);
    ~MovieHolderView() override;
    void onVeltoUpdateViewLayout();
    void touchesBegan() {}
    void touchesMoved() {}
    void touchesEnded();
    void touchesCancelled() {}
    uikit::UIView* movieView() const { return m_MovieView; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

    // The touches of the main view while a holder is shown.
    static void DeliverTouches(const InputTouch* const* changed, size_t changedCount, const InputTouch* const* all,
                               size_t allCount);

private:
    uikit::UIView* m_MovieView;
    bool m_CancelOnTouch;
};

class MPVideoContext
{
public:
    // Pauses the engine and schedules the movie on the next run-loop turn.
    MPVideoContext(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode, int64_t scalingMode,
                   bool cancelOnTouch, ShellEngine& engine);
    ~MPVideoContext();
    MPVideoContext(const MPVideoContext&) = delete;
    MPVideoContext& operator=(const MPVideoContext&) = delete;

    void actuallyStartTheMovie(const avf::URL& url);
    // Ends playback, drops the player and the holder and resumes the engine
    // if it is still paused; safe to repeat.
    void finish();
    void moviePlayBackDidFinish() { finish(); }
    void audioRouteChanged();

    const avf::MPMoviePlayerControllerRef& moviePlayer() const { return m_MoviePlayer; }
    MovieHolderView* movieHolderView() const { return m_MovieHolderView.get(); }

private:
    void removeObservers();

    avf::MPMoviePlayerControllerRef m_MoviePlayer;
    std::unique_ptr<MovieHolderView> m_MovieHolderView;
    int64_t m_ControlMode;
    int64_t m_ScalingMode;
    avf::UIColor m_BgColor;
    bool m_CancelOnTouch;
    ShellEngine& m_Engine;
    bool m_Resumed = false;
    int m_FinishObserver = 0;
    int m_ExitObserver = 0;
    int m_RouteObserver = 0;
    int m_OverlaySource = 0;
    std::shared_ptr<MPVideoContext*> m_Self;
};

// Starts a full-screen movie and makes its context the current one (a movie
// still playing is finished first). The context lives until the next movie.
MPVideoContext* PlayFullScreenMovie(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode,
                                    int64_t scalingMode, bool cancelOnTouch);
MPVideoContext* PlayFullScreenMovie(const avf::URL& url, const avf::UIColor& bgColor, int64_t controlMode,
                                    int64_t scalingMode, bool cancelOnTouch, ShellEngine& engine);
MPVideoContext* GetCurrentMovieContext();
// The view the holder covers is the main view; tests give their own.
void SetMovieRootViewForTests(uikit::UIView* root);

// Local movies are read from the Data folder and the persistent data folder
// only, network movies through the web requests' loading (set when the
// engine has started without graphics).
void ConfigureReadableMediaFolders(const char* bundlePath);
