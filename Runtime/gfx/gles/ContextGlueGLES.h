#pragma once
// What the GLES device needs from the platform layer: the engine's context
// made current, the shell's present, context loss. The platform layer
// provides Service<const GLESContextGlue> at start-up; a test provides its
// own context.
#include "core/base/Service.h"

struct GLESContextGlue
{
    // Creates (or takes) the engine's context for the ES version (2 or 3)
    // and makes the master context current. False without a context.
    bool (*initEngineContext)(int esVersion) = nullptr;
    bool (*makeEngineContextCurrent)() = nullptr;
    void (*clearCurrentContext)() = nullptr;
    // The native handle of the calling thread's current context.
    void* (*getCurrentContext)() = nullptr;
    // Stores whether the context was lost; false when the answer is unknown.
    bool (*checkContextLost)(bool* lost) = nullptr;
    // The device deletes the platform's blitter objects through this.
    void (*releaseBlitter)() = nullptr;
    // One presented frame (the frame statistics go to the shell).
    void (*notifyPresent)() = nullptr;
};

// The provided glue, or an empty one (every entry null).
inline const GLESContextGlue& ContextGlueGLES()
{
    static constexpr GLESContextGlue kNone{};
    const GLESContextGlue* glue = Service<const GLESContextGlue>::Get();
    return glue != nullptr ? *glue : kNone;
}
// The shell's choice of rendering API (2, 3 ...), read at device creation;
// provided by the platform layer (Service<const GLESShellRenderingAPIQuery>),
// 3 without it.
struct GLESShellRenderingAPIQuery
{
    int (*selectedAPI)();
};
int GetShellRenderingAPI();
