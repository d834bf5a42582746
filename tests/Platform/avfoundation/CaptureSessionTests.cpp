// A capture session on the synthetic camera: the rate frames come at, what
// happens to late frames, the frames' times and numbers, and the device's
// configuration lock and access.
#include "Platform/avfoundation/Capture.h"
#include "Platform/uikit/Foundation.h"

#include <gtest/gtest.h>

using namespace avf;

namespace
{
// Serves both as the presets of the synthetic device and as the list that a session without an
// input has to accept.
const std::vector<std::string> kEveryPreset = {AVCaptureSessionPreset352x288, AVCaptureSessionPreset640x480,
                                               AVCaptureSessionPreset1280x720, AVCaptureSessionPreset1920x1080,
                                               AVCaptureSessionPresetHigh};

// Records what the session delivers: the two vectors grow together, so the same index in both
// means the same frame.
struct Frames : AVCaptureVideoDataOutputSampleBufferDelegate
{
    std::vector<double> times;
    std::vector<int> levels; // the pattern's band: 20 + 2 (n mod 100)
    void captureOutputDidOutputSampleBuffer(const CMSampleBufferRef& sample) override
    {
        times.push_back(CMTimeGetSeconds(sample->presentationTime));
        // The second byte of the top left pixel. That pixel lies in the grey band, where blue,
        // green and red are equal, so it gives the level that numbers the frame.
        levels.push_back(sample->imageBuffer->data[1]);
    }
};

// Runs a session on a clock that stands still until Turn moves it, so the number of frames due at
// each moment is known exactly.
class CaptureSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main run loop is shared by all tests in the process, so it is cleared before and
        // after each one, and TearDown gives it back its normal clock.
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(true);
    }
    void TearDown() override
    {
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().UseManualClock(false);
    }
    // A session of the synthetic camera at 352x288 whose frames go to frames.
    void Build(const CMTime& deviceMin, const CMTime& outputMin, bool discardLate = true)
    {
        // One range of 1 to 60 frames a second; its two durations are left empty.
        device = AVCaptureDevice::MakeSyntheticDevice({{1, 60, {}, {}}}, kEveryPreset);
        device->SetActiveVideoMinFrameDuration(deviceMin);
        output = AVCaptureVideoDataOutput::Create();
        output->SetMinFrameDuration(outputMin);
        output->SetAlwaysDiscardsLateVideoFrames(discardLate);
        output->SetSampleBufferDelegate(&frames);
        // Build may be called repeatedly in a test. The assignment destroys the session from the
        // call before.
        session = std::make_unique<AVCaptureSession>();
        session->AddInput(AVCaptureDeviceInput::DeviceInputWithDevice(device, nullptr));
        session->AddOutput(output);
        session->SetSessionPreset(AVCaptureSessionPreset352x288);
    }
    // Moves the clock first and then runs a single turn, so all frames that came due in that time
    // are handled together. A long step therefore acts like a stalled main thread.
    void Turn(double seconds)
    {
        uikit::RunLoop::Main().AdvanceClock(seconds);
        uikit::RunLoop::Main().RunOnce(false);
    }

    AVCaptureDeviceRef device;
    AVCaptureVideoDataOutputRef output;
    std::unique_ptr<AVCaptureSession> session;
    Frames frames;
};
} // namespace

TEST_F(CaptureSession, FramesComeAtTheSlowerOfTheDevicesAndTheOutputsRate)
{
    // The longer of the two durations decides: 1/60 against 1/24 gives 24 frames a second. The
    // default of 30 counts only when neither is set, as the device's 60 alone shows, and the
    // result is held between 1 and 240, so 5 s a frame still gives 1.
    struct Case
    {
        const char* what;
        CMTime device, output;
        double rate;
    } cases[] = {
        {"neither set", kCMTimeInvalid, kCMTimeInvalid, 30.0},
        {"the device's", CMTimeMake(1, 60), kCMTimeInvalid, 60.0},
        {"the output's", kCMTimeInvalid, CMTimeMake(1, 15), 15.0},
        {"the output slower", CMTimeMake(1, 60), CMTimeMake(1, 24), 24.0},
        {"the device slower", CMTimeMake(1, 10), CMTimeMake(1, 24), 10.0},
        {"a zero duration is none", CMTimeMake(0, 60), CMTimeMake(0, 1), 30.0},
        {"never above 240", CMTimeMake(1, 1000), kCMTimeInvalid, 240.0},
        {"never below 1", CMTimeMake(5, 1), kCMTimeInvalid, 1.0},
        {"never below 1 by the output", kCMTimeInvalid, CMTimeMake(10, 1), 1.0},
    };
    for (const Case& c : cases)
    {
        Build(c.device, c.output);
        EXPECT_DOUBLE_EQ(session->FrameRate(), c.rate) << c.what;
    }
    // A session without any input or output has the default rate as well.
    AVCaptureSession bare;
    EXPECT_DOUBLE_EQ(bare.FrameRate(), 30.0);
}

