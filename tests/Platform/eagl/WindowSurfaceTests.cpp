// A layer shown in a window: its presented frame lands in the X window,
// scaled to the window and the right way up, and the context's own state
// (viewport, framebuffers) is as the engine left it. A layer of the window's
// size that nobody reads back is drawn into the window's own surface, which
// one context at a time may take, and shown without a blit. The window's display
// must be adopted before anything else asks for one, so the check runs in a
// child process of this program, under xvfb-run when there is no display.
#include "Platform/eagl/EAGL.h"
#include "Platform/uikit/UIKit.h"
#include "Platform/uikit/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace eagl;

namespace
{
std::string FindXvfbRun()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / "xvfb-run";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

SDL_Window* TheWindow()
{
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

// Whether the pixel is mostly the one channel of the mask.
bool IsChannel(unsigned long pixel, unsigned long mask, const XImage& image)
{
    const unsigned long all = image.red_mask | image.green_mask | image.blue_mask;
    const unsigned long others = all & ~mask;
    return (pixel & mask) == mask && (pixel & others) == 0;
}

// Runs the child test in a process of its own (the window's display is
// adopted once a process), under xvfb-run when there is no display.
void RunWindowChild(const char* child)
{
    std::string command = "VELTO_WINDOW_CHILD=1 ";
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        const std::string xvfbRun = FindXvfbRun();
        if (xvfbRun.empty())
            GTEST_SKIP() << "no display and no xvfb-run (Debian package xvfb, which scripts/setup installs): the "
                            "window is not tested";
        // A free display searched from a number of this process's own: tests
        // running side by side do not race for one.
        command += xvfbRun + " -a -n " + std::to_string(100 + ::getpid() % 500) + " ";
    }
    command += std::filesystem::read_symlink("/proc/self/exe").string() +
               " --gtest_also_run_disabled_tests --gtest_filter=EAGLWindowChild." + child + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (output.find("read from X11 only") != std::string::npos)
        GTEST_SKIP() << "the display is no X11 one";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

// Probes of the 64 x 48 top-left corner of the window: green above and red
// below, or the other way round.
void ExpectHalves(SDL_Window* window, bool greenAbove = true)
{
    ASSERT_NE(window, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    if (info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "the window's pixels are read from X11 only";
    Display* x = info.info.x11.display;
    XSync(x, False);
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const struct
    {
        int x, y;
        bool green;
    } probes[] = {{1, 1, true}, {62, 22, true}, {32, 12, true}, {1, 46, false}, {62, 26, false}, {32, 36, false}};
    for (const auto& p : probes)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const unsigned long pixel = XGetPixel(image, p.x, p.y);
        const bool green = p.green == greenAbove;
        EXPECT_TRUE(IsChannel(pixel, green ? image->green_mask : image->red_mask, *image)) << std::hex << pixel;
    }
    XDestroyImage(image);
}

// Red below, green above (GL counts rows from the bottom), into what is bound.
void ClearGreenOverRed(int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height / 2, width, height / 2);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
}
} // namespace

TEST(EAGLWindow, APresentReachesTheWindowScaledAndTheRightWayUp)
{
    RunWindowChild("DISABLED_ThePresentedFrameIsInTheWindow");
}

TEST(EAGLWindow, AFrameDrawnIntoTheWindowsSurfaceIsShownWithoutABlit)
{
    RunWindowChild("DISABLED_TheWindowsOwnSurfaceTakesTheFrame");
}

// Run by the test above in a process of its own.
TEST(EAGLWindowChild, DISABLED_ThePresentedFrameIsInTheWindow)
{
    ASSERT_NE(std::getenv("VELTO_WINDOW_CHILD"), nullptr) << "runs as a child of EAGLWindow";
    // A 128 x 96 pixel screen at scale 2: a 64 x 48 window.
    uikit::UIScreen::MainScreen().Configure(128, 96, 2.0, 96.0);
    std::string error;
    ASSERT_TRUE(uikit::OpenScreenWindow(&error)) << error;
    ASSERT_TRUE(AdoptCurrentWindowSurface()) << GetLastError();
    EXPECT_TRUE(HasWindowSurface());
    EXPECT_FALSE(AdoptCurrentWindowSurface()) << "once only";

    std::unique_ptr<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr) << GetLastError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    CAEAGLLayer layer;
    layer.SetPixelSize(128, 96);
    layer.SetKeepsPresentedFrames(false);
    layer.SetShowsInWindow(true);
    GLuint colour = 0, framebuffer = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    ClearGreenOverRed(128, 96);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(GetWindowSwapCount(), 1u);
    EXPECT_EQ(layer.GetPresentCount(), 1u);
    EXPECT_TRUE(layer.GetLastPresentedFrame().pixels.empty()) << "shown without a read-back";

    // The engine's state is untouched: its next frame draws where it drew
    // this one (a viewport set to the window's size would draw it into a
    // corner).
    GLint viewport[4] = {}, scissor[4] = {}, draw = 0, read = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 128, 96}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, 128, 96}));
    EXPECT_EQ(draw, static_cast<GLint>(framebuffer));
    EXPECT_EQ(read, static_cast<GLint>(framebuffer));
    EXPECT_EQ(EAGLContext::CurrentContext(), context.get());

    ExpectHalves(TheWindow());
    if (HasFatalFailure() || IsSkipped())
        return;

    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    EAGLContext::SetCurrentContext(nullptr);
    context.reset();
    uikit::CloseScreenWindow();
}

