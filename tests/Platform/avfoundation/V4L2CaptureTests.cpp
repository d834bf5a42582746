// V4L2 cameras through a fake driver: the devices listed from a folder of
// video nodes, the sizes they offer as presets, the formats a source takes,
// YUYV frames turned into BGRA, and a session running on such a camera.
#include "Platform/avfoundation/Capture.h"
#include "Platform/avfoundation/CaptureInternal.h"
#include "Platform/uikit/Foundation.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace avf;

// The driver: the link wraps the engine's ioctl calls (-Wl,--wrap=ioctl).
// A fake device is a regular file; read() gives its bytes, frame after frame.
namespace
{
// Plays the camera driver for the engine, so that listing, opening, converting and running a
// session are tested without hardware. Node writes a regular file and keeps a record like this for
// its inode; the wrapped ioctl finds the record through CameraOf and lets Answer reply from it,
// while frames come from plain reads of the file. A node must therefore be set up before the
// engine looks for it. The records live in one map for the whole program, which TearDown empties.
// Answer also writes back the size it was asked for, so a test can see what the engine requested.
struct FakeCamera
{
    std::string card = "Fake Camera";
    uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
    // Frame sizes by index; a size of width 0 is offered as stepwise.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    bool endlessSizes = false;
    // The format answer (none: the request is refused).
    bool refuseFormat = false;
    // What a granted format request is answered with, whatever size was asked for. Left at 0 x 0
    // the source does not open, so a test that reads frames must fill these in.
    uint32_t width = 0, height = 0, pixelFormat = V4L2_PIX_FMT_YUYV;
    uint32_t askedWidth = 0, askedHeight = 0;
};

// Keyed by inode because the engine opens the nodes itself: descriptors differ from one open to
// the next, the inode of the file does not.
std::map<ino_t, FakeCamera>& Cameras()
{
    static std::map<ino_t, FakeCamera> cameras;
    return cameras;
}

FakeCamera* CameraOf(int fd)
{
    struct stat st;
    // Terminals, sockets and real devices are not regular files, so their ioctl calls go on to the
    // system. The pointer returned below stays good while other cameras are added, but not after
    // the map is cleared.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    auto it = Cameras().find(st.st_ino);
    return it == Cameras().end() ? nullptr : &it->second;
}

// Keeps the ioctl convention: 0, or -1 with errno set. In the comma form errno is assigned first,
// then -1 is returned.
int Answer(FakeCamera& camera, unsigned long request, void* arg)
{
    if (request == VIDIOC_QUERYCAP)
    {
        v4l2_capability* cap = static_cast<v4l2_capability*>(arg);
        // At most one byte less than the field is copied below, so the zeroed last byte ends even
        // a name that is too long.
        std::memset(cap, 0, sizeof(*cap));
        std::strncpy(reinterpret_cast<char*>(cap->card), camera.card.c_str(), sizeof(cap->card) - 1);
        cap->capabilities = cap->device_caps = camera.caps;
        return 0;
    }
    if (request == VIDIOC_ENUM_FRAMESIZES)
    {
        v4l2_frmsizeenum* size = static_cast<v4l2_frmsizeenum*>(arg);
        if (size->pixel_format != V4L2_PIX_FMT_YUYV)
            return errno = EINVAL, -1;
        if (camera.endlessSizes)
        {
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete = {640, 480};
            return 0;
        }
        // An index past the last size fails with EINVAL, which is how V4L2 ends a listing: with
        // three sizes, index 3 stops it. The endless camera above never gets here.
        if (size->index >= camera.sizes.size())
            return errno = EINVAL, -1;
        const auto [w, h] = camera.sizes[size->index];
        // Discrete and stepwise sizes share a union, so the type must say which of them was filled
        // in.
        size->type = w == 0 ? V4L2_FRMSIZE_TYPE_STEPWISE : V4L2_FRMSIZE_TYPE_DISCRETE;
        if (w == 0)
            size->stepwise = {16, 1920, 16, 16, 1080, 16};
        else
            size->discrete = {w, h};
        return 0;
    }
    if (request == VIDIOC_S_FMT && !camera.refuseFormat)
    {
        v4l2_format* format = static_cast<v4l2_format*>(arg);
        // The request and the reply use the same fields, so the size asked for has to be saved
        // before it is overwritten. Replying with another size instead of failing is what V4L2
        // lets a driver do.
        camera.askedWidth = format->fmt.pix.width;
        camera.askedHeight = format->fmt.pix.height;
        format->fmt.pix.width = camera.width;
        format->fmt.pix.height = camera.height;
        format->fmt.pix.pixelformat = camera.pixelFormat;
        return 0;
    }
    // A refused format lands here with EINVAL and leaves the asked size untouched; a request this
    // driver does not know gets ENOTTY.
    return errno = request == VIDIOC_S_FMT ? EINVAL : ENOTTY, -1;
}
} // namespace