TEST_F(CaptureSession, EachFrameIsNumberedAndTimedByItsPlaceInTheStream)
{
    Build(CMTimeMake(1, 20), kCMTimeInvalid);
    session->StartRunning();
    // A second start must neither restart the numbering nor deliver frames twice.
    session->StartRunning(); // running already
    ASSERT_TRUE(session->IsRunning());
    // The first frame is due at the moment of starting, so a turn without any time passing
    // delivers it. Three steps of 0.05 s then make four frames.
    Turn(0.0);
    for (int i = 0; i < 3; ++i)
        Turn(0.05);
    ASSERT_EQ(frames.times.size(), 4u);
    for (size_t i = 0; i < frames.times.size(); ++i)
    {
        // Times count from the stream's first frame: 0, 0.05, 0.10 and 0.15 s, with levels 20, 22,
        // 24 and 26.
        EXPECT_NEAR(frames.times[i], double(i) * 0.05, 1e-3) << i;
        EXPECT_EQ(frames.levels[i], 20 + 2 * int(i)) << i;
    }
    // Too early for the next frame: nothing.
    Turn(0.01);
    EXPECT_EQ(frames.times.size(), 4u);
    EXPECT_EQ(session->FramesDropped(), 0);
}

TEST_F(CaptureSession, LateFramesAreDroppedOrDeliveredUpToEightATurn)
{
    struct Case
    {
        bool discard;
        double stall;
        size_t delivered;
        int64_t dropped;
        int lastNumber;
    } cases[] = {
        // At 10 a second, 0.55 s after the first frame frames 1-5 are due.
        {true, 0.55, 1, 4, 5},
        {false, 0.55, 5, 0, 5},
        // 1.25 s: twelve due, eight delivered, the oldest four dropped.
        {false, 1.25, 8, 4, 12},
    };
    for (const Case& c : cases)
    {
        // Clears the frames recorded in the case before, since the checks count from an empty
        // list.
        frames = Frames();
        Build(CMTimeMake(1, 10), kCMTimeInvalid, c.discard);
        session->StartRunning();
        // Delivers frame 0 on time, which is why 1 is added to the expected counts. The stall that
        // follows ends half a frame past a due time, so rounding can't change how many are due.
        Turn(0.0);
        Turn(c.stall);
        ASSERT_EQ(frames.levels.size(), 1 + c.delivered) << c.discard << " " << c.stall;
        EXPECT_EQ(session->FramesDropped(), c.dropped) << c.discard << " " << c.stall;
        EXPECT_EQ(session->FramesDelivered(), int64_t(1 + c.delivered));
        // The last frame is the newest one due in each case, so dropping takes the oldest: with
        // twelve due, frames 5 to 12 arrive and the last has the level 20 + 2 * 12 = 44.
        EXPECT_EQ(frames.levels.back(), 20 + 2 * c.lastNumber) << c.discard << " " << c.stall;
        EXPECT_NEAR(frames.times.back(), c.lastNumber / 10.0, 1e-3);
        // Ends this session before the next case clears the frames it delivers to.
        session.reset();
    }
}

TEST_F(CaptureSession, AStoppedSessionDeliversNothingAndNeedsAnInputAndAnOutput)
{
    Build(CMTimeMake(1, 30), kCMTimeInvalid);
    AVCaptureDeviceInputRef other = AVCaptureDeviceInput::DeviceInputWithDevice(device, nullptr);
    EXPECT_FALSE(session->CanAddInput(other)) << "one input at a time";
    // This input was never added, so removing it must leave the session's own input in place.
    session->RemoveInput(other);
    EXPECT_FALSE(session->CanAddInput(other)) << "removing another input keeps it";
    session->StartRunning();
    Turn(0.0);
    EXPECT_EQ(frames.times.size(), 1u);
    session->StopRunning();
    session->StopRunning();
    EXPECT_FALSE(session->IsRunning());
    // At 30 a second, thirty frames would be due by now if the session were still running.
    Turn(1.0);
    EXPECT_EQ(frames.times.size(), 1u);

    AVCaptureSession noInput;
    noInput.AddOutput(AVCaptureVideoDataOutput::Create());
    noInput.StartRunning();
    // Starting without an input is ignored quietly; IsRunning is the way to find out.
    EXPECT_FALSE(noInput.IsRunning());
    // Before an input every preset the session knows may be set.
    for (const std::string& preset : kEveryPreset)
        EXPECT_TRUE(noInput.CanSetSessionPreset(preset)) << preset;
    EXPECT_FALSE(noInput.CanSetSessionPreset("AVCaptureSessionPresetPhoto"));
}

