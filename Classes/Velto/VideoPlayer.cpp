/*
 * Plays a movie through a VideoPlayerView or into textures. loadVideo() loads the asset's keys in
 * the background, prepareAsset() builds the item and the player, and observeValue() waits for both
 * to be ready before becomeReady() tells the delegate. When _play() gets no view, an asset reader
 * runs beside the player: the player gives the sound and the clock, and curFrameTexture() pulls
 * decoded frames to keep up with that clock. unloadPlayer() takes everything back to the empty
 * state.
 */
#include "Classes/Velto/VideoPlayer.h"

#include "Platform/uikit/Foundation.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kItemStatusContext = 1;
constexpr int kCurrentItemContext = 2;
// Shared by all players. A route change sets it, and it stays set until
// ResetAudioRouteChangedForTests().
bool g_AudioRouteChanged = false;

void ResetTimes(avf::CMTime& a, avf::CMTime& b)
{
    a = avf::kCMTimeZero;
    b = avf::kCMTimeZero;
}
} // namespace

VideoPlayer::VideoPlayer()
    : _duration(avf::kCMTimeZero), _curTime(avf::kCMTimeZero), _curFrameTimestamp(avf::kCMTimeZero),
      _lastFrameTimestamp(avf::kCMTimeZero), _self(std::make_shared<VideoPlayer*>(this))
{
    _videoSampling = CMVideoSampling{nullptr, nullptr, nullptr};
}

// _self is cleared first, so that a block still waiting on the main queue finds no player to call.
VideoPlayer::~VideoPlayer()
{
    *_self = nullptr;
    unloadPlayer();
}

bool VideoPlayer::AudioRouteWasChanged()
{
    return g_AudioRouteChanged;
}

void VideoPlayer::ResetAudioRouteChangedForTests()
{
    g_AudioRouteChanged = false;
}

// An asset reader works on local files only; prepareReader() makes the same test.
bool VideoPlayer::CanPlayToTexture(const avf::URL& url)
{
    return url.IsFileURL();
}

