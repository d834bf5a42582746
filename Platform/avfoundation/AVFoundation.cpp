/*
 * Loads media assets on a background thread, plays them as a position computed from the run loop's
 * clock, and reads their video frames through decoders. A URL is parsed, checked against the
 * readable folders or handed to the network loader, and probed into a MediaSource that the asset
 * shares with items and readers. An item takes its status from the asset on a later run loop turn,
 * and a player needs that status to know the duration and post the end. A reader works on a file
 * asset that has finished loading: outputs are added first, then reading starts, then samples are
 * pulled until null.
 */
#include "Platform/avfoundation/AVFoundation.h"

#include "Platform/avfoundation/DecoderInternal.h"
#include "Platform/uikit/Foundation.h"

#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

namespace avf
{
// Zero has timescale 1 and the valid flag, so it counts as a real time; the invalid time below has
// neither, so it fails both checks made on a time.
const CMTime kCMTimeZero{0, 1, kCMTimeFlagsValid, 0};
const CMTime kCMTimeInvalid{0, 0, 0, 0};
const char* const AVMediaTypeVideo = "vide";
const char* const AVMediaTypeAudio = "soun";
const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

// ---- media time ---------------------------------------------------------------------------
CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlagsValid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    // The 9.0e18 limit keeps the rounded product inside int64_t, whose maximum is about 9.22e18;
    // llround has no defined result beyond it. With seconds 1.5 and timescale 600 the value is
    // 900.
    if (!std::isfinite(seconds) || timescale <= 0 || std::fabs(seconds * timescale) > 9.0e18)
        return kCMTimeInvalid;
    return CMTimeMake(int64_t(std::llround(seconds * timescale)), timescale);
}

// Gives NaN for an invalid time, so callers test the result with isfinite before they compare or
// store it.
double CMTimeGetSeconds(const CMTime& time)
{
    if (!(time.flags & kCMTimeFlagsValid) || time.timescale <= 0)
        return std::nan("");
    return double(time.value) / double(time.timescale);
}

int CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool va = (a.flags & kCMTimeFlagsValid) && a.timescale > 0;
    const bool vb = (b.flags & kCMTimeFlagsValid) && b.timescale > 0;
    // An invalid time sorts before every valid one, and two invalid times are equal, so the order
    // stays total.
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    // Cross-multiplying compares the fractions without rounding: 300/600 against 1/2 gives 300*2
    // and 1*600, which are equal. Two 64-bit by 32-bit products need the 128-bit type, and the
    // positive timescales keep the direction of the comparison.
    const __int128 l = __int128(a.value) * b.timescale;
    const __int128 r = __int128(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

// ---- URLs and readable folders ----------------------------------------------------------------
namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes one level of %XX escapes: "%2F" becomes 2*16+15 = 47, a slash, while "%2541" becomes
// "%41" and is not decoded again. A percent sign without two hex digits after it is kept as it
// stands.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            const char c = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // A NUL would cut the path short of what was checked.
            if (c == '\0')
                return std::string();
            out += c;
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Guards both the folder list and the network loader, which are set by callers and read on asset
// loading threads.
std::mutex g_FoldersMutex;
std::vector<std::filesystem::path> g_ReadableFolders;
NetworkMediaLoader g_NetworkLoader;
} // namespace

