// GL work of the GLES display surfaces. Framebuffer binds go through the
// engine's call layer when the device exists, so its state shadow stays true.
#include "Classes/GLESSurface.h"

#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellOverlays.h"
#include "Classes/VeltoAppController.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/eagl/EAGL.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Set by InitRenderingGLES. Until it runs all three are false: discards are skipped, sample counts
// are ignored and the depth buffer gets no stencil attachment.
bool g_DiscardSupported = false;
bool g_PackedDepthStencil = false;
bool g_MultisampleSupported = false;

constexpr GLenum kColorFormat = 0x8058; // RGBA8

// GL calls go through the back end's surface interface: through the
// device's call layer when the device exists (so its call count and thread
// check see these calls too), else through entry points of its own.
GfxSurfaceGLES& Back()
{
    return GetGfxSurfaceGLES();
}

const GLEntryPoints& G()
{
    return Back().GL();
}

void BindDraw(GLuint framebuffer)
{
    Back().BindDrawFramebuffer(framebuffer);
}

void BindRead(GLuint framebuffer)
{
    Back().BindReadFramebuffer(framebuffer);
}

// A discard is only a hint that the contents are no longer needed, so leaving it out costs speed,
// not correctness. Afterwards the named attachments are undefined and must not be read.
void Discard(GLenum target, GLsizei count, const GLenum* attachments)
{
    if (g_DiscardSupported)
        G().glInvalidateFramebuffer(target, count, attachments);
}

// Texture binds behind the device's back: it must forget its shadow.
void AfterDirectGL()
{
    Back().InvalidateDeviceState();
}

// The back end works on a uint32_t copy, and what it leaves there is written back to the caller's
// name.
void DeleteFramebuffer(GLuint& name)
{
    uint32_t n = name;
    Back().DeleteFramebuffer(n);
    name = n;
}

// Pass the existing surface as reuse to have it carried over, or null to ask for a new one. A
// renderbuffer of 0 means there is none to wrap, as with a texture target or the window's own
// buffers.
RenderSurfaceBase* MakeSurface(RenderSurfaceBase* reuse, bool color, uint32_t renderbuffer, uint32_t format,
                               uint32_t width, uint32_t height, int samples)
{
    return Back().MakeSurface(reuse, color, renderbuffer, format, width, height, samples);
}

// Takes the pointer by reference so that the back end can change the caller's copy.
// BuildEngineBuffersGLES calls it with null pointers on a first build.
void DestroySurface(RenderSurfaceBase*& surface)
{
    Back().DestroySurface(surface);
}

// The main view's size in points, which overlays are measured in; the
// screen's when there is no view.
void MainViewPoints(const VeltoDisplaySurfaceGLES* s, double& width, double& height)
{
    MainViewPointSize(int(s->systemWidth), int(s->systemHeight), width, height);
}
} // namespace

// Makes a context current for the length of a block. A null context leaves the current one in
// place, so functions using this scope must cope with that.
GLESContextScope::GLESContextScope(eagl::EAGLContext* context)
{
    m_Previous = eagl::EAGLContext::CurrentContext();
    // When the context is already current nothing is switched, here or in the destructor, so
    // nested scopes on one surface cost next to nothing.
    if (context != nullptr && context != m_Previous)
    {
        eagl::EAGLContext::SetCurrentContext(context);
        m_Changed = true;
    }
}

// The api is checked before the cast because a Metal record has no context field. Null and Metal
// surfaces become a null context, which changes nothing.
GLESContextScope::GLESContextScope(VeltoDisplaySurfaceBase* surface)
    : GLESContextScope(surface != nullptr && surface->api != apiMetal
                           ? static_cast<VeltoDisplaySurfaceGLES*>(surface)->context
                           : nullptr)
{
}

GLESContextScope::~GLESContextScope()
{
    // The earlier context may have been null; then none is current again afterwards.
    if (m_Changed)
        eagl::EAGLContext::SetCurrentContext(m_Previous);
}

