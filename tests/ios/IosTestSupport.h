#pragma once
// The object model and a small managed assembly ("IosTest.dll") for the
// platform layer's tests: a script "Receiver" that records what reaches it.
#include "tests/support/ScopedLogCapture.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <string>
#include <vector>

namespace ios_test
{
void StartEngineForTests();
// Records what the managed side received, in order ("Method:argument").
std::vector<std::string>& Received();
// A game object with one Receiver script component.
Velto::GameObject& NewReceiver(const char* name, bool active = true);
// Console lines while alive.
// Console lines only, kept off the terminal.
class ConsoleCapture : public velto::test::ScopedLogCapture
{
public:
    ConsoleCapture() : ScopedLogCapture(Source::kConsoleOnly, Console::kSilence) {}
};
} // namespace ios_test
