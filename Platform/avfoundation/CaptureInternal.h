#pragma once
// Where a running session's frames come from: the synthetic pattern or a
// V4L2 camera (CaptureV4L2.cpp holds the only V4L2 calls).
#include "Platform/avfoundation/Capture.h"

#include <memory>
#include <string>
#include <vector>

namespace avf
{
class CaptureSource
{
public:
    virtual ~CaptureSource() = default;
    // The next frame, or null when none is ready.
    virtual CVPixelBufferRef Capture(int64_t frameIndex) = 0;
};

std::unique_ptr<CaptureSource> MakeSyntheticSource(int width, int height);
std::unique_ptr<CaptureSource> OpenV4L2Source(const std::string& path, int width, int height);

struct V4L2DeviceInfo
{
    std::string path;
    std::string name;
    // The frame sizes it offers, as "WxH".
    std::vector<std::string> sizes;
};
std::vector<V4L2DeviceInfo> ListV4L2Devices();
// The folder whose video* nodes are listed: /dev, or a test's own (empty
// gives /dev back).
void SetV4L2DeviceFolderForTests(const std::string& folder);
} // namespace avf
