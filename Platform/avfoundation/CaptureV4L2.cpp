// V4L2 cameras: listed from /dev/video*, opened for read() capture in YUYV
// at the preset's size, each frame converted to BGRA.
#include "Platform/avfoundation/CaptureInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace avf
{
namespace
{
// A signal that arrives mid-call makes ioctl fail with EINTR, so the call is repeated; other
// failures come back negative with errno set.
int Ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Read afresh by each ListV4L2Devices call, so a changed folder shows in the next listing.
std::string g_DeviceFolder = "/dev";

uint8_t Clamp(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Owns the descriptor it is given and closes it on destruction. The size must be the one the
// driver settled on, because the length of a whole frame is worked out from it.
class V4L2Source : public CaptureSource
{
public:
    V4L2Source(int fd, int width, int height) : m_Fd(fd), m_Width(width), m_Height(height)
    {
        // YUYV takes two bytes a pixel: 640x480 needs 614400 bytes.
        m_Raw.resize(size_t(width) * size_t(height) * 2);
    }
    ~V4L2Source() override { close(m_Fd); }

    CVPixelBufferRef Capture(int64_t) override
    {
        const ssize_t got = read(m_Fd, m_Raw.data(), m_Raw.size());
        if (got != ssize_t(m_Raw.size()))
            return nullptr; // not ready (non-blocking) or a short frame
        auto pixels = std::make_shared<CVPixelBuffer>();
        pixels->width = m_Width;
        pixels->height = m_Height;
        pixels->bytesPerRow = m_Width * 4;
        pixels->data.resize(size_t(pixels->bytesPerRow) * size_t(m_Height));
        // Four bytes Y0 U Y1 V hold two pixels that share one U and V, so 4 bytes in become 8
        // bytes out.
        for (size_t i = 0, o = 0; i + 3 < m_Raw.size(); i += 4, o += 8)
        {
            const int u = m_Raw[i + 1] - 128, v = m_Raw[i + 3] - 128;
            for (int k = 0; k < 2; ++k)
            {
                // Fixed point scaled by 256, with 128 added to round before the shift. Y 81, U 90,
                // V 240 gives red 65306 >> 8 = 255, green 2 >> 8 = 0 and blue -110 >> 8 = -1,
                // which Clamp lifts to 0.
                const int y = (m_Raw[i + size_t(k) * 2] - 16) * 298;
                uint8_t* p = pixels->data.data() + o + size_t(k) * 4;
                p[0] = Clamp((y + 516 * u + 128) >> 8);
                p[1] = Clamp((y - 100 * u - 208 * v + 128) >> 8);
                p[2] = Clamp((y + 409 * v + 128) >> 8);
                p[3] = 255;
            }
        }
        return pixels;
    }

private:
    int m_Fd;
    int m_Width, m_Height;
    std::vector<uint8_t> m_Raw;
};
} // namespace

void SetV4L2DeviceFolderForTests(const std::string& folder)
{
    g_DeviceFolder = folder.empty() ? "/dev" : folder;
}

std::vector<V4L2DeviceInfo> ListV4L2Devices()
{
    std::vector<V4L2DeviceInfo> devices;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(g_DeviceFolder, ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0)
            continue;
        const int fd = open(entry.path().c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        // device_caps describes this node alone, not the whole device. Read/write support is
        // required because Capture gets its frames with read().
        if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE) &&
            (cap.device_caps & V4L2_CAP_READWRITE))
        {
            V4L2DeviceInfo info;
            info.path = entry.path().string();
            info.name = reinterpret_cast<const char*>(cap.card);
            v4l2_frmsizeenum size{};
            size.pixel_format = V4L2_PIX_FMT_YUYV;
            // The driver ends the list by refusing an index; the bound of 64 stops one that never
            // does. Stepwise or continuous ranges add no entry, so sizes can stay empty.
            for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.index < 64; ++size.index)
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                    info.sizes.push_back(std::to_string(size.discrete.width) + "x" +
                                         std::to_string(size.discrete.height));
            devices.push_back(info);
        }
        close(fd);
    }
    // Directory order is unspecified, so sort by path. The comparison is textual: /dev/video10
    // comes before /dev/video2.
    std::sort(devices.begin(), devices.end(),
              [](const V4L2DeviceInfo& a, const V4L2DeviceInfo& b) { return a.path < b.path; });
    return devices;
}

std::unique_ptr<CaptureSource> OpenV4L2Source(const std::string& path, int width, int height)
{
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(width);
    format.fmt.pix.height = uint32_t(height);
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // VIDIOC_S_FMT writes back what the driver chose, so the answer is checked, not the request.
    // An odd width would split a YUYV pixel pair across rows.
    if (Ioctl(fd, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV ||
        format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > uint32_t(kMaxMediaDimension) ||
        format.fmt.pix.height > uint32_t(kMaxMediaDimension) || format.fmt.pix.width % 2 != 0)
    {
        close(fd);
        return nullptr;
    }
    // The driver may give a size near the one asked for.
    return std::make_unique<V4L2Source>(fd, int(format.fmt.pix.width), int(format.fmt.pix.height));
}
} // namespace avf