// With the linker's wrap option, calls to ioctl go to __wrap_ioctl and __real_ioctl names the
// system's own. Both need C linkage, because the linker matches the plain names.
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (FakeCamera* camera = CameraOf(fd))
        return Answer(*camera, request, arg);
    return __real_ioctl(fd, request, arg);
}

namespace
{
// YUYV pixel pairs (Y0 U Y1 V).
std::vector<uint8_t> Yuyv(std::initializer_list<std::array<uint8_t, 4>> pairs)
{
    std::vector<uint8_t> bytes;
    for (const auto& p : pairs)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

class V4L2Capture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("velto-v4l2-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetV4L2DeviceFolderForTests(folder.string());
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(true);
    }
    void TearDown() override
    {
        SetV4L2DeviceFolderForTests("");
        // Inode numbers are reused once a file is gone, so a record left behind could answer for a
        // file of a later test.
        Cameras().clear();
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(false);
        std::filesystem::remove_all(folder);
    }
    // A device node of the folder with the bytes read() gives.
    std::string Node(const std::string& name, const FakeCamera& camera, const std::vector<uint8_t>& bytes = {})
    {
        const std::filesystem::path path = folder / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // anything reads the node.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        Cameras()[st.st_ino] = camera;
        return path.string();
    }
    // Gives the live record, so a test can read what was asked for or change the driver's
    // behaviour between calls. The node's file must still exist, as the record is found through
    // its inode.
    FakeCamera& Camera(const std::string& path)
    {
        struct stat st;
        stat(path.c_str(), &st);
        return Cameras()[st.st_ino];
    }

    std::filesystem::path folder;
};

// Sets only what a listing needs; the format answer stays 0 x 0 until the test fills it in.
FakeCamera Offering(std::vector<std::pair<uint32_t, uint32_t>> sizes,
                    uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE)
{
    FakeCamera camera;
    camera.sizes = std::move(sizes);
    camera.caps = caps;
    return camera;
}
} // namespace

TEST_F(V4L2Capture, ListsTheVideoNodesThatCaptureByReadingInPathOrder)
{
    // The stepwise entry sits in the middle on purpose of the check: a listing that stopped there
    // would lose 1280x720 and 40x480. This node is also written before video1, so the order found
    // cannot be that of creation.
    FakeCamera named = Offering({{640, 480}, {800, 600}, {0, 0}, {1280, 720}, {40, 480}});
    named.card = "Front Camera";
    Node("video3", named);
    // Sizes that only end like a preset's are none.
    Node("video1", Offering({{320, 200}, {52, 288}, {20, 1080}}));
    Node("video2", Offering({{640, 480}}, V4L2_CAP_VIDEO_CAPTURE)); // streaming only
    Node("video4", Offering({{640, 480}}, V4L2_CAP_READWRITE));     // no capture
    Node("camera0", Offering({{640, 480}}));                        // not a video node
    const std::vector<V4L2DeviceInfo> found = ListV4L2Devices();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, (folder / "video1").string());
    EXPECT_EQ(found[0].sizes, (std::vector<std::string>{"320x200", "52x288", "20x1080"}));
    EXPECT_EQ(found[1].path, (folder / "video3").string());
    EXPECT_EQ(found[1].name, "Front Camera");
    // Stepwise sizes are not listed.
    EXPECT_EQ(found[1].sizes, (std::vector<std::string>{"640x480", "800x600", "1280x720", "40x480"}));

    // As devices: a preset for each size that is one, and High when any is.
    const std::vector<AVCaptureDeviceRef> devices = AVCaptureDevice::Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(AVCaptureDevice::DefaultVideoDevice()->UniqueID(), found[0].path);
    const AVCaptureDeviceRef& none = devices[0];
    const AVCaptureDeviceRef& front = devices[1];
    EXPECT_FALSE(none->IsSynthetic());
    EXPECT_EQ(none->DevicePath(), found[0].path);
    for (const char* preset :
         {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480, AVCaptureSessionPreset1280x720,
          AVCaptureSessionPreset1920x1080, AVCaptureSessionPresetHigh})
        EXPECT_FALSE(none->SupportsPreset(preset)) << preset;
    EXPECT_EQ(front->LocalizedName(), "Front Camera");
    EXPECT_EQ(front->UniqueID(), found[1].path);
    EXPECT_TRUE(front->SupportsPreset(AVCaptureSessionPreset640x480));
    EXPECT_TRUE(front->SupportsPreset(AVCaptureSessionPreset1280x720));
    EXPECT_TRUE(front->SupportsPreset(AVCaptureSessionPresetHigh));
    EXPECT_FALSE(front->SupportsPreset(AVCaptureSessionPreset352x288));
    EXPECT_FALSE(front->SupportsPreset(AVCaptureSessionPreset1920x1080));
    // A camera runs at up to 30 frames a second.
    ASSERT_TRUE(front->HasActiveFormat());
    const auto& ranges = front->ActiveFormat().videoSupportedFrameRateRanges;
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0]->minFrameRate, 1.0);
    EXPECT_EQ(ranges[0]->maxFrameRate, 30.0);
    // Durations are the inverse of rates, so the shortest, 1/30 s, belongs to the highest rate.
    EXPECT_EQ(CMTimeCompare(ranges[0]->minFrameDuration, CMTimeMake(1, 30)), 0);
    EXPECT_EQ(CMTimeCompare(ranges[0]->maxFrameDuration, CMTimeMake(1, 1)), 0);
}

