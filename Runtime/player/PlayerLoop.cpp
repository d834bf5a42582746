#include "Runtime/player/PlayerLoop.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/JobQueue.h"
#include "Runtime/core/threads/TimeBase.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/GUIEventManager.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"

#include <cmath>
#include <cstring>

namespace
{
PlayerLoopHooks gHooks = {};
PlayerFrameTimings gTimings = {};
bool gInPlayerLoop = false;

inline void CallHook(int slot)
{
    if (PlayerLoopHook hook = gHooks.slots[slot])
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
    DelayedCalls(32);
    CallHook(39);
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

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return gHooks;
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
        float refresh = screen != nullptr ? static_cast<float>(screen->GetCurrentResolution().refreshRate) : 60.0f;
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
    }
    CallHook(13);
    // The GUI draws without sRGB writes.
    const bool srgbWrite = device != nullptr && device->GetSRGBWrite();
    if (device != nullptr)
        device->SetSRGBWrite(false);
    CallHook(40);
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
    CallHook(18);
    CallHook(17);

    if (gInPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    gInPlayerLoop = true;

    CallHook(37);
    if (GfxDevice* device = PeekGfxDevice(); device != nullptr && !device->IsValidState() && !device->HandleInvalidState())
    {
        LogString("Skipped frame because GfxDevice is in invalid state (device lost)");
        ClearGuard();
        return;
    }
    CallHook(34);

    InputManager* input = GetInputManagerPtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && input != nullptr)
    {
        const float x = input->mousePositionX, y = input->mousePositionY;
        const bool inside = x >= 0.0f && y >= 0.0f && x <= static_cast<float>(screen->GetWidth()) &&
                            y <= static_cast<float>(screen->GetHeight());
        screen->SetCursorInsideWindow(inside);
    }
    const bool playing = IsWorldPlaying();

    UpdatePreloading();
    ReleaseUnusedTemporaryRenderTextures(15);

    CallHook(19);
    CallHook(14);

    if (playing && input)
        input->ProcessInput();

    DelayedCalls(4);
    TimeManager* time = GetTimeManagerPtr();
    if (time && std::fabs(time->GetTimeScale()) <= 0.000001f)
        CallHook(4);

    ProcessApplicationEvents();

    CallHook(30);

    int steps = 0;
    while (time && time->StepFixedTime())
    {
        if (playing)
        {
            CallHook(31);
            if (steps == 0)
                CallHook(6);
            {
                TickScope scope(gTimings.fixedBehaviourTicks);
                GetFixedBehaviourManager().Update();
                CallHook(25);
            }
            {
                TickScope scope(gTimings.animationTicks);
                CallHook(10);
            }
            {
                TickScope scope(gTimings.physicsTicks);
                CallHook(2);
                CallHook(8);
            }
            CallHook(28);
            DelayedCalls(1);
        }
        ++steps;
    }
    gTimings.fixedStepCount = steps;

    if (playing)
    {
        CallHook(3);
        CallHook(7);
    }

    const bool wasResetRequested = input && input->IsResetRequested();
    CallHook(41);

    BuildSettings* build = GetBuildSettingsPtr();
    if (playing && build && build->usesOnMouseEvents)
        SendMouseEventsToScripts();

    CallHook(0);
    CallHook(32);

    {
        TickScope scope(gTimings.behaviourTicks);
        GetBehaviourManager().Update();
        CallHook(23);
    }
    // Coroutine records whose managed objects were finalized meanwhile.
    ProcessPendingCoroutineReleases();
    DelayedCalls(2);
    CallHook(1);

    if (playing)
    {
        TickScope scope(gTimings.animationTicks);
        CallHook(26);
        CallHook(10);
        CallHook(27);
    }
    if (playing)
    {
        if (GameManager* network = dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kNetworkManagerSlot)))
            network->NetworkUpdate();
        if (GameManager* master =
                dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(kMasterServerInterfaceSlot)))
            master->NetworkUpdate();
    }

    CallHook(20);
    {
        TickScope scope(gTimings.behaviourTicks);
        GetLateBehaviourManager().Update();
        CallHook(14);
        CallHook(15);
        CallHook(16);
        CallHook(36);
        CallHook(38);
        CallHook(24);
    }
    DelayedCalls(2);

    CallHook(22);
    if (IsDeviceValid())
        CallHook(5);
    CallHook(21);
    CallHook(33);

    DispatchNativeMessages(GetNativeMessageQueue());
    GetUpdateManager().Update();
    if (IsDeviceValid())
        CallHook(29);
    CallHook(11);
    ExecuteMainThreadJobs();
    CallHook(12);

    PlayerRenderFrame();
    {
        TickScope scope(gTimings.renderTicks);
        PlayerEndOfFrameCalls();
    }
    if (GfxDevice* device = PeekGfxDevice())
        device->EndFrame();
    PresentFrame();
    if (screen != nullptr)
        screen->ApplyPendingChanges();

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
