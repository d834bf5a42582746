#pragma once
// What touch, mouse, keyboard and sensor input need from the rest of the
// player: the screen size, the shell's main view and content orientation, the
// input manager's key, joystick and mouse state and the GUI event queue. The
// player puts a host that forwards to those in Service<InputHost>; until then
// a plain host keeps the values itself, so input works headless and in tests.
#include "core/base/Service.h"
#include "core/math/Vector2.h"

#include <cstdint>

struct InputView;

// A GUI mouse event as the emulated mouse posts it. Types: 0 mouse down,
// 1 mouse up, 2 mouse move, 3 mouse drag, 11 none. Position origin top left.
struct EmulatedMouseEvent
{
    int32_t type = 11;
    Vector2f position{0.0f, 0.0f};
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
};

class InputHost
{
public:
    virtual ~InputHost();

    // Screen manager: the rendering size in pixels.
    virtual int GetScreenWidth() { return m_ScreenWidth; }
    virtual int GetScreenHeight() { return m_ScreenHeight; }

    // Shell.
    virtual const InputView* GetMainView() { return m_MainView; }
    // Orientation code of the content: 1 portrait, 2 upside down, 3 and 4
    // landscape. Also asked on the accelerometer's thread.
    virtual int GetContentOrientation() { return m_ContentOrientation; }
    virtual bool IsForceTouchAvailable() { return false; }
    virtual bool SystemVersionAtLeast(int major) { return major <= 9; }
    virtual int GetAccelerometerFrequency() { return 60; }
    virtual void StopDeviceOrientationNotifications() {}

    // Input manager.
    virtual bool GetSimulateMouseWithTouches() { return true; }
    virtual void SetKeyState(int keyCode, bool down);
    virtual bool GetKey(int keyCode) const;
    // 0 for a name the input manager does not know.
    virtual int KeyCodeFromName(const char* name);
    virtual void SetJoystickPosition(int joystick, int axis, float value);
    virtual Vector2f GetMousePosition() { return m_MousePosition; }
    virtual void SetMousePosition(Vector2f position) { m_MousePosition = position; }
    virtual Vector2f GetMouseDelta() { return m_MouseDelta; }
    virtual void SetMouseDelta(Vector2f delta) { m_MouseDelta = delta; }
    virtual Vector2f GetScrollDelta() { return m_ScrollDelta; }
    virtual void SetScrollDelta(Vector2f delta) { m_ScrollDelta = delta; }

    // GUI event queue.
    virtual void QueueMouseEvent(const EmulatedMouseEvent&) {}

    // The plain host's own values.
    void SetScreenSize(int width, int height)
    {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }
    void SetMainView(const InputView* view) { m_MainView = view; }
    void SetContentOrientation(int orientation) { m_ContentOrientation = orientation; }
    float GetJoystickPosition(int joystick, int axis) const;

    static constexpr int kKeyCount = 570;
    static constexpr int kJoystickCount = 12;
    // The input manager's joystick table, so that nothing a controller
    // reports is kept only until the player's host is installed.
    static constexpr int kAxisCount = 20;

private:
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    const InputView* m_MainView = nullptr;
    int m_ContentOrientation = 1;
    Vector2f m_MousePosition{0.0f, 0.0f};
    Vector2f m_MouseDelta{0.0f, 0.0f};
    Vector2f m_ScrollDelta{0.0f, 0.0f};
    bool m_Keys[kKeyCount] = {};
    float m_Joysticks[kJoystickCount][kAxisCount] = {};
};

// Never null: the host in Service<InputHost>, else the plain one. A host
// must outlive its time in the slot.
InputHost& GetInputHost();
