/*
 * Runs whole frames of the player loop on a hand-driven clock and checks which stages ran, how
 * often and in what order. Loop sets up the time and input managers, and its Frame advances the
 * clock, empties the stage record and calls PlayerLoop. Tests that must look or act in the middle
 * of a frame install a hook in ScopedStageRecorder::during, which receives the stage being run.
 * The hook is a lambda without captures, so it shares data with its test through static variables.
 * Those outlive the test, and each test fills or clears them before its first frame.
 */
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using objects_test::LogCapture;
using player_test::ScopedStageRecorder;

namespace
{
int Count(PlayerLoopStage stage)
{
    return ScopedStageRecorder::Count(stage);
}

// The clock and the stage recorder are members, so they exist before the constructor body creates
// the managers and are destroyed after the managers are gone.
struct Loop
{
    player_test::ManualClock clock;
    ScopedStageRecorder stages;
    TimeManager* time;
    InputManager* input;
    Loop()
    {
        objects_test::EnsureObjectModel();
        // Needs the object model from the line above. The time is reset after the manual clock is
        // in place, so the first Frame counts as the first one after a reset.
        time = NewObject<TimeManager>();
        time->ResetTime(true);
        input = NewObject<InputManager>();
        SetManagerSlot(kTimeManagerSlot, time);
        SetManagerSlot(kInputManagerSlot, input);
    }
    ~Loop()
    {
        DestroySingleObject(time);
        DestroySingleObject(input);
    }
    // Advances the clock by dt seconds before the loop reads it. The record is cleared each time,
    // so Count covers the latest frame only.
    void Frame(double dt)
    {
        clock.Advance(dt);
        ScopedStageRecorder::Clear();
        PlayerLoop();
    }
};
} // namespace

TEST(PlayerLoop, StageOrderAndCounts)
{
    Loop loop;
    loop.Frame(0.0); // first frame after reset: one fixed step
    // One fixed step did run, as the stage counts below show, but the timings are already back to
    // 0 when PlayerLoop returns.
    EXPECT_EQ(GetPlayerFrameTimings().fixedStepCount, 0) << "present clears the record";
    EXPECT_EQ(Count(kStageFirstFixedStep), 1);
    EXPECT_EQ(Count(kStageFixedAnimation), 1);
    EXPECT_EQ(Count(kStageAnimation), 1);
    EXPECT_EQ(Count(kStageTimeScaleZero), 0);
    // The whole frame: every stage but the time-scale one, once, in order.
    const std::vector<PlayerLoopStage> frame = {
        kStageFrameStart,  kStageEarlyUpdate,    kStagePreFixedUpdate, kStageFixedStepBegin, kStageFirstFixedStep,
        kStageFixedUpdate, kStageFixedAnimation, kStageFixedPhysics,   kStageFixedUpdateEnd, kStageInterpolate,
        kStageInputEvents, kStagePreUpdate,      kStageUpdate,         kStageAnimation,      kStagePreLateUpdate,
        kStageLateUpdate,  kStagePostLateUpdate, kStageSceneUpdated,   kStageFrameUpdated,   kStagePreRenderDevice,
        kStagePreRender,   kStageRenderQueue,    kStageRenderOverlay,  kStageRenderGUI,      kStageEndOfFrame,
    };
    EXPECT_EQ(ScopedStageRecorder::Calls(), frame);

    // Three whole fixed steps: the first-step stage still once, the fixed
    // animation once per step.
    loop.Frame(0.02);
    // 0.06 s holds three fixed steps of 0.02 s.
    loop.Frame(0.06);
    EXPECT_EQ(Count(kStageFixedStepBegin), 3);
    EXPECT_EQ(Count(kStageFirstFixedStep), 1);
    EXPECT_EQ(Count(kStageFixedAnimation), 3);
    EXPECT_EQ(Count(kStageAnimation), 1);
    // A frame without fixed steps runs no first-step stage.
    loop.Frame(0.001);
    // 0.001 s is far below one step of 0.02 s, so the fixed part of the loop is skipped.
    EXPECT_EQ(Count(kStageFixedStepBegin), 0);
    EXPECT_EQ(Count(kStageFirstFixedStep), 0);
}

