#pragma once
// The media stand-in: media times, URLs restricted to the readable folders,
// assets whose tracks are probed from real files, player items and players
// with a clock on the main run loop, asset readers that decode a video track
// into BGRA pixel buffers, audio mixes and the shared audio session. Decoding
// is FFmpeg's, confined to Decoder.cpp. Main thread, except where a call says
// otherwise. The capture devices are in Capture.h, the full-screen movie
// player in MediaPlayer.h.
#include "Platform/uikit/QuartzCore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avf
{
// ---- media time -------------------------------------------------------------------
constexpr uint32_t kCMTimeFlagsValid = 1;
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 1;
    uint32_t flags = kCMTimeFlagsValid;
    int64_t epoch = 0;
};
extern const CMTime kCMTimeZero;
extern const CMTime kCMTimeInvalid;
CMTime CMTimeMake(int64_t value, int32_t timescale);
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
double CMTimeGetSeconds(const CMTime& time);
// -1, 0 or 1; an invalid time is less than every valid one.
int CMTimeCompare(const CMTime& a, const CMTime& b);
inline bool operator==(const CMTime& a, const CMTime& b) { return CMTimeCompare(a, b) == 0; }

// ---- errors and URLs ----------------------------------------------------------------
struct NSError
{
    int code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};
typedef std::shared_ptr<const NSError> NSErrorRef;

class URL
{
public:
    URL() = default;
    // "file:///a/b" or "http://..."; empty when the text has no scheme.
    static URL WithString(const std::string& text);
    static URL FileURLWithPath(const std::string& path);
    bool IsValid() const { return !m_Scheme.empty(); }
    bool IsFileURL() const { return m_Scheme == "file"; }
    const std::string& Scheme() const { return m_Scheme; }
    // The path of a file URL, percent escapes decoded.
    const std::string& Path() const { return m_Path; }
    const std::string& AbsoluteString() const { return m_Text; }

private:
    std::string m_Text, m_Scheme, m_Path;
};

// The folders local media may be read from (the Data and persistent folders,
// set by the shell). A file URL elsewhere, or one that leaves them through
// "..", a link or a missing component, cannot be read.
void SetReadableFolders(const std::vector<std::string>& folders);
bool IsReadableMediaPath(const std::string& path);

// Network media is read through a loader the shell installs (the web
// requests' rules); without one a network asset fails to load its keys.
// The loader runs on the asset's loading thread and fills the bytes, or
// returns false with an error text.
typedef std::function<bool(const std::string& url, std::vector<uint8_t>& bytes, std::string& error)> NetworkMediaLoader;
void SetNetworkMediaLoader(NetworkMediaLoader loader);

// ---- pixel and sample buffers --------------------------------------------------------
constexpr uint32_t kCVPixelFormatType_32BGRA = 1111970369; // 'BGRA'
struct CVPixelBuffer
{
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    uint32_t pixelFormat = kCVPixelFormatType_32BGRA;
    std::vector<uint8_t> data;
};
typedef std::shared_ptr<const CVPixelBuffer> CVPixelBufferRef;
struct CMSampleBuffer
{
    CMTime presentationTime;
    CVPixelBufferRef imageBuffer;
};
typedef std::shared_ptr<const CMSampleBuffer> CMSampleBufferRef;

// ---- assets ----------------------------------------------------------------------------
extern const char* const AVMediaTypeVideo; // "vide"
extern const char* const AVMediaTypeAudio; // "soun"

struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    uikit::CGSize naturalSize;
};

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

struct MediaSource;
class AVURLAsset
{
public:
    // Null for a URL without a scheme.
    static std::shared_ptr<AVURLAsset> Create(const URL& url);
    ~AVURLAsset();

    // Loads the keys ("tracks", "playable", "duration") on a thread of the
    // asset's own; the handler runs on that thread when they are known.
    void LoadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler);
    // Waits for a load in progress (tests and tear-down).
    void WaitForLoading();
    AVKeyValueStatus StatusOfValueForKey(const std::string& key, NSErrorRef* error) const;

    const URL& GetURL() const { return m_URL; }
    bool IsPlayable() const;
    std::vector<AVAssetTrack> TracksWithMediaType(const std::string& mediaType) const;
    CMTime Duration() const;

    // The loaded media (internal to the stand-in).
    std::shared_ptr<const MediaSource> Source() const;

    explicit AVURLAsset(const URL& url);

private:
    struct State;
    URL m_URL;
    std::unique_ptr<State> m_State;
};
typedef std::shared_ptr<AVURLAsset> AVURLAssetRef;

// ---- audio mix and session ------------------------------------------------------------
struct AVAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    CMTime atTime;
};
struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

extern const char* const AVAudioSessionRouteChangeNotification;
class AVAudioSession
{
public:
    static AVAudioSession& SharedInstance();
    bool SetActive(bool active, NSErrorRef* error);
    bool IsActive() const { return m_Active; }

private:
    bool m_Active = false;
};

// ---- player items and players ------------------------------------------------------------
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

// A key-value observation: the callback gets the key's context; "initial"
// calls it once at once.
typedef std::function<void(int context)> KeyObserver;

class AVPlayerItem
{
public:
    static std::shared_ptr<AVPlayerItem> Create(const AVURLAssetRef& asset);
    explicit AVPlayerItem(const AVURLAssetRef& asset) : m_Asset(asset) {}

