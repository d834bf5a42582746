#pragma once
// The mouse that the frame's touches emulate: active fingers hold buttons 0-2,
// their mean position is the mouse position, and changes are posted as GUI
// mouse events. Runs at the end of AdvanceTouches, main thread only.
#include "Runtime/ios/InputHost.h"

void UpdateMouseFromTouches();
void PostMouseEvents(const bool pressed[3]);
void PostMouseButtonEvent(int button, bool down);
EmulatedMouseEvent MakeMouseEvent();

// Forgets the state kept between frames (a new run in the same process).
void ResetMouseEmulation();
