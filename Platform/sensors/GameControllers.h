#pragma once
// Game controllers on this platform: none unless a test or a scripted run
// connects stand-in controllers. The engine's platform layer polls them.
#include <cstddef>

struct GameControllerElement
{
    bool pressed = false;
    float value = 0.0f;
};

struct GameController
{
    bool extendedProfile = true; // false: the standard profile (d-pad, face buttons, shoulders)
    float leftStickX = 0.0f, leftStickY = 0.0f;
    float rightStickX = 0.0f, rightStickY = 0.0f;
    float dpadX = 0.0f, dpadY = 0.0f;
    GameControllerElement up, right, down, left;
    GameControllerElement buttonA, buttonB, buttonX, buttonY;
    GameControllerElement leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    bool hasPauseHandler = false;
};

enum
{
    kMaxPausableControllers = 4,
};

// The connected controllers (count through the out value), or null.
GameController* GetConnectedGameControllers(size_t* count);
// Whether the pause button of the controller at an index was pressed since
// the last call; clears it. Controllers past the fourth read released.
bool TakeGameControllerPause(size_t index);

// Stand-in system side: the list of connected controllers (copied), and the
// pause button of the controller at an index.
void ConnectGameControllers(const GameController* controllers, size_t count);
void PressGameControllerPause(size_t index);
