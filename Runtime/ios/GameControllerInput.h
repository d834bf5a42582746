#pragma once
// The game-controller glue of the shell: the per-frame poll reports each
// connected controller's axes and buttons to the input state; joystick
// numbers start at 1.
#include "Platform/sensors/GameControllers.h"

#include <cstddef>

void ShellControllersInitialize();
// The connected controllers (count through the out value), or null.
GameController* ShellControllersGetAll(size_t* count);
void ShellControllersPoll();
void ShellReportJoystickButton(int joystick, int button, bool pressed);
