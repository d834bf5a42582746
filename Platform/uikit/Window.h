#pragma once
// The window of a windowed run ("velto --window"): one window showing the
// main screen, its OpenGL ES context on the window's surface, and its input.
// Mouse and touch events become touches and keys become key events and text,
// all through the input injection, so they arrive as scripted input does.
// Closing the window terminates the application. Main thread only.
#include <string>

namespace uikit
{
// Opens the window, the main screen's size in points (its pixel size over
// its scale), with an OpenGL ES 3 context on its surface made current on
// this thread; the screen takes the display's refresh rate, and the main run
// loop handles the window's events from then on. False, with *error set,
// when there is no display or no such context.
bool OpenScreenWindow(std::string* error);
bool IsScreenWindowOpen();
void CloseScreenWindow();

// Handles the pending window events. The run loop calls it while the window
// is open; it needs only SDL's video to run (tests push events under the
// dummy driver), positions then taken in the main screen's points.
void PumpScreenWindowEvents();
// Forgets the fingers and keys held down (tests).
void ResetScreenWindowInput();
} // namespace uikit
