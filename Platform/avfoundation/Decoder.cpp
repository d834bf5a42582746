// Media files are outside data: the container is read through our own I/O
// (no FFmpeg protocol can open another file or a network address), only the
// listed containers and decoders are accepted, sizes are checked before any
// frame is allocated, and every read has a deadline, so a damaged file gives
// an error and never a crash, a hang or an unbounded allocation.
#include "Platform/avfoundation/DecoderInternal.h"

#include "Platform/avfoundation/FFmpegLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace avf
{
namespace
{
constexpr int kIOBufferSize = 32 * 1024;
// The most FFmpeg may read while it works out the container's format: 1 MiB.
constexpr int64_t kProbeSize = 1 << 20;
// Packets read for one frame before the file is taken as damaged.
constexpr int kMaxPacketsPerFrame = 4096;
// Bytes a frame's pixel buffer keeps past its last row for the scaler.
constexpr size_t kScalerSlack = 256;
// Handed to FFmpeg as its demuxer whitelist. The two lists below are matched by Listed against the
// decoder's own name, not the codec it decodes, which is why AV1 and MP3 have two entries each.
const char* const kFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
const char* const kVideoDecoders = "mpeg4,h264,hevc,vp8,vp9,mjpeg,av1,libdav1d";
const char* const kAudioDecoders = "aac,mp3,mp3float,opus,vorbis,flac,pcm_s16le,pcm_f32le,alac";

// Reads the source's bytes for FFmpeg.
struct Input
{
    // Borrowed: the MediaSource has to outlive this object, since Read copies straight from its
    // bytes.
    const MediaSource* source = nullptr;
    std::FILE* file = nullptr;
    int64_t position = 0;
    int64_t size = 0;
    // Set once in OpenInput to cover the whole of Container::Open, then moved on by VideoDecoder
    // before each packet it reads.
    std::chrono::steady_clock::time_point deadline;

    ~Input()
    {
        if (file)
            std::fclose(file);
    }
    // Follows the AVIO contract: a positive byte count, or a negative AVERROR. The end of data has
    // to be AVERROR_EOF, not 0.
    static int Read(void* opaque, uint8_t* buffer, int length)
    {
        Input* in = static_cast<Input*>(opaque);
        // FFmpeg asks the interrupt callback only in some of its loops, not
        // before each read of our I/O: the deadline is checked here too.
        if (Interrupt(opaque))
            return AVERROR_EXIT;
        if (in->position >= in->size)
            return AVERROR_EOF;
        // The last read is cut to what is left: with size 100000 and position 98304, a request for
        // 32768 bytes gives 1696. For a file, position is the only offset that counts, as each
        // read seeks to it first.
        const int64_t count = std::min<int64_t>(length, in->size - in->position);
        if (in->source->inMemory)
            std::memcpy(buffer, in->source->bytes.data() + in->position, size_t(count));
        else if (std::fseek(in->file, long(in->position), SEEK_SET) != 0 ||
                 std::fread(buffer, 1, size_t(count), in->file) != size_t(count))
            return AVERROR(EIO);
        in->position += count;
        return int(count);
    }
    // Moves position without touching the file. AVSEEK_SIZE is a question, not a move, and
    // AVSEEK_FORCE is a flag that may be mixed into whence, so it is masked off before the
    // comparison.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        Input* in = static_cast<Input*>(opaque);
        if (whence == AVSEEK_SIZE)
            return in->size;
        int64_t target = offset;
        if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
            target = in->position + offset;
        else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
            target = in->size + offset;
        // A target equal to size is allowed, and the next Read then reports the end. A refused
        // seek leaves position as it was.
        if (target < 0 || target > in->size)
            return AVERROR(EINVAL);
        in->position = target;
        return target;
    }
    // Nonzero tells FFmpeg to give up. Read calls this as well, so both paths share one deadline.
    static int Interrupt(void* opaque)
    {
        return std::chrono::steady_clock::now() > static_cast<Input*>(opaque)->deadline ? 1 : 0;
    }
};

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    FFmpeg().av_strerror(code, text, sizeof(text));
    return text;
}

// An opened container over our input.
struct Container
{
    Input input;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    // The order matters: closing the format may still use io, so io goes last. Both pointers are
    // tested first because Open can fail before either is made, even before the FFmpeg functions
    // are loaded.
    ~Container()
    {
        if (format)
            FFmpeg().avformat_close_input(&format);
        if (io)
        {
            // FFmpeg may have replaced the buffer allocated in Open, so the one io holds now is
            // freed, not the original pointer.
            FFmpeg().av_freep(&io->buffer);
            FFmpeg().avio_context_free(&io);
        }
    }