// Descriptor 0 is a descriptor like any other: with standard input closed a
// camera's node opens as 0 and is still listed and opened.
TEST_F(V4L2Capture, ANodeOpenedAsDescriptorZeroIsACamera)
{
    FakeCamera camera = Offering({{640, 480}});
    camera.width = 640;
    camera.height = 480;
    const std::string path = Node("video0", camera);
    const int input = dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    // open returns the lowest free descriptor, so with 0 closed the next one opened is 0. The copy
    // made above brings standard input back later.
    close(STDIN_FILENO);
    const std::vector<V4L2DeviceInfo> found = ListV4L2Devices();
    const int reopened = open(path.c_str(), O_RDONLY);
    close(reopened);
    std::unique_ptr<CaptureSource> source = OpenV4L2Source(path, 640, 480);
    // Results are only noted here and checked after standard input is restored, since a failing
    // ASSERT leaves the test at once and would keep it closed. The source goes first: if it still
    // held descriptor 0, its later close would hit the restored input.
    const bool opened = source != nullptr;
    source.reset();
    dup2(input, STDIN_FILENO);
    close(input);
    ASSERT_EQ(reopened, 0) << "the node is opened as descriptor 0";
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, path);
    EXPECT_TRUE(opened);
}

TEST_F(V4L2Capture, ADriverThatNeverStopsListingSizesIsReadForSixtyFourAtMost)
{
    FakeCamera endless;
    endless.endlessSizes = true;
    Node("video0", endless);
    const std::vector<V4L2DeviceInfo> found = ListV4L2Devices();
    ASSERT_EQ(found.size(), 1u);
    // Every entry is the same 640x480, so repeated sizes are counted and kept, not merged.
    EXPECT_EQ(found[0].sizes.size(), 64u);
}

