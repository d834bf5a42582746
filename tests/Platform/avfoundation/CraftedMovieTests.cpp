// Movies the sample builder cannot make, written here as Matroska files of
// MJPEG pictures: ticks that are not a whole fraction of a second, and long
// runs of packets that give no picture.
#include "Platform/avfoundation/DecoderInternal.h"
#include "tests/Platform/avfoundation/MediaTestSupport.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <cstring>
#include <memory>

using namespace avf;
using media_test::MediaTest;

namespace
{
constexpr int kWidth = 64, kHeight = 48;

// One JPEG picture of a flat grey; empty when the encoder fails.
std::vector<uint8_t> GreyPicture(int level)
{
    std::vector<uint8_t> bytes;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return bytes;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    AVCodecContext* c = context.get();
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->time_base = AVRational{1, 25};
    if (avcodec_open2(c, codec, nullptr) < 0)
        return bytes;
    frame->format = c->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return bytes;
    std::memset(frame->data[0], level, size_t(frame->linesize[0]) * kHeight);
    std::memset(frame->data[1], 128, size_t(frame->linesize[1]) * (kHeight / 2));
    std::memset(frame->data[2], 128, size_t(frame->linesize[2]) * (kHeight / 2));
    frame->pts = 0;
    if (avcodec_send_frame(c, frame.get()) < 0 || avcodec_send_frame(c, nullptr) < 0 ||
        avcodec_receive_packet(c, packet.get()) < 0)
        return bytes;
    bytes.assign(packet->data, packet->data + packet->size);
    return bytes;
}

struct Packet
{
    std::vector<uint8_t> bytes;
    int64_t milliseconds;
};

// A file of the container (a writer's name) of one MJPEG video track
// holding these packets, as bytes.
std::vector<uint8_t> MovieOf(const char* container, const std::vector<Packet>& packets,
                             const char* flags = nullptr)
{
    const std::string path = (media_test::Folder() / "crafted-writing").string();
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, container, path.c_str()) < 0 || !format)
        return {};
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(format, [](AVFormatContext* f) {
        avio_closep(&f->pb);
        avformat_free_context(f);
    });
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (!stream)
        return {};
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    stream->codecpar->width = kWidth;
    stream->codecpar->height = kHeight;
    stream->time_base = AVRational{1, 1000};
    AVDictionary* options = nullptr;
    if (flags)
        av_dict_set(&options, "movflags", flags, 0);
    const bool started = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                         avformat_write_header(format, &options) >= 0;
    av_dict_free(&options);
    if (!started)
        return {};
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    for (const Packet& p : packets)
    {
        if (av_new_packet(packet.get(), int(p.bytes.size())) < 0)
            return {};
        std::memcpy(packet->data, p.bytes.data(), p.bytes.size());
        packet->pts = packet->dts = av_rescale_q(p.milliseconds, AVRational{1, 1000}, stream->time_base);
        packet->duration = 1;
        packet->flags = AV_PKT_FLAG_KEY;
        packet->stream_index = 0;
        if (av_write_frame(format, packet.get()) < 0)
            return {};
        av_packet_unref(packet.get());
    }
    if (av_write_trailer(format) < 0)
        return {};
    avio_closep(&format->pb);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file's tick (its timestamp scale, in nanoseconds) set to another
// 3-byte value; false when the writer's scale of 1 ms is not where expected.
bool SetTimestampScale(std::vector<uint8_t>& bytes, uint32_t nanoseconds)
{
    const uint8_t millisecond[] = {0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(millisecond), std::end(millisecond));
    if (at == bytes.end() || nanoseconds >= (1u << 24))
        return false;
    at[4] = uint8_t(nanoseconds >> 16);
    at[5] = uint8_t(nanoseconds >> 8);
    at[6] = uint8_t(nanoseconds);
    return true;
}

std::shared_ptr<MediaSource> SourceOf(const std::vector<uint8_t>& bytes)
{
    auto source = std::make_shared<MediaSource>();
    source->bytes = bytes;
    source->inMemory = true;
    return source;
}
} // namespace

