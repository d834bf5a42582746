/*
 * Runs device tests against a real GL context and lets them check the pixels that result. SetUp
 * makes the context current, registers the glue, creates the device and gives it a
 * renderbuffer-backed screen; a test then draws, calls Present and reads the frame through Pixel.
 * Textures are checked separately by ReadTextureLevel0, which goes through a temporary
 * framebuffer. TearDown undoes this while the context is still current, because deleting GL
 * objects needs one.
 */
#pragma once
// A GLES device on the real driver (Mesa, headless EGL) with a read-back
// screen of kWidth x kHeight pixels.
#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace velto::test
{
// A free function, so that its plain address can be stored in the glue's getCurrentContext.
inline void* CurrentEAGLContext()
{
    return eagl::EAGLContext::CurrentContext();
}

// Level 0 of a device texture, read back as RGBA bytes through a framebuffer.
inline std::vector<uint8_t> ReadTextureLevel0(GfxDeviceGLES& device, TextureID texture, int width, int height)
{
    // The device hands out the GL texture name as a pointer-sized value, so it is cast back to a
    // number, not dereferenced. The check is non-fatal because gtest's fatal ones cannot be used
    // in a function that returns a value.
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(device.GetNativeTexturePointer(texture)));
    EXPECT_NE(name, 0u);
    CallLayerGLES& layerGL = device.GetCallLayer();
    const GLEntryPoints& gl = layerGL.GL();
    // Draw and read bindings are saved separately since they may differ. Binding goes through the
    // call layer, so that its own record of the bindings stays true.
    const uint32_t draw = layerGL.GetFramebufferBinding(kGLFramebufferDraw);
    const uint32_t read = layerGL.GetFramebufferBinding(kGLFramebufferRead);
    GLuint fb = 0;
    gl.glGenFramebuffers(1, &fb);
    layerGL.BindFramebuffer(kGLFramebufferDraw, fb);
    layerGL.BindFramebuffer(kGLFramebufferRead, fb);
    gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The cast comes first so that the product is computed in size_t. Rows of 4-byte pixels need
    // no padding under GL's default pack alignment of 4, and the first row is the bottom one.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The old bindings return before the temporary framebuffer is deleted, as GL resets a binding
    // to 0 when its framebuffer is deleted.
    layerGL.BindFramebuffer(kGLFramebufferDraw, draw);
    layerGL.BindFramebuffer(kGLFramebufferRead, read);
    uint32_t doomed = fb;
    layerGL.DeleteFramebuffer(doomed);
    return pixels;
}
class MesaDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 16;

    void SetUp() override
    {
        // A failed fatal check leaves SetUp early, and gtest still runs TearDown, which therefore
        // tests whether the device exists.
        ASSERT_TRUE(eagl::IsAvailable()) << eagl::GetLastError();
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(context, nullptr) << eagl::GetLastError();
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(context.get()));
        static GLESContextGlue glue; // the slot holds it
        // The static is constructed only once per process, so each test resets it to drop what an
        // earlier test left.
        glue = GLESContextGlue();
        glue.getCurrentContext = &CurrentEAGLContext;
        Service<const GLESContextGlue>::Set(&glue);
        TextureIDMap::Initialize();
        velto::test::ScopedLogCapture quiet(ScopedLogCapture::Source::kCallback);
        device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(device->Init(Level()));
        BuildScreen();
    }
    // Lets a derived fixture initialise the device at another level; the context itself is still
    // created for ES 3.
    virtual int Level() const { return kGLApiES30; }
    void TearDown() override
    {
        if (device)
        {
            // The screen's objects were made by the fixture, so it deletes them itself, before the
            // device that owns the call layer goes.
            CallLayerGLES& gl = device->GetCallLayer();
            gl.DeleteFramebuffer(framebuffer);
            uint32_t rb = renderbuffer;
            gl.DeleteRenderbuffer(rb);
        }
        device.reset();
        DestroyBufferManagerGLES();
        Service<const GLESContextGlue>::Set(nullptr);
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // The screen as the shell makes it: the layer's renderbuffer in a
    // framebuffer the device takes as its back buffer.
    void BuildScreen()
    {
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        // The renderbuffer gets its storage from the layer, so the size has to be known first.
        layer.SetPixelSize(kWidth, kHeight);
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        gl.glGenFramebuffers(1, &framebuffer);
        // GL_FRAMEBUFFER in the attach call below means the draw binding, so binding the draw
        // target is enough.
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
        RenderSurfaceGLES color, depth;
        color.width = depth.width = kWidth;
        color.height = depth.height = kHeight;
        color.renderbuffer = renderbuffer;
        color.glFormat = GL_RGBA8;
        // The screen has no depth buffer: this surface carries the matching size but is flagged as
        // having no storage.
        depth.flags = kSurfaceNoStorage;
        device->SetBackBufferSurfaces(&color, &depth, framebuffer);
    }
    void Present()
    {
        // Drawing may have bound another renderbuffer, and presenting works on the one bound to
        // this target.
        device->GetCallLayer().GL().glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    }
    const uint8_t* Pixel(int x, int y) const
    {
        // Shows the last presented frame, so Present must run first. Coordinates are not checked;
        // with a width of 32, pixel (3, 2) starts at byte (2 * 32 + 3) * 4 = 268.
        const eagl::CAEAGLLayer::Frame& f = layer.GetLastPresentedFrame();
        return f.pixels.data() + (static_cast<size_t>(y) * f.width + x) * 4;
    }

    // The first GL error since the last call (GL_NO_ERROR: none); drains
    // the rest.
    GLenum TakeGLError()
    {
        const GLEntryPoints& gl = device->GetCallLayer().GL();
        const GLenum first = gl.glGetError();
        // The limit keeps the loop finite should the driver go on reporting errors, as can happen
        // without a usable context.
        for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
        return first;
    }

    // Declared before the device, so it would also be destroyed after it.
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    GLuint renderbuffer = 0;
    uint32_t framebuffer = 0;
};
} // namespace velto::test