URL URL::WithString(const std::string& text)
{
    URL url;
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return url;
    // Only letters, digits, '+', '-' and '.' may stand before the colon, so a colon further along
    // in a plain path such as "/a:b" does not make a scheme.
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '+' && text[i] != '-' && text[i] != '.')
            return url;
    url.m_Text = text;
    url.m_Scheme = text.substr(0, colon);
    for (char& c : url.m_Scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (url.m_Scheme == "file")
    {
        std::string rest = text.substr(colon + 1);
        if (rest.rfind("//", 0) == 0)
        {
            rest = rest.substr(2);
            const size_t slash = rest.find('/');
            const std::string host = rest.substr(0, slash);
            // Only this machine's files.
            if (!host.empty() && host != "localhost")
                return URL();
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        url.m_Path = PercentDecoded(rest);
        // Also catches the empty string PercentDecoded returns for an encoded NUL.
        if (url.m_Path.empty() || url.m_Path[0] != '/')
            return URL();
    }
    return url;
}

// Makes a relative path absolute against the current directory without requiring that the file
// exists; existence is checked when the asset loads.
URL URL::FileURLWithPath(const std::string& path)
{
    URL url;
    if (path.empty() || path.find('\0') != std::string::npos)
        return url;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return url;
    url.m_Scheme = "file";
    url.m_Path = absolute.string();
    url.m_Text = "file://" + url.m_Path;
    return url;
}

// Replaces the whole list. Folders are stored in canonical form because IsReadableMediaPath
// compares them with canonical file paths; a folder that cannot be resolved, for instance because
// it does not exist yet, is left out.
void SetReadableFolders(const std::vector<std::string>& folders)
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    g_ReadableFolders.clear();
    for (const std::string& folder : folders)
    {
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
        if (!ec)
            g_ReadableFolders.push_back(canonical);
    }
}

// With no folders set, no path is readable.
bool IsReadableMediaPath(const std::string& path)
{
    std::error_code ec;
    // Resolves "..", links and relative parts: the file must exist where it
    // is checked.
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(canonical, ec))
        return false;
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    for (const std::filesystem::path& folder : g_ReadableFolders)
    {
        // Compares whole path components, not characters: the folder "/data/media" matches
        // "/data/media/a.mp4" but not "/data/media2/a.mp4", which a string prefix test would
        // accept.
        auto f = folder.begin();
        auto p = canonical.begin();
        for (; f != folder.end() && p != canonical.end() && *f == *p; ++f, ++p)
        {
        }
        if (f == folder.end())
            return true;
    }
    return false;
}

void SetNetworkMediaLoader(NetworkMediaLoader loader)
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    g_NetworkLoader = std::move(loader);
}

// ---- assets ---------------------------------------------------------------------------------------
struct AVURLAsset::State
{
    mutable std::mutex mutex;
    std::thread loader;
    AVKeyValueStatus status = AVKeyValueStatusUnknown;
    NSErrorRef error;
    std::shared_ptr<MediaSource> source;
    // Waiting for the load to end; emptied by the loading thread when it publishes the result.
    std::vector<std::function<void()>> handlers;
};

namespace
{
NSErrorRef MakeError(int code, const std::string& description, const std::string& reason)
{
    auto error = std::make_shared<NSError>();
    error->code = code;
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
    return error;
}

// Reads what the asset's keys need; the error text says why not.
std::shared_ptr<MediaSource> LoadSource(const URL& url, std::string& reason)
{
    auto source = std::make_shared<MediaSource>();
    if (url.IsFileURL())
    {
        if (!IsReadableMediaPath(url.Path()))
        {
            reason = "The file is not in a folder media may be read from.";
            return nullptr;
        }
        source->path = url.Path();
    }
    else
    {
        NetworkMediaLoader loader;
        {
            // The loader is copied under the lock and called outside it, so a slow download does
            // not hold up folder checks on other threads, and the loader may itself use functions
            // that take this mutex.
            std::lock_guard<std::mutex> lock(g_FoldersMutex);
            loader = g_NetworkLoader;
        }
        if (url.Scheme() != "http" && url.Scheme() != "https")
        {
            reason = "The URL's scheme is not supported.";
            return nullptr;
        }
        if (!loader || !loader(url.AbsoluteString(), source->bytes, reason))
        {
            if (reason.empty())
                reason = "The network media could not be loaded.";
            return nullptr;
        }
        source->inMemory = true;
    }
    // Both ways end here: a source is handed out only once its media has been probed.
    if (!ProbeMedia(*source, reason))
        return nullptr;
    return source;
}
} // namespace

