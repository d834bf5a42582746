#include "Platform/avfoundation/FFmpegLibrary.h"

#include "core/log/Assert.h"

#include <dlfcn.h>

#include <mutex>

namespace avf
{
namespace
{
struct Loaded
{
    FFmpegLibrary functions;
    bool ok = false;
    std::string error;
};

int MajorVersionOf(const std::string& component)
{
    if (component == "avutil")
        return LIBAVUTIL_VERSION_MAJOR;
    if (component == "avcodec")
        return LIBAVCODEC_VERSION_MAJOR;
    if (component == "avformat")
        return LIBAVFORMAT_VERSION_MAJOR;
    VELTO_ASSERT(component == "swscale");
    return LIBSWSCALE_VERSION_MAJOR;
}

// Opened in dependency order; kept open for the process's life.
bool Open(Loaded& loaded)
{
    static const char* const kComponents[] = {"avutil", "avcodec", "avformat", "swscale"};
    void* handles[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const std::string file = FFmpegLibraryFile(kComponents[i]);
        handles[i] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handles[i] == nullptr)
        {
            const char* reason = dlerror();
            loaded.error = "Movies cannot be read: " + file + " did not load (" + (reason ? reason : "unknown") + ").";
            return false;
        }
    }
    auto handleOf = [&](const char* component) {
        for (int i = 0; i < 4; ++i)
            if (std::string(kComponents[i]) == component)
                return handles[i];
        return static_cast<void*>(nullptr);
    };
#define VELTO_FFMPEG_RESOLVE(library, name)                                                                            \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handleOf(#library), #name));                    \
    if (loaded.functions.name == nullptr)                                                                              \
    {                                                                                                                  \
        loaded.error = "Movies cannot be read: " + FFmpegLibraryFile(#library) + " has no " #name ".";                \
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

std::string FFmpegLibraryFile(const char* component)
{
    return "lib" + std::string(component) + ".so." + std::to_string(MajorVersionOf(component));
}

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
