#include "Runtime/ios/GameControllerInput.h"

#include "Runtime/ios/PlayerEntryPoints.h"

#include <cstdio>

namespace
{
bool g_LoadTried = false;

inline float Pressed(const GameControllerElement& e)
{
    return e.value != 0.0f ? 1.0f : 0.0f;
}

void ReportElement(int joystick, int number, const GameControllerElement& e)
{
    ShellReportJoystickButton(joystick, number, e.pressed);
    SetJoystickAxis(joystick, number, Pressed(e));
}
} // namespace

void ShellControllersInitialize()
{
    // The stand-in list is always there; the flag only keeps the first call.
    g_LoadTried = true;
}

GameController* ShellControllersGetAll(size_t* count)
{
    return GetConnectedGameControllers(count);
}

void ShellControllersPoll()
{
    size_t count = 0;
    GameController* controllers = ShellControllersGetAll(&count);
    for (size_t i = 0; i < count; ++i)
    {
        GameController& c = controllers[i];
        const int j = static_cast<int>(i) + 1;
        c.hasPauseHandler = true;
        if (c.extendedProfile)
        {
            SetJoystickAxis(j, 0, c.leftStickX);
            SetJoystickAxis(j, 1, -c.leftStickY);
            SetJoystickAxis(j, 2, c.rightStickX);
            SetJoystickAxis(j, 3, -c.rightStickY);
        }
        else
        {
            SetJoystickAxis(j, 0, c.dpadX);
            SetJoystickAxis(j, 1, -c.dpadY);
        }
        ReportElement(j, 4, c.up);
        ReportElement(j, 5, c.right);
        ReportElement(j, 6, c.down);
        ReportElement(j, 7, c.left);
        ReportElement(j, 14, c.buttonA);
        ReportElement(j, 13, c.buttonB);
        ReportElement(j, 12, c.buttonY);
        ReportElement(j, 15, c.buttonX);
        ReportElement(j, 8, c.leftShoulder);
        ReportElement(j, 9, c.rightShoulder);
        if (c.extendedProfile)
        {
            ReportElement(j, 10, c.leftTrigger);
            ReportElement(j, 11, c.rightTrigger);
        }
        // Controllers past the fourth have no pause flag: their pause reads released.
        ShellReportJoystickButton(j, 0, TakeGameControllerPause(i));
    }
}

void ShellReportJoystickButton(int joystick, int button, bool pressed)
{
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetKeyState(KeyCodeFromName(name), pressed);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    SetKeyState(KeyCodeFromName(name), pressed);
}
