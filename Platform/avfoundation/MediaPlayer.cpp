/*
 * Plays a movie by driving an asset, a player item and a player, and takes its pictures from a
 * separate asset reader. PrepareToPlay starts the load, OnLoaded then builds the item and player
 * on the main run loop, and the item's status observer starts playback or ends with an error. Each
 * ending goes through Finish, which posts its notification at most once. CurrentVideoFrame is
 * polled and picks the frame by comparing frame times with the player's clock.
 */
#include "Platform/avfoundation/MediaPlayer.h"

#include "Platform/uikit/Foundation.h"

namespace avf
{
const char* const MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const MPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::InitWithContentURL(const URL& url)
{
    if (!url.IsValid())
        return nullptr;
    return std::make_shared<MPMoviePlayerController>(url);
}

MPMoviePlayerController::MPMoviePlayerController(const URL& url)
    : m_URL(url), m_View(uikit::UIScreen::MainScreen().GetBounds()),
      m_Self(std::make_shared<MPMoviePlayerController*>(this))
{
    m_View.AddSubview(&m_BackgroundView);
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    *m_Self = nullptr;
    // Both observers capture this, so they have to be gone before the members are. There is no
    // item yet if the load had not come back.
    if (m_Item)
        m_Item->RemoveStatusObserver(m_StatusObserver);
    uikit::NotificationCenter::Default().RemoveObserver(m_EndObserver);
    m_BackgroundView.RemoveFromSuperview();
    m_View.RemoveFromSuperview();
}

void MPMoviePlayerController::PrepareToPlay()
{
    if (m_Asset || m_Finished)
        return;
    m_Playing = true;
    m_Asset = AVURLAsset::Create(m_URL);
    // The load may end after this controller is gone, so the callback holds the cell weakly and
    // not this. The destructor empties the cell, and the test runs on the main loop, where the
    // controller is used.
    std::weak_ptr<MPMoviePlayerController*> self = m_Self;
    m_Asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, [self]() {
        uikit::RunLoop::Main().DispatchAsync([self]() {
            if (auto strong = self.lock(); strong && *strong)
                (*strong)->OnLoaded();
        });
    });
}

void MPMoviePlayerController::OnLoaded()
{
    if (m_Finished)
        return;
    m_Item = AVPlayerItem::Create(m_Asset);
    // Ready starts the movie only if play is still wanted, so a Pause or Stop during the load
    // holds.
    m_StatusObserver = m_Item->AddStatusObserver(0, false, [this](int) {
        if (m_Item->Status() == AVPlayerItemStatusFailed)
            Finish(MPMovieFinishReasonPlaybackError);
        else if (m_Item->Status() == AVPlayerItemStatusReadyToPlay && m_Playing)
            Play();
    });
    const AVPlayerItem* item = m_Item.get();
    m_EndObserver = uikit::NotificationCenter::Default().AddObserver(
        AVPlayerItemDidPlayToEndTimeNotification, [this, item](const uikit::Notification& n) {
            // The notification centre is shared, so another item's end must not finish this movie.
            if (n.object == item)
                Finish(MPMovieFinishReasonPlaybackEnded);
        });
    m_Player = AVPlayer::Create(m_Item);
}

void MPMoviePlayerController::Play()
{
    m_Playing = true;
    if (m_Finished)
        return;
    if (!m_Asset)
    {
        // The status observer calls Play again once the item is ready.
        PrepareToPlay();
        return;
    }
    if (m_Player && m_Item->Status() == AVPlayerItemStatusReadyToPlay)
    {
        m_Player->Play();
        m_State = MPMoviePlaybackStatePlaying;
    }
}

void MPMoviePlayerController::Pause()
{
    m_Playing = false;
    if (m_Player)
        m_Player->Pause();
    if (m_State == MPMoviePlaybackStatePlaying)
        m_State = MPMoviePlaybackStatePaused;
}

void MPMoviePlayerController::Stop()
{
    m_Playing = false;
    if (m_Player)
    {
        m_Player->Pause();
        m_Player->SeekToTime(kCMTimeZero);
    }
    // Read before the state is overwritten. Stopping a movie that has not begun playing posts
    // nothing, since its state is still stopped.
    const bool wasActive = m_State != MPMoviePlaybackStateStopped;
    m_State = MPMoviePlaybackStateStopped;
    if (wasActive)
        Finish(MPMovieFinishReasonUserExited);
}

double MPMoviePlayerController::CurrentPlaybackTime() const
{
    return m_Player ? CMTimeGetSeconds(m_Player->CurrentTime()) : 0.0;
}

void MPMoviePlayerController::StartPictureReader()
{
    // Set before anything can fail, so a movie without a readable picture is not tried again at
    // each poll.
    m_ReaderTried = true;
    const auto tracks = m_Asset->TracksWithMediaType(AVMediaTypeVideo);
    if (tracks.empty())
        return;
    NSErrorRef error;
    AVAssetReaderRef reader = AVAssetReader::Create(m_Asset, &error);
    if (!reader)
        return;
    AVAssetReaderTrackOutputRef out = AVAssetReaderTrackOutput::Create(tracks[0], kCVPixelFormatType_32BGRA);
    out->SetAlwaysCopiesSampleData(false);
    if (!reader->CanAddOutput(out))
        return;
    reader->AddOutput(out);
    if (!reader->StartReading())
        return;
    // Stored only once reading has started, so a set m_VideoOut implies a set m_Reader, which
    // CurrentVideoFrame relies on.
    m_Reader = std::move(reader);
    m_VideoOut = std::move(out);
}

CVPixelBufferRef MPMoviePlayerController::CurrentVideoFrame()
{
    if (!m_ReaderTried && m_Item && m_Item->Status() == AVPlayerItemStatusReadyToPlay)
        StartPictureReader();
    if (!m_VideoOut)
        return m_Shown ? m_Shown->imageBuffer : nullptr;
    const CMTime now = m_Player ? m_Player->CurrentTime() : kCMTimeZero;
    // Decoded ahead by one frame at most: a frame is shown from its time on.
    for (;;)
    {
        // With frames at 0, 0.04 and 0.08 s and the clock at 0.05, the loop passes over 0, shows
        // 0.04 and keeps 0.08 in m_Next. After the last frame m_Next stays null and the shown
        // frame remains.
        if (!m_Next && m_Reader->Status() == AVAssetReaderStatusReading)
            m_Next = m_VideoOut->CopyNextSampleBuffer();
        if (!m_Next || CMTimeCompare(m_Next->presentationTime, now) > 0)
            break;
        m_Shown = std::move(m_Next);
    }
    return m_Shown ? m_Shown->imageBuffer : nullptr;
}

void MPMoviePlayerController::Finish(MPMovieFinishReason reason)
{
    if (m_Finished)
        return;
    // Set before the post, so an observer that calls Stop or Play from the notification causes no
    // second one.
    m_Finished = true;
    m_Playing = false;
    m_State = MPMoviePlaybackStateStopped;
    if (m_Player)
        m_Player->Pause();
    uikit::Notification note;
    note.name = MPMoviePlayerPlaybackDidFinishNotification;
    note.object = this;
    note.userInfo[MPMoviePlayerPlaybackDidFinishReasonUserInfoKey] = std::to_string(int(reason));
    // Observers may let go of this controller; nothing of it is used after.
    uikit::NotificationCenter::Default().Post(note);
}
} // namespace avf
