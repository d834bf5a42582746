#pragma once
// Touches and keys made up by tests and scripted runs, delivered the way the
// shell's view delivers real ones. Touch positions are device points: the
// screen held upright (portrait), origin top left, in the main view's size;
// they are turned into the main view's points by the content orientation.
// Main thread only.
#include <cstddef>
#include <cstdint>

struct InputTouch;
struct InputView;

// Where injected input goes: the engine's platform layer installs these.
// Until then touches and keys go nowhere (a key reads as unknown) and the
// main view is absent, in portrait.
struct InputInjectionHandlers
{
    // The changed touches and every touch that is down, as the view's touch
    // callbacks deliver them.
    void (*deliverTouches)(const InputTouch* const* changed, size_t changedCount, const InputTouch* const* all,
                           size_t allCount) = nullptr;
    const InputView* (*mainView)() = nullptr;
    int (*contentOrientation)() = nullptr;
    // False for a name the input manager does not know.
    bool (*key)(const char* keyName, bool down) = nullptr;
};
void SetInputInjectionHandlers(const InputInjectionHandlers& handlers);
const InputInjectionHandlers& GetInputInjectionHandlers();

// Device point -> main-view point for an orientation code (1 portrait,
// 2 upside down, 3 landscape left, 4 landscape right; anything else as 1).
// deviceWidth x deviceHeight is the upright screen.
void DevicePointToViewPoint(int orientation, float deviceWidth, float deviceHeight, float x, float y, float& outX,
                            float& outY);

// phase: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled. A finger
// number is the caller's; moving or lifting a finger that is not down does
// nothing and answers false, as does a second "began" of a finger that is down.
bool InjectTouch(int finger, int phase, float deviceX, float deviceY, double timestamp, int tapCount = 1);
// The same where the finger is (not for "began").
bool InjectTouchInPlace(int finger, int phase, double timestamp);
// Cancels every finger that is down.
void CancelInjectedTouches(double timestamp);
int GetInjectedFingerCount();

// A key by its input-manager name ("space", "a", "joystick 1 button 0" ...);
// false for a name the input manager does not know.
bool InjectKey(const char* keyName, bool down);
// Text typed into the on-screen keyboard's control that has the focus; a line
// break in a one-line field ends the edit.
void InjectKeyboardText(const char* utf8);
// The keyboard's Done and Cancel buttons; nothing without an open edit.
void InjectKeyboardDone();
void InjectKeyboardCancel();
