// Contexts come from EGL on Mesa's surfaceless platform: no window system and
// no surface; the "screen" is a renderbuffer whose storage this layer gives.
// In a windowed run the display is the window's, and presenting a layer shown
// in the window blits its renderbuffer into the window's surface and swaps;
// a layer nobody reads back may instead be drawn into the window's surface
// itself, its present the swap alone.
#include "Platform/eagl/EAGL.h"

#include "Platform/uikit/AspectFit.h"
#include "Platform/uikit/Window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <string>

namespace eagl
{
namespace
{
struct Display
{
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
    // A windowed run's: the window's surface and the config every context
    // takes, so that each can draw into the surface.
    EGLSurface window = EGL_NO_SURFACE;
    EGLint windowConfigId = 0;
    bool windowHasDepthStencil = false;
};

// Set by AdoptCurrentWindowSurface before the display is first asked for.
Display gAdopted;
std::atomic<bool> gDisplayAsked{false};
std::atomic<uint64_t> gWindowSwaps{0};
std::atomic<uint64_t> gWindowDrawnSwaps{0};
// The one context whose framebuffer 0 is the window's surface.
std::atomic<EAGLContext*> gWindowDrawer{nullptr};

thread_local EAGLContext* tCurrent = nullptr;
thread_local std::string tLastError;

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Mesa's software rasterizer starts a thread per processor the process may
// run on, which leaves the thread that records the frame none of its own:
// while a submitted part of the frame is drawn, the next one waits for a
// core. One processor is kept for it, unless the user chose a count.
void KeepAProcessorForTheRenderingThread()
{
    if (std::getenv("LP_NUM_THREADS") != nullptr)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    const int count = CPU_COUNT(&allowed);
    if (count < 2)
        return;
    char value[16];
    std::snprintf(value, sizeof(value), "%d", count - 1);
    setenv("LP_NUM_THREADS", value, 0);
}

Display& GetDisplay()
{
    static Display instance;
    static std::once_flag once;
    std::call_once(once, [] {
        gDisplayAsked = true;
        if (gAdopted.display != EGL_NO_DISPLAY)
        {
            instance = gAdopted;
            return;
        }
        KeepAProcessorForTheRenderingThread();
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        EGLDisplay display = EGL_NO_DISPLAY;
        if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
            display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            instance.error = "EGL has no surfaceless platform display";
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor))
        {
            instance.error = "eglInitialize failed";
            return;
        }
        if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        {
            instance.error = "EGL lacks EGL_KHR_surfaceless_context";
            return;
        }
        instance.display = display;
    });
    return instance;
}

