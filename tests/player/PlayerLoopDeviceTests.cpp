// The player loop's frame rendering and device-lost steps, against the
// recording device. The overlay and GUI stages mark themselves in the
// device's record (SetStereoTarget with their stage), so the record shows
// where they ran.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/player/PlayerLoop.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using objects_test::LogCapture;
using velto::test::RecordingGfxDevice;

namespace
{
using player_test::ScopedStageRecorder;

// The hooks are plain function pointers and cannot capture the fixture, so they reach its device
// through this global. Null outside a fixture test.
RecordingGfxDevice* gDevice = nullptr;
// The current test's own hook, called by MarkAndForward after the marking. Null when a test needs
// none.
void (*gDuring)(PlayerLoopStage stage) = nullptr;

// Installed as the recorder's hook for the whole fixture. A test that needs its own hook sets
// gDuring instead; replacing ScopedStageRecorder::during would lose the overlay and GUI marks.
void MarkAndForward(PlayerLoopStage stage)
{
    if ((stage == kStageRenderOverlay || stage == kStageRenderGUI) && gDevice != nullptr)
        gDevice->SetStereoTarget(stage);
    if (gDuring)
        gDuring(stage);
}

bool Ran(PlayerLoopStage stage)
{
    return ScopedStageRecorder::Ran(stage);
}

// Must give the same text as DeviceSteps builds for the marking call, a name followed by its
// arguments in parentheses, or the expected lists never match.
std::string Marked(PlayerLoopStage stage)
{
    return "SetStereoTarget(" + std::to_string(static_cast<int>(stage)) + ")";
}

class PlayerLoopDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        device = std::make_unique<RecordingGfxDevice>();
        gDevice = device.get();
        SetGfxDevice(gDevice);
        stages = std::make_unique<ScopedStageRecorder>();
        ScopedStageRecorder::during = &MarkAndForward;
        gDuring = nullptr;
    }
    // The loop's device pointer and gDevice are cleared before the device is destroyed, so neither
    // is left pointing at a dead object.
    void TearDown() override
    {
        stages.reset();
        gDuring = nullptr;
        SetGfxDevice(nullptr);
        gDevice = nullptr;
        device.reset();
    }
    // Both records are emptied first, so the counts and steps read afterwards belong to this frame
    // alone.
    void Frame()
    {
        ScopedStageRecorder::Clear();
        device->ClearCalls();
        PlayerLoop();
    }
    // The record without the validity questions.
    std::vector<std::string> DeviceSteps() const
    {
        // Arguments are added only when there are some, which gives "EndFrame" but
        // "SetSRGBWrite(0)". IsValidState is dropped because how often the loop asks is not part
        // of the order under test.
        std::vector<std::string> names;
        for (const velto::test::GfxCall& call : device->calls)
            if (call.name != "IsValidState")
                names.push_back(call.name + (call.args.empty() ? "" : "(" + call.args + ")"));
        return names;
    }

    std::unique_ptr<RecordingGfxDevice> device;
    std::unique_ptr<ScopedStageRecorder> stages;
};
} // namespace

TEST_F(PlayerLoopDevice, AFrameRendersThroughTheDeviceInOrder)
{
    struct Case
    {
        bool defers;
        std::vector<std::string> steps;
    };
    // The part both kinds of device share. The GUI mark lies between the two sRGB calls, so the
    // GUI is drawn with sRGB writes off and the overlay before they are switched.
    const std::vector<std::string> render = {
        "BeginFrame",
        Marked(kStageRenderOverlay),
        "SetSRGBWrite(0)",
        Marked(kStageRenderGUI),
        "SetSRGBWrite(1)",
        "FlushBufferJobs",
        "EndFrame",
        "SetInvertProjectionMatrix(0)",
        "RequestPresentFrame(null)",
        "PresentFrame",
    };
    std::vector<std::string> deferred = render;
    // A device that defers the statistics reset gets it after the present; the other kind gets it
    // before BeginFrame. Recycling the dynamic VBO comes last in both.
    deferred.insert(deferred.end(), {"ResetFrameStats", "RecycleDynamicVBO"});
    std::vector<std::string> before = {"ResetFrameStats"};
    before.insert(before.end(), render.begin(), render.end());
    before.push_back("RecycleDynamicVBO");

    for (const Case& c : {Case{true, deferred}, Case{false, before}})
    {
        device->defersStatsReset = c.defers;
        // Has to be on before the frame, or there would be nothing for the GUI pass to switch off
        // and restore.
        device->srgbWrite = true;
        Frame();
        std::vector<std::string> steps = DeviceSteps();
        // Creation of the dynamic VBO is left out of the comparison, so its place in the frame is
        // not checked.
        steps.erase(std::remove(steps.begin(), steps.end(), "CreateDynamicVBO"), steps.end());
        EXPECT_EQ(steps, c.steps) << "defers " << c.defers;
        EXPECT_TRUE(device->srgbWrite) << "the GUI pass restores sRGB writes";
    }
}

