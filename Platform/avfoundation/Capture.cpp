/*
 * Turns a camera, or a drawn test picture when no camera is found, into timed frames handed to a
 * delegate on the main run loop. A device is wrapped in an input, the session takes that input
 * plus an output, and starting it opens a frame source sized by the preset and a run-loop timer.
 * On each turn the timer callback works out how many frames are due, skips late ones, and passes
 * the rest from the source to the output's delegate. Input and output must both be set before the
 * start, and stopping drops the timer and source together.
 */
#include "Platform/avfoundation/Capture.h"

#include "Platform/avfoundation/CaptureInternal.h"
#include "Platform/uikit/Foundation.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <map>

namespace avf
{
const char* const AVCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const AVCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
// The presets that carry a size in their name. The "High" preset is left out because no "WxH" text
// can match it, so the device builders append it separately.
const char* const kSizedPresets[] = {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480,
                                     AVCaptureSessionPreset1280x720, AVCaptureSessionPreset1920x1080};

// Shared by the getter and setter below. It starts empty, and a media type gets an entry when its
// status is first set.
std::map<std::string, AVAuthorizationStatus>& Authorizations()
{
    static std::map<std::string, AVAuthorizationStatus> statuses;
    return statuses;
}

// Both rates must be above zero, as each is inverted. The limits swap over: the highest rate gives
// the shortest duration, so 1 to 60 frames a second becomes a minimum of 1/60 s and a maximum of 1
// s.
AVFrameRateRangeRef MakeRange(double minRate, double maxRate)
{
    auto range = std::make_shared<AVFrameRateRange>();
    range->minFrameRate = minRate;
    range->maxFrameRate = maxRate;
    range->minFrameDuration = CMTimeMakeWithSeconds(1.0 / maxRate, 600000);
    range->maxFrameDuration = CMTimeMakeWithSeconds(1.0 / minRate, 600000);
    return range;
}

// The preset of a "WxH" size, if it is one (the whole size: 40x480 is not
// 640x480).
std::string PresetOfSize(const std::string& size)
{
    for (const char* preset : kSizedPresets)
        if (preset == "AVCaptureSessionPreset" + size)
            return preset;
    return std::string();
}

class SyntheticSource : public CaptureSource
{
public:
    SyntheticSource(int width, int height) : m_Width(width), m_Height(height) {}
    // Allocates a new buffer per call, so a delegate may keep an earlier frame without it being
    // drawn over. The picture depends on the size and frame index alone.
    CVPixelBufferRef Capture(int64_t frameIndex) override
    {
        auto pixels = std::make_shared<CVPixelBuffer>();
        pixels->width = m_Width;
        pixels->height = m_Height;
        pixels->bytesPerRow = m_Width * 4;
        // Must come before drawing, which writes without checking the buffer's length. A 640x480
        // frame takes 2560 * 480 = 1228800 bytes.
        pixels->data.resize(size_t(pixels->bytesPerRow) * size_t(m_Height));
        DrawTestPattern(*pixels, frameIndex);
        return pixels;
    }

private:
    int m_Width, m_Height;
};
} // namespace

class CaptureDevices
{
public:
    static AVCaptureDeviceRef Synthetic(const std::vector<AVFrameRateRange>& ranges,
                                        const std::vector<std::string>& presets)
    {
        auto device = std::make_shared<AVCaptureDevice>();
        device->m_UniqueID = "velto.synthetic-camera";
        device->m_Name = "Synthetic Camera";
        device->m_HasFormat = !ranges.empty();
        // Just the rates are taken from the caller's ranges; the durations are computed again, so
        // callers may leave them empty.
        for (const AVFrameRateRange& r : ranges)
            device->m_Format.videoSupportedFrameRateRanges.push_back(MakeRange(r.minFrameRate, r.maxFrameRate));
        device->m_Presets = presets;
        return device;
    }
    static AVCaptureDeviceRef FromV4L2(const V4L2DeviceInfo& info)
    {
        auto device = std::make_shared<AVCaptureDevice>();
        device->m_UniqueID = info.path;
        device->m_Name = info.name;
        device->m_Path = info.path;
        // Makes the input check the device's path and the session open that path instead of
        // drawing a pattern.
        device->m_Synthetic = false;
        device->m_Format.videoSupportedFrameRateRanges.push_back(MakeRange(1.0, 30.0));
        for (const std::string& size : info.sizes)
        {
            const std::string preset = PresetOfSize(size);
            if (!preset.empty())
                device->m_Presets.push_back(preset);
        }
        // "High" is offered only alongside at least one sized preset. A camera whose sizes match
        // none of them supports no preset.
        if (!device->m_Presets.empty())
            device->m_Presets.push_back(AVCaptureSessionPresetHigh);
        return device;
    }
};

