#pragma once
// The game's level scripts' playing world (tools/playworld/LevelWorld.h) as
// the tests use it: with the tests' own scripts among its assemblies.
#include "tests/managed/game/GameTestWorld.h"
#include "tools/playworld/LevelWorld.h"

namespace leveltest
{
namespace VE = VeltoEngine;
constexpr const char* kTestAssembly = "Assembly - GameTests.dll";

using gameworld::NameOf;
using playworld::Str;

class LevelWorld : public playworld::LevelWorld
{
public:
    LevelWorld() : playworld::LevelWorld({kTestAssembly}) {}
};

using gameworld::LogRecorder;
} // namespace leveltest
