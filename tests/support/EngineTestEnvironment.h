#pragma once

namespace velto::test
{
// Brings up the core services a test program needs (the main thread's
// temporary stack, the platform layer's connections). Safe to call more than
// once.
void InitializeEngineForTests();
void ShutdownEngineForTests();
} // namespace velto::test