AVURLAsset::AVURLAsset(const URL& url) : m_URL(url), m_State(std::make_unique<State>()) {}

// Null for an invalid URL, so callers must check the result. Loading does not start here.
std::shared_ptr<AVURLAsset> AVURLAsset::Create(const URL& url)
{
    if (!url.IsValid())
        return nullptr;
    return std::make_shared<AVURLAsset>(url);
}

AVURLAsset::~AVURLAsset()
{
    // The loading thread holds a plain pointer to the state, so it must be done with it before the
    // state is freed; destroying a joinable std::thread would also end the process.
    WaitForLoading();
}

// Starts at most one load per asset, whatever the keys are, since all of them come from the same
// source. The handler runs on the caller's thread when the result is known already, otherwise on
// the loading thread.
void AVURLAsset::LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& /*keys*/, std::function<void()> handler)
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->status == AVKeyValueStatusLoaded || m_State->status == AVKeyValueStatusFailed)
    {
        // Known already: the handler runs at once.
        lock.unlock();
        // Called without the lock: a handler will usually ask for the status, which takes the same
        // non-recursive mutex.
        if (handler)
            handler();
        return;
    }
    if (handler)
        m_State->handlers.push_back(std::move(handler));
    // A load is under way, and its thread will run the handler just queued.
    if (m_State->status == AVKeyValueStatusLoading)
        return;
    m_State->status = AVKeyValueStatusLoading;
    State* state = m_State.get();
    const URL url = m_URL;
    // Started while the mutex is held, so the new thread cannot publish its result before the
    // loader member is set.
    m_State->loader = std::thread([state, url]() {
        std::string reason;
        std::shared_ptr<MediaSource> source = LoadSource(url, reason);
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->source = source;
            state->status = source ? AVKeyValueStatusLoaded : AVKeyValueStatusFailed;
            if (!source)
                state->error = MakeError(-11800, "The operation could not be completed", reason);
            // Taken into a local list in the same locked step that sets the final status, so a
            // handler added later sees that status and runs at once; none is lost or run twice.
            handlers.swap(state->handlers);
        }
        // From here on the thread uses only its own locals. A handler may drop the last reference
        // to the asset, which frees the state while this loop is still running.
        for (auto& h : handlers)
            h();
    });
}

// Returns after the loading thread has published its result and run its handlers. Returns at once
// when no load was started.
void AVURLAsset::WaitForLoading()
{
    std::thread loader;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // The thread is taken out under the lock but joined without it, because the loading thread
        // needs the mutex to publish its result.
        loader.swap(m_State->loader);
    }
    if (!loader.joinable())
        return;
    // The last owner may let go of the asset on its own loading thread.
    if (loader.get_id() == std::this_thread::get_id())
        loader.detach();
    else
        loader.join();
}

// The three known keys share one status. The error is written only on failure, so callers should
// start with a null one.
AVKeyValueStatus AVURLAsset::StatusOfValueForKey(const std::string& key, NSErrorRef* error) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error)
            *error = MakeError(-11800, "The operation could not be completed", "The key is not known.");
        return AVKeyValueStatusFailed;
    }
    if (error && m_State->status == AVKeyValueStatusFailed)
        *error = m_State->error;
    return m_State->status;
}

// Null until loading has succeeded. The returned pointer keeps the media alive independently of
// the asset.
std::shared_ptr<const MediaSource> AVURLAsset::Source() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->source;
}

bool AVURLAsset::IsPlayable() const
{
    auto source = Source();
    return source && source->playable;
}

std::vector<AVAssetTrack> AVURLAsset::TracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AVAssetTrack> tracks;
    if (auto source = Source())
        for (const AVAssetTrack& track : source->tracks)
            if (track.mediaType == mediaType)
                tracks.push_back(track);
    return tracks;
}

CMTime AVURLAsset::Duration() const
{
    auto source = Source();
    return source ? source->duration : kCMTimeInvalid;
}

