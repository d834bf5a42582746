#pragma once
// The platform stand-in for GL contexts and the layer the screen's
// renderbuffer lives in. Contexts are real OpenGL ES contexts from EGL without
// a window system; the layer keeps the last frame presented from it, so that
// a headless run can look at what it drew. A windowed run hands the window's
// EGL surface over first (AdoptCurrentWindowSurface): contexts then come from
// the window's display, and a layer shown in the window copies every frame
// presented from it into the window and swaps.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eagl
{
enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
    // A desktop OpenGL core-profile context (4.5 down to 3.2, the newest the
    // driver gives); not an iOS API, for the desktop-context option.
    kEAGLRenderingAPIOpenGLCore = 100,
};

// Pixel formats of a layer's drawable.
enum EAGLColorFormat
{
    kEAGLColorFormatRGBA8,
    kEAGLColorFormatRGB565,
};

// The surface a context's renderbuffer storage comes from. Its pixel size is
// set by the view that owns it.
class CAEAGLLayer
{
public:
    struct Frame
    {
        int width = 0;
        int height = 0;
        // RGBA8, rows from the top of the image down (bottom row first, as
        // GL reads them, only in a present callback that asked for it).
        std::vector<uint8_t> pixels;
        bool bottomRowFirst = false;
    };
    typedef std::function<void(const Frame&)> PresentCallback;

    void SetPixelSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    int GetPixelWidth() const { return m_Width; }
    int GetPixelHeight() const { return m_Height; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    bool IsOpaque() const { return m_Opaque; }
    void SetDrawableProperties(bool retainedBacking, EAGLColorFormat format)
    {
        m_RetainedBacking = retainedBacking;
        m_ColorFormat = format;
    }
    bool GetRetainedBacking() const { return m_RetainedBacking; }
    EAGLColorFormat GetColorFormat() const { return m_ColorFormat; }

    // Whether a present reads the frame back; off, presenting costs nothing.
    void SetKeepsPresentedFrames(bool keep) { m_KeepFrames = keep; }
    bool KeepsPresentedFrames() const { return m_KeepFrames; }
    // Reads back only the 1st, (k+1)th, (2k+1)th... present; the others cost
    // nothing, as with keeping off.
    void SetKeepEvery(int every) { m_KeepEvery = every < 1 ? 1 : every; }
    // Whether the coming present reads its frame back.
    bool KeepsNextPresentedFrame() const
    {
        return m_KeepFrames && m_PresentCount % static_cast<uint64_t>(m_KeepEvery) == 0;
    }
    // Whether presents are shown in the window (a windowed run's screen).
    void SetShowsInWindow(bool shows) { m_ShowsInWindow = shows; }
    bool ShowsInWindow() const { return m_ShowsInWindow; }
    // Whether anybody looks at the coming present: read back or shown.
    bool ShowsNextPresentedFrame() const { return m_ShowsInWindow || KeepsNextPresentedFrame(); }
    // Runs on the presenting thread after each read-back.
    void SetPresentCallback(PresentCallback callback) { m_OnPresent = std::move(callback); }
    // The callback is handed the rows as GL read them, bottom row first: a
    // taker that writes them out from the bottom up is spared turning them
    // over. The last frame is turned the first time it is asked for.
    void SetCallbackTakesRowsAsRead(bool asRead) { m_CallbackTakesRowsAsRead = asRead; }

    const Frame& GetLastPresentedFrame() const;
    uint64_t GetPresentCount() const { return m_PresentCount; }

private:
    friend class EAGLContext;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Opaque = false;
    bool m_RetainedBacking = false;
    EAGLColorFormat m_ColorFormat = kEAGLColorFormatRGBA8;
    bool m_KeepFrames = true;
    bool m_ShowsInWindow = false;
    int m_KeepEvery = 1;
    PresentCallback m_OnPresent;
    bool m_CallbackTakesRowsAsRead = false;
    mutable Frame m_Frame;
    uint64_t m_PresentCount = 0;
};

class EAGLSharegroup;

class EAGLContext
{
public:
    // A new context of the API, sharing objects with the sharegroup when one
    // is given; null when the driver offers no such context.
    static std::unique_ptr<EAGLContext> Create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    // Per thread, as the platform has it; null clears the thread's context.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    EAGLRenderingAPI GetAPI() const { return m_API; }
    EAGLSharegroup* GetSharegroup() const { return m_Sharegroup.get(); }

