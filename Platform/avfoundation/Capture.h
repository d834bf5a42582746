#pragma once
// Capture devices: the machine's V4L2 cameras when it has any, otherwise one
// synthetic camera that draws a moving test pattern at the session's preset
// size and the device's frame rate. A running session delivers BGRA frames
// to its output's delegate on the main run loop; late frames are dropped
// when the output says so. Main thread.
#include "Platform/avfoundation/AVFoundation.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avf
{
extern const char* const AVCaptureSessionPreset352x288;
extern const char* const AVCaptureSessionPreset640x480;
extern const char* const AVCaptureSessionPreset1280x720;
extern const char* const AVCaptureSessionPreset1920x1080;
extern const char* const AVCaptureSessionPresetHigh;

enum AVAuthorizationStatus
{
    AVAuthorizationStatusNotDetermined = 0,
    AVAuthorizationStatusRestricted = 1,
    AVAuthorizationStatusDenied = 2,
    AVAuthorizationStatusAuthorized = 3,
};

struct AVFrameRateRange
{
    double minFrameRate = 0.0;
    double maxFrameRate = 0.0;
    CMTime minFrameDuration; // of the highest rate
    CMTime maxFrameDuration; // of the lowest rate
};
typedef std::shared_ptr<const AVFrameRateRange> AVFrameRateRangeRef;

struct AVCaptureDeviceFormat
{
    std::vector<AVFrameRateRangeRef> videoSupportedFrameRateRanges;
};

class CaptureSource;
class AVCaptureDevice
{
public:
    // The video devices: V4L2 cameras, or the synthetic one.
    static std::vector<std::shared_ptr<AVCaptureDevice>> Devices();
    static std::shared_ptr<AVCaptureDevice> DefaultVideoDevice();
    // A synthetic camera with these frame-rate ranges (none: no active
    // format) and these preset sizes.
    static std::shared_ptr<AVCaptureDevice> MakeSyntheticDevice(const std::vector<AVFrameRateRange>& ranges,
                                                                const std::vector<std::string>& presets);

    static AVAuthorizationStatus AuthorizationStatusForMediaType(const std::string& mediaType);
    // What the system would answer (tests and the shell's settings).
    static void SetAuthorizationStatusForMediaType(const std::string& mediaType, AVAuthorizationStatus status);

    const std::string& UniqueID() const { return m_UniqueID; }
    const std::string& LocalizedName() const { return m_Name; }
    bool IsSynthetic() const { return m_Synthetic; }

    bool HasActiveFormat() const { return m_HasFormat; }
    const AVCaptureDeviceFormat& ActiveFormat() const { return m_Format; }
    bool RespondsToActiveVideoMinFrameDuration() const { return true; }
    bool RespondsToActiveVideoMaxFrameDuration() const { return true; }
    void SetActiveVideoMinFrameDuration(const CMTime& d) { m_MinFrameDuration = d; }
    void SetActiveVideoMaxFrameDuration(const CMTime& d) { m_MaxFrameDuration = d; }
    const CMTime& ActiveVideoMinFrameDuration() const { return m_MinFrameDuration; }
    const CMTime& ActiveVideoMaxFrameDuration() const { return m_MaxFrameDuration; }
    bool LockForConfiguration(NSErrorRef* error);
    void UnlockForConfiguration() { m_Locked = false; }
    bool IsLocked() const { return m_Locked; }
    // Held by another session or process: locking fails (tests).
    void SetLockable(bool lockable) { m_Lockable = lockable; }

    bool SupportsPreset(const std::string& preset) const;
    // The device node of a V4L2 camera; empty for the synthetic one.
    const std::string& DevicePath() const { return m_Path; }

    AVCaptureDevice() = default;

private:
    friend class CaptureDevices;
    std::string m_UniqueID, m_Name, m_Path;
    bool m_Synthetic = true;
    bool m_HasFormat = true;
    AVCaptureDeviceFormat m_Format;
    std::vector<std::string> m_Presets;
    CMTime m_MinFrameDuration = kCMTimeInvalid;
    CMTime m_MaxFrameDuration = kCMTimeInvalid;
    bool m_Locked = false;
    bool m_Lockable = true;
};
typedef std::shared_ptr<AVCaptureDevice> AVCaptureDeviceRef;

class AVCaptureDeviceInput
{
public:
    // Null when the device cannot be opened.
    static std::shared_ptr<AVCaptureDeviceInput> DeviceInputWithDevice(const AVCaptureDeviceRef& device,
                                                                       NSErrorRef* error);
    explicit AVCaptureDeviceInput(const AVCaptureDeviceRef& device) : m_Device(device) {}
    const AVCaptureDeviceRef& Device() const { return m_Device; }

private:
    AVCaptureDeviceRef m_Device;
};
typedef std::shared_ptr<AVCaptureDeviceInput> AVCaptureDeviceInputRef;

// Receives frames on the main run loop.
class AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutputDidOutputSampleBuffer(const CMSampleBufferRef& sample) = 0;
};

