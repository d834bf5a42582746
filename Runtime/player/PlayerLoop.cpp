/*
 * Runs one engine frame: the clock first, then loading and input, the owed fixed steps, the update
 * and late update, rendering, and finally present and upkeep. PlayerLoop drives these steps in a
 * fixed order, and they run loop stages between their own calls, so modules get their turn at
 * known points. The tick totals and the recursion flag are shared file state without locks. Scopes
 * add to the totals during the frame and PresentFrame zeroes them. Without a graphics device the
 * frame still runs and only the device work drops out.
 */
#include "Runtime/player/PlayerLoop.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/Screenshot.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobQueue.h"
#include "core/threads/TimeBase.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/online/WebStream.h"
#include "Runtime/player/ApplicationState.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/loop/PlayerLoopStages.h"
#include "Runtime/shaders/BuiltinShaderValues.h"
#include "Runtime/shaders/Shader.h"

#include <cmath>
#include <cstring>

namespace
{
// Frames a temporary render texture may stay unused before it is released.
constexpr uint32_t kTemporaryRenderTextureMaxUnusedFrames = 15;

// The totals can overlap, since one scope may open inside another; their sum is not the frame's
// length.
PlayerFrameTimings gTimings = {};
// Set by PlayerLoop once the clock has been updated and cleared through ClearGuard. A plain bool,
// so it must stay on the main thread.
bool gInPlayerLoop = false;

// Adds the ticks between construction and destruction to a total.
class TickScope
{
public:
    explicit TickScope(uint64_t& total) : m_Total(total), m_Start(GetMonotonicTicks()) {}
    ~TickScope() { m_Total += GetMonotonicTicks() - m_Start; }

private:
    // A reference, so several scopes can add to one total in a frame: animationTicks gets the span
    // of each fixed step and the one in RunUpdate.
    uint64_t& m_Total;
    uint64_t m_Start;
};

// Without a manager nothing runs and no ticks are counted.
void DelayedCalls(int mask)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
    {
        TickScope scope(gTimings.delayedCallTicks);
        calls->Update(mask);
    }
}

// Looked up once per loaded set of assemblies.
ScriptingMethodPtr FindDoSendMouseEvents()
{
    static const void* lookedUpFor = nullptr;
    // A failed lookup is kept too: null stays the answer until the images pointer changes, so a
    // missing method does not cost a new search every frame.
    static ScriptingMethodPtr method = nullptr;
    const void* images = GetScriptingManagerImages();
    if (images != lookedUpFor)
    {
        lookedUpFor = images;
        // With no images the method becomes null again, so a pointer found in an earlier set of
        // assemblies is not handed out after they are gone.
        ScriptingClassPtr klass = images ? FindEngineScriptingClass("SendMouseEvents", true) : nullptr;
        method = klass ? FindScriptingMethod(klass, "DoSendMouseEvents", 1) : nullptr;
    }
    return method;
}

void SendMouseEventsToScripts()
{
    ScriptingMethodPtr method = FindDoSendMouseEvents();
    if (method == nullptr)
        return;
    ScriptingInvocation invocation = ScriptingInvocation::ConstructWithMethod(method);
    invocation.arguments.AddInt(1);
    invocation.Invoke(nullptr);
}

void PlayerEndOfFrameCalls()
{
    DelayedCalls(kEndOfFrame);
    RunPlayerLoopStage(kStageEndOfFrame);
}

// Once the flag is set, each return from PlayerLoop has to pass through here; otherwise all later
// frames would be refused as recursive.
void ClearGuard()
{
    gInPlayerLoop = false;
}

// Without a device there is nothing to lose: the frame runs.
bool IsDeviceValid()
{
    GfxDevice* device = PeekGfxDevice();
    return device == nullptr || device->IsValidState();
}

// Whether this frame resets the device statistics after rendering instead
// of before.
bool gDeferredStatsReset = false;
} // namespace

PlayerFrameTimings& GetPlayerFrameTimings()
{
    return gTimings;
}

bool IsInsidePlayerLoop()
{
    return gInPlayerLoop;
}

