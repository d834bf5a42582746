/*
 * Opens an ES 3 context, fills the glue callbacks and installs the device factory; when a device
 * is created, Make initialises it and gives it a colour renderbuffer of 64 by 32 pixels as its
 * back buffer. The callbacks and the factory capture nothing and find the rig through one static
 * pointer, so a single rig can be open at a time. Open has to come before the device is created,
 * and Close takes the hooks out again. The holder's name and id are written under a mutex by
 * whichever thread makes the engine context current, so another thread can read them.
 */
#pragma once
// The GLES device on a headless EGL context, made the way the shell makes it
// (context, a screen framebuffer with the layer's renderbuffer), for the
// client-on-GLES tests and benchmark. The glue moves the one context between
// threads on the device's thread-ownership calls and notes who holds it.
#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/ContextGlueGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GLES.h"

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace gles_client
{
class GLESRig
{
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    // Makes the context current here and the GLES factory this rig's.
    bool Open()
    {
        if (!eagl::IsAvailable())
            return false;
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr || !eagl::EAGLContext::SetCurrentContext(context.get()))
            return false;
        Current() = this;
        static GLESContextGlue glue; // the slot holds it
        // The static outlives a rig, so it is reset first and no callback from an earlier Open
        // survives.
        glue = GLESContextGlue();
        glue.getCurrentContext = [] { return static_cast<void*>(eagl::EAGLContext::CurrentContext()); };
        glue.makeEngineContextCurrent = [] {
            GLESRig* rig = Current();
            rig->NoteHolder();
            return eagl::EAGLContext::SetCurrentContext(rig->context.get());
        };
        glue.clearCurrentContext = [] { eagl::EAGLContext::SetCurrentContext(nullptr); };
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        RegisterGfxDeviceGLES();
        SetGfxDeviceFactory(kGfxFactoryGLES, &GLESRig::Make);
        return true;
    }
    void Close()
    {
        // The buffer manager goes while the context still exists, and the context is unset on this
        // thread before its owner drops it.
        DestroyBufferManagerGLES();
        SetGfxDeviceFactory(kGfxFactoryGLES, nullptr);
        Service<const GLESContextGlue>::Set(nullptr);
        eagl::EAGLContext::SetCurrentContext(nullptr);
        context.reset();
        Current() = nullptr;
    }

    // The factory: an ES 3 device drawing into the screen framebuffer.
    static GfxDevice* Make(int, int)
    {
        GLESRig* rig = Current();
        GfxDeviceGLES* device = new GfxDeviceGLES();
        if (!device->Init(kGLApiES30))
        {
            delete device;
            return nullptr;
        }
        // The screen is built through the device's own entry points, so Init has to succeed first.
        rig->BuildScreen(*device);
        rig->made = device;
        return device;
    }

    std::string HolderName()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_HolderName;
    }
    std::thread::id HolderId()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_HolderId;
    }

    std::unique_ptr<eagl::EAGLContext> context;
    eagl::CAEAGLLayer layer;
    unsigned renderbuffer = 0;
    uint32_t framebuffer = 0;
    // The caller of the factory gets this pointer as well; the rig does not delete it.
    GfxDeviceGLES* made = nullptr;

private:
    static GLESRig*& Current()
    {
        static GLESRig* rig = nullptr;
        return rig;
    }
    void NoteHolder()
    {
        // Zero-filled, so a thread whose name cannot be read is noted with an empty name.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(m_Lock);
        m_HolderName = name;
        m_HolderId = std::this_thread::get_id();
    }
    void BuildScreen(GfxDeviceGLES& device)
    {
        CallLayerGLES& layerGL = device.GetCallLayer();
        const GLEntryPoints& gl = layerGL.GL();
        // The renderbuffer takes its storage from the layer, so the layer needs its size first.
        layer.SetPixelSize(kWidth, kHeight);
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer);
        gl.glGenFramebuffers(1, &framebuffer);
        layerGL.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        // GL_FRAMEBUFFER addresses the draw binding here, which is the one bound just above.
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        layerGL.BindFramebuffer(kGLFramebufferDraw, 0);
        RenderSurfaceGLES color, depth;
        color.width = depth.width = kWidth;
        color.height = depth.height = kHeight;
        color.renderbuffer = renderbuffer;
        color.glFormat = GL_RGBA8;
        // Depth has the colour surface's size but no attachment behind it.
        depth.flags = kSurfaceNoStorage;
        device.SetBackBufferSurfaces(&color, &depth, framebuffer);
    }

    std::mutex m_Lock;
    std::string m_HolderName;
    std::thread::id m_HolderId;
};
} // namespace gles_client