// Loading, application events and native messages run between given stages:
// each stage records whether the service's work is still pending.
TEST(PlayerLoop, FrameServicesRunBetweenTheirStages)
{
    Loop loop;
    static std::vector<std::string> seen;
    seen.clear();
    ScopedStageRecorder::during = [](PlayerLoopStage stage)
    {
        switch (stage)
        {
            case kStageFrameStart:
                // Preloading creates the queue again on its first use.
                ReleasePreloadOperationQueue();
                // The queue has just been released, so this records 0. The 1 seen at the next
                // stage then proves that preloading ran between the two.
                seen.push_back("start queue " + std::to_string(GetPreloadOperationQueueIfExists() != nullptr));
                // Raised here, still set at the early update and cleared by the pre-fixed update,
                // which places the application events between those last two stages.
                SetBecameActiveFlag();
                break;
            case kStageEarlyUpdate:
                seen.push_back("early queue " + std::to_string(GetPreloadOperationQueueIfExists() != nullptr));
                seen.push_back("early event " + std::to_string(GetApplicationEventFlags().becameActive));
                break;
            case kStagePreFixedUpdate:
                seen.push_back("pre-fixed event " + std::to_string(GetApplicationEventFlags().becameActive));
                break;
            case kStagePostLateUpdate:
                // No object has this name, yet the message must still leave the queue: the count
                // is 1 here and 0 at the pre-render device stage.
                SendNativeMessage("NoSuchObject", "Ping", NativeMessageValue());
                seen.push_back("post-late messages " + std::to_string(GetNativeMessageQueue().GetCount()));
                break;
            case kStagePreRenderDevice:
                seen.push_back("pre-render messages " + std::to_string(GetNativeMessageQueue().GetCount()));
                break;
            default:
                break;
        }
    };
    loop.Frame(0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"start queue 0", "early queue 1", "early event 1", "pre-fixed event 0",
                                              "post-late messages 1", "pre-render messages 0"}));
}

TEST(PlayerLoop, TimeScaleZeroRunsItsStage)
{
    Loop loop;
    loop.Frame(0.0);
    EXPECT_EQ(Count(kStageTimeScaleZero), 0);
    // The same 0.02 s would give one fixed step at normal scale. At scale 0 it gives none, and the
    // stage for a stopped time scale runs instead.
    loop.time->SetTimeScale(0.0f);
    loop.Frame(0.02);
    EXPECT_EQ(Count(kStageTimeScaleZero), 1);
    EXPECT_EQ(Count(kStageFixedStepBegin), 0);
}

TEST(PlayerLoop, RecursionIsRefusedAndTheGuardStays)
{
    Loop loop;
    LogCapture log;
    int nested = 0;
    static int* nestedCount;
    static int framesBefore;
    static int framesAfter;
    // Points at a local variable, which is valid because the hook runs only inside loop.Frame
    // below.
    nestedCount = &nested;
    static TimeManager* time;
    time = loop.time;
    ScopedStageRecorder::during = [](PlayerLoopStage stage)
    {
        if (stage == kStagePreUpdate)
        {
            EXPECT_TRUE(IsInsidePlayerLoop());
            framesBefore = time->GetFrameCount();
            // The refused call runs no stage, so this hook is not entered again and nested ends at
            // 1. The frame counts around it show what the refused call still does.
            PlayerLoop();
            framesAfter = time->GetFrameCount();
            ++*nestedCount;
            EXPECT_TRUE(IsInsidePlayerLoop()) << "the outer call keeps the guard";
        }
    };
    loop.Frame(0.02);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(log.Count("PlayerLoop called recursively!"), 1u);
    // Only the outer call clears the guard, on its way out.
    EXPECT_FALSE(IsInsidePlayerLoop());
    // The nested call advanced time and ran no stage.
    EXPECT_EQ(framesAfter, framesBefore + 1);
    // A nested call that got past the guard would have run these stages a second time.
    EXPECT_EQ(Count(kStageFrameStart), 1);
    EXPECT_EQ(Count(kStagePreUpdate), 1);
}