// ---- devices ------------------------------------------------------------------------------
std::vector<AVCaptureDeviceRef> AVCaptureDevice::Devices()
{
    std::vector<AVCaptureDeviceRef> devices;
    for (const V4L2DeviceInfo& info : ListV4L2Devices())
        devices.push_back(CaptureDevices::FromV4L2(info));
    // The fallback keeps the list from ever being empty, which DefaultVideoDevice relies on when
    // it takes the front. Devices are built anew on each call, so a lock held on one object does
    // not show on another for the same camera.
    if (devices.empty())
    {
        std::vector<std::string> presets(std::begin(kSizedPresets), std::end(kSizedPresets));
        presets.push_back(AVCaptureSessionPresetHigh);
        devices.push_back(CaptureDevices::Synthetic({{1.0, 60.0, {}, {}}}, presets));
    }
    return devices;
}

AVCaptureDeviceRef AVCaptureDevice::DefaultVideoDevice()
{
    return Devices().front();
}

AVCaptureDeviceRef AVCaptureDevice::MakeSyntheticDevice(const std::vector<AVFrameRateRange>& ranges,
                                                        const std::vector<std::string>& presets)
{
    return CaptureDevices::Synthetic(ranges, presets);
}

AVAuthorizationStatus AVCaptureDevice::AuthorizationStatusForMediaType(const std::string& mediaType)
{
    auto it = Authorizations().find(mediaType);
    // Nothing asks the user here: access is granted unless set otherwise.
    return it == Authorizations().end() ? AVAuthorizationStatusAuthorized : it->second;
}

void AVCaptureDevice::SetAuthorizationStatusForMediaType(const std::string& mediaType, AVAuthorizationStatus status)
{
    Authorizations()[mediaType] = status;
}

// The lock is not counted: a second call while it is held fails, even for the same caller. The
// error is written on failure and left untouched on success.
bool AVCaptureDevice::LockForConfiguration(NSErrorRef* error)
{
    if (!m_Lockable || m_Locked)
    {
        if (error)
        {
            auto e = std::make_shared<NSError>();
            e->code = -11852;
            e->localizedDescription = "Cannot Use Camera";
            *error = e;
        }
        return false;
    }
    m_Locked = true;
    return true;
}

bool AVCaptureDevice::SupportsPreset(const std::string& preset) const
{
    for (const std::string& p : m_Presets)
        if (p == preset)
            return true;
    return false;
}

std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInput::DeviceInputWithDevice(const AVCaptureDeviceRef& device,
                                                                                  NSErrorRef* error)
{
    // A synthetic device has no path to test. A real one must be readable and writable now, though
    // it is not opened until the session starts.
    if (!device || (!device->IsSynthetic() && access(device->DevicePath().c_str(), R_OK | W_OK) != 0))
    {
        if (error)
        {
            auto e = std::make_shared<NSError>();
            e->code = -11814;
            e->localizedDescription = "Cannot Record";
            *error = e;
        }
        return nullptr;
    }
    return std::make_shared<AVCaptureDeviceInput>(device);
}

