// The video player's texture path on the sample movie at its frame rate:
// each frame the player's clock moves one frame on, the reader decodes up to
// it and the frame is uploaded into the texture (GLES on llvmpipe). Against
// it, FFmpeg decoding the same frames and converting them into a plain BGRA
// buffer. Both open the file anew each iteration and report CPU time per
// frame; the texture path also reports decodes per shown frame (1: no frame
// is decoded twice).
#include "Classes/Velto/VideoFrameTextures.h"
#include "Classes/Velto/VideoPlayer.h"
#include "Platform/uikit/Foundation.h"
#include "core/threads/JobQueue.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tools/databuild/MovieContent.h"

// FFmpeg's headers declare C functions without guarding them for C++, so without this the linker
// would look for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
const std::string& MoviePath()
{
    // The lambda runs on the first call alone, so both benchmarks share one movie. The process id
    // in the folder name keeps runs at the same time apart.
    static const std::string path = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("velto-bench-movie-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // atexit takes a plain function pointer, so its lambda cannot capture; it reaches the
        // folder through this static instead. Being built before the handler is registered, the
        // static is destroyed only after the handler has run.
        static const std::filesystem::path removed = folder;
        std::atexit([] {
            // The error_code form does not throw on a failed removal; an exception leaving an exit
            // handler would end the process.
            std::error_code ec;
            std::filesystem::remove_all(removed, ec);
        });
        std::string error;
        databuild::WriteSampleMovie(folder / "SampleMovie.mp4", &error);
        avf::SetReadableFolders({folder.string()});
        return (folder / "SampleMovie.mp4").string();
    }();
    return path;
}

void BM_VideoPlayerToTexture(benchmark::State& state)
{
    camera_test::EnsureCameraWorld();
    std::string why;
    auto target = camera_test::GLESTarget::Create(64, 64, &why);
    if (!target)
    {
        state.SkipWithError(why.c_str());
        return;
    }
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    loop.Reset();
    // From here time moves by AdvanceClock, so which frame is due does not depend on how fast the
    // machine runs.
    loop.UseManualClock(true);
    VideoPlayer player;
    player.loadVideo(avf::URL::FileURLWithPath(MoviePath()));
    // Loading goes on while the loop runs on this thread, so the wait has to pump it. With a 1 ms
    // sleep per turn it gives up after at least five seconds.
    for (int i = 0; i < 5000 && !player.readyToPlay(); ++i)
    {
        loop.RunOnce(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!player.readyToPlay())
    {
        state.SkipWithError("the sample movie did not get ready");
        return;
    }
    int64_t frames = 0, decoded = 0;
    for (auto _ : state)
    {
        player.rewind();
        player.playToTexture();
        // The first frame is already at time zero, so N frames need N - 1 steps: with 10 frames,
        // nine steps reach the last one and add 9 to the count.
        for (int n = 0; n < databuild::kSampleMovieFrames - 1; ++n)
        {
            loop.AdvanceClock(1.0 / databuild::kSampleMovieFrameRate);
            benchmark::DoNotOptimize(player.curFrameTexture());
            ++frames;
        }
        // Added once per pass, outside the frame loop, so the ratio below relies on the count
        // starting again with each rewind.
        decoded += player.videoOutput() ? player.videoOutput()->DecodedFrameCount() : 0;
    }
    state.SetItemsProcessed(frames);
    state.counters["decodes_per_frame"] = frames ? double(decoded) / double(frames) : 0.0;
    // The run loop is the shared main one: the player goes first, then the loop is emptied and its
    // clock handed back.
    player.unloadPlayer();
    loop.Reset();
    loop.UseManualClock(false);
}
BENCHMARK(BM_VideoPlayerToTexture)->Unit(benchmark::kMillisecond);

// FFmpeg alone: every frame decoded and converted into one BGRA buffer.
void BM_FFmpegToBuffer(benchmark::State& state)
{
    // Fetched before the timed loop, so that writing the movie on first use is not measured.
    const std::string& path = MoviePath();
    av_log_set_level(AV_LOG_QUIET);
    int64_t frames = 0;
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
        {
            state.SkipWithError("cannot open the sample movie");
            return;
        }
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
        // One decoder thread keeps the work on the calling thread, whose CPU time is what the
        // benchmark library counts by default.
        context->thread_count = 1;
        avcodec_open2(context, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        SwsContext* scaler = nullptr;
        // Takes frames until the decoder wants more input or has ended. One packet may yield no
        // frame or several, hence the loop.
        auto drain = [&]() {
            while (avcodec_receive_frame(context, frame) == 0)
            {
                // Made on the first frame and reused while size and format stay the same. Source
                // and target sizes are equal, so only the pixel format changes.
                scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                              frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                              nullptr, nullptr);
                // BGRA takes 4 bytes a pixel: a 64x32 frame needs 8192 bytes in rows of 256. Later
                // frames of the same size allocate nothing.
                buffer.resize(size_t(frame->width) * frame->height * 4);
                uint8_t* planes[4] = {buffer.data(), nullptr, nullptr, nullptr};
                int strides[4] = {frame->width * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
                benchmark::DoNotOptimize(buffer.data());
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == stream)
                avcodec_send_packet(context, packet);
            // The decoder keeps its own reference to the data, so the packet can be cleared before
            // draining. Packets of other streams are cleared here too.
            av_packet_unref(packet);
            drain();
        }
        // A null packet tells the decoder that the input has ended, which releases the frames it
        // still holds back for reordering; without it the last ones would go uncounted.
        avcodec_send_packet(context, nullptr);
        drain();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
        avformat_close_input(&format);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FFmpegToBuffer)->Unit(benchmark::kMillisecond);

// The second and third strings are benchmark names, which BENCHMARK takes from the function names,
// so renaming a function means changing them here too.
const BenchPair kPairs[] = {
    {"video frame into a texture against FFmpeg into a buffer", "BM_VideoPlayerToTexture", "BM_FFmpegToBuffer", 1.2},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUpEngineAndJobs;
    program.tearDown = &TearDownEngineAndJobs;
    return RunBenchmarkProgram(argc, argv, program);
}
