/*
 * Encodes a generated movie into an MP4 file. The muxer and both encoders are set up first, then
 * the file is opened and the header, the frames and the trailer are written in that order, with
 * the encoders flushed before the trailer. One struct holds the FFmpeg objects and frees them on
 * every way out. The picture number is painted as a grey level by one function, and its inverse
 * reads it back.
 */
#include "tools/databuild/MovieContent.h"

// The FFmpeg headers are plain C and don't declare C linkage themselves, so without this block the
// calls would not link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdlib>
#include <system_error>

namespace databuild
{
namespace
{
constexpr int kAudioRate = 44100;
constexpr double kToneHz = 440.0;

// Owns the codec context and the frame. The AVStream belongs to the format context and is freed
// with it, so it is not released here. Both free calls accept null, which covers a half finished
// setup.
struct Stream
{
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    ~Stream()
    {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

// The destructor body runs before the members' destructors, so the file is closed and the format
// context freed first, then the encoders. The file handle lives in the format context and must be
// closed before that is freed; opened is set after avio_open has succeeded.
struct Writer
{
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    Stream video, audio;
    bool opened = false;
    ~Writer()
    {
        av_packet_free(&packet);
        if (format)
        {
            if (opened)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = "sample movie: " + text;
    return false;
}

// Sends one frame (or the flush) and writes what the encoder gives back.
bool Encode(Writer& w, Stream& s, AVFrame* frame)
{
    // A null frame starts the flush; after it the encoder accepts no more frames.
    if (avcodec_send_frame(s.codec, frame) < 0)
        return false;
    for (;;)
    {
        const int got = avcodec_receive_packet(s.codec, w.packet);
        // EAGAIN means the encoder wants more input and EOF that the flush is complete; both are
        // the normal end of this loop. One frame may yield no packet or several.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // The muxer may choose its own stream time base when the header is written, so it is read
        // here for each packet. With a base of 1/15360, time 1 in units of 1/30 becomes 512.
        av_packet_rescale_ts(w.packet, s.codec->time_base, s.stream->time_base);
        w.packet->stream_index = s.stream->index;
        // This call takes over the packet's data and leaves the packet blank, so it can be filled
        // again without an unref.
        if (av_interleaved_write_frame(w.format, w.packet) < 0)
            return false;
    }
}

bool OpenVideo(Writer& w, int bFrames)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return false;
    Stream& s = w.video;
    s.stream = avformat_new_stream(w.format, nullptr);
    s.codec = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    if (!s.stream || !s.codec || !s.frame)
        return false;
    s.codec->width = kSampleMovieWidth;
    s.codec->height = kSampleMovieHeight;
    s.codec->time_base = AVRational{1, kSampleMovieFrameRate};
    s.codec->framerate = AVRational{kSampleMovieFrameRate, 1};
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame comes at least every 15 frames, half a second at 30 frames a second.
    s.codec->gop_size = 15;
    s.codec->max_b_frames = bFrames;
    // A fixed, fine quantizer keeps the frame-number band readable.
    s.codec->flags |= AV_CODEC_FLAG_QSCALE;
    s.codec->global_quality = FF_QP2LAMBDA * 2;
    s.codec->thread_count = 1;
    // MP4 keeps the codec's setup data in the file header, so the encoder must be told before it
    // is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, codec, nullptr) < 0)
        return false;
    s.stream->time_base = s.codec->time_base;
    s.frame->format = s.codec->pix_fmt;
    s.frame->width = s.codec->width;
    s.frame->height = s.codec->height;
    // The parameters are copied after the open, when the encoder has filled in its setup data. The
    // frame's format and size must be set before its buffer can be allocated.
    return avcodec_parameters_from_context(s.stream->codecpar, s.codec) >= 0 && av_frame_get_buffer(s.frame, 0) >= 0;
}

bool OpenAudio(Writer& w)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    Stream& s = w.audio;
    s.stream = avformat_new_stream(w.format, nullptr);
    s.codec = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    if (!s.stream || !s.codec || !s.frame)
        return false;
    s.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.codec->sample_rate = kAudioRate;
    s.codec->bit_rate = 64000;
    av_channel_layout_default(&s.codec->ch_layout, 1);
    s.codec->time_base = AVRational{1, kAudioRate};
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, codec, nullptr) < 0)
        return false;
    s.stream->time_base = s.codec->time_base;
    s.frame->format = s.codec->sample_fmt;
    s.frame->sample_rate = kAudioRate;
    // The encoder sets frame_size when it is opened, so this can't move above avcodec_open2.
    s.frame->nb_samples = s.codec->frame_size;
    av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout);
    return avcodec_parameters_from_context(s.stream->codecpar, s.codec) >= 0 && av_frame_get_buffer(s.frame, 0) >= 0;
}

// Frame n: the grey band, a colour gradient and a square that crosses the
// picture once over the movie.
void DrawFrame(AVFrame* f, int n)
{
    // Frame 0 has level 20, which gives luma 16 + 4507 / 255 = 33; the last frame, 89, has level
    // 198 and luma 186. The 127 rounds to the nearest value.
    const int band = SampleMovieBandLevel(n);
    // Full-range grey to the encoder's studio range.
    const int bandY = 16 + (band * 219 + 127) / 255;
    const int square = 40;
    // Dividing by the frame count less one puts the square at 0 in the first frame and at 280,
    // flush with the right edge, in the last.
    const int sx = (kSampleMovieWidth - square) * n / (kSampleMovieFrames - 1);
    const int sy = kSampleMovieBandHeight + 40;
    for (int y = 0; y < kSampleMovieHeight; ++y)
        for (int x = 0; x < kSampleMovieWidth; ++x)
        {
            int luma = 60 + (x * 120) / kSampleMovieWidth;
            if (y < kSampleMovieBandHeight)
                luma = bandY;
            else if (x >= sx && x < sx + square && y >= sy && y < sy + square)
                luma = 235;
            f->data[0][y * f->linesize[0] + x] = uint8_t(luma);
        }
    for (int y = 0; y < kSampleMovieHeight / 2; ++y)
        for (int x = 0; x < kSampleMovieWidth / 2; ++x)
        {
            // The chroma planes have half the size both ways, so positions are doubled to compare
            // them with the luma layout. 128 is neutral and keeps the band grey.
            const bool inBand = y * 2 < kSampleMovieBandHeight;
            const bool inSquare = x * 2 >= sx && x * 2 < sx + square && y * 2 >= sy && y * 2 < sy + square;
            f->data[1][y * f->linesize[1] + x] = uint8_t(inBand ? 128 : inSquare ? 90 : 128 + (y - 60));
            f->data[2][y * f->linesize[2] + x] = uint8_t(inBand ? 128 : inSquare ? 200 : 128 + (x - 80) / 2);
        }
}

bool WriteFrames(Writer& w)
{
    int64_t audioSamples = 0;
    const int64_t totalSamples = int64_t(kAudioRate) * kSampleMovieFrames / kSampleMovieFrameRate;
    for (int n = 0; n < kSampleMovieFrames; ++n)
    {
        // The encoder may still hold a reference to the buffer of the previous frame; this gives
        // the frame its own buffer before it is drawn over.
        if (av_frame_make_writable(w.video.frame) < 0)
            return false;
        DrawFrame(w.video.frame, n);
        w.video.frame->pts = n;
        if (!Encode(w, w.video, w.video.frame))
            return false;
        // The tone keeps pace with the pictures.
        const int64_t until = int64_t(kAudioRate) * (n + 1) / kSampleMovieFrameRate;
        // Full audio frames are sent up to the end of the current picture. With 1024 samples a
        // frame, picture 0 reaches sample 1470 and gets one, picture 1 reaches 2940 and gets the
        // second. A rest shorter than a frame at the end is not written.
        while (audioSamples + w.audio.frame->nb_samples <= std::min(until, totalSamples))
        {
            if (av_frame_make_writable(w.audio.frame) < 0)
                return false;
            float* out = reinterpret_cast<float*>(w.audio.frame->data[0]);
            // The phase comes from the sample's position in the whole movie, so the tone runs on
            // without a click between frames.
            for (int i = 0; i < w.audio.frame->nb_samples; ++i)
                out[i] = float(0.25 * std::sin(2.0 * M_PI * kToneHz * double(audioSamples + i) / kAudioRate));
            w.audio.frame->pts = audioSamples;
            audioSamples += w.audio.frame->nb_samples;
            if (!Encode(w, w.audio, w.audio.frame))
                return false;
        }
    }
    // Pictures held back by the encoder, as with B-frames, come out here.
    return Encode(w, w.video, nullptr) && Encode(w, w.audio, nullptr);
}
} // namespace