TEST(CaptureDevice, LocksForOneConfigurationAtATime)
{
    // Without any rate range the device has no active format, and callers must ask HasActiveFormat
    // first.
    AVCaptureDeviceRef device = AVCaptureDevice::MakeSyntheticDevice({}, {});
    EXPECT_FALSE(device->HasActiveFormat());
    EXPECT_TRUE(device->IsSynthetic());
    EXPECT_EQ(device->LocalizedName(), "Synthetic Camera");
    NSErrorRef error;
    ASSERT_TRUE(device->LockForConfiguration(&error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(device->IsLocked());
    // The lock is not counted: a second request fails even from the same caller, and the first
    // lock stays held.
    EXPECT_FALSE(device->LockForConfiguration(&error)) << "locked already";
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -11852);
    EXPECT_EQ(error->localizedDescription, "Cannot Use Camera");
    device->UnlockForConfiguration();
    EXPECT_FALSE(device->IsLocked());
    EXPECT_TRUE(device->LockForConfiguration(nullptr));
    device->UnlockForConfiguration();
    // Makes the lock fail although nobody holds it, which lets a test play through a camera that
    // can't be configured.
    device->SetLockable(false);
    EXPECT_FALSE(device->LockForConfiguration(nullptr));

    NSErrorRef noDevice;
    // A null device gives a null input and an error with a code of its own.
    EXPECT_FALSE(AVCaptureDeviceInput::DeviceInputWithDevice(nullptr, &noDevice));
    ASSERT_TRUE(noDevice);
    EXPECT_EQ(noDevice->code, -11814);
}

TEST(CaptureDevice, AccessIsGrantedUnlessSetOtherwise)
{
    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusAuthorized);
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeAudio, AVAuthorizationStatusDenied);
    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusDenied);
    EXPECT_EQ(AVCaptureDevice::AuthorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusAuthorized);
    // The status is kept per media type for the whole process, so it is set back here for the
    // tests that follow.
    AVCaptureDevice::SetAuthorizationStatusForMediaType(AVMediaTypeAudio, AVAuthorizationStatusAuthorized);
}

TEST(CaptureDevice, WithoutACameraTheSyntheticOneOffersEveryPresetAtOneToSixtyFrames)
{
    const std::vector<AVCaptureDeviceRef> devices = AVCaptureDevice::Devices();
    ASSERT_FALSE(devices.empty());
    // The list depends on the machine. The expectations below describe the synthetic device, so a
    // real camera skips them.
    if (!devices[0]->IsSynthetic())
        GTEST_SKIP() << "this machine has a camera";
    ASSERT_EQ(devices.size(), 1u);
    for (const std::string& preset : kEveryPreset)
        EXPECT_TRUE(devices[0]->SupportsPreset(preset)) << preset;
    ASSERT_TRUE(devices[0]->HasActiveFormat());
    const auto& ranges = devices[0]->ActiveFormat().videoSupportedFrameRateRanges;
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0]->minFrameRate, 1.0);
    EXPECT_EQ(ranges[0]->maxFrameRate, 60.0);
    // Exactly one over each rate, not a rounding of it.
    EXPECT_EQ(CMTimeCompare(ranges[0]->minFrameDuration, CMTimeMake(1, 60)), 0);
    EXPECT_EQ(CMTimeCompare(ranges[0]->maxFrameDuration, CMTimeMake(1, 1)), 0);
}

TEST(CaptureDevice, ARangesFrameDurationsAreExactlyOneOverItsRates)
{
    struct Case
    {
        double minRate, maxRate;
        CMTime shortest, longest;
    } cases[] = {
        {2, 30, CMTimeMake(1, 30), CMTimeMake(1, 2)},
        {24, 24, CMTimeMake(1, 24), CMTimeMake(1, 24)},
        {0.5, 120, CMTimeMake(1, 120), CMTimeMake(2, 1)},
    };
    for (const Case& c : cases)
    {
        // Only the rates are given; the device works out the durations. The highest rate gives the
        // shortest duration, and a rate of 0.5 gives exactly 2 s.
        const AVCaptureDeviceRef device = AVCaptureDevice::MakeSyntheticDevice({{c.minRate, c.maxRate, {}, {}}}, {});
        ASSERT_TRUE(device->HasActiveFormat());
        const AVFrameRateRangeRef& range = device->ActiveFormat().videoSupportedFrameRateRanges.at(0);
        EXPECT_EQ(CMTimeCompare(range->minFrameDuration, c.shortest), 0) << c.minRate << "-" << c.maxRate;
        EXPECT_EQ(CMTimeCompare(range->maxFrameDuration, c.longest), 0) << c.minRate << "-" << c.maxRate;
    }
}

