// Any bytes as the body of a downloaded movie: the network loader hands them
// over as an http asset's bytes, past the connection (whose limits
// tests/Classes/Velto/NetworkMovieTests.cpp covers), and the media
// stand-in reads them from memory: the container, its tracks and duration,
// a player item's status and a player's clock over that duration. A network
// asset is never decoded to frames; a reader of it must refuse to start.
#include "Platform/avfoundation/AVFoundation.h"
#include "Platform/uikit/Foundation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const uint8_t* gBody = nullptr;
size_t gBodySize = 0;

void Setup()
{
    static const bool done = [] {
        // The loader runs on the asset's loading thread while the input
        // waits for it, so the body is the current input's.
        avf::SetNetworkMediaLoader([](const std::string&, std::vector<uint8_t>& bytes, std::string&) {
            bytes.assign(gBody, gBody + gBodySize);
            return true;
        });
        uikit::RunLoop::Main().UseManualClock(true);
        return true;
    }();
    (void)done;
}

void Require(bool condition, int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "movie_download: the check at line %d failed\n", line);
    std::abort();
}

void CheckTracks(const avf::AVURLAsset& asset)
{
    const auto video = asset.TracksWithMediaType(avf::AVMediaTypeVideo);
    const auto audio = asset.TracksWithMediaType(avf::AVMediaTypeAudio);
    Require(video.size() + audio.size() <= size_t(avf::kMaxMediaStreams));
    for (const avf::AVAssetTrack& track : video)
        Require(track.naturalSize.width > 0 && track.naturalSize.width <= avf::kMaxMediaDimension &&
                track.naturalSize.height > 0 && track.naturalSize.height <= avf::kMaxMediaDimension);
    const avf::CMTime duration = asset.Duration();
    if (duration.flags & avf::kCMTimeFlagsValid)
        Require(std::isfinite(avf::CMTimeGetSeconds(duration)) && avf::CMTimeGetSeconds(duration) >= 0.0);
}

// The player runs over the item's duration: its time stays within it.
void Play(const avf::AVPlayerItemRef& item)
{
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    avf::AVPlayerRef player = avf::AVPlayer::Create(item);
    loop.RunOnce(false);
    Require(item->Status() != avf::AVPlayerItemStatusUnknown);
    const double duration = avf::CMTimeGetSeconds(item->Duration());
    player->Play();
    loop.AdvanceClock(0.5);
    loop.RunOnce(false);
    player->SeekToTime(item->Duration());
    loop.AdvanceClock(1.0);
    loop.RunOnce(false);
    const double now = avf::CMTimeGetSeconds(player->CurrentTime());
    Require(now >= 0.0);
    if (std::isfinite(duration))
        Require(now <= duration + 1e-3 * std::max(1.0, duration));
    player->Pause();
    player.reset();
    loop.RunOnce(false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    gBody = data;
    gBodySize = size;
    avf::AVURLAssetRef asset = avf::AVURLAsset::Create(avf::URL::WithString("https://fuzz.invalid/movie.mp4"));
    Require(asset != nullptr);
    asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable", "duration"}, nullptr);
    asset->WaitForLoading();
    gBody = nullptr;
    gBodySize = 0;
    const avf::AVKeyValueStatus status = asset->StatusOfValueForKey("tracks", nullptr);
    Require(status == avf::AVKeyValueStatusLoaded || status == avf::AVKeyValueStatusFailed);
    CheckTracks(*asset);
    avf::AVAssetReaderRef reader = avf::AVAssetReader::Create(asset, nullptr);
    Require(reader != nullptr && !reader->StartReading());
    Play(avf::AVPlayerItem::Create(asset));
    uikit::RunLoop::Main().Reset();
    return 0;
}
