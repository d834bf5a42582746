#pragma once
// Streams a camera into an engine texture: a capture session for the device
// at the preset nearest the requested width and the frame-rate range nearest
// the requested rate; each frame (on the main queue) becomes a texture whose
// native handle the engine's texture record receives. Main thread.
#include "Classes/Velto/CMVideoSampling.h"
#include "Platform/avfoundation/Capture.h"

#include <cstdint>

struct CameraCaptureTarget;

class CameraCaptureController : public avf::AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    CameraCaptureController();
    ~CameraCaptureController() override;
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    bool initCapture(const avf::AVCaptureDeviceRef& device, int width, int height, float fps);
    void start();
    void pause();
    void stop();
    const char* pickPresetFromWidth(int width, int height);
    avf::AVFrameRateRangeRef pickFrameRateRange(float fps);
    void captureOutputDidOutputSampleBuffer(const avf::CMSampleBufferRef& sample) override;

    const avf::AVCaptureDeviceRef& captureDevice() const { return _captureDevice; }
    avf::AVCaptureSession* captureSession() const { return _captureSession.get(); }
    const avf::AVCaptureDeviceInputRef& captureInput() const { return _captureInput; }
    const avf::AVCaptureVideoDataOutputRef& captureOutput() const { return _captureOutput; }
    const CMVideoSampling& videoSampling() const { return _cmVideoSampling; }

    // The engine texture record each frame goes to (not owned).
    CameraCaptureTarget* _userData = nullptr;
    uint64_t _width = 0;
    uint64_t _height = 0;

private:
    avf::AVCaptureDeviceRef _captureDevice;
    std::unique_ptr<avf::AVCaptureSession> _captureSession;
    avf::AVCaptureDeviceInputRef _captureInput;
    avf::AVCaptureVideoDataOutputRef _captureOutput;
    CMVideoSampling _cmVideoSampling;
};
