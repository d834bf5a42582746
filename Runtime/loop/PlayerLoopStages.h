#pragma once
// The player loop's stages and the callbacks modules run in them. A module
// adds its steps once, from its own Register...() function, with
// AddPlayerLoopCallback(stage, order, fn); within a stage the callbacks run
// by their order key, lower first, whatever order the modules registered in.
// Each stage runs at one fixed place of PlayerLoop() (Runtime/player), some
// only under the condition its comment names. Main thread only.
//
// Programmer errors (VELTO_ASSERT): a second callback at the same (stage,
// order), a callback added after the loop first ran, one added off the main
// thread.
#include <vector>

using PlayerLoopCallback = void (*)();

// In the order a frame reaches them.
enum PlayerLoopStage : int
{
    kStageFrameStart,      // after the recursion guard and the device check
    kStageEarlyUpdate,     // after the web streams, loading and temporary textures
    kStageTimeScaleZero,   // after the start-up delayed calls, only at a time scale of at most 1e-6
    kStagePreFixedUpdate,  // before the fixed steps
    kStageFixedStepBegin,  // each fixed step while playing, first thing
    kStageFirstFixedStep,  // the frame's first fixed step only, while playing
    kStageFixedUpdate,     // each fixed step, after the fixed behaviours (their ticks)
    kStageFixedAnimation,  // each fixed step (animation ticks)
    kStageFixedPhysics,    // each fixed step (physics ticks)
    kStageFixedUpdateEnd,  // each fixed step, before its delayed calls
    kStageInterpolate,     // after the fixed steps, while playing
    kStageInputEvents,     // before the mouse events reach the scripts
    kStagePreUpdate,       // before the behaviours' update
    kStageUpdate,          // after the behaviours' update (their ticks)
    kStageAnimation,       // after the update's delayed calls, while playing (animation ticks)
    kStagePreLateUpdate,   // after the network updates
    kStageLateUpdate,      // after the late behaviours (their ticks)
    kStagePostLateUpdate,  // after the late update's delayed calls
    kStageSceneUpdated,    // after the renderers' registrations, before the update manager
    kStageFrameUpdated,    // after the update manager
    kStagePreRenderDevice, // then, only with a valid device (or none)
    kStagePreRender,       // before the main-thread jobs
    kStageRenderQueue,     // after the main-thread jobs, before rendering
    kStageRenderOverlay,   // after the cameras rendered
    kStageRenderGUI,       // after the overlay, with sRGB writes off
    kStageEndOfFrame,      // after the end-of-frame delayed calls

    kPlayerLoopStageCount,
};

// The order keys: their one table is PlayerLoopOrders.def, defined in
// PlayerLoopOrder.h, which only the files that add steps include.
enum PlayerLoopOrder : int;

// Adds fn at (stage, order); see the programmer errors above.
void AddPlayerLoopCallback(PlayerLoopStage stage, PlayerLoopOrder order, PlayerLoopCallback fn);

// Runs the stage's callbacks by order key; the player loop calls it.
void RunPlayerLoopStage(PlayerLoopStage stage);

// Test seam: the registered sequence and one place of it. Replace skips the
// programmer-error checks, takes any order key, inserts, overwrites or (with
// null) removes, and returns what was there.
struct PlayerLoopCallbackEntry
{
    PlayerLoopStage stage;
    int order;
    PlayerLoopCallback fn;
};
std::vector<PlayerLoopCallbackEntry> ListPlayerLoopCallbacks(); // by stage, then order
PlayerLoopCallback FindPlayerLoopCallback(PlayerLoopStage stage, int order);
PlayerLoopCallback ReplacePlayerLoopCallback(PlayerLoopStage stage, int order, PlayerLoopCallback fn);