EGLConfig ChooseConfig(EGLDisplay display, EAGLRenderingAPI api)
{
    if (api != kEAGLRenderingAPIOpenGLCore && GetDisplay().windowConfigId != 0)
    {
        // The window's config: a context of another could not draw into it.
        const EGLint byId[] = {EGL_CONFIG_ID, GetDisplay().windowConfigId, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (eglChooseConfig(display, byId, &config, 1, &count) && count == 1)
            return config;
    }
    const EGLint renderable = api == kEAGLRenderingAPIOpenGLCore   ? EGL_OPENGL_BIT
                              : api == kEAGLRenderingAPIOpenGLES3 ? EGL_OPENGL_ES3_BIT
                                                                  : EGL_OPENGL_ES2_BIT;
    // No surface is ever made, so any surface type will do (the default
    // asks for windows, which this platform has none of).
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE, renderable, EGL_RED_SIZE, 8,
                                 EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

EGLContext MakeEGLContext(EGLDisplay display, EAGLRenderingAPI api, EGLContext share)
{
    EGLConfig config = ChooseConfig(display, api);
    if (config == nullptr)
        return EGL_NO_CONTEXT;
    if (api == kEAGLRenderingAPIOpenGLCore)
    {
        if (!eglBindAPI(EGL_OPENGL_API))
            return EGL_NO_CONTEXT;
        static const EGLint kVersions[][2] = {{4, 5}, {4, 3}, {4, 1}, {3, 3}, {3, 2}};
        EGLContext context = EGL_NO_CONTEXT;
        for (const EGLint* v : kVersions)
        {
            const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, v[0], EGL_CONTEXT_MINOR_VERSION, v[1],
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
            context = eglCreateContext(display, config, share, attributes);
            if (context != EGL_NO_CONTEXT)
                break;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        return context;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == kEAGLRenderingAPIOpenGLES3 ? 3 : 2, EGL_NONE};
    return eglCreateContext(display, config, share, attributes);
}
} // namespace

// Objects are shared among the contexts of one group. EGL shares through a
// live context, so the group keeps a small root context of its own for as
// long as any member lives.
class EAGLSharegroup : public std::enable_shared_from_this<EAGLSharegroup>
{
public:
    EGLContext root = EGL_NO_CONTEXT;
    EAGLRenderingAPI api = kEAGLRenderingAPIOpenGLES3;
    ~EAGLSharegroup()
    {
        if (root != EGL_NO_CONTEXT)
            eglDestroyContext(GetDisplay().display, root);
    }
};

bool IsAvailable()
{
    return GetDisplay().display != EGL_NO_DISPLAY;
}

const char* GetLastError()
{
    if (!GetDisplay().error.empty())
        return GetDisplay().error.c_str();
    return tLastError.c_str();
}

bool AdoptCurrentWindowSurface()
{
    tLastError.clear();
    if (gDisplayAsked)
    {
        tLastError = "the EGL display was set up before the window's was adopted";
        return false;
    }
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLContext context = eglGetCurrentContext();
    EGLint configId = 0;
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglQueryContext(display, context, EGL_CONFIG_ID, &configId))
    {
        tLastError = "no EGL window context is current";
        return false;
    }
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    {
        tLastError = "the window's EGL display lacks EGL_KHR_surfaceless_context";
        return false;
    }
    // The surface is made current with each present, by whichever thread
    // presents: the window code's context lets go of it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    gAdopted.display = display;
    gAdopted.window = surface;
    gAdopted.windowConfigId = configId;
    // The engine's frames test depth and stencil: drawn into the window,
    // they need the window's own.
    const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0, depth = 0, stencil = 0;
    if (eglChooseConfig(display, byId, &config, 1, &count) && count == 1 &&
        eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth) &&
        eglGetConfigAttrib(display, config, EGL_STENCIL_SIZE, &stencil))
        gAdopted.windowHasDepthStencil = depth >= 24 && stencil >= 8;
    return true;
}

bool HasWindowSurface()
{
    return gDisplayAsked ? GetDisplay().window != EGL_NO_SURFACE : gAdopted.window != EGL_NO_SURFACE;
}

uint64_t GetWindowSwapCount()
{
    return gWindowSwaps;
}

uint64_t GetWindowDrawnSwapCount()
{
    return gWindowDrawnSwaps;
}

std::unique_ptr<EAGLContext> EAGLContext::Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup)
{
    tLastError.clear();
    Display& d = GetDisplay();
    if (d.display == EGL_NO_DISPLAY)
        return nullptr;

    std::shared_ptr<EAGLSharegroup> group;
    if (sharegroup != nullptr)
        group = sharegroup->shared_from_this();
    else
    {
        group = std::make_shared<EAGLSharegroup>();
        group->api = api;
        group->root = MakeEGLContext(d.display, api, EGL_NO_CONTEXT);
        if (group->root == EGL_NO_CONTEXT)
        {
            tLastError = "no OpenGL ES " + std::to_string(static_cast<int>(api)) + " context from EGL";
            return nullptr;
        }
    }
    EGLContext context = MakeEGLContext(d.display, api, group->root);
    if (context == EGL_NO_CONTEXT)
    {
        tLastError = "no OpenGL ES " + std::to_string(static_cast<int>(api)) + " context from EGL";
        return nullptr;
    }
    std::unique_ptr<EAGLContext> result(new EAGLContext());
    result->m_API = api;
    result->m_Sharegroup = std::move(group);
    result->m_Context = context;
    return result;
}

