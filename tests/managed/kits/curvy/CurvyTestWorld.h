#pragma once
// The kits' playing world (tests/managed/kits/KitTestWorld.h) with the assemblies
// the spline kit and the game's level scripts need: the UI (its event
// dispatch carries the pieces' change notification), the kit and the game,
// and optionally the tests' own scripts.
#include "tests/managed/kits/KitTestWorld.h"

namespace kittest
{
class World : public KitWorld
{
public:
    World() : KitWorld({"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll"}) {}
    explicit World(const char* testAssembly)
        : KitWorld({"VeltoEngine.UI.dll", "Assembly - Curvy.dll", "Assembly - Game.dll", testAssembly})
    {
    }
};

using gameworld::LogRecorder;
} // namespace kittest
