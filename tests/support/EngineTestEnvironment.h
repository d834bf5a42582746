#pragma once

namespace velto::test
{
// Brings up the core services a test program needs (the main thread's
// temporary stack). Safe to call more than once.
void InitializeEngineForTests();
void ShutdownEngineForTests();
}
