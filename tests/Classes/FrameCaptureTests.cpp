// Presented frames written as PNG: every Kth frame, the picture the right
// way up, and a folder that cannot be made refused before the run.
#include "Classes/FrameCapture.h"
#include "Platform/eagl/EAGL.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/support/ProcessTempFolder.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace
{
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A GLES context presenting one renderbuffer through a layer of the given
// size, the renderbuffer bound as the frame's target.
struct CaptureScreen
{
    std::unique_ptr<eagl::EAGLContext> context;
    eagl::CAEAGLLayer layer;
    GLuint rb = 0, fb = 0;

    bool Open(int width, int height)
    {
        context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
        if (context == nullptr || !eagl::EAGLContext::SetCurrentContext(context.get()))
            return false;
        layer.SetPixelSize(width, height);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (!context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
            return false;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        return true;
    }
    bool Present() { return context->PresentRenderbuffer(GL_RENDERBUFFER); }
    ~CaptureScreen()
    {
        if (context == nullptr)
            return;
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &rb);
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
};
} // namespace

TEST(FrameCaptureTest, WritesEveryKthPresentedFrameTheRightWayUp)
{
    const std::filesystem::path folder = velto::test::MakeProcessTempFolder("velto-capture") / "first/a/b";
    std::filesystem::remove_all(folder.parent_path().parent_path());
    std::string error;
    ASSERT_TRUE(PrepareCaptureFolder(folder.string(), &error)) << error;

    CaptureScreen screen;
    ASSERT_TRUE(screen.Open(16, 8)) << eagl::GetLastError();

    InstallFrameCapture(screen.layer, folder.string(), 2);
    const int before = GetCapturedFrameCount();
    for (int i = 0; i < 3; ++i)
    {
        // Red below, green in GL's upper half: the top of the picture. The
        // frame that is not kept is all blue, and is not even read back.
        glClearColor(i == 1 ? 0 : 1, 0, i == 1 ? 1 : 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (i != 1)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 4, 16, 4);
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        ASSERT_TRUE(screen.Present());
        if (i == 1)
        {
            EXPECT_EQ(screen.layer.GetLastPresentedFrame().pixels[2], 0) << "a frame not kept was read back";
            EXPECT_EQ(screen.layer.GetLastPresentedFrame().pixels[1], 255);
        }
    }
    FinishFrameCapture();
    EXPECT_EQ(GetCapturedFrameCount() - before, 2);
    EXPECT_TRUE(std::filesystem::exists(folder / "frame_00001.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "frame_00002.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "frame_00003.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "frame_00003.png.part"));

    const std::vector<uint8_t> png = ReadFile(folder / "frame_00003.png");
    PngDecoder decoder;
    decoder.SetInputFromMemory(png.data(), png.size());
    ASSERT_FALSE(decoder.IsFailed());
    ASSERT_EQ(decoder.GetWidth(), 16u);
    ASSERT_EQ(decoder.GetHeight(), 8u);
    std::vector<uint8_t> pixels(16 * 8 * 4);
    decoder.Decode(pixels.data(), 16 * 4, false, kTexFormatRGBA32);
    ASSERT_FALSE(decoder.IsFailed());
    // Without flipping, the first row decoded is the picture's top.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    const uint8_t* bottom = pixels.data() + 7 * 16 * 4;
    EXPECT_EQ(bottom[0], 255);
    EXPECT_EQ(bottom[1], 0);
    EXPECT_EQ(bottom[3], 255);

    std::filesystem::remove_all(folder.parent_path().parent_path());
}

// More frames than the writer queues at once, each its own picture: every
// one is on disk once the capture finishes, under its own present's name,
// with exactly the pixels presented.
TEST(FrameCaptureTest, FramesWrittenBesideTheRunAreAllKeptInOrderAndLossless)
{
    const std::filesystem::path folder = velto::test::MakeProcessTempFolder("velto-capture") / "order";
    std::filesystem::remove_all(folder);
    std::string error;
    ASSERT_TRUE(PrepareCaptureFolder(folder.string(), &error)) << error;
    const int w = 64, h = 48, frames = 12, columns = 24;
    CaptureScreen screen;
    ASSERT_TRUE(screen.Open(w, h)) << eagl::GetLastError();
    InstallFrameCapture(screen.layer, folder.string(), 1);
    const int before = GetCapturedFrameCount();
    // The first frame's file is a pipe that nobody reads for a while: the
    // writer waits on it with that frame, the queue fills behind it and the
    // frames presented meanwhile must wait their turn, not be dropped.
    const std::filesystem::path first = folder / "frame_00001.png.part";
    ASSERT_EQ(mkfifo(first.c_str(), 0600), 0);
    std::vector<uint8_t> firstBytes;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        firstBytes = ReadFile(first);
    });

    std::vector<std::vector<uint8_t>> presented;
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < frames; ++i)
    {
        // Columns coloured by the frame and the column, of heights that move
        // with the frame, so that no two frames and no two columns are alike.
        for (int x = 0; x < columns; ++x)
        {
            glScissor(x * w / columns, 0, w / columns, h - (x + i) * 7 % h);
            glClearColor(float((i * 20 + x) % 256) / 255.0f, float((x * 9) % 256) / 255.0f,
                         float((i * 7 + x * 3) % 256) / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        ASSERT_TRUE(screen.Present());
        presented.push_back(screen.layer.GetLastPresentedFrame().pixels);
    }
    glDisable(GL_SCISSOR_TEST);
    FinishFrameCapture();
    reader.join();
    EXPECT_EQ(GetCapturedFrameCount() - before, frames);

    for (int i = 0; i < frames; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%05d.png", i + 1);
        const std::vector<uint8_t> png = i == 0 ? firstBytes : ReadFile(folder / name);
        PngDecoder decoder;
        decoder.SetInputFromMemory(png.data(), png.size());
        ASSERT_FALSE(decoder.IsFailed()) << name;
        ASSERT_EQ(decoder.GetWidth(), unsigned(w));
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        decoder.Decode(pixels.data(), w * 4, false, kTexFormatRGBA32);
        ASSERT_FALSE(decoder.IsFailed()) << name;
        int wrong = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
            wrong += std::memcmp(&pixels[p], &presented[size_t(i)][p], 3) != 0 ? 1 : 0;
        EXPECT_EQ(wrong, 0) << name << " differs from the frame presented";
    }
    std::filesystem::remove_all(folder);
}

// A still screen's frames are the same file as the frame before them; a
// frame that differs from it in one pixel, or that returns to an earlier
// picture, is its own.
TEST(FrameCaptureTest, RepeatedFramesAreWrittenAsTheFrameBeforeAndChangesAreNotMissed)
{
    const std::filesystem::path folder = velto::test::MakeProcessTempFolder("velto-capture") / "still";
    std::filesystem::remove_all(folder);
    std::string error;
    ASSERT_TRUE(PrepareCaptureFolder(folder.string(), &error)) << error;
    const int w = 32, h = 16;
    CaptureScreen screen;
    ASSERT_TRUE(screen.Open(w, h)) << eagl::GetLastError();
    InstallFrameCapture(screen.layer, folder.string(), 1);
    const int before = GetCapturedFrameCount();

    // 0: the picture, 1: one pixel of its top row changed.
    const int pictures[] = {0, 0, 1, 1, 0, 1};
    std::vector<std::vector<uint8_t>> presented;
    for (int picture : pictures)
    {
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (picture == 1)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(w - 1, h - 1, 1, 1);
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        ASSERT_TRUE(screen.Present());
        presented.push_back(screen.layer.GetLastPresentedFrame().pixels);
    }
    FinishFrameCapture();
    EXPECT_EQ(GetCapturedFrameCount() - before, int(std::size(pictures)));

    std::vector<std::vector<uint8_t>> files;
    for (size_t i = 0; i < std::size(pictures); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%05d.png", int(i) + 1);
        files.push_back(ReadFile(folder / name));
        PngDecoder decoder;
        decoder.SetInputFromMemory(files.back().data(), files.back().size());
        ASSERT_FALSE(decoder.IsFailed()) << name;
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        decoder.Decode(pixels.data(), w * 4, false, kTexFormatRGBA32);
        ASSERT_FALSE(decoder.IsFailed()) << name;
        EXPECT_EQ(pixels, presented[i]) << name << " differs from the frame presented";
    }
    EXPECT_EQ(presented[2][(w - 1) * 4], 255) << "the changed pixel is in the picture's top row";
    EXPECT_EQ(files[0], files[1]);
    EXPECT_NE(files[1], files[2]);
    EXPECT_EQ(files[0], files[4]);
    std::filesystem::remove_all(folder);
}

// A folder gone in the middle of the run: one message, and the frames after
// it are not counted as written (the writer's refusal reaches the frames
// already queued behind it).
TEST(FrameCaptureTest, AFolderGoneDuringTheRunStopsTheCaptureWithOneMessage)
{
    const std::filesystem::path folder = velto::test::MakeProcessTempFolder("velto-capture") / "gone";
    std::filesystem::remove_all(folder);
    std::string error;
    ASSERT_TRUE(PrepareCaptureFolder(folder.string(), &error)) << error;
    CaptureScreen screen;
    ASSERT_TRUE(screen.Open(8, 8)) << eagl::GetLastError();
    InstallFrameCapture(screen.layer, folder.string(), 1);
    const int before = GetCapturedFrameCount();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(screen.Present());
    FinishFrameCapture();
    ASSERT_EQ(GetCapturedFrameCount() - before, 2);

    std::filesystem::remove_all(folder);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(screen.Present());
    FinishFrameCapture();
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetCapturedFrameCount() - before, 2);
    size_t count = 0;
    for (size_t at = messages.find("cannot write"); at != std::string::npos; at = messages.find("cannot write", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << messages;
    EXPECT_NE(messages.find("frame_00003.png"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(folder));

}

TEST(FrameCaptureTest, AFolderThatCannotBeMadeIsRefused)
{
    const std::filesystem::path file = velto::test::MakeProcessTempFolder("velto-capture") / "file";
    std::ofstream(file) << "x";
    std::string error;
    EXPECT_FALSE(PrepareCaptureFolder((file / "frames").string(), &error));
    EXPECT_NE(error.find("cannot make the capture folder"), std::string::npos) << error;
    EXPECT_FALSE(PrepareCaptureFolder(file.string(), &error)) << "a file is not a folder";
    std::filesystem::remove(file);
}