// With vertical sync the rate is the refresh rate divided by the count: 60 Hz and a count of 2
// give 30. With a count below 1 the requested target frame rate is used.
float ComputeTargetFrameRate(int vSyncCount)
{
    float rate;
    if (vSyncCount >= 1)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        float refresh = screen != nullptr ? static_cast<float>(screen->QueryActiveResolution().refreshRate) : 60.0f;
        // A reported refresh rate of 0 counts as 60 Hz, the same value that stands in for a
        // missing screen manager.
        if (refresh <= 0.0f)
            refresh = 60.0f;
        rate = refresh / static_cast<float>(vSyncCount);
    }
    else
        rate = static_cast<float>(GetTargetFrameRate());
    // A target of 0 or -1 becomes 1000 and 5000 is cut to 1000, so the result is above 0 and can
    // be divided by.
    if (rate <= 0.0f || rate > 1000.0f)
        rate = 1000.0f;
    return rate;
}

void UpdateTimeWithFramePacing()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    // No quality level carries a vertical-sync count yet.
    const int vSyncCount = 0;
    const float rate = ComputeTargetFrameRate(vSyncCount);
    // The clock gets 0 while the count is 0. A positive count would pass the rate cut to a whole
    // number: 75 Hz at a count of 2 is 37.5 and arrives as 37.
    time->SetVSyncFrameRate(vSyncCount >= 1 ? static_cast<int>(rate) : 0);
    time->Update();
}

void PlayerRenderFrame()
{
    TickScope scope(gTimings.renderTicks);
    // Cleared before the device check, so that leaving early on a lost device does not carry the
    // last frame's choice into RunFrameEnd.
    gDeferredStatsReset = false;
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr)
    {
        // The state is tested again after a successful recovery; a failed one logs and gives up
        // this frame's rendering.
        while (!device->IsValidState())
        {
            const bool recovered = device->HandleInvalidState();
            VELTO_FAIL_IF_MODE(!recovered, "Skipped rendering frame because GfxDevice is in invalid state (device lost)",
                               kLogModeMessage, 0);
        }
        // Remembered for RunFrameEnd, which resets the counters after present when the device
        // defers it. Otherwise they are reset here, before anything of this frame is drawn.
        gDeferredStatsReset = device->DefersStatsReset();
        if (!gDeferredStatsReset)
            device->ResetFrameStats();
        // The frame may already be open, and it must not be begun twice.
        if (!device->IsInsideFrame())
            device->BeginFrame();
        // Shaders whose variants failed last frame change now, between frames.
        Shader::ProcessPendingSupportChecks();
        UpdateBuiltinTimeAndColorSpaceParams(-1.0f);
    }
    // Runs with or without a device, as do the overlay and GUI stages below.
    GetRendererScene().NotifyBecameInvisible();
    if (device != nullptr)
    {
        UpdateAllSkinnedMeshes();
        GetCameraManager().RenderOffscreenCameras();
        GetCameraManager().RenderCameras();
    }
    else
        GetCameraManager().FinishUnrenderedFrame();
    RunPlayerLoopStage(kStageRenderOverlay);
    // The GUI draws without sRGB writes.
    const bool srgbWrite = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    RunPlayerLoopStage(kStageRenderGUI);
    if (device != nullptr)
    {
        // Puts back the state read before the GUI stage, so the GUI's setting does not leak into
        // later drawing.
        device->SetSRGBWrite(srgbWrite);
        device->FlushBufferJobs();
    }
}

void PresentFrame()
{
    if (GfxDevice* device = PeekGfxDevice())
    {
        device->SetInvertProjectionMatrix(false);
        device->RequestPresentFrame(nullptr);
    }
    // Clearing by bytes works because the struct holds nothing but integers. No TickScope may be
    // open at this point, or its span would land in the next frame's total.
    std::memset(&gTimings, 0, sizeof(gTimings));
}

