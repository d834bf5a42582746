#pragma once
// The system's full-screen movie player: a controller over an asset, a
// player item and a player, with a view the shell places, a background
// colour, a control style and a scaling mode. It plays once prepared and
// posts the finished notification at the end of the movie, when it is
// stopped, or when the movie cannot be played (with the error reason).
// Main thread.
#include "Platform/avfoundation/AVFoundation.h"
#include "Platform/uikit/UIKit.h"

#include <memory>

namespace avf
{
extern const char* const MPMoviePlayerPlaybackDidFinishNotification;
extern const char* const MPMoviePlayerDidExitFullscreenNotification;
// The finished notification's reason key and its values.
extern const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey;
enum MPMovieFinishReason
{
    MPMovieFinishReasonPlaybackEnded = 0,
    MPMovieFinishReasonPlaybackError = 1,
    MPMovieFinishReasonUserExited = 2,
};
enum MPMoviePlaybackState
{
    MPMoviePlaybackStateStopped = 0,
    MPMoviePlaybackStatePlaying = 1,
    MPMoviePlaybackStatePaused = 2,
};

struct UIColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

class MPMoviePlayerController
{
public:
    // Null for a URL without a scheme.
    static std::shared_ptr<MPMoviePlayerController> InitWithContentURL(const URL& url);
    explicit MPMoviePlayerController(const URL& url);
    ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    uikit::UIView* View() { return &m_View; }
    uikit::UIView* BackgroundView() { return &m_BackgroundView; }
    void SetBackgroundColor(const UIColor& color) { m_BackgroundColor = color; }
    const UIColor& BackgroundColor() const { return m_BackgroundColor; }
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t ControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }
    int64_t ScalingMode() const { return m_ScalingMode; }

    // Loads the movie; it plays as soon as it can.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    MPMoviePlaybackState PlaybackState() const { return m_State; }
    double CurrentPlaybackTime() const;
    const AVPlayerRef& Player() const { return m_Player; }
    // The movie's picture at the playback time: the last frame shown at or
    // before it, decoded in step with the player; null before the first
    // frame, or for a movie without pictures.
    CVPixelBufferRef CurrentVideoFrame();

private:
    void OnLoaded();
    void Finish(MPMovieFinishReason reason);
    void StartPictureReader();

    URL m_URL;
    uikit::UIView m_View;
    uikit::UIView m_BackgroundView;
    UIColor m_BackgroundColor;
    int64_t m_ControlStyle = 1;
    int64_t m_ScalingMode = 1;
    AVURLAssetRef m_Asset;
    AVPlayerItemRef m_Item;
    AVPlayerRef m_Player;
    AVAssetReaderRef m_Reader;
    AVAssetReaderTrackOutputRef m_VideoOut;
    CMSampleBufferRef m_Shown; // the frame on the view
    CMSampleBufferRef m_Next;  // decoded, not yet due
    MPMoviePlaybackState m_State = MPMoviePlaybackStateStopped;
    bool m_Playing = false; // asked to play
    bool m_Finished = false;
    bool m_ReaderTried = false;
    int m_StatusObserver = 0;
    int m_EndObserver = 0;
    std::shared_ptr<MPMoviePlayerController*> m_Self;
};
typedef std::shared_ptr<MPMoviePlayerController> MPMoviePlayerControllerRef;
} // namespace avf