TEST_F(V4L2Capture, ASourceTakesOnlyAYuyvFormatOfAUsableSize)
{
    // Both sides may be 4096 at most, and the width must be even because four YUYV bytes hold two
    // pixels. The case that is too wide uses 4098 rather than 4097, so that only the limit can
    // refuse it.
    struct Case
    {
        const char* what;
        bool refuse;
        uint32_t width, height, format;
        bool opens;
    } cases[] = {
        {"the size asked for", false, 640, 480, V4L2_PIX_FMT_YUYV, true},
        {"a nearby size", false, 4, 2, V4L2_PIX_FMT_YUYV, true},
        {"the widest", false, 4096, 2, V4L2_PIX_FMT_YUYV, true},
        {"the highest", false, 2, 4096, V4L2_PIX_FMT_YUYV, true},
        {"the format refused", true, 640, 480, V4L2_PIX_FMT_YUYV, false},
        {"another pixel format", false, 640, 480, V4L2_PIX_FMT_MJPEG, false},
        {"no width", false, 0, 480, V4L2_PIX_FMT_YUYV, false},
        {"no height", false, 640, 0, V4L2_PIX_FMT_YUYV, false},
        {"too wide", false, 4098, 480, V4L2_PIX_FMT_YUYV, false},
        {"too high", false, 640, 4097, V4L2_PIX_FMT_YUYV, false},
        {"an odd width", false, 321, 240, V4L2_PIX_FMT_YUYV, false},
    };
    for (const Case& c : cases)
    {
        FakeCamera camera;
        camera.refuseFormat = c.refuse;
        camera.width = c.width;
        camera.height = c.height;
        camera.pixelFormat = c.format;
        const std::string path = Node("video0", camera);
        EXPECT_EQ(OpenV4L2Source(path, 640, 480) != nullptr, c.opens) << c.what;
        // The request is always for 640 x 480; 0 shows that the driver refused, as it notes the
        // size only when it grants the format.
        EXPECT_EQ(Camera(path).askedWidth, c.refuse ? 0u : 640u) << c.what;
        EXPECT_EQ(Camera(path).askedHeight, c.refuse ? 0u : 480u) << c.what;
        Cameras().clear();
    }
    EXPECT_FALSE(OpenV4L2Source((folder / "video9").string(), 640, 480)) << "no such node";
}

TEST_F(V4L2Capture, YuyvFramesBecomeBgraOfTheDriversSize)
{
    // Each pair shares its chroma; BT.601 studio range: Y 16 is black and
    // 235 white, U and V 128 are grey.
    const std::vector<uint8_t> frame = Yuyv({
        {16, 128, 235, 128},  // black, white
        {81, 90, 41, 240},    // red, a darker red
        {137, 108, 194, 109}, // mid tones, where each coefficient shows
        {0, 0, 255, 255},     // beyond the range: clamped
    });
    // Two whole frames, then a third cut short.
    std::vector<uint8_t> twoFrames = frame;
    // A 4 x 2 frame takes 4 * 2 * 2 = 16 bytes; the 8 added last are half a frame.
    twoFrames.insert(twoFrames.end(), frame.begin(), frame.end());
    twoFrames.insert(twoFrames.end(), frame.begin(), frame.begin() + 8);
    FakeCamera camera;
    camera.width = 4;
    camera.height = 2;
    const std::string path = Node("video0", camera, twoFrames);
    std::unique_ptr<CaptureSource> source = OpenV4L2Source(path, 640, 480);
    ASSERT_TRUE(source);
    CVPixelBufferRef pixels = source->Capture(0);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 4);
    EXPECT_EQ(pixels->height, 2);
    EXPECT_EQ(pixels->bytesPerRow, 16);
    EXPECT_EQ(pixels->pixelFormat, kCVPixelFormatType_32BGRA);
    ASSERT_EQ(pixels->data.size(), 32u);
    // Worked with the usual integer coefficients: Y 41 and V 240 give red (298 * 25 + 409 * 112 +
    // 128) >> 8 = 208. Only results are clamped, not Y: in the last pair Y 0 counts as -16, which
    // gives red 184, where raising Y to 16 first would give 203.
    const int expected[8][3] = {// B, G, R
                                {0, 0, 0},       {255, 255, 255}, {0, 0, 255}, {0, 0, 208},
                                {101, 164, 110}, {167, 230, 177}, {0, 0, 184}, {20, 225, 255}};
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t* p = pixels->data.data() + i * 4;
        EXPECT_EQ(p[0], expected[i][0]) << "pixel " << i;
        EXPECT_EQ(p[1], expected[i][1]) << "pixel " << i;
        EXPECT_EQ(p[2], expected[i][2]) << "pixel " << i;
        EXPECT_EQ(p[3], 255) << "pixel " << i;
    }
    // Each read takes one frame's bytes.
    CVPixelBufferRef second = source->Capture(1);
    ASSERT_TRUE(second);
    // Equal pictures show that the first read took exactly 16 bytes; any other count would have
    // shifted the second frame.
    EXPECT_EQ(second->data, pixels->data);
    EXPECT_FALSE(source->Capture(2)) << "a short frame is no frame";
}

