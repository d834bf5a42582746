/*
 * Connects the touch, mouse, key and sensor code, which knows only the InputHost interface, to the
 * running player's managers. Every call looks its manager up afresh, so the host works before the
 * managers exist and starts using them as soon as they do. Keys and joystick axes go to one side
 * only, the input manager or the base host, while mouse position, delta and scroll are written to
 * both. Emulated mouse events go to the GUI event queue. The single instance is installed and
 * removed through Service<InputHost>.
 */
#include "Runtime/ios/PlayerInputHost.h"

#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/player/InputManager.h"

// Both hosts keep the same joysticks and axes.
static_assert(InputHost::kJoystickCount == kJoystickCount && InputHost::kAxisCount == kJoystickAxisCount);

namespace
{
// Keeps no state of its own: values live in the managers or in the base class.
class PlayerInputHost final : public InputHost
{
public:
    // The size comes from the screen manager so that it follows the current resolution; the base
    // host's size serves until there is one.
    int GetScreenWidth() override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen ? screen->GetWidth() : InputHost::GetScreenWidth();
    }
    int GetScreenHeight() override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        return screen ? screen->GetHeight() : InputHost::GetScreenHeight();
    }
    // Any thread: the accelerometer asks from its own.
    int GetContentOrientation() override
    {
        // Only 1 to 4 are taken as a real orientation. Anything else, such as 0 or 5, gives the
        // base host's answer.
        const int orientation = GetContentOrientationAnyThread();
        return orientation >= 1 && orientation <= 4 ? orientation : InputHost::GetContentOrientation();
    }
    // The leading :: is needed: without it the call would find this method itself and recurse
    // without end.
    int GetAccelerometerFrequency() override { return ::GetAccelerometerFrequency(); }

    bool GetSimulateMouseWithTouches() override
    {
        const InputManager* input = GetInputManagerPtr();
        return input ? input->GetSimulateMouseWithTouches() : InputHost::GetSimulateMouseWithTouches();
    }
    // Goes to one side only. GetKey makes the same choice, so both must keep the same condition or
    // a key set here would not be seen there.
    void SetKeyState(int keyCode, bool down) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetKeyState(keyCode, down);
        else
            InputHost::SetKeyState(keyCode, down);
    }
    bool GetKey(int keyCode) const override
    {
        const InputManager* input = GetInputManagerPtr();
        return input ? input->GetKey(keyCode) : InputHost::GetKey(keyCode);
    }
    // A null name gives 0, the same answer as for an unknown key, and never reaches StringToKey.
    int KeyCodeFromName(const char* name) override { return name ? StringToKey(name) : 0; }
    void SetJoystickPosition(int joystick, int axis, float value) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetJoystickPosition(joystick, axis, value);
        else
            InputHost::SetJoystickPosition(joystick, axis, value);
    }
    Vector2f GetMousePosition() override
    {
        const InputManager* input = GetInputManagerPtr();
        return input ? Vector2f(input->mousePositionX, input->mousePositionY) : InputHost::GetMousePosition();
    }
    // Written to the base host as well, so that GetMousePosition still returns the last position
    // when there is no input manager. SetMouseDelta and SetScrollDelta do the same.
    void SetMousePosition(Vector2f position) override
    {
        InputHost::SetMousePosition(position);
        if (InputManager* input = GetInputManagerPtr())
        {
            input->mousePositionX = position.x;
            input->mousePositionY = position.y;
        }
    }
    Vector2f GetMouseDelta() override
    {
        const InputManager* input = GetInputManagerPtr();
        return input ? Vector2f(input->mouseDeltaX, input->mouseDeltaY) : InputHost::GetMouseDelta();
    }
    void SetMouseDelta(Vector2f delta) override
    {
        InputHost::SetMouseDelta(delta);
        if (InputManager* input = GetInputManagerPtr())
        {
            input->mouseDeltaX = delta.x;
            input->mouseDeltaY = delta.y;
        }
    }
    Vector2f GetScrollDelta() override
    {
        const InputManager* input = GetInputManagerPtr();
        return input ? Vector2f(input->scrollDeltaX, input->scrollDeltaY) : InputHost::GetScrollDelta();
    }
    void SetScrollDelta(Vector2f delta) override
    {
        InputHost::SetScrollDelta(delta);
        if (InputManager* input = GetInputManagerPtr())
        {
            input->scrollDeltaX = delta.x;
            input->scrollDeltaY = delta.y;
        }
    }

    // Copies the event field by field into the GUI queue's own type; fields not named here keep
    // the defaults of EventData. A field added to EmulatedMouseEvent must be copied here too, or
    // it is lost.
    void QueueMouseEvent(const EmulatedMouseEvent& e) override
    {
        EventData event;
        event.type = e.type;
        event.mousePositionX = e.position.x;
        event.mousePositionY = e.position.y;
        event.deltaX = e.delta.x;
        event.deltaY = e.delta.y;
        event.button = e.button;
        event.pressure = e.pressure;
        event.clickCount = e.clickCount;
        GetGUIEventManager().QueueEvent(event);
    }
};

// Has static lifetime, since the service holds only its address from install to uninstall.
PlayerInputHost g_PlayerHost;
} // namespace

void InstallPlayerInputHost()
{
    Service<InputHost>::Set(&g_PlayerHost);
}

// Takes the host out only if it is the one installed now, so a host set by someone else stays. It
// may therefore be called twice, or without an install.
void UninstallPlayerInputHost()
{
    if (&GetInputHost() == &g_PlayerHost)
        Service<InputHost>::Set(nullptr);
}
