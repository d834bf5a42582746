#pragma once
// The window of a windowed run ("velto --window"): one window showing the
// main screen, its OpenGL ES context on the window's surface, and its input.
// Mouse and touch events become touches and keys become key events and text,
// all through the input injection, so they arrive as scripted input does.
// Closing the window terminates the application. Main thread only.
#include <cstdint>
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

// The X11 display and window of the open window; false when there is none
// or it is no X11 one.
bool ScreenWindowX11(void** display, unsigned long* window);
// The X11 window's size in pixels, both in one round trip to the server;
// false when there is no X11 window.
bool ScreenWindowPixelSize(int* width, int* height);
// Puts a frame of the window's size into it through X shared memory: 4 bytes
// a pixel in the window's order (B, G, R, alpha or unused), rows bottom
// first as GL reads them. Returns once the server has copied it. False, with
// nothing shown, when the server cannot share memory with this process
// (VELTO_WINDOW_NO_SHM asks for that too), the window's visual is another
// or the frame is not the window's size.
bool PutScreenWindowPixels(const uint8_t* rowsBottomUp, int width, int height);
// The shared image itself, for a frame written into it top row first (a
// read-back that turns the rows itself): its bytes and the bytes of a row,
// or null where PutScreenWindowPixels would refuse. PutScreenWindowImage then
// shows what was written, once the server has copied it.
uint8_t* ScreenWindowImage(int width, int height, int* bytesPerRow);
bool PutScreenWindowImage(int width, int height);
void ReleaseScreenWindowPixels();
} // namespace uikit