TEST(PlayerLoop, InputFrameEndResetRuleAndGUIQueue)
{
    Loop loop;
    const int a = StringToKey("a");
    // The key and the mouse event are both in place before the frame, so their absence afterwards
    // is the work of the frame's end.
    loop.input->SetKeyState(a, true);
    EventData e;
    e.type = kGUIEventMouseDown;
    GetGUIEventManager().QueueEvent(e);
    // A reset requested during the frame clears the held keys at its end.
    static InputManager* input;
    input = loop.input;
    ScopedStageRecorder::during = [](PlayerLoopStage stage)
    {
        if (stage == kStageUpdate)
            input->SetResetRequested(true);
    };
    loop.Frame(0.02);
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0u);
    EXPECT_FALSE(loop.input->GetKey(a));
    // Still requested at the start of the next frame: no second reset.
    ScopedStageRecorder::during = nullptr;
    // The request stays set through this whole frame. Held keys are cleared only when the request
    // appears during a frame, so the key survives; otherwise a standing request would wipe the
    // input every frame.
    loop.input->SetKeyState(a, true);
    loop.Frame(0.02);
    EXPECT_TRUE(loop.input->GetKey(a));
    loop.input->SetResetRequested(false);
}

TEST(PlayerLoop, TargetFrameRate)
{
    // The rate is 60 divided by the argument: 60 / 1 = 60 and 60 / 2 = 30. Zero is handled apart
    // and gives 1000.
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(1), 60.0f);
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(2), 30.0f);
    EXPECT_FLOAT_EQ(ComputeTargetFrameRate(0), 1000.0f) << "no target rate set";
}

// The screen: the pointer test before loading, the pending resolution request
// applied only after present, and free temporary render textures released
// once they are more than 15 frames old.
TEST(PlayerLoop, ScreenRequestsPointerAndTemporaryRenderTextures)
{
    Loop loop;
    InitializeScreenManager();
    ScreenManager& screen = GetScreenManager();
    InitTemporaryRenderTexturePool();
    TempRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // A mesh serves as the pooled texture, since the test follows the object only by its ID.
    Mesh* texture = NewObject<Mesh>();
    const InstanceID textureID = texture->GetInstanceID();
    // Stamped with the pool's current frame, so its age starts at 0 and grows by one with each
    // frame below.
    pool.freeList.push_back({pool.currentFrame, textureID});

    static ScreenManager* seenScreen;
    static std::vector<int> requestAtStage;
    seenScreen = &screen;
    requestAtStage.clear();
    ScopedStageRecorder::during = [](PlayerLoopStage stage)
    {
        if (stage == kStageEndOfFrame)
            requestAtStage.push_back(seenScreen->GetResolutionRequest().width);
    };
    // A negative x lies outside the screen and takes the focus away. Later x = 0 with y = 0 counts
    // as inside, so the edge belongs to the screen.
    loop.input->mousePositionX = -1.0f;
    loop.input->mousePositionY = 0.0f;
    screen.RequestResolution(320, 480, true, -1);
    loop.Frame(0.02);
    EXPECT_FALSE(screen.GetFocusState());
    EXPECT_EQ(requestAtStage, (std::vector<int>{320})) << "still pending while the frame renders";
    // A width of -1 means that no request is waiting.
    EXPECT_EQ(screen.GetResolutionRequest().width, -1) << "applied after present";

    loop.input->mousePositionX = 0.0f;
    loop.Frame(0.02);
    EXPECT_TRUE(screen.GetFocusState());

    // Two frames have run already, so 13 more make the texture 15 frames old, the last age at
    // which it is kept. The 16th frame destroys the object and removes its entry.
    for (int i = 0; i < 13; ++i)
        loop.Frame(0.02);
    EXPECT_NE(Object::IDToPointer(textureID), nullptr) << "15 frames old";
    loop.Frame(0.02);
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_TRUE(pool.freeList.empty());
    CleanupTemporaryRenderTexturePool();
    DestroyScreenManager();
}
