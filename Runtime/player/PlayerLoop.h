#pragma once
// One engine frame. Optional modules plug into it through the 42 hook slots of
// Runtime/objects/PlayerLoopHooks.h, which each fills from its own
// registration; a null slot is skipped.
#include "Runtime/objects/PlayerLoopHooks.h"

#include <cstdint>

// The engine's platform layer's steps in the frame and at shutdown, filled
// when it registers; a null step is skipped.
struct PlayerPlatformHooks
{
    PlayerLoopHook processApplicationEvents; // after the input, before the fixed steps
    PlayerLoopHook dispatchNativeMessages;   // before the update manager
    PlayerLoopHook syncPreferences;          // at cleanup, before the engine's managers go
    PlayerLoopHook shutdownInput;            // at cleanup, after the scripting runtime
    PlayerLoopHook hideKeyboard;             // a single-scene load, before the new scene integrates
    PlayerLoopHook sendHardwareStatistics;   // graphics start-up, once the device exists
};
PlayerPlatformHooks& GetPlayerPlatformHooks();

// Tick totals of the frame (monotonic clock ticks), handed to the present
// statistics and cleared by PresentFrame.
struct PlayerFrameTimings
{
    uint64_t fixedBehaviourTicks;
    uint64_t physicsTicks;
    uint64_t behaviourTicks;
    uint64_t delayedCallTicks;
    uint64_t skinningTicks;
    uint64_t animationTicks;
    uint64_t renderTicks;
    int32_t fixedStepCount;
};

PlayerFrameTimings& GetPlayerFrameTimings();

// Main thread only; a nested call logs "PlayerLoop called recursively!".
void PlayerLoop();
void PlayerRenderFrame();
void PresentFrame();
void UpdateTimeWithFramePacing();
float ComputeTargetFrameRate(int vSyncCount);
bool IsInsidePlayerLoop();
