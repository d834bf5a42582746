// A layer shown in a window: its presented frame lands in the X window,
// scaled to the window and the right way up, and the context's own state
// (viewport, framebuffers) is as the engine left it. The window's display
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
} // namespace

TEST(EAGLWindow, APresentReachesTheWindowScaledAndTheRightWayUp)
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
               " --gtest_also_run_disabled_tests --gtest_filter=EAGLWindowChild.* 2>&1";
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

    // Red below, green above (GL counts rows from the bottom).
    glViewport(0, 0, 128, 96);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 48, 128, 48);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, 128, 96);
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

    SDL_Window* window = TheWindow();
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
        EXPECT_TRUE(IsChannel(pixel, p.green ? image->green_mask : image->red_mask, *image)) << std::hex << pixel;
    }
    XDestroyImage(image);

    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    EAGLContext::SetCurrentContext(nullptr);
    context.reset();
    uikit::CloseScreenWindow();
}
