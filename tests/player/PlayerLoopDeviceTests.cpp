// The player loop's frame rendering and device-lost steps, against the
// recording device. Hooks 13 and 40 mark themselves in the device's record
// (SetStereoTarget with their slot), so the record shows where they ran.
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/player/PlayerLoop.h"
#include "tests/objects/ObjectTestSupport.h"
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
RecordingGfxDevice* gDevice = nullptr;
std::vector<int> gHooks;
void (*gDuring)(int slot) = nullptr;

template <int Slot> void Hook()
{
    gHooks.push_back(Slot);
    if ((Slot == 13 || Slot == 40) && gDevice != nullptr)
        gDevice->SetStereoTarget(Slot);
    if (gDuring)
        gDuring(Slot);
}

template <int... Slots> void InstallAll(std::integer_sequence<int, Slots...>)
{
    ((GetPlayerLoopHooks().slots[Slots] = &Hook<Slots>), ...);
}

bool Ran(int slot)
{
    for (int s : gHooks)
        if (s == slot)
            return true;
    return false;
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
        InstallAll(std::make_integer_sequence<int, kPlayerLoopHookCount>());
        gDuring = nullptr;
    }
    void TearDown() override
    {
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        gDuring = nullptr;
        SetGfxDevice(nullptr);
        gDevice = nullptr;
        device.reset();
    }
    void Frame()
    {
        gHooks.clear();
        device->ClearCalls();
        PlayerLoop();
    }
    // The record without the validity questions.
    std::vector<std::string> DeviceSteps() const
    {
        std::vector<std::string> names;
        for (const velto::test::GfxCall& call : device->calls)
            if (call.name != "IsValidState")
                names.push_back(call.name + (call.args.empty() ? "" : "(" + call.args + ")"));
        return names;
    }

    std::unique_ptr<RecordingGfxDevice> device;
};
} // namespace

TEST_F(PlayerLoopDevice, AFrameRendersThroughTheDeviceInOrder)
{
    struct Case
    {
        bool defers;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> render = {
        "BeginFrame",
        "SetStereoTarget(13)",
        "SetSRGBWrite(0)",
        "SetStereoTarget(40)",
        "SetSRGBWrite(1)",
        "FlushBufferJobs",
        "EndFrame",
        "SetInvertProjectionMatrix(0)",
        "RequestPresentFrame(null)",
        "PresentFrame",
    };
    std::vector<std::string> deferred = render;
    deferred.insert(deferred.end(), {"ResetFrameStats", "RecycleDynamicVBO"});
    std::vector<std::string> before = {"ResetFrameStats"};
    before.insert(before.end(), render.begin(), render.end());
    before.push_back("RecycleDynamicVBO");

    for (const Case& c : {Case{true, deferred}, Case{false, before}})
    {
        device->defersStatsReset = c.defers;
        device->srgbWrite = true;
        Frame();
        std::vector<std::string> steps = DeviceSteps();
        steps.erase(std::remove(steps.begin(), steps.end(), "CreateDynamicVBO"), steps.end());
        EXPECT_EQ(steps, c.steps) << "defers " << c.defers;
        EXPECT_TRUE(device->srgbWrite) << "the GUI pass restores sRGB writes";
    }
}

TEST_F(PlayerLoopDevice, AFrameAlreadyInsideADeviceFrameDoesNotBeginAnother)
{
    device->SetInsideFrame(true);
    gDuring = [](int slot)
    {
        if (slot == 12)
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
    device->handleInvalidResult = false;
    Frame();
    EXPECT_TRUE(Ran(37));
    EXPECT_FALSE(Ran(34)) << "nothing runs after the check";
    EXPECT_EQ(device->Count("HandleInvalidState"), 1u);
    EXPECT_EQ(device->Count("BeginFrame"), 0u);
    EXPECT_EQ(device->Count("RecycleDynamicVBO"), 0u);
    ASSERT_EQ(log.Count("Skipped frame because GfxDevice is in invalid state (device lost)"), 1u);
    EXPECT_EQ(log.Entries().back().mode, kLogModeMessage);

    // Recovered at the check: the frame runs, and the guard was cleared.
    device->handleInvalidResult = true;
    log.Clear();
    Frame();
    EXPECT_TRUE(Ran(34));
    EXPECT_EQ(device->Count("BeginFrame"), 1u);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 0u);
}

TEST_F(PlayerLoopDevice, ADeviceLostLaterInTheFrameSkipsOnlyTheRendering)
{
    LogCapture log;
    gDuring = [](int slot)
    {
        if (slot == 12)
        {
            gDevice->validState = false;
            gDevice->handleInvalidResult = false;
        }
    };
    Frame();
    EXPECT_FALSE(Ran(13));
    EXPECT_FALSE(Ran(40));
    EXPECT_EQ(device->Count("BeginFrame"), 0u);
    EXPECT_EQ(device->Count("FlushBufferJobs"), 0u);
    EXPECT_TRUE(Ran(39)) << "the end-of-frame calls still run";
    EXPECT_EQ(device->Count("RequestPresentFrame"), 1u);
    EXPECT_EQ(log.Count("Skipped rendering frame because GfxDevice is in invalid state (device lost)"), 1u);
}

TEST_F(PlayerLoopDevice, HooksFiveAndTwentyNineWaitForAValidDevice)
{
    // Invalid from hook 22 on; the render step recovers it.
    gDuring = [](int slot)
    {
        if (slot == 22)
            gDevice->validState = false;
    };
    Frame();
    EXPECT_FALSE(Ran(5));
    EXPECT_FALSE(Ran(29));
    EXPECT_TRUE(Ran(21));
    EXPECT_TRUE(Ran(11));
    EXPECT_TRUE(Ran(13)) << "HandleInvalidState recovered the device for rendering";
    EXPECT_EQ(device->Count("HandleInvalidState"), 1u);
}

TEST(PlayerLoopWithoutDevice, TheFrameRunsWithoutDeviceCalls)
{
    objects_test::EnsureObjectModel();
    ASSERT_FALSE(IsGfxDeviceCreated());
    gHooks.clear();
    InstallAll(std::make_integer_sequence<int, kPlayerLoopHookCount>());
    PlayerLoop();
    GetPlayerLoopHooks() = PlayerLoopHooks{};
    EXPECT_TRUE(Ran(5));
    EXPECT_TRUE(Ran(29));
}
