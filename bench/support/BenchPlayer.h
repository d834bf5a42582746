#pragma once
// The player in a frame benchmark's process: the engine's GLES device over
// Mesa's EGL drawing into an offscreen renderbuffer of a given size (colour
// and depth-stencil), and the player started on a Data folder the data
// builder writes, on the benchmark's clock; and their shutdown.
#include "Platform/eagl/EAGL.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/files/PathNameUtility.h"
#include "core/base/Service.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/TimeManager.h"
#include "tools/databuild/DataBuilder.h"

#include <memory>
#include <string>

struct OffscreenGLES
{
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    GLuint renderbuffer = 0, depthbuffer = 0;
    uint32_t framebuffer = 0;
    RenderSurfaceGLES color, depth;
};

inline void* CurrentOffscreenContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// False when no GLES context can be made here.
inline bool StartOffscreenGLES(OffscreenGLES& p, int width, int height)
{
    if (!eagl::IsAvailable())
        return false;
    p.context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    if (p.context == nullptr || !eagl::EAGLContext::SetCurrentContext(p.context.get()))
        return false;
    static GLESContextGlue glue; // the slot holds it
    glue = GLESContextGlue();
    glue.getCurrentContext = &CurrentOffscreenContext;
    Service<const GLESContextGlue>::Set(&glue);
    TextureIDMap::Initialize();
    p.device = std::make_unique<GfxDeviceGLES>();
    if (!p.device->Init(kGLApiES30))
        return false;
    p.layer.SetPixelSize(width, height);
    const GLEntryPoints& gl = p.device->GetCallLayer().GL();
    gl.glGenRenderbuffers(1, &p.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, p.renderbuffer);
    if (!p.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &p.layer))
        return false;
    gl.glGenRenderbuffers(1, &p.depthbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, p.depthbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glGenFramebuffers(1, &p.framebuffer);
    p.device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, p.framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, p.renderbuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, p.depthbuffer);
    p.device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
    p.color.width = p.depth.width = width;
    p.color.height = p.depth.height = height;
    p.color.renderbuffer = p.renderbuffer;
    p.color.glFormat = GL_RGBA8;
    p.depth.renderbuffer = p.depthbuffer;
    p.depth.flags = kSurfaceNoStorage;
    p.device->SetBackBufferSurfaces(&p.color, &p.depth, p.framebuffer);
    SetGfxDevice(p.device.get());
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    return true;
}

struct BenchPlayer : OffscreenGLES
{
    std::string plain, data;
    bool ready = false;
};

// Builds a plain folder for the managed runtime and the Data folder of
// options, makes the device and starts the player on them (the first scene
// not loaded yet), its time read from clock. False when something fails.
inline bool StartBenchPlayer(BenchPlayer& p, const databuild::DataBuildOptions& options, int width, int height,
                             double (*clock)())
{
    RegisterEngineModules();
    if (!InitializeEngineNoGraphics())
        return false;
    // The builder writes the scripts' fields through the managed runtime.
    p.plain = databuild::BuildTemporaryDataFolder();
    if (p.plain.empty())
        return false;
    const std::string managed = p.plain + "/Managed";
    const char* argv[] = {"velto"};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv))
        return false;
    p.data = databuild::BuildTemporaryDataFolder(options);
    if (p.data.empty() || !StartOffscreenGLES(p, width, height))
        return false;
    SetTimeSinceStartupSourceForTests(clock);
    if (!PlayerInitEngineNoGraphics(p.data, std::string(GetParentDirectory(p.data))) || !PlayerInitEngineGraphics())
        return false;
    if (GetScreenManagerPtr() == nullptr)
        InitializeScreenManager();
    SetRenderingSizeFromSurface(width, height);
    InitTouchInput();
    p.ready = true;
    return true;
}

// Shuts the player down, then the device, and removes both folders.
inline void StopBenchPlayer(BenchPlayer& p)
{
    if (p.ready)
        PlayerCleanup(true);
    SetTimeSinceStartupSourceForTests(nullptr);
    SetGfxDevice(nullptr);
    if (p.device)
    {
        const GLEntryPoints& gl = p.device->GetCallLayer().GL();
        gl.glDeleteFramebuffers(1, &p.framebuffer);
        gl.glDeleteRenderbuffers(1, &p.renderbuffer);
        gl.glDeleteRenderbuffers(1, &p.depthbuffer);
        p.device.reset();
        DestroyBufferManagerGLES();
    }
    Service<const GLESContextGlue>::Set(nullptr);
    eagl::EAGLContext::SetCurrentContext(nullptr);
    databuild::RemoveTemporaryDataFolder(p.data);
    databuild::RemoveTemporaryDataFolder(p.plain);
}

// The player on the sample Data folder, its time read from gSampleClock,
// which the program's frames advance.
inline BenchPlayer* gSamplePlayer = nullptr;
inline double gSampleClock = 0.0;

inline double SampleClock()
{
    return gSampleClock;
}

inline bool StartSampleScenePlayer(int width, int height)
{
    gSamplePlayer = new BenchPlayer();
    databuild::DataBuildOptions options;
    options.sampleScene = true;
    return StartBenchPlayer(*gSamplePlayer, options, width, height, &SampleClock);
}

inline void StopSampleScenePlayer()
{
    if (gSamplePlayer == nullptr)
        return;
    StopBenchPlayer(*gSamplePlayer);
    delete gSamplePlayer;
    gSamplePlayer = nullptr;
}
