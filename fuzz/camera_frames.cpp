// Any bytes as what a camera gives the capture path, and the frames made of
// them turned into the camera texture on the GLES driver. The first byte
// picks the source:
// - even: a V4L2 camera. A fake device answers the format request with the
//   size, pixel format and field of the next bytes (the driver may give
//   another size than asked); the rest is what read() returns, frame after
//   frame, converted from YUYV to BGRA by the capture source.
// - odd: pixel buffers of any size fields, row length, pixel format and
//   data length, as a capture source hands them on.
// Each frame goes to the capture controller's delegate as a session delivers
// it, and on into the video texture cache and the engine's texture record.
// A frame the source made must have the size it says; nothing may read or
// write outside a frame's bytes.
#include "Classes/Velto/CameraCapture.h"
#include "Platform/avfoundation/CaptureInternal.h"
#include "Platform/uikit/Foundation.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/support/EngineTestEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/videodev2.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The camera's driver: the link wraps the engine's ioctl calls (-Wl,--wrap).
namespace
{
struct FakeDriver
{
    dev_t device = 0;
    ino_t inode = 0;
    bool refuse = false;
    int formatRequests = 0;
    uint32_t width = 0, height = 0, pixelFormat = 0, field = 0;
} gDriver;

bool IsFakeDevice(int fd)
{
    struct stat st;
    return gDriver.inode != 0 && fstat(fd, &st) == 0 && st.st_dev == gDriver.device && st.st_ino == gDriver.inode;
}
} // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!IsFakeDevice(fd))
        return __real_ioctl(fd, request, arg);
    gDriver.formatRequests += request == VIDIOC_S_FMT;
    if (request != VIDIOC_S_FMT || gDriver.refuse)
    {
        errno = request == VIDIOC_S_FMT ? EINVAL : ENOTTY;
        return -1;
    }
    v4l2_format* format = static_cast<v4l2_format*>(arg);
    format->fmt.pix.width = gDriver.width;
    format->fmt.pix.height = gDriver.height;
    format->fmt.pix.pixelformat = gDriver.pixelFormat;
    format->fmt.pix.field = gDriver.field;
    return 0;
}

namespace
{
constexpr int kMaxFrames = 4;

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Stage
{
    std::unique_ptr<camera_test::GLESTarget> gles;
    Texture2D* texture = nullptr;
    CameraCaptureTarget target{nullptr, 0, TextureID(), 0};
    std::filesystem::path device;

    bool Start()
    {
        // What a test program's entry does first.
        velto::test::InitializeEngineForTests();
        std::string why;
        gles = camera_test::GLESTarget::Create(32, 32, &why);
        if (!gles)
        {
            std::fprintf(stderr, "camera_frames: %s\n", why.c_str());
            return false;
        }
        uikit::RunLoop::Main().UseManualClock(true);
        // A preset the controller cannot pick is reported to this handler,
        // which lets the run go on.
        uikit::SetAssertionHandler([](const char*, const char*, int, const char*) {});
        texture = NewObject<Texture2D>();
        texture->Reset();
        texture->InitTexture(352, 288, kTexFormatBGRA32, kTextureCreateNoPixelData, 1, 1);
        target.textureID = texture->GetTextureID();
        static const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("velto-fuzz-camera-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        });
        device = file;
        return true;
    }

    // A controller as the engine makes one, on the synthetic camera; the
    // frames come from the input instead of its session.
    void Deliver(CameraCaptureController& controller, const avf::CVPixelBufferRef& pixels, int64_t index)
    {
        auto sample = std::make_shared<avf::CMSampleBuffer>();
        sample->presentationTime = avf::CMTimeMake(index, 30);
        sample->imageBuffer = pixels;
        controller.captureOutputDidOutputSampleBuffer(sample);
        Require(controller._width == uint64_t(pixels->width) && controller._height == uint64_t(pixels->height));
    }

    void FromCamera(CameraCaptureController& controller, Reader& in)
    {
        gDriver.refuse = (in.Take(1) & 7) == 7;
        gDriver.width = in.Take(2);
        gDriver.height = in.Take(2);
        const uint32_t formats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_UYVY, 0};
        const uint32_t pick = in.Take(1);
        gDriver.pixelFormat = formats[pick & 3];
        gDriver.field = pick >> 2 & 1 ? V4L2_FIELD_INTERLACED : V4L2_FIELD_NONE;
        const int askW = int(in.Take(2)), askH = int(in.Take(2));
        {
            std::ofstream out(device, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(in.data + in.at), std::streamsize(in.size - in.at));
        }
        struct stat st;
        Require(stat(device.c_str(), &st) == 0);
        gDriver.device = st.st_dev;
        gDriver.inode = st.st_ino;
        gDriver.formatRequests = 0;
        std::unique_ptr<avf::CaptureSource> source = avf::OpenV4L2Source(device.string(), askW, askH);
        // The source asked the fake driver (the link kept the wrap).
        Require(gDriver.formatRequests == 1);
        const size_t frameBytes = size_t(gDriver.width) * gDriver.height * 2;
        for (int64_t i = 0; source && i < kMaxFrames; ++i)
        {
            avf::CVPixelBufferRef pixels = source->Capture(i);
            if (!pixels)
                break;
            Require(size_t(i + 1) * frameBytes <= in.size - in.at);
            Require(pixels->width == int(gDriver.width) && pixels->height == int(gDriver.height) &&
                    pixels->width > 0 && pixels->width <= avf::kMaxMediaDimension && pixels->height > 0 &&
                    pixels->height <= avf::kMaxMediaDimension && pixels->bytesPerRow == pixels->width * 4 &&
                    pixels->data.size() == size_t(pixels->bytesPerRow) * size_t(pixels->height));
            Deliver(controller, pixels, i);
        }
        source.reset();
        gDriver.inode = 0;
    }

    void FromBuffers(CameraCaptureController& controller, Reader& in)
    {
        for (int64_t i = 0; i < kMaxFrames && in.at < in.size; ++i)
        {
            auto pixels = std::make_shared<avf::CVPixelBuffer>();
            pixels->width = int(in.Take(4));
            pixels->height = int(in.Take(4));
            pixels->bytesPerRow = int(in.Take(4));
            pixels->pixelFormat = in.Take(1) & 1 ? in.Take(4) : avf::kCVPixelFormatType_32BGRA;
            const size_t length = std::min<size_t>(in.Take(2) + 1, in.size - in.at);
            pixels->data.assign(in.data + in.at, in.data + in.at + length);
            in.at += length;
            Deliver(controller, pixels, i);
        }
    }

    void Run(const uint8_t* data, size_t size)
    {
        Reader in{data, size};
        const uint32_t mode = in.Take(1);
        CameraCaptureController controller;
        controller._userData = &target;
        Require(controller.initCapture(
            avf::AVCaptureDevice::MakeSyntheticDevice({{1, 60, {}, {}}}, {avf::AVCaptureSessionPreset640x480}), 640,
            480, 30));
        if (mode & 1)
            FromBuffers(controller, in);
        else
            FromCamera(controller, in);
        controller.stop();
        uikit::RunLoop::Main().Reset();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stage* stage = [] {
        auto* s = new Stage();
        return s->Start() ? s : nullptr;
    }();
    if (stage == nullptr)
        return 0;
    stage->Run(data, size);
    return 0;
}
