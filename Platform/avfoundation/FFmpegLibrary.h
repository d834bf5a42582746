#pragma once
// FFmpeg is opened when the first movie is read, not when the player starts:
// its libraries and the eighty-odd codec libraries they bring cost some
// 14 MB of resident memory that a run without movies never uses.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace avf
{
// The FFmpeg functions the decoder calls, each from the library of the
// version its headers describe.
#define VELTO_FFMPEG_FUNCTIONS(X)                                                                                      \
    X(avutil, av_dict_free)                                                                                            \
    X(avutil, av_dict_set)                                                                                             \
    X(avutil, av_frame_alloc)                                                                                          \
    X(avutil, av_frame_free)                                                                                           \
    X(avutil, av_frame_unref)                                                                                          \
    X(avutil, av_free)                                                                                                 \
    X(avutil, av_freep)                                                                                                \
    X(avutil, av_log_set_level)                                                                                        \
    X(avutil, av_malloc)                                                                                               \
    X(avutil, av_opt_set_int)                                                                                          \
    X(avutil, av_rescale)                                                                                              \
    X(avutil, av_rescale_q)                                                                                            \
    X(avutil, av_strerror)                                                                                             \
    X(avcodec, av_packet_alloc)                                                                                        \
    X(avcodec, av_packet_free)                                                                                         \
    X(avcodec, av_packet_unref)                                                                                        \
    X(avcodec, avcodec_alloc_context3)                                                                                 \
    X(avcodec, avcodec_find_decoder)                                                                                   \
    X(avcodec, avcodec_free_context)                                                                                   \
    X(avcodec, avcodec_open2)                                                                                          \
    X(avcodec, avcodec_parameters_to_context)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                                  \
    X(avcodec, avcodec_send_packet)                                                                                    \
    X(avformat, av_read_frame)                                                                                         \
    X(avformat, avformat_alloc_context)                                                                                \
    X(avformat, avformat_close_input)                                                                                  \
    X(avformat, avformat_find_stream_info)                                                                             \
    X(avformat, avformat_open_input)                                                                                   \
    X(avformat, avio_alloc_context)                                                                                    \
    X(avformat, avio_context_free)                                                                                     \
    X(swscale, sws_freeContext)                                                                                        \
    X(swscale, sws_getCachedContext)                                                                                   \
    X(swscale, sws_scale)

struct FFmpegLibrary
{
#define VELTO_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_POINTER)
#undef VELTO_FFMPEG_POINTER
};

// Opens the libraries once, quiet (the decoder reports its own errors).
// False with the reason when one is missing or lacks a function; every later
// call gives the same answer.
bool LoadFFmpeg(std::string& error);

// The loaded functions; only after LoadFFmpeg answered true.
const FFmpegLibrary& FFmpeg();
} // namespace avf
