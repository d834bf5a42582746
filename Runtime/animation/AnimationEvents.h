#pragma once
// Delivering an animation event to the scripts of the animated game object:
// every script component whose class (or a base) has a method of the event's
// function name is called with the argument its one parameter asks for.
// Main thread; objects are not destroyed at once while a handler runs.
#include "Runtime/animation/ClipCurves.h"

class Object;

// False when the target component's game object is not active. The state
// information (an AnimatorStateInfoRecord) and the clip information (an
// AnimatorClipInfoRecord) are copied into the managed event when given.
bool DispatchAnimationEventToScripts(AnimationEvent& event, Object* target, const void* stateInfo,
                                     const void* clipInfo);

// The fire function the animation module installs (the dispatch above).
void FireAnimationEventToScripts(AnimationEvent& event, Object* target, const void* stateInfo, const void* clipInfo);