namespace
{
// The frame's start: the pointer's focus, loading, the first stages, input
// and the start-up delayed calls, up to the fixed steps.
void RunFrameStart(ScreenManager* screen, InputManager* input, bool playing)
{
    RunPlayerLoopStage(kStageFrameStart);
    if (screen != nullptr && input != nullptr)
    {
        // This is the position as it stands before the frame's ProcessInput. Both edges count as
        // inside: at a width of 1920, x = 1920 still has focus and x = -1 does not.
        const float x = input->mousePositionX, y = input->mousePositionY;
        const bool inside = x >= 0.0f && y >= 0.0f && x <= static_cast<float>(screen->GetWidth()) &&
                            y <= static_cast<float>(screen->GetHeight());
        screen->SetFocusState(inside);
    }
    UpdateWebStreams();
    UpdatePreloading();
    ReleaseUnusedTemporaryRenderTextures(kTemporaryRenderTextureMaxUnusedFrames);
    RunPlayerLoopStage(kStageEarlyUpdate);

    if (playing && input)
        input->ProcessInput();
    // Comes after ProcessInput, so these calls already see this frame's input.
    DelayedCalls(kRunStartupFrame);
    TimeManager* time = GetTimeManagerPtr();
    // Compared with a tolerance, so a scale that is zero apart from rounding still counts as
    // stopped.
    if (time && std::fabs(time->GetTimeScale()) <= 0.000001f)
        RunPlayerLoopStage(kStageTimeScaleZero);
    RunPlayerLoopStage(kStagePreFixedUpdate);
}

// Every fixed step the clock owes; their stages run only while playing, and
// the tick totals group them as the statistics show them.
void RunFixedSteps(bool playing)
{
    TimeManager* time = GetTimeManagerPtr();
    int steps = 0;
    // The clock is stepped even when not playing; only the stages are left out. A frame may owe no
    // step at all, or several.
    while (time && time->StepFixedTime())
    {
        if (playing)
        {
            RunPlayerLoopStage(kStageFixedStepBegin);
            // Runs at most once per frame: with three owed steps it runs in the first only, while
            // the stages around it run three times.
            if (steps == 0)
                RunPlayerLoopStage(kStageFirstFixedStep);
            {
                TickScope scope(gTimings.fixedBehaviourTicks);
                GetFixedBehaviourManager().Update();
                RunPlayerLoopStage(kStageFixedUpdate);
            }
            {
                TickScope scope(gTimings.animationTicks);
                RunPlayerLoopStage(kStageFixedAnimation);
            }
            {
                TickScope scope(gTimings.physicsTicks);
                RunPlayerLoopStage(kStageFixedPhysics);
            }
            RunPlayerLoopStage(kStageFixedUpdateEnd);
            DelayedCalls(kRunFixedFrameRate);
        }
        ++steps;
    }
    // Assigned, not added: the count belongs to this frame alone and includes steps taken while
    // not playing.
    gTimings.fixedStepCount = steps;
    // Once after all the steps, even if the frame owed none.
    if (playing)
        RunPlayerLoopStage(kStageInterpolate);
}

// The behaviours' update with the input events and mouse messages before it,
// the animation and network after it, up to the late update.
void RunUpdate(bool playing)
{
    RunPlayerLoopStage(kStageInputEvents);
    BuildSettings* build = GetBuildSettingsPtr();
    if (playing && build && build->usesOnMouseEvents)
        SendMouseEventsToScripts();
    RunPlayerLoopStage(kStagePreUpdate);
    {
        TickScope scope(gTimings.behaviourTicks);
        GetBehaviourManager().Update();
        RunPlayerLoopStage(kStageUpdate);
    }
    // Coroutine records whose managed objects were finalized meanwhile.
    ProcessPendingCoroutineReleases();
    DelayedCalls(kRunDynamicFrameRate);
    // Outside play the behaviours, coroutine releases and delayed calls above have still run;
    // animation and networking have not.
    if (!playing)
        return;
    {
        TickScope scope(gTimings.animationTicks);
        RunPlayerLoopStage(kStageAnimation);
    }
    if (GameManager* network = dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kNetworkManagerSlot)))
        network->NetworkUpdate();
    if (GameManager* master = dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kMasterServerInterfaceSlot)))
        master->NetworkUpdate();
}

