/*
 * Keeps one process-wide controller list and its pause flags without a lock, so calls from
 * different threads must not overlap.
 */
#include "Platform/sensors/GameControllers.h"

#include <vector>

namespace
{
struct ControllerSystem
{
    std::vector<GameController> connected;
    bool paused[kMaxPausableControllers] = {};
};

ControllerSystem& System()
{
    static ControllerSystem system;
    return system;
}
} // namespace

GameController* GetConnectedGameControllers(size_t* count)
{
    ControllerSystem& s = System();
    if (count != nullptr)
        *count = s.connected.size();
    // The pointer aims into the vector itself, so a later ConnectGameControllers can leave it
    // dangling; fetch it again after each connect.
    return s.connected.empty() ? nullptr : s.connected.data();
}

bool TakeGameControllerPause(size_t index)
{
    ControllerSystem& s = System();
    if (index >= kMaxPausableControllers)
        return false;
    const bool pause = s.paused[index];
    s.paused[index] = false;
    return pause;
}

void ConnectGameControllers(const GameController* controllers, size_t count)
{
    ControllerSystem& s = System();
    s.connected.assign(controllers, controllers + count);
    // Flags belong to list positions, so a press meant for the old list must not reach a new
    // controller.
    for (bool& p : s.paused)
        p = false;
}

void PressGameControllerPause(size_t index)
{
    ControllerSystem& s = System();
    if (index < s.connected.size() && index < kMaxPausableControllers)
        s.paused[index] = !s.paused[index];
}
