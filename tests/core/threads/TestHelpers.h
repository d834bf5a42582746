#pragma once
#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace threads_test
{
// Stress loops run for a fixed time rather than a fixed count, so that the
// sanitizer builds stay bounded.
class Deadline
{
public:
    explicit Deadline(double seconds)
        : m_End(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(seconds)))
    {
    }
    bool Passed() const { return std::chrono::steady_clock::now() >= m_End; }

private:
    std::chrono::steady_clock::time_point m_End;
};

// Everything the log wrote while it was alive (the console goes to either
// stream).
class LogCapture
{
public:
    LogCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    std::string Take()
    {
        std::string text = testing::internal::GetCapturedStdout();
        text += testing::internal::GetCapturedStderr();
        return text;
    }
};
}