EAGLContext::~EAGLContext()
{
    EGLDisplay display = GetDisplay().display;
    if (m_ReadFramebuffer != 0)
    {
        // Framebuffers belong to their context: delete ours inside it.
        EAGLContext* previous = tCurrent;
        if (previous != this)
            SetCurrentContext(this);
        glDeleteFramebuffers(1, &m_ReadFramebuffer);
        SetCurrentContext(previous == this ? nullptr : previous);
    }
    if (tCurrent == this)
        SetCurrentContext(nullptr);
    EAGLContext* self = this;
    gWindowDrawer.compare_exchange_strong(self, nullptr);
    eglDestroyContext(display, static_cast<EGLContext>(m_Context));
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    EGLDisplay display = GetDisplay().display;
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    // EGL makes current (and releases) the context of the thread's bound API.
    const EAGLContext* apiOf = context != nullptr ? context : tCurrent;
    const bool desktop = apiOf != nullptr && apiOf->m_API == kEAGLRenderingAPIOpenGLCore;
    if (desktop)
        eglBindAPI(EGL_OPENGL_API);
    EGLContext handle = context != nullptr ? static_cast<EGLContext>(context->m_Context) : EGL_NO_CONTEXT;
    EGLSurface surface = context != nullptr && context->m_WindowLayer != nullptr ? GetDisplay().window : EGL_NO_SURFACE;
    const bool ok = eglMakeCurrent(display, surface, surface, handle);
    if (desktop)
        eglBindAPI(EGL_OPENGL_ES_API);
    if (!ok)
        return false;
    tCurrent = context;
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return tCurrent;
}

