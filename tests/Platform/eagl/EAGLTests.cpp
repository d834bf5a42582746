/*
 * Runs the EAGL layer against a live GLES driver and checks its results by reading back pixels,
 * bindings and thread names. Most tests use a fixture that makes a fresh ES 3 context current on
 * the test's thread; the others create their own and must release it themselves. The usual path is
 * a sized layer, renderbuffer storage taken from it, a framebuffer around that, some clears, a
 * present, and then the frame the layer kept. Since the current context is per-thread state, a
 * test that switches contexts also decides which one later GL calls reach.
 */
#include "Platform/eagl/EAGL.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>

using namespace eagl;

namespace
{
// GoogleTest builds a new fixture for each test, so no GL name or context carries over. A fatal
// failure in SetUp skips the test body but still runs TearDown, which therefore relies on no
// member being set. TearDown lets go of the context before the fixture's destructor destroys it.
class EAGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsAvailable()) << GetLastError();
        context = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(context, nullptr) << GetLastError();
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));
    }
    void TearDown() override { EAGLContext::SetCurrentContext(nullptr); }

    // The screen as the shell builds it: a framebuffer whose colour is the
    // layer's renderbuffer.
    void BuildScreen(CAEAGLLayer& layer)
    {
        glGenRenderbuffers(1, &colour);
        // The storage call works on whatever renderbuffer is bound, so the bind comes first; the
        // layer also needs its size by now. RefusedStorageAndPresents covers both refusals.
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }

    std::unique_ptr<EAGLContext> context;
    GLuint colour = 0, framebuffer = 0;
};

// Read before any display exists: whether the user chose the rasterizer's
// thread count.
const bool kThreadCountPreset = std::getenv("LP_NUM_THREADS") != nullptr;

// Counts this process's threads by the name the kernel keeps for each. Linux cuts those names to
// 15 characters, so a longer prefix would match nothing. A thread that ends between the listing
// and the read fails getline and is not counted, and an unreadable directory gives 0.
int CountThreadsNamed(const char* prefix)
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* task = readdir(tasks))
        {
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            if (task->d_name[0] != '.' && std::getline(comm, name) && name.rfind(prefix, 0) == 0)
                ++count;
        }
        closedir(tasks);
    }
    return count;
}

const uint8_t* PixelAt(const CAEAGLLayer::Frame& frame, int x, int y)
{
    // Rows are tightly packed, four bytes a pixel: in a 64-wide frame, (5, 2) starts at byte (2 *
    // 64 + 5) * 4 = 532. The pointer goes into the frame's own storage, so it lasts only as long
    // as those pixels do, and x and y must lie inside the frame.
    return frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
}
} // namespace

TEST_F(EAGLTest, PresentReadsTheFrameBackTopDown)
{
    CAEAGLLayer layer;
    layer.SetPixelSize(64, 32);
    int callbacks = 0;
    layer.SetPresentCallback([&](const CAEAGLLayer::Frame& f) {
        ++callbacks;
        EXPECT_EQ(f.width, 64);
    });
    BuildScreen(layer);

    glViewport(0, 0, 64, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's upper half (y >= 16) is the top of the image.
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box but not the viewport, so the box alone keeps the second clear
    // off the red lower half.
    glScissor(0, 16, 64, 16);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    const CAEAGLLayer::Frame& frame = layer.GetLastPresentedFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 32);
    ASSERT_EQ(frame.pixels.size(), 64u * 32u * 4u);
    // Image row 2 is GL row 32 - 1 - 2 = 29, in the green half, and image row 30 is GL row 1, in
    // the red one. Without the flip both probes would find the other colour.
    const uint8_t* top = PixelAt(frame, 5, 2);
    const uint8_t* bottom = PixelAt(frame, 60, 30);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[1], 255);
    EXPECT_EQ(bottom[0], 255);
    EXPECT_EQ(bottom[1], 0);
    EXPECT_EQ(bottom[3], 255);
    EXPECT_EQ(layer.GetPresentCount(), 1u);
    EXPECT_EQ(callbacks, 1);

    // The present restores the framebuffer the caller had bound.
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(static_cast<GLuint>(read), framebuffer);
}

// A callback that takes the rows as read sees GL's bottom row first; the
// layer's last frame, asked for after it, is the right way up (an odd height:
// the middle row stays where it is).
TEST_F(EAGLTest, ACallbackTakingRowsAsReadSeesThemBottomRowFirst)
{
    CAEAGLLayer layer;
    layer.SetPixelSize(4, 3);
    layer.SetCallbackTakesRowsAsRead(true);
    std::vector<uint8_t> handed;
    bool bottomFirst = false;
    layer.SetPresentCallback([&](const CAEAGLLayer::Frame& f) {
        // This copies the bytes, so turning the layer's own frame later cannot change what is
        // compared below.
        handed = f.pixels;
        bottomFirst = f.bottomRowFirst;
    });
    BuildScreen(layer);
    glViewport(0, 0, 4, 3);
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < 3; ++y)
    {
        // GL's row y is red y*100.
        glScissor(0, y, 4, 1);
        glClearColor(float(y * 100) / 255.0f, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    ASSERT_EQ(handed.size(), 4u * 3u * 4u);
    EXPECT_TRUE(bottomFirst);
    const CAEAGLLayer::Frame& frame = layer.GetLastPresentedFrame();
    EXPECT_FALSE(frame.bottomRowFirst);
    for (int row = 0; row < 3; ++row)
    {
        // A row is 4 pixels of 4 bytes, hence the stride of 16. As read, the red values run 0,
        // 100, 200; in the kept frame they run 200, 100, 0.
        EXPECT_EQ(handed[size_t(row) * 16], row * 100) << "row " << row << " as read";
        EXPECT_EQ(PixelAt(frame, 3, row)[0], (2 - row) * 100) << "row " << row << " of the kept frame";
    }
    // Asked for again, the frame is not turned back.
    EXPECT_EQ(PixelAt(layer.GetLastPresentedFrame(), 0, 0)[0], 200);
}

TEST_F(EAGLTest, PresentWithoutKeepingFramesOnlyCounts)
{
    CAEAGLLayer layer;
    layer.SetPixelSize(8, 8);
    layer.SetKeepsPresentedFrames(false);
    BuildScreen(layer);
    EXPECT_TRUE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer.GetPresentCount(), 1u);
    EXPECT_TRUE(layer.GetLastPresentedFrame().pixels.empty());
}