TEST_F(V4L2Capture, ASessionOnACameraDeliversItsFramesAtItsRate)
{
    // Two frames of 4 x 2, then nothing more to read.
    std::vector<uint8_t> frames;
    // Four pairs of 4 bytes make the 16 bytes of one frame, all of one grey level.
    for (uint8_t level : {60, 200})
        for (int i = 0; i < 4; ++i)
            frames.insert(frames.end(), {level, 128, level, 128});
    // The offered size decides which presets the session accepts, the format answer how large the
    // frames are. Keeping them apart allows a 1280x720 preset with frames of 16 bytes.
    FakeCamera camera = Offering({{1280, 720}});
    camera.width = 4;
    camera.height = 2;
    const std::string path = Node("video0", camera, frames);
    AVCaptureDeviceRef device = AVCaptureDevice::DefaultVideoDevice();
    ASSERT_EQ(device->DevicePath(), path);

    struct Collect : AVCaptureVideoDataOutputSampleBufferDelegate
    {
        std::vector<int> levels;
        void captureOutputDidOutputSampleBuffer(const CMSampleBufferRef& sample) override
        {
            levels.push_back(sample->imageBuffer->data[1]);
        }
    } delegate;
    // Declared after the delegate, the session is destroyed before it and cannot outlive the raw
    // pointer its output was given.
    AVCaptureSession session;
    session.AddInput(AVCaptureDeviceInput::DeviceInputWithDevice(device, nullptr));
    AVCaptureVideoDataOutputRef output = AVCaptureVideoDataOutput::Create();
    output->SetSampleBufferDelegate(&delegate);
    session.AddOutput(output);
    EXPECT_FALSE(session.CanSetSessionPreset(AVCaptureSessionPreset640x480)) << "not offered by the camera";
    EXPECT_FALSE(session.CanSetSessionPreset("AVCaptureSessionPresetPhoto")) << "no such preset";
    session.SetSessionPreset(AVCaptureSessionPreset640x480);
    // A preset the camera does not offer is ignored and the earlier one stays.
    EXPECT_EQ(session.SessionPreset(), AVCaptureSessionPresetHigh);
    session.SetSessionPreset(AVCaptureSessionPreset1280x720);
    EXPECT_EQ(session.SessionPreset(), AVCaptureSessionPreset1280x720);
    session.StartRunning();
    ASSERT_TRUE(session.IsRunning());
    EXPECT_EQ(Camera(path).askedWidth, 1280u);
    EXPECT_EQ(Camera(path).askedHeight, 720u);
    // Four frame times for two frames: the last two turns find the file at its end.
    for (int i = 0; i < 4; ++i)
    {
        uikit::RunLoop::Main().AdvanceClock(1.0 / 30.0);
        uikit::RunLoop::Main().RunOnce(false);
    }
    // Grey levels 60 and 200 through the studio range: 51 and 214; then
    // the camera has nothing ready and nothing is delivered.
    ASSERT_EQ(delegate.levels.size(), 2u);
    // With U and V at 128 only Y counts: (298 * 44 + 128) >> 8 = 51, and 184 in place of 44 gives
    // 214.
    EXPECT_EQ(delegate.levels[0], 51);
    EXPECT_EQ(delegate.levels[1], 214);
    EXPECT_EQ(session.FramesDelivered(), 2);
    session.StopRunning();
    EXPECT_FALSE(session.IsRunning());
    // A camera that refuses the format does not run.
    Camera(path).refuseFormat = true;
    // The format is requested anew at each start, so the refusal takes effect now although the
    // first start succeeded. Starting returns nothing; IsRunning is where the failure shows.
    session.StartRunning();
    EXPECT_FALSE(session.IsRunning());
    uikit::RunLoop::Main().AdvanceClock(1.0);
    uikit::RunLoop::Main().RunOnce(false);
    EXPECT_EQ(session.FramesDelivered(), 2);

    // A camera that went away gives no input, with the reason.
    std::filesystem::remove(path);
    NSErrorRef error;
    // The device object was made while the node existed, so the node has to be looked at again
    // when the input is created.
    EXPECT_FALSE(AVCaptureDeviceInput::DeviceInputWithDevice(device, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -11814);
    EXPECT_EQ(error->localizedDescription, "Cannot Record");
}