bool EAGLContext::RenderbufferStorageFromDrawable(unsigned target, CAEAGLLayer* layer)
{
    if (tCurrent != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    const unsigned name = static_cast<unsigned>(bound);
    m_Drawables.erase(std::remove_if(m_Drawables.begin(), m_Drawables.end(),
                                     [name](const std::pair<unsigned, CAEAGLLayer*>& d) { return d.first == name; }),
                      m_Drawables.end());
    if (layer == nullptr)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    if (layer->m_Width <= 0 || layer->m_Height <= 0)
        return false;
    const GLenum format = layer->m_ColorFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8;
    glRenderbufferStorage(GL_RENDERBUFFER, format, layer->m_Width, layer->m_Height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    m_Drawables.emplace_back(name, layer);
    return true;
}

namespace
{
void TurnRowsOver(CAEAGLLayer::Frame& frame)
{
    const size_t row = static_cast<size_t>(frame.width) * 4;
    std::vector<uint8_t> swap(row);
    for (int y = 0; y < frame.height / 2; ++y)
    {
        uint8_t* a = frame.pixels.data() + row * static_cast<size_t>(y);
        uint8_t* b = frame.pixels.data() + row * static_cast<size_t>(frame.height - 1 - y);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    frame.bottomRowFirst = false;
}
} // namespace

const CAEAGLLayer::Frame& CAEAGLLayer::GetLastPresentedFrame() const
{
    if (m_Frame.bottomRowFirst)
        TurnRowsOver(m_Frame);
    return m_Frame;
}

bool EAGLContext::PresentRenderbuffer(unsigned target)
{
    if (tCurrent != this || target != GL_RENDERBUFFER)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    CAEAGLLayer* layer = nullptr;
    for (const std::pair<unsigned, CAEAGLLayer*>& d : m_Drawables)
        if (d.first == static_cast<unsigned>(bound))
            layer = d.second;
    if (layer == nullptr)
        return false;

    if (layer->m_ShowsInWindow)
        ShowInWindow(static_cast<unsigned>(bound), *layer);
    if (!layer->KeepsNextPresentedFrame())
    {
        glFlush();
        ++layer->m_PresentCount;
        return true;
    }

    GLint previousRead = 0, previousPack = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    if (m_ReadFramebuffer == 0)
        glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bound);

    CAEAGLLayer::Frame& frame = layer->m_Frame;
    const int w = layer->m_Width, h = layer->m_Height;
    const size_t row = static_cast<size_t>(w) * 4;
    frame.width = w;
    frame.height = h;
    frame.pixels.resize(row * static_cast<size_t>(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (!ok)
        return false;

    // GL reads bottom-up; images are kept top-down.
    frame.bottomRowFirst = true;
    if (!layer->m_CallbackTakesRowsAsRead || !layer->m_OnPresent)
        TurnRowsOver(frame);
    ++layer->m_PresentCount;
    if (layer->m_OnPresent)
        layer->m_OnPresent(frame);
    return true;
}

namespace
{
// Each query of the window's size is a round trip to the X server (EGL asks
// once a dimension). Asked once a presented frame, both dimensions at once:
// the present's own check and the next frame's choice of drawing into the
// window share the answer, which a resize changes by the next present.
bool WindowHasSize(const Display& d, int width, int height)
{
    static EGLSurface askedOf = EGL_NO_SURFACE;
    static uint64_t askedAtSwap = 0;
    static EGLint windowWidth = 0, windowHeight = 0;
    const uint64_t swaps = gWindowSwaps;
    if (askedOf != d.window || askedAtSwap != swaps)
    {
        windowWidth = windowHeight = 0;
        int w = 0, h = 0;
        if (uikit::ScreenWindowPixelSize(&w, &h))
        {
            windowWidth = w;
            windowHeight = h;
        }
        else
        {
            eglQuerySurface(d.display, d.window, EGL_WIDTH, &windowWidth);
            eglQuerySurface(d.display, d.window, EGL_HEIGHT, &windowHeight);
        }
        askedOf = d.window;
        askedAtSwap = swaps;
    }
    return windowWidth == width && windowHeight == height;
}

bool MakeWindowCurrent(const Display& d, EGLContext context)
{
    // The first time a context is made current on a surface, GL sets its
    // viewport and scissor box to the surface's size: the engine's own,
    // which it does not set again, are kept.
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    if (!eglMakeCurrent(d.display, d.window, d.window, context))
    {
        tLastError = "the window's surface cannot be made current";
        return false;
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    static std::once_flag interval;
    // The display link paces the frames; a swap that waited as well would
    // halve the rate whenever the two drift apart.
    std::call_once(interval, [&d] { eglSwapInterval(d.display, 0); });
    return true;
}
} // namespace

bool CanDrawIntoWindow(const CAEAGLLayer& layer)
{
    const Display& d = GetDisplay();
    return d.window != EGL_NO_SURFACE && d.windowHasDepthStencil && layer.ShowsInWindow() &&
           !layer.KeepsPresentedFrames() && WindowHasSize(d, layer.GetPixelWidth(), layer.GetPixelHeight());
}

bool EAGLContext::DrawIntoWindow(CAEAGLLayer* layer)
{
    tLastError.clear();
    if (tCurrent != this)
    {
        tLastError = "the context is not current";
        return false;
    }
    const Display& d = GetDisplay();
    EGLContext context = static_cast<EGLContext>(m_Context);
    if (layer == nullptr)
    {
        if (m_WindowLayer == nullptr)
            return true;
        m_WindowLayer = nullptr;
        gWindowDrawer = nullptr;
        return eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }
    if (m_API == kEAGLRenderingAPIOpenGLCore || !CanDrawIntoWindow(*layer))
    {
        tLastError = "the layer's frames cannot be drawn into the window";
        return false;
    }
    EAGLContext* none = nullptr;
    if (!gWindowDrawer.compare_exchange_strong(none, this) && none != this)
    {
        tLastError = "another context draws into the window";
        return false;
    }
    if (!MakeWindowCurrent(d, context))
    {
        gWindowDrawer = nullptr;
        return false;
    }
    m_WindowLayer = layer;
    return true;
}

bool EAGLContext::PresentWindow()
{
    tLastError.clear();
    if (tCurrent != this || m_WindowLayer == nullptr)
    {
        tLastError = "the context draws into no window";
        return false;
    }
    const Display& d = GetDisplay();
    const int w = m_WindowLayer->m_Width, h = m_WindowLayer->m_Height;
    if (!PutWindowPixels(w, h) && !eglSwapBuffers(d.display, d.window))
    {
        tLastError = "the window's surface did not swap";
        return false;
    }
    ++gWindowSwaps;
    ++gWindowDrawnSwaps;
    ++m_WindowLayer->m_PresentCount;
    return WindowHasSize(d, m_WindowLayer->m_Width, m_WindowLayer->m_Height);
}

namespace
{
bool HasGLExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}
} // namespace

bool EAGLContext::PutWindowPixels(int width, int height)
{
    constexpr GLenum kBGRA = 0x80E1;             // GL_EXT_read_format_bgra
    constexpr GLenum kReverseRowOrder = 0x93A4; // GL_PACK_REVERSE_ROW_ORDER_ANGLE
    // The frame in the window's own byte order (the window's config has
    // alpha, so no per-pixel conversion), shared with the X server: cheaper
    // than a swap, which sends it through the X socket. Where GL can turn the
    // rows as it reads, it reads straight into the shared image.
    if (m_WindowPixelsRefused)
        return false;
    if (m_ReadsRowsReversed < 0)
        m_ReadsRowsReversed = HasGLExtension("GL_ANGLE_pack_reverse_row_order") ? 1 : 0;
    int bytesPerRow = 0;
    uint8_t* image = m_ReadsRowsReversed == 1 ? uikit::ScreenWindowImage(width, height, &bytesPerRow) : nullptr;
    const bool straight = image != nullptr && bytesPerRow % 4 == 0;
    if (!straight)
        m_WindowPixels.resize(size_t(width) * size_t(height) * 4);
    GLint previousRead = 0, previousPack = 4, previousRowLength = 0, previousBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &previousRowLength);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, straight ? bytesPerRow / 4 : 0);
    if (straight)
        glPixelStorei(kReverseRowOrder, GL_TRUE);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glReadPixels(0, 0, width, height, kBGRA, GL_UNSIGNED_BYTE, straight ? image : m_WindowPixels.data());
    const bool read = glGetError() == GL_NO_ERROR;
    if (straight)
        glPixelStorei(kReverseRowOrder, GL_FALSE);
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    glPixelStorei(GL_PACK_ROW_LENGTH, previousRowLength);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (!read && straight)
    {
        // The rows are turned by hand from now on.
        m_ReadsRowsReversed = 0;
        return PutWindowPixels(width, height);
    }
    if (!read)
    {
        // No BGRA read-back here: swaps from now on.
        m_WindowPixelsRefused = true;
        m_WindowPixels = std::vector<uint8_t>();
        return false;
    }
    if (straight)
        return uikit::PutScreenWindowImage(width, height);
    // False where the server shares no memory, or for a frame of another
    // size than the window's (resized: the swap shows it, scaled frames follow).
    return uikit::PutScreenWindowPixels(m_WindowPixels.data(), width, height);
}

bool EAGLContext::ShowInWindow(unsigned renderbuffer, const CAEAGLLayer& layer)
{
    const Display& d = GetDisplay();
    // A context drawing into the window owns it: nothing is blitted over its frames.
    if (d.window == EGL_NO_SURFACE || m_API == kEAGLRenderingAPIOpenGLCore || gWindowDrawer != nullptr)
        return false;
    EGLContext context = static_cast<EGLContext>(m_Context);
    if (!MakeWindowCurrent(d, context))
        return false;

    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    if (m_ReadFramebuffer == 0)
        glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have another size than the screen (a window manager
    // resizes it): the frame is scaled to fit it, its shape kept, black bars
    // beside or above it (the window's input maps through the same place).
    EGLint windowWidth = 0, windowHeight = 0;
    eglQuerySurface(d.display, d.window, EGL_WIDTH, &windowWidth);
    eglQuerySurface(d.display, d.window, EGL_HEIGHT, &windowHeight);
    const bool sameSize = windowWidth == layer.m_Width && windowHeight == layer.m_Height;
    const uikit::FittedRect fit = uikit::FitInside(layer.m_Width, layer.m_Height, windowWidth, windowHeight);
    const GLint left = GLint(std::lround(fit.x)), bottom = GLint(std::lround(fit.y));
    const GLint right = GLint(std::lround(fit.x + fit.width)), top = GLint(std::lround(fit.y + fit.height));
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glDisable(GL_SCISSOR_TEST);
    if (!sameSize)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, layer.m_Width, layer.m_Height, left, bottom, right, top, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    const bool swapped = eglSwapBuffers(d.display, d.window);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    // Back to no surface, so that any thread may present the next frame.
    eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    if (!swapped)
    {
        tLastError = "the window's surface did not swap";
        return false;
    }
    ++gWindowSwaps;
    return true;
}
} // namespace eagl
