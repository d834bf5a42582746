// The player loop with the hooks and steps the engine's registration gives
// it, not stand-ins: the 2D physics step and interpolation are set, and one
// frame runs the 2D physics step, the cameras' rendering, the end-of-frame
// calls (where coroutines waiting for the end of the frame resume) and the
// present in that order; a lost device skips the whole frame.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using velto::test::RecordingGfxDevice;

namespace
{
// The slots this round's modules fill, in the loop's order of calling them.
const PlayerLoopHookSlot kBuiltSlots[] = {kHookPhysics2DFixedStep, kHookPhysics2DInterpolate, kHookWindUpdate};

// Markers the steps leave in the device's record, so that one list shows
// where they ran among the device calls.
enum Marker : int
{
    kMarkPhysics2DStep = 1001,
    kMarkPhysics2DInterpolate = 1002,
    kMarkEndOfFrame = 1003,
};

// The table as the engine's registration left it, taken before any test
// replaces or clears it.
PlayerLoopHooks gRegistered{};
class RegisteredHooks : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterEngineModules(); // once per program, whichever environment comes first
        gRegistered = GetPlayerLoopHooks();
    }
};
testing::Environment* const gRegisteredHooks = testing::AddGlobalTestEnvironment(new RegisteredHooks);

RecordingGfxDevice* gDevice = nullptr;
PlayerLoopHook gRealStep = nullptr;
PlayerLoopHook gRealInterpolate = nullptr;

void MarkedStep()
{
    gDevice->SetStereoTarget(kMarkPhysics2DStep);
    gRealStep();
}

void MarkedInterpolate()
{
    gDevice->SetStereoTarget(kMarkPhysics2DInterpolate);
    gRealInterpolate();
}

void MarkEndOfFrame(Object*, void*)
{
    gDevice->SetStereoTarget(kMarkEndOfFrame);
}

class PlayerLoopSteps : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        saved = GetPlayerLoopHooks();
        GetPlayerLoopHooks() = gRegistered;
        time = NewObject<TimeManager>();
        time->ResetTime(true);
        input = NewObject<InputManager>();
        delayed = NewObject<DelayedCallManager>();
        SetManagerSlot(kTimeManagerSlot, time);
        SetManagerSlot(kInputManagerSlot, input);
        SetManagerSlot(kDelayedCallManagerSlot, delayed);
        SetGfxDevice(&device);
        gDevice = &device;
        camera = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
    }
    void TearDown() override
    {
        DestroyObjectImmediate(camera, true);
        GetPlayerLoopHooks() = saved;
        SetGfxDevice(nullptr);
        gDevice = nullptr;
        SetManagerSlot(kDelayedCallManagerSlot, nullptr);
        SetManagerSlot(kTimeManagerSlot, nullptr);
        SetManagerSlot(kInputManagerSlot, nullptr);
        DestroySingleObject(delayed);
        DestroySingleObject(input);
        DestroySingleObject(time);
    }
    // One frame of 1/50 s (one fixed step), with the record reduced to the
    // steps this test follows.
    std::vector<std::string> Frame()
    {
        clock.Advance(0.02);
        device.ClearCalls();
        delayed->CallDelayed(&MarkEndOfFrame, camera->GetInstanceID(), nullptr, nullptr, kEndOfFrame, 0.0f, 0.0f);
        PlayerLoop();
        std::vector<std::string> steps;
        for (const velto::test::GfxCall& call : device.calls)
        {
            const bool marker = call.name == "SetStereoTarget" && call.args.size() == 4;
            const bool followed = call.name == "BeginFrame" || call.name == "Clear" || call.name == "PresentFrame";
            if ((marker || followed) && (steps.empty() || steps.back() != call.name))
                steps.push_back(marker ? call.args : call.name);
        }
        return steps;
    }

    PlayerLoopHooks saved{};
    player_test::ManualClock clock;
    RecordingGfxDevice device;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    DelayedCallManager* delayed = nullptr;
    Velto::GameObject* camera = nullptr;
};
} // namespace

TEST_F(PlayerLoopSteps, TheRegisteredHooksAreSetAndRunInOrderAroundRenderingAndPresent)
{
    for (PlayerLoopHookSlot slot : kBuiltSlots)
        EXPECT_NE(gRegistered.slots[slot], nullptr) << "slot " << slot << " was left empty";
    gRealStep = gRegistered.slots[kHookPhysics2DFixedStep];
    gRealInterpolate = gRegistered.slots[kHookPhysics2DInterpolate];
    ASSERT_TRUE(gRealStep && gRealInterpolate);
    GetPlayerLoopHooks().slots[kHookPhysics2DFixedStep] = &MarkedStep;
    GetPlayerLoopHooks().slots[kHookPhysics2DInterpolate] = &MarkedInterpolate;

    Frame(); // the first frame after the reset
    const std::vector<std::string> expected = {"1001", "1002", "BeginFrame", "Clear", "1003", "PresentFrame"};
    EXPECT_EQ(Frame(), expected);

    // A lost device that does not come back: nothing of the frame runs.
    device.validState = false;
    device.handleInvalidResult = false;
    objects_test::LogCapture log;
    EXPECT_EQ(Frame(), std::vector<std::string>());
    EXPECT_EQ(log.Count("Skipped frame because GfxDevice is in invalid state (device lost)"), 1u);
    delayed->ClearAll();
}

namespace
{
// Leaves markers where the loop calls the audio module.
class MarkingAudio : public IAudio
{
public:
    void SetPlayerPause(bool) override {}
    void FixedUpdate() override { gDevice->SetStereoTarget(1004); }
    void Update() override { gDevice->SetStereoTarget(1005); }
    void OnFrameUpdated() override { gDevice->SetStereoTarget(1006); }
};
} // namespace

TEST_F(PlayerLoopSteps, TheAudioModuleRunsInEachFixedStepAfterTheLateUpdateAndAfterTheUpdateManager)
{
    gRealStep = gRegistered.slots[kHookPhysics2DFixedStep];
    gRealInterpolate = gRegistered.slots[kHookPhysics2DInterpolate];
    GetPlayerLoopHooks().slots[kHookPhysics2DFixedStep] = &MarkedStep;
    GetPlayerLoopHooks().slots[kHookPhysics2DInterpolate] = &MarkedInterpolate;
    IAudio* registered = Service<IAudio>::Get();
    MarkingAudio audio;
    Service<IAudio>::Set(&audio);
    Frame();
    const std::vector<std::string> expected = {"1001", "1004", "1002", "1005", "1006",
                                               "BeginFrame", "Clear", "1003", "PresentFrame"};
    EXPECT_EQ(Frame(), expected);
    Service<IAudio>::Set(registered);
    delayed->ClearAll();
}