TEST_F(EAGLTest, RefusedStorageAndPresents)
{
    CAEAGLLayer empty;
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    // Nothing bound yet.
    EXPECT_FALSE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty));
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // A layer without a size.
    EXPECT_FALSE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty));
    // A renderbuffer whose storage did not come from a layer.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    // Detached storage cannot be presented any more.
    CAEAGLLayer layer;
    layer.SetPixelSize(4, 4);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    // A null drawable detaches the layer and counts as success; the refusal comes at the next
    // present.
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
    EXPECT_FALSE(context->PresentRenderbuffer(GL_RENDERBUFFER));
    // Calls on a context that is not current are refused.
    auto other = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    EXPECT_FALSE(other->PresentRenderbuffer(GL_RENDERBUFFER));
    glDeleteRenderbuffers(1, &rb);
}

TEST_F(EAGLTest, SharegroupSharesObjectsAndOtherGroupsDoNot)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name. The texture object exists from its first bind, and
    // without it glIsTexture would be false in the sharing context too.
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();

    auto shared = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, context->GetSharegroup());
    auto separate = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(separate, nullptr);
    EXPECT_EQ(shared->GetSharegroup(), context->GetSharegroup());
    EXPECT_NE(separate->GetSharegroup(), context->GetSharegroup());

    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared.get()));
    EXPECT_EQ(EAGLContext::CurrentContext(), shared.get());
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(separate.get()));
    EXPECT_FALSE(glIsTexture(texture));

    // The group outlives the context that made it.
    EAGLSharegroup* group = context->GetSharegroup();
    // The shared context is still alive here, so the group loses its first member but is not left
    // empty.
    EAGLContext::SetCurrentContext(nullptr);
    context.reset();
    auto late = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, group);
    ASSERT_NE(late, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(late.get()));
    EXPECT_TRUE(glIsTexture(texture));
    // The late context is a local, destroyed before TearDown runs, so it is released here.
    EAGLContext::SetCurrentContext(nullptr);
}

TEST_F(EAGLTest, CurrentContextIsPerThreadAndOwnedByOneThread)
{
    // Both values start as the opposite of what is expected, so a worker that wrote nothing would
    // fail the test.
    EAGLContext* seen = context.get();
    bool madeCurrent = true;
    std::thread worker([&] {
        seen = EAGLContext::CurrentContext();
        // Current on the main thread: EGL refuses it on a second thread.
        madeCurrent = EAGLContext::SetCurrentContext(context.get());
    });
    worker.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_FALSE(madeCurrent);
    EXPECT_EQ(EAGLContext::CurrentContext(), context.get());

    EAGLContext::SetCurrentContext(nullptr);
    std::thread owner([&] {
        madeCurrent = EAGLContext::SetCurrentContext(context.get());
        // The worker gives the context up before it ends; otherwise it would still be bound to
        // that thread when the fixture destroys it.
        EAGLContext::SetCurrentContext(nullptr);
    });
    owner.join();
    EXPECT_TRUE(madeCurrent);
}

TEST(EAGLContextTest, ES2ContextsExistToo)
{
    auto es2 = EAGLContext::Create(kEAGLRenderingAPIOpenGLES2);
    ASSERT_NE(es2, nullptr) << GetLastError();
    EXPECT_EQ(es2->GetAPI(), kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(es2.get()));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EAGLContext::SetCurrentContext(nullptr);
}

// EGL keeps the chosen client API as per-thread state, so the desktop context is made first, to
// show that it does not spoil the ES creation that follows on the same thread. ES version strings
// begin with "OpenGL ES"; desktop ones do not.
TEST(EAGLDesktop, ACoreContextIsDesktopGLAndESContextsStillWorkAfterIt)
{
    ASSERT_TRUE(IsAvailable()) << GetLastError();
    std::unique_ptr<EAGLContext> core = EAGLContext::Create(kEAGLRenderingAPIOpenGLCore);
    ASSERT_NE(core, nullptr) << GetLastError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(core.get()));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES", 0), std::string::npos) << version;
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));

    std::unique_ptr<EAGLContext> es = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(es, nullptr) << GetLastError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(es.get()));
    const std::string esVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(esVersion.rfind("OpenGL ES", 0), 0u) << esVersion;
    EAGLContext::SetCurrentContext(nullptr);
}

TEST_F(EAGLTest, TheSoftwareRasterizerLeavesTheRecordingThreadAProcessor)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask counts the processors this thread may use, not those the machine has:
    // limited to 4 of 16, the test expects 3 rasterizer threads.
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const int processors = CPU_COUNT(&allowed);
    if (kThreadCountPreset || renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr || processors < 2)
        GTEST_SKIP() << "a preset thread count, another driver or a single processor";
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    // Each rasterizer thread names itself once it runs, which on a loaded
    // machine can come well after the finish: wait for the names, then a
    // little longer, so that a thread too many shows too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A count above the target ends the wait as well, and the exact comparison at the end then
    // catches it.
    while (CountThreadsNamed("llvmpipe-") < processors - 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(CountThreadsNamed("llvmpipe-"), processors - 1);
}