// Reads one error per call, which also clears that error in GL. It prints and carries on, so a
// failed call does not stop a build or a present.
void ReportGLESError(const char* file, int line)
{
    const GLenum error = G().glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", error, file, line);
}
// A macro, so that file and line name the place of the check rather than the function above.
#define GLES_CHK() ReportGLESError(__FILE__, __LINE__)

// Has to run before surfaces are built, because these flags choose the depth format, multisampling
// and discards. ES 3 has all three features in its core; ES 2 depends on extensions.
void InitRenderingGLES(int api)
{
    VELTO_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3);
    if (api == apiOpenGLES2)
    {
        auto ext = [](const char* name) { return Back().HasExtension(name); };
        g_DiscardSupported = ext("GL_EXT_discard_framebuffer");
        g_MultisampleSupported = ext("GL_APPLE_framebuffer_multisample");
        g_PackedDepthStencil = ext("GL_OES_packed_depth_stencil");
    }
    else
        g_DiscardSupported = g_MultisampleSupported = g_PackedDepthStencil = true;
}

bool IsGLESMultisamplingSupported()
{
    return g_MultisampleSupported;
}

// Contexts in one sharegroup must use the same API version, so a given shared context decides it
// and api counts only without one. The caller owns the returned pointer; DisplayConnection puts it
// into a unique_ptr.
eagl::EAGLContext* MakeSharedGLESContext(eagl::EAGLContext* shared, int api)
{
    const eagl::EAGLRenderingAPI which =
        shared != nullptr ? shared->GetAPI()
                          : (api == apiOpenGLES2 ? eagl::kEAGLRenderingAPIOpenGLES2 : eagl::kEAGLRenderingAPIOpenGLES3);
    return eagl::EAGLContext::Create(which, shared != nullptr ? shared->GetSharegroup() : nullptr).release();
}

// True when a frame needs no image between the engine and the window. A 640 x 360 target on a 1280
// x 720 screen needs a scaling blit, and 4 samples need a resolve, so both rule it out. Callers
// compare the answer with drawsIntoWindow and rebuild when they differ.
bool WantsWindowDrawingGLES(const VeltoDisplaySurfaceGLES* s)
{
    return s->layer != nullptr && s->context != nullptr && eagl::CanDrawIntoWindow(*s->layer) &&
           s->targetWidth == s->systemWidth && s->targetHeight == s->systemHeight && !s->useCVTextureCache &&
           !(g_MultisampleSupported && s->msaaSamples > 1) && !RenderDelegateWantsResolvedFrames() &&
           !Back().BackBufferWantedInAnotherTarget();
}

bool HasSystemSurfaceGLES(const VeltoDisplaySurfaceGLES* s)
{
    // While drawing into the window systemFB is 0, so that value alone does not mean the surface
    // is missing.
    return s->systemFB != 0 || s->drawsIntoWindow;
}

// Also works on a surface that was never built, and is called that way before the first build.
void ReleaseSystemSurfaceGLES(VeltoDisplaySurfaceGLES* s)
{
    GLESContextScope scope(s);
    if (s->drawsIntoWindow)
    {
        // Detaches the context from the window; from here on framebuffer 0 is not the screen until
        // a build says so.
        s->context->DrawIntoWindow(nullptr);
        s->drawsIntoWindow = false;
    }
    G().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindDraw(0);
    if (s->systemColorRB != 0)
    {
        // RenderbufferStorageFromDrawable acts on the bound renderbuffer, so it is bound again to
        // let go of the layer before it is deleted.
        G().glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRB);
        s->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        G().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        G().glDeleteRenderbuffers(1, &s->systemColorRB);
        s->systemColorRB = 0;
    }
    // With neither a target nor a multisample framebuffer, depth was attached to the system
    // framebuffer and goes with it. Otherwise it belongs to an offscreen framebuffer and stays.
    // Callers that rebuild the system surface rebuild depth afterwards.
    if (s->targetFB == 0 && s->msaaFB == 0 && s->depthRB != 0)
    {
        G().glDeleteRenderbuffers(1, &s->depthRB);
        s->depthRB = 0;
    }
    DeleteFramebuffer(s->systemFB);
    GLES_CHK();
}

