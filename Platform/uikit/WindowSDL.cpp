// The window of a windowed run on SDL2. SDL's headers stay in this file (and
// in the audio output's).
#include "Platform/uikit/Window.h"

#include "Platform/uikit/AspectFit.h"
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "Platform/uikit/UIKit.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#endif

#include <map>

namespace uikit
{
namespace
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Closing the window's display unloads Mesa's driver, which the sanitizer
// builds need for the whole process: the thread build ignores the
// uninstrumented driver by its library name and stops the process when that
// library is unloaded, and the address build's leak check would count the
// blocks the driver's globals hold as lost once those globals are unmapped.
void KeepGLDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void KeepGLDriverLoaded() {}
#endif

// Finger numbers of the input injection that scripts do not use: the mouse
// is one finger, each touch-screen finger one more.
constexpr int kMouseFinger = 1000000;
constexpr int kFirstTouchFinger = kMouseFinger + 1;

struct WindowState
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    RunLoop::TimerId pumpTimer = 0;
    bool mouseDown = false;
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = kFirstTouchFinger;
};

WindowState gWindow;

// The window's size in its own coordinates (those of mouse events); the
// screen's points when there is no window.
void WindowSize(double& width, double& height)
{
    const CGRect bounds = UIScreen::MainScreen().GetBounds();
    width = bounds.size.width;
    height = bounds.size.height;
    if (gWindow.window == nullptr)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(gWindow.window, &w, &h);
    if (w > 0 && h > 0)
    {
        width = w;
        height = h;
    }
}

// Window coordinates -> device points (the screen upright, origin top left),
// through the picture's place in the window (it keeps its shape); false on a
// bar beside or above it.
bool ToDevicePoint(double x, double y, float& outX, float& outY)
{
    double width, height;
    WindowSize(width, height);
    const CGRect bounds = UIScreen::MainScreen().GetBounds();
    double px = 0.0, py = 0.0;
    const bool inside = AreaToPicture(x, y, bounds.size.width, bounds.size.height, width, height, px, py);
    outX = static_cast<float>(px);
    outY = static_cast<float>(py);
    return inside;
}

double Seconds(Uint32 timestamp)
{
    return timestamp / 1000.0;
}

// The input manager's name of a key; null for keys the game has no use for.
const char* KeyName(SDL_Keycode key)
{
    static char single[2];
    if ((key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9))
    {
        single[0] = static_cast<char>(key);
        single[1] = '\0';
        return single;
    }
    static const struct
    {
        SDL_Keycode key;
        const char* name;
    } kNamed[] = {
        {SDLK_UP, "up"},           {SDLK_DOWN, "down"},           {SDLK_LEFT, "left"},
        {SDLK_RIGHT, "right"},     {SDLK_RETURN, "return"},       {SDLK_KP_ENTER, "enter"},
        {SDLK_ESCAPE, "escape"},   {SDLK_BACKSPACE, "backspace"}, {SDLK_SPACE, "space"},
        {SDLK_TAB, "tab"},         {SDLK_F1, "f1"},               {SDLK_F2, "f2"},
        {SDLK_F3, "f3"},           {SDLK_LSHIFT, "left shift"},   {SDLK_RSHIFT, "right shift"},
        {SDLK_LCTRL, "left ctrl"}, {SDLK_RCTRL, "right ctrl"},    {SDLK_LGUI, "left cmd"},
        {SDLK_RGUI, "right cmd"},
    };
    for (const auto& entry : kNamed)
        if (entry.key == key)
            return entry.name;
    return nullptr;
}

void HandleMouseButton(const SDL_MouseButtonEvent& e)
{
    // Touch screens also report as a mouse; those come as touches.
    if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT)
        return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down == gWindow.mouseDown)
        return;
    float x, y;
    // A press on a bar is no touch; a release there ends the one held.
    if (!ToDevicePoint(e.x, e.y, x, y) && down)
        return;
    InjectTouch(kMouseFinger, down ? kTouchBegan : kTouchEnded, x, y, Seconds(e.timestamp),
                down ? (e.clicks > 0 ? e.clicks : 1) : 1);
    gWindow.mouseDown = down;
}

void HandleMouseMotion(const SDL_MouseMotionEvent& e)
{
    if (e.which == SDL_TOUCH_MOUSEID || !gWindow.mouseDown)
        return;
    float x, y;
    ToDevicePoint(e.x, e.y, x, y);
    InjectTouch(kMouseFinger, kTouchMoved, x, y, Seconds(e.timestamp));
}

