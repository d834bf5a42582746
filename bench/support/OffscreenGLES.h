/*
 * Builds a complete GLES 3 render target without a window and makes it the engine's current
 * device. The order is fixed: the context must be current before the device is initialised, and
 * the GL objects are made through the device's entry points. Every object ends up in the caller's
 * struct, which has to live as long as the engine uses the device, because the engine is handed
 * raw pointers into it.
 */
#pragma once
// The engine's GLES device over Mesa's EGL, drawing into an offscreen
// renderbuffer of a given size (colour and depth-stencil), installed as the
// engine's device: what the frame benchmarks render into.
#include "Platform/eagl/EAGL.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/DeviceGLES.h"

#include <memory>

struct OffscreenGLES
{
    // Declared before the device so that it is destroyed after it: members go in reverse order.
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
    GLESContextGlue glue;
    glue.getCurrentContext = &CurrentOffscreenContext;
    SetGLESContextGlue(glue);
    TextureIDMap::Initialize();
    p.device = std::make_unique<GfxDeviceGLES>();
    if (!p.device->Init(kGLApiES30))
        return false;
    p.layer.SetPixelSize(width, height);
    const GLEntryPoints& gl = p.device->GetCallLayer().GL();
    gl.glGenRenderbuffers(1, &p.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, p.renderbuffer);
    // The storage takes its size from the layer, so the pixel size is set first.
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
    // Each call returns one recorded error, so the loop empties them all and later checks don't
    // see errors left by this setup.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    return true;
}