// The late update, then what has to be settled before rendering: the
// renderers' registrations, the update manager and the main-thread jobs.
void RunLateUpdate()
{
    RunPlayerLoopStage(kStagePreLateUpdate);
    {
        TickScope scope(gTimings.behaviourTicks);
        GetLateBehaviourManager().Update();
        RunPlayerLoopStage(kStageLateUpdate);
    }
    // The second pass with this mask in the frame; RunUpdate made the first before the late
    // behaviours ran.
    DelayedCalls(kRunDynamicFrameRate);
    RunPlayerLoopStage(kStagePostLateUpdate);
    // After the late update, so renderer changes made by behaviours are settled before the
    // following stages and the cameras use the scene.
    UpdateRendererSceneRegistrations();
    RunPlayerLoopStage(kStageSceneUpdated);
    GetUpdateManager().Update();
    RunPlayerLoopStage(kStageFrameUpdated);
    // Also true without any device, so this stage is left out only when a device exists and is
    // lost.
    if (IsDeviceValid())
        RunPlayerLoopStage(kStagePreRenderDevice);
    RunPlayerLoopStage(kStagePreRender);
    ExecuteMainThreadJobs();
    RunPlayerLoopStage(kStageRenderQueue);
}

// After rendering: the end-of-frame calls, the screenshot, present, the
// input's frame end and the memory and device upkeep.
void RunFrameEnd(ScreenManager* screen, InputManager* input, bool wasResetRequested)
{
    {
        // PlayerEndOfFrameCalls opens a delayedCallTicks scope inside this one, so that time
        // counts in both totals.
        TickScope scope(gTimings.renderTicks);
        PlayerEndOfFrameCalls();
    }
    GetRendererScene().ClearIntermediateRenderers();
    if (GetScreenshotRequest().pending)
    {
        // Copied before the clear, so path and size factor survive it. Clearing before the capture
        // means that a request made during the capture is not wiped.
        const ScreenshotRequest request = GetScreenshotRequest();
        ClearScreenshotRequest();
        CaptureScreenshotNow(request.path, request.sizeFactor);
    }
    if (GfxDevice* device = PeekGfxDevice())
        device->EndFrame();
    PresentFrame();
    // Waits until the frame is presented, so the size does not change under a frame still being
    // drawn.
    if (screen != nullptr)
        screen->ApplyRequestedResolution();

    if (input)
        input->InputEndFrame();
    GetGUIEventManager().Clear();

    // Only a request raised since the sample PlayerLoop took before RunUpdate is carried out here;
    // one that already stood at that time is left alone.
    if (input && input->IsResetRequested() && !wasResetRequested)
        input->ResetInput();

    GetMemoryManager().FrameMaintenance(false);
    if (GfxDevice* device = PeekGfxDevice())
    {
        if (gDeferredStatsReset)
            device->ResetFrameStats();
        device->RecycleDynamicVBO();
    }
}
} // namespace

void PlayerLoop()
{
    // Comes before the guard and the device check, so time advances even for a frame that is then
    // skipped.
    UpdateTimeWithFramePacing();
    VELTO_FAIL_IF(gInPlayerLoop, "PlayerLoop called recursively!");
    gInPlayerLoop = true;
    // A lost device gets one recovery attempt. If it fails, the frame ends before any stage,
    // render or present.
    if (GfxDevice* device = PeekGfxDevice();
        device != nullptr && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        ClearGuard();
        return;
    }
    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    // Asked once and passed on, so the whole frame keeps one answer even if a script changes the
    // state midway.
    const bool playing = IsWorldPlaying();

    RunFrameStart(screen, input, playing);
    RunFixedSteps(playing);
    const bool wasResetRequested = input && input->IsResetRequested();
    RunUpdate(playing);
    RunLateUpdate();
    PlayerRenderFrame();
    RunFrameEnd(screen, input, wasResetRequested);
    ClearGuard();
}
