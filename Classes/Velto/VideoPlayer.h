#pragma once
// Plays a movie into a view (the view shows the player) or into a texture:
// the player runs on its clock and a reader decodes the video track up to
// the player's time, the latest frame becoming a texture. Readiness and the
// end of playback go to the delegate, errors to the console. Main thread.
#include "Classes/Velto/CMVideoSampling.h"
#include "Platform/avfoundation/AVFoundation.h"
#include "Platform/uikit/UIKit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
};

// A view whose layer shows a player.
class VideoPlayerView : public uikit::UIView
{
public:
    using uikit::UIView::UIView;
    ~VideoPlayerView() override { m_Player.reset(); }
    const avf::AVPlayerRef& player() const { return m_Player; }
    void setPlayer(const avf::AVPlayerRef& player) { m_Player = player; }

private:
    avf::AVPlayerRef m_Player;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    VideoPlayerDelegate* delegate = nullptr;

    static bool CanPlayToTexture(const avf::URL& url);
    bool loadVideo(const avf::URL& url);
    bool readyToPlay() const { return _playerReady; }
    // An asset still loading its keys, not yet prepared or refused.
    bool preparing() const { return !m_PendingAssets.empty(); }
    uikit::CGSize videoSize() const { return _videoSize; }
    avf::CMTime duration() const { return _duration; }
    float durationSeconds() const;
    bool playToView(VideoPlayerView* view) { return _play(view); }
    bool playToTexture() { return _play(nullptr); }
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const avf::CMTime& time);
    intptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    static void reportError(const avf::NSErrorRef& error, const char* category);
    static void reportErrorWithString(const char* text, const char* category);

    // What the texture path holds (tests and the benchmark).
    const avf::AVAssetReaderTrackOutputRef& videoOutput() const { return _videoOut; }
    const avf::AVPlayerRef& player() const { return _player; }
    const CMVideoSampling& videoSampling() const { return _videoSampling; }
    // Set by any player on an audio route change, never cleared.
    static bool AudioRouteWasChanged();
    static void ResetAudioRouteChangedForTests();

private:
    void prepareAsset(const avf::AVURLAssetRef& asset, const std::vector<std::string>& keys);
    void observeValue(int context);
    void becomeReady();
    bool _play(VideoPlayerView* view);
    void prepareReader();
    void cleanupAssetReader();
    void cleanupCVTextureCache();
    void cleanupPlayer();

    avf::AVPlayerItemRef _playerItem;
    avf::AVPlayerRef _player;
    avf::AVAssetReaderRef _reader;
    avf::AVAssetReaderTrackOutputRef _videoOut;
    avf::CMSampleBufferRef _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    avf::CMTime _duration;
    avf::CMTime _curTime;
    avf::CMTime _curFrameTimestamp;
    avf::CMTime _lastFrameTimestamp;
    uikit::CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;

    int _statusObserver = 0;
    int _currentItemObserver = 0;
    int _endObserver = 0;
    int _routeObserver = 0;
    std::vector<avf::AVURLAssetRef> m_PendingAssets;
    // Cleared at destruction, so that loads still in flight find no player.
    std::shared_ptr<VideoPlayer*> _self;
};