// The layer and context must be set, and the layer must already have its pixel size, since the
// renderbuffer storage comes from it.
void BuildSystemSurfaceGLES(VeltoDisplaySurfaceGLES* s)
{
    ReleaseSystemSurfaceGLES(s);
    GLESContextScope scope(s);
    s->layer->SetOpaque(true);
    s->layer->SetDrawableProperties(false, eagl::kEAGLColorFormatRGBA8);
    // Set before the early return because the engine buffers need the format in both modes.
    // BuildTargetSurfaceGLES also uses it for multisample storage, so the system surface comes
    // first.
    s->colorFormat = kColorFormat;
    // Straight into the window when allowed: the present blits nothing.
    if (WantsWindowDrawingGLES(s) && s->context->DrawIntoWindow(s->layer))
    {
        // DrawIntoWindow can refuse even when the conditions hold; the code then falls through to
        // the offscreen renderbuffer.
        s->drawsIntoWindow = true;
        // The device's shadow of the binding: framebuffer 0 is now the window's.
        BindDraw(0);
        AfterDirectGL();
        GLES_CHK();
        return;
    }
    G().glGenRenderbuffers(1, &s->systemColorRB);
    G().glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRB);
    s->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, s->layer);
    G().glGenFramebuffers(1, &s->systemFB);
    BindDraw(s->systemFB);
    G().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->systemColorRB);
    GLES_CHK();
}

void ReleaseTargetSurfaceGLES(VeltoDisplaySurfaceGLES* s)
{
    GLESContextScope scope(s);
    // A texture from the texture cache is not deleted here but left to ReleaseSurfaceTextureCache.
    // The test has to come before that call, while textureCacheTexture still tells the two kinds
    // apart.
    if (s->targetColorRT != 0 && s->textureCacheTexture == nullptr)
        G().glDeleteTextures(1, &s->targetColorRT);
    s->targetColorRT = 0;
    // Both bindings are dropped first, so no framebuffer about to be deleted is still in use.
    BindDraw(0);
    BindRead(0);
    ReleaseSurfaceTextureCache(s);
    DeleteFramebuffer(s->targetFB);
    if (s->msaaColorRB != 0)
        G().glDeleteRenderbuffers(1, &s->msaaColorRB);
    s->msaaColorRB = 0;
    DeleteFramebuffer(s->msaaFB);
    AfterDirectGL();
    GLES_CHK();
}

// On a 1334 x 750 screen, a 667 x 375 target gets a texture and targetFB. A full-size one with 4
// samples gets just msaaFB, and a small one with 4 samples gets both. A full-size target without
// samples or cache gets neither, and the system surface is drawn into directly.
void BuildTargetSurfaceGLES(VeltoDisplaySurfaceGLES* s)
{
    ReleaseTargetSurfaceGLES(s);
    GLESContextScope scope(s);
    const GLsizei w = static_cast<GLsizei>(s->targetWidth), h = static_cast<GLsizei>(s->targetHeight);
    if (s->targetWidth != s->systemWidth || s->targetHeight != s->systemHeight || s->useCVTextureCache)
    {
        if (BuildSurfaceCacheTexture(s, w, h))
            s->targetColorRT = GetGLTextureFromCVTextureCache(s->textureCacheTexture);
        else
        {
            G().glGenTextures(1, &s->targetColorRT);
            GLint previous = 0;
            // The engine may have a texture bound here, so the binding is saved and put back after
            // the upload.
            G().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
            G().glBindTexture(GL_TEXTURE_2D, s->targetColorRT);
            // The default minification filter expects mipmaps, which this texture lacks, and ES 2
            // requires edge clamping for sizes that are not powers of two. Without these settings
            // the texture could not be sampled.
            G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            G().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // A null pointer reserves storage without filling it; the contents are undefined until
            // the first frame is drawn.
            G().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            G().glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        }
        G().glGenFramebuffers(1, &s->targetFB);
        BindDraw(s->targetFB);
        G().glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->targetColorRT, 0);
    }
    // Counts of 0 and 1 both mean no multisampling, here and in the depth and present code.
    if (g_MultisampleSupported && s->msaaSamples > 1)
    {
        G().glGenRenderbuffers(1, &s->msaaColorRB);
        G().glGenFramebuffers(1, &s->msaaFB);
        BindDraw(s->msaaFB);
        G().glBindRenderbuffer(GL_RENDERBUFFER, s->msaaColorRB);
        // Storage must be as large as the target, because the resolve copies one to one.
        G().glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->msaaSamples, s->colorFormat, w, h);
        G().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->msaaColorRB);
    }
    AfterDirectGL();
    GLES_CHK();
}

