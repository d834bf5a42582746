#pragma once

namespace velto::test
{
// Brings up the core services a test program needs (the main thread's
// temporary stack) and registers the engine's modules, as the player's
// start-up does. Safe to call more than once.
void InitializeEngineForTests();
void ShutdownEngineForTests();
} // namespace velto::test
