#pragma once
// Helpers of the loading tests: the object model brought up once per
// process, and a console capture.
#include <string>
#include <vector>

namespace loading_test
{
void EnsureObjectModel();

// Collects console lines and log entries while alive.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
};
} // namespace loading_test