// ---- presets and the pattern ---------------------------------------------------------------
bool PresetSize(const std::string& preset, int& width, int& height)
{
    static const struct
    {
        const char* preset;
        int width, height;
    } kSizes[] = {{AVCaptureSessionPreset352x288, 352, 288},
                  {AVCaptureSessionPreset640x480, 640, 480},
                  {AVCaptureSessionPreset1280x720, 1280, 720},
                  {AVCaptureSessionPreset1920x1080, 1920, 1080},
                  {AVCaptureSessionPresetHigh, 1280, 720}};
    for (const auto& s : kSizes)
        if (preset == s.preset)
        {
            width = s.width;
            height = s.height;
            return true;
        }
    return false;
}

// The buffer must already hold bytesPerRow * height bytes. The top fifth is a grey strip whose
// level climbs from 20 to 218 in steps of 2 and repeats after 100 frames, so successive frames
// differ there too.
void DrawTestPattern(CVPixelBuffer& pixels, int64_t frame)
{
    // Eight bars (BGRA) that move right by 1/64 of the width each frame.
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                        {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {16, 16, 16}};
    const int band = std::max(1, pixels.height / 5);
    const uint8_t level = uint8_t(20 + 2 * (frame % 100));
    const int64_t shift = frame * pixels.width / 64;
    for (int y = 0; y < pixels.height; ++y)
    {
        uint8_t* row = pixels.data.data() + size_t(y) * size_t(pixels.bytesPerRow);
        for (int x = 0; x < pixels.width; ++x)
        {
            uint8_t* p = row + size_t(x) * 4;
            if (y < band)
                p[0] = p[1] = p[2] = level;
            else
            {
                // Adding the width before the second modulo keeps the result from going negative
                // left of the shift. At width 640, frame 1 shifts by 10, so x = 0 gives -10, then
                // 630, and 630 * 8 / 640 picks bar 7.
                const int64_t bx = ((int64_t(x) - shift) % pixels.width + pixels.width) % pixels.width;
                const uint8_t* bar = kBars[bx * 8 / pixels.width];
                p[0] = bar[0];
                p[1] = bar[1];
                p[2] = bar[2];
            }
            p[3] = 255;
        }
    }
}

// ---- session ----------------------------------------------------------------------------
AVCaptureSession::AVCaptureSession() : m_Preset(AVCaptureSessionPresetHigh) {}

AVCaptureSession::~AVCaptureSession()
{
    // The timer's callback holds a bare pointer to this session, so it must be removed before the
    // object goes away.
    StopRunning();
}

void AVCaptureSession::AddInput(const AVCaptureDeviceInputRef& input)
{
    if (CanAddInput(input))
        m_Input = input;
}

void AVCaptureSession::RemoveInput(const AVCaptureDeviceInputRef& input)
{
    if (m_Input == input)
        m_Input.reset();
}

void AVCaptureSession::AddOutput(const AVCaptureVideoDataOutputRef& output)
{
    if (CanAddOutput(output))
        m_Output = output;
}

void AVCaptureSession::RemoveOutput(const AVCaptureVideoDataOutputRef& output)
{
    if (m_Output == output)
        m_Output.reset();
}

bool AVCaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    int w = 0, h = 0;
    // Since SetSessionPreset goes through this check and the constructor sets "High", m_Preset
    // always has a known size. StartRunning depends on that when it ignores PresetSize's result.
    if (!PresetSize(preset, w, h))
        return false;
    return !m_Input || m_Input->Device()->SupportsPreset(preset);
}

// An unsupported preset is ignored and the old one stays. A running source keeps its size, so a
// change shows at the next start.
void AVCaptureSession::SetSessionPreset(const std::string& preset)
{
    if (CanSetSessionPreset(preset))
        m_Preset = preset;
}

