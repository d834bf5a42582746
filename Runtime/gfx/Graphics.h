#pragma once
// The graphics subsystem's face, beside GfxDevice.h and its types: its one
// registration function, the shader system's hooks into the threaded client,
// and the surface interface the shell draws its display surfaces through.
// Everything else under Runtime/gfx/ (the threaded client and worker, the
// back ends) is reached through these and GfxDevice.h.
#include <cstdint>

class GpuProgram;
class GpuProgramParamSet;
class GpuProgramPropertySource;
struct RenderSurfaceBase;
class ShaderPropertySheet;
struct GLEntryPoints;

// Software decoder for compressed texture levels the driver lacks: one level
// of width x height to RGBA rows outRowWidth pixels apart; false when it does
// not handle the format. The decoder belongs to the textures module, which
// includes graphics (not the other way round), so textures provides
// Service<const GfxCompressedDecoder> when it registers; the OpenGL ES back
// end fills the level with defined bytes without it.
struct GfxCompressedDecoder
{
    bool (*decode)(int format, int width, int height, const uint8_t* source, int outRowWidth, uint8_t* out);
};

// Registers the device and its start-up entries, the OpenGL ES back end and
// the threaded client.
void RegisterGraphics();

// How the threaded client reads what SetShadersMainThread needs from the
// shader system (Service<const GfxClientShaderHooks>): a program's parameter
// set and a sheet's current values.
struct GfxClientShaderHooks
{
    const GpuProgramParamSet* (*getParamSet)(GpuProgram* program) = nullptr;
    const GpuProgramPropertySource* (*getProperties)(const ShaderPropertySheet* sheet) = nullptr;
};

// What the shell needs of the OpenGL ES back end to keep the GL objects of
// its display surfaces: GL calls that go through the device when there is
// one (so that its state shadow, call count and thread check stay true), and
// the device's render surfaces over the shell's renderbuffers. Main thread.
class GfxSurfaceGLES
{
public:
    virtual ~GfxSurfaceGLES() = default;

    // The device's call layer when it exists, else entry points of our own.
    virtual const GLEntryPoints& GL() = 0;
    virtual void BindDrawFramebuffer(uint32_t framebuffer) = 0;
    virtual void BindReadFramebuffer(uint32_t framebuffer) = 0;
    // Zeroes the name.
    virtual void DeleteFramebuffer(uint32_t& framebuffer) = 0;
    // After GL calls behind the device's back: it forgets its state shadow.
    virtual void InvalidateDeviceState() = 0;
    // False without a device.
    virtual bool HasExtension(const char* name) = 0;

    // A render surface over a renderbuffer (or none: no storage), made anew
    // or reset in place of reuse.
    virtual RenderSurfaceBase* MakeSurface(RenderSurfaceBase* reuse, bool color, uint32_t renderbuffer, uint32_t format,
                                           uint32_t width, uint32_t height, int samples) = 0;
    // Deletes and nulls.
    virtual void DestroySurface(RenderSurfaceBase*& surface) = 0;
    // Makes them the device's back buffer, drawn through framebuffer.
    virtual void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer) = 0;
    // Whether a target mixing a back buffer's surface with others was asked
    // for while the back buffer is framebuffer 0, whose buffers no other
    // framebuffer can take: such frames need a back buffer of renderbuffers
    // (from then on, so that the two do not take turns).
    virtual bool BackBufferWantedInAnotherTarget() = 0;
};
GfxSurfaceGLES& GetGfxSurfaceGLES();