    // Keeps a pointer to source and starts the clock for opening. Bytes in memory need no file, so
    // file stays null for them.
    bool OpenInput(const MediaSource& source, std::string& error)
    {
        input.source = &source;
        input.deadline = std::chrono::steady_clock::now() + source.readTimeLimit;
        if (source.inMemory)
        {
            input.size = int64_t(source.bytes.size());
            return true;
        }
        input.file = std::fopen(source.path.c_str(), "rb");
        if (!input.file)
        {
            error = "The file could not be opened.";
            return false;
        }
        std::fseek(input.file, 0, SEEK_END);
        input.size = std::ftell(input.file);
        return input.size >= 0;
    }

    // On failure the members already made stay set, and the destructor releases them. FFmpeg keeps
    // the address of input, so a Container must not move once this has been called.
    bool Open(const MediaSource& source, std::string& error)
    {
        if (!LoadFFmpeg(error) || !OpenInput(source, error))
            return false;
        // FFmpeg may free or reallocate this buffer itself, so it has to come from av_malloc.
        uint8_t* buffer = static_cast<uint8_t*>(FFmpeg().av_malloc(kIOBufferSize));
        io = buffer ? FFmpeg().avio_alloc_context(buffer, kIOBufferSize, 0, &input, &Input::Read, nullptr, &Input::Seek)
                    : nullptr;
        // Without a context nothing owns the buffer yet. av_free accepts null, which covers a
        // failed av_malloc too.
        if (!io)
            FFmpeg().av_free(buffer);
        format = io ? FFmpeg().avformat_alloc_context() : nullptr;
        if (!format)
        {
            error = "Out of memory.";
            return false;
        }
        format->pb = io;
        // Tells FFmpeg that pb belongs to the caller, so avformat_close_input leaves it for the
        // destructor to free.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->interrupt_callback = {&Input::Interrupt, &input};
        format->probesize = kProbeSize;
        format->max_streams = kMaxMediaStreams;
        AVDictionary* options = nullptr;
        FFmpeg().av_dict_set(&options, "format_whitelist", kFormats, 0);
        FFmpeg().av_dict_set(&options, "protocol_whitelist", "none", 0);
        // The demuxers' own index tables grow with the file; limit them.
        FFmpeg().av_dict_set(&options, "max_index_size", "1048576", 0);
        const int opened = FFmpeg().avformat_open_input(&format, nullptr, nullptr, &options);
        // avformat_open_input leaves the options it did not use in the dictionary, so it is freed
        // on success and failure alike.
        FFmpeg().av_dict_free(&options);
        if (opened < 0)
        {
            format = nullptr; // freed by the failed open
            error = "The file is not a movie we can read (" + ErrorText(opened) + ").";
            return false;
        }
        const int found = FFmpeg().avformat_find_stream_info(format, nullptr);
        if (found < 0)
        {
            error = "The movie's streams could not be read (" + ErrorText(found) + ").";
            return false;
        }
        return true;
    }
};

