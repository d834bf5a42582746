#pragma once
// Turns the deferred application-event flags into their managed callbacks
// and engine messages at a fixed point of the frame.

// Once a frame from the player loop, in this order: displays changed, banner
// clicked, banner loaded, banner failed, interstitial loaded, then
// "OnApplicationPause" true for a resign and false for a return. Every flag
// is cleared.
void ProcessApplicationEvents();

// The engine's keyboard asks to be shown at the start of the next repaint.
void RequestKeyboardShowNextFrame();
bool IsKeyboardShowRequested();
// Start of the repaint: shows the keyboard when asked and clears the request.
void ShowKeyboardIfRequested();
