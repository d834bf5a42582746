#pragma once
// Movie reading on any bytes, through the media stand-in as the players use
// it: the bytes are a file of the readable folder, its asset's keys load, and
// when it has a video track a reader decodes it, up to a number of frames. A
// decoded frame has the size of its pixels, and no more frames come than the
// bounds allow. Shared by the movie targets.
#include "Platform/avfoundation/AVFoundation.h"
#include "fuzz/driver/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace movie_read
{
inline const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        fuzz_scratch::PreferMemoryTempFolder();
        std::filesystem::path f = std::filesystem::temp_directory_path() / ("velto-fuzz-movie-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        static const std::filesystem::path removed = f;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        avf::SetReadableFolders({f.string()});
        return f;
    }();
    return folder;
}

// Decodes up to maxFrames frames of the asset's first video track, checking
// each frame's size; size is the input's length.
inline void ReadFrames(const avf::AVURLAssetRef& asset, size_t size, int maxFrames)
{
    const auto tracks = asset->TracksWithMediaType(avf::AVMediaTypeVideo);
    if (tracks.empty())
        return;
    avf::AVAssetReaderRef reader = avf::AVAssetReader::Create(asset, nullptr);
    auto output = avf::AVAssetReaderTrackOutput::Create(tracks[0], avf::kCVPixelFormatType_32BGRA);
    reader->SetTimeRange(avf::kCMTimeZero, asset->Duration());
    if (!reader->CanAddOutput(output))
        return;
    reader->AddOutput(output);
    if (!reader->StartReading())
        return;
    int frames = 0;
    while (frames < maxFrames)
    {
        avf::CMSampleBufferRef sample = output->CopyNextSampleBuffer();
        if (!sample)
            break;
        const avf::CVPixelBuffer& pixels = *sample->imageBuffer;
        if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > avf::kMaxMediaDimension ||
            pixels.height > avf::kMaxMediaDimension ||
            pixels.data.size() != size_t(pixels.bytesPerRow) * size_t(pixels.height))
            std::abort();
        // Each frame comes from at least one byte of input.
        if (size_t(++frames) > size)
            std::abort();
    }
}

inline void ReadMovie(const uint8_t* data, size_t size, int maxFrames)
{
    const std::filesystem::path file = Folder() / "input.mp4";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    avf::AVURLAssetRef asset = avf::AVURLAsset::Create(avf::URL::FileURLWithPath(file.string()));
    asset->LoadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
    asset->WaitForLoading();
    ReadFrames(asset, size, maxFrames);
}
} // namespace movie_read