// The device's minimum frame duration sets the rate, 30 if it gives none, and the output can only
// lower it: a device at 1/60 s with an output at 1/15 s gives 15. The clamp keeps the interval
// Tick divides by finite and above zero.
double AVCaptureSession::FrameRate() const
{
    double rate = 30.0;
    if (m_Input)
    {
        const CMTime& d = m_Input->Device()->ActiveVideoMinFrameDuration();
        const double seconds = CMTimeGetSeconds(d);
        if (std::isfinite(seconds) && seconds > 0.0)
            rate = 1.0 / seconds;
    }
    if (m_Output)
    {
        const double seconds = CMTimeGetSeconds(m_Output->MinFrameDuration());
        if (std::isfinite(seconds) && seconds > 0.0)
            rate = std::min(rate, 1.0 / seconds);
    }
    return std::clamp(rate, 1.0, 240.0);
}

void AVCaptureSession::StartRunning()
{
    if (m_Running || !m_Input || !m_Output)
        return;
    int w = 0, h = 0;
    PresetSize(m_Preset, w, h);
    const AVCaptureDeviceRef& device = m_Input->Device();
    m_Source = device->IsSynthetic() ? MakeSyntheticSource(w, h) : OpenV4L2Source(device->DevicePath(), w, h);
    // If the source cannot be opened the session simply stays stopped, with no timer added.
    if (!m_Source)
        return;
    m_Running = true;
    // Makes the first frame due at once. m_FrameIndex is not reset here, so numbering carries on
    // after a stop.
    m_NextFrame = uikit::RunLoop::Main().Now();
    m_Timer = uikit::RunLoop::Main().AddTimer(uikit::RunLoop::kEveryTurn, [this]() { Tick(); });
}

void AVCaptureSession::StopRunning()
{
    if (!m_Running)
        return;
    m_Running = false;
    uikit::RunLoop::Main().RemoveTimer(m_Timer);
    m_Source.reset();
}

void AVCaptureSession::Tick()
{
    // With no output the turn ends before m_NextFrame moves, so the time spent without one counts
    // as due frames when an output returns.
    if (!m_Running || !m_Output)
        return;
    const double now = uikit::RunLoop::Main().Now();
    if (now < m_NextFrame)
        return;
    const double interval = 1.0 / FrameRate();
    // Frames due since the last turn; all but the newest are late.
    const int64_t due = int64_t(std::floor((now - m_NextFrame) / interval)) + 1;
    const bool discard = m_Output->AlwaysDiscardsLateVideoFrames();
    // At 30 frames a second and 0.07 s behind, due is floor(2.1) + 1 = 3. Discarding delivers 1
    // and drops 2; otherwise 3 are delivered, with a cap of 8 a turn so a long stall cannot flood
    // the delegate.
    const int64_t deliver = discard ? 1 : std::min<int64_t>(due, 8);
    m_Dropped += due - deliver;
    // Dropped frames still use up their indices, so the next presentation time shows the gap.
    m_FrameIndex += due - deliver;
    // Advances by whole intervals rather than to the current time, so late turns do not make the
    // schedule drift.
    m_NextFrame += double(due) * interval;
    // m_Running is tested again each time round because the delegate may stop the session, which
    // releases m_Source.
    for (int64_t i = 0; i < deliver && m_Running; ++i)
    {
        CVPixelBufferRef pixels = m_Source->Capture(m_FrameIndex);
        // The schedule has already moved on, so the next attempt waits for the next due time and
        // uses the same index.
        if (!pixels)
            return;
        auto sample = std::make_shared<CMSampleBuffer>();
        sample->presentationTime = CMTimeMakeWithSeconds(double(m_FrameIndex) * interval, 600);
        sample->imageBuffer = pixels;
        ++m_FrameIndex;
        ++m_Delivered;
        if (AVCaptureVideoDataOutputSampleBufferDelegate* delegate = m_Output->SampleBufferDelegate())
            delegate->captureOutputDidOutputSampleBuffer(sample);
    }
}

std::unique_ptr<CaptureSource> MakeSyntheticSource(int width, int height)
{
    return std::make_unique<SyntheticSource>(width, height);
}
} // namespace avf