// True means only that loading has begun. Readiness is told later through the delegate, and
// failures after this point are only printed.
bool VideoPlayer::loadVideo(const avf::URL& url)
{
    avf::AVURLAssetRef asset = avf::AVURLAsset::Create(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // Weak references, so the handler keeps neither the player nor the asset alive;
    // m_PendingAssets does that for the asset.
    std::weak_ptr<VideoPlayer*> self = _self;
    std::weak_ptr<avf::AVURLAsset> weakAsset = asset;
    // The handler runs on the asset's thread and only posts to the main queue.
    asset->LoadValuesAsynchronouslyForKeys(keys, [self, weakAsset, keys]() {
        uikit::RunLoop::Main().DispatchAsync([self, weakAsset, keys]() {
            std::shared_ptr<VideoPlayer*> player = self.lock();
            avf::AVURLAssetRef strong = weakAsset.lock();
            if (player && *player && strong)
                (*player)->prepareAsset(strong, keys);
        });
    });
    // The asset lives until it is prepared (or the player goes).
    m_PendingAssets.push_back(asset);
    return true;
}

void VideoPlayer::prepareAsset(const avf::AVURLAssetRef& asset, const std::vector<std::string>& keys)
{
    // The caller's own strong reference keeps the asset valid after its entry leaves the list.
    std::erase(m_PendingAssets, asset);
    for (const std::string& key : keys)
    {
        avf::NSErrorRef error;
        if (asset->StatusOfValueForKey(key, &error) == avf::AVKeyValueStatusFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    if (_playerItem)
    {
        // The old item's observers go before their ids are overwritten below; afterwards nothing
        // could remove them.
        _playerItem->RemoveStatusObserver(_statusObserver);
        center.RemoveObserver(_endObserver);
        _playerItem.reset();
    }
    _playerItem = avf::AVPlayerItem::Create(asset);
    _statusObserver = _playerItem->AddStatusObserver(kItemStatusContext, true, [this](int c) { observeValue(c); });
    // Used only to compare identities: items of other players post the same notification.
    const avf::AVPlayerItem* item = _playerItem.get();
    _endObserver = center.AddObserver(avf::AVPlayerItemDidPlayToEndTimeNotification,
                                      [this, item](const uikit::Notification& n) {
                                          if (n.object == item && delegate)
                                              delegate->onPlayerDidFinishPlayingVideo();
                                      });
    // The player and its observers are made once; later videos only swap the item.
    if (!_player)
    {
        _player = avf::AVPlayer::Create(_playerItem);
        _currentItemObserver =
            _player->AddCurrentItemObserver(kCurrentItemContext, true, [this](int c) { observeValue(c); });
        // Keeps the picture on this device instead of sending it out over AirPlay.
        _player->SetAllowsExternalPlayback(false);
        avf::AVAudioSession::SharedInstance().SetActive(true, nullptr);
        _routeObserver = center.AddObserver(avf::AVAudioSessionRouteChangeNotification,
                                            [](const uikit::Notification&) { g_AudioRouteChanged = true; });
    }
    // A player just created already holds the new item and only goes to its start; a reused one
    // still holds the old item and has it replaced.
    if (_player->CurrentItem() != _playerItem)
        _player->ReplaceCurrentItemWithPlayerItem(_playerItem);
    else
        _player->SeekToTime(avf::kCMTimeZero);
}

void VideoPlayer::observeValue(int context)
{
    // Readiness needs both the current item and its loaded status, which may come in either order.
    // If the status comes first, it sets _assetReady, and the current-item call then finds it set
    // and calls becomeReady().
    if (context == kCurrentItemContext)
    {
        if (_player && _player->CurrentItem())
        {
            _itemReady = true;
            if (_assetReady)
                becomeReady();
        }
        return;
    }
    if (context != kItemStatusContext || !_playerItem)
        return;
    switch (_playerItem->Status())
    {
    case avf::AVPlayerItemStatusReadyToPlay: {
        const auto tracks = _playerItem->Asset()->TracksWithMediaType(avf::AVMediaTypeVideo);
        // Without a video track _videoSize keeps its value; with one, curFrameTexture() later
        // replaces it with the size of the decoded frame.
        if (!tracks.empty())
            _videoSize = tracks[0].naturalSize;
        _duration = _playerItem->Duration();
        _assetReady = true;
        if (_itemReady)
            becomeReady();
        break;
    }
    case avf::AVPlayerItemStatusFailed:
        reportError(_playerItem->Error(), "prepareAsset");
        break;
    default:
        break;
    }
}

void VideoPlayer::becomeReady()
{
    _playerReady = true;
    if (delegate)
        delegate->onPlayerReady();
}

float VideoPlayer::durationSeconds() const
{
    // CMTimeGetSeconds() gives NaN for an invalid time, so callers get 0 instead.
    if (!(_duration.flags & avf::kCMTimeFlagsValid))
        return 0.0f;
    return float(avf::CMTimeGetSeconds(_duration));
}

bool VideoPlayer::_play(VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    // A view shows the player's own picture, so the reader is needed only for textures.
    if (view)
        view->setPlayer(_player);
    else
        prepareReader();
    // A new reader starts at zero, so the frame times must start there too.
    ResetTimes(_lastFrameTimestamp, _curFrameTimestamp);
    _player->Play();
    return true;
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player && _player->Rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->Rate() != 0.0f)
        _player->Pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->Rate() == 0.0f)
        _player->Play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(avf::kCMTimeZero);
}

void VideoPlayer::seekTo(float seconds)
{
    // A timescale of 1 holds whole seconds only; the half in 2.5 cannot be kept.
    seekToTimestamp(avf::CMTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(const avf::CMTime& time)
{
    if (_player)
        _player->SeekToTime(time);
    // The frame times follow the seek. After a jump ahead to 10 s, curFrameTexture() reads on,
    // dropping frames until one lies past the player's time.
    _lastFrameTimestamp = time;
    _curFrameTimestamp = time;
}

void VideoPlayer::prepareReader()
{
    // An asset reader runs forward once and cannot be restarted, so each playback to texture makes
    // a new one.
    cleanupAssetReader();
    const avf::AVURLAssetRef& asset = _playerItem->Asset();
    if (!asset->GetURL().IsFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return;
    }
    avf::NSErrorRef error;
    _reader = avf::AVAssetReader::Create(asset, &error);
    if (error)
        reportError(error, "prepareReader");
    if (!_reader)
        return;
    // The range and the outputs must be set before StartReading(); a reader takes no changes to
    // them afterwards.
    _reader->SetTimeRange(avf::kCMTimeZero, _duration);
    const auto tracks = asset->TracksWithMediaType(avf::AVMediaTypeVideo);
    if (!tracks.empty())
    {
        _videoOut = avf::AVAssetReaderTrackOutput::Create(tracks[0], avf::kCVPixelFormatType_32BGRA);
        // Saves a copy per frame; in return the sample's data may be shared and must not be
        // modified.
        _videoOut->SetAlwaysCopiesSampleData(false);
    }
    // An asset without a video track has no _videoOut and also ends in the error below.
    if (_videoOut && _reader->CanAddOutput(_videoOut))
    {
        _reader->AddOutput(_videoOut);
        if (_reader->StartReading())
        {
            // Textures and the sample left from an earlier reading go before sampling starts
            // afresh.
            cleanupCVTextureCache();
            CMVideoSampling_Initialize(&_videoSampling);
        }
        else
            reportError(_reader->Error(), "prepareReader");
    }
    else
        reportErrorWithString("canAddOutput returned false", "prepareReader");
}

intptr_t VideoPlayer::curFrameTexture()
{
    if (!_reader)
        return 0;
    intptr_t result = CMVideoSampling_LastSampledTexture(&_videoSampling);
    const avf::CMTime time = _player ? _player->CurrentTime() : avf::kCMTimeZero;
    if (g_AudioRouteChanged && _player && _player->Rate() == 0.0f)
        _player->SetRate(1.0f);
    // If the clock has not moved, or the reader has ended, the last texture stands.
    if (avf::CMTimeCompare(time, _curTime) == 0 || _reader->Status() != avf::AVAssetReaderStatusReading)
        return result;
    _curTime = time;
    // Frames at or before the player's time are dropped; the first one past
    // it is the one shown.
    while (_reader->Status() == avf::AVAssetReaderStatusReading &&
           avf::CMTimeCompare(_curFrameTimestamp, _curTime) <= 0)
    {
        _cmSampleBuffer.reset();
        // With frames at 0, 0.04, 0.08 and 0.12 s and the player at 0.08, the first three are
        // dropped and the one at 0.12 is kept.
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        if (!_cmSampleBuffer)
        {
            // No more samples: the textures are released, so the handle taken above is no longer
            // good and 0 is returned.
            cleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->presentationTime;
    }
    // When the kept frame is still ahead of the clock, the loop reads nothing and both times are
    // equal, so no second upload is made.
    if (avf::CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return result;
    _lastFrameTimestamp = _curFrameTimestamp;
    size_t width = 0, height = 0;
    result = CMVideoSampling_SampleBuffer(&_videoSampling, _cmSampleBuffer, &width, &height);
    _videoSize = uikit::CGSize{double(width), double(height)};
    return result;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    avf::AVAudioMix mix;
    // One entry per audio track, each with the volume from time zero. The mix belongs to the item,
    // so the next video needs its own call.
    for (const avf::AVAssetTrack& track : _playerItem->Asset()->TracksWithMediaType(avf::AVMediaTypeAudio))
        mix.inputParameters.push_back(avf::AVAudioMixInputParameters{track.trackID, volume, avf::kCMTimeZero});
    _playerItem->SetAudioMix(mix);
    return true;
}

void VideoPlayer::cleanupCVTextureCache()
{
    _cmSampleBuffer.reset();
    CMVideoSampling_Uninitialize(&_videoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (_reader)
        _reader->CancelReading();
    _reader.reset();
    _videoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    uikit::NotificationCenter& center = uikit::NotificationCenter::Default();
    if (_player)
    {
        // The status and current-item callbacks capture this, so all observers are taken off while
        // the item and the player still exist.
        center.RemoveObserver(_routeObserver);
        if (_playerItem)
            _playerItem->RemoveStatusObserver(_statusObserver);
        _player->RemoveCurrentItemObserver(_currentItemObserver);
        _player->Pause();
        _player.reset();
    }
    if (_playerItem)
    {
        center.RemoveObserver(_endObserver);
        _playerItem.reset();
    }
    _routeObserver = _statusObserver = _currentItemObserver = _endObserver = 0;
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    _videoSize = uikit::CGSize{0.0, 0.0};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = avf::kCMTimeZero;
    // With all three flags cleared, the next video again has to wait for both its item and its
    // status.
    _playerReady = _assetReady = _itemReady = false;
}

void VideoPlayer::reportError(const avf::NSErrorRef& error, const char* category)
{
    // A null error prints empty text. Errors go to standard output only; the delegate is not told.
    std::printf("[%s]Error: %s\n", category, error ? error->localizedDescription.c_str() : "");
    std::printf("%s\n", error ? error->localizedFailureReason.c_str() : "");
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text);
}
