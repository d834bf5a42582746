#pragma once
// What the GLES device needs from the platform layer: the engine's context
// made current, the shell's present, context loss. The platform layer fills
// this at start-up; a test fills it with its own context.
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

void SetGLESContextGlue(const GLESContextGlue& glue);
const GLESContextGlue& GetGLESContextGlue();
// The shell's choice of rendering API (2, 3 ...), read at device creation.
void SetGLESShellRenderingAPIQuery(int (*query)());
int GetShellRenderingAPI();