TEST_F(PlayerLoopDevice, AFrameAlreadyInsideADeviceFrameDoesNotBeginAnother)
{
    device->SetInsideFrame(true);
    gDuring = [](PlayerLoopStage stage)
    {
        // Set again at the last stage before rendering, so the flag holds when the loop decides
        // whether to begin a frame. The loop still ends the frame it did not begin.
        if (stage == kStageRenderQueue)
            gDevice->SetInsideFrame(true);
    };
    Frame();
    EXPECT_EQ(device->Count("BeginFrame"), 0u);
    EXPECT_EQ(device->Count("EndFrame"), 1u);
}

TEST_F(PlayerLoopDevice, ALostDeviceSkipsTheWholeFrameUntilItRecovers)
{
    LogCapture log;
    device->validState = false;
    // The recovery attempt fails too, so the check at the start of the frame gives up before the
    // first stage.
    device->handleInvalidResult = false;
    Frame();
    EXPECT_TRUE(ScopedStageRecorder::Calls().empty()) << "nothing runs after the check";
    EXPECT_EQ(device->Count("HandleInvalidState"), 1u);
    EXPECT_EQ(device->Count("BeginFrame"), 0u);
    EXPECT_EQ(device->Count("RecycleDynamicVBO"), 0u);
    // An ASSERT, because back() on the next line needs at least one entry.
    ASSERT_EQ(log.Count("Skipped frame because GfxDevice is in invalid state (device lost)"), 1u);
    EXPECT_EQ(log.Entries().back().mode, kLogModeMessage);

    // Recovered at the check: the frame runs, and the guard was cleared.
    device->handleInvalidResult = true;
    log.Clear();
    Frame();
    EXPECT_TRUE(Ran(kStageFrameStart));
    EXPECT_EQ(device->Count("BeginFrame"), 1u);
    // A guard left set by the skipped frame would make this one look like a recursive call.
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 0u);
}

TEST_F(PlayerLoopDevice, ADeviceLostLaterInTheFrameSkipsOnlyTheRendering)
{
    LogCapture log;
    gDuring = [](PlayerLoopStage stage)
    {
        if (stage == kStageRenderQueue)
        {
            // The device was valid at the start of the frame, so only the second check, just
            // before rendering, finds it lost. That check has its own message.
            gDevice->validState = false;
            gDevice->handleInvalidResult = false;
        }
    };
    Frame();
    EXPECT_FALSE(Ran(kStageRenderOverlay));
    EXPECT_FALSE(Ran(kStageRenderGUI));
    EXPECT_EQ(device->Count("BeginFrame"), 0u);
    EXPECT_EQ(device->Count("FlushBufferJobs"), 0u);
    EXPECT_TRUE(Ran(kStageEndOfFrame)) << "the end-of-frame calls still run";
    EXPECT_EQ(device->Count("RequestPresentFrame"), 1u);
    EXPECT_EQ(log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1u);
}

TEST_F(PlayerLoopDevice, TheDeviceStageWaitsForAValidDevice)
{
    // Invalid from the post-late stage on; the render step recovers it.
    gDuring = [](PlayerLoopStage stage)
    {
        if (stage == kStagePostLateUpdate)
            gDevice->validState = false;
    };
    Frame();
    // This stage only asks whether the device is valid and does not try to recover it. The single
    // HandleInvalidState call below belongs to the render step.
    EXPECT_FALSE(Ran(kStagePreRenderDevice));
    EXPECT_TRUE(Ran(kStageFrameUpdated));
    EXPECT_TRUE(Ran(kStagePreRender));
    EXPECT_TRUE(Ran(kStageRenderOverlay)) << "HandleInvalidState recovered the device for rendering";
    EXPECT_EQ(device->Count("HandleInvalidState"), 1u);
}

TEST(PlayerLoopWithoutDevice, TheFrameRunsWithoutDeviceCalls)
{
    objects_test::EnsureObjectModel();
    // Relies on the fixture's TearDown having removed its device when other tests ran first.
    ASSERT_FALSE(IsGfxDeviceCreated());
    ScopedStageRecorder stages;
    PlayerLoop();
    // Having no device does not hold this stage back, unlike having an invalid one.
    EXPECT_TRUE(Ran(kStagePreRenderDevice));
}