void ReleaseDepthBufferGLES(VeltoDisplaySurfaceGLES* s)
{
    GLESContextScope scope(s);
    if (s->depthRB != 0)
        G().glDeleteRenderbuffers(1, &s->depthRB);
    s->depthRB = 0;
    GLES_CHK();
}

void BuildDepthBufferGLES(VeltoDisplaySurfaceGLES* s)
{
    ReleaseDepthBufferGLES(s);
    // Tested after the release, so switching depth off also frees the old buffer.
    if (s->disableDepthAndStencil)
        return;
    GLESContextScope scope(s);
    // Chosen before the window case returns: BuildEngineBuffersGLES passes this format on for the
    // window's own depth although depthRB is 0.
    s->depthFormat = g_PackedDepthStencil ? 0x88F0 : 0x81A6;
    // The window's surface has its own (a window drawn into has no target).
    if (s->drawsIntoWindow && s->msaaFB == 0 && s->targetFB == 0)
        return;
    const GLsizei w = static_cast<GLsizei>(s->targetWidth), h = static_cast<GLsizei>(s->targetHeight);
    G().glGenRenderbuffers(1, &s->depthRB);
    G().glBindRenderbuffer(GL_RENDERBUFFER, s->depthRB);
    // GL requires the attachments of a framebuffer to agree on their sample count, so this test
    // matches the one for the colour buffer in BuildTargetSurfaceGLES.
    if (!g_MultisampleSupported || s->msaaSamples <= 1)
        G().glRenderbufferStorage(GL_RENDERBUFFER, s->depthFormat, w, h);
    else
        G().glRenderbufferStorageMultisample(GL_RENDERBUFFER, s->msaaSamples, s->depthFormat, w, h);
    // Depth goes where the engine draws: the multisample framebuffer first, then the target, then
    // the system one. BuildEngineBuffersGLES picks in the same order, and the two must stay in
    // step.
    const GLuint fb = s->msaaFB != 0 ? s->msaaFB : (s->targetFB != 0 ? s->targetFB : s->systemFB);
    BindDraw(fb);
    G().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthRB);
    // With a packed format one renderbuffer serves both attachments; otherwise there is no
    // stencil.
    if (g_PackedDepthStencil)
        G().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s->depthRB);
    GLES_CHK();
}

// Some of these may be null: resolvedColorBuffer, for one, is made only when there is both a
// multisample and a target framebuffer.
void ReleaseEngineBuffersGLES(VeltoDisplaySurfaceGLES* s)
{
    DestroySurface(s->colorBuffer);
    DestroySurface(s->systemColorBuffer);
    DestroySurface(s->depthBuffer);
    DestroySurface(s->systemDepthBuffer);
    DestroySurface(s->resolvedColorBuffer);
}