// Matches whole entries of a comma-separated list, comparing length as well as text: "mp3" is
// found in "aac,mp3,mp3float", but "mp3f" is not.
bool Listed(const char* list, const char* name)
{
    const size_t n = std::strlen(name);
    for (const char* p = list; *p;)
    {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == n && std::strncmp(p, name, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// A decoder we accept for the stream, or null.
const AVCodec* DecoderFor(const AVCodecParameters* par)
{
    // ProbeMedia and VideoDecoder::Open both decide through this function, so a video track listed
    // by the first passes the same test in the second. Streams that are neither video nor audio,
    // such as subtitles, get null.
    const AVCodec* codec = FFmpeg().avcodec_find_decoder(par->codec_id);
    if (!codec)
        return nullptr;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO)
    {
        if (!Listed(kVideoDecoders, codec->name) || par->width <= 0 || par->height <= 0 ||
            par->width > kMaxMediaDimension || par->height > kMaxMediaDimension)
            return nullptr;
        return codec;
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO)
        return Listed(kAudioDecoders, codec->name) ? codec : nullptr;
    return nullptr;
}

// Turns a stream timestamp into a CMTime, invalid when there is no timestamp or the base is
// unusable. With base 1/30, 45 stays 45/30 (1.5 s); with base 1001/30000, 30 becomes 90090/90000
// (1.001 s).
CMTime TimeOf(int64_t ts, AVRational base)
{
    if (ts == AV_NOPTS_VALUE || base.den <= 0 || base.num <= 0)
        return kCMTimeInvalid;
    // Media times keep the stream's own ticks where they fit.
    if (base.num == 1)
        return CMTimeMake(ts, base.den);
    return CMTimeMake(FFmpeg().av_rescale_q(ts, base, AVRational{1, 90000}), 90000);
}
} // namespace

// Fills in the source's tracks, duration and playable flag. They are reset only after the
// container has opened, so a failed open leaves the old values in place. A readable file with no
// accepted stream still returns true, with playable false.
bool ProbeMedia(MediaSource& source, std::string& error)
{
    Container container;
    if (!container.Open(source, error))
        return false;
    AVFormatContext* format = container.format;
    source.tracks.clear();
    source.playable = false;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (!DecoderFor(par))
            continue;
        AVAssetTrack track;
        // The stream's index plus one, which VideoDecoder::Open turns back into an index. Skipped
        // streams leave gaps: if stream 0 is refused, the first track has ID 2.
        track.trackID = int32_t(i + 1);
        track.mediaType = par->codec_type == AVMEDIA_TYPE_VIDEO ? AVMediaTypeVideo : AVMediaTypeAudio;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            track.naturalSize = uikit::CGSize{double(par->width), double(par->height)};
        source.tracks.push_back(track);
        source.playable = true;
    }
    // FFmpeg counts the duration in microseconds: 2500000 becomes 1500/600, or 2.5 s. An unknown
    // duration is not positive and gives an invalid time.
    source.duration = format->duration > 0 ? CMTimeMake(FFmpeg().av_rescale(format->duration, 600, AV_TIME_BASE), 600)
                                           : kCMTimeInvalid;
    return true;
}

namespace
{
// Frames' pixel buffers come back here when their last holder lets go, so a
// steady stream reuses a few buffers instead of allocating (and zeroing) one
// a frame. The holders may let go on any thread.
struct PixelBufferPool
{
    // Further buffers that come back while this many are kept are freed.
    static constexpr size_t kMaxKept = 4;
    std::mutex lock;
    std::vector<std::unique_ptr<CVPixelBuffer>> kept;
};

// Hands out a kept buffer of exactly this size, or a new one. A reused buffer still holds its old
// picture, so the caller has to overwrite every row. The lock covers only the search, not the
// allocation.
std::shared_ptr<CVPixelBuffer> TakePixelBuffer(const std::shared_ptr<PixelBufferPool>& pool, int width, int height)
{
    std::unique_ptr<CVPixelBuffer> buffer;
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        auto found = std::find_if(pool->kept.begin(), pool->kept.end(),
                                  [&](const auto& b) { return b->width == width && b->height == height; });
        if (found != pool->kept.end())
        {
            buffer = std::move(*found);
            pool->kept.erase(found);
        }
    }
    if (!buffer)
    {
        buffer = std::make_unique<CVPixelBuffer>();
        buffer->width = width;
        buffer->height = height;
        buffer->bytesPerRow = width * 4;
        // The scaler's vector code writes whole blocks of pixels, past the
        // last row's end when the width is not a multiple of the block (32
        // bytes at a width of 216): the allocation has room for them.
        const size_t bytes = size_t(buffer->bytesPerRow) * size_t(height);
        buffer->data.reserve(bytes + kScalerSlack);
        buffer->data.resize(bytes);
    }
    // The deleter holds the pool weakly, so a frame may outlive its decoder: if the pool is gone,
    // owned simply frees the buffer. Otherwise the buffer goes back to the pool, unless that is
    // full.
    std::weak_ptr<PixelBufferPool> home = pool;
    return std::shared_ptr<CVPixelBuffer>(buffer.release(), [home](CVPixelBuffer* b) {
        std::unique_ptr<CVPixelBuffer> owned(b);
        if (std::shared_ptr<PixelBufferPool> p = home.lock())
        {
            std::lock_guard<std::mutex> hold(p->lock);
            if (p->kept.size() < PixelBufferPool::kMaxKept)
                p->kept.push_back(std::move(owned));
        }
    });
}
} // namespace