// ---- audio session -----------------------------------------------------------------------------
AVAudioSession& AVAudioSession::SharedInstance()
{
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::SetActive(bool active, NSErrorRef* /*error*/)
{
    m_Active = active;
    return true;
}

// ---- player items --------------------------------------------------------------------------------
std::shared_ptr<AVPlayerItem> AVPlayerItem::Create(const AVURLAssetRef& asset)
{
    if (!asset)
        return nullptr;
    return std::make_shared<AVPlayerItem>(asset);
}

// Invalid until the item is ready, even when the asset already knows its duration.
CMTime AVPlayerItem::Duration() const
{
    return m_Status == AVPlayerItemStatusReadyToPlay ? m_Asset->Duration() : kCMTimeInvalid;
}

int AVPlayerItem::AddStatusObserver(int context, bool initial, KeyObserver observer)
{
    // Ids count up and are not reused, so a stale id cannot remove a later observer.
    const int id = m_NextObserver++;
    m_Observers.push_back(Observer{id, context, observer});
    // The parameter is called, not the stored copy, so the callback may add or remove observers.
    // It runs before the caller has the id.
    if (initial && observer)
        observer(context);
    return id;
}

void AVPlayerItem::RemoveStatusObserver(int id)
{
    for (size_t i = 0; i < m_Observers.size(); ++i)
        if (m_Observers[i].id == id)
        {
            m_Observers.erase(m_Observers.begin() + long(i));
            return;
        }
}

// Decides the status once; later calls return at once. It blocks the calling thread until a load
// in progress is over, and an asset whose loading was never started makes the item fail.
void AVPlayerItem::ResolveStatus()
{
    if (m_Status != AVPlayerItemStatusUnknown)
        return;
    m_Asset->WaitForLoading();
    NSErrorRef error;
    const AVKeyValueStatus loaded = m_Asset->StatusOfValueForKey("playable", &error);
    if (loaded == AVKeyValueStatusLoaded && m_Asset->IsPlayable())
        m_Status = AVPlayerItemStatusReadyToPlay;
    else
    {
        m_Status = AVPlayerItemStatusFailed;
        // The asset gives no error when it loaded but is not playable, hence the fallback text.
        m_Error = error ? error
                        : MakeError(-11828, "Cannot Open", "This media format is not supported.");
    }
    // Observers may remove themselves while called.
    const std::vector<Observer> observers = m_Observers;
    for (const Observer& o : observers)
        if (o.callback)
            o.callback(o.context);
}

// ---- players ----------------------------------------------------------------------------------------
std::shared_ptr<AVPlayer> AVPlayer::Create(const AVPlayerItemRef& item)
{
    return std::make_shared<AVPlayer>(item);
}

AVPlayer::AVPlayer(const AVPlayerItemRef& item)
{
    // Before the timer is added, so the first tick finds the item and the anchor set.
    ReplaceCurrentItemWithPlayerItem(item);
    m_Timer = uikit::RunLoop::Main().AddTimer(uikit::RunLoop::kEveryTurn, [this]() { Tick(); });
}

AVPlayer::~AVPlayer()
{
    // The timer's callback holds a plain pointer to this player and must not outlive it.
    uikit::RunLoop::Main().RemoveTimer(m_Timer);
}

// Starts the new item at position 0 and leaves the rate as it is. Null is allowed and leaves the
// player without an item.
void AVPlayer::ReplaceCurrentItemWithPlayerItem(const AVPlayerItemRef& item)
{
    m_Item = item;
    m_EndPosted = false;
    Anchor(0.0);
    if (m_Item)
    {
        // The item's status is decided on a later turn, as the system does.
        std::weak_ptr<AVPlayerItem> weak = m_Item;
        uikit::RunLoop::Main().DispatchAsync([weak]() {
            if (auto strong = weak.lock())
                strong->ResolveStatus();
        });
    }
    // A copy is walked because a callback may add or remove observers, which would invalidate
    // iterators into the member.
    const std::vector<Observer> observers = m_Observers;
    for (const Observer& o : observers)
        if (o.callback)
            o.callback(o.context);
}

int AVPlayer::AddCurrentItemObserver(int context, bool initial, KeyObserver observer)
{
    const int id = m_NextObserver++;
    m_Observers.push_back(Observer{id, context, observer});
    if (initial && observer)
        observer(context);
    return id;
}

void AVPlayer::RemoveCurrentItemObserver(int id)
{
    for (size_t i = 0; i < m_Observers.size(); ++i)
        if (m_Observers[i].id == id)
        {
            m_Observers.erase(m_Observers.begin() + long(i));
            return;
        }
}

double AVPlayer::ClockSeconds() const
{
    return uikit::RunLoop::Main().Now();
}

// The position is not stored but derived: anchor plus clock time since the anchor times the rate.
// Anchored at 10 s with rate 2, three seconds later it is 16 s, or 15 s if the item lasts 15. A
// negative rate stops at 0.
double AVPlayer::Elapsed() const
{
    double t = m_AnchorSeconds + (ClockSeconds() - m_AnchorClock) * double(m_Rate);
    if (t < 0.0)
        t = 0.0;
    if (m_Item && m_Item->Status() == AVPlayerItemStatusReadyToPlay)
    {
        const double duration = CMTimeGetSeconds(m_Item->Duration());
        if (std::isfinite(duration) && t > duration)
            t = duration;
    }
    return t;
}

void AVPlayer::Anchor(double seconds)
{
    m_AnchorSeconds = seconds;
    m_AnchorClock = ClockSeconds();
}

void AVPlayer::SetRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    // The position must be fixed with the old rate before the new one is set. Otherwise 4 s played
    // at rate 1 would count as 8 s as soon as the rate became 2.
    Anchor(Elapsed());
    m_Rate = rate;
}