// Describes the GL objects to the engine and makes them its back buffer. Run it after any other
// piece is rebuilt, since the surfaces here carry GL names, formats and sizes.
void BuildEngineBuffersGLES(VeltoDisplaySurfaceGLES* s)
{
    GLuint sourceFB;
    uint32_t renderbuffer;
    // The target's colour is a texture, so it has no renderbuffer to pass. When drawing into the
    // window both values are 0.
    if (s->msaaFB != 0)
        sourceFB = s->msaaFB, renderbuffer = s->msaaColorRB;
    else if (s->targetFB != 0)
        sourceFB = s->targetFB, renderbuffer = 0;
    else
        sourceFB = s->systemFB, renderbuffer = s->systemColorRB;
    // The colour and depth surfaces are passed back in for reuse, unlike the system ones below,
    // which are destroyed and made again.
    RenderSurfaceBase* color = MakeSurface(s->colorBuffer, true, renderbuffer, s->colorFormat, s->targetWidth,
                                           s->targetHeight, s->msaaSamples);
    s->colorBuffer = color;
    // The window's depth has no renderbuffer name, so the format alone tells the engine it exists:
    // 0 with depthFormat means the window's depth, 0 with 0 means none.
    const bool windowDepth = s->drawsIntoWindow && !s->disableDepthAndStencil;
    RenderSurfaceBase* depth =
        MakeSurface(s->depthBuffer, false, s->depthRB, s->depthRB != 0 || windowDepth ? s->depthFormat : 0,
                    s->targetWidth, s->targetHeight, s->msaaSamples);
    s->depthBuffer = depth;
    Back().SetBackBufferSurfaces(color, depth, sourceFB);
    // The screen gets surfaces of its own only when the engine draws somewhere else; otherwise
    // colorBuffer already is the screen.
    if (s->msaaFB != 0 || s->targetFB != 0)
    {
        DestroySurface(s->systemColorBuffer);
        DestroySurface(s->systemDepthBuffer);
        s->systemColorBuffer =
            MakeSurface(nullptr, true, s->systemColorRB, s->colorFormat, s->systemWidth, s->systemHeight, 1);
        // No depth is kept for the screen in this case, hence renderbuffer and format 0.
        s->systemDepthBuffer = MakeSurface(nullptr, false, 0, 0, s->systemWidth, s->systemHeight, 1);
        DestroySurface(s->resolvedColorBuffer);
        // With multisampling but no target the resolve goes straight into the system framebuffer,
        // so no separate resolved image exists.
        if (s->msaaFB != 0 && s->targetFB != 0)
            s->resolvedColorBuffer =
                MakeSurface(nullptr, true, 0, s->colorFormat, s->targetWidth, s->targetHeight, 1);
    }
    else
    {
        DestroySurface(s->systemColorBuffer);
        DestroySurface(s->systemDepthBuffer);
        DestroySurface(s->resolvedColorBuffer);
    }
}

