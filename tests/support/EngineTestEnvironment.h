#pragma once
// The engine of a test program, started as the playing world starts it
// (tools/playworld/Engine.h): the main thread's temporary stack and the
// engine's modules, as the player's start-up does. Safe to call more than once.
#include "tools/playworld/Engine.h"

namespace velto::test
{
inline void InitializeEngineForTests()
{
    playworld::StartEngine();
}
void ShutdownEngineForTests();
} // namespace velto::test