CMTime AVPlayer::CurrentTime() const
{
    if (!m_Item)
        return kCMTimeZero;
    // In units of 1/600 s: 1.5 s gives 900/600.
    return CMTimeMakeWithSeconds(Elapsed(), 600);
}

// Does not change the rate, so a player that stopped at the end stays stopped until a rate is set.
// A position past the end is stored as it is and limited in Elapsed.
void AVPlayer::SeekToTime(const CMTime& time)
{
    double seconds = CMTimeGetSeconds(time);
    if (!std::isfinite(seconds))
        return;
    Anchor(seconds < 0.0 ? 0.0 : seconds);
    // Lets the end be announced again after the seek.
    m_EndPosted = false;
}

// Runs on every run loop turn, so the end is noticed on the first turn at or after the duration.
void AVPlayer::Tick()
{
    if (!m_Item || m_Rate == 0.0f || m_EndPosted || m_Item->Status() != AVPlayerItemStatusReadyToPlay)
        return;
    const double duration = CMTimeGetSeconds(m_Item->Duration());
    if (!std::isfinite(duration) || Elapsed() < duration)
        return;
    // At the end the player stops, and the item says so once.
    Anchor(duration);
    m_Rate = 0.0f;
    m_EndPosted = true;
    // The player's state is settled before the post, so a seek or a rate set by an observer is not
    // overwritten. The local reference keeps the item alive even if an observer replaces it in the
    // player.
    AVPlayerItemRef item = m_Item;
    uikit::NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, item.get());
}

// ---- asset reader ----------------------------------------------------------------------------------
std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::Create(const AVAssetTrack& track,
                                                                           uint32_t pixelFormat)
{
    return std::make_shared<AVAssetReaderTrackOutput>(track, pixelFormat);
}

