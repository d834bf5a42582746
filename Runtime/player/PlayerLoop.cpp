#include "Runtime/player/PlayerLoop.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/camera/Screenshot.h"
#include "Runtime/core/log/Assert.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobQueue.h"
#include "Runtime/core/threads/TimeBase.h"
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
#include "Runtime/shaders/BuiltinShaderValues.h"
#include "Runtime/shaders/Shader.h"

#include <cmath>
#include <cstring>

namespace
{
// Frames a temporary render texture may stay unused before it is released.
constexpr uint32_t kTemporaryRenderTextureMaxUnusedFrames = 15;

PlayerPlatformHooks gPlatformHooks = {};
PlayerFrameTimings gTimings = {};
bool gInPlayerLoop = false;

inline void CallHook(PlayerLoopHookSlot slot)
{
    VELTO_ASSERT(slot >= 0 && slot < kPlayerLoopHookCount);
    if (PlayerLoopHook hook = GetPlayerLoopHooks().slots[slot])
        hook();
}

// Adds the ticks between construction and destruction to a total.
class TickScope
{
public:
    explicit TickScope(uint64_t& total) : m_Total(total), m_Start(GetMonotonicTicks()) {}
    ~TickScope() { m_Total += GetMonotonicTicks() - m_Start; }

private:
    uint64_t& m_Total;
    uint64_t m_Start;
};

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
    static ScriptingMethodPtr method = nullptr;
    const void* images = GetScriptingManagerImages();
    if (images != lookedUpFor)
    {
        lookedUpFor = images;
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
    CallHook(kHookEndOfFrame);
}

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

PlayerPlatformHooks& GetPlayerPlatformHooks()
{
    return gPlatformHooks;
}

PlayerFrameTimings& GetPlayerFrameTimings()
{
    return gTimings;
}

bool IsInsidePlayerLoop()
{
    return gInPlayerLoop;
}

float ComputeTargetFrameRate(int vSyncCount)
{
    float rate;
    if (vSyncCount >= 1)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        float refresh = screen != nullptr ? static_cast<float>(screen->QueryActiveResolution().refreshRate) : 60.0f;
        if (refresh <= 0.0f)
            refresh = 60.0f;
        rate = refresh / static_cast<float>(vSyncCount);
    }
    else
        rate = static_cast<float>(GetTargetFrameRate());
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
    time->SetVSyncFrameRate(vSyncCount >= 1 ? static_cast<int>(rate) : 0);
    time->Update();
}

void PlayerRenderFrame()
{
    TickScope scope(gTimings.renderTicks);
    gDeferredStatsReset = false;
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr)
    {
        while (!device->IsValidState())
        {
            if (!device->HandleInvalidState())
            {
                LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
                return;
            }
        }
        gDeferredStatsReset = device->DefersStatsReset();
        if (!gDeferredStatsReset)
            device->ResetFrameStats();
        if (!device->IsInsideFrame())
            device->BeginFrame();
        // Shaders whose variants failed last frame change now, between frames.
        Shader::ProcessPendingSupportChecks();
        UpdateBuiltinTimeAndColorSpaceParams(-1.0f);
    }
    GetRendererScene().NotifyBecameInvisible();
    if (device != nullptr)
    {
        UpdateAllSkinnedMeshes();
        GetCameraManager().RenderOffscreenCameras();
        GetCameraManager().RenderCameras();
    }
    else
        GetCameraManager().FinishUnrenderedFrame();
    CallHook(kHookCanvasScreenOverlay);
    // The GUI draws without sRGB writes.
    const bool srgbWrite = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    CallHook(kHookIMGUIRepaint);
    if (device != nullptr)
    {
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
    std::memset(&gTimings, 0, sizeof(gTimings));
}