void HandleFinger(const SDL_TouchFingerEvent& e)
{
    // Finger positions are fractions of the window.
    double width, height;
    WindowSize(width, height);
    float x, y;
    const bool inside = ToDevicePoint(e.x * width, e.y * height, x, y);
    auto it = gWindow.fingers.find(e.fingerId);
    if (e.type == SDL_FINGERDOWN)
    {
        if (it != gWindow.fingers.end() || !inside)
            return;
        const int finger = gWindow.nextFinger++;
        if (InjectTouch(finger, kTouchBegan, x, y, Seconds(e.timestamp)))
            gWindow.fingers[e.fingerId] = finger;
        return;
    }
    if (it == gWindow.fingers.end())
        return;
    const bool up = e.type == SDL_FINGERUP;
    InjectTouch(it->second, up ? kTouchEnded : kTouchMoved, x, y, Seconds(e.timestamp));
    if (up)
        gWindow.fingers.erase(it);
}

void HandleKey(const SDL_KeyboardEvent& e)
{
    if (e.repeat != 0)
        return;
    if (const char* name = KeyName(e.keysym.sym))
        InjectKey(name, e.type == SDL_KEYDOWN);
}
} // namespace

bool OpenScreenWindow(std::string* error)
{
    if (gWindow.window != nullptr)
        return true;
    // The engine's contexts are EGL contexts: the window's must be one too,
    // on the same display, for them to draw into its surface.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        *error = std::string("no window: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; a run
    // that asked for a window should say so rather than play unseen (unless
    // such a driver was asked for by name).
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen = driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (unseen && SDL_getenv("SDL_VIDEODRIVER") == nullptr)
    {
        *error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // As the engine's offscreen frames have (and its read-back a plain copy).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // Frames nobody reads back are drawn into the window's surface itself,
    // with the depth and stencil the engine's offscreen ones have.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    const UIScreen& screen = UIScreen::MainScreen();
    const CGRect bounds = screen.GetBounds();
    const int width = static_cast<int>(bounds.size.width + 0.5), height = static_cast<int>(bounds.size.height + 0.5);
    // A window manager may resize it: the picture keeps its shape inside.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    gWindow.window = SDL_CreateWindow("Velto", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width > 0 ? width : 1,
                                       height > 0 ? height : 1, flags);
    if (gWindow.window == nullptr)
    {
        *error = std::string("no window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    gWindow.context = SDL_GL_CreateContext(gWindow.window);
    if (gWindow.context == nullptr || SDL_GL_MakeCurrent(gWindow.window, gWindow.context) != 0)
    {
        *error = std::string("no OpenGL ES context for the window: ") + SDL_GetError();
        CloseScreenWindow();
        return false;
    }
    KeepGLDriverLoaded();
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(gWindow.window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        UIScreen::MainScreen().SetRefreshRate(mode.refresh_rate);
    // Often enough that input is never a frame late at the display's rate.
    gWindow.pumpTimer =
        RunLoop::Main().AddTimer(0.5 / UIScreen::MainScreen().GetRefreshRate(), [] { PumpScreenWindowEvents(); });
    return true;
}

bool IsScreenWindowOpen()
{
    return gWindow.window != nullptr;
}

bool ScreenWindowX11(void** display, unsigned long* window)
{
    if (gWindow.window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(gWindow.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

void CloseScreenWindow()
{
    ReleaseScreenWindowPixels();
    if (gWindow.pumpTimer != 0)
        RunLoop::Main().RemoveTimer(gWindow.pumpTimer);
    gWindow.pumpTimer = 0;
    if (gWindow.context != nullptr)
        SDL_GL_DeleteContext(gWindow.context);
    gWindow.context = nullptr;
    if (gWindow.window != nullptr)
    {
        SDL_DestroyWindow(gWindow.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    gWindow.window = nullptr;
    ResetScreenWindowInput();
}

void PumpScreenWindowEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
            case SDL_QUIT:
                // The normal way out: the delegate shuts the engine down
                // and the main run loop stops.
                UIApplication::SharedApplication().Terminate();
                return;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                {
                    UIApplication::SharedApplication().Terminate();
                    return;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                HandleMouseButton(e.button);
                break;
            case SDL_MOUSEMOTION:
                HandleMouseMotion(e.motion);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                HandleFinger(e.tfinger);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(e.key);
                break;
            case SDL_TEXTINPUT:
                InjectKeyboardText(e.text.text);
                break;
            default:
                break;
        }
    }
}

void ResetScreenWindowInput()
{
    gWindow.mouseDown = false;
    gWindow.fingers.clear();
    gWindow.nextFinger = kFirstTouchFinger;
}
} // namespace uikit
