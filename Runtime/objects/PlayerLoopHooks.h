#pragma once
// The player loop's hook table (Runtime/player/PlayerLoop.h runs it): optional
// modules fill their named slots once, from their own registration function;
// a null slot is skipped. Main thread.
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
    kHookEndOfFrame = 39,            // Game Center: one queued answer; after the end-of-frame delayed calls
    kHookIMGUIRepaint = 40,
    kHookIMGUIDispatchEvents = 41,

    kPlayerLoopHookCount = 42,
};

struct PlayerLoopHooks
{
    PlayerLoopHook slots[kPlayerLoopHookCount];
};

PlayerLoopHooks& GetPlayerLoopHooks();
