// Entry points come from the process image; extensions through EGL's lookup
// only when listed (the dispatch library answers every name with a stub).
#include "Runtime/gfx/gles/EntryPointsGLES.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
void* gImage = nullptr;
std::once_flag gImageOnce;

typedef void* (*EGLGetProcAddressFunc)(const char* name);

void* SystemCore(const char* name, void*)
{
    return LookupGLEntryPoint(name);
}

void* SystemExtension(const char* name, void*)
{
    if (void* direct = LookupGLEntryPoint(name))
        return direct;
    static EGLGetProcAddressFunc lookup =
        reinterpret_cast<EGLGetProcAddressFunc>(LookupGLEntryPoint("eglGetProcAddress"));
    return lookup != nullptr ? lookup(name) : nullptr;
}
} // namespace

void* LookupGLEntryPoint(const char* name)
{
    std::call_once(gImageOnce, [] { gImage = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY); });
    return gImage != nullptr ? dlsym(gImage, name) : nullptr;
}

const GLEntryPointSource& GetSystemGLEntryPointSource()
{
    static const GLEntryPointSource source = {&SystemCore, &SystemExtension, nullptr};
    return source;
}

void LoadCoreGLEntryPoints(GLEntryPoints& table, const GLEntryPointSource& source)
{
    table = GLEntryPoints();
    if (source.core == nullptr)
        return;
#define VELTO_GLES_LOAD(ret, name, params, args)                                                                      \
    table.name = reinterpret_cast<decltype(table.name)>(source.core(#name, source.user));
    VELTO_GLES_ENTRY_POINTS(VELTO_GLES_LOAD)
#undef VELTO_GLES_LOAD
}
