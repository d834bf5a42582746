#pragma once
// The stand-in's media reading: what a probe learns of a file, and a video
// decoder over it. Only Decoder.cpp and FFmpegLibrary.cpp include FFmpeg.
#include "Platform/avfoundation/AVFoundation.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace avf
{
// The bytes of one asset: a local file (read where it lies) or the bytes a
// network load gave.
struct MediaSource
{
    std::string path;
    std::vector<uint8_t> bytes;
    bool inMemory = false;
    // Time the open, and then each frame's reads, may take; a read past it
    // fails, so a source that keeps the demuxer busy ends in an error.
    std::chrono::steady_clock::duration readTimeLimit = std::chrono::seconds(10);

    // What the probe found.
    std::vector<AVAssetTrack> tracks;
    CMTime duration = kCMTimeInvalid;
    bool playable = false;
};

// Opens the container and fills the tracks, the duration and whether a track
// can be decoded. False with a reason when the bytes are no media we read.
bool ProbeMedia(MediaSource& source, std::string& error);

// Decodes one video track into BGRA frames in presentation order, from the
// start of the range until its end. Each packet is read once and each frame
// converted once.
class VideoDecoder
{
public:
    static std::unique_ptr<VideoDecoder> Open(const std::shared_ptr<const MediaSource>& source, int32_t trackID,
                                              std::string& error);
    ~VideoDecoder();
    void SetRange(const CMTime& start, const CMTime& duration);
    // A frame, or null: at the end (error empty) or on a failure.
    CMSampleBufferRef Next(std::string& error);
    int64_t DecodedFrames() const { return m_Decoded; }

private:
    VideoDecoder() = default;
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    int64_t m_Decoded = 0;
};
} // namespace avf