// Run by the test above in a process of its own.
TEST(EAGLWindowChild, DISABLED_TheWindowsOwnSurfaceTakesTheFrame)
{
    ASSERT_NE(std::getenv("VELTO_WINDOW_CHILD"), nullptr) << "runs as a child of EAGLWindow";
    // Scale 1: the window has the screen's pixel size.
    uikit::UIScreen::MainScreen().Configure(64, 48, 1.0, 96.0);
    std::string error;
    ASSERT_TRUE(uikit::OpenScreenWindow(&error)) << error;
    ASSERT_TRUE(AdoptCurrentWindowSurface()) << GetLastError();
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    std::unique_ptr<EAGLContext> other = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_TRUE(context != nullptr && other != nullptr) << GetLastError();

    // The size the window's surface is compared with, asked of the server
    // in one round trip.
    int windowWidth = 0, windowHeight = 0;
    ASSERT_TRUE(uikit::ScreenWindowPixelSize(&windowWidth, &windowHeight));
    EXPECT_EQ(windowWidth, 64);
    EXPECT_EQ(windowHeight, 48);

    // Only a layer shown in the window at its size, and never read back.
    const struct
    {
        const char* name;
        int width, height;
        bool shows, keeps;
        bool can;
    } cases[] = {
        {"shown, not read back", 64, 48, true, false, true},
        {"read back (a capture)", 64, 48, true, true, false},
        {"not shown", 64, 48, false, false, false},
        {"another size (scaled)", 128, 96, true, false, false},
    };
    for (const auto& c : cases)
    {
        CAEAGLLayer probe;
        probe.SetPixelSize(c.width, c.height);
        probe.SetShowsInWindow(c.shows);
        probe.SetKeepsPresentedFrames(c.keeps);
        EXPECT_EQ(CanDrawIntoWindow(probe), c.can) << c.name;
    }

    CAEAGLLayer layer;
    layer.SetPixelSize(64, 48);
    layer.SetShowsInWindow(true);
    layer.SetKeepsPresentedFrames(false);
    CAEAGLLayer captured = layer;
    captured.SetKeepsPresentedFrames(true);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    EXPECT_FALSE(context->DrawIntoWindow(&captured)) << "a read-back needs the offscreen frame";
    EXPECT_FALSE(context->DrawsIntoWindow());
    glViewport(1, 2, 3, 4);
    ASSERT_TRUE(context->DrawIntoWindow(&layer)) << GetLastError();
    EXPECT_TRUE(context->DrawsIntoWindow());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}))
        << "the engine's viewport is kept";

    // Framebuffer 0 is the window's, with the depth and stencil the
    // engine's frames test.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depth = 0, stencil = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);

    // Made current again (another thread's turn, a scope), the context
    // still draws into the window.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    EXPECT_FALSE(other->DrawIntoWindow(&layer)) << "one context draws into the window";
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    ClearGreenOverRed(64, 48);
    EXPECT_TRUE(context->PresentWindow()) << GetLastError();
    EXPECT_EQ(GetWindowSwapCount(), 1u);
    EXPECT_EQ(layer.GetPresentCount(), 1u);
    ExpectHalves(TheWindow());
    if (HasFatalFailure() || IsSkipped())
        return;
    // Mesa turns the rows as it reads them into the shared image.
    EXPECT_EQ(context->GetWindowPixelsBytes(), 0u) << "a frame read into a copy of the context's own";

    // The window's shared memory takes rows as GL reads them, bottom first:
    // red above green this time.
    std::vector<uint8_t> rows(64 * 48 * 4);
    for (size_t i = 0; i < rows.size(); i += 4)
    {
        const bool above = i >= rows.size() / 2;
        rows[i + 1] = above ? 0 : 255; // B, G, R, A
        rows[i + 2] = above ? 255 : 0;
        rows[i + 3] = 255;
    }
    ASSERT_TRUE(uikit::PutScreenWindowPixels(rows.data(), 64, 48)) << "Xvfb shares memory";
    ExpectHalves(TheWindow(), false);
    EXPECT_FALSE(uikit::PutScreenWindowPixels(rows.data(), 32, 24)) << "not the window's size";

    // Back offscreen: framebuffer 0 is no surface, the swap is refused, and
    // the window may be drawn into by another context.
    ASSERT_TRUE(context->DrawIntoWindow(nullptr));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_UNDEFINED));
    EXPECT_FALSE(context->PresentWindow());
    EXPECT_EQ(GetWindowSwapCount(), 1u);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    EXPECT_TRUE(other->DrawIntoWindow(&layer)) << GetLastError();
    EXPECT_TRUE(other->DrawIntoWindow(nullptr));

    EAGLContext::SetCurrentContext(nullptr);
    other.reset();
    context.reset();
    uikit::CloseScreenWindow();
}
