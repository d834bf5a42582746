#pragma once
// One engine frame. The modules' steps run in its stages
// (Runtime/loop/PlayerLoopStages.h), added from their registration.
#include <cstdint>

// What the player asks of the engine's platform layer outside the frame's
// stages, provided through Service<const PlayerPlatformHooks> when it registers;
// a missing service or a null entry is skipped.
struct PlayerPlatformHooks
{
    void (*syncPreferences)();        // at cleanup, before the engine's managers go
    void (*shutdownInput)();          // at cleanup, after the scripting runtime
    void (*hideKeyboard)();           // a single-scene load, before the new scene integrates
    void (*sendHardwareStatistics)(); // graphics start-up, once the device exists
};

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