AVAssetReaderTrackOutput::AVAssetReaderTrackOutput(const AVAssetTrack& track, uint32_t pixelFormat)
    : m_Track(track), m_Format(pixelFormat)
{
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput() = default;

CMSampleBufferRef AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (!m_Reader || m_Reader->Status() != AVAssetReaderStatusReading || !m_Decoder)
        return nullptr;
    std::string error;
    CMSampleBufferRef sample = m_Decoder->Next(error);
    // A null sample has two meanings: without error text the track has ended, with it decoding
    // failed. Fail also drops this output's decoder, so it must not be used after that call.
    if (!sample)
    {
        if (error.empty())
            m_Reader->m_Status = AVAssetReaderStatusCompleted;
        else
            m_Reader->Fail(error);
    }
    return sample;
}

// Zero before reading starts, and again after a failure or cancellation, since the count lives in
// the decoder.
int64_t AVAssetReaderTrackOutput::DecodedFrameCount() const
{
    return m_Decoder ? m_Decoder->DecodedFrames() : 0;
}

// Does not wait for loading. An asset that is not loaded or not a file still gives a reader, but
// one already failed, so callers must look at the error or the status and not just for null. A
// null asset gives null and leaves the error untouched.
std::shared_ptr<AVAssetReader> AVAssetReader::Create(const AVURLAssetRef& asset, NSErrorRef* error)
{
    if (!asset)
        return nullptr;
    auto reader = std::make_shared<AVAssetReader>(asset);
    if (!asset->GetURL().IsFileURL() || !asset->Source())
    {
        reader->Fail("The asset cannot be read: it is not a loaded local file.");
        if (error)
            *error = reader->m_Error;
    }
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // Outputs may outlive the reader and point back to it; this clears those pointers.
    CancelReading();
}

void AVAssetReader::Fail(const std::string& reason)
{
    m_Status = AVAssetReaderStatusFailed;
    m_Error = MakeError(-11800, "The operation could not be completed", reason);
    // Outputs stay attached, but without a decoder they return no more samples.
    for (auto& output : m_Outputs)
        output->m_Decoder.reset();
}

// Handed to the decoders in StartReading; a range set after that has no effect on them.
void AVAssetReader::SetTimeRange(const CMTime& start, const CMTime& duration)
{
    m_Start = start;
    m_Duration = duration;
}

// An output belongs to one reader at a time, can join only before reading starts, must ask for
// 32BGRA, and must name a video track of this asset.
bool AVAssetReader::CanAddOutput(const AVAssetReaderTrackOutputRef& output) const
{
    if (!output || output->m_Reader || m_Status != AVAssetReaderStatusUnknown)
        return false;
    if (output->PixelFormat() != kCVPixelFormatType_32BGRA)
        return false;
    for (const AVAssetTrack& track : m_Asset->TracksWithMediaType(AVMediaTypeVideo))
        if (track.trackID == output->Track().trackID)
            return true;
    return false;
}

// An output that cannot be added is ignored without an error, so callers ask CanAddOutput first.
void AVAssetReader::AddOutput(const AVAssetReaderTrackOutputRef& output)
{
    if (!CanAddOutput(output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(output);
}

bool AVAssetReader::StartReading()
{
    // A reader starts once; after completion, failure or cancellation a new reader is needed.
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    auto source = m_Asset->Source();
    if (!source || m_Outputs.empty())
    {
        Fail(source ? "The reader has no output." : "The asset is not loaded.");
        return false;
    }
    for (auto& output : m_Outputs)
    {
        std::string error;
        output->m_Decoder = VideoDecoder::Open(source, output->Track().trackID, error);
        if (!output->m_Decoder)
        {
            // Also drops the decoders already opened for earlier outputs, so a reader never runs
            // with only some of them.
            Fail(error);
            return false;
        }
        output->m_Decoder->SetRange(m_Start, m_Duration);
    }
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    for (auto& output : m_Outputs)
    {
        output->m_Decoder.reset();
        // Frees the output to be added to another reader.
        output->m_Reader = nullptr;
    }
    m_Outputs.clear();
    // A completed or failed reader keeps its status, so the outcome can still be read. Cancelling
    // before the start counts too, and StartReading then refuses.
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
}
} // namespace avf
