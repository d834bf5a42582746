// The shell's surface interface over the OpenGL ES back end.
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/DeviceGLES.h"

namespace
{
// Framebuffer calls go through the device's call layer while a device exists and straight to GL
// otherwise, so the shell can use this object with or without a device. Bypassing a live device
// would change bindings behind its call layer's back.
class ShellSurfaceGLES final : public GfxSurfaceGLES
{
public:
    const GLEntryPoints& GL() override
    {
        if (CallLayerGLES* layer = GetCurrentCallLayerGLES())
            return layer->GL();
        // The table is filled on the first call made without a current call layer, not in the
        // constructor, and is then kept for later calls of that kind.
        if (!m_Loaded)
        {
            LoadCoreGLEntryPoints(m_Table, GetSystemGLEntryPointSource());
            m_Loaded = true;
        }
        return m_Table;
    }

    void BindDrawFramebuffer(uint32_t framebuffer) override
    {
        if (GfxDeviceGLES* device = GetGLESDeviceState())
            device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        else
            GL().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    }

    void BindReadFramebuffer(uint32_t framebuffer) override
    {
        if (GfxDeviceGLES* device = GetGLESDeviceState())
            device->GetCallLayer().BindFramebuffer(kGLFramebufferRead, framebuffer);
        else
            GL().glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }

    void DeleteFramebuffer(uint32_t& framebuffer) override
    {
        // Zero names no framebuffer object. Because the caller's variable is zeroed at the end, a
        // second call with it stops here.
        if (framebuffer == 0)
            return;
        if (GfxDeviceGLES* device = GetGLESDeviceState())
        {
            uint32_t name = framebuffer;
            device->GetCallLayer().DeleteFramebuffer(name);
        }
        else
        {
            GLuint name = framebuffer;
            GL().glDeleteFramebuffers(1, &name);
        }
        framebuffer = 0;
    }

    void InvalidateDeviceState() override
    {
        if (GfxDeviceGLES* device = GetGLESDeviceState())
            device->InvalidateState();
    }

    bool HasExtension(const char* name) override
    {
        GfxDeviceGLES* device = GetGLESDeviceState();
        // Without a device the answer is false, whatever the driver itself supports.
        return device != nullptr && device->GetCallLayer().HasExtension(name);
    }

    RenderSurfaceBase* MakeSurface(RenderSurfaceBase* reuse, bool color, uint32_t renderbuffer, uint32_t format,
                                   uint32_t width, uint32_t height, int samples) override
    {
        // A reused surface keeps its address, so pointers to it stay valid, but its content is
        // reset to defaults next. That reset also drops a no-storage flag left from earlier use.
        // The cast is unchecked: reuse must be a RenderSurfaceGLES.
        RenderSurfaceGLES* s = reuse != nullptr ? static_cast<RenderSurfaceGLES*>(reuse) : new RenderSurfaceGLES();
        *s = RenderSurfaceGLES();
        s->colorSurface = color;
        s->renderbuffer = renderbuffer;
        s->glFormat = format;
        s->width = static_cast<int32_t>(width);
        s->height = static_cast<int32_t>(height);
        // Counts of 0 and 1 both become 1, while 4 stays 4.
        s->samples = samples > 1 ? samples : 1;
        s->depth = 1;
        // Both values must be zero: a surface with a format but no renderbuffer is not marked as
        // lacking storage.
        if (renderbuffer == 0 && format == 0)
            s->flags |= kSurfaceNoStorage;
        return s;
    }

    void DestroySurface(RenderSurfaceBase*& surface) override
    {
        // The cast is unchecked, so the surface must be a RenderSurfaceGLES. Null is accepted, and
        // the caller's pointer is cleared afterwards.
        delete static_cast<RenderSurfaceGLES*>(surface);
        surface = nullptr;
    }

    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) override
    {
        if (GfxDeviceGLES* device = GetGLESDeviceState())
            device->SetBackBufferSurfaces(static_cast<RenderSurfaceGLES*>(color),
                                          static_cast<RenderSurfaceGLES*>(depth), framebuffer);
    }

    bool BackBufferWantedInAnotherTarget() override
    {
        GfxDeviceGLES* device = GetGLESDeviceState();
        return device != nullptr && device->BackBufferWantedInAnotherTarget();
    }

private:
    GLEntryPoints m_Table;
    bool m_Loaded = false;
};
} // namespace

GfxSurfaceGLES& GetGfxSurfaceGLES()
{
    // Never destroyed: the shell releases its surfaces from exit-time
    // destructors of its own, which may run after a function-local static's.
    static ShellSurfaceGLES* const surface = new ShellSurfaceGLES();
    return *surface;
}