class AVCaptureVideoDataOutput
{
public:
    static std::shared_ptr<AVCaptureVideoDataOutput> Create() { return std::make_shared<AVCaptureVideoDataOutput>(); }
    void SetAlwaysDiscardsLateVideoFrames(bool on) { m_DiscardLate = on; }
    bool AlwaysDiscardsLateVideoFrames() const { return m_DiscardLate; }
    void SetMinFrameDuration(const CMTime& d) { m_MinFrameDuration = d; }
    const CMTime& MinFrameDuration() const { return m_MinFrameDuration; }
    // The delegate is called on the main queue (the only queue offered).
    void SetSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate) { m_Delegate = delegate; }
    AVCaptureVideoDataOutputSampleBufferDelegate* SampleBufferDelegate() const { return m_Delegate; }
    void SetVideoSettings(uint32_t pixelFormat) { m_Format = pixelFormat; }
    uint32_t PixelFormat() const { return m_Format; }

private:
    bool m_DiscardLate = true;
    CMTime m_MinFrameDuration = kCMTimeInvalid;
    AVCaptureVideoDataOutputSampleBufferDelegate* m_Delegate = nullptr;
    uint32_t m_Format = kCVPixelFormatType_32BGRA;
};
typedef std::shared_ptr<AVCaptureVideoDataOutput> AVCaptureVideoDataOutputRef;

class AVCaptureSession
{
public:
    AVCaptureSession();
    ~AVCaptureSession();
    AVCaptureSession(const AVCaptureSession&) = delete;
    AVCaptureSession& operator=(const AVCaptureSession&) = delete;

    bool CanAddInput(const AVCaptureDeviceInputRef& input) const { return input && !m_Input; }
    void AddInput(const AVCaptureDeviceInputRef& input);
    void RemoveInput(const AVCaptureDeviceInputRef& input);
    bool CanAddOutput(const AVCaptureVideoDataOutputRef& output) const { return output && !m_Output; }
    void AddOutput(const AVCaptureVideoDataOutputRef& output);
    void RemoveOutput(const AVCaptureVideoDataOutputRef& output);

    // Against the input's device; before an input, every preset the
    // session knows.
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset);
    const std::string& SessionPreset() const { return m_Preset; }

    void StartRunning();
    void StopRunning();
    bool IsRunning() const { return m_Running; }
    // The frame rate frames come at (from the device and the output).
    double FrameRate() const;
    int64_t FramesDelivered() const { return m_Delivered; }
    int64_t FramesDropped() const { return m_Dropped; }

private:
    void Tick();

    AVCaptureDeviceInputRef m_Input;
    AVCaptureVideoDataOutputRef m_Output;
    std::string m_Preset;
    bool m_Running = false;
    int m_Timer = 0;
    double m_NextFrame = 0.0;
    int64_t m_FrameIndex = 0;
    int64_t m_Delivered = 0;
    int64_t m_Dropped = 0;
    std::unique_ptr<CaptureSource> m_Source;
};

// The size of a preset ("High" is the largest the device has).
bool PresetSize(const std::string& preset, int& width, int& height);
// The synthetic camera's picture of frame n: moving colour bars under a grey
// band whose level (20 + 2 (n mod 100)) numbers the frame.
void DrawTestPattern(CVPixelBuffer& pixels, int64_t frame);
} // namespace avf
