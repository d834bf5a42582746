#pragma once
// One engine frame. Optional modules plug into it through 42 hook slots that
// they fill once at registration; a null slot is skipped.
#include <cstdint>

typedef void (*PlayerLoopHook)();

// The slots by the role of the module that fills them, in slot order. The
// numbers are the table's layout; a slot marked "unused" has no writer.
enum PlayerLoopHookSlot : int
{
    kHookBeforeBehaviourUpdate = 0,         // unused
    kHookAfterBehaviourDelayedCalls = 1,    // unused
    kHookPhysicsFixedStep = 2,              // 3D physics: one fixed step
    kHookPhysicsInterpolate = 3,            // 3D physics: rigid-body interpolation
    kHookPhysicsTimeScaleZero = 4,          // 3D physics: time scale at most 1e-6
    kHookPhysicsRenderedFrame = 5,          // 3D physics: per rendered frame
    kHookPhysicsResetInterpolatedPoses = 6, // 3D physics: first fixed step of the frame
    kHookPhysics2DInterpolate = 7,
    kHookPhysics2DFixedStep = 8,
    kHookAnimationUnused = 9, // animation; never called by the loop
    kHookAnimationUpdate = 10,
    kHookCanvasRenderKind2 = 11,
    kHookCanvasRenderKind1 = 12,
    kHookCanvasScreenOverlay = 13,
    kHookCanvasUpdate = 14,
    kHookCanvasPerCanvasPass = 15,
    kHookCanvasWillRender = 16,
    kHookFrameStartLate = 17, // unused; after kHookFrameStart
    kHookFrameStart = 18,     // unused; after time is advanced
    kHookTextCacheAging = 19, // text: age the text-generator cache
    kHookParticlesBegin = 20,
    kHookParticlesEnd = 21,
    kHookAfterAudioUpdate = 22, // unused
    kHookDirectorStage2 = 23,
    kHookDirectorStage5 = 24,
    kHookDirectorStage0 = 25,
    kHookDirectorStage3 = 26,
    kHookDirectorStage4 = 27,
    kHookDirectorStage1 = 28,
    kHookDirectorStage6 = 29,
    kHookDirectorPrepareFrame = 30,
    kHookDirectorPrepareFixedStep = 31,
    kHookWindUpdate = 32,
    kHookRealtimeGIUpdate = 33,
    kHookCloudServicesUpdate = 34,
    kHookNeverCalled = 35,           // unused
    kHookAfterCanvasWillRender = 36, // unused
    kHookAfterRecursionGuard = 37,   // unused
    kHookLateBlockEnd = 38,          // unused
    kHookEndOfFrame = 39,            // unused; after the end-of-frame delayed calls
    kHookIMGUIRepaint = 40,
    kHookIMGUIDispatchEvents = 41,

    kPlayerLoopHookCount = 42,
};

struct PlayerLoopHooks
{
    PlayerLoopHook slots[kPlayerLoopHookCount];
};

PlayerLoopHooks& GetPlayerLoopHooks();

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
