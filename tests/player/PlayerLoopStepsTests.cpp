// The player loop with the callbacks and steps the engine's registration gives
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
#include "Runtime/loop/PlayerLoopOrder.h"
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
// Steps the modules add, in the loop's order of calling them.
const PlayerLoopCallbackEntry kBuiltSteps[] = {
    {kStageFixedPhysics, kOrderPhysics2D, nullptr},
    {kStageInterpolate, kOrderPhysics2D, nullptr},
    {kStagePreUpdate, kOrderWind, nullptr},
};

// Markers the steps leave in the device's record, so that one list shows
// where they ran among the device calls.
enum Marker : int
{
    kMarkPhysics2DStep = 1001,
    kMarkPhysics2DInterpolate = 1002,
    kMarkEndOfFrame = 1003,
};

class RegisteredSteps : public testing::Environment
{
public:
    void SetUp() override { RegisterEngineModules(); } // once per program, whichever environment comes first
};
testing::Environment* const gRegisteredSteps = testing::AddGlobalTestEnvironment(new RegisteredSteps);

RecordingGfxDevice* gDevice = nullptr;
PlayerLoopCallback gRealStep = nullptr;
PlayerLoopCallback gRealInterpolate = nullptr;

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
        saved = ListPlayerLoopCallbacks();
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
        for (const PlayerLoopCallbackEntry& entry : ListPlayerLoopCallbacks())
            ReplacePlayerLoopCallback(entry.stage, entry.order, nullptr);
        for (const PlayerLoopCallbackEntry& entry : saved)
            ReplacePlayerLoopCallback(entry.stage, entry.order, entry.fn);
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

    // Marks the 2D physics step and interpolation, which still run.
    void MarkPhysics2D()
    {
        gRealStep = ReplacePlayerLoopCallback(kStageFixedPhysics, kOrderPhysics2D, &MarkedStep);
        gRealInterpolate = ReplacePlayerLoopCallback(kStageInterpolate, kOrderPhysics2D, &MarkedInterpolate);
    }

    std::vector<PlayerLoopCallbackEntry> saved;
    player_test::ManualClock clock;
    RecordingGfxDevice device;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    DelayedCallManager* delayed = nullptr;
    Velto::GameObject* camera = nullptr;
};
} // namespace

TEST_F(PlayerLoopSteps, TheRegisteredStepsAreSetAndRunInOrderAroundRenderingAndPresent)
{
    for (const PlayerLoopCallbackEntry& step : kBuiltSteps)
        EXPECT_NE(FindPlayerLoopCallback(step.stage, step.order), nullptr)
            << "stage " << step.stage << " order " << step.order << " was left empty";
    MarkPhysics2D();
    ASSERT_TRUE(gRealStep && gRealInterpolate);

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
// Markers where the loop runs the audio module's steps.
void MarkAudioFixedStep()
{
    gDevice->SetStereoTarget(1004);
}

void MarkAudioUpdate()
{
    gDevice->SetStereoTarget(1005);
}

void MarkAudioFrameUpdated()
{
    gDevice->SetStereoTarget(1006);
}
} // namespace

TEST_F(PlayerLoopSteps, TheAudioModuleRunsInEachFixedStepAfterTheLateUpdateAndAfterTheUpdateManager)
{
    MarkPhysics2D();
    ASSERT_NE(ReplacePlayerLoopCallback(kStageFixedUpdateEnd, kOrderAudio, &MarkAudioFixedStep), nullptr);
    ASSERT_NE(ReplacePlayerLoopCallback(kStagePostLateUpdate, kOrderAudio, &MarkAudioUpdate), nullptr);
    // The audio module has no step of its own after the update manager.
    ReplacePlayerLoopCallback(kStageFrameUpdated, kOrderAudio, &MarkAudioFrameUpdated);
    Frame();
    const std::vector<std::string> expected = {"1001",       "1004",  "1002", "1005",        "1006",
                                               "BeginFrame", "Clear", "1003", "PresentFrame"};
    EXPECT_EQ(Frame(), expected);
    delayed->ClearAll();
}