    // Gives the bound renderbuffer (target GL_RENDERBUFFER) colour storage of
    // the layer's pixel size; a null layer detaches the storage. The context
    // must be current.
    bool RenderbufferStorageFromDrawable(unsigned target, CAEAGLLayer* layer);
    // Shows the bound renderbuffer's contents on its layer: reads them back
    // when the layer keeps frames. The context must be current.
    bool PresentRenderbuffer(unsigned target);

    // Draws the layer's frames straight into the window's surface: this
    // context's framebuffer 0 becomes the window's from now on, and a present
    // is the swap alone. Null goes back to offscreen renderbuffers. The
    // context must be current; false (GetLastError says why) when the layer
    // cannot be drawn so (CanDrawIntoWindow) or another context draws there.
    bool DrawIntoWindow(CAEAGLLayer* layer);
    bool DrawsIntoWindow() const { return m_WindowLayer != nullptr; }
    // The context's own copy of window frames: empty where GL reads them
    // straight into the window's shared memory.
    size_t GetWindowPixelsBytes() const { return m_WindowPixels.size(); }
    // Swaps what was drawn into the window. False when it did not swap, or
    // the window no longer has the layer's size (offscreen drawing, which
    // scales, is then due).
    bool PresentWindow();

    // The EGL context handle, for code that needs the raw one.
    void* GetNativeHandle() const { return m_Context; }

private:
    EAGLContext() = default;
    struct Attachment;
    // Blits the renderbuffer into the window's surface and swaps.
    bool ShowInWindow(unsigned renderbuffer, const CAEAGLLayer& layer);
    // Shows the window surface's frame through the window's shared memory;
    // false where there is none (the swap shows it then).
    bool PutWindowPixels(int width, int height);

    EAGLRenderingAPI m_API = kEAGLRenderingAPIOpenGLES3;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    void* m_Context = nullptr;
    // Renderbuffer name -> the layer its storage came from.
    std::vector<std::pair<unsigned, CAEAGLLayer*>> m_Drawables;
    unsigned m_ReadFramebuffer = 0;
    CAEAGLLayer* m_WindowLayer = nullptr;
    std::vector<uint8_t> m_WindowPixels;
    bool m_WindowPixelsRefused = false;
    // GL_ANGLE_pack_reverse_row_order: -1 not asked yet.
    int m_ReadsRowsReversed = -1;
};

// Whether this machine can make GL contexts at all (EGL display and driver).
bool IsAvailable();
// Why the last context creation or the display set-up failed ("" when it did not).
const char* GetLastError();

// Takes the EGL display, window surface and config of the context current on
// this thread (the window's own, made by the window code) for every context
// from now on, and releases that context from the thread. Must come before
// anything else here asks for the display; false, with GetLastError, when no
// window context is current, the display was set up already, or the display
// cannot make contexts without a surface.
bool AdoptCurrentWindowSurface();
bool HasWindowSurface();
// Frames swapped into the window so far, and of them those drawn straight
// into it (DrawIntoWindow).
uint64_t GetWindowSwapCount();
uint64_t GetWindowDrawnSwapCount();
// Whether the layer's frames can go straight into the window: it is shown
// there and never read back, the window has its pixel size, and the window's
// surface has the depth and stencil an offscreen frame would have.
bool CanDrawIntoWindow(const CAEAGLLayer& layer);
} // namespace eagl