void PlayerLoop()
{
    UpdateTimeWithFramePacing();
    CallHook(kHookFrameStart);
    CallHook(kHookFrameStartLate);

    VELTO_FAIL_IF(gInPlayerLoop, "PlayerLoop called recursively!");
    gInPlayerLoop = true;

    CallHook(kHookAfterRecursionGuard);
    if (GfxDevice* device = PeekGfxDevice(); device != nullptr && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        ClearGuard();
        return;
    }
    CallHook(kHookCloudServicesUpdate);

    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && input != nullptr)
    {
        const float x = input->mousePositionX, y = input->mousePositionY;
        const bool inside = x >= 0.0f && y >= 0.0f && x <= static_cast<float>(screen->GetWidth()) &&
                            y <= static_cast<float>(screen->GetHeight());
        screen->SetFocusState(inside);
    }
    const bool playing = IsWorldPlaying();

    UpdateWebStreams();
    UpdatePreloading();
    ReleaseUnusedTemporaryRenderTextures(kTemporaryRenderTextureMaxUnusedFrames);

    CallHook(kHookTextCacheAging);
    CallHook(kHookCanvasUpdate);

    if (playing && input)
        input->ProcessInput();

    DelayedCalls(kRunStartupFrame);
    TimeManager* time = GetTimeManagerPtr();
    if (time && std::fabs(time->GetTimeScale()) <= 0.000001f)
        CallHook(kHookPhysicsTimeScaleZero);

    if (gPlatformHooks.processApplicationEvents)
        gPlatformHooks.processApplicationEvents();

    CallHook(kHookDirectorPrepareFrame);

    int steps = 0;
    while (time && time->StepFixedTime())
    {
        if (playing)
        {
            CallHook(kHookDirectorPrepareFixedStep);
            if (steps == 0)
                CallHook(kHookPhysicsResetInterpolatedPoses);
            {
                TickScope scope(gTimings.fixedBehaviourTicks);
                GetFixedBehaviourManager().Update();
                CallHook(kHookDirectorStage0);
            }
            {
                TickScope scope(gTimings.animationTicks);
                CallHook(kHookAnimationUpdate);
            }
            {
                TickScope scope(gTimings.physicsTicks);
                CallHook(kHookPhysicsFixedStep);
                CallHook(kHookPhysics2DFixedStep);
            }
            CallHook(kHookDirectorStage1);
            if (IAudio* audio = Service<IAudio>::Get())
                audio->FixedUpdate();
            DelayedCalls(kRunFixedFrameRate);
        }
        ++steps;
    }
    gTimings.fixedStepCount = steps;

    if (playing)
    {
        CallHook(kHookPhysicsInterpolate);
        CallHook(kHookPhysics2DInterpolate);
    }

    const bool wasResetRequested = input && input->IsResetRequested();
    CallHook(kHookIMGUIDispatchEvents);

    BuildSettings* build = GetBuildSettingsPtr();
    if (playing && build && build->usesOnMouseEvents)
        SendMouseEventsToScripts();

    CallHook(kHookBeforeBehaviourUpdate);
    CallHook(kHookWindUpdate);

    {
        TickScope scope(gTimings.behaviourTicks);
        GetBehaviourManager().Update();
        CallHook(kHookDirectorStage2);
    }
    // Coroutine records whose managed objects were finalized meanwhile.
    ProcessPendingCoroutineReleases();
    DelayedCalls(kRunDynamicFrameRate);
    CallHook(kHookAfterBehaviourDelayedCalls);

    if (playing)
    {
        TickScope scope(gTimings.animationTicks);
        CallHook(kHookDirectorStage3);
        CallHook(kHookAnimationUpdate);
        CallHook(kHookDirectorStage4);
    }
    if (playing)
    {
        if (GameManager* network = dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kNetworkManagerSlot)))
            network->NetworkUpdate();
        if (GameManager* master =
                dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kMasterServerInterfaceSlot)))
            master->NetworkUpdate();
    }

    CallHook(kHookParticlesBegin);
    {
        TickScope scope(gTimings.behaviourTicks);
        GetLateBehaviourManager().Update();
        CallHook(kHookCanvasUpdate);
        CallHook(kHookCanvasPerCanvasPass);
        CallHook(kHookCanvasWillRender);
        CallHook(kHookAfterCanvasWillRender);
        CallHook(kHookLateBlockEnd);
        CallHook(kHookDirectorStage5);
    }
    DelayedCalls(kRunDynamicFrameRate);

    if (IAudio* audio = Service<IAudio>::Get())
        audio->Update();
    CallHook(kHookAfterAudioUpdate);
    if (IsDeviceValid())
        CallHook(kHookPhysicsRenderedFrame);
    CallHook(kHookParticlesEnd);
    UpdateRendererSceneRegistrations();
    CallHook(kHookRealtimeGIUpdate);

    if (gPlatformHooks.dispatchNativeMessages)
        gPlatformHooks.dispatchNativeMessages();
    GetUpdateManager().Update();
    if (IAudio* audio = Service<IAudio>::Get())
        audio->OnFrameUpdated();
    if (IsDeviceValid())
        CallHook(kHookDirectorStage6);
    CallHook(kHookCanvasRenderKind2);
    ExecuteMainThreadJobs();
    CallHook(kHookCanvasRenderKind1);

    PlayerRenderFrame();
    {
        TickScope scope(gTimings.renderTicks);
        PlayerEndOfFrameCalls();
    }
    GetRendererScene().ClearIntermediateRenderers();
    if (GetScreenshotRequest().pending)
    {
        const ScreenshotRequest request = GetScreenshotRequest();
        ClearScreenshotRequest();
        CaptureScreenshotNow(request.path, request.sizeFactor);
    }
    if (GfxDevice* device = PeekGfxDevice())
        device->EndFrame();
    PresentFrame();
    if (screen != nullptr)
        screen->ApplyRequestedResolution();

    if (input)
        input->InputEndFrame();
    GetGUIEventManager().Clear();

    if (input && input->IsResetRequested() && !wasResetRequested)
        input->ResetInput();

    GetMemoryManager().FrameMaintenance(false);
    if (GfxDevice* device = PeekGfxDevice())
    {
        if (gDeferredStatsReset)
            device->ResetFrameStats();
        device->RecycleDynamicVBO();
    }
    ClearGuard();
}
