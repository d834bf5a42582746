/*
 * Opens the four FFmpeg libraries at run time with dlopen and fills a table of function pointers
 * from them with dlsym. Both public functions go through one shared Loaded, filled under a
 * once_flag, so the first caller pays for the loading and a failure is kept with its text instead
 * of being tried again. LoadFFmpeg reports that result, and FFmpeg hands out the table after
 * asserting that loading succeeded.
 */
#include "Platform/avfoundation/FFmpegLibrary.h"

#include "core/log/Assert.h"

#include <dlfcn.h>

#include <mutex>

namespace avf
{
namespace
{
// The libraries in the order they are opened (each needs the ones before),
// named as VELTO_FFMPEG_FUNCTIONS names them.
enum Component
{
    // The values index both kComponents and the handles in Open, so the rows there must keep this
    // order.
    avutil,
    avcodec,
    avformat,
    swscale,
    kComponentCount
};
struct ComponentFile
{
    const char* name;
    int major; // the version the headers describe
};
constexpr ComponentFile kComponents[kComponentCount] = {
    {"avutil", LIBAVUTIL_VERSION_MAJOR},
    {"avcodec", LIBAVCODEC_VERSION_MAJOR},
    {"avformat", LIBAVFORMAT_VERSION_MAJOR},
    {"swscale", LIBSWSCALE_VERSION_MAJOR},
};

std::string FileOf(Component component)
{
    // A major of 60 for avcodec gives "libavcodec.so.60". Asking for the major keeps a library
    // with other struct layouts from being used through these headers.
    return "lib" + std::string(kComponents[component].name) + ".so." + std::to_string(kComponents[component].major);
}

struct Loaded
{
    FFmpegLibrary functions;
    bool ok = false;
    std::string error;
};

// Kept open for the process's life.
bool Open(Loaded& loaded)
{
    void* handles[kComponentCount] = {};
    for (int i = 0; i < kComponentCount; ++i)
    {
        const std::string file = FileOf(Component(i));
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at a
        // later call.
        handles[i] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
        {
            const char* reason = dlerror();
            loaded.error = "Movies cannot be read: " + file + " did not load (" + (reason ? reason : "unknown") + ").";
            return false;
        }
    }
#define VELTO_FFMPEG_RESOLVE(library, name)                                                                            \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handles[library], #name));                      \
    if (loaded.functions.name == nullptr)                                                                              \
    {                                                                                                                  \
        loaded.error = "Movies cannot be read: " + FileOf(library) + " has no " #name ".";                            \
        return false;                                                                                                  \
    }
    VELTO_FFMPEG_FUNCTIONS(VELTO_FFMPEG_RESOLVE)
#undef VELTO_FFMPEG_RESOLVE
    loaded.functions.av_log_set_level(AV_LOG_QUIET);
    return true;
}

Loaded& TheLibrary()
{
    static Loaded loaded;
    static std::once_flag once;
    std::call_once(once, [] { loaded.ok = Open(loaded); });
    return loaded;
}
} // namespace

bool LoadFFmpeg(std::string& error)
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok)
        error = loaded.error;
    return loaded.ok;
}

const FFmpegLibrary& FFmpeg()
{
    const Loaded& loaded = TheLibrary();
    VELTO_ASSERT(loaded.ok);
    return loaded.functions;
}
} // namespace avf