// A tick of 3 ms is 3/1000 of a second, no whole fraction: frames 40 ticks
// apart are 0.12 s apart, and each frame keeps its own time exactly.
TEST_F(MediaTest, FramesOfTicksThatAreNoWholeFractionOfASecondKeepTheirTimes)
{
    std::vector<Packet> packets;
    for (int n = 0; n < 12; ++n)
        packets.push_back({GreyPicture(20 + 16 * n), 40 * n});
    ASSERT_FALSE(packets[0].bytes.empty());
    std::vector<uint8_t> bytes = MovieOf("matroska", packets);
    ASSERT_TRUE(SetTimestampScale(bytes, 3000000));
    const std::string path = media_test::WriteMediaFile("ThreeMillisecondTicks.mkv", bytes);

    AVURLAssetRef asset = LoadedAsset(path);
    ASSERT_TRUE(asset->IsPlayable());
    const std::vector<AVAssetTrack> video = asset->TracksWithMediaType(AVMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    AVAssetReaderRef reader = AVAssetReader::Create(asset, nullptr);
    AVAssetReaderTrackOutputRef output = AVAssetReaderTrackOutput::Create(video[0], kCVPixelFormatType_32BGRA);
    reader->AddOutput(output);
    ASSERT_TRUE(reader->StartReading());
    int n = 0;
    for (; CMSampleBufferRef sample = output->CopyNextSampleBuffer(); ++n)
    {
        EXPECT_NEAR(CMTimeGetSeconds(sample->presentationTime), 0.12 * n, 1e-9) << "frame " << n;
        ASSERT_TRUE(sample->imageBuffer);
        const CVPixelBuffer& pixels = *sample->imageBuffer;
        EXPECT_NEAR(pixels.data[size_t(kHeight / 2) * size_t(pixels.bytesPerRow) + size_t(kWidth / 2) * 4 + 1],
                    20 + 16 * n, 3)
            << "frame " << n << "'s own picture";
    }
    EXPECT_EQ(n, 12);
}

// A movie cut short inside its pictures (its index at the front, read
// whole) gives every picture it still holds, at its time, and then stops.
// Each picture carries a tail the decoder skips; the cut drops the tail of
// the last whole one. With a short tail the demuxer reads on up to the next
// picture and meets the end of the file: the movie ends there, and the
// reader completes. With a long tail it seeks to the next picture, past the
// end, and the seek is refused: a read error, which fails the reader with an
// error (as any read error but the end does) instead of passing for the end.
TEST_F(MediaTest, AMovieCutShortInItsPicturesGivesThoseItHolds)
{
    const std::vector<uint8_t> picture = GreyPicture(100);
    ASSERT_GT(picture.size(), 16u);
    struct Case
    {
        size_t tail;
        bool completes; // else it fails, with an error
    } cases[] = {{1000, true}, {100000, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> padded = picture;
        padded.resize(picture.size() + c.tail, 0);
        constexpr int kFrames = 8, kWhole = 5;
        std::vector<Packet> packets;
        for (int n = 0; n < kFrames; ++n)
            packets.push_back({padded, 40 * n});
        std::vector<uint8_t> bytes = MovieOf("mov", packets, "faststart");
        auto first = std::search(bytes.begin(), bytes.end(), picture.begin(), picture.end());
        ASSERT_NE(first, bytes.end());
        const size_t start = size_t(first - bytes.begin());
        ASSERT_EQ(bytes.size(), start + padded.size() * kFrames) << "one picture after another behind the index";
        bytes.resize(start + padded.size() * kWhole + picture.size());

        AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile("CutShort.mov", bytes));
        ASSERT_TRUE(asset->IsPlayable()) << c.tail;
        AVAssetReaderRef reader = AVAssetReader::Create(asset, nullptr);
        AVAssetReaderTrackOutputRef output = AVAssetReaderTrackOutput::Create(
            asset->TracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
        reader->AddOutput(output);
        ASSERT_TRUE(reader->StartReading()) << c.tail;
        int given = 0;
        while (CMSampleBufferRef sample = output->CopyNextSampleBuffer())
            EXPECT_NEAR(CMTimeGetSeconds(sample->presentationTime), 0.04 * given++, 1e-9) << c.tail;
        EXPECT_EQ(given, kWhole + 1) << c.tail;
        EXPECT_FALSE(output->CopyNextSampleBuffer()) << c.tail;
        EXPECT_EQ(reader->Status(), c.completes ? AVAssetReaderStatusCompleted : AVAssetReaderStatusFailed) << c.tail;
        EXPECT_EQ(reader->Error() != nullptr, !c.completes) << c.tail;
    }
}

// Outside data may hold any number of packets that give no picture; the
// decoder reads at most 4,095 of them for one frame, then takes the file as
// damaged instead of reading on.
TEST_F(MediaTest, AFrameIsLookedForInAtMostSoManyPacketsOfTheStream)
{
    const std::vector<uint8_t> picture = GreyPicture(100);
    ASSERT_FALSE(picture.empty());
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    struct Case
    {
        int junkBefore;
        bool decoded;
    } cases[] = {
        {0, true},
        {4094, true}, // the picture is the 4,095th packet
        {4095, false},
        {20000, false},
    };
    for (const Case& c : cases)
    {
        std::vector<Packet> packets;
        for (int i = 0; i < c.junkBefore; ++i)
            packets.push_back({junk, i});
        packets.push_back({picture, c.junkBefore});
        const std::vector<uint8_t> bytes = MovieOf("matroska", packets);
        ASSERT_FALSE(bytes.empty()) << c.junkBefore;
        std::string error;
        std::shared_ptr<MediaSource> source = SourceOf(bytes);
        std::unique_ptr<VideoDecoder> decoder = VideoDecoder::Open(source, 1, error);
        ASSERT_TRUE(decoder) << c.junkBefore << ": " << error;
        CMSampleBufferRef sample = decoder->Next(error);
        EXPECT_EQ(sample != nullptr, c.decoded) << c.junkBefore;
        if (c.decoded)
            EXPECT_EQ(error, "") << c.junkBefore;
        else
            EXPECT_EQ(error.rfind("The movie could not be decoded", 0), 0u) << c.junkBefore << ": " << error;
    }
}
