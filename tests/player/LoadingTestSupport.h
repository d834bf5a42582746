#pragma once
// Helpers of the loading tests: the object model brought up once per
// process, and a console capture.
#include "tests/support/ScopedLogCapture.h"
#include <string>
#include <vector>

namespace loading_test
{
void EnsureObjectModel();

// Collects console lines and log entries while alive.
// Console lines only, still printed.
class ConsoleCapture : public velto::test::ScopedLogCapture
{
public:
    ConsoleCapture() : ScopedLogCapture(Source::kConsoleOnly, Console::kEcho) {}
};
} // namespace loading_test