TEST(CaptureDevice, ThePatternsBandIsTheTopFifth)
{
    CVPixelBuffer pixels;
    // 50 rows make a band of 10, so rows 0 and 9 are its first and last and row 10 is the first
    // with bars. At 64 pixels wide the bars move one pixel a frame.
    pixels.width = 64;
    pixels.height = 50;
    pixels.bytesPerRow = 64 * 4;
    pixels.data.resize(size_t(pixels.bytesPerRow) * 50);
    DrawTestPattern(pixels, 3);
    auto at = [&](int x, int y) { return pixels.data.data() + size_t(y) * pixels.bytesPerRow + size_t(x) * 4; };
    // Frame 3 has the level 20 + 2 * 3 = 26 across the whole width, since the band doesn't move
    // with the bars.
    for (int y : {0, 9})
        for (int x : {0, 40, 63})
            EXPECT_EQ(std::vector<uint8_t>(at(x, y), at(x, y) + 4), (std::vector<uint8_t>{26, 26, 26, 255}))
                << x << "," << y;
    // Below it the bars, moved by 3 pixels: the near-black bar wraps round to
    // the left edge.
    EXPECT_EQ(std::vector<uint8_t>(at(0, 10), at(0, 10) + 4), (std::vector<uint8_t>{16, 16, 16, 255}));
    EXPECT_EQ(std::vector<uint8_t>(at(3, 10), at(3, 10) + 4), (std::vector<uint8_t>{255, 255, 255, 255}));

    // The band's level numbers the frame, 100 frames round.
    const struct
    {
        int64_t frame;
        int level;
    } levels[] = {{0, 20}, {1, 22}, {99, 218}, {100, 20}, {205, 30}};
    // Frame 99 is the brightest at 218, frame 100 starts again at 20, and frame 205 looks like
    // frame 5: 20 + 2 * 5 = 30.
    for (const auto& l : levels)
    {
        DrawTestPattern(pixels, l.frame);
        EXPECT_EQ(at(20, 5)[1], l.level) << "frame " << l.frame;
    }
}

TEST(CaptureDevice, ThePatternsBarsMoveAStepOfOneSixtyFourthOfTheWidthEachFrame)
{
    // Frame n's bars are frame 0's moved right by n * width / 64, wrapping
    // round: the near-black last bar ends just left of where the white first
    // bar now starts.
    const struct
    {
        int width;
        int64_t frame;
        int shift; // where the white bar starts
    } cases[] = {{64, 3, 3}, {128, 1, 2}, {128, 5, 10}, {640, 10, 100}, {640, 63, 630}, {128, 64, 0}, {128, 70, 12}};
    // The shift wraps at the width: frame 70 at 128 pixels gives 70 * 128 / 64 = 140, less 128 is
    // 12. Frame 64 has gone round once and is back at 0.
    for (const auto& c : cases)
    {
        CVPixelBuffer pixels;
        pixels.width = c.width;
        pixels.height = 10;
        pixels.bytesPerRow = c.width * 4;
        pixels.data.resize(size_t(pixels.bytesPerRow) * 10);
        DrawTestPattern(pixels, c.frame);
        // Samples row 5, below the band, which at this height of 10 takes only the top two rows.
        auto colour = [&](int x) {
            const uint8_t* p = pixels.data.data() + size_t(5 * pixels.bytesPerRow) + size_t(x) * 4;
            return std::vector<uint8_t>(p, p + 4);
        };
        const std::vector<uint8_t> white{255, 255, 255, 255}, nearBlack{16, 16, 16, 255}, yellow{0, 255, 255, 255};
        const int bar = c.width / 8;
        EXPECT_EQ(colour(c.shift), white) << c.width << " frame " << c.frame;
        // Adding the width before taking one off keeps the column from going negative when the
        // shift is 0: (0 + 127) % 128 is the right edge.
        EXPECT_EQ(colour((c.shift + c.width - 1) % c.width), nearBlack) << c.width << " frame " << c.frame;
        // The last white column and the first yellow one pin the bar's width to an eighth, also
        // across the edge: at 640 pixels and frame 63 white runs from 630 round to 69, and yellow
        // starts at 70.
        EXPECT_EQ(colour((c.shift + bar - 1) % c.width), white) << c.width << " frame " << c.frame;
        EXPECT_EQ(colour((c.shift + bar) % c.width), yellow) << c.width << " frame " << c.frame;
    }
}