// Finishes a frame for PresentSurfaceGLES, and the order matters: resolve samples, tell the
// delegate, scale to the screen, draw overlays on top, discard, then bind the engine's framebuffer
// again.
void PreparePresentGLES(VeltoDisplaySurfaceGLES* s, bool showsOverlays)
{
    // all + 1 skips the colour entry, so with a count of 2 it names depth and stencil.
    const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    // The screen is only looked at when the present reads it back or shows
    // it in a window: the resolve and the scaling blit are for those frames
    // alone.
    const bool shown = s->layer == nullptr || s->layer->ShowsNextPresentedFrame();
    if (shown && g_MultisampleSupported && s->msaaSamples > 1)
    {
        GLESContextScope scope(s);
        BindRead(s->msaaFB);
        BindDraw(s->targetFB != 0 ? s->targetFB : s->systemFB);
        // Only colour is resolved, so multisampled depth and stencil can be dropped before the
        // blit.
        Discard(GL_READ_FRAMEBUFFER, 2, all + 1);
        const GLint w = static_cast<GLint>(s->targetWidth), h = static_cast<GLint>(s->targetHeight);
        // GL resolves samples only between equal rectangles, which is why a smaller target is
        // scaled in a second blit.
        G().glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Resolved, and not yet scaled into the screen.
    NotifyRenderDelegateFrameResolved();
    if (shown && s->targetFB != 0 && s->systemFB != 0)
    {
        // Scale the target into the screen.
        GLESContextScope scope(s);
        BindRead(s->targetFB);
        BindDraw(s->systemFB);
        // Stretches the whole target over the whole screen, for example 667 x 375 onto 1334 x 750,
        // with linear filtering to smooth the enlargement.
        G().glBlitFramebuffer(0, 0, static_cast<GLint>(s->targetWidth), static_cast<GLint>(s->targetHeight), 0, 0,
                          static_cast<GLint>(s->systemWidth), static_cast<GLint>(s->systemHeight), GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    }
    // Drawn after the scaling, so overlays keep the screen's full resolution and are not covered
    // by the blit.
    if (shown && showsOverlays && HasSystemSurfaceGLES(s))
    {
        const std::vector<ShellOverlay> overlays = CollectShellOverlays();
        if (!overlays.empty())
        {
            GLESContextScope scope(s);
            double pw = 0, ph = 0;
            MainViewPoints(s, pw, ph);
            DrawShellOverlaysGLES(s->systemFB, int(s->systemWidth), int(s->systemHeight), pw, ph, overlays);
        }
    }
    if (g_DiscardSupported)
    {
        GLESContextScope scope(s);
        if (s->msaaFB != 0)
        {
            // The colour has been resolved by now if the frame is shown, so all three attachments
            // can go.
            BindRead(s->msaaFB);
            Discard(GL_READ_FRAMEBUFFER, 3, all);
        }
        if (s->targetFB != 0)
        {
            BindDraw(s->targetFB);
            Discard(GL_DRAW_FRAMEBUFFER, 3, all);
        }
        BindDraw(s->systemFB);
        // Framebuffer 0 names its buffers apart.
        const GLenum window[2] = {GL_DEPTH, GL_STENCIL};
        // Colour is left out here because the present still has to show it.
        Discard(GL_DRAW_FRAMEBUFFER, 2, s->drawsIntoWindow ? window : all + 1);
    }
    // The device keeps drawing into its back buffer without binding it again:
    // leave that one bound, not the screen's.
    if (s->msaaFB != 0 || s->targetFB != 0)
    {
        GLESContextScope scope(s);
        // The same order as in BuildEngineBuffersGLES, so this is the framebuffer the device was
        // given as its back buffer.
        const GLuint renderFB = s->msaaFB != 0 ? s->msaaFB : s->targetFB;
        BindRead(renderFB);
        BindDraw(renderFB);
    }
    GLES_CHK();
}

// Uploads each overlay into one temporary texture and blits it onto framebuffer, which may be 0
// for the window. Width and height are pixels; the points sizes are the view's, used to place the
// overlays.
void DrawShellOverlaysGLES(unsigned framebuffer, int width, int height, double pointsWidth, double pointsHeight,
                           const std::vector<ShellOverlay>& overlays)
{
    // Writing !(x > 0) also turns away NaN, which x <= 0 would let through.
    if (overlays.empty() || width <= 0 || height <= 0 || !(pointsWidth > 0) || !(pointsHeight > 0))
        return;
    // Framebuffer blits and the unpack state below are OpenGL ES 3.
    const eagl::EAGLContext* current = eagl::EAGLContext::CurrentContext();
    if (current == nullptr || current->GetAPI() == eagl::kEAGLRenderingAPIOpenGLES2)
        return;
    GLint previousTexture = 0;
    G().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    const GLboolean scissor = G().glIsEnabled(GL_SCISSOR_TEST);
    // Blits are clipped by the scissor rectangle, so an engine scissor still enabled would cut the
    // overlays off.
    G().glDisable(GL_SCISSOR_TEST);
    // With an unpack buffer bound, GL would take the pixel pointer below as an offset into that
    // buffer.
    G().glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    G().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row length of 0 means rows are packed tightly at the width of the upload.
    G().glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLuint texture = 0, readFB = 0;
    G().glGenTextures(1, &texture);
    G().glGenFramebuffers(1, &readFB);
    G().glBindTexture(GL_TEXTURE_2D, texture);
    for (const ShellOverlay& overlay : overlays)
    {
        // Only what lies on the screen is blitted.
        ShellOverlayPlacement at;
        if (!PlaceShellOverlay(overlay, width, height, pointsWidth, pointsHeight, at))
            continue;
        const int x0 = at.x0, y0 = at.y0, x1 = at.x1, y1 = at.y1;
        // The c values are the part on the screen. With x0 = -20 and cx0 = 0 the copy starts at
        // source column 20. On a 1000-pixel-high screen, rows 100 to 200 from the top land on GL
        // rows 900 down to 800.
        const int cx0 = at.cx0, cy0 = at.cy0, cx1 = at.cx1, cy1 = at.cy1;
        // Composed at its full size even if partly off the screen, so the source offsets of the
        // blit count from the overlay's own corner.
        const std::vector<uint8_t> pixels = ComposeShellOverlay(overlay, x1 - x0, y1 - y0, at.scale);
        G().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, x1 - x0, y1 - y0, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        BindRead(readFB);
        G().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        BindDraw(framebuffer);
        // The first row uploaded is the overlay's top: GL's rows go up, the
        // view's down, so the blit turns it over.
        G().glBlitFramebuffer(cx0 - x0, cy0 - y0, cx1 - x0, cy1 - y0, cx0, height - cy0, cx1, height - cy1,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Moves the read binding off readFB before it is deleted and leaves it on the framebuffer just
    // drawn.
    BindRead(framebuffer);
    DeleteFramebuffer(readFB);
    G().glDeleteTextures(1, &texture);
    G().glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    if (scissor)
        G().glEnable(GL_SCISSOR_TEST);
    AfterDirectGL();
    GLES_CHK();
}

// Shows overlays over plain black, with no engine frame beneath them. Without overlays nothing is
// cleared or presented, so the last picture stays.
void PresentShellOverlaysOnlyGLES(VeltoDisplaySurfaceGLES* s, const std::vector<ShellOverlay>& overlays)
{
    if (s->context == nullptr || !HasSystemSurfaceGLES(s) || overlays.empty())
        return;
    {
        GLESContextScope scope(s);
        BindDraw(s->systemFB);
        const GLboolean scissor = G().glIsEnabled(GL_SCISSOR_TEST);
        // Clearing obeys the scissor too; it is switched off so that the whole screen turns black,
        // then restored.
        G().glDisable(GL_SCISSOR_TEST);
        G().glClearColor(0, 0, 0, 1);
        G().glClear(GL_COLOR_BUFFER_BIT);
        if (scissor)
            G().glEnable(GL_SCISSOR_TEST);
        double pw = 0, ph = 0;
        MainViewPoints(s, pw, ph);
        DrawShellOverlaysGLES(s->systemFB, int(s->systemWidth), int(s->systemHeight), pw, ph, overlays);
    }
    PresentSurfaceGLES(s);
}

// False comes only from a failed window present and tells DisplayConnection::Present to rebuild
// the system surface. Having no context or no renderbuffer returns true, since there is nothing to
// show and a rebuild is not called for.
bool PresentSurfaceGLES(VeltoDisplaySurfaceGLES* s)
{
    if (s->context == nullptr)
        return true;
    GLESContextScope scope(s);
    if (s->drawsIntoWindow)
        return s->context->PresentWindow();
    if (s->systemColorRB == 0)
        return true;
    // PresentRenderbuffer shows whichever renderbuffer is bound, and other code may have bound a
    // different one since the build.
    G().glBindRenderbuffer(GL_RENDERBUFFER, s->systemColorRB);
    s->context->PresentRenderbuffer(GL_RENDERBUFFER);
    GLES_CHK();
    return true;
}