// One open video track. Decode fills frame, Convert turns it into a sample, and VideoDecoder::Next
// drives both. The source is held here because container keeps a plain pointer into it; being
// declared earlier, it is destroyed later.
struct VideoDecoder::Impl
{
    std::shared_ptr<PixelBufferPool> pixelPool = std::make_shared<PixelBufferPool>();
    std::shared_ptr<const MediaSource> source;
    Container container;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    AVRational timeBase{0, 1};
    // The range is half open: start is included, end is not. An invalid end means no limit.
    CMTime start = kCMTimeZero;
    CMTime end = kCMTimeInvalid;
    // Set when no more packets will be read; flushed follows once the decoder has been told so.
    bool drained = false;
    bool flushed = false;

    ~Impl()
    {
        // Nothing was made when the libraries did not load.
        if (!scaler && !frame && !packet && !codec)
            return;
        // Runs before the members are destroyed, so the codec is gone before container closes the
        // format. These calls accept null, which covers an Open that failed halfway.
        FFmpeg().sws_freeContext(scaler);
        FFmpeg().av_frame_free(&frame);
        FFmpeg().av_packet_free(&packet);
        FFmpeg().avcodec_free_context(&codec);
    }

    // One decoded frame into the codec's frame; 0, AVERROR_EOF or an error.
    int Decode()
    {
        for (int packets = 0; packets < kMaxPacketsPerFrame; ++packets)
        {
            // Ask for a frame before feeding more, as one packet may yield several frames or none.
            // EAGAIN alone means the decoder wants input; a frame, the end or an error goes back
            // to the caller.
            const int got = FFmpeg().avcodec_receive_frame(codec, frame);
            if (got != AVERROR(EAGAIN))
                return got;
            if (drained)
            {
                if (flushed)
                    return AVERROR_EOF;
                // A null packet puts the decoder into draining mode, and later passes collect the
                // frames it held back for reordering. It is sent once; AVERROR_EOF from the
                // decoder then ends the stream.
                flushed = true;
                FFmpeg().avcodec_send_packet(codec, nullptr);
                continue;
            }
            container.input.deadline = std::chrono::steady_clock::now() + source->readTimeLimit;
            const int read = FFmpeg().av_read_frame(container.format, packet);
            if (read < 0)
            {
                // Read errors and bad data count as the end, so frames already queued still come
                // out. Others, such as the AVERROR_EXIT of a missed deadline, are returned.
                if (read != AVERROR_EOF && read != AVERROR(EIO) && read != AVERROR_INVALIDDATA)
                    return read;
                drained = true; // a truncated file ends where its data ends
                continue;
            }
            const bool ours = packet->stream_index == stream;
            const int sent = ours ? FFmpeg().avcodec_send_packet(codec, packet) : 0;
            // The decoder keeps its own reference to what it needs, so the packet is released here
            // for the next read, including packets of other streams.
            FFmpeg().av_packet_unref(packet);
            // A packet with invalid data is skipped and decoding goes on with the next; the packet
            // limit bounds how long that can last.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                return sent;
        }
        return AVERROR_INVALIDDATA;
    }

    CMSampleBufferRef Convert(const CMTime& time, std::string& error)
    {
        // The decoded frame is checked again because its size can differ from the one in the
        // container's header and can change mid-stream.
        if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxMediaDimension ||
            frame->height > kMaxMediaDimension || frame->format < 0)
        {
            error = "A frame of the movie has an unusable size.";
            return nullptr;
        }
        // Reuses the scaler while size and format stay the same and replaces it when they change.
        // Both sizes are equal, so only the pixel format is converted. On failure the old context
        // is already freed and scaler becomes null, so the destructor does not free it twice.
        scaler = FFmpeg().sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr,
                                      nullptr);
        if (!scaler)
        {
            error = "A frame of the movie has an unusable pixel format.";
            return nullptr;
        }
        std::shared_ptr<CVPixelBuffer> pixels = TakePixelBuffer(pixelPool, frame->width, frame->height);
        uint8_t* planes[4] = {pixels->data.data(), nullptr, nullptr, nullptr};
        int strides[4] = {pixels->bytesPerRow, 0, 0, 0};
        FFmpeg().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        auto sample = std::make_shared<CMSampleBuffer>();
        sample->presentationTime = time;
        sample->imageBuffer = std::move(pixels);
        return sample;
    }
};