int SampleMovieBandLevel(int frame)
{
    return 20 + 2 * frame;
}

// Inverse of the band level, rounded and clamped to the movie: level 57 gives 18.5 and so frame
// 19, level 0 gives frame 0 and level 255 frame 89.
int SampleMovieFrameOfLevel(int level)
{
    const int n = int(std::lround((level - 20) / 2.0));
    return n < 0 ? 0 : (n >= kSampleMovieFrames ? kSampleMovieFrames - 1 : n);
}

bool WriteSampleMovie(const std::filesystem::path& file, std::string* error, int bFrames)
{
    std::error_code ec;
    // The error code is not looked at; if the folder can't be made, opening the file below fails
    // and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    // The encoders' statistics lines are not the builder's output.
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    const std::string path = file.string();
    if (avformat_alloc_output_context2(&w.format, nullptr, "mp4", path.c_str()) < 0 || !w.format)
        return Fail(error, "no MP4 writer");
    w.packet = av_packet_alloc();
    if (!w.packet || !OpenVideo(w, bFrames) || !OpenAudio(w))
        return Fail(error, "the encoders could not start");
    // Opening truncates an existing file, so it waits until the encoders have started.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write " + path);
    w.opened = true;
    if (avformat_write_header(w.format, nullptr) < 0)
        return Fail(error, "cannot write the header");
    if (!WriteFrames(w))
        return Fail(error, "encoding failed");
    // The MP4 index is written here; without it players can't read the file.
    if (av_write_trailer(w.format) < 0)
        return Fail(error, "cannot write the trailer");
    return true;
}

bool WriteMovieContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error)
{
    if (!WriteSampleMovie(dataFolder / kSampleMovieFile, error))
        return false;
    // The file is listed in the report after it has been written in full.
    report.files.push_back(kSampleMovieFile);
    return true;
}
} // namespace databuild
