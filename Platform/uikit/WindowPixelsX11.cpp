// Frames put into the window through X shared memory: the X server copies
// them from a segment both sides map, where a swap of a window surface
// would send every pixel through the socket (and a virtual server takes
// fresh pages for each such request).
#include "Platform/uikit/Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace uikit
{
namespace
{
struct SharedImage
{
    ::Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    bool refused = false;
};
SharedImage gShared;

bool gAttachFailed = false;
int NoteAttachError(::Display*, XErrorEvent*)
{
    gAttachFailed = true;
    return 0;
}

void Release()
{
    SharedImage& s = gShared;
    if (s.image != nullptr)
    {
        XShmDetach(s.display, &s.segment);
        XSync(s.display, False);
        XDestroyImage(s.image);
        shmdt(s.segment.shmaddr);
    }
    if (s.gc != nullptr)
        XFreeGC(s.display, s.gc);
    s.image = nullptr;
    s.gc = nullptr;
    s.segment = {};
}

// A 32-bit image of the window's visual whose bytes are B, G, R and a
// fourth that the server ignores or takes as alpha.
bool Make(int width, int height)
{
    SharedImage& s = gShared;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s.display, s.window, &attributes) || attributes.width != width ||
        attributes.height != height)
        return false;
    // From here on a failure holds for the window's life: no more tries.
    s.refused = true;
    const Visual* v = attributes.visual;
    if (v->red_mask != 0xff0000 || v->green_mask != 0xff00 || v->blue_mask != 0xff ||
        ImageByteOrder(s.display) != LSBFirst)
        return false;
    s.image = XShmCreateImage(s.display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &s.segment,
                              unsigned(width), unsigned(height));
    if (s.image == nullptr || s.image->bits_per_pixel != 32)
    {
        if (s.image != nullptr)
            XDestroyImage(s.image);
        s.image = nullptr;
        return false;
    }
    s.segment.shmid = shmget(IPC_PRIVATE, size_t(s.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    s.segment.shmaddr = s.segment.shmid < 0 ? reinterpret_cast<char*>(-1)
                                             : static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
    if (s.segment.shmaddr == reinterpret_cast<char*>(-1))
    {
        if (s.segment.shmid >= 0)
            shmctl(s.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(s.image);
        s.image = nullptr;
        s.segment = {};
        return false;
    }
    s.image->data = s.segment.shmaddr;
    s.segment.readOnly = True;
    // A server on another machine cannot map the segment: it says so with
    // an error, which is caught here rather than ending the process.
    gAttachFailed = false;
    XSync(s.display, False);
    int (*previous)(::Display*, XErrorEvent*) = XSetErrorHandler(NoteAttachError);
    const bool attached = XShmAttach(s.display, &s.segment);
    XSync(s.display, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go of it.
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    if (!attached || gAttachFailed)
    {
        XDestroyImage(s.image);
        shmdt(s.segment.shmaddr);
        s.image = nullptr;
        s.segment = {};
        return false;
    }
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
    s.refused = false;
    return true;
}
} // namespace

uint8_t* ScreenWindowImage(int width, int height, int* bytesPerRow)
{
    SharedImage& s = gShared;
    if (s.refused || width <= 0 || height <= 0)
        return nullptr;
    if (s.display == nullptr)
    {
        void* display = nullptr;
        unsigned long window = 0;
        if (std::getenv("VELTO_WINDOW_NO_SHM") != nullptr || !ScreenWindowX11(&display, &window) ||
            !XShmQueryExtension(static_cast<::Display*>(display)))
        {
            s.refused = true;
            return nullptr;
        }
        s.display = static_cast<::Display*>(display);
        s.window = window;
    }
    if (s.image != nullptr && (s.image->width != width || s.image->height != height))
        Release();
    if (s.image == nullptr && !Make(width, height))
        return nullptr;
    *bytesPerRow = s.image->bytes_per_line;
    return reinterpret_cast<uint8_t*>(s.image->data);
}

bool ScreenWindowPixelSize(int* width, int* height)
{
    void* display = nullptr;
    unsigned long window = 0;
    if (!ScreenWindowX11(&display, &window))
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(static_cast<::Display*>(display), window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    *width = int(w);
    *height = int(h);
    return true;
}

bool PutScreenWindowImage(int width, int height)
{
    SharedImage& s = gShared;
    if (s.image == nullptr || s.image->width != width || s.image->height != height)
        return false;
    XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, unsigned(width), unsigned(height), False);
    // The server has copied the segment once this returns: the next frame
    // may write it.
    XSync(s.display, False);
    return true;
}

bool PutScreenWindowPixels(const uint8_t* rowsBottomUp, int width, int height)
{
    int bytesPerRow = 0;
    uint8_t* image = ScreenWindowImage(width, height, &bytesPerRow);
    if (image == nullptr)
        return false;
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image + size_t(bytesPerRow) * size_t(height - 1 - y), rowsBottomUp + row * size_t(y), row);
    return PutScreenWindowImage(width, height);
}

void ReleaseScreenWindowPixels()
{
    if (gShared.display != nullptr)
        Release();
    gShared = SharedImage();
}
} // namespace uikit
