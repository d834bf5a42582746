/*
 * Runs a camera session and passes each captured frame to the engine as a native texture.
 * initCapture() builds the device input, the output and the session, choosing the nearest
 * supported size and frame rate; start() and pause() then switch the session on and off. Each
 * delivered sample goes through the video sampler, which keeps the latest texture alive, and on to
 * the owner identified by _userData. stop() takes everything apart, after which initCapture() is
 * needed again.
 */
#include "Classes/Velto/CameraCapture.h"

#include "Platform/uikit/Foundation.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/objects/Texture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
const char* const kSource = "Classes/Velto/CameraCapture";

struct PresetEntry
{
    const char* name;
    int width;
};

// Fetched once per process.
const PresetEntry* Presets()
{
    // Ascending by width, which makes an equally near choice fall to the smaller preset.
    static const PresetEntry presets[4] = {{avf::AVCaptureSessionPreset352x288, 352},
                                           {avf::AVCaptureSessionPreset640x480, 640},
                                           {avf::AVCaptureSessionPreset1280x720, 1280},
                                           {avf::AVCaptureSessionPreset1920x1080, 1920}};
    return presets;
}
} // namespace

CameraCaptureController::CameraCaptureController()
{
    // Nulled so that stop(), which the destructor calls, is harmless on a controller that was
    // never initialised.
    _cmVideoSampling = CMVideoSampling{nullptr, nullptr, nullptr};
}

CameraCaptureController::~CameraCaptureController()
{
    stop();
}

bool CameraCaptureController::initCapture(const avf::AVCaptureDeviceRef& device, int width, int height, float fps)
{
    // Tested before any member is set, so a refusal here leaves the controller unchanged.
    if (ShellGetAuthorizationStatus(1) == 2)
        return false;
    // Set this early because pickFrameRateRange() reads the device from the member.
    _captureDevice = device;
    _captureInput = avf::AVCaptureDeviceInput::DeviceInputWithDevice(device, nullptr);
    _captureOutput = avf::AVCaptureVideoDataOutput::Create();
    if (!_captureInput || !_captureOutput)
    {
        _captureDevice.reset();
        _captureInput.reset();
        _captureOutput.reset();
        return false;
    }
    // Frames that arrive while an earlier one is still being handled are dropped instead of
    // queuing up.
    _captureOutput->SetAlwaysDiscardsLateVideoFrames(true);
    // The device's frame durations may be changed only under this lock; if it is not obtained, the
    // rate is left as it is and capture still goes ahead.
    if (device->LockForConfiguration(nullptr))
    {
        // Without a matching range the output's minimum frame duration is used instead: 30 fps
        // gives 1/30 s, and a fraction is cut off, so 29.97 gives 1/29 s.
        if (avf::AVFrameRateRangeRef range = pickFrameRateRange(fps))
        {
            if (device->RespondsToActiveVideoMinFrameDuration())
                device->SetActiveVideoMinFrameDuration(range->minFrameDuration);
            if (device->RespondsToActiveVideoMaxFrameDuration())
                device->SetActiveVideoMaxFrameDuration(range->maxFrameDuration);
        }
        else
            _captureOutput->SetMinFrameDuration(avf::CMTimeMake(1, int32_t(fps)));
        device->UnlockForConfiguration();
    }
    _captureOutput->SetSampleBufferDelegate(this);
    _captureOutput->SetVideoSettings(avf::kCVPixelFormatType_32BGRA);
    _captureSession = std::make_unique<avf::AVCaptureSession>();
    _captureSession->AddInput(_captureInput);
    _captureSession->AddOutput(_captureOutput);
    // Comes after the session exists and has its input: pickPresetFromWidth() asks the session
    // which presets it accepts, and that depends on the camera attached.
    _captureSession->SetSessionPreset(pickPresetFromWidth(width, height));
    CMVideoSampling_Initialize(&_cmVideoSampling);
    // The size stays zero until the first sample arrives.
    _width = _height = 0;
    return true;
}

void CameraCaptureController::start()
{
    if (_captureSession)
        _captureSession->StartRunning();
}

void CameraCaptureController::pause()
{
    // The session and its connections are kept, so start() can resume without another
    // initCapture().
    if (_captureSession)
        _captureSession->StopRunning();
}

void CameraCaptureController::stop()
{
    if (_captureSession)
    {
        _captureSession->StopRunning();
        _captureSession->RemoveInput(_captureInput);
        _captureSession->RemoveOutput(_captureOutput);
    }
    _captureSession.reset();
    _captureOutput.reset();
    _captureInput.reset();
    _captureDevice.reset();
    // Left until the session has been stopped and dismantled, since arriving samples use this
    // state.
    CMVideoSampling_Uninitialize(&_cmVideoSampling);
}

const char* CameraCaptureController::pickPresetFromWidth(int width, int /*height*/)
{
    // Far enough from real widths that the first accepted preset wins. For width 1000 the
    // distances are 648, 360, 280 and 920, so 1280 is chosen if the session accepts all four. For
    // 960, 640 and 1280 are both 320 away and 640 stays, as the comparison is strict.
    int best = -10000;
    const char* chosen = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        const PresetEntry& preset = Presets()[i];
        if (!(std::abs(width - preset.width) < std::abs(width - best)))
            continue;
        // A refused preset does not update best, so a less near one that is accepted can still be
        // chosen.
        if (_captureSession && _captureSession->CanSetSessionPreset(preset.name))
        {
            chosen = preset.name;
            best = preset.width;
        }
    }
    if (chosen == nullptr)
    {
        uikit::HandleFailureInMethod("-[CameraCaptureController pickPresetFromWidth:height:]", kSource, __LINE__,
                                     "Cannot pick capture preset");
        chosen = avf::AVCaptureSessionPresetHigh;
    }
    return chosen;
}

avf::AVFrameRateRangeRef CameraCaptureController::pickFrameRateRange(float fps)
{
    if (!_captureDevice || !_captureDevice->HasActiveFormat())
        return nullptr;
    avf::AVFrameRateRangeRef chosen;
    double bestDistance = INFINITY;
    for (const avf::AVFrameRateRangeRef& range : _captureDevice->ActiveFormat().videoSupportedFrameRateRanges)
    {
        // Finds the rate within the range that is nearest to fps. Asked for 45, a range of 1 to 30
        // clamps to 30, a distance of 15, while 1 to 60 keeps 45 at distance 0 and wins. On a tie
        // the earlier range stays.
        double clamped = range->minFrameRate;
        if (fps > range->maxFrameRate)
            clamped = range->maxFrameRate;
        else if (fps > range->minFrameRate)
            clamped = fps;
        const double distance = std::fabs(fps - clamped);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            chosen = range;
        }
    }
    if (!chosen)
        std::printf("Cannot pick frame rate range\n");
    return chosen;
}

void CameraCaptureController::captureOutputDidOutputSampleBuffer(const avf::CMSampleBufferRef& sample)
{
    size_t width = 0, height = 0;
    const intptr_t handle = CMVideoSampling_SampleBuffer(&_cmVideoSampling, sample, &width, &height);
    // The size is stored before the engine is told of the frame. A sample without pixels gives 0
    // by 0.
    _width = width;
    _height = height;
    if (_userData != nullptr)
        CameraCaptureSetFrame(handle, _userData);
}