    const AVURLAssetRef& Asset() const { return m_Asset; }
    AVPlayerItemStatus Status() const { return m_Status; }
    NSErrorRef Error() const { return m_Error; }
    CMTime Duration() const;
    void SetAudioMix(const AVAudioMix& mix) { m_AudioMix = mix; }
    const AVAudioMix& AudioMix() const { return m_AudioMix; }

    // Observes "status"; returns an id for RemoveStatusObserver.
    int AddStatusObserver(int context, bool initial, KeyObserver observer);
    void RemoveStatusObserver(int id);

    // The player's part: decides the status once the item is current.
    void ResolveStatus();

private:
    struct Observer
    {
        int id;
        int context;
        KeyObserver callback;
    };
    AVURLAssetRef m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    NSErrorRef m_Error;
    AVAudioMix m_AudioMix;
    std::vector<Observer> m_Observers;
    int m_NextObserver = 1;
};
typedef std::shared_ptr<AVPlayerItem> AVPlayerItemRef;

// Plays its current item on a clock: the time advances at the rate with the
// main run loop's clock (a manual clock in tests) and stops at the item's
// duration, where the item's end notification is posted once.
class AVPlayer
{
public:
    static std::shared_ptr<AVPlayer> Create(const AVPlayerItemRef& item);
    explicit AVPlayer(const AVPlayerItemRef& item);
    ~AVPlayer();

    const AVPlayerItemRef& CurrentItem() const { return m_Item; }
    void ReplaceCurrentItemWithPlayerItem(const AVPlayerItemRef& item);
    int AddCurrentItemObserver(int context, bool initial, KeyObserver observer);
    void RemoveCurrentItemObserver(int id);

    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    CMTime CurrentTime() const;
    void SeekToTime(const CMTime& time);
    bool AllowsExternalPlayback() const { return m_ExternalPlayback; }
    void SetAllowsExternalPlayback(bool on) { m_ExternalPlayback = on; }

private:
    double ClockSeconds() const;
    double Elapsed() const;
    void Tick();
    void Anchor(double seconds);

    struct Observer
    {
        int id;
        int context;
        KeyObserver callback;
    };
    AVPlayerItemRef m_Item;
    std::vector<Observer> m_Observers;
    int m_NextObserver = 1;
    float m_Rate = 0.0f;
    double m_AnchorSeconds = 0.0; // item time at the anchor
    double m_AnchorClock = 0.0;   // run-loop clock at the anchor
    bool m_ExternalPlayback = true;
    bool m_EndPosted = false;
    int m_Timer = 0;
};
typedef std::shared_ptr<AVPlayer> AVPlayerRef;

// ---- asset reader -----------------------------------------------------------------------------
enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class VideoDecoder;
class AVAssetReaderTrackOutput
{
public:
    // Settings: the pixel format (only BGRA is offered).
    static std::shared_ptr<AVAssetReaderTrackOutput> Create(const AVAssetTrack& track, uint32_t pixelFormat);
    AVAssetReaderTrackOutput(const AVAssetTrack& track, uint32_t pixelFormat);
    ~AVAssetReaderTrackOutput();
    void SetAlwaysCopiesSampleData(bool on) { m_AlwaysCopies = on; }
    bool AlwaysCopiesSampleData() const { return m_AlwaysCopies; }
    const AVAssetTrack& Track() const { return m_Track; }
    uint32_t PixelFormat() const { return m_Format; }

    // The next decoded frame in presentation order, null at the end of the
    // reader's time range or on a decoding failure (the reader says which).
    CMSampleBufferRef CopyNextSampleBuffer();
    // Frames decoded so far (each frame is decoded once).
    int64_t DecodedFrameCount() const;

private:
    friend class AVAssetReader;
    AVAssetTrack m_Track;
    uint32_t m_Format;
    bool m_AlwaysCopies = true;
    class AVAssetReader* m_Reader = nullptr;
    std::unique_ptr<VideoDecoder> m_Decoder;
};
typedef std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutputRef;

class AVAssetReader
{
public:
    // A reader of a loaded local asset; otherwise an error, and the reader
    // that comes back (if any) fails to start.
    static std::shared_ptr<AVAssetReader> Create(const AVURLAssetRef& asset, NSErrorRef* error);
    explicit AVAssetReader(const AVURLAssetRef& asset) : m_Asset(asset) {}
    ~AVAssetReader();

    void SetTimeRange(const CMTime& start, const CMTime& duration);
    bool CanAddOutput(const AVAssetReaderTrackOutputRef& output) const;
    void AddOutput(const AVAssetReaderTrackOutputRef& output);
    bool StartReading();
    void CancelReading();
    AVAssetReaderStatus Status() const { return m_Status; }
    NSErrorRef Error() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    void Fail(const std::string& reason);
    AVURLAssetRef m_Asset;
    CMTime m_Start = kCMTimeZero;
    CMTime m_Duration = kCMTimeInvalid;
    std::vector<AVAssetReaderTrackOutputRef> m_Outputs;
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    NSErrorRef m_Error;
};
typedef std::shared_ptr<AVAssetReader> AVAssetReaderRef;

// Limits on what a media file may make the decoder allocate.
constexpr int kMaxMediaDimension = 4096;
constexpr int kMaxMediaStreams = 16;
} // namespace avf