// Opens its own container, so decoders of the same source do not share a read position. Each
// failure returns null with error set, and destroying the half-built decoder releases what was
// made.
std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::shared_ptr<const MediaSource>& source, int32_t trackID,
                                                 std::string& error)
{
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    decoder->m_Impl = std::make_unique<Impl>();
    Impl& d = *decoder->m_Impl;
    d.source = source;
    if (!d.container.Open(*source, error))
        return nullptr;
    const int index = trackID - 1;
    if (index < 0 || unsigned(index) >= d.container.format->nb_streams)
    {
        error = "The track is not in the movie.";
        return nullptr;
    }
    AVStream* stream = d.container.format->streams[index];
    const AVCodec* codec = DecoderFor(stream->codecpar);
    if (!codec || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    {
        error = "The track has no video we can decode.";
        return nullptr;
    }
    // Packets of the other streams are dropped inside the demuxer, so they do not use up Decode's
    // packet limit.
    for (unsigned i = 0; i < d.container.format->nb_streams; ++i)
        if (int(i) != index)
            d.container.format->streams[i]->discard = AVDISCARD_ALL;
    d.stream = index;
    d.timeBase = stream->time_base;
    d.codec = FFmpeg().avcodec_alloc_context3(codec);
    d.packet = FFmpeg().av_packet_alloc();
    d.frame = FFmpeg().av_frame_alloc();
    // Copies the stream's parameters, including any codec setup data, into the context; this has
    // to happen before avcodec_open2.
    if (!d.codec || !d.packet || !d.frame || FFmpeg().avcodec_parameters_to_context(d.codec, stream->codecpar) < 0)
    {
        error = "Out of memory.";
        return nullptr;
    }
    // The video data can state a larger size than the header DecoderFor checked, so the decoder
    // itself is limited too.
    FFmpeg().av_opt_set_int(d.codec, "max_pixels", int64_t(kMaxMediaDimension) * kMaxMediaDimension, 0);
    d.codec->thread_count = 1;
    const int opened = FFmpeg().avcodec_open2(d.codec, codec, nullptr);
    if (opened < 0)
    {
        error = "The video decoder could not start (" + ErrorText(opened) + ").";
        return nullptr;
    }
    return decoder;
}

// Defined here, where Impl is a complete type, because destroying m_Impl needs its destructor.
VideoDecoder::~VideoDecoder() = default;

// Does not seek: Next decodes from the current position and drops frames before start. Start 2 s
// with duration 3 s sets end to 450000/90000, so a frame at 2 s is delivered and one at 5 s is
// not. An invalid duration leaves the end open.
void VideoDecoder::SetRange(const CMTime& start, const CMTime& duration)
{
    m_Impl->start = start;
    m_Impl->end = kCMTimeInvalid;
    if ((duration.flags & kCMTimeFlagsValid) && (start.flags & kCMTimeFlagsValid))
        m_Impl->end = CMTimeMakeWithSeconds(CMTimeGetSeconds(start) + CMTimeGetSeconds(duration), 90000);
}

// Returns the next frame in range. Null means the end or a failure, and only a failure writes
// error, so the caller should pass it in empty to tell them apart.
CMSampleBufferRef VideoDecoder::Next(std::string& error)
{
    Impl& d = *m_Impl;
    for (;;)
    {
        const int got = d.Decode();
        if (got == AVERROR_EOF)
            return nullptr;
        if (got < 0)
        {
            error = "The movie could not be decoded (" + ErrorText(got) + ").";
            return nullptr;
        }
        // Counts each frame decoded, including those dropped before the range or found past its
        // end.
        ++m_Decoded;
        int64_t ts = d.frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = d.frame->pts;
        const CMTime t = TimeOf(ts, d.timeBase);
        CMSampleBufferRef sample;
        bool skip = false;
        if (!(t.flags & kCMTimeFlagsValid))
            error = "A frame of the movie has no time.";
        else if (CMTimeCompare(t, d.start) < 0)
            skip = true; // before the range: dropped unconverted
        else if (!((d.end.flags & kCMTimeFlagsValid) && CMTimeCompare(t, d.end) >= 0))
            sample = d.Convert(t, error);
        // Convert has copied the picture by now, so the decoder gets its buffers back on every
        // path, including skipped and failed frames.
        FFmpeg().av_frame_unref(d.frame);
        // A frame at or past the end reaches this with sample null and error untouched, which the
        // caller sees as the end of the stream.
        if (!skip)
            return sample;
    }
}
} // namespace avf
